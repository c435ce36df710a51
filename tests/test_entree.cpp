// SPDX-License-Identifier: GPL-3.0-or-later
// The entry window driven as a user would, on a real book: the digit boxes and
// their rules, new, save and delete, the length limits, the status caption, the
// window traffic. The program's date is fixed by the test.
#include "app/fenetres.h"
#include "about/frmlog.h"
#include "widgets/grille.h"
#include "entry/chiffres.h"
#include "store/coupesaisie.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "store/connexion.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"
#include "store/modelegrille.h"
#include "tests/outils.h"

#include <QApplication>
#include <sqlite3.h>
#include <QClipboard>
#include <QStringDecoder>
#include <QDialog>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Opens FrmXOL on a small temporary book, sends it clicks and keys, then compares its boxes,
// focus, caption and message boxes, and the rows stored in the file. A test usually goes through
// ouvrir, which makes the book and shows the window, then nouvelleFiche, taper and cliquer, and
// ends on vus() and the book's lignes(). The window does part of its work from one-shot timers, so
// calme has to be awaited before the digits, the focus or the caption are read. The current
// directory, the clock and the message recorder are shared by the whole process: init sets them up
// and cleanup puts them back. A first group of tests calls the digit and length functions
// directly, with no window.
const QDate jourTest(2026, 12, 13);  // a Sunday

// In reading order: tens and units of the hour, then of the minutes. The date row likewise runs
// day, month and two-digit year, so 25/12/99 reads "2|5|1|2|9|9".
const QStringList rangeeHeure = {"Text7", "Text8", "Text9", "Text10"};
const QStringList rangeeDate = {"Text13", "Text14", "Text15", "Text16", "Text17", "Text18"};

// The second box that follows a failed save: the tests expect it right after the box that names
// the error.
const QString conseil = QStringLiteral(
    "Solution possible. | S'il vous plait, modifiez la saisie d'heure ou de date qui pose problème, "
    "sinon cliquer sur 'INITIALISER'");
const QString titreEnregistrement = QStringLiteral("Erreur d'enregistrement.");

// A missing control ends the program through qFatal, since any check after it would be
// meaningless. Callers can therefore use the pointer without testing it. The type defaults to
// QLineEdit, which the title, place, telephone and digit boxes are.
template <typename T = QLineEdit>
T *controle(QWidget *f, const QString &nom)
{
    T *c = f->findChild<T *>(nom);
    if (!c)
        qFatal("contrôle introuvable : %s", qPrintable(nom));
    return c;
}

// The texts of a row of digit boxes, joined by '|'.
QString rangee(QWidget *f, const QStringList &noms)
{
    QStringList textes;
    for (const QString &nom : noms)
        textes << controle(f, nom)->text();
    return textes.join(QLatin1Char('|'));
}

QString nomFocus()
{
    // With no focus at all the name is "(aucun)", so a comparison fails with a readable text
    // instead of a null pointer.
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(aucun)");
}

// Keys as a user types them: each one goes where the focus is at that moment.
void taper(const QString &touches)
{
    // toLatin1 gives a zero character for anything outside Latin-1, so this serves only for plain
    // texts. Emoji and combining accents are sent by the clipboard or by a key event that carries
    // its text.
    for (const QChar c : touches)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void cliquer(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// No one-shot timer of the window is armed.
bool calme(QWidget *f)
{
    // The timers are found by their names, Timer1 to Timer5. Checks made while one of them is
    // still armed could read digits or a focus that are about to change.
    for (int n = 1; n <= 5; ++n)
        if (controle<QTimer>(f, QStringLiteral("Timer%1").arg(n))->isActive())
            return false;
    return true;
}

QStringList libelles(QTableView *grille)
{
    // Read from the model in row order, so a comparison checks the sorting as well as the titles.
    QStringList liste;
    for (int r = 0; r < grille->model()->rowCount(); ++r)
        liste << grille->model()->index(r, ColLibelle).data().toString();
    return liste;
}

QString iso(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

} // namespace

// init and cleanup run around each data row, not just each function: no window, book or message
// passes from one row to the next.
class TestEntree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Without a window.
    void valeurDUneCase_data();
    void valeurDUneCase();
    void controleDonnee_data();
    void controleDonnee();
    void eclatementEtReconstruction();
    void longueurSaisie();
    void coupeEntreDeuxCaracteres_data();
    void coupeEntreDeuxCaracteres();

    // The window.
    void chargement();
    void carnetAbsent();
    void reglesDesChiffres_data();
    void reglesDesChiffres();
    void clicDansUneRangee_data();
    void clicDansUneRangee();
    void tabulationDansLaDateLaVide();
    void eclatementSuitLaFicheCourante();
    void dateSeuleNonEclateeApresNouvelleFiche();
    void nouvelleFicheEnregistree();
    void anneeTapeeDansLesChiffres_data();
    void anneeTapeeDansLesChiffres();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void initialiserApresUnEchec();
    void dateImpossibleSurUnRendezVousExistant_data();
    void dateImpossibleSurUnRendezVousExistant();
    void suppressionDUnRendezVousDuMilieu();
    void suppressionApresEnregistrement();
    void suppressionParLeSelecteur();
    void suppressionDuDernierRefusee_data();
    void suppressionDuDernierRefusee();
    void suppressionPendantUneNouvelleFiche();
    void clicDansLaGrillePendantUneNouvelleFiche();
    void limitesDeLongueur_data();
    void limitesDeLongueur();
    void coupeCollesOuTapesSansDemiCaractere_data();
    void coupeCollesOuTapesSansDemiCaractere();
    void telephoneJamaisVide();
    void texteInfo();
    void saisieEtSemainier();
    void quitter();
    void fermetureSansCarnet_data();
    void fermetureSansCarnet();
    void commandeSansCarnet_data();
    void commandeSansCarnet();
    void aPropos();
    void initialiserPartiAvecLaNouvelleFiche();
    void caseDeFermeture();
    void carnetEnLectureSeuleSurLeServeur_data();
    void carnetEnLectureSeuleSurLeServeur();

private:
    FrmXOL *ouvrir(const QList<RendezVousTest> &rdv);
    void nouvelleFiche(FrmXOL *f);
    QStringList vus() const;

    // The book of the running test. The open windows work on its file, so it has to outlive them;
    // cleanup closes them first.
    std::unique_ptr<CarnetTest> m_carnet;
    // Takes the place of the real message boxes and notes each one asked for in demandes, so no
    // test waits for someone to press OK.
    std::unique_ptr<Enregistreur> m_boites;
    // The directory at the start of the test. ouvrir moves into the book's folder, and cleanup has
    // to leave it before the book goes.
    QString m_dossierInitial;
};

void TestEntree::init()
{
    m_dossierInitial = QDir::currentPath();
    // In place before any window exists, because a load can already ask for a message box.
    m_boites = std::make_unique<Enregistreur>();
    HorlogeTest::fixerDateReelle(jourTest);
    Horloge::retablir();
}

void TestEntree::cleanup()
{
    // The order matters: the windows close while their book still exists and while the recorder
    // can still take a message of theirs. The directory changes back before the book is released.
    fermerFenetres();
    QDir::setCurrent(m_dossierInitial);
    m_carnet.reset();
    m_boites.reset();
    Horloge::retablir();
    HorlogeTest::fixerDateReelle({});
}

// The entry window on a book of these appointments, once its load has settled:
// the digits split, the focus on "Nouvelle fiche".
FrmXOL *TestEntree::ouvrir(const QList<RendezVousTest> &rdv)
{
    m_carnet = std::make_unique<CarnetTest>(rdv);
    // The window looks for its book in the current directory, so this has to come before it is
    // shown.
    QDir::setCurrent(m_carnet->dossier());
    FrmXOL *f = fenetres().afficherSaisie();
    if (!QTest::qWaitForWindowActive(f))
        qWarning("la fenêtre de saisie n'est pas devenue active");
    // QTRY_VERIFY contains a plain return, which does not compile in a function that returns a
    // pointer; the lambda gives it a void function to leave. A failure is recorded for the test,
    // but ouvrir still goes on and returns the window.
    [&] { QTRY_VERIFY(calme(f)); }();
    return f;
}

// "Nouvelle fiche", and the 200 ms until the focus is in the title box.
void TestEntree::anneeTapeeDansLesChiffres_data()
{
    QTest::addColumn<QString>("chiffres");
    QTest::addColumn<QString>("iso");
    // The book holds one appointment of 2026 and one of 2027. Row 2 is thus after both and row 0
    // before both, which tells 2030 from 1930 by the sorting too.
    QTest::addColumn<int>("rang");  // its grid row, among those of 2026 and 2027
    QTest::newRow("30 is 2030, after 2027") << "151230" << "2030-12-15" << 2;
    QTest::newRow("45 is 2045") << "010145" << "2045-01-01" << 2;
    // The two sides of the turn of the century: 68 is read as 2068 and 69 as 1969. Moving that
    // limit by a year makes this row or the next one fail.
    QTest::newRow("68 is 2068") << "311268" << "2068-12-31" << 2;
    QTest::newRow("69 is 1969, first") << "010169" << "1969-01-01" << 0;
    QTest::newRow("99 is 1999, first") << "251299" << "1999-12-25" << 0;
}

void TestEntree::anneeTapeeDansLesChiffres()
{
    QFETCH(QString, chiffres);
    QFETCH(QString, iso);
    QFETCH(int, rang);
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}, {"2027-01-05", "18:00:00", "C"}});
    cliquer(controle<QPushButton>(f, "cmdNouvelle"));
    QTRY_VERIFY(calme(f));
    taper("Nouveau");
    cliquer(controle(f, "Text7"));
    // Four digits fill the time row; the click on Text13 then starts the date row. Both rows are
    // emptied by their click, so the digits are not added to the new appointment's zeros.
    taper("1000");
    cliquer(controle(f, "Text13"));
    taper(chiffres);
    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    // The new row comes last here even when its date is 1969, while the grid checked below sorts
    // by date. Only the first three parts are kept: date, time and title.
    QCOMPARE(m_carnet->lignes().last().section('|', 0, 2), iso + QStringLiteral("|10:00:00|Nouveau"));
    // The grid's order is the calendar's, the day shown as typed.
    QTRY_VERIFY(calme(f));
    const QAbstractItemModel *grille = controle<QTableView>(f, "DBGrid1")->model();
    QCOMPARE(grille->rowCount(), 3);
    QCOMPARE(grille->index(rang, ColLibelle).data().toString(), QStringLiteral("Nouveau"));
    // The four-digit year is in the file alone; the grid shows two digits. For "151230" the cell
    // is 15/12/30 and the stored day 2030-12-15.
    QCOMPARE(grille->index(rang, ColDate).data().toString(),
             chiffres.left(2) + '/' + chiffres.mid(2, 2) + '/' + chiffres.mid(4, 2));
    QCOMPARE(vus(), QStringList());
}

