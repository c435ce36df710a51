// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/outils.h"

#include "app/fenetres.h"
#include "entry/frmxol.h"
#include "planner/frmsem.h"
#include "planner/frmzoom.h"
#include "store/creation.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <sys/sysmacros.h>
#include <QTest>
#include <sqlite3.h>

// Gives the tests their tools: recorded and answered messages, a book written and read through
// SQLite connections of their own, special files and sockets, and windows driven as a user would.
// Each book function opens its own connection, finalizes its statement and closes before
// returning, so no lock is held between calls. The windows live in one shared set, built at first
// use and destroyed by fermerFenetres. CarnetDesFenetres ties these together: book first, then the
// fixed date, then the windows on that book, with the windows closed before the clock and the book
// go.
Enregistreur::Enregistreur()
{
    Messages::installerEnregistreur([this](const Messages::Demande &demande) {
        demandes.append(demande);
        // Both kinds of question draw on the same queue, so answers must be queued in the order
        // the questions will come. With one answer queued, the first question takes it and a
        // second yes/no question gets Oui. A plain message takes nothing from the queue.
        if (demande.boutons == Messages::OuiNon)
            return reponses.isEmpty() ? Messages::Oui : reponses.takeFirst();
        if (demande.boutons == Messages::Portee)
            return reponses.isEmpty() ? Messages::CeluiCi : reponses.takeFirst();
        return Messages::ReponseOk;
    });
}

Enregistreur::~Enregistreur()
{
    // The installed function holds a pointer to this object, so it must be removed before the
    // object goes.
    Messages::installerEnregistreur({});
}

QStringList Enregistreur::textes() const
{
    QStringList liste;
    for (const auto &d : demandes)
        liste << d.texte;
    return liste;
}

QList<RendezVousTest> rendezVous(const QStringList &jours)
{
    QList<RendezVousTest> liste;
    // The counter runs over the whole list, so the same day given twice still yields two labels,
    // R1 and R2.
    int n = 0;
    for (const QString &jour : jours)
        liste << RendezVousTest{jour, "10:00:00", QStringLiteral("R%1").arg(++n)};
    return liste;
}

CarnetTest::CarnetTest(const QList<RendezVousTest> &rendezVous)
{
    QString message;
    if (!creerCarnet(chemin(), 0, QDate::currentDate(), &message))
        qFatal("carnet de test : %s", qPrintable(message));
    for (const auto &r : rendezVous)
        ajouter(r);
}

