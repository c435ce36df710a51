// SPDX-License-Identifier: GPL-3.0-or-later
// The week on paper, read back as a reader would: its words and where they
// lie (pdftotext -bbox), its fonts (pdffonts), its colours (pdftoppm), from
// xol --imprimer run as a script runs it and from the planner's Ctrl+P.
#include "app/fenetres.h"
#include "app/optionslancement.h"
#include "impression/miseenpagesemaine.h"
#include "impression/pagesemaine.h"
#include "planner/frmsem.h"
#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "tests/outils.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// The 14th is a Monday, so lundi.addDays(k) runs from Monday (k = 0) to Sunday (k = 6). Many tests
// pass the same day to xol by hand, as "--jour 14/12/26": the two must change together.
const QDate lundi(2026, 12, 14);

// One word of the PDF, in points from the page's top left corner.
struct Mot {
    int page = 0;  // from 0
    QRectF boite;
    QString texte;
};

// pages counts the page tags and not the words, so a page without text still counts.
struct Pdf {
    QList<Mot> mots;
    int pages = 0;
    QSizeF taille;  // of the first page, in points
};

// A failure here ends the whole test program through qFatal: QVERIFY does a bare return, which a
// function with a result cannot use.
QString sortieDe(const QString &programme, const QStringList &arguments)
{
    QProcess p;
    p.start(programme, arguments);
    // waitForFinished is also false when the program could not be started, so a missing tool stops
    // here too, as does one that runs over 30 seconds.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s a échoué : %s", qPrintable(programme), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The ampersand's own entity is replaced last. Done first, an escaped ampersand followed by "lt;"
// would turn into a new entity and then wrongly into a "less than" sign.
QString decoder(QString texte)
{
    return texte.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Reads the output of pdftotext line by line, counting on one page tag or one word tag per line. A
// page's tag comes before its words, so the count of pages so far tells where a word belongs.
Pdf lirePdf(const QString &chemin)
{
    Pdf pdf;
    const QString html = sortieDe(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), chemin, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression mot(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QString &ligne : html.split(QLatin1Char('\n'))) {
        if (const auto m = page.match(ligne); m.hasMatch()) {
            // The old value is tested and the count then raised: taille is set at the first page
            // tag and left alone by the later ones.
            if (pdf.pages++ == 0)
                pdf.taille = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        } else if (const auto m = mot.match(ligne); m.hasMatch()) {
            // pages is already 1 while the first page's words are read, hence the - 1 to number
            // pages from 0.
            pdf.mots.append({pdf.pages - 1,
                             QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                             decoder(m.captured(5))});
        }
    }
    return pdf;
}

// Words in reading order: lines from the top (words of one line lie within a
// couple of points), each from the left.
QString enLecture(QList<Mot> mots)
{
    // Sorting by top alone brings the words of a line next to each other, but not yet from left to
    // right: that is the second sort, below.
    std::sort(mots.begin(), mots.end(), [](const Mot &a, const Mot &b) { return a.boite.top() < b.boite.top(); });
    QList<QList<Mot>> lignes;
    for (const Mot &m : mots) {
        // The height is compared with the first word of the line, not with the word before, so
        // small differences cannot add up. With tops at 100, 101.5 and 103, the first two make one
        // line and the third starts another, being 3 points under the first.
        if (lignes.isEmpty() || m.boite.top() - lignes.last().first().boite.top() > 2.5)
            lignes.append(QList<Mot>());
        lignes.last().append(m);
    }
    QStringList texte;
    for (auto &ligne : lignes) {
        // Within a line only the left edge counts; the tops may differ slightly there and would
        // give a wrong order.
        std::sort(ligne.begin(), ligne.end(), [](const Mot &a, const Mot &b) { return a.boite.left() < b.boite.left(); });
        for (const Mot &m : ligne)
            texte << m.texte;
    }
    return texte.join(QLatin1Char(' '));
}

// Lines run over the whole width here, so the words of neighbouring days at the same height come
// out mixed. Tests that need one day's text in order go through colonne() instead.
QString textePage(const Pdf &pdf, int page)
{
    QList<Mot> mots;
    for (const Mot &m : pdf.mots)
        if (m.page == page)
            mots << m;
    return enLecture(mots);
}

// The first word of day k's title on that page: its weekday, capitalised.
const Mot *titre(const Pdf &pdf, int page, const QDate &premierJour, int k)
{
    // TitreJour gives the full title; section keeps what stands before its first space, since the
    // PDF holds a title as separate words.
    const QString jour = TitreJour(premierJour.addDays(k)).section(QLatin1Char(' '), 0, 0);
    // The highest match wins, as the same word may stand again lower down in an appointment's
    // text. The pointer returned points into pdf.mots, so the Pdf must outlive it, unchanged; it
    // is null when the title is not found.
    const Mot *trouve = nullptr;
    for (const Mot &m : pdf.mots)
        if (m.page == page && m.texte == jour && (!trouve || m.boite.top() < trouve->boite.top()))
            trouve = &m;
    return trouve;
}

// Day k's column on that page, from where its title begins to where the next
// one begins (the page's right edge for the last); its words under the titles'
// row, and the right edge.
struct ColonneJour {
    QList<Mot> mots;
    qreal droite = 0;
    QString texte() const { return enLecture(mots); }
};

ColonneJour colonne(const Pdf &pdf, int page, const QDate &premierJour, int k)
{
    ColonneJour c;
    const Mot *debut = titre(pdf, page, premierJour, k);
    const Mot *suivant = k < 6 ? titre(pdf, page, premierJour, k + 1) : nullptr;
    // Without its own title, or the next day's for k below 6, the column has no known edges. It
    // stays empty, and a comparison with the title expected then fails in the test that asked.
    if (!debut || (k < 6 && !suivant))
        return c;
    // Two points of slack on the left, taken off the next column's start as well, so that
    // neighbouring columns meet without overlapping.
    const qreal gauche = debut->boite.left() - 2;
    c.droite = suivant ? suivant->boite.left() - 2 : pdf.taille.width();
    // A word belongs to the column where its left edge lies, even if it runs out on the right; a
    // test can then compare its right edge with droite. The condition on the top leaves out the
    // caption above the titles.
    for (const Mot &m : pdf.mots)
        if (m.page == page && m.boite.left() >= gauche && m.boite.left() < c.droite
            && m.boite.top() >= debut->boite.top() - 1)
            c.mots << m;
    return c;
}

struct Resultat {
    // -1 stands for a run that did not end by itself: not started, too long or crashed. The tests
    // expect 0, 1 or 2, so it cannot pass for a result.
    int code = -1;
    QString erreur;
};

// xol as a script starts it: no display at all.
Resultat lancerXol(const QStringList &arguments, const QStringList &avant = {})
{
    QProcess xol;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the display or the Qt platform that the tests themselves
    // run with, and a need for a screen would go unseen.
    for (const char *nom : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environnement.remove(QString::fromLatin1(nom));
    xol.setProcessEnvironment(environnement);
    // avant is a command that starts xol in its turn: its first item is the program, the rest its
    // arguments, followed by xol's path and then xol's own arguments.
    if (avant.isEmpty())
        xol.start(QStringLiteral(XOL_PROGRAMME), arguments);
    else
        xol.start(avant.first(), avant.mid(1) + QStringList{QStringLiteral(XOL_PROGRAMME)} + arguments);
    if (!xol.waitForFinished(60000))
        return {};
    // exitCode() means something only after a normal exit, so a crash is turned into -1 here.
    return {xol.exitStatus() == QProcess::NormalExit ? xol.exitCode() : -1,
            QString::fromUtf8(xol.readAllStandardError())};
}

// By default the telephone is a single space, which puts no word on the page: the texts expected
// from a plain appointment hold its time and title alone.
RendezVousTest rdv(const QDate &jour, const QString &heure, const QString &libelle, const QString &lieu = {},
                   const QString &telephone = QStringLiteral(" "), const QString &remarque = {})
{
    return {jour.toString(Qt::ISODate), heure, libelle, lieu, telephone, remarque};
}

// The week of a book laid out on the page of a PDF file, as xol --imprimer
// lays it out, with nothing painted.
class MiseEnPageDuCarnet
{
public:
    // Builds the layout in the test's own process, so that its lines, rules and marks can be
    // checked one by one, to the hundredth, instead of being read back from a PDF.
    explicit MiseEnPageDuCarnet(const CarnetTest &carnet)
        : m_pdf(&m_tampon), m_semaine(Semaine::lire(*Connexion::ouvrir(carnet.chemin()), lundi))
    {
        // The page layout must be on the writer before MiseEnPageSemaine is built from it: size
        // and orientation decide the widths and heights that the texts are fitted to.
        m_pdf.setPageLayout(PageSemaine::miseEnPage());
        m_mise = std::make_unique<MiseEnPageSemaine>(m_semaine, m_pdf);
    }
    const MiseEnPageSemaine &operator*() const { return *m_mise; }
    const MiseEnPageSemaine *operator->() const { return m_mise.get(); }

private:
    // The order of these members matters. The writer is given the buffer's address and the layout
    // is made from the week and the writer, so each is built after what it needs, and destroyed
    // before it.
    QBuffer m_tampon;
    QPdfWriter m_pdf;
    Semaine m_semaine;
    std::unique_ptr<MiseEnPageSemaine> m_mise;
};

// How many lines appointment i of day k has, all its texts together.
int lignesDe(const MiseEnPageSemaine &mise, int k, int i)
{
    int n = 0;
    for (const MiseEnPageSemaine::Texte &t : mise.textes(k, i))
        n += t.nombreLignes();
    return n;
}

// Where a column's lines may go: under the "(suite ...)" row, above the foot,
// or above the "à suivre" row when there is one; one under the other, two
// appointments a gap apart with a rule in its middle. Empty when so.
QString fauteDePlacement(const MiseEnPageSemaine &mise, int page, int k)
{
    const MiseEnPageSemaine::Mesures &m = mise.mesures();
    const MiseEnPageSemaine::Colonne &c = mise.colonne(page, k);
    // The "à suivre" row takes its height from the column's foot. With a height of 500 and a mark
    // of 12, lines may go down to 488 on a page that continues, and to 500 on the last.
    const qreal pied = c.aSuivre.isEmpty() ? m.hauteur : m.hauteur - m.hauteurMarque;
    // y is where the next line must begin. The walk below works the positions out again from the
    // heights alone and compares them with those that the layout chose.
    qreal y = m.hautCorps;
    std::size_t filet = 0;
    for (std::size_t n = 0; n < c.lignes.size(); ++n) {
        const MiseEnPageSemaine::Ligne &l = c.lignes[n];
        // The gap and its rule come only between two appointments on the same page: not before the
        // first line of a column, nor between two lines of one appointment.
        if (n > 0 && l.rendezVous != c.lignes[n - 1].rendezVous) {
            // y is still the bottom of the appointment before, so the rule belongs at y + ecart /
            // 2: with a bottom at 100 and a gap of 6, at 103, and the next text at 106. The
            // tolerance of 0.01 absorbs rounding in sums of floating point heights.
            if (filet >= c.filets.size() || qAbs(c.filets[filet++] - (y + m.ecart / 2)) > 0.01)
                return QString("page %1, jour %2 : pas de filet avant le rendez-vous %3").arg(page).arg(k).arg(l.rendezVous);
            y += m.ecart;
        }
        if (qAbs(l.position.y() - y) > 0.01 || qAbs(l.position.x() - mise.gauche(k)) > 0.01)
            return QString("page %1, jour %2 : ligne %3 hors de sa place").arg(page).arg(k).arg(n);
        y += l.hauteur;
        // Checked after y has moved on, so it is the bottom of the line that must stay above the
        // foot, not only its top.
        if (y > pied + 0.01)
            return QString("page %1, jour %2 : ligne %3 sous le pied de la colonne").arg(page).arg(k).arg(n);
    }
    // The loop uses up one rule per change of appointment; one left over would be drawn where
    // nothing is separated, under the last line for instance.
    if (filet != c.filets.size())
        return QString("page %1, jour %2 : filets en trop").arg(page).arg(k);
    return {};
}

} // namespace

class TestImpression : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chaqueRendezVousDansLaColonneDeSonJour();
    void debutEtFinImprimes_data();
    void debutEtFinImprimes();
    void journeeTropLongueContinueSurLaPageSuivante();
    void textesLongsRepliesSansRienCouper();
    void rendezVousPlusHautQuUnePage_data();
    void rendezVousPlusHautQuUnePage();
    void semaineVideSeptColonnesTitrees();
    void miseEnPageJourneeDeSoixanteRendezVous_data();
    void miseEnPageJourneeDeSoixanteRendezVous();
    void miseEnPageMotPlusLongQuUneColonne_data();
    void miseEnPageMotPlusLongQuUneColonne();
    void miseEnPageRendezVousPlusHautQuUnePage();
    void policesIntegrees();
    void weekEndEnRougeFonce_data();
    void weekEndEnRougeFonce();
    void echecsSansDemiFichier_data();
    void echecsSansDemiFichier();
    void cheminsSpeciauxJamaisRemplaces_data();
    void cheminsSpeciauxJamaisRemplaces();
    void lienSuiviSaCibleRemplacee();
    void semaineDuJourSansEcran();
    void optionImprimer_data();
    void optionImprimer();
    void aideCiteImprimer();
    void ctrlPApercuDeLaSemaineMontree();
    void ctrlPSurUnCarnetDisparuRapporte();

private:
    // A path in the test's own temporary folder. The default name is the one used where a test
    // writes a single PDF.
    QString pdf(const QString &nom = QStringLiteral("semaine.pdf")) const { return m_sortie->filePath(nom); }
    std::unique_ptr<QTemporaryDir> m_sortie;
    std::unique_ptr<Enregistreur> m_boites;
};

void TestImpression::init()
{
    // Qt Test calls init before each test function, and before each row of its data. The folder is
    // therefore new and empty each time, which the tests that list its content count on.
    m_sortie = std::make_unique<QTemporaryDir>();
    m_boites = std::make_unique<Enregistreur>();
}

void TestImpression::cleanup()
{
    // The windows are closed while the recorder and the folder still exist; these two go
    // afterwards, in the reverse of the order in which init made them.
    fermerFenetres();
    m_boites.reset();
    m_sortie.reset();
}

void TestImpression::chaqueRendezVousDansLaColonneDeSonJour()
{
    QList<RendezVousTest> liste;
    for (int k = 0; k < 7; ++k) {
        const QDate jour = lundi.addDays(k);
        // Entered late first: the page follows the time, as the pane does.
        liste << rdv(jour, "18:00:00", QString("Tardif-%1").arg(k))
              << rdv(jour, "08:30:00", QString("Matinal-%1").arg(k), QString("Salle-%1").arg(k),
                     QString("01 02 03 04 0%1").arg(k), QString("Remarque-%1\r\nCachée-%1").arg(k));
    }
    // One appointment on the day before the week and one on the day after, to check both ends of
    // the range of dates.
    liste << rdv(lundi.addDays(-1), "10:00:00", "Veille") << rdv(lundi.addDays(7), "10:00:00", "Lendemain");
    CarnetTest carnet(liste);

    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    QCOMPARE(page.pages, 1);
    // A4 landscape: 297 x 210 mm.
    QVERIFY2(qAbs(page.taille.width() - 841.9) < 1 && qAbs(page.taille.height() - 595.3) < 1,
             qPrintable(QString("%1 x %2").arg(page.taille.width()).arg(page.taille.height())));
    const QString tout = textePage(page, 0);
    // simplified() closes up runs of spaces in the expected caption, because the words read from
    // the PDF are joined with single spaces.
    QVERIFY2(tout.startsWith(FrmSem::titreSemaine(lundi).simplified()), qPrintable(tout));
    QVERIFY(!tout.contains("Veille") && !tout.contains("Lendemain"));
    // The remark has two lines, parted by a carriage return and a line feed; the page is to show
    // the first and leave out the second.
    QVERIFY(!tout.contains("Cachée"));
    for (int k = 0; k < 7; ++k) {
        const QString texte = colonne(page, 0, lundi, k).texte();
        QVERIFY2(texte.startsWith(TitreJour(lundi.addDays(k))), qPrintable(texte));
        // The order is that of the times, although 18:00 was entered first. The book was given no
        // length here, and the hour's end expected after each start comes from what the test book
        // fills in.
        const QString attendu = QString("08:30–09:30 Matinal-%1 Salle-%1 01 02 03 04 0%1 Remarque-%1 18:00–19:00 Tardif-%1").arg(k);
        QVERIFY2(texte.endsWith(attendu), qPrintable(texte + " | attendu : " + attendu));
        // The hyphen is part of what is searched: telephone numbers hold digits but no hyphen, and
        // the times are joined by an en dash, so "-3" can only come from a text labelled for day
        // 3.
        for (int autre = 0; autre < 7; ++autre)
            if (autre != k)
                QVERIFY2(!texte.contains(QString("-%1").arg(autre)), qPrintable(texte));
    }
}

void TestImpression::debutEtFinImprimes_data()
{
    // The week of Monday the 14th of December 2026.
    QTest::addColumn<QString>("heure");  // null: no time, a day-long appointment
    // In minutes, as put in the Duree column: 180 from 10:00 ends at 13:00, and 1440 is a whole
    // day.
    QTest::addColumn<int>("duree");
    QTest::addColumn<QString>("attendu");  // before the title
    QTest::newRow("30 minutes") << "10:00:00" << 30 << "10:00–10:30";
    QTest::newRow("3 heures") << "10:00:00" << 180 << "10:00–13:00";
    QTest::newRow("sans durée") << "10:00:00" << 0 << "10:00";
    QTest::newRow("journée entière") << QString() << 1440 << "";
    // 4320 minutes are three days, the 14th, 15th and 16th. The exact end is midnight at the start
    // of the 17th, but the page names the last day covered, Wednesday the 16th.
    QTest::newRow("trois jours") << QString() << 4320 << "jusqu'au mer. 16/12";
    QTest::newRow("trois jours importés, à minuit") << "00:00:00" << 4320 << "jusqu'au mer. 16/12";
    // Two hours from 23:00 end at 01:00 on the next day, so the end has to carry its date; the
    // time alone would seem to come before the start.
    QTest::newRow("après minuit") << "23:00:00" << 120 << "23:00–mar. 15/12 01:00";
}

// Each appointment's start and end, from the length the book holds, as a
// reader finds them on the page xol --imprimer writes.
void TestImpression::debutEtFinImprimes()
{
    QFETCH(QString, heure);
    QFETCH(int, duree);
    QFETCH(QString, attendu);
    CarnetTest carnet({rdv(lundi, heure, "Colloque")});
    // rdv() has no field for the length, so it is written into the book afterwards. No WHERE is
    // needed, as the book holds a single appointment.
    carnet.executer(QString("UPDATE RendezVous SET Duree = %1").arg(duree));
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    // The whole column is compared, not just a part, so a stray word before or after the time
    // would fail too.
    QCOMPARE(colonne(page, 0, lundi, 0).texte(), (TitreJour(lundi) + " " + attendu + " Colloque").simplified());
    // Nothing of it in the next day's column, whatever day it ends.
    QCOMPARE(colonne(page, 0, lundi, 1).texte(), TitreJour(lundi.addDays(1)));
}

void TestImpression::journeeTropLongueContinueSurLaPageSuivante()
{
    const QDate mercredi = lundi.addDays(2);
    QList<RendezVousTest> liste{rdv(lundi, "09:00:00", "Seul-lundi")};
    // Starts ten minutes apart: i = 1 gives 07:10 and i = 60 gives 17:00. The number always has
    // two digits, since "Rdv1" would also be found inside "Rdv10" and spoil the count below.
    for (int i = 1; i <= 60; ++i)
        liste << rdv(mercredi, QTime(7, 0).addSecs(i * 600).toString("HH:mm:ss"), QString("Rdv%1").arg(i, 2, 10, QChar('0')),
                     "Mairie", "05 61 00 00 00", "Apporter le dossier");
    CarnetTest carnet(liste);

    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    // The exact number of pages depends on the fonts and measures; the layout test further down
    // pins it, so here two or more are enough.
    QVERIFY2(page.pages >= 2, qPrintable(QString::number(page.pages)));

    QString mercrediEntier;
    for (int p = 0; p < page.pages; ++p) {
        const QString texte = textePage(page, p);
        QVERIFY2(texte.startsWith(FrmSem::titreSemaine(lundi).simplified()), qPrintable(texte));
        QVERIFY2(texte.contains(QString("page %1 / %2").arg(p + 1).arg(page.pages)), qPrintable(texte));
        // Every page keeps its seven titled columns.
        for (int k = 0; k < 7; ++k)
            QVERIFY2(colonne(page, p, lundi, k).texte().startsWith(TitreJour(lundi.addDays(k))),
                     qPrintable(QString("page %1, jour %2").arg(p + 1).arg(k)));
        const QString jour = colonne(page, p, lundi, 2).texte();
        // p counts from 0 but the marks name pages from 1. On the second page, p = 1, the column
        // opens with texteSuite(1), the page it comes from, and texteASuivre(3) names the one it
        // goes on to.
        if (p > 0)
            QVERIFY2(jour.startsWith(TitreJour(mercredi) + " " + PageSemaine::texteSuite(p)), qPrintable(jour));
        if (p + 1 < page.pages)
            QVERIFY2(jour.endsWith(PageSemaine::texteASuivre(p + 2)), qPrintable(jour));
        else
            QVERIFY2(!jour.contains("suivre"), qPrintable(jour));
        // The column's text is gathered over the pages, so that order and repetition can be
        // checked across the page breaks as well.
        mercrediEntier += jour + " ";
        // The other days end on the first page.
        if (p > 0)
            QCOMPARE(colonne(page, p, lundi, 0).texte(), TitreJour(lundi));
    }
    // Each of the sixty once, in the pane's order.
    qsizetype depuis = 0;
    for (int i = 1; i <= 60; ++i) {
        const QString libelle = QString("Rdv%1").arg(i, 2, 10, QChar('0'));
        QCOMPARE(mercrediEntier.count(libelle), 1);
        const qsizetype ici = mercrediEntier.indexOf(libelle);
        QVERIFY2(ici > depuis, qPrintable(libelle));
        depuis = ici;
    }
}

void TestImpression::textesLongsRepliesSansRienCouper()
{
    const QString libelle = QString("ABCDEFGHIJ").repeated(5);  // 50 characters, nowhere to break
    const QString lieu = "Salle des fêtes de la mairie annexe, deuxième étage";
    QString longue;
    // At least 140 characters of numbered words, so that a piece lost in wrapping would show as a
    // missing number.
    for (int i = 0; longue.size() < 140; ++i)
        longue += QString("note%1 ").arg(i);
    CarnetTest carnet({rdv(lundi.addDays(3), "14:00:00", libelle, lieu, "+33 6 12 34 56 78", longue.trimmed())});

    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    const ColonneJour jeudi = colonne(page, 0, lundi, 3);
    // Lines are joined with a space when read back, even where a long word was broken in two.
    // Taking the spaces out of both sides makes the comparison independent of where the lines end.
    QString sansBlancs = jeudi.texte();
    sansBlancs.remove(QLatin1Char(' '));
    // Each text is taken by value, because its spaces are removed in the loop and the originals
    // must stay whole.
    for (QString texte : {libelle, lieu, QString("+33 6 12 34 56 78"), longue}) {
        texte.remove(QLatin1Char(' '));
        QVERIFY2(sansBlancs.contains(texte), qPrintable(texte + " absent de : " + jeudi.texte()));
    }
    // Wrapped within the column: nothing runs into Friday's.
    for (const Mot &m : jeudi.mots)
        QVERIFY2(m.boite.right() <= jeudi.droite, qPrintable(m.texte));
    // Keeps the loop above from passing on an almost empty column, where there would be next to
    // nothing to measure.
    QVERIFY(jeudi.mots.size() > 20);
}

void TestImpression::rendezVousPlusHautQuUnePage_data()
{
    // The name of the column as it goes into the SQL below; those with an accent or spaces carry
    // their double quotes with them.
    QTest::addColumn<QString>("champ");
    QTest::addColumn<bool>("dernier");  // the last appointment of its day
    // Numbered words of six characters: 2,500 of them are 15,000 characters.
    QTest::newRow("libellé") << "\"Libellé\"" << false;
    QTest::newRow("libellé, le dernier du jour") << "\"Libellé\"" << true;
    QTest::newRow("lieu") << "\"Lieu du rendez-vous\"" << false;
    QTest::newRow("remarque") << "Remarque" << false;
}

void TestImpression::rendezVousPlusHautQuUnePage()
{
    QFETCH(QString, champ);
    QFETCH(bool, dernier);
    const QDate mercredi = lundi.addDays(2);
    // When dernier is set, "Apres" moves to Monday. The tall appointment then ends its day, and
    // the last page is reached with nothing of Wednesday's after it.
    CarnetTest carnet({rdv(lundi, "09:00:00", "Seul-lundi"), rdv(mercredi, "08:00:00", "Avant"),
                       rdv(mercredi, "12:00:00", "Geant"), rdv(dernier ? lundi : mercredi, "20:00:00", "Apres")});
    QStringList liste;
    // Four digits for each number, m0001 to m2500, so that no word is contained in another and
    // counting occurrences is exact.
    for (int i = 1; i <= 2500; ++i)
        liste << QString("m%1").arg(i, 4, 10, QChar('0'));
    // Written by the sqlite3 program, which knows nothing of the entry window's limits.
    QProcess sqlite3;
    // The arguments go straight to the program, without a shell, so the quotes are SQL's alone. In
    // the rows for the title, "Geant" itself is overwritten, which is why the checks below look
    // for the numbered words and not for it.
    sqlite3.start("sqlite3", {carnet.chemin(), QString("UPDATE RendezVous SET %1 = '%2' WHERE \"Libellé\" = 'Geant'")
                                                   .arg(champ, liste.join(' '))});
    // The change must be in the book before xol opens it, hence the wait here.
    QVERIFY(sqlite3.waitForFinished(30000) && sqlite3.exitCode() == 0);

    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    QVERIFY2(page.pages > 2, qPrintable(QString::number(page.pages)));
    // Every word inside the page's margins (10 mm: 28.3 points).
    const QRectF dedans(QPointF(28.3 - 1, 28.3 - 1), page.taille - QSizeF(2 * 28.3 - 2, 2 * 28.3 - 2));
    for (const Mot &m : page.mots)
        QVERIFY2(dedans.contains(m.boite),
                 qPrintable(QString("page %1 : « %2 » hors de la page").arg(m.page + 1).arg(m.texte)));

    QString mercrediEntier;
    for (int p = 0; p < page.pages; ++p) {
        const ColonneJour jour = colonne(page, p, lundi, 2);
        const QString texte = jour.texte();
        QVERIFY2(textePage(page, p).contains(QString("page %1 / %2").arg(p + 1).arg(page.pages)),
                 qPrintable(textePage(page, p)));
        // Each mark on its own row: no text of the day drawn over it.
        QList<std::pair<QString, QStringList>> marques;
        if (p > 0) {
            QVERIFY2(texte.startsWith(TitreJour(mercredi) + " " + PageSemaine::texteSuite(p)), qPrintable(texte));
            marques.append({"(suite", PageSemaine::texteSuite(p).split(' ')});
        }
        if (p + 1 < page.pages) {
            QVERIFY2(texte.endsWith(PageSemaine::texteASuivre(p + 2)), qPrintable(texte.right(200)));
            marques.append({"suivre", PageSemaine::texteASuivre(p + 2).split(' ')});
        } else {
            QVERIFY2(!texte.contains("suivre"), qPrintable(texte.right(200)));
        }
        for (const auto &[repere, siens] : marques) {
            const auto trouve = std::find_if(jour.mots.cbegin(), jour.mots.cend(),
                                             [&](const Mot &m) { return m.texte == repere; });
            QVERIFY2(trouve != jour.mots.cend(), qPrintable(repere));
            // A band as high as the mark and as wide as the page, so that what decides is the
            // height at which a word lies, wherever it stands in the column.
            const QRectF bande(0, trouve->boite.top(), page.taille.width(), trouve->boite.height());
            for (const Mot &m : jour.mots) {
                // A word is the mark's own only if its text is one of the mark's and it lies on
                // the same row. The same text elsewhere in the column is checked like the others.
                const bool sien = siens.contains(m.texte) && qAbs(m.boite.top() - trouve->boite.top()) < 1;
                // Two boxes that do not meet give an invalid rectangle. An overlap of less than
                // half a point is let through, as the boxes of neighbouring lines may touch.
                QVERIFY2(sien || !m.boite.intersected(bande).isValid() || m.boite.intersected(bande).height() < 0.5,
                         qPrintable(QString("page %1 : « %2 » sur « %3 »").arg(p + 1).arg(m.texte, repere)));
            }
        }
        mercrediEntier += texte + " ";
    }
    // Nothing lost: every word once, in order, between the appointments around it.
    QVERIFY2(mercrediEntier.indexOf("Avant") < mercrediEntier.indexOf(liste.first()), qPrintable(mercrediEntier.left(300)));
    qsizetype depuis = 0;
    for (const QString &mot : std::as_const(liste)) {
        QCOMPARE(mercrediEntier.count(mot), 1);
        const qsizetype ici = mercrediEntier.indexOf(mot);
        QVERIFY2(ici > depuis, qPrintable(mot));
        depuis = ici;
    }
    // mercrediEntier holds Wednesday's column alone, so "Apres" must be missing from it when it
    // was put on Monday.
    QCOMPARE(mercrediEntier.count("Apres"), dernier ? 0 : 1);
    if (!dernier)
        QVERIFY2(mercrediEntier.indexOf("Apres") > depuis, qPrintable(mercrediEntier.right(300)));
}

void TestImpression::semaineVideSeptColonnesTitrees()
{
    // The book is not empty, only the week is: one appointment on the Sunday before it and one on
    // the Monday after.
    CarnetTest carnet(rendezVous({"2026-12-13", "2026-12-21"}));
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    QCOMPARE(page.pages, 1);
    QStringList attendu{FrmSem::titreSemaine(lundi).simplified()};
    for (int k = 0; k < 7; ++k) {
        QCOMPARE(colonne(page, 0, lundi, k).texte(), TitreJour(lundi.addDays(k)));
        attendu << TitreJour(lundi.addDays(k));
    }
    // Nothing else on the page: the caption and the seven titles.
    QCOMPARE(page.mots.size(), attendu.join(' ').split(' ', Qt::SkipEmptyParts).size());
}

void TestImpression::miseEnPageJourneeDeSoixanteRendezVous_data()
{
    QTest::addColumn<bool>("detailles");  // a place, a telephone and a remark, or the title alone
    // Exact numbers, unlike in the test through xol: they follow from the font and the measures,
    // so a wanted change to either means counting the pages again here.
    QTest::addColumn<int>("pages");       // on a landscape A4, in Comic Neue
    QTest::newRow("quatre textes chacun") << true << 5;
    QTest::newRow("le titre seul") << false << 2;
}

void TestImpression::miseEnPageJourneeDeSoixanteRendezVous()
{
    QFETCH(bool, detailles);
    QFETCH(int, pages);
    const QDate mercredi = lundi.addDays(2);
    QList<RendezVousTest> liste{rdv(lundi, "09:00:00", "Seul-lundi")};
    for (int i = 1; i <= 60; ++i)
        liste << rdv(mercredi, QTime(7, 0).addSecs(i * 600).toString("HH:mm:ss"), QString("Rdv%1").arg(i, 2, 10, QChar('0')),
                     detailles ? "Mairie" : "", detailles ? "05 61 00 00 00" : " ",
                     detailles ? "Apporter le dossier" : "");
    CarnetTest carnet(liste);
    const MiseEnPageDuCarnet mise(carnet);
    const MiseEnPageSemaine::Mesures &m = mise->mesures();
    QCOMPARE(mise->pages(), pages);

    // Carried from page to page without being reset, so it also catches an appointment that is
    // skipped or repeated at a page break.
    int suivant = 0;  // the next appointment of Wednesday expected
    for (int p = 0; p < mise->pages(); ++p) {
        QCOMPARE(mise->numero(p), QString("page %1 / %2").arg(p + 1).arg(pages));
        const MiseEnPageSemaine::Colonne &jour = mise->colonne(p, 2);
        QCOMPARE(jour.suite, p > 0 ? PageSemaine::texteSuite(p) : QString());
        QCOMPARE(jour.aSuivre, p + 1 < mise->pages() ? PageSemaine::texteASuivre(p + 2) : QString());
        // Monday's one on the first page; no other day has any.
        for (int k : {0, 1, 3, 4, 5, 6}) {
            const MiseEnPageSemaine::Colonne &autre = mise->colonne(p, k);
            // Monday's appointment is expected with all its lines on the first page; on the later
            // pages, and for the other five days, the count must be 0.
            QCOMPARE(int(autre.lignes.size()), p == 0 && k == 0 ? lignesDe(*mise, 0, 0) : 0);
            QVERIFY(autre.suite.isEmpty() && autre.aSuivre.isEmpty());
        }
        const QString faute = fauteDePlacement(*mise, p, 2);
        QVERIFY2(faute.isEmpty(), qPrintable(faute));
        // Each appointment whole on one page, in the pane's order.
        std::size_t n = 0;
        while (n < jour.lignes.size()) {
            const int i = jour.lignes[n].rendezVous;
            // Compared once per appointment, as the loop over its lines below moves n to the next
            // one. suivant then stands on the one to expect after it.
            QCOMPARE(i, suivant++);
            // Appointments count from 0 and labels from 1: i = 0 starts at 07:00 plus 600 seconds,
            // so its line begins with 07:10–08:10, two spaces, then Rdv01. The layout keeps both
            // spaces, while a text read from the PDF shows one.
            QVERIFY2(mise->texteLigne(2, jour.lignes[n]).startsWith(
                         QTime(7, 0).addSecs((i + 1) * 600).toString("HH:mm") + "–"
                         + QTime(8, 0).addSecs((i + 1) * 600).toString("HH:mm") + "  "
                         + QString("Rdv%1").arg(i + 1, 2, 10, QChar('0'))),
                     qPrintable(mise->texteLigne(2, jour.lignes[n])));
            // Goes through as many lines as the appointment has in total. If the column ends or
            // another appointment begins before that, it was split over two pages.
            for (int j = 0; j < lignesDe(*mise, 2, i); ++j, ++n)
                QVERIFY2(n < jour.lignes.size() && jour.lignes[n].rendezVous == i,
                         qPrintable(QString("Rdv%1 coupé à la page %2").arg(i + 1).arg(p + 1)));
        }
        // The page full: the next one would not have fitted above its "à suivre".
        if (p + 1 < mise->pages()) {
            const MiseEnPageSemaine::Ligne &derniere = jour.lignes.back();
            qreal hauteurSuivant = 0;
            // suivant is by now the first appointment of the next page. Its full height, with the
            // gap before it, must overrun the room left under the last line; otherwise the page
            // was ended too early.
            for (const MiseEnPageSemaine::Texte &t : mise->textes(2, suivant))
                hauteurSuivant += t.hauteur();
            QVERIFY2(derniere.position.y() + derniere.hauteur + m.ecart + hauteurSuivant > m.hauteur - m.hauteurMarque,
                     qPrintable(QString("Rdv%1 tenait à la page %2").arg(suivant + 1).arg(p + 1)));
        }
    }
    // Together with the check of the order, this shows that none was left out after the last one
    // seen.
    QCOMPARE(suivant, 60);
}

void TestImpression::miseEnPageMotPlusLongQuUneColonne_data()
{
    QTest::addColumn<int>("champ");  // 0 the title, after the time; 1 the place; 2 the remark
    QTest::addColumn<QString>("avant");  // what goes before it in its text
    QTest::newRow("libellé") << 0 << "14:00–15:00  ";
    QTest::newRow("lieu") << 1 << "";
    QTest::newRow("remarque") << 2 << "";
}

void TestImpression::miseEnPageMotPlusLongQuUneColonne()
{
    QFETCH(int, champ);
    QFETCH(QString, avant);
    const QString mot = QString("ABCDEFGHIJ").repeated(8);  // 80 characters, nowhere to break
    // Every field is filled, so the texts have fixed places in the appointment's list; the next
    // line puts the long word into the one under test.
    RendezVousTest r = rdv(lundi.addDays(3), "14:00:00", "Titre", "Lieu", "01 02", "Remarque");
    (champ == 0 ? r.libelle : champ == 1 ? r.lieu : r.remarque) = mot;
    CarnetTest carnet({r});
    const MiseEnPageDuCarnet mise(carnet);
    QCOMPARE(mise->pages(), 1);
    // The texts are 0 the time and title, 1 the place, 2 the telephone and 3 the remark. champ
    // counts without the telephone, so its 2 becomes 3.
    const MiseEnPageSemaine::Texte &texte = mise->textes(3, 0).at(champ == 2 ? 3 : champ);
    QVERIFY2(texte.nombreLignes() > 1, "the word was not broken");
    // Broken within the column's width, and every character of it kept, in order.
    QString entier;
    for (int j = 0; j < texte.nombreLignes(); ++j) {
        // naturalTextWidth is the width that the text really takes up, not the one the line was
        // offered, so an unbroken word would show here as too wide.
        QVERIFY2(texte.ligne(j).naturalTextWidth() <= mise->mesures().texte,
                 qPrintable(QString("ligne %1 : %2").arg(j).arg(texte.texteLigne(j))));
        entier += texte.texteLigne(j);
    }
    // The lines are joined with nothing between them, so a character lost, doubled or added at a
    // break would show. For the title, the time and its two spaces are part of the same text.
    QCOMPARE(entier, avant + mot);
    // All of it on the page, under its day.
    QCOMPARE(int(mise->colonne(0, 3).lignes.size()), lignesDe(*mise, 3, 0));
    const QString faute = fauteDePlacement(*mise, 0, 3);
    QVERIFY2(faute.isEmpty(), qPrintable(faute));
}

void TestImpression::miseEnPageRendezVousPlusHautQuUnePage()
{
    const QDate mercredi = lundi.addDays(2);
    QStringList mots;
    for (int i = 1; i <= 2500; ++i)
        mots << QString("m%1").arg(i, 4, 10, QChar('0'));
    // In the layout the three appointments are numbered by time: 0 for "Avant", 1 for the tall one
    // and 2 for "Apres". The checks below use these numbers.
    CarnetTest carnet({rdv(mercredi, "08:00:00", "Avant"), rdv(mercredi, "12:00:00", "Geant", mots.join(' ')),
                       rdv(mercredi, "20:00:00", "Apres")});
    const MiseEnPageDuCarnet mise(carnet);
    QVERIFY2(mise->pages() > 2, qPrintable(QString::number(mise->pages())));
    // Too tall for what the first page has left: it begins on the second.
    const MiseEnPageSemaine::Colonne &premiere = mise->colonne(0, 2);
    QVERIFY(!premiere.lignes.empty());
    // Only "Avant" may be here. An appointment is not begun in the room left under another, even
    // one that will have to be split anyway.
    for (const MiseEnPageSemaine::Ligne &l : premiere.lignes)
        QCOMPARE(l.rendezVous, 0);

    // Its lines, each once, in order, over the pages; "Apres" after them on the last.
    std::vector<std::pair<int, int>> geant;  // (text, line)
    for (int p = 0; p < mise->pages(); ++p) {
        const MiseEnPageSemaine::Colonne &jour = mise->colonne(p, 2);
        QCOMPARE(jour.suite, p > 0 ? PageSemaine::texteSuite(p) : QString());
        QCOMPARE(jour.aSuivre, p + 1 < mise->pages() ? PageSemaine::texteASuivre(p + 2) : QString());
        const QString faute = fauteDePlacement(*mise, p, 2);
        QVERIFY2(faute.isEmpty(), qPrintable(faute));
        QVERIFY2(!jour.lignes.empty(), qPrintable(QString("page %1 vide").arg(p + 1)));
        // The tall one's lines are gathered for the comparison below. The others have one page
        // each where they may be: "Avant" the first and "Apres" the last.
        for (const MiseEnPageSemaine::Ligne &l : jour.lignes) {
            if (l.rendezVous == 1)
                geant.emplace_back(l.texte, l.ligne);
            else
                QVERIFY2(l.rendezVous == (p == 0 ? 0 : 2) && (p == 0 || p + 1 == mise->pages()),
                         qPrintable(QString("rendez-vous %1 à la page %2").arg(l.rendezVous).arg(p + 1)));
        }
        // From the second page on, the column begins with the tall one, the last page included,
        // where "Apres" comes after its end.
        if (p > 0)
            QCOMPARE(jour.lignes.front().rendezVous, 1);
    }
    QCOMPARE(mise->colonne(mise->pages() - 1, 2).lignes.back().rendezVous, 2);
    std::vector<std::pair<int, int>> attendu;
    QString lieu;
    const std::vector<MiseEnPageSemaine::Texte> &textes = mise->textes(2, 1);
    // Builds the full list of text and line numbers in order. As both lists must be equal, a line
    // that is lost, repeated or moved at a page break makes the test fail.
    for (int t = 0; t < int(textes.size()); ++t)
        for (int j = 0; j < textes[t].nombreLignes(); ++j) {
            attendu.emplace_back(t, j);
            if (t == 1)
                lieu += textes[t].texteLigne(j);
        }
    QVERIFY(geant == attendu);
    // The lines are joined without adding spaces and still give the whole text back, so the space
    // at a break is kept in one of the lines.
    QCOMPARE(lieu, mots.join(' '));
}

void TestImpression::policesIntegrees()
{
    CarnetTest carnet({rdv(lundi, "10:00:00", "Réunion", "Lyon", "01", "À voir")});
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    // pdffonts writes a row of column names and a row of dashes first; mid(2) drops them.
    const QStringList lignes = sortieDe("pdffonts", {pdf()}).split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!lignes.isEmpty());
    bool comic = false;
    for (const QString &ligne : lignes) {
        // name, type..., then "emb sub uni object ID": emb is the fifth field from the end.
        const QStringList champs = ligne.split(' ', Qt::SkipEmptyParts);
        // Counted from the end because the type of a font may hold spaces, as in "CID TrueType",
        // which shifts the fields counted from the start.
        QVERIFY2(champs.size() >= 6 && champs[champs.size() - 5] == "yes", qPrintable(ligne));
        // Every text is in the planner's face.
        QVERIFY2(champs.first().contains("ComicNeue"), qPrintable(ligne));
        comic = true;
    }
    QVERIFY(comic);
}