// Needs cmdNouvelle to be enabled, so it cannot be called while a new appointment is already under
// way. On return the focus is in the title box, and callers type the title at once.
void TestEntree::nouvelleFiche(FrmXOL *f)
{
    cliquer(controle<QPushButton>(f, "cmdNouvelle"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));
}

// Every box asked for, as "title | text"; each one had OK alone and no icon.
QStringList TestEntree::vus() const
{
    QStringList liste;
    for (const auto &d : m_boites->demandes) {
        // A box with other buttons or an icon adds a line of its own. The list then has one entry
        // too many, and the test fails without having to check the buttons itself.
        if (d.boutons != Messages::Ok || d.icone != Messages::SansIcone)
            liste << QStringLiteral("(boutons ou icône inattendus)");
        liste << d.titre + QStringLiteral(" | ") + d.texte;
    }
    return liste;
}

// --- without a window ---------------------------------------------------------

void TestEntree::valeurDUneCase_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("valeur");
    // The value is that of the digits at the start, after a leading blank: "3x" gives 3 and " 4"
    // gives 4. With no digit there the result is 0, and so it is for "-3", since a sign is not
    // taken.
    QTest::newRow("vide") << "" << 0;
    QTest::newRow("blanc") << " " << 0;
    QTest::newRow("lettre") << "a" << 0;
    QTest::newRow("chiffre") << "7" << 7;
    QTest::newRow("deux chiffres") << "05" << 5;
    QTest::newRow("chiffre puis lettre") << "3x" << 3;
    QTest::newRow("blanc devant") << " 4" << 4;
    QTest::newRow("signe") << "-3" << 0;
}

void TestEntree::valeurDUneCase()
{
    QFETCH(QString, texte);
    QFETCH(int, valeur);
    QCOMPARE(ValeurChiffre(texte), valeur);
}

void TestEntree::controleDonnee_data()
{
    QTest::addColumn<QString>("donnee");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("7") << "7" << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("9") << "9" << true;
    QTest::newRow("vide") << "" << false;
    QTest::newRow("lettre") << "a" << false;
    QTest::newRow("deux caractères") << "12" << false;
    QTest::newRow("blanc") << " " << false;
    // U+0663 is a decimal digit for Unicode, and QChar::isDigit accepts it. The rule has to be
    // limited to 0 to 9, or such a character would get into a date.
    QTest::newRow("chiffre arabe") << QString(QChar(0x0663)) << false;
}

void TestEntree::controleDonnee()
{
    QFETCH(QString, donnee);
    QFETCH(bool, accepte);
    QCOMPARE(ChiffreSeul(donnee), accepte);
}

void TestEntree::eclatementEtReconstruction()
{
    // The split's characters: a short text gives its last one, an empty one nothing.
    QCOMPARE(CaractereNo("14:30:00", 4), QStringLiteral("3"));
    // Positions count from 1: in "14:30:00" the fourth character is the 3 just after the colon.
    QCOMPARE(CaractereNo("7", 2), QStringLiteral("7"));
    QCOMPARE(CaractereNo("", 1), QString());
    // The last two characters are the year's digits. Taking them from the end needs no position,
    // and a one-character text gives that same character for both.
    QCOMPARE(AvantDernierCaractere("25/12/99"), QStringLiteral("9"));
    QCOMPARE(AvantDernierCaractere("5"), QStringLiteral("5"));
    QCOMPARE(DernierCaractere("25/12/98"), QStringLiteral("8"));

    QCOMPARE(TexteHeureDesChiffres({"1", "4", "3", "0"}), QStringLiteral("14:30:00"));
    // These functions only join the boxes with their separators and add the seconds. Empty boxes
    // give "::00", and an hour of 29 or the 31st of April passes through; whether the result is a
    // real time or day is decided at the save.
    QCOMPARE(TexteHeureDesChiffres({"", "", "", ""}), QStringLiteral("::00"));
    QCOMPARE(TexteHeureDesChiffres({"2", "9", "0", "0"}), QStringLiteral("29:00:00"));
    QCOMPARE(TexteDateDesChiffres({"2", "5", "1", "2", "9", "9"}), QStringLiteral("25/12/99"));
    QCOMPARE(TexteDateDesChiffres({"", "", "", "", "", ""}), QStringLiteral("//"));
    QCOMPARE(TexteDateDesChiffres({"3", "1", "0", "4", "9", "9"}), QStringLiteral("31/04/99"));
    QCOMPARE(TexteDateDesChiffres({"0", "0", "0", "0", "0", "0"}), QStringLiteral("00/00/00"));
}

void TestEntree::longueurSaisie()
{
    QCOMPARE(LongueurSaisie("abc"), 3);
    // The line break counts as two characters: 1 + 2 + 1 = 4.
    QCOMPARE(LongueurSaisie("a\nb"), 4);
    QCOMPARE(CouperSaisie(QString(60, 'x'), 50), QString(50, 'x'));
    // A line break that the limit would split in two goes whole.
    QCOMPARE(CouperSaisie(QString(149, 'x') + "\nyz", 150), QString(149, 'x'));
    // 148 letters and the two of the line break make exactly 150, so the break stays and "yz"
    // goes. With 149 letters the break would end at 151.
    QCOMPARE(CouperSaisie(QString(148, 'x') + "\nyz", 150), QString(148, 'x') + "\n");
}

void TestEntree::coupeEntreDeuxCaracteres_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("limite");
    QTest::addColumn<QString>("coupe");

    const QString emoji = QStringLiteral("😀");  // two UTF-16 units, a surrogate pair
    // "ab" and the pair are four units. A limit of 3 falls between the halves, so the whole pair
    // goes and the result is one unit under the limit.
    QTest::newRow("paire sur la limite") << "ab" + emoji << 3 << "ab";
    QTest::newRow("paire juste dans la limite") << "ab" + emoji << 4 << "ab" + emoji;
    QTest::newRow("paire avant la limite") << "ab" + emoji + "cd" << 5 << "ab" + emoji + "c";
    // Six units in all. The limit of 5 falls inside the third pair, which leaves two pairs, four
    // units.
    QTest::newRow("paires à la suite") << emoji + emoji + emoji << 5 << emoji + emoji;
    QTest::newRow("paire en tête") << emoji + "a" << 1 << "";
    QTest::newRow("texte simple") << "abcdef" << 3 << "abc";
    QTest::newRow("dans la limite") << "ab" + emoji << 10 << "ab" + emoji;
    // A letter and its combining accent are one character as the user sees it.
    QTest::newRow("accent combiné sur la limite") << QStringLiteral("Noe\u0308l") << 3 << "No";
    QTest::newRow("accent combiné dans la limite")
        << QStringLiteral("Noe\u0308l") << 4 << QStringLiteral("Noe\u0308");
    QTest::newRow("deux accents sur une lettre")
        << QStringLiteral("ae\u0301\u0323b") << 3 << "a";
    // A flag is two code points of two units each, so with the letter the text has five units. A
    // cut at 4 would leave one of the two without the other; the flag goes whole.
    QTest::newRow("drapeau sur la limite") << QStringLiteral("a🇫🇷") << 4 << "a";
    QTest::newRow("saut de ligne sur la limite") << "ab\ncd" << 3 << "ab";
    QTest::newRow("saut de ligne dans la limite") << "ab\ncd" << 4 << "ab\n";
}