namespace {
// A connection that closes at the end of its scope. Opened without the create flag, it never makes
// a missing book.
struct Base {
    sqlite3 *db = nullptr;
    explicit Base(const QString &chemin)
    {
        sqlite3_open_v2(chemin.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to 5 s for a lock held by another connection instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
    }
    // sqlite3_close refuses to close while a statement is still open, hence the finalize in each
    // function that prepares one.
    ~Base() { sqlite3_close(db); }
};
// A null string is stored as NULL, an empty one as empty text. SQLite must copy the bytes
// (SQLITE_TRANSIENT), since the UTF-8 temporary is gone once the call ends.
void lier(sqlite3_stmt *s, int i, const QString &t)
{
    if (t.isNull())
        sqlite3_bind_null(s, i);
    else
        sqlite3_bind_text(s, i, t.toUtf8().constData(), -1, SQLITE_TRANSIENT);
}
// A statement of the test itself: one that cannot be prepared stops the test,
// so that no comparison runs on rows that were never read.
sqlite3_stmt *preparer(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        qFatal("requête de test refusée : %s : %s", sql, sqlite3_errmsg(db));
    return s;
}
} // namespace

void CarnetTest::ajouter(const RendezVousTest &r) const
{
    Base base(chemin());
    sqlite3_stmt *s = preparer(base.db,
                               "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", "
                               "Telephone, Remarque) VALUES (?,?,?,?,?,?)");
    // An empty date goes in as NULL; the other fields keep the difference between null and empty.
    lier(s, 1, r.date.isEmpty() ? QString() : r.date);
    lier(s, 2, r.heure);
    lier(s, 3, r.libelle);
    lier(s, 4, r.lieu);
    lier(s, 5, r.telephone);
    lier(s, 6, r.remarque);
    if (sqlite3_step(s) != SQLITE_DONE)
        qFatal("ajout refusé : %s", sqlite3_errmsg(base.db));
    sqlite3_finalize(s);
}

void CarnetTest::executer(const QString &sql) const
{
    Base base(chemin());
    char *erreur = nullptr;
    if (sqlite3_exec(base.db, sql.toUtf8().constData(), nullptr, nullptr, &erreur) != SQLITE_OK) {
        // The message belongs to SQLite: it is copied before being freed, and qFatal does not
        // return.
        const QString texte = QString::fromUtf8(erreur);
        sqlite3_free(erreur);
        qFatal("%s : %s", qPrintable(sql), qPrintable(texte));
    }
}

// Unlike executer, a refusal comes back as false and the test goes on, which suits a statement
// expected to fail.
bool CarnetTest::essayer(const QString &sql) const
{
    Base base(chemin());
    return sqlite3_exec(base.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QStringList CarnetTest::lignes() const
{
    Base base(chemin());
    sqlite3_stmt *s = preparer(base.db,
                               "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque "
                               "FROM RendezVous ORDER BY Id");
    QStringList resultat;
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList champs;
        for (int c = 0; c < 6; ++c) {
            const auto *t = sqlite3_column_text(s, c);
            // NULL is spelled out, so a row without a remark ends in "|NULL" and one with an empty
            // remark ends in "|". A text that is itself "NULL" looks the same here; rangees tells
            // them apart.
            champs << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("NULL"));
        }
        resultat << champs.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    return resultat;
}

QStringList CarnetTest::rangees() const
{
    Base base(chemin());
    // quote() puts text between quotes and leaves NULL bare; without it, a single NULL would make
    // the whole concatenation NULL. Sorting by Uid lets two books with the same appointments
    // compare equal whatever the order of insertion.
    sqlite3_stmt *s = preparer(base.db,
                               "SELECT quote(Date) || '|' || quote(Heure) || '|' || quote(\"Libellé\") || '|' || "
                               "quote(\"Lieu du rendez-vous\") || '|' || quote(Telephone) || '|' || quote(Remarque) "
                               "|| '|' || quote(Uid) FROM RendezVous ORDER BY Uid");
    QStringList resultat;
    while (sqlite3_step(s) == SQLITE_ROW)
        resultat << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return resultat;
}

int CarnetTest::nombre() const
{
    return int(lignes().size());
}

QByteArray contenuFichier(const QString &chemin)
{
    QFile f(chemin);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool creerFichierSpecial(const QString &chemin, const QString &genre)
{
    const QByteArray nom = QFile::encodeName(chemin);
    if (genre == QLatin1String("tube"))
        return ::mkfifo(nom.constData(), 0666) == 0;
    // On Linux, character device 1:3 is /dev/null and 1:7 is /dev/full, whose writes fail for want
    // of space. Another genre leaves 0 and creates nothing. Making a device needs a privilege, so
    // false is also the answer for an ordinary user.
    const unsigned mineur = genre == QLatin1String("nul") ? 3 : genre == QLatin1String("plein") ? 7 : 0;
    return mineur != 0 && ::mknod(nom.constData(), S_IFCHR | 0666, makedev(1, mineur)) == 0;
}

NatureFichier natureDe(const QString &chemin)
{
    struct stat info {};
    // lstat does not follow a symbolic link: the link itself is described.
    if (::lstat(QFile::encodeName(chemin).constData(), &info) != 0)
        return {};
    return {unsigned(info.st_mode & S_IFMT), static_cast<unsigned long long>(info.st_ino)};
}

PriseLocale::~PriseLocale()
{
    // Closing leaves the socket's path on the disk.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PriseLocale::ecouter(const QString &chemin)
{
    const QByteArray nom = QFile::encodeName(chemin);
    sockaddr_un adresse {};
    // The path must leave room for its final zero, already there as the address starts zeroed:
    // with a 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (nom.size() >= qsizetype(sizeof adresse.sun_path))
        return false;
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, nom.constData(), size_t(nom.size()));
    // Kept in the member before bind, so that the destructor closes it even when bind or listen
    // fails.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&adresse), sizeof adresse) == 0
           && ::listen(m_fd, 1) == 0;
}

QString integrite(const QString &chemin)
{
    Base base(chemin);
    sqlite3_stmt *s = preparer(base.db, "PRAGMA integrity_check");
    QString resultat;
    // A sound book gives the single row "ok"; otherwise the problems found are run together
    // without a separator.
    while (sqlite3_step(s) == SQLITE_ROW)
        resultat += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return resultat;
}

bool indexRechercheIntegre(const CarnetTest &carnet)
{
    // This FTS5 command adds no row. With rank 1 it also compares the index with the table it
    // draws its content from, and the statement fails if they differ.
    return carnet.essayer(QStringLiteral(
        "INSERT INTO RendezVousRecherche (RendezVousRecherche, rank) VALUES ('integrity-check', 1)"));
}

QStringList schemaDuCarnet(const CarnetTest &carnet)
{
    Base base(carnet.chemin());
    // Sorted by name, so the order of creation does not count. An index SQLite makes by itself has
    // no sql, and its last field is empty.
    sqlite3_stmt *s = preparer(base.db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    QStringList schema;
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList champs;
        for (int c = 0; c < 4; ++c)
            champs << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
        schema << champs.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    return schema;
}

void remplirParJour(const CarnetTest &carnet, int nombre, int anciens)
{
    // Row i falls i - 1 days after 1 January 1990: row 32 is 1 February. The first "anciens" rows
    // are labelled "Ancien", the rest "Gardé". The telephone ends in the last two digits of i: 105
    // leaves 5, padded to "05". The Ids are set here, so the book must not hold them already. The
    // recursion starts at 1, so at least one row is written.
    carnet.executer(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO RendezVous (Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Telephone, Remarque) "
        "SELECT i, date('1990-01-01', '+' || (i - 1) || ' days'), '10:00:00', "
        "CASE WHEN i <= %2 THEN 'Ancien ' ELSE 'Gardé ' END || i, 'lieu' || i, "
        "'04 78 ' || substr('0' || (i - i / 100 * 100), -2, 2), 'Remarque du rendez-vous' FROM n")
                        .arg(nombre)
                        .arg(anciens));
}

namespace {
std::unique_ptr<Fenetres> fenetresDuTest;
}

Fenetres &fenetres()
{
    // After fermerFenetres the next call builds a new set; a reference kept from before must not
    // be used.
    if (!fenetresDuTest)
        fenetresDuTest = std::make_unique<Fenetres>();
    return *fenetresDuTest;
}

void taperCellule(QWidget *fenetre, QTableView *grille, int ligne, int colonne, const QString &texte)
{
    QApplication::setActiveWindow(fenetre);
    QVERIFY(QTest::qWaitForWindowActive(fenetre));
    const QModelIndex cellule = grille->model()->index(ligne, colonne);
    QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, grille->visualRect(cellule).center());
    QVERIFY(grille->hasFocus());
    QCOMPARE(grille->currentIndex(), cellule);
    QTest::keyClick(grille, Qt::Key_F2);
    auto *editeur = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editeur, "no cell editor");
    // Selects the old text so that the typing replaces it. With an empty texte nothing is typed
    // and the old text stays.
    QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editeur, texte);
    // Becomes null when the editor is destroyed, which the wait below relies on.
    QPointer<QLineEdit> garde(editeur);
    QTest::keyClick(editeur, Qt::Key_Return);
    // The editor commits and closes on the next turn of the event loop.
    QTRY_VERIFY(!garde);
}