void TestImpression::weekEndEnRougeFonce_data()
{
    QTest::addColumn<QDate>("premierJour");
    // The red must follow the date and not the column: Saturday and Sunday are columns 5 and 6
    // when the week starts on Monday, 0 and 1 from Saturday, and 6 and 0 from Sunday.
    QTest::newRow("du lundi") << lundi;
    QTest::newRow("du samedi") << lundi.addDays(5);
    QTest::newRow("du dimanche") << lundi.addDays(6);
}

void TestImpression::weekEndEnRougeFonce()
{
    QFETCH(QDate, premierJour);
    CarnetTest carnet;
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf(), "--jour", FormatJJMMAA(premierJour)});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    const Pdf page = lirePdf(pdf());
    // pdftoppm adds ".png" to the name it is given. At 144 dots per inch a point, a 72nd of an
    // inch, is two pixels wide.
    sortieDe("pdftoppm", {"-r", "144", "-png", "-singlefile", pdf(), m_sortie->filePath("rendu")});
    const QImage image(m_sortie->filePath("rendu.png"));
    QVERIFY(!image.isNull());
    // Taken from the image itself, about 1684 pixels for 841.9 points, so the resolution can
    // change without touching what follows.
    const qreal echelle = image.width() / page.taille.width();
    for (int k = 0; k < 7; ++k) {
        const Mot *mot = titre(page, 0, premierJour, k);
        QVERIFY(mot);
        const QRect zone = QRectF(mot->boite.topLeft() * echelle, mot->boite.bottomRight() * echelle).toRect();
        // Letters have softened edges in the image, and those pixels fall between the two classes.
        // They are counted in neither, as is the white of the paper.
        int rouges = 0, noirs = 0;
        for (int y = zone.top(); y <= zone.bottom(); ++y)
            for (int x = zone.left(); x <= zone.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 90 && c.red() < 170 && c.green() < 40 && c.blue() < 40)
                    ++rouges;
                else if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                    ++noirs;
            }
        // Qt numbers the days from Monday, 1, to Sunday, 7, so from Saturday, 6, on it is the
        // weekend.
        const bool weekEnd = premierJour.addDays(k).dayOfWeek() >= Qt::Saturday;
        // More than 20 pixels of the right colour and none of the other: a title that is missing
        // or drawn in both colours fails as well.
        QVERIFY2(weekEnd ? rouges > 20 && noirs == 0 : rouges == 0 && noirs > 20,
                 qPrintable(QString("%1 : %2 rouges, %3 noirs").arg(mot->texte).arg(rouges).arg(noirs)));
    }
}