void TestEntree::coupeEntreDeuxCaracteres()
{
    QFETCH(QString, texte);
    QFETCH(int, limite);
    QFETCH(QString, coupe);
    const QString faite = CouperSaisie(texte, limite);
    QCOMPARE(faite, coupe);
    // Cutting back to a whole character may leave the text shorter than the limit, but never
    // longer.
    QVERIFY(LongueurSaisie(faite) <= limite);
}

// --- load and caption ---------------------------------------------------------

void TestEntree::chargement()
{
    // The rows are given out of order on purpose: A, of 1999, is the second one inserted and must
    // be the first one shown.
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"},
                        {"1999-12-25", "14:30:00", "A", "Mairie", "01 02", "note"},
                        {"2027-01-05", "18:00:00", "C"}});
    QCOMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/3"));
    QCOMPARE(nomFocus(), QStringLiteral("cmdNouvelle"));
    QVERIFY(controle<QPushButton>(f, "cmdNouvelle")->isEnabled());
    QVERIFY(!controle<QPushButton>(f, "cmdEnregistrer")->isEnabled());
    // The first appointment of the view, spread over the digit boxes.
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("A"));
    QCOMPARE(controle(f, "Text3")->text(), QStringLiteral("Mairie"));
    QCOMPARE(controle(f, "Text4")->text(), QStringLiteral("01 02"));
    QCOMPARE(controle<QPlainTextEdit>(f, "Text5")->toPlainText(), QStringLiteral("note"));
    // Text2 and Text6 hold the current appointment's time and date as text; the digit boxes are
    // filled from them. The user sees the first through the digits only and cannot edit the
    // second, as the checks further down show.
    QCOMPARE(controle(f, "Text2")->text(), QStringLiteral("14:30:00"));
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("25/12/99"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("1|4|3|0"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|5|1|2|9|9"));
    // The label that resets a new appointment stays hidden until a save has failed.
    QVERIFY(!controle<QLabel>(f, "Label13")->isVisible());
    QVERIFY(!controle(f, "Text2")->isVisible());
    QVERIFY(!controle(f, "Text6")->isEnabled());
    QVERIFY(m_boites->demandes.isEmpty());

    auto *grille = controle<QTableView>(f, "DBGrid1");
    QCOMPARE(grille->model()->rowCount(), 3);
    const int largeurs[] = {950, 800, 1500, 2000, 1000, 2400};
    const char *titres[] = {"Date", "Heure", "Libellé", "Lieu du rendez-vous", "Telephone", "Remarque"};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(grille->columnWidth(c), pixels(largeurs[c]));
        QCOMPARE(grille->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(titres[c]));
    }
    QVERIFY(grille->verticalHeader()->isVisible());  // record selectors
    QCOMPARE(grille->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grille->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(grille->model()->index(0, ColLibelle).data().toString(), QStringLiteral("A"));
}

void TestEntree::carnetAbsent()
{
    m_carnet = std::make_unique<CarnetTest>();
    QDir::setCurrent(m_carnet->dossier());
    // The folder stays and only the file goes, so the window meets a book that is missing, not a
    // directory that is.
    QVERIFY(QFile::remove(m_carnet->chemin()));
    FrmXOL *f = fenetres().afficherSaisie();
    const QString chemin = QDir::toNativeSeparators(QDir(QDir::currentPath()).filePath("buro.mdb"));
    // The first message is there as soon as afficherSaisie returns. The second one comes from a
    // timer, hence the wait before it is read.
    QCOMPARE(vus(), QStringList({"Erreur de lecture de la base de donnée. | E1  3024 Le carnet de rendez-vous « "
                                 + chemin + " » est introuvable."}));
    QTRY_COMPARE(m_boites->demandes.size(), 2);
    QCOMPARE(vus().last(), QStringLiteral("Erreur de lecture de la base de donnée. | E27  3021 "
                                          "Le carnet de rendez-vous n'est pas ouvert."));
    QTRY_VERIFY(calme(f));
    // With no book there is no position to show, and the caption gives the day instead: the date
    // fixed by init, in capitals.
    QCOMPARE(f->windowTitle(), QStringLiteral("Enregistrement des rendez-vous - DIMANCHE 13 DÉCEMBRE 2026"));
    QCOMPARE(m_boites->demandes.size(), 2);  // no focus step after a failed load
    // Opening a missing SQLite file can create an empty one. None may appear here, or the next
    // start would find a book with nothing in it.
    QVERIFY(!QFile::exists(m_carnet->chemin()));
}

// --- digit boxes --------------------------------------------------------------

void TestEntree::reglesDesChiffres_data()
{
    QTest::addColumn<QString>("premiere");  // the box clicked before typing
    QTest::addColumn<QString>("touches");
    QTest::addColumn<QString>("heure");     // the time boxes afterwards
    QTest::addColumn<QString>("date");      // the date boxes afterwards
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("dateLiee");  // Text6 afterwards

    const QString avant = QStringLiteral("0|1|0|1|0|1");  // a new appointment's 01/01/01
    QTest::newRow("14:30") << "Text7" << "1430" << "1|4|3|0" << avant << "Text10" << "01/01/01";
    // A 4 is refused after a 2: the box stays empty and keeps the focus, ready for another digit.
    // After a 1 any units digit would pass, as the row for 19 shows.
    QTest::newRow("24 refusé") << "Text7" << "24" << "2|||" << avant << "Text8" << "01/01/01";
    QTest::newRow("23 accepté") << "Text7" << "23" << "2|3||" << avant << "Text9" << "01/01/01";
    QTest::newRow("19 accepté") << "Text7" << "19" << "1|9||" << avant << "Text9" << "01/01/01";
    QTest::newRow("3 aux dizaines d'heure") << "Text7" << "3" << "|||" << avant << "Text7" << "01/01/01";
    // 1 and 2 make the hour, then 6 is refused in the tens of minutes: Text9 stays empty and
    // focused.
    QTest::newRow("6 aux dizaines de minutes") << "Text7" << "126" << "1|2||" << avant << "Text9" << "01/01/01";
    QTest::newRow("59 minutes") << "Text7" << "0059" << "0|0|5|9" << avant << "Text10" << "01/01/01";
    // The last time box does not pass the focus on, so a fifth digit lands in it as well and makes
    // "05". The save refuses such a box.
    QTest::newRow("second chiffre des minutes") << "Text7" << "14305" << "1|4|3|05" << avant << "Text10"
                                                << "01/01/01";
    // A letter is not stopped here: it stays in its box and the focus moves on. Only digits out of
    // range are emptied at once.
    QTest::newRow("lettre à l'heure") << "Text7" << "1a" << "1|a||" << avant << "Text9" << "01/01/01";

    const QString heure = QStringLiteral("0|0|0|0");
    QTest::newRow("32 refusé") << "Text13" << "32" << heure << "3|||||" << "Text14" << "01/01/01";
    QTest::newRow("31 accepté") << "Text13" << "31" << heure << "3|1||||" << "Text15" << "01/01/01";
    QTest::newRow("4 aux dizaines de jour") << "Text13" << "4" << heure << "|||||" << "Text13" << "01/01/01";
    // 3 and 1 make the day, 1 the tens of the month, and the last 3 would make month 13: Text16
    // stays empty with the focus in it. Text6 keeps the old date, as the row is not complete.
    QTest::newRow("mois 13 refusé") << "Text13" << "3113" << heure << "3|1|1|||" << "Text16" << "01/01/01";
    QTest::newRow("mois 12 accepté") << "Text13" << "3112" << heure << "3|1|1|2||" << "Text17" << "01/01/01";
    // No month starts with a 2, so this digit is refused in the tens, before any units are typed.
    QTest::newRow("2 aux dizaines de mois") << "Text13" << "012" << heure << "0|1||||" << "Text15" << "01/01/01";
    QTest::newRow("jour et mois 00") << "Text13" << "0000" << heure << "0|0|0|0||" << "Text17" << "01/01/01";
    QTest::newRow("29 accepté") << "Text13" << "29" << heure << "2|9||||" << "Text15" << "01/01/01";
    // The sixth digit completes the date: the text is rebuilt into Text6 and the focus leaves the
    // row for the place, Text3.
    QTest::newRow("date complète") << "Text13" << "251299" << heure << "2|5|1|2|9|9" << "Text3" << "25/12/99";
    QTest::newRow("année 00") << "Text13" << "010100" << heure << "0|1|0|1|0|0" << "Text3" << "01/01/00";
    // Days the month lacks pass the rules; the save is what refuses them.
    QTest::newRow("31 avril") << "Text13" << "310499" << heure << "3|1|0|4|9|9" << "Text3" << "31/04/99";
}

void TestEntree::reglesDesChiffres()
{
    QFETCH(QString, premiere);
    QFETCH(QString, touches);
    QFETCH(QString, heure);
    QFETCH(QString, date);
    QFETCH(QString, focus);
    QFETCH(QString, dateLiee);

    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}});
    nouvelleFiche(f);
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|0|0|0"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("0|1|0|1|0|1"));

    // The click empties the row, so the expected digits are those typed and nothing else. The row
    // not clicked keeps the new appointment's zeros or 01/01/01.
    cliquer(controle(f, premiere));
    QCOMPARE(nomFocus(), premiere);
    taper(touches);
    QCOMPARE(rangee(f, rangeeHeure), heure);
    QCOMPARE(rangee(f, rangeeDate), date);
    QCOMPARE(nomFocus(), focus);
    QCOMPARE(controle(f, "Text6")->text(), dateLiee);
    // The time typed reaches the record at the save only.
    QCOMPARE(controle(f, "Text2")->text(), QStringLiteral("00:00:00"));
    QVERIFY(m_boites->demandes.isEmpty());
}