void fermerFenetres()
{
    fenetresDuTest.reset();
    // Widgets given to deleteLater are otherwise deleted only when an event loop runs, and could
    // outlive the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CarnetDesFenetres::CarnetDesFenetres(const QDate &dateReelle, const QList<RendezVousTest> &rendezVous)
    : carnet(rendezVous)
{
    // The date is fixed before the windows are given the book, so they never see it under the
    // machine's date.
    HorlogeTest::fixerDateReelle(dateReelle);
    fenetres().definirCarnet(carnet.chemin());
}

CarnetDesFenetres::~CarnetDesFenetres()
{
    fermerFenetres();
    HorlogeTest::fixerDateReelle({});
}

QList<QVariantList> appelsEnregistres(const QString &service, const QString &chemin, const QString &methode)
{
    QList<QVariantList> liste;
    QDBusMessage question = QDBusMessage::createMethodCall(service, chemin, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("GetMethodCalls"));
    question << methode;
    const QDBusMessage reponse = QDBusConnection::sessionBus().call(question);
    // A failed call gives an empty list, just as when no call was recorded.
    if (reponse.type() != QDBusMessage::ReplyMessage)
        return liste;
    // The reply is an array of structures, a timestamp and the list of arguments, read by hand in
    // that order. A call made at 12 with "a" and 3 becomes {12, "a", 3}, so the arguments start at
    // index 1.
    const QDBusArgument tableau = reponse.arguments().at(0).value<QDBusArgument>();
    tableau.beginArray();
    while (!tableau.atEnd()) {
        qulonglong quand = 0;
        QVariantList arguments;
        tableau.beginStructure();
        tableau >> quand >> arguments;
        tableau.endStructure();
        liste << (QVariantList{qint64(quand)} + arguments);
    }
    tableau.endArray();
    return liste;
}

QWidget *montrerFenetre(const QString &fenetre)
{
    QWidget *f = nullptr;
    if (fenetre == QLatin1String("saisie")) {
        f = fenetres().afficherSaisie();
    } else {
        FrmSem *semainier = fenetres().afficherSemainier();
        f = semainier;
        if (fenetre == QLatin1String("zoom")) {
            // The zoom is opened by a click on the week's own button, so that window must be on
            // screen first. A name other than "saisie" or "zoom" gives the week window itself.
            if (!QTest::qWaitForWindowExposed(semainier))
                return nullptr;
            QTest::mouseClick(semainier->findChild<QPushButton *>(QStringLiteral("cmdZoom2")), Qt::LeftButton);
            f = fenetres().zoom();
        }
    }
    return f && QTest::qWaitForWindowExposed(f) ? f : nullptr;
}