void TestImpression::echecsSansDemiFichier_data()
{
    QTest::addColumn<bool>("carnetPresent");
    QTest::addColumn<QString>("fichier");  // within the output folder
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("avant");  // what starts xol
    const QStringList libre;
    // Files over 4 KiB refused by the system (EFBIG), halfway through the page.
    const QStringList limite{"bash", "-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""};
    QTest::addColumn<QString>("raison");  // the system's, in French
    QTest::newRow("carnet absent") << false << "semaine.pdf" << "est introuvable" << libre << "";
    QTest::newRow("dossier absent") << true << "absent/semaine.pdf" << "n'a pas pu être écrit" << libre
                                    << "fichier ou dossier introuvable";
    QTest::newRow("un dossier") << true << "dossier" << "n'a pas pu être écrit" << libre << "c'est un dossier";
    // bash -c takes what follows its script as $0 and $@, here xol and its arguments. Ignoring
    // XFSZ lets the write fail with an error that xol can report, where the signal would have
    // killed it; exec hands both the limit and the ignored signal on.
    QTest::newRow("écriture coupée") << true << "semaine.pdf" << "n'a pas pu être écrit" << limite
                                     << "le fichier dépasse la taille permise";
}

void TestImpression::echecsSansDemiFichier()
{
    QFETCH(bool, carnetPresent);
    QFETCH(QString, fichier);
    QFETCH(QString, message);
    QFETCH(QStringList, avant);
    QFETCH(QString, raison);
    CarnetTest carnet(rendezVous({"2026-12-14"}));
    // The missing book is given a path in a folder that exists, so that it could be created there
    // by mistake; the last check looks for that.
    const QString livre = carnetPresent ? carnet.chemin() : carnet.dossier() + "/absent.mdb";
    // Made in every row, though one row alone prints to it, so that the list of files expected at
    // the end is the same for all.
    QVERIFY(QDir(m_sortie->path()).mkdir("dossier"));
    // A page printed before stays as it was.
    const QString ancien = pdf("semaine.pdf");
    {
        // Written before xol runs, under the very name that two of the rows print to.
        QFile f(ancien);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ancienne page");
    }
    const Resultat r = lancerXol({"--carnet", livre, "--imprimer", pdf(fichier), "--jour", "14/12/26"}, avant);
    // 1 is a printing that failed; a misused option gives 2, as aideCiteImprimer checks.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.erreur.contains("xol : ") && r.erreur.contains(message) && r.erreur.contains(raison),
             qPrintable(r.erreur));
    QCOMPARE(contenuFichier(ancien), QByteArray("ancienne page"));
    // Hidden files are listed too, so that a temporary file left beside the target would be seen
    // whatever its name.
    QCOMPARE(QDir(m_sortie->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"dossier", "semaine.pdf"}));
    QVERIFY(QDir(pdf("dossier")).isEmpty());
    QVERIFY(!QFileInfo::exists(carnet.dossier() + "/absent.mdb"));
}