void TestEntree::clicDansUneRangee_data()
{
    QTest::addColumn<QString>("clic");
    QTest::addColumn<QString>("heure");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("focus");
    // Whatever box of a row is clicked, the whole row is emptied and the focus goes to its first
    // box. The other row is untouched.
    QTest::newRow("Text9") << "Text9" << "|||" << "0|1|0|1|0|1" << "Text7";
    QTest::newRow("Text7") << "Text7" << "|||" << "0|1|0|1|0|1" << "Text7";
    QTest::newRow("Text10") << "Text10" << "|||" << "0|1|0|1|0|1" << "Text7";
    QTest::newRow("Text16") << "Text16" << "0|0|0|0" << "|||||" << "Text13";
    QTest::newRow("Text18") << "Text18" << "0|0|0|0" << "|||||" << "Text13";
}

void TestEntree::clicDansUneRangee()
{
    QFETCH(QString, clic);
    QFETCH(QString, heure);
    QFETCH(QString, date);
    QFETCH(QString, focus);
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}});
    nouvelleFiche(f);
    cliquer(controle(f, clic));
    QCOMPARE(rangee(f, rangeeHeure), heure);
    QCOMPARE(rangee(f, rangeeDate), date);
    QCOMPARE(nomFocus(), focus);
    // Emptying a row writes nothing into the record.
    QCOMPARE(controle(f, "Text2")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("01/01/01"));
}

void TestEntree::tabulationDansLaDateLaVide()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}});
    nouvelleFiche(f);
    cliquer(controle(f, "Text7"));
    taper("0930");
    QCOMPARE(nomFocus(), QStringLiteral("Text10"));
    // Entering the date row with Tab has the same effect as a click: the row is emptied and starts
    // at Text13. The time just typed stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(nomFocus(), QStringLiteral("Text13"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("|||||"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|9|3|0"));
}

void TestEntree::eclatementSuitLaFicheCourante()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}, {"2027-03-08", "17:45:00", "C"}});
    auto *grille = controle<QTableView>(f, "DBGrid1");
    const QRect cellule = grille->visualRect(grille->model()->index(1, ColLibelle));
    // visualRect is in the viewport's coordinates, so the click must go to the viewport; sent to
    // the grid itself it would be off by the headers.
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("C"));
    // The title follows the click at once, but the digits are split by a timer, so they have to be
    // waited for.
    QTRY_COMPARE(rangee(f, rangeeHeure), QStringLiteral("1|7|4|5"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("0|8|0|3|2|7"));
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  2/2"));
    QTRY_VERIFY(calme(f));
    // The split's rebuild wrote the same date back: the book is as it was.
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("08/03/27"));
    // Splitting fills the digit boxes one after the other, and a full date row rebuilds Text6. An
    // equal date must not count as a change, or merely looking at an appointment would write it.
    QVERIFY(!f->donnees()->Recordset().aDesModifications());
}

void TestEntree::dateSeuleNonEclateeApresNouvelleFiche()
{
    // Once "Nouvelle fiche" has been used, a change of the bound date alone
    // no longer refreshes the date boxes.
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}, {"2027-03-08", "09:15:00", "C"}});
    nouvelleFiche(f);
    auto *grille = controle<QTableView>(f, "DBGrid1");
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(0, ColLibelle)).center());
    QTRY_VERIFY(calme(f));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|0|1|2|2|6"));  // the time changed: both split
    // Both appointments are at 09:15, so this move changes the date text and leaves the time text
    // as it is. The move before went from 00:00:00 to 09:15:00 and so refreshed both rows.
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(1, ColLibelle)).center());
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("08/03/27"));
    // Asked before any wait: the timer that would split the date must not have been armed by the
    // click. After the wait it would be idle in either case.
    QVERIFY(!controle<QTimer>(f, "Timer2")->isActive());
    QTRY_VERIFY(calme(f));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|0|1|2|2|6"));
}

// --- new and save -------------------------------------------------------------

void TestEntree::nouvelleFicheEnregistree()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}, {"2027-01-05", "18:00:00", "C"}});
    auto *nouvelle = controle<QPushButton>(f, "cmdNouvelle");
    auto *enregistrer = controle<QPushButton>(f, "cmdEnregistrer");
    cliquer(nouvelle);
    QVERIFY(!nouvelle->isEnabled());
    QVERIFY(enregistrer->isEnabled());
    QCOMPARE(controle(f, "Text1")->text(), QString());
    QTRY_VERIFY(calme(f));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|0|0|0"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("0|1|0|1|0|1"));
    // A new appointment has no place in the view yet: position 0, and it is not counted among the
    // two.
    QCOMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  0/2"));
    QCOMPARE(m_carnet->nombre(), 2);  // nothing written before the save

    taper("Dentiste");
    cliquer(controle(f, "Text7"));
    taper("1430");
    cliquer(controle(f, "Text13"));
    taper("251299");
    QCOMPARE(nomFocus(), QStringLiteral("Text3"));
    taper("Cabinet");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // selects the telephone's blank
    taper("0102030405");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    controle<QPlainTextEdit>(f, "Text5")->insertPlainText(QStringLiteral("Apporter la carte Vitale\nÉtage 2"));
    cliquer(enregistrer);

    // The date typed as 251299 is stored as 1999-12-25, and the seconds are added as 00. The
    // telephone has no leading blank, since typing replaced the selected one.
    QCOMPARE(m_carnet->lignes().last(),
             QStringLiteral("1999-12-25|14:30:00|Dentiste|Cabinet|0102030405|Apporter la carte Vitale\nÉtage 2"));
    QCOMPARE(m_carnet->nombre(), 3);
    QCOMPARE(nomFocus(), QStringLiteral("cmdNouvelle"));
    QVERIFY(nouvelle->isEnabled());
    QVERIFY(!enregistrer->isEnabled());
    // 1999 sorts before the other two, so the saved appointment is the first of three.
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/3"));
    QTRY_VERIFY(calme(f));
    // Checked a second time once the timers are done: the delayed focus step must not take the
    // focus elsewhere.
    QCOMPARE(nomFocus(), QStringLiteral("cmdNouvelle"));
    // The view read again: the new one, the earliest, is current.
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("Dentiste"));
    QCOMPARE(controle<QTableView>(f, "DBGrid1")->model()->rowCount(), 3);
    QCOMPARE(vus(), QStringList());
}

void TestEntree::enregistrementRefuse_data()
{
    QTest::addColumn<QString>("premiere");
    QTest::addColumn<QString>("touches");
    QTest::addColumn<QString>("rapport");  // the first box after the click on the save

    // Two refusals are told apart. A box that does not hold exactly one digit is a format error;
    // six good digits that name no real day get the store's own error, E25.
    const QString format = titreEnregistrement + QStringLiteral(" | Erreur de format date/heure.");
    QTest::newRow("case vide") << "Text7" << "143" << format;
    QTest::newRow("lettre") << "Text13" << "1a" << format;
    QTest::newRow("deux caractères") << "Text7" << "14305" << format;
    // Nothing is typed: the click alone empties the date row, which is enough for the save to
    // refuse.
    QTest::newRow("date vide") << "Text13" << "" << format;
    const QString refus = titreEnregistrement + QStringLiteral(" | E25  19 Date ou heure invalide.");
    QTest::newRow("31/04/99") << "Text13" << "310499" << refus;
    QTest::newRow("00/00/00") << "Text13" << "000000" << refus;
    QTest::newRow("30/02/00") << "Text13" << "300200" << refus;
}

void TestEntree::enregistrementRefuse()
{
    QFETCH(QString, premiere);
    QFETCH(QString, touches);
    QFETCH(QString, rapport);

    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}});
    const QStringList avant = m_carnet->lignes();
    nouvelleFiche(f);
    taper("Essai");
    cliquer(controle(f, premiere));
    taper(touches);
    // Noted after the typing and compared after the failure: a refused save has to leave the
    // digits as they were, for the user to correct.
    const QString heure = rangee(f, rangeeHeure);
    const QString date = rangee(f, rangeeDate);
    auto *enregistrer = controle<QPushButton>(f, "cmdEnregistrer");
    cliquer(enregistrer);

    QCOMPARE(vus(), QStringList({rapport, conseil}));
    QVERIFY(controle<QLabel>(f, "Label13")->isVisible());
    QCOMPARE(m_carnet->lignes(), avant);
    QCOMPARE(rangee(f, rangeeHeure), heure);
    QCOMPARE(rangee(f, rangeeDate), date);
    // The appointment is still new after the refusal, so the save stays possible and another new
    // one does not. Enabling "Nouvelle fiche" here would let a click drop what was typed.
    QVERIFY(enregistrer->isEnabled());
    QVERIFY(!controle<QPushButton>(f, "cmdNouvelle")->isEnabled());

    // 300 ms later the focus step meets the disabled "Nouvelle fiche".
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList({rapport, conseil,
                                 titreEnregistrement + QStringLiteral(" | E5  5 Ce contrôle est désactivé ou "
                                                                      "caché : il ne peut pas recevoir le focus."),
                                 conseil}));
    QCOMPARE(m_carnet->lignes(), avant);
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("Essai"));  // still there to be corrected

    // Corrected by the label, the same new appointment is saved.
    m_boites->vider();
    // The label puts back 00:00:00 and 01/01/01 but keeps the title, so the save that follows
    // succeeds with "Essai".
    cliquer(controle<QLabel>(f, "Label13"));
    QTRY_VERIFY(calme(f));
    cliquer(enregistrer);
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList());
    // 01/01/01 is stored as 2001. A place and a remark never filled in are NULL, while the
    // telephone is stored as its single blank.
    QCOMPARE(m_carnet->lignes(), avant + QStringList{"2001-01-01|00:00:00|Essai|NULL| |NULL"});
}

void TestEntree::initialiserApresUnEchec()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}});
    nouvelleFiche(f);
    taper("Essai");
    cliquer(controle(f, "Text13"));
    taper("310499");
    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    QTRY_VERIFY(calme(f));
    auto *label = controle<QLabel>(f, "Label13");
    QVERIFY(label->isVisible());
    m_boites->vider();

    cliquer(label);
    QVERIFY(!label->isVisible());
    // The time and date texts are reset within the click; the digit boxes follow by a timer, so
    // they are the ones waited for.
    QCOMPARE(controle(f, "Text2")->text(), QStringLiteral("00:00:00"));
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("01/01/01"));
    QTRY_COMPARE(rangee(f, rangeeDate), QStringLiteral("0|1|0|1|0|1"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|0|0|0"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));

    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList());
    QCOMPARE(m_carnet->lignes().last(), QStringLiteral("2001-01-01|00:00:00|Essai|NULL| |NULL"));
}

void TestEntree::dateImpossibleSurUnRendezVousExistant_data()
{
    QTest::addColumn<QString>("touches");
    QTest::addColumn<QString>("date");      // the stored day afterwards
    QTest::addColumn<QString>("boites");    // the date boxes afterwards
    // On a stored appointment the date is judged as soon as its sixth digit is typed, without a
    // save. A refusal gives one message and puts the stored day back in the boxes.
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("31/04/99") << "310499" << "2026-12-20" << "2|0|1|2|2|6"
                              << QStringList{"ATTENTION | La date 31/04/99 n'existe pas : le rendez-vous garde sa date."};
    QTest::newRow("30/02/00") << "300200" << "2026-12-20" << "2|0|1|2|2|6"
                              << QStringList{"ATTENTION | La date 30/02/00 n'existe pas : le rendez-vous garde sa date."};
    // The letter passes the digit rules and reaches the date text as 15/05/a6; it is the rebuilt
    // date as a whole that is refused.
    QTest::newRow("lettre") << "1505a6" << "2026-12-20" << "2|0|1|2|2|6"
                            << QStringList{"ATTENTION | La date 15/05/a6 n'existe pas : le rendez-vous garde sa date."};
    QTest::newRow("date possible") << "150527" << "2027-05-15" << "1|5|0|5|2|7" << QStringList();
}

void TestEntree::dateImpossibleSurUnRendezVousExistant()
{
    QFETCH(QString, touches);
    QFETCH(QString, date);
    QFETCH(QString, boites);
    QFETCH(QStringList, messages);

    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "B"}, {"2027-01-05", "18:00:00", "C"}});
    cliquer(controle(f, "Text13"));
    taper(touches);
    QCOMPARE(vus(), messages);
    QCOMPARE(rangee(f, rangeeDate), boites);
    QCOMPARE(nomFocus(), QStringLiteral("Text3"));
    // Leaving the appointment writes what it holds.
    auto *grille = controle<QTableView>(f, "DBGrid1");
    // The change to another row is what writes the edited appointment. A refused date must
    // therefore be gone by now, or this move would store it or report it again.
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(1, ColLibelle)).center());
    QTRY_VERIFY(calme(f));
    QCOMPARE(m_carnet->lignes().first(), date + QStringLiteral("|09:15:00|B|NULL| |NULL"));
    QCOMPARE(vus(), messages);
}

// --- delete -------------------------------------------------------------------

void TestEntree::suppressionDUnRendezVousDuMilieu()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"},
                        {"2026-12-21", "10:00:00", "B"},
                        {"2026-12-22", "11:30:00", "C"}});
    auto *grille = controle<QTableView>(f, "DBGrid1");
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(1, ColLibelle)).center());
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  2/3"));
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("B"));
    QTRY_VERIFY(calme(f));

    cliquer(controle<QPushButton>(f, "cmdSupprimer"));
    QCOMPARE(m_carnet->lignes(), QStringList({"2026-12-20|09:15:00|A|NULL| |NULL",
                                              "2026-12-22|11:30:00|C|NULL| |NULL"}));
    // After a delete the first appointment becomes current, not the neighbour of the one that
    // went; the caption goes from 2/3 to 1/2.
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("A"));
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/2"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|9|1|5"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|0|1|2|2|6"));
    QCOMPARE(libelles(grille), QStringList({"A", "C"}));
    QVERIFY(controle<QPushButton>(f, "cmdNouvelle")->isEnabled());
    QVERIFY(!controle<QPushButton>(f, "cmdEnregistrer")->isEnabled());
    QCOMPARE(vus(), QStringList());
}

void TestEntree::suppressionApresEnregistrement()
{
    // The appointment just saved is the current one: delete takes it away again.
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}, {"2026-12-21", "10:00:00", "B"}});
    // Taken before the new appointment, so that the last comparison proves that the delete removed
    // exactly what the save had added.
    const QStringList avant = m_carnet->lignes();
    nouvelleFiche(f);
    taper("Dentiste");
    cliquer(controle(f, "Text13"));
    taper("251299");
    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    QTRY_VERIFY(calme(f));
    auto *grille = controle<QTableView>(f, "DBGrid1");
    QCOMPARE(libelles(grille), QStringList({"Dentiste", "A", "B"}));
    cliquer(controle<QPushButton>(f, "cmdSupprimer"));
    QCOMPARE(m_carnet->lignes(), avant);
    QCOMPARE(libelles(grille), QStringList({"A", "B"}));
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("A"));
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/2"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList());
}

void TestEntree::suppressionParLeSelecteur()
{
    // The record selector at the left of a row, as the "Info" text advises.
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"},
                        {"2026-12-21", "10:00:00", "B"},
                        {"2026-12-22", "11:30:00", "C"}});
    auto *grille = controle<QTableView>(f, "DBGrid1");
    QHeaderView *selecteurs = grille->verticalHeader();
    // Section 2 is the third row. The point is the middle of its selector, worked out from the
    // section's position in the header's own viewport.
    QTest::mouseClick(selecteurs->viewport(), Qt::LeftButton, {},
                      QPoint(selecteurs->width() / 2,
                             selecteurs->sectionViewportPosition(2) + selecteurs->sectionSize(2) / 2));
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("C"));
    QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  3/3"));
    // The arrow in the row's header marks the current appointment, so the delete that follows is
    // sure to aim at C.
    QCOMPARE(grille->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("▶"));
    cliquer(controle<QPushButton>(f, "cmdSupprimer"));
    QCOMPARE(m_carnet->lignes(), QStringList({"2026-12-20|09:15:00|A|NULL| |NULL",
                                              "2026-12-21|10:00:00|B|NULL| |NULL"}));
    QCOMPARE(libelles(grille), QStringList({"A", "B"}));
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("A"));
}