void TestImpression::cheminsSpeciauxJamaisRemplaces_data()
{
    QTest::addColumn<QString>("genre");  // as creerFichierSpecial makes it, or "prise"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // A pipe or a device takes the PDF as a stream; a socket cannot take it.
    QTest::newRow("tube nommé") << "tube" << 0 << "";
    QTest::newRow("comme /dev/null") << "nul" << 0 << "";
    QTest::newRow("comme /dev/full") << "plein" << 1 << "le disque est plein";
    QTest::newRow("prise réseau locale") << "prise" << 1 << "pas un fichier ordinaire";
}

void TestImpression::cheminsSpeciauxJamaisRemplaces()
{
    QFETCH(QString, genre);
    QFETCH(int, code);
    QFETCH(QString, message);
    CarnetTest carnet({rdv(lundi, "11:00:00", "Courrier")});
    const QString chemin = pdf("sortie.pdf");
    // Declared outside the if, so that it lives until the end of the test and xol meets a socket
    // still in use.
    PriseLocale prise;
    if (genre == "prise")
        QVERIFY(prise.ecouter(chemin));
    else if (!creerFichierSpecial(chemin, genre))
        QSKIP("mknod needs root");
    // Noted before xol runs and compared afterwards: a file renamed over the path would give an
    // ordinary file in place of the special one.
    const NatureFichier avant = natureDe(chemin);
    // The reader at the other end of the pipe, as a script's would be.
    QProcess lecteur;
    // The reader has to be there first: opening a named pipe for writing normally waits until
    // someone opens it for reading, and xol would hang until its time runs out.
    if (genre == "tube") {
        lecteur.setStandardOutputFile(pdf("lu.pdf"));
        lecteur.start("cat", {chemin});
        QVERIFY(lecteur.waitForStarted());
    }
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", chemin, "--jour", "14/12/26"});
    QVERIFY2(r.code == code && r.erreur.contains(message), qPrintable(QString::number(r.code) + " " + r.erreur));
    QVERIFY2(natureDe(chemin) == avant, "the special file was replaced");
    if (genre == "tube") {
        // cat ends when the writer closes the pipe, so only after this wait is its copy complete
        // and fit to be read.
        QVERIFY(lecteur.waitForFinished(30000));
        QVERIFY(textePage(lirePdf(pdf("lu.pdf")), 0).contains("Courrier"));
    }
    // Nothing left beside it.
    QStringList attendus{"sortie.pdf"};
    if (genre == "tube")
        attendus << "lu.pdf";
    attendus.sort();
    // QDir::System is needed here: without it, Qt leaves pipes, sockets and devices out of the
    // list, and "sortie.pdf" would be missing from it.
    QCOMPARE(QDir(m_sortie->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             attendus);
}

void TestImpression::lienSuiviSaCibleRemplacee()
{
    CarnetTest carnet({rdv(lundi, "11:00:00", "Courrier")});
    {
        QFile f(pdf("cible.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ancienne page");
    }
    // The link holds a relative name, resolved from the link's own folder and not from the folder
    // where xol is started.
    QVERIFY(QFile::link("cible.pdf", pdf("lien.pdf")));
    const Resultat r = lancerXol({"--carnet", carnet.chemin(), "--imprimer", pdf("lien.pdf"), "--jour", "14/12/26"});
    QVERIFY2(r.code == 0, qPrintable(r.erreur));
    // symLinkTarget gives an absolute path for a link and nothing for an ordinary file, so it
    // tells whether the link is still one and still leads to the same place.
    QCOMPARE(QFileInfo(pdf("lien.pdf")).symLinkTarget(), QFileInfo(pdf("cible.pdf")).absoluteFilePath());
    // Looking at the very first bytes shows that the old text is gone, and that the PDF was not
    // written after it.
    QVERIFY(contenuFichier(pdf("cible.pdf")).startsWith("%PDF"));
    QVERIFY(textePage(lirePdf(pdf("cible.pdf")), 0).contains("Courrier"));
}

void TestImpression::semaineDuJourSansEcran()
{
    // Today, as the machine's clock says (moved by libfaketime), in the working folder's book.
    const QDate mercredi = lundi.addDays(2);
    // The week printed starts on the current day, not on its Monday. With the clock on Wednesday
    // the 16th, Monday's appointment is two days too early and must not appear.
    CarnetTest carnet({rdv(mercredi, "11:00:00", "Aujourdhui"), rdv(lundi, "11:00:00", "Avant")});
    QProcess xol;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    for (const char *nom : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environnement.remove(QString::fromLatin1(nom));
    // Checked by hand because the loader merely warns about a library that it cannot preload, and
    // the test would then run with the real date.
    if (!QFile::exists(QStringLiteral(XOL_LIBFAKETIME)))
        QSKIP("libfaketime missing (Debian package faketime)");
    environnement.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(XOL_LIBFAKETIME));
    // With the @, the clock starts at that moment and runs on from there; without it, time would
    // stand still for the program.
    environnement.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2026-12-16 09:00:00"));
    xol.setProcessEnvironment(environnement);
    // Neither --carnet nor --jour is given, so the book must be found in this folder and the day
    // taken from the clock.
    xol.setWorkingDirectory(carnet.dossier());
    xol.start(XOL_PROGRAMME, {"--imprimer", pdf()});
    QVERIFY(xol.waitForFinished(60000));
    QVERIFY2(xol.exitCode() == 0, xol.readAllStandardError().constData());
    const Pdf page = lirePdf(pdf());
    const QString texte = textePage(page, 0);
    QVERIFY2(texte.startsWith(FrmSem::titreSemaine(mercredi).simplified()), qPrintable(texte));
    QVERIFY2(colonne(page, 0, mercredi, 0).texte().endsWith("11:00–12:00 Aujourdhui"), qPrintable(texte));
    QVERIFY(!texte.contains("Avant"));
}

void TestImpression::optionImprimer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fichier");  // empty: none
    QTest::addColumn<bool>("erreur");
    QTest::newRow("fichier") << QStringList{"--imprimer", "s.pdf"} << "s.pdf" << false;
    QTest::newRow("avec =") << QStringList{"--imprimer=s.pdf"} << "s.pdf" << false;
    QTest::newRow("avec le jour et le carnet")
        << QStringList{"--carnet", "b.mdb", "--imprimer", "s.pdf", "--jour", "14/12/26"} << "s.pdf" << false;
    QTest::newRow("sans fichier") << QStringList{"--imprimer"} << "" << true;
    // The word after --imprimer is taken as the file even when it looks like an option. The error
    // is raised all the same, and the row expects both.
    QTest::newRow("une option pour fichier") << QStringList{"--imprimer", "--jour", "14/12/26"} << "--jour" << true;
    QTest::newRow("et un calendrier") << QStringList{"--imprimer", "s.pdf", "invitation.ics"} << "s.pdf" << true;
    QTest::newRow("sans impression") << QStringList{"--jour", "14/12/26"} << "" << false;
}

void TestImpression::optionImprimer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fichier);
    QFETCH(bool, erreur);
    // Only the reading of the options is tested, in this process and without starting anything;
    // "xol" takes the place of the program's name, which comes first.
    const OptionsLancement options = OptionsLancement::lire(QStringList{"xol"} + arguments);
    QCOMPARE(options.imprimer, fichier);
    // True as soon as the option is there, even misused, so that the error can be told without
    // opening a window.
    QCOMPARE(options.sansFenetre, arguments.contains("--imprimer") || arguments.contains("--imprimer=s.pdf"));
    // The two sides differ in exactly the right cases: a message where an error is expected, none
    // where it is not.
    QVERIFY2(options.erreur.isEmpty() != erreur, qPrintable(options.erreur));
}