void TestEntree::suppressionDuDernierRefusee_data()
{
    QTest::addColumn<bool>("apresNouvelleFiche");
    QTest::newRow("au chargement") << false;
    QTest::newRow("après une nouvelle fiche") << true;
}

void TestEntree::suppressionDuDernierRefusee()
{
    QFETCH(bool, apresNouvelleFiche);
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "Seul", "Mairie", "01", "à garder"}});
    const QStringList avant = m_carnet->lignes();
    if (apresNouvelleFiche) {
        // A new appointment is begun and left by a click on the stored one. The abandoned one must
        // not count as a second row, or the delete would take the only real one.
        nouvelleFiche(f);
        auto *grille = controle<QTableView>(f, "DBGrid1");
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                          grille->visualRect(grille->model()->index(0, ColLibelle)).center());
        QTRY_VERIFY(calme(f));
        QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("Seul"));
    }
    // What the boxes show while the user is told.
    QString pendantLeMessage;
    // This recorder replaces the one that init installed, so it has to add each request to
    // m_boites itself for vus() to see it. It also notes the digits at the moment of the message,
    // before the timers change them again.
    Messages::installerEnregistreur([&](const Messages::Demande &d) {
        m_boites->demandes << d;
        pendantLeMessage = rangee(f, rangeeHeure) + ' ' + rangee(f, rangeeDate);
        return Messages::ReponseOk;
    });
    cliquer(controle<QPushButton>(f, "cmdSupprimer"));
    QCOMPARE(vus(), QStringList({"REMARQUE | Une ligne, au minimum, doit être conservée."}));
    // The digits show placeholder values while the message is up, but the appointment's own date
    // text keeps 20/12/26. The timers then split the stored time and date again.
    QCOMPARE(pendantLeMessage, QStringLiteral("0|0|0|0 0|1|0|1|0|0"));
    QCOMPARE(controle(f, "Text6")->text(), QStringLiteral("20/12/26"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|9|1|5"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|0|1|2|2|6"));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));
    QCOMPARE(m_carnet->lignes(), avant);
    // Nothing pending either: the closing refresh leaves the file as it was.
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    QVERIFY(fenetres().finDemandee());
    QCOMPARE(m_carnet->lignes(), avant);
    // Still the one remark: quitting has added no message.
    QCOMPARE(vus().size(), 1);
}

void TestEntree::suppressionPendantUneNouvelleFiche()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}, {"2026-12-21", "10:00:00", "B"}});
    const QStringList avant = m_carnet->lignes();
    nouvelleFiche(f);
    taper("Abandon");
    cliquer(controle<QPushButton>(f, "cmdSupprimer"));
    // The delete only drops the appointment under way. Both stored rows remain, the first is
    // current again and the buttons return to their ordinary state.
    QCOMPARE(m_carnet->lignes(), avant);
    QCOMPARE(controle(f, "Text1")->text(), QStringLiteral("A"));
    QVERIFY(controle<QPushButton>(f, "cmdNouvelle")->isEnabled());
    QVERIFY(!controle<QPushButton>(f, "cmdEnregistrer")->isEnabled());
    QTRY_VERIFY(calme(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/2"));
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|9|1|5"));
    QCOMPARE(rangee(f, rangeeDate), QStringLiteral("2|0|1|2|2|6"));
    QCOMPARE(nomFocus(), QStringLiteral("Text1"));
    QCOMPARE(vus(), QStringList());
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    QCOMPARE(m_carnet->lignes(), avant);
}

void TestEntree::clicDansLaGrillePendantUneNouvelleFiche()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}, {"2026-12-21", "10:00:00", "B"}});
    const QStringList avant = m_carnet->lignes();
    auto *grille = controle<QTableView>(f, "DBGrid1");
    // Row 0 was current before the new appointment and row 1 was not. The click has to leave the
    // new one in both cases, even when it selects the row already marked in the grid.
    for (int ligne : {1, 0}) {  // another row, then the one current before the new record
        nouvelleFiche(f);
        taper("Abandon");
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                          grille->visualRect(grille->model()->index(ligne, ColDate)).center());
        QVERIFY(controle<QPushButton>(f, "cmdNouvelle")->isEnabled());
        QVERIFY(!controle<QPushButton>(f, "cmdEnregistrer")->isEnabled());
        QCOMPARE(controle(f, "Text1")->text(), QString(ligne ? "B" : "A"));
        QTRY_COMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  %1/2").arg(ligne + 1));
        QTRY_VERIFY(calme(f));
    }
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    // Neither of the two abandoned appointments was written, by the clicks or by the closing.
    QCOMPARE(m_carnet->lignes(), avant);
    QCOMPARE(vus(), QStringList());
}

// --- length limits ------------------------------------------------------------

void TestEntree::limitesDeLongueur_data()
{
    QTest::addColumn<QString>("boite");
    QTest::addColumn<QString>("avant");   // the text before the last key or paste
    QTest::addColumn<QString>("ajout");
    QTest::addColumn<QString>("apres");
    QTest::addColumn<QStringList>("messages");

    const QString m50 = QStringLiteral("ATTENTION | Texte maximum = 50 caractéres");
    // The 50th character is the last one accepted, without a message; the next row shows that the
    // 51st is refused and reported.
    QTest::newRow("libellé, 50e caractère") << "Text1" << QString(49, 'a') << "b" << QString(49, 'a') + "b"
                                            << QStringList();
    QTest::newRow("libellé, 51e caractère") << "Text1" << QString(50, 'a') << "b" << QString(50, 'a')
                                            << QStringList{m50};
    QTest::newRow("lieu, 51e caractère") << "Text3" << QString(50, 'l') << "x" << QString(50, 'l')
                                         << QStringList{m50};
    QTest::newRow("téléphone, 19e caractère")
        << "Text4" << QString(18, '1') << "2" << QString(18, '1')
        << QStringList{"ATTENTION | Texte maximum = 18 caractéres"};
    const QString m150 = QStringLiteral("ATTENTION | Texte maximum = 150 caractéres");
    // A paste that is too long is cut to the limit, not rejected: 150 of the 200 characters stay,
    // with a single message.
    QTest::newRow("remarque, 200 caractères collés") << "Text5" << "" << QString(200, 'r') << QString(150, 'r')
                                                     << QStringList{m150};
    QTest::newRow("remarque, 150 caractères") << "Text5" << "" << QString(150, 'r') << QString(150, 'r')
                                              << QStringList();
    // A line break counts as two characters.
    QTest::newRow("remarque, saut de ligne") << "Text5" << QString(148, 'r') << "\nz"
                                             << QString(148, 'r') + "\n" << QStringList{m150};
}

void TestEntree::limitesDeLongueur()
{
    QFETCH(QString, boite);
    QFETCH(QString, avant);
    QFETCH(QString, ajout);
    QFETCH(QString, apres);
    QFETCH(QStringList, messages);

    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    if (boite == QLatin1String("Text5")) {
        auto *zone = controle<QPlainTextEdit>(f, boite);
        zone->setPlainText(avant);
        zone->setFocus();
        // setPlainText leaves the cursor at the start, and the text has to be added at the end,
        // where the limit is met.
        zone->moveCursor(QTextCursor::End);
        zone->insertPlainText(ajout);  // a paste
        QCOMPARE(zone->toPlainText(), apres);
    } else {
        auto *ligne = controle(f, boite);
        // Set by the program, so that the box is filled up to its limit in one go and only the
        // last key goes through the keyboard.
        ligne->setText(avant);
        ligne->setFocus();
        ligne->end(false);
        taper(ajout);
        QCOMPARE(ligne->text(), apres);
    }
    QCOMPARE(vus(), messages);
    // What is kept is what the appointment holds.
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    // A line of the book reads date, time, title, place, telephone, remark, counted from 0. The
    // test's texts contain no bar, so the split gives one part per column.
    const int colonne = boite == "Text1" ? 2 : boite == "Text3" ? 3 : boite == "Text4" ? 4 : 5;
    QCOMPARE(m_carnet->lignes().first().split('|').at(colonne), apres);
}

void TestEntree::coupeCollesOuTapesSansDemiCaractere_data()
{
    QTest::addColumn<QString>("avant");  // the title before
    QTest::addColumn<QString>("ajout");
    QTest::addColumn<bool>("colle");     // pasted with Ctrl+V, or typed as one key
    QTest::addColumn<QString>("apres");

    const QString a49 = QString(49, 'a');
    const QString emoji = QStringLiteral("🎂");
    // The emoji takes two units: 49 + 2 = 51, over the limit of 50. It is refused whole, although
    // one more unit would fit.
    QTest::newRow("émoji tapé au 50e caractère") << a49 << emoji << false << a49;
    QTest::newRow("émoji collé sur la limite") << "" << a49 + emoji + "b" << true << a49;
    // 48 + 2 = 50: the pair just fits, and the letters after it are cut.
    QTest::newRow("émoji collé dans la limite") << "" << QString(48, 'a') + emoji + "bc" << true
                                                << QString(48, 'a') + emoji;
    // 48 letters and the b make 49; the e and its accent would end at 51. Keeping the e alone
    // would change the letter, so both go and 49 remain.
    QTest::newRow("accent combiné collé sur la limite") << QString(48, 'a') << QStringLiteral("be\u0301z") << true
                                                        << QString(48, 'a') + "b";
}

void TestEntree::coupeCollesOuTapesSansDemiCaractere()
{
    QFETCH(QString, avant);
    QFETCH(QString, ajout);
    QFETCH(bool, colle);
    QFETCH(QString, apres);

    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    auto *titre = controle(f, "Text1");
    titre->setText(avant);
    cliquer(titre);
    QVERIFY(titre->hasFocus());
    titre->end(false);
    if (colle) {
        QGuiApplication::clipboard()->setText(ajout);
        QTest::keyClick(titre, Qt::Key_V, Qt::ControlModifier);
    } else {
        // An input method's one key: the whole character at once.
        QTest::sendKeyEvent(QTest::Click, titre, Qt::Key_unknown, ajout, Qt::NoModifier);
    }
    QCOMPARE(titre->text(), apres);
    QCOMPARE(vus(), QStringList{QStringLiteral("ATTENTION | Texte maximum = 50 caractéres")});
    cliquer(controle<QPushButton>(f, "cmdQuitter"));

    // The book holds well-formed UTF-8: no half of a pair reached it.
    sqlite3 *base = nullptr;
    // The file is read with SQLite itself, after the window has written it. Reading through the
    // program's own text conversion could replace a bad byte and hide the fault being looked for.
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_carnet->chemin()).constData(), &base, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt *lire = nullptr;
    sqlite3_prepare_v2(base, "SELECT CAST(\"Libellé\" AS BLOB) FROM RendezVous", -1, &lire, nullptr);
    QCOMPARE(sqlite3_step(lire), SQLITE_ROW);
    // The bytes are copied here because SQLite's pointer is no longer valid once the statement is
    // finalized.
    const QByteArray octets(static_cast<const char *>(sqlite3_column_blob(lire, 0)), sqlite3_column_bytes(lire, 0));
    sqlite3_finalize(lire);
    sqlite3_close(base);
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // keep it and wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens when the result is turned into a QString, so hasError means something
    // only after this line.
    const QString lu = utf8(octets);
    QVERIFY2(!utf8.hasError(), octets.toHex().constData());
    QCOMPARE(lu, apres);
}

void TestEntree::telephoneJamaisVide()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A", "", "0102"}});
    auto *telephone = controle(f, "Text4");
    QCOMPARE(telephone->text(), QStringLiteral("0102"));
    telephone->setFocus();
    telephone->end(false);
    // Four keys for the four digits of "0102". The box does not end up empty: a single blank takes
    // their place.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(telephone, Qt::Key_Backspace);
    QCOMPARE(telephone->text(), QStringLiteral(" "));
    // A new appointment shows the blank, and holds it.
    nouvelleFiche(f);
    QCOMPARE(telephone->text(), QStringLiteral(" "));
    taper("Sans numero");
    cliquer(controle(f, "Text13"));
    taper("241226");
    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList());
    // The first row shows that the blank was also written for the stored appointment when the new
    // one was begun. Its place, given as an empty text, stays empty rather than NULL.
    QCOMPARE(m_carnet->lignes(), QStringList({"2026-12-20|09:15:00|A|| |NULL",
                                              "2026-12-24|00:00:00|Sans numero|NULL| |NULL"}));
}

// --- other commands -----------------------------------------------------------

void TestEntree::texteInfo()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    cliquer(controle<QPushButton>(f, "cmdAide"));
    QCOMPARE(m_boites->demandes.size(), 1);
    const Messages::Demande &d = m_boites->demandes.first();
    QCOMPARE(d.titre, QStringLiteral("INFORMATION"));
    QCOMPARE(d.boutons, Messages::Ok);
    QCOMPARE(d.icone, Messages::SansIcone);
    // The text uses CR LF between its lines. It is compared line by line, blank ones included, and
    // the doubled apostrophes really are two characters each.
    const QStringList lignes = d.texte.split(QStringLiteral("\r\n"));
    QCOMPARE(lignes, QStringList({
        "REMARQUES concernant les suppressions de rendez-vous:",
        "",
        "Pour supprimer un rendez-vous, placer le curseur à gauche de la ligne désirée et",
        "cliquer sur ''Supprimer fiche''",
        "",
        "''Supprimer les rendez-vous antérieurs au...''",
        "Supprime tous les rendez-vous antérieurs à la date sélectionnée mais ne supprime",
        "pas la date de sélection.",
        "",
        "''Supprimer les rendez-vous compris entre le... et le ...''",
        "Supprime tous les rendez-vous situés entre les deux dates sélectionnées, mais ne",
        "supprime pas les deux dates de sélection.",
        "",
        "Pour sécuriser la base de données, une ligne est toujours conservée, malgré les",
        "éventuelles suppressions.",
    }));
}

void TestEntree::saisieEtSemainier()
{
    m_carnet = std::make_unique<CarnetTest>(QList<RendezVousTest>{{iso(jourTest), "09:15:00", "Aujourd'hui"}});
    QDir::setCurrent(m_carnet->dossier());
    FrmSem *semainier = fenetres().afficherSemainier();
    QPointer<FrmSem> ancien = semainier;
    cliquer(controle<QPushButton>(semainier, "cmdSaisie"));
    // A window deleted with deleteLater lives until its event is handled, and no event loop is
    // running here to do it. Sending those events makes the QPointer null if the window was really
    // released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!ancien);
    FrmXOL *f = fenetres().saisie();
    QVERIFY(f && f->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTRY_VERIFY(calme(f));
    QCOMPARE(f->windowTitle(), QStringLiteral("Rendez-vous:  1/1"));

    // A title changed and not yet written shows in the planner at once.
    auto *libelle = controle(f, "Text1");
    libelle->selectAll();
    // The selected title is replaced and nothing is saved by hand: going to the planner has to
    // write it, so that the planner reads "Réunion" from the book.
    libelle->insert(QStringLiteral("Réunion"));
    QPointer<FrmXOL> entree = f;
    cliquer(controle<QPushButton>(f, "cmdSemaine"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!entree);
    QVERIFY(!fenetres().saisie());
    FrmSem *nouveau = fenetres().semainier();
    QVERIFY(nouveau && nouveau->isVisible());
    QCOMPARE(nouveau->grille(1)->model()->index(0, ColLibelle).data().toString(), QStringLiteral("Réunion"));
    QCOMPARE(m_carnet->lignes(), QStringList({iso(jourTest) + "|09:15:00|Réunion|NULL| |NULL"}));
    // Closing one window to open the other must not be taken for the end of the program.
    QVERIFY(!fenetres().finDemandee());
    QCOMPARE(vus(), QStringList());
}

void TestEntree::quitter()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    controle(f, "Text3")->setText(QStringLiteral("Mairie"));
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    QVERIFY(fenetres().finDemandee());
    // The place was changed without a save; quitting writes it before the program ends.
    QCOMPARE(m_carnet->lignes(), QStringList({"2026-12-20|09:15:00|A|Mairie| |NULL"}));
    QCOMPARE(vus(), QStringList());
}

void TestEntree::fermetureSansCarnet_data()
{
    QTest::addColumn<QString>("commande");
    // The two ways out report the same missing book under different codes, so a message tells
    // which path failed.
    QTest::addColumn<QString>("code");
    QTest::newRow("Quitter") << "cmdQuitter" << "E3  ";
    QTest::newRow("case de fermeture") << "" << "E2  ";
}

void TestEntree::fermetureSansCarnet()
{
    QFETCH(QString, commande);
    QFETCH(QString, code);
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    // The full path is taken before the file is removed; the message is expected to give it in
    // this form.
    const QString chemin = QFileInfo(m_carnet->chemin()).absoluteFilePath();
    QVERIFY(QFile::remove(m_carnet->chemin()));
    if (commande.isEmpty())
        QVERIFY(f->close());
    else
        cliquer(controle<QPushButton>(f, commande));
    QCOMPARE(vus(), QStringList({"Erreur de lecture de la base de donnée. | " + code
                                 + "3024 Le carnet de rendez-vous « " + chemin + " » est introuvable."}));
    // The program ends all the same, and nothing is left to run on the closed window.
    QVERIFY(fenetres().finDemandee());
    // The window can still be asked: it is destroyed by a later event, and none has been handled
    // since the close. A timer left armed would run on a window without a book.
    QVERIFY(calme(f));
    // "Quitter" ends the program without unloading; the close box unloads.
    QCOMPARE(fenetres().saisie() == nullptr, commande.isEmpty());
    QVERIFY(!QFile::exists(m_carnet->chemin()));
}

void TestEntree::commandeSansCarnet_data()
{
    QTest::addColumn<QString>("commande");
    QTest::addColumn<QString>("code");
    QTest::newRow("Nouvelle fiche") << "cmdNouvelle" << "E24  ";
    QTest::newRow("Supprimer fiche") << "cmdSupprimer" << "E26  ";
}

void TestEntree::commandeSansCarnet()
{
    // No book: the load reports E1, then the command its own code, with the
    // store's number and description.
    QFETCH(QString, commande);
    QFETCH(QString, code);
    m_carnet = std::make_unique<CarnetTest>();
    QDir::setCurrent(m_carnet->dossier());
    QVERIFY(QFile::remove(m_carnet->chemin()));
    FrmXOL *f = fenetres().afficherSaisie();
    QTRY_COMPARE(m_boites->demandes.size(), 2);  // E1, then E27
    QTRY_VERIFY(calme(f));
    // The load's own messages are put aside, so that the list below holds only what the command
    // reports.
    m_boites->vider();
    cliquer(controle<QPushButton>(f, commande));
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList({"Erreur d'enregistrement. | " + code
                                 + "3021 Le carnet de rendez-vous n'est pas ouvert."}));
    QVERIFY(!QFile::exists(m_carnet->chemin()));
}