void TestImpression::aideCiteImprimer()
{
    QProcess xol;
    xol.start(XOL_PROGRAMME, {"--help"});
    QVERIFY(xol.waitForFinished(30000));
    const QString aide = QString::fromUtf8(xol.readAllStandardOutput());
    QVERIFY2(aide.contains("--imprimer FICHIER.pdf"), qPrintable(aide));
    // A misused option is told, with the help, and nothing runs.
    const Resultat r = lancerXol({"--imprimer"});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.erreur.contains("--imprimer demande"), qPrintable(r.erreur));
}

void TestImpression::ctrlPApercuDeLaSemaineMontree()
{
    CarnetDesFenetres livre(lundi, {rdv(lundi, "09:00:00", "Premier-jour"), rdv(lundi.addDays(7), "09:00:00", "Huitieme-jour"),
                                    rdv(lundi.addDays(3), "15:00:00", "Milieu")});
    FrmSem *f = fenetres().afficherSemainier();
    // The keys are sent to the widget that has the focus, and there may be none until the window
    // is active, hence the wait that follows.
    QApplication::setActiveWindow(f);
    QVERIFY(QTest::qWaitForWindowActive(f));
    // Moves the week on by one day, to Tuesday the 15th until Monday the 21st. The preview can
    // then be told from one of the week that the planner opened on.
    QTest::mouseClick(f->findChild<QPushButton *>("cmdPlus"), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);

    // A QPointer turns null by itself when the dialog is destroyed, which the end of this test
    // relies on.
    QPointer<QPrintPreviewDialog> apercu;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintPreviewDialog *>(w); d && d->isVisible())
            apercu = d;
    QVERIFY2(apercu, "pas d'aperçu ouvert");
    QVERIFY(m_boites->demandes.isEmpty());
    const QDate mardi = lundi.addDays(1);
    QVERIFY2(apercu->windowTitle().endsWith(FrmSem::titreSemaine(mardi)), qPrintable(apercu->windowTitle()));
    QCOMPARE(apercu->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    auto *vue = apercu->findChild<QPrintPreviewWidget *>();
    QVERIFY(vue);
    QCOMPARE(vue->pageCount(), 1);
    // What the preview holds, printed to a file and read back.
    apercu->printer()->setOutputFileName(pdf());
    vue->print();
    const Pdf page = lirePdf(pdf());
    const QString texte = textePage(page, 0);
    QVERIFY2(texte.startsWith(FrmSem::titreSemaine(mardi).simplified()), qPrintable(texte));
    // From Tuesday the 15th, column 6 is Monday the 21st, lundi + 7, and column 2 is Thursday the
    // 17th, lundi + 3.
    QVERIFY2(colonne(page, 0, mardi, 6).texte().endsWith("09:00–10:00 Huitieme-jour"), qPrintable(texte));
    QVERIFY2(colonne(page, 0, mardi, 2).texte().endsWith("15:00–16:00 Milieu"), qPrintable(texte));
    QVERIFY(!texte.contains("Premier-jour"));

    apercu->close();
    // Deletion asked for with deleteLater waits for the event loop, which does not run here;
    // sending the pending events carries it out at once, so the next check can see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!apercu);
    QVERIFY(f->isVisible());
}

void TestImpression::ctrlPSurUnCarnetDisparuRapporte()
{
    CarnetDesFenetres livre(lundi, {rdv(lundi, "09:00:00", "Premier-jour")});
    FrmSem *f = fenetres().afficherSemainier();
    QApplication::setActiveWindow(f);
    QVERIFY(QTest::qWaitForWindowActive(f));
    // The book goes away after the planner has shown it, so the failure comes when Ctrl+P reads
    // the week again.
    QVERIFY(QFile::rename(livre.carnet.chemin(), livre.carnet.chemin() + ".ailleurs"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_boites->demandes.size(), 1);
    // The text is compared from its start and the title in full, as the rest of the message is
    // free to vary.
    QVERIFY2(m_boites->demandes[0].texte.startsWith("E39  3024 "), qPrintable(m_boites->demandes[0].texte));
    QCOMPARE(m_boites->demandes[0].titre, QStringLiteral("Erreur d'impression."));
    // The failure must come before a preview is made, so even a hidden one among the top level
    // windows counts as a fault.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QPrintPreviewDialog *>(w));
}

QTEST_MAIN(TestImpression)
#include "test_impression.moc"