void TestEntree::aPropos()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    cliquer(controle<QPushButton>(f, "cmdLog"));
    QVERIFY(fenetres().aPropos() && fenetres().aPropos()->isVisible());
    // The same entry window is still there behind the other one: nothing was closed or opened
    // again.
    QCOMPARE(fenetres().saisie(), f);
    QVERIFY(f->isVisible());
    QVERIFY(!fenetres().finDemandee());
}

void TestEntree::initialiserPartiAvecLaNouvelleFiche()
{
    // A failed save shows the label; going back to a stored appointment takes
    // it away, so that it cannot reset that appointment's time and date.
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}, {"2026-12-21", "10:00:00", "B"}});
    const QStringList avant = m_carnet->lignes();
    nouvelleFiche(f);
    cliquer(controle(f, "Text7"));  // the time emptied: the save refuses it
    cliquer(controle<QPushButton>(f, "cmdEnregistrer"));
    QTRY_VERIFY(calme(f));
    auto *label = controle<QLabel>(f, "Label13");
    QVERIFY(label->isVisible());
    auto *grille = controle<QTableView>(f, "DBGrid1");
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {},
                      grille->visualRect(grille->model()->index(1, ColLibelle)).center());
    QVERIFY(!label->isVisible());
    QTRY_VERIFY(calme(f));
    cliquer(controle<QPushButton>(f, "cmdQuitter"));
    QCOMPARE(m_carnet->lignes(), avant);
}

void TestEntree::caseDeFermeture()
{
    FrmXOL *f = ouvrir({{"2026-12-20", "09:15:00", "A"}});
    // A change not yet written, to check that the close box writes it just as "Quitter" does.
    controle(f, "Text3")->setText(QStringLiteral("Mairie"));
    QPointer<FrmXOL> fenetre = f;
    QVERIFY(f->close());
    QVERIFY(fenetres().finDemandee());
    QVERIFY(!fenetres().saisie());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fenetre);
    QCOMPARE(m_carnet->lignes(), QStringList({"2026-12-20|09:15:00|A|Mairie| |NULL"}));
    QCOMPARE(vus(), QStringList());
}


void TestEntree::carnetEnLectureSeuleSurLeServeur_data()
{
    // The refusal learnt before the window opens, or while it is open (a
    // round of the sync ends meanwhile).
    QTest::addColumn<bool>("avantOuverture");
    QTest::newRow("avant l'ouverture") << true;
    QTest::newRow("fenêtre ouverte") << false;
}

void TestEntree::carnetEnLectureSeuleSurLeServeur()
{
    QFETCH(bool, avantOuverture);
    const QString raison = QStringLiteral("Carnet en lecture seule sur le serveur");
    m_carnet = std::make_unique<CarnetTest>(
        QList<RendezVousTest>{{"2026-12-20", "09:15:00", "B", "Mairie"}, {"2027-01-05", "18:00:00", "C"}});
    // The rows before anything is tried; the comparison near the end covers all the clicks and
    // keys in between.
    const QStringList avant = m_carnet->lignes();
    // The book's one connection, as the windows' sync holds it.
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(m_carnet->chemin());
    if (avantOuverture)
        connexion->refuserModifications(raison);
    QDir::setCurrent(m_carnet->dossier());
    FrmXOL *f = fenetres().afficherSaisie();
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTRY_VERIFY(calme(f));
    if (!avantOuverture)
        connexion->refuserModifications(raison);

    // Nothing to make, save or delete; the window and its commands say why.
    auto *nouvelle = controle<QPushButton>(f, "cmdNouvelle");
    auto *enregistrer = controle<QPushButton>(f, "cmdEnregistrer");
    auto *supprimer = controle<QPushButton>(f, "cmdSupprimer");
    // The reason given to refuserModifications has to reach the tool tips unchanged. In the second
    // data row the window is already open, so it must follow the change without being opened
    // again.
    for (QPushButton *commande : {nouvelle, enregistrer, supprimer}) {
        QVERIFY2(!commande->isEnabled(), qPrintable(commande->objectName()));
        QCOMPARE(commande->toolTip(), raison);
    }
    QCOMPARE(f->toolTip(), raison);
    for (const char *cadre : {"Frame1", "Frame2"}) {
        QVERIFY2(!controle<QGroupBox>(f, cadre)->isEnabled(), cadre);
        QCOMPARE(controle<QGroupBox>(f, cadre)->toolTip(), raison);
    }
    // The load put the focus on the grid, with no report of a command it could not reach.
    if (avantOuverture)
        QCOMPARE(nomFocus(), QStringLiteral("DBGrid1"));
    QCOMPARE(vus(), QStringList());

    // Clicks and keys change nothing, in the boxes, the digits, the grid or the book.
    cliquer(nouvelle);
    cliquer(supprimer);
    cliquer(controle(f, "Text3"));
    // The box still takes the focus, so the keys typed next do reach it; that the text stays
    // "Mairie" shows that the box itself refuses them.
    QCOMPARE(nomFocus(), QStringLiteral("Text3"));
    taper("Gare");
    QCOMPARE(controle(f, "Text3")->text(), QStringLiteral("Mairie"));
    cliquer(controle(f, "Text7"));
    taper("1");
    // On a writable book this click would have emptied the row. Here both the click and the key
    // leave 09:15 in place.
    QCOMPARE(rangee(f, rangeeHeure), QStringLiteral("0|9|1|5"));
    auto *remarque = controle<QPlainTextEdit>(f, "Text5");
    cliquer(remarque);
    taper("note");
    QCOMPARE(remarque->toPlainText(), QString());
    auto *grille = controle<QTableView>(f, "DBGrid1");
    const QModelIndex cellule = grille->model()->index(0, ColLibelle);
    QVERIFY(!(grille->model()->flags(cellule) & Qt::ItemIsEditable));
    // Ctrl+R opens no repetition of the appointment.
    bool dialogueVu = false;
    QTimer guet;
    guet.setInterval(10);
    // A modal dialog would run its own event loop and keep keyClick from returning. The timer goes
    // on inside that loop, notes the dialog and rejects it, so a failure is reported instead of
    // the test hanging.
    connect(&guet, &QTimer::timeout, f, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            dialogueVu = true;
            if (auto *dialogue = qobject_cast<QDialog *>(modal))
                dialogue->reject();
        }
    });
    guet.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    // Five periods of the timer, for a dialog that would open a little after the key.
    QTest::qWait(50);
    guet.stop();
    QVERIFY(!dialogueVu);
    QTRY_VERIFY(calme(f));
    QCOMPARE(vus(), QStringList());
    QCOMPARE(m_carnet->lignes(), avant);

    // Written again on the server: the window opens again as it was.
    connexion->refuserModifications({});
    QVERIFY(nouvelle->isEnabled() && supprimer->isEnabled());
    // Saving is for a new appointment, and none is under way: lifting the refusal must not enable
    // this button along with the other two.
    QVERIFY(!enregistrer->isEnabled());
    QVERIFY(f->toolTip().isEmpty() && nouvelle->toolTip().isEmpty());
    QVERIFY(controle<QGroupBox>(f, "Frame1")->isEnabled());
    QVERIFY(grille->model()->flags(cellule) & Qt::ItemIsEditable);
    // The click falls in the middle of the box, beyond the end of the short text, so the cursor
    // goes after the last letter and the key gives "MairieX".
    cliquer(controle(f, "Text3"));
    taper("X");
    QCOMPARE(controle(f, "Text3")->text(), QStringLiteral("MairieX"));
}

QTEST_MAIN(TestEntree)
#include "test_entree.moc"
