// SPDX-License-Identifier: GPL-3.0-or-later
// The book and a vdir folder kept in step both ways by MiroirIcal, on
// temporary folders: each side's additions, changes and deletions, conflicts,
// files it cannot hold, runs cut between a file and the book's commit.
#include "ical/lectureical.h"
#include "synchro/miroirical.h"
#include "serie/seriescarnet.h"
#include "store/connexion.h"
#include "tests/horlogetest.h"
#include "tests/outils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <stdexcept>

namespace {

// An event as another program writes it: zoned in UTC, no Xol properties.
QByteArray evenement(const QString &uid, const QString &debut, const QString &titre)
{
    // debut goes unchanged into both DTSTART and DTEND, so the event has no length. Callers pass
    // moments without a trailing Z, such as 20261215T100000, which are floating times; they read
    // as 10:00 in the expected views because the process runs in UTC. The three-argument arg()
    // replaces the markers in one pass, so a title that itself contains "%1" is not expanded a
    // second time.
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//Agenda//FR\r\n"
                          "BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:%2\r\n"
                          "DTEND:%2\r\nSUMMARY:%3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, debut, titre)
        .toUtf8();
}

void ecrire(const QString &chemin, const QByteArray &contenu)
{
    // WriteOnly alone truncates, so an existing file is replaced whole rather than overwritten in
    // part. The Text flag is left out so that the CRLF line ends, which iCalendar requires and
    // several checks search for, reach the disk as given.
    QFile f(chemin);
    // A short write counts as a failure as much as a failed open. qFatal ends the whole program,
    // since a scenario set up on half a file would make later results meaningless.
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        qFatal("écriture impossible : %s", qPrintable(chemin));
}

// Raised by the test's witness: the run stops there, as a machine that stops.
struct Coupure : std::runtime_error {
    // A type of its own lets QVERIFY_THROWS_EXCEPTION tell the planned stop from an Erreur raised
    // by the sync, which would fail the check instead of passing for a cut.
    Coupure() : std::runtime_error("coupure") {}
};

// One book and its folder.
class Banc
{
public:
    // The book is reached both through this object (ajouter, executer, lignes) and through
    // separate connections opened on chemin(), so the sync works on the same stored rows as the
    // checks.
    CarnetTest carnet;
    // The folder and what it holds are deleted with the bench, so two benches in one test, or two
    // data rows, share no file.
    QTemporaryDir dossier;

    // Joins a name to the folder's path without checking that the file exists. The path can
    // therefore serve for a file about to be written, or one expected to be absent.
    QString fichier(const QString &nom) const { return dossier.filePath(nom); }

    // A sync through a connection of its own, closed after (as one xol-ical run);
    // cut after that many files when couperApres > 0.
    BilanMiroir synchroniser(int couperApres = 0)
    {
        // A new MiroirIcal on a new connection for each call: nothing kept in memory passes from
        // one sync to the next. What a later run knows of an earlier one has to come from the book
        // or the folder, which is what the cut-and-resume tests depend on.
        MiroirIcal miroir(Connexion::ouvrir(carnet.chemin()), dossier.path());
        int ecrits = 0;
        // With 0 no witness is installed and the run goes to its end. The lambda holds ecrits by
        // reference, which is valid because miroir does not outlive this function.
        if (couperApres > 0)
            miroir.surFichier([&ecrits, couperApres] {
                // The counter is raised before the comparison, so couperApres = 1 throws at the
                // first call and 3 at the third. If the run touches fewer files than that, nothing
                // is thrown and the sync completes normally.
                if (++ecrits >= couperApres)
                    throw Coupure();
            });
        // A Coupure passes through here to the caller; unwinding destroys miroir on the way, so
        // the next call starts from a new one.
        return miroir.synchroniser();
    }

    // The book's dated appointments as "date heure titre", sorted.
    QStringList vueCarnet() const
    {
        QStringList vue;
        // A row is its six fields joined by "|", date, time and title first. Splitting on that
        // character means a title containing "|" would be cut short in the view, so test titles
        // avoid it.
        for (const QString &ligne : carnet.lignes()) {
            const QStringList champs = ligne.split(QLatin1Char('|'));
            // An undated appointment has the text NULL as its first field. It is left out because
            // the sync does not write it to the folder, and the two views are meant to be compared
            // directly.
            if (champs[0] != QLatin1String("NULL"))
                vue << champs.mid(0, 3).join(QLatin1Char(' '));
        }
        // Rows come in the book's order, files in the order of their names; sorting both views as
        // text makes them comparable. As the date and time come first in ISO form, text order is
        // also chronological order.
        vue.sort();
        return vue;
    }

    // The folder's events the same way; a file that is no event as "?name".
    QStringList vueDossier() const
    {
        QStringList vue;
        // Hidden files are listed so that a leftover temporary file would show up in the view.
        // Subfolders are not, so versions set aside in MiroirIcal::DossierDeCote do not count as
        // events of the folder.
        const QStringList noms = QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &nom : noms) {
            QStringList lus;
            try {
                LectureIcal lecture(QDate(2030, 1, 1));
                // The callback runs once for each occurrence the reader finds, so a file holding a
                // weekly rule of six gives six lines, matching the six rows of the book.
                lecture.lire(fichier(nom), [&lus](const RendezVousIcal &r) {
                    lus << QStringLiteral("%1 %2 %3").arg(r.jour.toString(Qt::ISODate),
                                                          r.heure.toString(QStringLiteral("HH:mm:ss")), r.libelle);
                });
            } catch (const Erreur &) {
                // Assigning, not appending, drops what had been read before the error: a file that
                // fails half way counts as one "?name" line and not as a partial list of events.
                lus = QStringList{QStringLiteral("?") + nom};
            }
            // A file can also be read without error and yield nothing, for instance one holding
            // only a to-do. It gets the same "?name" line, so that no file can vanish from the
            // view unnoticed.
            vue << (lus.isEmpty() ? QStringList{QStringLiteral("?") + nom} : lus);
        }
        vue.sort();
        return vue;
    }

    // Every file's bytes, by name: what must not move.
    QMap<QString, QByteArray> contenus() const
    {
        // A QMap orders by name, so two snapshots compare equal exactly when the same names hold
        // the same bytes, whatever order the folder is listed in.
        QMap<QString, QByteArray> tout;
        for (const QString &nom : QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden))
            tout.insert(nom, contenuFichier(fichier(nom)));
        return tout;
    }

    // The file holding the event of that title (empty: none).
    QString fichierDe(const QString &titre) const
    {
        for (const QString &nom : QDir(dossier.path()).entryList(QDir::Files)) {
            // The line end is part of the search, so "Garage" does not match "Garage Martin" or
            // "Garage (conflit)". The search is on raw bytes: a title that the file escapes or
            // folds over two lines would not be found.
            if (contenuFichier(fichier(nom)).contains(QByteArray("SUMMARY:") + titre.toUtf8() + "\r\n"))
                return nom;
        }
        return {};
    }
};

// A second run over sides left alone writes nothing, on either side.
void verifierStable(Banc &banc)
{
    // Rows and file bytes are compared besides the report, so a write that the report fails to
    // count still shows. A failing QVERIFY or QCOMPARE here returns from this helper only: the
    // failure is recorded, but the calling test goes on to its next line.
    const QStringList lignes = banc.carnet.lignes();
    const auto contenus = banc.contenus();
    // This runs with the default settings, writes to the folder allowed. Tests of the read-only
    // mode have to repeat their own run instead, since this one would send the book's kept changes
    // out.
    const BilanMiroir bilan = banc.synchroniser();
    QVERIFY2(bilan.changements() == 0, qPrintable(MiroirIcal::rapport(bilan)));
    QCOMPARE(banc.carnet.lignes(), lignes);
    QCOMPARE(banc.contenus(), contenus);
}

// Each value is one way the two sides can differ since their last common state. preparer turns it
// into SQL on the book, writes in the folder, or both, and leaves the sync that must resolve it to
// the test.
enum class Changement {
    AjoutCarnet,
    ModificationCarnet,
    SuppressionCarnet,
    AjoutDossier,
    ModificationDossier,
    SuppressionDossier,
    ModificationDesDeuxCotes,
    ModificationCarnetSuppressionDossier,
    SuppressionCarnetModificationDossier,
    MemeUidAjouteDesDeuxCotes,
    MemeModificationDesDeuxCotes,
};

// The book holds "Dentiste" (synced, also in the folder as a Xol file) and
// "Garage" (synced, in the folder as another program's file); then the change.
void preparer(Banc &banc, Changement changement)
{
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    ecrire(banc.fichier(QStringLiteral("garage.ics")),
           evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"), QStringLiteral("Garage")));
    // This first sync gives both sides a common state: Dentiste gets its file, and garage.ics gets
    // its row. Without it the change below would be a first meeting of two unknown sides, where a
    // deletion could not be told from an absence.
    banc.synchroniser();
    // The sync chooses the name of the file it creates, so the name is looked up by title, and
    // only after that sync. It must also be done before the switch, which may change the title.
    const QString dentiste = banc.fichier(banc.fichierDe(QStringLiteral("Dentiste")));
    const QString garage = banc.fichier(QStringLiteral("garage.ics"));
    const auto titreCarnet = [&banc](const QString &avant, const QString &apres) {
        // In the SQL the new title comes first, so arg takes (apres, avant), the reverse of the
        // lambda's own parameters. The titles are pasted between quotes as they are: one with an
        // apostrophe would break the statement.
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = '%1' WHERE \"Libellé\" = '%2'")
                                 .arg(apres, avant));
    };
    switch (changement) {
    case Changement::AjoutCarnet:
        banc.carnet.ajouter({QStringLiteral("2026-12-16"), QStringLiteral("11:00:00"), QStringLiteral("Notaire")});
        break;
    case Changement::ModificationCarnet:
        // Garage came from another program's file, so this change has to be written back into
        // garage.ics, a file the sync did not create.
        titreCarnet(QStringLiteral("Garage"), QStringLiteral("Garage Martin"));
        break;
    case Changement::SuppressionCarnet:
        banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Dentiste'"));
        break;
    case Changement::AjoutDossier:
        ecrire(banc.fichier(QStringLiteral("notaire.ics")),
               evenement(QStringLiteral("notaire-1"), QStringLiteral("20261216T110000"), QStringLiteral("Notaire")));
        break;
    case Changement::ModificationDossier:
        // The argument is fully evaluated before ecrire opens the file, so the content is read
        // before the same file is truncated. Only the title changes: UID and the other properties
        // stay, which keeps it the same event.
        ecrire(dentiste, contenuFichier(dentiste).replace("SUMMARY:Dentiste", "SUMMARY:Dentiste Durand"));
        break;
    case Changement::SuppressionDossier:
        QFile::remove(garage);
        break;
    case Changement::ModificationDesDeuxCotes:
        // Both sides change the same title to different texts, under the same UID and at the same
        // time of day, so neither version contains the other.
        titreCarnet(QStringLiteral("Garage"), QStringLiteral("Garage carnet"));
        ecrire(garage, evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"),
                                 QStringLiteral("Garage dossier")));
        break;
    case Changement::ModificationCarnetSuppressionDossier:
        titreCarnet(QStringLiteral("Garage"), QStringLiteral("Garage carnet"));
        QFile::remove(garage);
        break;
    case Changement::SuppressionCarnetModificationDossier:
        banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Garage'"));
        ecrire(garage, evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"),
                                 QStringLiteral("Garage dossier")));
        break;
    case Changement::MemeUidAjouteDesDeuxCotes:
        // The row is given the UID that the file below uses, and neither existed at the first
        // sync. The two sides therefore have no common earlier version that could tell which one
        // changed.
        banc.carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid) "
                                            "VALUES ('2026-12-17', '08:00:00', 'Banque carnet', 'banque-1')"));
        ecrire(banc.fichier(QStringLiteral("banque.ics")),
               evenement(QStringLiteral("banque-1"), QStringLiteral("20261217T080000"),
                         QStringLiteral("Banque dossier")));
        break;
    case Changement::MemeModificationDesDeuxCotes:
        // Both sides reach the same text on their own. That is agreement and not a conflict: the
        // tables expect no copy and no counted change in the book.
        titreCarnet(QStringLiteral("Dentiste"), QStringLiteral("Dentiste Durand"));
        ecrire(dentiste, contenuFichier(dentiste).replace("SUMMARY:Dentiste", "SUMMARY:Dentiste Durand"));
        break;
    }
}

// The same idea for a repeating appointment, where a change can touch one occurrence, a title
// shared by all of them, or the series itself. preparerSerie carries it out after a first sync.
enum class ChangementSerie {
    ExclusionCarnet,
    DeplacementCarnet,
    NouveauDeplacementCarnet,
    TitreCarnet,
    SuppressionCarnet,
    ExclusionDossier,
    DeplacementDossier,
    TitreDossier,
    SuppressionDossier,
    DeplacementCarnetTitreDossier,
};

// The book holds a weekly meeting, six Tuesdays from 15/12/2026 at 09:30,
// synced to the folder as one file; then the change.
void preparerSerie(Banc &banc, ChangementSerie changement)
{
    Repetition::Regle regle;
    // The six occurrences fall on 15, 22 and 29 December 2026, then 5, 12 and 19 January 2027. The
    // cases below pick one of them by date alone, so no other row may stand on those days.
    regle.rrule = "FREQ=WEEKLY;BYDAY=TU;COUNT=6";
    regle.jour = QDate(2026, 12, 15);
    regle.heure = QTime(9, 30);
    SeriesCarnet(Connexion::ouvrir(banc.carnet.chemin()))
        .creer(regle, {QStringLiteral("Réunion"), QStringLiteral("Salle 2"), {}, {}}, QDate(2026, 12, 14));
    banc.synchroniser();
    const QString fichier = banc.fichier(banc.fichierDe(QStringLiteral("Réunion")));
    // The file as the first sync wrote it. It is const, so each case that edits it works on a
    // copy, QByteArray(contenu), because replace changes its object in place.
    const QByteArray contenu = contenuFichier(fichier);
    switch (changement) {
    case ChangementSerie::ExclusionCarnet:
        // Deleting one row leaves the series itself in the book. The sync has to see the gap and
        // write it as an exclusion of that moment, keeping the rule.
        banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE Date = '2026-12-22'"));
        break;
    case ChangementSerie::DeplacementCarnet:
    case ChangementSerie::DeplacementCarnetTitreDossier:
        // The two cases share the book's half of the change, one occurrence moved from 09:30 to
        // 11:00. The second also changes the title in the file, so both sides have altered the
        // same series.
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00' WHERE Date = '2026-12-29'"));
        if (changement == ChangementSerie::DeplacementCarnetTitreDossier)
            ecrire(fichier, QByteArray(contenu).replace("SUMMARY:Réunion", "SUMMARY:Comité"));
        break;
    case ChangementSerie::NouveauDeplacementCarnet:
        // An occurrence already changed alone, and synced, changed again.
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00' WHERE Date = '2026-12-29'"));
        // The sync in between makes 11:00 the common state. The next change must then replace the
        // exception already in the file: 11:00 may not remain beside 12:00, nor may 09:30 come
        // back.
        banc.synchroniser();
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Heure = '12:00:00' WHERE Date = '2026-12-29'"));
        break;
    case ChangementSerie::TitreCarnet: {
        const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(banc.carnet.chemin());
        // changer is given the key of a row, not of a series. The occurrence of 5 January is just
        // a handle here: with PorteeSerie::Tous the title is expected to change on 15 December as
        // well as on 19 January.
        QSqlQuery cle = connexion->preparer(QStringLiteral("SELECT Id FROM RendezVous WHERE Date = '2027-01-05'"));
        Connexion::executer(cle);
        // A QSqlQuery stands before its first row after execution, so value(0) is valid only once
        // next() has moved onto it.
        cle.next();
        SeriesCarnet(connexion).changer(cle.value(0).toLongLong(), PorteeSerie::Tous,
                                        {{ColLibelle, QStringLiteral("Comité")}}, QDate(2026, 12, 14));
        break;
    }
    case ChangementSerie::SuppressionCarnet:
        // Only the series is deleted by this statement, yet the table expects no Tuesday left on
        // either side: its occurrences are to go with it.
        banc.carnet.executer(QStringLiteral("DELETE FROM Series"));
        break;
    case ChangementSerie::ExclusionDossier:
        // The excluded moment has no zone and must equal an occurrence's start, 09:30 on 5
        // January, to the second; in UTC the two readings agree. An EXDATE that matches no
        // occurrence would leave all six in place.
        ecrire(fichier, QByteArray(contenu).replace("RRULE:", "EXDATE:20270105T093000\r\nRRULE:"));
        break;
    case ChangementSerie::DeplacementDossier: {
        // As a phone writes a moved occurrence: named as the series' moments
        // are (in the machine's zone, UTC here), zoned in UTC, its own text.
        QByteArray deplace = contenu;
        // The block goes just before the calendar's end, as a second VEVENT with the same UID,
        // taken from the text after the first "UID:" up to its carriage return. The shared UID and
        // the RECURRENCE-ID make it an exception to the series; with another UID it would be a
        // second event in the file.
        deplace.insert(deplace.indexOf("END:VCALENDAR"),
                       "BEGIN:VEVENT\r\nUID:" + contenu.mid(contenu.indexOf("UID:") + 4).split('\r').first()
                           + "\r\nDTSTAMP:20261201T000000Z\r\nRECURRENCE-ID:20270112T093000Z\r\n"
                             "DTSTART:20270112T140000Z\r\nSUMMARY:Réunion déplacée\r\nEND:VEVENT\r\n");
        ecrire(fichier, deplace);
        break;
    }
    case ChangementSerie::TitreDossier:
        ecrire(fichier, QByteArray(contenu).replace("SUMMARY:Réunion", "SUMMARY:Comité"));
        break;
    case ChangementSerie::SuppressionDossier:
        QFile::remove(fichier);
        break;
    }
}

// What the book did to its appointment or series since the last sync, while
// the server's calendar was emptied and given another event.
enum class AvantVidage { Rien, Titre, OccurrenceDeplacee, OccurrenceSupprimee, TitreDeLaSerie };

// The book holds "Garage" and the appointment under test ("Dentiste", or a
// weekly "Réunion", six Tuesdays from 15/12/2026 at 09:30), synced to the
// folder; then what the book did to the latter.
void preparerVidage(Banc &banc, bool serie, AvantVidage avant)
{
    // Garage shares its day with the first Tuesday, 15 December. The SQL below selects by other
    // dates (22 and 29 December, 5 January), so it reaches the series alone.
    banc.carnet.ajouter({QStringLiteral("2026-12-15"), QStringLiteral("10:00:00"), QStringLiteral("Garage")});
    // This connection stays open while synchroniser works through its own, and serves again below
    // to change the series after the sync.
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(banc.carnet.chemin());
    if (serie) {
        Repetition::Regle regle;
        regle.rrule = "FREQ=WEEKLY;BYDAY=TU;COUNT=6";
        regle.jour = QDate(2026, 12, 15);
        regle.heure = QTime(9, 30);
        SeriesCarnet(connexion).creer(regle, {QStringLiteral("Réunion"), {}, {}, {}}, QDate(2026, 12, 14));
    } else {
        banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    }
    // The changes that follow must come after this sync: it is the comparison with its result that
    // tells a changed appointment from one left alone when the files disappear.
    banc.synchroniser();
    switch (avant) {
    case AvantVidage::Rien:
        break;
    case AvantVidage::Titre:
        // This matches a row only when the plain appointment was made; likewise the three
        // occurrence and series cases need serie to be true. The table pairs them that way, since
        // a wrong pair would change nothing without any error.
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Dentiste Durand' WHERE \"Libellé\" = 'Dentiste'"));
        break;
    case AvantVidage::OccurrenceDeplacee:
        banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Heure = '11:00:00' WHERE Date = '2026-12-29'"));
        break;
    case AvantVidage::OccurrenceSupprimee:
        banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE Date = '2026-12-22'"));
        break;
    case AvantVidage::TitreDeLaSerie: {
        QSqlQuery cle = connexion->preparer(QStringLiteral("SELECT Id FROM RendezVous WHERE Date = '2027-01-05'"));
        Connexion::executer(cle);
        cle.next();
        SeriesCarnet(connexion).changer(cle.value(0).toLongLong(), PorteeSerie::Tous,
                                        {{ColLibelle, QStringLiteral("Comité")}}, QDate(2026, 12, 14));
        break;
    }
    }
}

// Files that hold a rule.
int fichiersRepetes(const Banc &banc)
{
    // Files are counted, not rules, so a file with several RRULE lines still adds one. The leading
    // line end requires the property to start a line, which keeps the word inside a remark or a
    // title from counting.
    int n = 0;
    for (const QByteArray &contenu : banc.contenus())
        n += contenu.contains("\r\nRRULE:") ? 1 : 0;
    return n;
}

} // namespace

// QtTest runs the private slots, calling a slot named with _data first to fill the table for its
// namesake. Each test makes its own benches, so the order does not matter beyond initTestCase,
// which must run before any time is converted.
class TestMiroir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Expected texts such as EXDATE:20261222T093000Z hold only if local time is UTC. The
        // variable is set before tzset, which makes the C library read it again, and the xol-ical
        // process started later inherits it.
        qputenv("TZ", "UTC");
        tzset();
    }

    void premierMiroirEcritChaqueRendezVousDate();
    void blancsAllerEtRetour();
    void changementDUnCote_data();
    void changementDUnCote();
    void conflitGardeLesDeuxVersions_data();
    void conflitGardeLesDeuxVersions();
    void titreDeConflitDansLaLimite();
    void supprimeAuCarnetPuisChangeSurLeServeurRevientMarque();
    void supprimeAuCarnetPuisRevenuDesDeuxCotesGardeLesDeux();
    void fichiersIllisiblesLaissesTelsQuels_data();
    void fichiersIllisiblesLaissesTelsQuels();
    void fichierConnuDevenuIllisibleNeSupprimeRien();
    void nomsDeFichiersRestentDansLeDossier_data();
    void nomsDeFichiersRestentDansLeDossier();
    void coupurePuisRepriseNiPerteNiDouble_data();
    void coupurePuisRepriseNiPerteNiDouble();
    void versionDuServeurMiseDeCoteDevientCopie_data();
    void versionDuServeurMiseDeCoteDevientCopie();
    void dossierIntrouvableNeToucheRien();
    void autreDossierOuDossierVideNeSupprimeRien_data();
    void autreDossierOuDossierVideNeSupprimeRien();
    void lectureSeuleGardeLesChangementsDuCarnetAPart();
    void calendrierVideParLeServeur_data();
    void calendrierVideParLeServeur();
    void commandeMiroirRapporteEnFrancais();
    void serieEcriteUneFoisNonSesOccurrences();
    void revisionsDUnEvenementGarde();
    void serieDUnCote_data();
    void serieDUnCote();
    void serieVenueDAilleursAvecSonFuseau();
    void fichiersDOccurrencesDUnAncienMiroirRemplaces();
    void serieDuDossierJusquALHorizonDuJour_data();
    void serieDuDossierJusquALHorizonDuJour();
};

void TestMiroir::premierMiroirEcritChaqueRendezVousDate()
{
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste"),
                         QStringLiteral("Cabinet"), QStringLiteral("01 02 03 04 05"), QStringLiteral("Apporter\nla carte")});
    // No time given: the appointment goes to the folder all the same and is read back there at
    // 00:00:00. Only a missing date, as in the next row, keeps an appointment out.
    banc.carnet.ajouter({QStringLiteral("2026-12-15"), QString(), QStringLiteral("Jour entier")});
    banc.carnet.ajouter({QString(), QStringLiteral("10:00:00"), QStringLiteral("Sans date")});

    const BilanMiroir bilan = banc.synchroniser();
    QCOMPARE(bilan.versDossierAjoutes, 2);
    // The undated row is not dropped without a word: it has its own count in the report, while the
    // two others account for the two files.
    QCOMPARE(bilan.sansDate, 1);
    QCOMPARE(banc.contenus().size(), 2);
    QCOMPARE(banc.vueDossier(), QStringList({"2026-12-14 09:00:00 Dentiste", "2026-12-15 00:00:00 Jour entier"}));
    // Each file is the export's own mapping: every text comes back.
    const QByteArray dentiste = contenuFichier(banc.fichier(banc.fichierDe(QStringLiteral("Dentiste"))));
    QVERIFY(dentiste.contains("LOCATION:Cabinet"));
    QVERIFY(dentiste.contains("X-XOL-TELEPHONE:01 02 03 04 05"));
    // iCalendar text writes a line break as a backslash followed by n, so the remark stays on one
    // content line of the file. The doubled backslash in this literal stands for that single one.
    QVERIFY(dentiste.contains("DESCRIPTION:Apporter\\nla carte"));
    verifierStable(banc);
}

void TestMiroir::blancsAllerEtRetour()
{
    // The entry window's blank telephone and blanks around texts: through the
    // folder to another book, as they were.
    Banc banc;
    // Blanks before, after and as the whole of a field: " Dentiste ", "  Cabinet" and " ".
    // Trimming anywhere along the way, or taking the blank telephone for an empty one, would
    // change the row compared below.
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral(" Dentiste "),
                         QStringLiteral("  Cabinet"), QStringLiteral(" "), QStringLiteral("fin  ")});
    banc.synchroniser();
    CarnetTest autre;
    // The second book is empty and sees the folder alone, so whatever reaches it has passed
    // through the files.
    MiroirIcal(Connexion::ouvrir(autre.chemin()), banc.dossier.path()).synchroniser();
    QCOMPARE(autre.lignes(), banc.carnet.lignes());
    // The literal guards against both books having been altered alike, which the comparison of one
    // with the other would not show.
    QCOMPARE(autre.lignes().value(0), QStringLiteral("2026-12-14|09:00:00| Dentiste |  Cabinet| |fin  "));
    verifierStable(banc);
}

void TestMiroir::changementDUnCote_data()
{
    QTest::addColumn<Changement>("changement");
    // The views are sorted but this list is compared as written, so each row must give its lines
    // in text order. One list serves for book and folder, which must agree after the sync.
    QTest::addColumn<QStringList>("attendu");  // both sides, after
    QTest::addColumn<QString>("compte");       // the report's line that counts it

    const QString dentiste = QStringLiteral("2026-12-14 09:00:00 Dentiste");
    const QString garage = QStringLiteral("2026-12-15 10:00:00 Garage");
    QTest::newRow("ajout au carnet") << Changement::AjoutCarnet
                                     << QStringList{dentiste, garage, "2026-12-16 11:00:00 Notaire"}
                                     << "Vers le dossier : 1 fichier(s) ajouté(s), 0 modifié(s), 0 supprimé(s).";
    // A change is counted on the side that receives it: the book's new title is one file modified,
    // and the table expects no addition or deletion beside it.
    QTest::newRow("modification au carnet") << Changement::ModificationCarnet
                                            << QStringList{dentiste, "2026-12-15 10:00:00 Garage Martin"}
                                            << "Vers le dossier : 0 fichier(s) ajouté(s), 1 modifié(s), 0 supprimé(s).";
    QTest::newRow("suppression au carnet") << Changement::SuppressionCarnet << QStringList{garage}
                                           << "Vers le dossier : 0 fichier(s) ajouté(s), 0 modifié(s), 1 supprimé(s).";
    QTest::newRow("ajout au dossier") << Changement::AjoutDossier
                                      << QStringList{dentiste, garage, "2026-12-16 11:00:00 Notaire"}
                                      << "Vers le carnet : 1 rendez-vous ajouté(s), 0 modifié(s), 0 supprimé(s).";
    QTest::newRow("modification au dossier") << Changement::ModificationDossier
                                             << QStringList{"2026-12-14 09:00:00 Dentiste Durand", garage}
                                             << "Vers le carnet : 0 rendez-vous ajouté(s), 1 modifié(s), 0 supprimé(s).";
    QTest::newRow("suppression au dossier") << Changement::SuppressionDossier << QStringList{dentiste}
                                            << "Vers le carnet : 0 rendez-vous ajouté(s), 0 modifié(s), 1 supprimé(s).";
    // The two sides already agree, so the line for the book has three zeros. The test adds that no
    // conflict is reported and that the title is not doubled.
    QTest::newRow("même modification des deux côtés")
        << Changement::MemeModificationDesDeuxCotes << QStringList{"2026-12-14 09:00:00 Dentiste Durand", garage}
        << "Vers le carnet : 0 rendez-vous ajouté(s), 0 modifié(s), 0 supprimé(s).";
}

void TestMiroir::changementDUnCote()
{
    QFETCH(Changement, changement);
    QFETCH(QStringList, attendu);
    QFETCH(QString, compte);
    Banc banc;
    preparer(banc, changement);
    // preparer has already synced once, so this report covers the prepared change alone and not
    // the two appointments exchanged at the start.
    const BilanMiroir bilan = banc.synchroniser();
    const QString rapport = MiroirIcal::rapport(bilan);
    QVERIFY2(rapport.contains(compte), qPrintable(rapport));
    // A change on one side must pass without asking for attention: the right result reached by way
    // of a conflict copy would still fail here.
    QVERIFY2(bilan.conflits.isEmpty(), qPrintable(rapport));
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    verifierStable(banc);
}

void TestMiroir::conflitGardeLesDeuxVersions_data()
{
    QTest::addColumn<Changement>("changement");
    QTest::addColumn<QStringList>("attendu");

    const QString dentiste = QStringLiteral("2026-12-14 09:00:00 Dentiste");
    // The book's version keeps the title and the place, the folder's becomes a second appointment
    // marked "(conflit)". Both then exist on both sides, so the book and the folder gain one each.
    QTest::newRow("modifié des deux côtés")
        << Changement::ModificationDesDeuxCotes
        << QStringList{dentiste, "2026-12-15 10:00:00 Garage carnet", "2026-12-15 10:00:00 Garage dossier (conflit)"};
    // A change wins over a deletion: the book's version is written to the folder again. There is
    // only one version left, the book's own, so it carries no mark.
    QTest::newRow("modifié au carnet, supprimé du dossier")
        << Changement::ModificationCarnetSuppressionDossier
        << QStringList{dentiste, "2026-12-15 10:00:00 Garage carnet"};
    // The reverse case: the folder's version comes back into the book, and the mark tells the user
    // why an appointment they deleted is there again.
    QTest::newRow("supprimé du carnet, modifié au dossier")
        << Changement::SuppressionCarnetModificationDossier
        << QStringList{dentiste, "2026-12-15 10:00:00 Garage dossier (conflit)"};
    QTest::newRow("même UID ajouté des deux côtés")
        << Changement::MemeUidAjouteDesDeuxCotes
        << QStringList{dentiste, "2026-12-15 10:00:00 Garage", "2026-12-17 08:00:00 Banque carnet",
                       "2026-12-17 08:00:00 Banque dossier (conflit)"};
}

void TestMiroir::conflitGardeLesDeuxVersions()
{
    QFETCH(Changement, changement);
    QFETCH(QStringList, attendu);
    Banc banc;
    preparer(banc, changement);
    const BilanMiroir bilan = banc.synchroniser();
    const QString rapport = MiroirIcal::rapport(bilan);
    // Exactly one: a conflict counted from each side, or one for the copy as well, would make the
    // report claim more than happened.
    QVERIFY2(bilan.conflits.size() == 1, qPrintable(rapport));
    QVERIFY2(rapport.contains(QStringLiteral("1 conflit(s), rien n'est perdu")), qPrintable(rapport));
    // The report names both versions.
    const QString ligne = bilan.conflits.first();
    // The rows concern either Garage or Banque, so one of the two titles is enough; what is
    // checked is that the line lets the user find the appointment.
    QVERIFY2(ligne.contains(QStringLiteral("Garage")) || ligne.contains(QStringLiteral("Banque")), qPrintable(ligne));
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    verifierStable(banc);
}

void TestMiroir::titreDeConflitDansLaLimite()
{
    Banc banc;
    preparer(banc, Changement::ModificationDesDeuxCotes);
    // Fifty characters fill the title's limit exactly. The mark " (conflit)" takes ten more, so
    // the copy can keep at most forty of these and the rest must go elsewhere.
    const QString long50 = QStringLiteral("Réunion de chantier avec l'architecte et le maçon.");
    // A check of the test's own data: with a shorter text the title and its mark might fit, and
    // nothing would be cut.
    QCOMPARE(long50.size(), 50);
    // This replaces the folder's version that preparer had just written, before the sync has seen
    // it, so the book and the long title are what meet.
    ecrire(banc.fichier(QStringLiteral("garage.ics")),
           evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"), long50));
    banc.synchroniser();
    QString copie;
    for (const QString &ligne : banc.carnet.lignes())
        if (ligne.contains(QStringLiteral("(conflit)")))
            copie = ligne;
    const QStringList champs = copie.split(QLatin1Char('|'));
    // If no marked row was found, copie is empty and splits into one field, so this also catches a
    // missing copy before the indexes 2 and 5 are used.
    QVERIFY2(champs.size() == 6, qPrintable(copie));
    QVERIFY(champs[2].endsWith(QStringLiteral(" (conflit)")));
    // The limit covers title and mark together. The previous check wants the mark whole, so it is
    // the title that has to give way, not the end of the mark.
    QVERIFY2(champs[2].size() <= 50, qPrintable(champs[2]));
    // The whole title is kept in the remark: nothing of the folder's version is lost.
    QVERIFY2(champs[5].contains(long50), qPrintable(champs[5]));
    verifierStable(banc);
}

void TestMiroir::supprimeAuCarnetPuisChangeSurLeServeurRevientMarque()
{
    // The book's deletion reached the folder; the server had changed the event,
    // so vdirsyncer brings that version back into the folder.
    Banc banc;
    preparer(banc, Changement::SuppressionCarnet);
    const QString nom = banc.fichierDe(QStringLiteral("Dentiste"));
    // The book has dropped the row but the folder has not been synced since, so the file is still
    // there to be copied. After the next line that removes it, these bytes would be lost.
    const QByteArray avant = contenuFichier(banc.fichier(nom));
    QCOMPARE(banc.synchroniser().versDossierSupprimes, 1);
    QVERIFY(!QFile::exists(banc.fichier(nom)));
    // The same name and UID as the file just removed, with another title. A UID the book had never
    // seen would be a plain addition; here the deletion must be remembered for the copy to be
    // marked.
    ecrire(banc.fichier(nom), QByteArray(avant).replace("SUMMARY:Dentiste", "SUMMARY:Dentiste Durand"));
    const BilanMiroir bilan = banc.synchroniser();
    // Told as a conflict although the book has no row with this UID any more: its side of the
    // disagreement is the deletion.
    QVERIFY2(bilan.conflits.size() == 1, qPrintable(MiroirIcal::rapport(bilan)));
    const QStringList attendu{"2026-12-14 09:00:00 Dentiste Durand (conflit)", "2026-12-15 10:00:00 Garage"};
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    verifierStable(banc);
}

void TestMiroir::supprimeAuCarnetPuisRevenuDesDeuxCotesGardeLesDeux()
{
    // The book's deletion reached the folder; then vdirsyncer brings the same
    // file back, and the book holds the UID again with other texts (the
    // event imported anew): neither version is lost.
    Banc banc;
    preparer(banc, Changement::SuppressionCarnet);
    const QString nom = banc.fichierDe(QStringLiteral("Dentiste"));
    const QByteArray avant = contenuFichier(banc.fichier(nom));
    // The text after "UID:" up to the carriage return, so that the row inserted below gets
    // precisely the identity the file has.
    const QString uid = QString::fromUtf8(avant.mid(avant.indexOf("UID:") + 4).split('\r').first());
    QCOMPARE(banc.synchroniser().versDossierSupprimes, 1);
    // The bytes return unchanged, so the file equals the last version both sides shared. It must
    // still count as something that came back, and not as the old file left alone.
    ecrire(banc.fichier(nom), avant);
    banc.carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid) "
                                        "VALUES ('2026-12-14', '09:00:00', 'Dentiste Martin', '%1')")
                             .arg(uid));
    const BilanMiroir bilan = banc.synchroniser();
    QVERIFY2(bilan.conflits.size() == 1, qPrintable(MiroirIcal::rapport(bilan)));
    // Text order again: "(" sorts before "M", so the marked copy precedes "Dentiste Martin" on the
    // same date and time.
    const QStringList attendu{"2026-12-14 09:00:00 Dentiste (conflit)", "2026-12-14 09:00:00 Dentiste Martin",
                              "2026-12-15 10:00:00 Garage"};
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    verifierStable(banc);
}

void TestMiroir::fichiersIllisiblesLaissesTelsQuels_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("raison");

    QTest::newRow("pas iCalendar") << "notes.ics" << QByteArray("liste de courses\n") << "pas un calendrier";
    // Eighty bytes end right after "UID:c-1": the header lines take 59, BEGIN:VEVENT and its line
    // end 14, and the UID 7. The file starts like a calendar but neither its event nor the
    // calendar is closed.
    QTest::newRow("incomplet") << "coupe.ics" << evenement("c-1", "20261214T090000", "Coupé").left(80)
                               << "incomplet";
    // The content is a complete event, so the extension alone is the reason. The file is named in
    // the report and not silently passed over.
    QTest::newRow("autre extension") << "notes.txt" << evenement("t-1", "20261214T090000", "Texte")
                                     << "pas un fichier .ics";
    QTest::newRow("aucun événement")
        << "tache.ics"
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:x\r\nEND:VTODO\r\n"
                      "END:VCALENDAR\r\n")
        << "aucun événement";
    // A RECURRENCE-ID says the event replaces one occurrence of a series, but this file has no
    // event with the rule. Taken as a plain appointment it would lose that link.
    QTest::newRow("occurrence sans sa règle")
        << "occurrence.ics"
        << evenement("r-1", "20261214T090000", "Une fois").replace("DTEND", "RECURRENCE-ID:20261214T080000\r\nDTEND")
        << "sans sa règle";
    // SOUVENT is not a frequency iCalendar knows. The series cannot be laid out, and keeping just
    // its first day would give the book something other than what the file says.
    QTest::newRow("règle illisible")
        << "regle.ics"
        << evenement("r-2", "20261214T090000", "Jamais").replace("DTEND", "RRULE:FREQ=SOUVENT\r\nDTEND")
        << "RRULE";
    // The two events have different UIDs, which makes them separate appointments. Several VEVENTs
    // with one UID are something else: a series and its exceptions, which the sync does accept.
    QByteArray deux = evenement("d-1", "20261214T090000", "Un");
    deux.insert(deux.indexOf("END:VCALENDAR"),
                "BEGIN:VEVENT\r\nUID:d-2\r\nDTSTART:20261215T090000Z\r\nSUMMARY:Deux\r\nEND:VEVENT\r\n");
    QTest::newRow("deux événements") << "deux.ics" << deux << "plusieurs événements";
}

void TestMiroir::fichiersIllisiblesLaissesTelsQuels()
{
    QFETCH(QString, nom);
    QFETCH(QByteArray, contenu);
    QFETCH(QString, raison);
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    ecrire(banc.fichier(nom), contenu);
    // The second pass checks that the first left no trace: the file must be reported again with
    // the same reason, its bytes must not move, and the book must not gain or lose a row.
    for (int passage = 0; passage < 2; ++passage) {
        const BilanMiroir bilan = banc.synchroniser();
        // The file is the one thing ignored. Dentiste still goes to the folder in the same run, so
        // a file that cannot be read does not stop the others.
        QVERIFY2(bilan.ignores.size() == 1, qPrintable(MiroirIcal::rapport(bilan)));
        QVERIFY2(bilan.ignores.first().contains(nom) && bilan.ignores.first().contains(raison),
                 qPrintable(bilan.ignores.first()));
        QCOMPARE(contenuFichier(banc.fichier(nom)), contenu);
        QCOMPARE(banc.vueCarnet(), QStringList{"2026-12-14 09:00:00 Dentiste"});
    }
}

void TestMiroir::fichierConnuDevenuIllisibleNeSupprimeRien()
{
    // The book deletes an appointment whose file another program has since
    // spoilt: neither is touched until the file can be read again.
    Banc banc;
    preparer(banc, Changement::SuppressionCarnet);
    const QString nom = QStringLiteral("garage.ics");
    // preparer has removed Dentiste; with Garage gone too the book is empty. Dentiste's file can
    // be read and its deletion is carried out, while Garage's is held back by the next line.
    banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Garage'"));
    ecrire(banc.fichier(nom), "pas un calendrier");
    const BilanMiroir bilan = banc.synchroniser();
    // Removing the file because the book deleted its row would destroy content that the sync could
    // not compare, so the bytes must be intact after the run.
    QCOMPARE(contenuFichier(banc.fichier(nom)), QByteArray("pas un calendrier"));
    QCOMPARE(bilan.ignores.size(), 1);
    // Readable again with a change: the deleted appointment comes back, nothing is lost.
    ecrire(banc.fichier(nom), evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"),
                                        QStringLiteral("Garage réparé")));
    banc.synchroniser();
    // A single line shows both outcomes: Dentiste stayed deleted, and Garage returned from the
    // changed file with the mark, as in any deletion that meets a change.
    QCOMPARE(banc.vueCarnet(), QStringList{"2026-12-15 10:00:00 Garage réparé (conflit)"});
    verifierStable(banc);
}

void TestMiroir::nomsDeFichiersRestentDansLeDossier_data()
{
    QTest::addColumn<QString>("uid");
    // The UID is a free text that other programs choose. Pasted into a path, this one would climb
    // two folders up from vdir.
    QTest::newRow("remonte") << "../../dehors";
    QTest::newRow("chemin absolu") << QDir::tempPath() + "/xol-miroir-dehors";
    QTest::newRow("caché") << ".cache";
    // With the extension added this gives "..ics", a name beginning with a dot, which a listing
    // without hidden files would not show.
    QTest::newRow("point") << ".";
    // Common file systems accept names of up to 255 bytes, so 400 characters plus the extension
    // could not be used as a name.
    QTest::newRow("très long") << QString(400, QLatin1Char('x'));
}

void TestMiroir::nomsDeFichiersRestentDansLeDossier()
{
    QFETCH(QString, uid);
    Banc banc;
    // The synced folder is a subfolder of the bench, so the level above it also belongs to the
    // test and can be listed for stray files.
    QDir(banc.dossier.path()).mkdir(QStringLiteral("vdir"));
    const QString vdir = banc.fichier(QStringLiteral("vdir"));
    banc.carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid) "
                                        "VALUES ('2026-12-14', '09:00:00', 'Dentiste', '%1')")
                             .arg(uid));
    // What the file would be called if the UID were used as it is. For the absolute row this is a
    // full path in the system's temporary folder.
    const QString dehors = uid + QStringLiteral(".ics");
    // That path lies outside the bench and is not deleted with it. A file left by an earlier run
    // would make the last check fail for no reason, so it is removed first.
    if (QDir::isAbsolutePath(dehors))
        QFile::remove(dehors);
    MiroirIcal(Connexion::ouvrir(banc.carnet.chemin()), vdir).synchroniser();
    // Exactly one new file, a plain visible .ics name, in the folder itself.
    const QStringList dedans = QDir(vdir).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    // Hidden entries and subfolders are in the listing, so a temporary file left behind or a
    // folder created from a slash in the UID would raise the count above one.
    QCOMPARE(dedans.size(), 1);
    QVERIFY2(!dedans.first().startsWith(QLatin1Char('.')) && dedans.first().endsWith(QLatin1String(".ics"))
                 && dedans.first().size() < 200,
             qPrintable(dedans.first()));
    // Nothing but vdir itself may stand beside it.
    QCOMPARE(QDir(banc.dossier.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"vdir"});
    // This has an effect for the absolute UID alone; for a relative one the first half is already
    // true and the listings above do the checking.
    QVERIFY(!QDir::isAbsolutePath(dehors) || !QFile::exists(dehors));
    // The file carries the UID itself, so the other side keeps the identity.
    QVERIFY(contenuFichier(QDir(vdir).filePath(dedans.first())).contains(uid.left(60).toUtf8()));
}

void TestMiroir::coupurePuisRepriseNiPerteNiDouble_data()
{
    QTest::addColumn<int>("coupure");
    // The scenario below writes or removes five files: cut after each one.
    for (int i = 1; i <= 5; ++i)
        QTest::addRow("après %d fichier(s)", i) << i;
}

void TestMiroir::coupurePuisRepriseNiPerteNiDouble()
{
    QFETCH(int, coupure);
    // Every kind of change at once, a conflict among them.
    const auto scenario = [](Banc &banc) {
        preparer(banc, Changement::ModificationDesDeuxCotes);
        banc.carnet.ajouter({QStringLiteral("2026-12-18"), QStringLiteral("14:00:00"), QStringLiteral("Coiffeur")});
        banc.carnet.ajouter({QStringLiteral("2026-12-19"), QStringLiteral("15:00:00"), QStringLiteral("Piscine")});
        banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Dentiste'"));
        ecrire(banc.fichier(QStringLiteral("notaire.ics")),
               evenement(QStringLiteral("notaire-1"), QStringLiteral("20261216T110000"), QStringLiteral("Notaire")));
    };
    // A first bench runs the same scenario without a cut and gives the expected result, so the
    // resumed run is compared with what an undisturbed one produces.
    Banc temoin;
    scenario(temoin);
    temoin.synchroniser();
    const QStringList attendu = temoin.vueCarnet();
    // Garage carnet, Garage dossier (conflit), Coiffeur, Piscine and Notaire; Dentiste is gone.
    QCOMPARE(attendu.size(), 5);

    Banc banc;
    scenario(banc);
    const QStringList lignesAvant = banc.carnet.lignes();
    // The macro fails when nothing is thrown, so it also proves that the run really reached that
    // number of files.
    QVERIFY_THROWS_EXCEPTION(Coupure, banc.synchroniser(coupure));
    // Cut before the commit: the book is as it was.
    QCOMPARE(banc.carnet.lignes(), lignesAvant);
    const BilanMiroir reprise = banc.synchroniser();
    // The conflict copy may already be in the folder when the run is cut, in which case the
    // resumed run can find it there. One conflict or none is accepted; two would mean the same
    // disagreement was settled twice.
    QVERIFY2(reprise.conflits.size() <= 1, qPrintable(MiroirIcal::rapport(reprise)));
    // Titles, dates and times are compared and not bytes: the lists would be longer than the
    // witness's if a file written before the cut were taken for a new appointment.
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    verifierStable(banc);
}

void TestMiroir::versionDuServeurMiseDeCoteDevientCopie_data()
{
    QTest::addColumn<int>("coupure");
    QTest::newRow("d'un trait") << 0;
    // The value is passed to synchroniser as the number of files before the cut; 0 means that the
    // cut run below is skipped.
    QTest::newRow("coupé après la copie") << 1;
}

void TestMiroir::versionDuServeurMiseDeCoteDevientCopie()
{
    QFETCH(int, coupure);
    // The book's change went to the folder; the server changed the same event:
    // vdirsyncer hands both to the conflict command, as files of its own.
    Banc banc;
    preparer(banc, Changement::ModificationCarnet);
    // This sends "Garage Martin" to garage.ics, so the book and the folder agree before the
    // server's version appears. The conflict is then between the folder and the server, which the
    // sync cannot see by itself.
    banc.synchroniser();
    QTemporaryDir vdirsyncer;
    const QString notre = vdirsyncer.filePath(QStringLiteral("xol_dossier"));
    const QString leur = vdirsyncer.filePath(QStringLiteral("xol_serveur"));
    const QByteArray dossier = contenuFichier(banc.fichier(QStringLiteral("garage.ics")));
    ecrire(notre, dossier);
    ecrire(leur, evenement(QStringLiteral("garage-1"), QStringLiteral("20261215T100000"),
                           QStringLiteral("Garage fermé")));
    // Afterwards leur holds the folder's version, so the server's text survives only where this
    // call has put it, under DossierDeCote in the mirrored folder. The next sync picks it up from
    // there.
    MiroirIcal::mettreDeCote(banc.dossier.path(), notre, leur);
    // vdirsyncer takes one item back: both files hold the folder's version.
    QCOMPARE(contenuFichier(leur), dossier);

    // The version set aside has to outlive this cut: if it were discarded before the book's
    // commit, the following run would have nothing left to make the copy from.
    if (coupure > 0)
        QVERIFY_THROWS_EXCEPTION(Coupure, banc.synchroniser(coupure));
    const BilanMiroir bilan = banc.synchroniser();
    QVERIFY2(bilan.conflits.size() == 1, qPrintable(MiroirIcal::rapport(bilan)));
    // In text order a capital M comes before a small f, hence "Garage Martin" ahead of "Garage
    // fermé". The book's version keeps its plain title; the server's carries the mark.
    const QStringList attendu{"2026-12-14 09:00:00 Dentiste", "2026-12-15 10:00:00 Garage Martin",
                              "2026-12-15 10:00:00 Garage fermé (conflit)"};
    QCOMPARE(banc.vueCarnet(), attendu);
    QCOMPARE(banc.vueDossier(), attendu);
    // Once its copy is in the book, the version set aside must be gone, or each later sync would
    // make another copy of it.
    QVERIFY(QDir(banc.fichier(MiroirIcal::DossierDeCote)).entryList(QDir::Files).isEmpty());
    verifierStable(banc);
}

void TestMiroir::dossierIntrouvableNeToucheRien()
{
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    const QStringList avant = banc.carnet.lignes();
    // The object is made outside the try block: a missing folder is to be reported by
    // synchroniser, not by the constructor.
    MiroirIcal miroir(Connexion::ouvrir(banc.carnet.chemin()), banc.fichier(QStringLiteral("absent")));
    try {
        miroir.synchroniser();
        // Reached only if no error was raised. Treating a missing folder as an empty one could
        // pass for the deletion of everything in it.
        QFAIL("un dossier absent est accepté");
    } catch (const Erreur &e) {
        QVERIFY2(e.description().contains(QStringLiteral("introuvable")), qPrintable(e.description()));
    }
    QCOMPARE(banc.carnet.lignes(), avant);
    // The folder must not be created either: a mistyped path would otherwise become a new, empty
    // mirror.
    QVERIFY(!QFile::exists(banc.fichier(QStringLiteral("absent"))));
}

void TestMiroir::autreDossierOuDossierVideNeSupprimeRien_data()
{
    // A book synced with one folder, then with another (a folder of one's own
    // first, then the account's), or its folder emptied under it: nothing it
    // noted of the first says anything of the second.
    QTest::addColumn<bool>("autreDossier");
    QTest::newRow("un autre dossier") << true;
    QTest::newRow("le même dossier, vidé") << false;
}

void TestMiroir::autreDossierOuDossierVideNeSupprimeRien()
{
    QFETCH(bool, autreDossier);
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    banc.carnet.ajouter({QStringLiteral("2026-12-15"), QStringLiteral("10:00:00"), QStringLiteral("Garage")});
    QTemporaryDir premier;
    // Both appointments are now known as present in the first folder. This is the state that could
    // mislead the next run into reading their absence elsewhere as two deletions.
    QCOMPARE(MiroirIcal(Connexion::ouvrir(banc.carnet.chemin()), premier.path()).synchroniser().versDossierAjoutes, 2);
    if (!autreDossier) {
        // Just the .ics files go; whatever else the sync may keep in that folder stays, as when a
        // user empties a calendar by hand.
        for (const QString &nom : QDir(premier.path()).entryList({QStringLiteral("*.ics")}, QDir::Files))
            QVERIFY(QFile::remove(premier.filePath(nom)));
    }
    // One event of the other folder's own.
    const QString second = autreDossier ? banc.dossier.path() : premier.path();
    ecrire(QDir(second).filePath(QStringLiteral("notaire.ics")),
           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//FR\r\nBEGIN:VEVENT\r\nUID:notaire-1\r\n"
           "DTSTAMP:20261201T000000Z\r\nDTSTART:20261216T110000\r\nDTEND:20261216T113000\r\nSUMMARY:Notaire\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const BilanMiroir bilan = MiroirIcal(Connexion::ouvrir(banc.carnet.chemin()), second).synchroniser();
    // The three counts go together: the two appointments are written out again, the folder's own
    // event comes in, and nothing is removed from the book.
    QCOMPARE(bilan.versCarnetSupprimes, 0);
    QCOMPARE(bilan.versDossierAjoutes, 2);
    QCOMPARE(bilan.versCarnetAjoutes, 1);
    // The user is told why files they may have deleted on purpose have come back.
    QVERIFY2(bilan.remarques.join(QLatin1Char('\n')).contains(QStringLiteral("rien n'est supprimé")),
             qPrintable(bilan.remarques.join(QLatin1Char('\n'))));
    QCOMPARE(banc.vueCarnet(), QStringList({"2026-12-14 09:00:00 Dentiste", "2026-12-15 10:00:00 Garage",
                                            "2026-12-16 11:00:00 Notaire"}));
    QCOMPARE(QDir(second).entryList({QStringLiteral("*.ics")}, QDir::Files).size(), 3);
    // From then on, the second folder's deletions are the user's: carried.
    const BilanMiroir encore = MiroirIcal(Connexion::ouvrir(banc.carnet.chemin()), second).synchroniser();
    QCOMPARE(encore.changements(), 0);
    QVERIFY(encore.remarques.isEmpty());
    QVERIFY(QFile::remove(QDir(second).filePath(QStringLiteral("notaire.ics"))));
    // One known file missing among three is an ordinary deletion and is carried out. The caution
    // above applies to a folder where none of the known files is left.
    QCOMPARE(MiroirIcal(Connexion::ouvrir(banc.carnet.chemin()), second).synchroniser().versCarnetSupprimes, 1);
    QCOMPARE(banc.vueCarnet(), QStringList({"2026-12-14 09:00:00 Dentiste", "2026-12-15 10:00:00 Garage"}));
}

void TestMiroir::lectureSeuleGardeLesChangementsDuCarnetAPart()
{
    // The server lets this user read only: what the book changed never goes
    // to the folder, and none of it is lost.
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-21"), QStringLiteral("09:00:00"), QStringLiteral("Réunion")});
    banc.carnet.ajouter({QStringLiteral("2026-12-23"), QStringLiteral("16:00:00"), QStringLiteral("Comptable")});
    QCOMPARE(banc.synchroniser().versDossierAjoutes, 2);
    // The folder as it stood while writing was still allowed; the runs in read-only mode are held
    // to these exact bytes.
    const QMap<QString, QByteArray> dossier = banc.contenus();
    banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET \"Libellé\" = 'Réunion déplacée' WHERE \"Libellé\" = 'Réunion'"));
    banc.carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") VALUES ('2026-12-22', '14:00:00', 'Note')"));
    banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE \"Libellé\" = 'Comptable'"));

    // The mode is set on each new object before its run, because the bench's own synchroniser
    // leaves it at the default.
    const auto lectureSeule = [&banc] {
        MiroirIcal miroir(Connexion::ouvrir(banc.carnet.chemin()), banc.dossier.path());
        miroir.lectureSeule(true);
        return miroir.synchroniser();
    };
    const BilanMiroir bilan = lectureSeule();
    // One for each kind of change: the new title, the added Note and the deleted Comptable. Each
    // is reported because none of them can reach the server.
    QCOMPARE(bilan.conflits.size(), 3);
    QCOMPARE(bilan.versDossierAjoutes + bilan.versDossierModifies + bilan.versDossierSupprimes, 0);
    QCOMPARE(banc.contenus(), dossier);
    // The folder's version returns under its plain title and the book's becomes the marked copy;
    // Comptable comes back, and Note stays with no mark since the folder has nothing to set
    // against it.
    QCOMPARE(banc.vueCarnet(), QStringList({"2026-12-21 09:00:00 Réunion", "2026-12-21 09:00:00 Réunion déplacée (conflit)",
                                            "2026-12-22 14:00:00 Note", "2026-12-23 16:00:00 Comptable"}));
    // Told once.
    const BilanMiroir encore = lectureSeule();
    // The rows kept in the book alone still differ from the folder, yet they must not be counted
    // or reported again at each run.
    QCOMPARE(encore.changements(), 0);
    QCOMPARE(banc.contenus(), dossier);
    // The kept ones changed again stay in the book alone, silently.
    banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Heure = '15:00:00' WHERE \"Libellé\" = 'Note'"));
    QCOMPARE(lectureSeule().changements(), 0);
    QCOMPARE(banc.contenus(), dossier);
    // Once the server takes writes again, what the book kept alone goes to the folder.
    const BilanMiroir ouvert = banc.synchroniser();
    // The two are the marked copy of Réunion and Note. The two others have been in the folder
    // since the first sync.
    QCOMPARE(ouvert.versDossierAjoutes, 2);
    QCOMPARE(banc.vueDossier(), banc.vueCarnet());
}

void TestMiroir::calendrierVideParLeServeur_data()
{
    QTest::addColumn<bool>("serie");         // the appointment under test: a weekly series, or a plain one
    QTest::addColumn<AvantVidage>("avant");
    QTest::addColumn<bool>("lectureSeule");
    // The server deleted one occurrence of the series (its file kept, with an
    // EXDATE), not the whole series.
    QTest::addColumn<bool>("uneOccurrence");
    QTest::addColumn<QStringList>("carnet");   // the book after, "Garage" (unchanged) deleted in every row
    QTest::addColumn<bool>("dansLeDossier");   // the one under test in the folder after, as in the book
    QTest::addColumn<QString>("conflit");      // what the report says of it (empty: nothing)

    const QString ferme = QStringLiteral("2026-12-28 08:00:00 Cabinet fermé");
    // The six days of the series as the views show them. Index 2 is 29 December, index 1 the 22nd
    // and index 3 is 5 January, the positions that the lists below replace or remove.
    const auto mardis = [](const QString &titre) {
        QStringList jours;
        for (const char *jour : {"2026-12-15", "2026-12-22", "2026-12-29", "2027-01-05", "2027-01-12", "2027-01-19"})
            jours << QStringLiteral("%1 09:30:00 %2").arg(QLatin1String(jour), titre);
        return jours;
    };
    QStringList deplacee = mardis(QStringLiteral("Réunion"));
    deplacee.replace(2, QStringLiteral("2026-12-29 11:00:00 Réunion"));
    QStringList exclue = mardis(QStringLiteral("Réunion"));
    exclue.removeAt(1);
    QStringList exclueSurLeServeur = mardis(QStringLiteral("Réunion"));
    exclueSurLeServeur.removeAt(3);
    // Pieces of the report's own wording: the first for a version sent back to the folder, the
    // second for one that stays in the book because the server takes no writes.
    const QString garde = QStringLiteral("modifié dans le carnet et supprimé du dossier");
    const QString seul = QStringLiteral("ce rendez-vous reste dans ce carnet seulement");
    const QString dentiste = QStringLiteral("2026-12-14 09:00:00 Dentiste Durand");

    QTest::newRow("inchangé") << false << AvantVidage::Rien << false << false << QStringList{ferme} << false
                              << QString();
    QTest::newRow("changé au carnet") << false << AvantVidage::Titre << false << false << QStringList{dentiste, ferme}
                                      << true << garde;
    QTest::newRow("série inchangée") << true << AvantVidage::Rien << false << false << QStringList{ferme} << false
                                     << QString();
    // A change to a single occurrence is enough to keep the whole series, which goes back to the
    // folder complete and not as one appointment at 11:00.
    QTest::newRow("série, une occurrence déplacée au carnet")
        << true << AvantVidage::OccurrenceDeplacee << false << false << deplacee + QStringList{ferme} << true << garde;
    QTest::newRow("série, une occurrence supprimée au carnet")
        << true << AvantVidage::OccurrenceSupprimee << false << false << exclue + QStringList{ferme} << true << garde;
    QTest::newRow("série, son titre changé au carnet")
        << true << AvantVidage::TitreDeLaSerie << false << false
        << mardis(QStringLiteral("Comité")) + QStringList{ferme} << true << garde;
    QTest::newRow("série inchangée, une occurrence supprimée sur le serveur")
        << true << AvantVidage::Rien << false << true << exclueSurLeServeur + QStringList{ferme} << true << QString();
    // Nothing of the book reaches a server that takes no writes from it:
    // what it changed stays in the book alone.
    QTest::newRow("lecture seule, inchangé") << false << AvantVidage::Rien << true << false << QStringList{ferme}
                                             << false << QString();
    QTest::newRow("lecture seule, changé au carnet")
        << false << AvantVidage::Titre << true << false << QStringList{dentiste, ferme} << false << seul;
    QTest::newRow("lecture seule, série inchangée") << true << AvantVidage::Rien << true << false << QStringList{ferme}
                                                    << false << QString();
    QTest::newRow("lecture seule, série, une occurrence déplacée au carnet")
        << true << AvantVidage::OccurrenceDeplacee << true << false << deplacee + QStringList{ferme} << false << seul;
    // Read-only mode stops what goes towards the server, not what comes from it: the excluded 5
    // January still leaves the book, and nothing needs reporting.
    QTest::newRow("lecture seule, série inchangée, une occurrence supprimée sur le serveur")
        << true << AvantVidage::Rien << true << true << exclueSurLeServeur + QStringList{ferme} << true << QString();
}

void TestMiroir::calendrierVideParLeServeur()
{
    QFETCH(bool, serie);
    QFETCH(AvantVidage, avant);
    QFETCH(bool, lectureSeule);
    QFETCH(bool, uneOccurrence);
    QFETCH(QStringList, carnet);
    QFETCH(bool, dansLeDossier);
    QFETCH(QString, conflit);
    // The rows append the closing notice of 28 December after the Tuesdays, where text order puts
    // it between the 22nd and the 29th.
    carnet.sort();
    Banc banc;
    preparerVidage(banc, serie, avant);
    QCOMPARE(banc.contenus().size(), 2);
    // vdirsyncer's work on the folder: every file the book knew gone, or the
    // series' rewritten with one occurrence excluded, another event in.
    const QString reunion = banc.fichierDe(QStringLiteral("Réunion"));
    // keys() is a list of its own, so files can be removed while the loop goes through it.
    for (const QString &nom : banc.contenus().keys()) {
        // For a plain appointment reunion is empty and matches no file. Garage's file is removed
        // in each row, so there is at least one real deletion to carry.
        if (uneOccurrence && nom == reunion)
            ecrire(banc.fichier(nom), contenuFichier(banc.fichier(nom)).replace("RRULE:", "EXDATE:20270105T093000\r\nRRULE:"));
        else
            QVERIFY(QFile::remove(banc.fichier(nom)));
    }
    ecrire(banc.fichier(QStringLiteral("ferme.ics")),
           evenement(QStringLiteral("ferme-1"), QStringLiteral("20261228T080000"), QStringLiteral("Cabinet fermé")));

    const auto synchroniser = [&banc, lectureSeule](bool apresVdirsyncer) {
        MiroirIcal miroir(Connexion::ouvrir(banc.carnet.chemin()), banc.dossier.path());
        miroir.lectureSeule(lectureSeule);
        // After a vdirsyncer run the missing files are the server's deletions and must be carried
        // out, even when none of the known ones is left. Without this hint the same folder would
        // look like another folder, where the sync deletes nothing and says so.
        miroir.apresVdirsyncer(apresVdirsyncer);
        return miroir.synchroniser();
    };
    const BilanMiroir bilan = synchroniser(true);
    const QString rapport = MiroirIcal::rapport(bilan);
    QVERIFY2(!rapport.contains(QStringLiteral("rien n'est supprimé")), qPrintable(rapport));
    QCOMPARE(banc.vueCarnet(), carnet);
    // A series counts as one appointment, not six. With nothing changed in the book, Garage and
    // the one under test both go, hence 2; when a change or a remaining file protects the latter,
    // only Garage is counted.
    QCOMPARE(bilan.versCarnetSupprimes, avant == AvantVidage::Rien && !uneOccurrence ? 2 : 1);
    QCOMPARE(bilan.versCarnetModifies, uneOccurrence ? 1 : 0);
    QCOMPARE(bilan.versCarnetAjoutes, 1);
    QCOMPARE(bilan.versDossierAjoutes, 0);  // a version sent back is told as a conflict
    QCOMPARE(bilan.conflits.size(), conflit.isEmpty() ? 0 : 1);
    // A search for an empty text succeeds, so for rows without a conflict it is the count above
    // that does the checking.
    QVERIFY2(rapport.contains(conflit), qPrintable(rapport));
    QCOMPARE(banc.vueDossier(),
             dansLeDossier ? carnet : QStringList{QStringLiteral("2026-12-28 08:00:00 Cabinet fermé")});
    // The closing notice is there in each row; the second file, when expected, is that of the
    // appointment under test, a series being one file.
    QCOMPARE(banc.contenus().size(), dansLeDossier ? 2 : 1);

    // The next round finds both sides as this one left them, told once.
    const QStringList lignes = banc.carnet.lignes();
    const auto contenus = banc.contenus();
    // Run without the vdirsyncer hint: the earlier run must have recorded its outcome, so that
    // this one does not take the deletions for unknown files or restore anything.
    const BilanMiroir encore = synchroniser(false);
    QVERIFY2(encore.changements() == 0, qPrintable(MiroirIcal::rapport(encore)));
    QCOMPARE(banc.carnet.lignes(), lignes);
    QCOMPARE(banc.contenus(), contenus);
}

void TestMiroir::commandeMiroirRapporteEnFrancais()
{
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    QDir(banc.dossier.path()).mkdir(QStringLiteral("vdir"));
    QProcess xol;
    // The folder is given as a relative name, so the program must start here for "vdir" to be
    // found, and for "absent" not to be.
    xol.setWorkingDirectory(banc.dossier.path());
    xol.start(QStringLiteral(XOL_ICAL),
              {QStringLiteral("--carnet"), banc.carnet.chemin(), QStringLiteral("miroir"), QStringLiteral("vdir")});
    // Also false if the program could not be started at all, so the exit code below is read from a
    // process that really ran.
    QVERIFY(xol.waitForFinished(60000));
    const QString sortie = QString::fromUtf8(xol.readAllStandardOutput());
    QCOMPARE(xol.exitCode(), 0);
    QVERIFY2(sortie.contains(QStringLiteral("Vers le dossier : 1 fichier(s) ajouté(s)")), qPrintable(sortie));
    QCOMPARE(QDir(banc.fichier(QStringLiteral("vdir"))).entryList(QDir::Files).size(), 1);

    // The same object can be started again because the first run has finished and its output has
    // been read.
    xol.start(QStringLiteral(XOL_ICAL),
              {QStringLiteral("--carnet"), banc.carnet.chemin(), QStringLiteral("miroir"), QStringLiteral("absent")});
    QVERIFY(xol.waitForFinished(60000));
    // A failed sync must be visible to a script: status 1, with the reason on the error stream
    // rather than among the report's lines.
    QCOMPARE(xol.exitCode(), 1);
    QVERIFY(QString::fromUtf8(xol.readAllStandardError()).contains(QStringLiteral("introuvable")));
}


// A phone's event, with what Xol does not edit: each revision made in the
// book raises SEQUENCE by one from the last file written, a change of place
// alone raises nothing, and the alarm and attendee stay through all of it.
void TestMiroir::revisionsDUnEvenementGarde()
{
    Banc banc;
    ecrire(banc.fichier(QStringLiteral("telephone.ics")),
           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telephone//FR\r\nBEGIN:VEVENT\r\nUID:tel-1\r\n"
           "DTSTAMP:20261201T000000Z\r\nSEQUENCE:4\r\nDTSTART:20261216T090000Z\r\nDTEND:20261216T093000Z\r\n"
           "SUMMARY:Kiné\r\nLOCATION:Cabinet\r\nATTENDEE;CN=Léa;PARTSTAT=ACCEPTED:mailto:lea@example.com\r\n"
           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Kiné\r\nEND:VALARM\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n");
    banc.synchroniser();
    const QString nom = banc.fichierDe(QStringLiteral("Kiné"));
    QVERIFY(!nom.isEmpty());
    const auto lignesDe = [&banc, &nom] {
        QByteArray texte = contenuFichier(banc.fichier(nom));
        // Long content lines are folded in iCalendar with a line end and a blank; joining them
        // first lets the ATTENDEE line be compared whole. Splitting on the line feed leaves a
        // carriage return at each end, which trimmed() removes later.
        return texte.replace("\r\n ", "").split('\n');
    };
    const auto avec = [](const QList<QByteArray> &lignes, const QByteArray &debut) {
        QList<QByteArray> trouvees;
        // Every matching line is collected, not the first. Comparing with a list of one therefore
        // also proves that a rewrite has not left an old SEQUENCE or TRIGGER beside the new one.
        for (const QByteArray &l : lignes)
            if (l.startsWith(debut))
                trouvees << l.trimmed();
        return trouvees;
    };
    // The steps build on each other, in this order: the phone's 4 becomes 5 with the new time,
    // stays 5 when the place changes, then becomes 6 with the next time. The statements need no
    // WHERE, as the book holds this one appointment.
    const struct {
        const char *sql;
        const char *sequence;
        const char *debut;
    } revisions[] = {
        {"UPDATE RendezVous SET Heure = '11:00:00'", "SEQUENCE:5", "DTSTART:20261216T110000Z"},
        {"UPDATE RendezVous SET \"Lieu du rendez-vous\" = 'Salle 2'", "SEQUENCE:5", "DTSTART:20261216T110000Z"},
        {"UPDATE RendezVous SET Heure = '12:00:00'", "SEQUENCE:6", "DTSTART:20261216T120000Z"},
    };
    for (const auto &revision : revisions) {
        banc.carnet.executer(QString::fromUtf8(revision.sql));
        banc.synchroniser();
        const QList<QByteArray> lignes = lignesDe();
        QCOMPARE(avec(lignes, "SEQUENCE"), QList<QByteArray>{revision.sequence});
        QCOMPARE(avec(lignes, "DTSTART"), QList<QByteArray>{revision.debut});
        QCOMPARE(avec(lignes, "TRIGGER"), QList<QByteArray>{"TRIGGER:-PT15M"});
        QCOMPARE(avec(lignes, "ATTENDEE"), QList<QByteArray>{"ATTENDEE;CN=Léa;PARTSTAT=ACCEPTED:mailto:lea@example.com"});
    }
    // SEQUENCE did not move for the change of place, so this checks that the place was written all
    // the same, and that the later change of time kept it.
    QCOMPARE(avec(lignesDe(), "LOCATION"), QList<QByteArray>{"LOCATION:Salle 2"});
    verifierStable(banc);
}

void TestMiroir::serieEcriteUneFoisNonSesOccurrences()
{
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    preparerSerie(banc, ChangementSerie::ExclusionCarnet);
    banc.carnet.executer(QStringLiteral("INSERT INTO RendezVous (Date, Heure, \"Libellé\") "
                                        "VALUES ('2027-01-06', '10:00:00', 'Garage')"));
    banc.synchroniser();
    // One file for the meeting (its rule, its exclusion), one each for the others.
    QCOMPARE(banc.contenus().size(), 3);
    QCOMPARE(fichiersRepetes(banc), 1);
    const QByteArray reunion = contenuFichier(banc.fichier(banc.fichierDe(QStringLiteral("Réunion"))));
    // The rule keeps COUNT=6 although five occurrences remain: the count covers the excluded day
    // too, so lowering it would also drop 19 January.
    QVERIFY(reunion.contains("RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=6\r\n"));
    // A series of the book's time is written in the machine's zone: UTC here.
    QVERIFY(reunion.contains("EXDATE:20261222T093000Z\r\n"));
    // One event for the series: an excluded day needs no VEVENT of its own, and the other
    // occurrences follow from the rule.
    QCOMPARE(reunion.count("BEGIN:VEVENT"), 1);
    QCOMPARE(banc.vueDossier(), banc.vueCarnet());
    // Dentiste, the five Tuesdays left, and Garage.
    QCOMPARE(banc.vueCarnet().size(), 7);
    verifierStable(banc);

    // A second book through the same folder: the series, not six appointments.
    CarnetTest autre;
    MiroirIcal(Connexion::ouvrir(autre.chemin()), banc.dossier.path()).synchroniser();
    QCOMPARE(autre.lignes().size(), 7);
    const std::shared_ptr<Connexion> connexion = Connexion::ouvrir(autre.chemin());
    QSqlQuery compter = connexion->preparer(QStringLiteral("SELECT count(*) FROM Series"));
    Connexion::executer(compter);
    QVERIFY(compter.next());
    // Seven rows could also come from seven plain appointments, so the second book is asked
    // directly whether it holds one series.
    QCOMPARE(compter.value(0).toInt(), 1);
}

void TestMiroir::serieDUnCote_data()
{
    QTest::addColumn<ChangementSerie>("changement");
    QTest::addColumn<QStringList>("presents");  // on both sides, after
    QTest::addColumn<QStringList>("absents");
    QTest::addColumn<int>("fichiers");          // files holding a rule

    const QString mardi22 = QStringLiteral("2026-12-22 09:30:00 Réunion");
    QTest::newRow("exclusion au carnet") << ChangementSerie::ExclusionCarnet << QStringList{}
                                         << QStringList{mardi22} << 1;
    // The moved day must show at its new time and not at the old one, and the neighbouring 22
    // December proves that the move did not spread to the rest.
    QTest::newRow("déplacement au carnet")
        << ChangementSerie::DeplacementCarnet << QStringList{"2026-12-29 11:00:00 Réunion", mardi22}
        << QStringList{"2026-12-29 09:30:00 Réunion"} << 1;
    QTest::newRow("nouveau déplacement au carnet")
        << ChangementSerie::NouveauDeplacementCarnet << QStringList{"2026-12-29 12:00:00 Réunion", mardi22}
        << QStringList{"2026-12-29 11:00:00 Réunion", "2026-12-29 09:30:00 Réunion"} << 1;
    QTest::newRow("titre changé au carnet") << ChangementSerie::TitreCarnet
                                            << QStringList{"2026-12-15 09:30:00 Comité", "2027-01-19 09:30:00 Comité"}
                                            << QStringList{mardi22} << 1;
    // No file holds a rule any more. Dentiste's file stays, but it repeats nothing.
    QTest::newRow("série supprimée du carnet") << ChangementSerie::SuppressionCarnet << QStringList{}
                                               << QStringList{mardi22} << 0;
    QTest::newRow("exclusion au dossier") << ChangementSerie::ExclusionDossier << QStringList{mardi22}
                                          << QStringList{"2027-01-05 09:30:00 Réunion"} << 1;
    QTest::newRow("déplacement au dossier")
        << ChangementSerie::DeplacementDossier << QStringList{"2027-01-12 14:00:00 Réunion déplacée", mardi22}
        << QStringList{"2027-01-12 09:30:00 Réunion"} << 1;
    QTest::newRow("titre changé au dossier") << ChangementSerie::TitreDossier
                                             << QStringList{"2026-12-15 09:30:00 Comité", "2027-01-19 09:30:00 Comité"}
                                             << QStringList{mardi22} << 1;
    QTest::newRow("série supprimée du dossier") << ChangementSerie::SuppressionDossier << QStringList{}
                                                << QStringList{mardi22} << 0;
    // Both kept: the book's series as it is, the folder's beside it, marked.
    QTest::newRow("conflit sur une série")
        << ChangementSerie::DeplacementCarnetTitreDossier
        << QStringList{"2026-12-29 11:00:00 Réunion", mardi22, "2026-12-22 09:30:00 Comité (conflit)",
                       "2026-12-29 09:30:00 Comité (conflit)"}
        << QStringList{"2026-12-22 09:30:00 Comité"} << 2;
}

void TestMiroir::serieDUnCote()
{
    QFETCH(ChangementSerie, changement);
    QFETCH(QStringList, presents);
    QFETCH(QStringList, absents);
    QFETCH(int, fichiers);
    Banc banc;
    banc.carnet.ajouter({QStringLiteral("2026-12-14"), QStringLiteral("09:00:00"), QStringLiteral("Dentiste")});
    preparerSerie(banc, changement);
    const BilanMiroir bilan = banc.synchroniser();
    QVERIFY2(bilan.ignores.isEmpty(), qPrintable(MiroirIcal::rapport(bilan)));
    QCOMPARE(bilan.conflits.size(), changement == ChangementSerie::DeplacementCarnetTitreDossier ? 1 : 0);
    // The whole views are compared, so the lists of present and absent lines need name only what
    // is special to each row.
    const QStringList carnet = banc.vueCarnet();
    QCOMPARE(banc.vueDossier(), carnet);
    for (const QString &present : presents)
        QVERIFY2(carnet.contains(present), qPrintable(present + QStringLiteral(" manque : ") + carnet.join(", ")));
    for (const QString &absent : absents)
        QVERIFY2(!carnet.contains(absent), qPrintable(absent));
    QCOMPARE(fichiersRepetes(banc), fichiers);
    // Nothing doubled: the Dentist, and six Tuesdays at most a series.
    QVERIFY(carnet.size() <= 1 + 6 * fichiers);
    verifierStable(banc);

    // The folder alone gives a second book the same days.
    CarnetTest autre;
    // The second book has no memory of the first syncs. If the files gave a different result to a
    // newcomer, the agreement above would rest on the first book's notes and not on the folder's
    // content.
    MiroirIcal(Connexion::ouvrir(autre.chemin()), banc.dossier.path()).synchroniser();
    QStringList vueAutre;
    for (const QString &ligne : autre.lignes())
        vueAutre << ligne.split(QLatin1Char('|')).mid(0, 3).join(QLatin1Char(' '));
    vueAutre.sort();
    QCOMPARE(vueAutre, carnet);
}

void TestMiroir::serieVenueDAilleursAvecSonFuseau()
{
    // A phone's weekly meeting at 09:30 in Paris, with an exclusion and a
    // moved occurrence: the book (here on UTC) holds it at 08:30 in winter,
    // 07:30 in summer, and gives the phone's file back untouched.
    Banc banc;
    // The rule gives 16, 23 and 30 March, then 6 and 13 April, the last being allowed by UNTIL.
    // The 23rd is excluded and 6 April is replaced by an event on the 7th, which leaves four
    // appointments.
    const QByteArray telephone =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Autre//Agenda//FR\r\n"
        "BEGIN:VEVENT\r\nUID:hebdo-1\r\nDTSTAMP:20261201T000000Z\r\n"
        "DTSTART;TZID=Europe/Paris:20270316T093000\r\nDTEND;TZID=Europe/Paris:20270316T103000\r\n"
        "RRULE:FREQ=WEEKLY;UNTIL=20270413T235959Z\r\nEXDATE;TZID=Europe/Paris:20270323T093000\r\n"
        "SUMMARY:Hebdo\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:hebdo-1\r\nDTSTAMP:20261201T000000Z\r\n"
        "RECURRENCE-ID;TZID=Europe/Paris:20270406T093000\r\nDTSTART:20270407T120000Z\r\n"
        "SUMMARY:Hebdo (mercredi)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ecrire(banc.fichier(QStringLiteral("hebdo.ics")), telephone);
    const BilanMiroir bilan = banc.synchroniser();
    // The rule, its exclusion and its moved day arrive as one addition.
    QVERIFY2(bilan.ignores.isEmpty() && bilan.versCarnetAjoutes == 1, qPrintable(MiroirIcal::rapport(bilan)));
    // Paris is one hour ahead of UTC on 16 March and two from 28 March, so 09:30 there becomes
    // 08:30, then 07:30. The moved occurrence is already given in UTC and stays at 12:00.
    QCOMPARE(banc.vueCarnet(), QStringList({"2027-03-16 08:30:00 Hebdo", "2027-03-30 07:30:00 Hebdo",
                                            "2027-04-07 12:00:00 Hebdo (mercredi)", "2027-04-13 07:30:00 Hebdo"}));
    // Reading a file must not lead to rewriting it in Xol's own form: the bytes are the phone's
    // until something changes in the book.
    QCOMPARE(contenuFichier(banc.fichier(QStringLiteral("hebdo.ics"))), telephone);
    verifierStable(banc);

    // A change in the book goes back as the rule and its zone, not as UTC rows.
    banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous WHERE Date = '2027-03-30'"));
    banc.synchroniser();
    const QByteArray retour = contenuFichier(banc.fichier(QStringLiteral("hebdo.ics")));
    QVERIFY2(retour.contains("DTSTART;TZID=Europe/Paris:20270316T093000\r\n"), retour.constData());
    // The phone's file names the zone without describing it; the one written back includes the
    // description that TZID refers to.
    QVERIFY(retour.contains("BEGIN:VTIMEZONE\r\n"));
    QVERIFY(retour.contains("EXDATE;TZID=Europe/Paris:20270323T093000\r\n"));
    // The row deleted stood at 07:30 in the book, and its exclusion is written as 09:30 in the
    // rule's zone. The next check wants the phone's own exception for 6 April kept as well.
    QVERIFY(retour.contains("EXDATE;TZID=Europe/Paris:20270330T093000\r\n"));
    QVERIFY(retour.contains("RECURRENCE-ID;TZID=Europe/Paris:20270406T093000\r\n"));
    QCOMPARE(banc.vueDossier(), banc.vueCarnet());
    verifierStable(banc);
}
void TestMiroir::fichiersDOccurrencesDUnAncienMiroirRemplaces()
{
    // An earlier miroir wrote each occurrence of a series as an event of its
    // own (its UID the series', "#", a moment): the rows seen as plain ones.
    Banc banc;
    Repetition::Regle regle;
    regle.rrule = "FREQ=DAILY;COUNT=4";
    regle.jour = QDate(2026, 12, 15);
    regle.heure = QTime(8, 0);
    SeriesCarnet(Connexion::ouvrir(banc.carnet.chemin()))
        .creer(regle, {QStringLiteral("Café"), {}, {}, {}}, QDate(2026, 12, 14));
    // The rows are detached before the series is deleted, so that they remain as four plain
    // appointments. In the other order they would be expected to go with it.
    banc.carnet.executer(QStringLiteral("UPDATE RendezVous SET Serie = NULL"));
    banc.carnet.executer(QStringLiteral("DELETE FROM Series"));
    banc.synchroniser();
    QCOMPARE(banc.contenus().size(), 4);
    // The book is emptied and given a real series for the same four days, while the folder still
    // holds the four separate files.
    banc.carnet.executer(QStringLiteral("DELETE FROM RendezVous"));
    SeriesCarnet(Connexion::ouvrir(banc.carnet.chemin()))
        .creer(regle, {QStringLiteral("Café"), {}, {}, {}}, QDate(2026, 12, 14));

    const BilanMiroir bilan = banc.synchroniser();
    // The four old files must go in the same run that writes the series. Left there, they would
    // come back into the book as four more appointments beside it.
    QCOMPARE(bilan.versDossierSupprimes, 4);
    QCOMPARE(bilan.versDossierAjoutes, 1);
    QCOMPARE(banc.contenus().size(), 1);
    QCOMPARE(fichiersRepetes(banc), 1);
    QCOMPARE(banc.vueDossier(), banc.vueCarnet());
    QCOMPARE(banc.vueCarnet().size(), 4);
    verifierStable(banc);
}

// Expands to a main() with a QCoreApplication, so the tests need no display. The methods defined
// below it are still part of the run, since the class already declares them as slots.
QTEST_GUILESS_MAIN(TestMiroir)
void TestMiroir::serieDuDossierJusquALHorizonDuJour_data()
{
    QTest::addColumn<QDate>("jour");  // the program's day, far from the machine's
    QTest::newRow("vingt ans plus tard") << QDate(2046, 3, 6);
    QTest::newRow("vingt ans plus tôt") << QDate(2006, 3, 7);
}

// A series that another program put in the folder, with no end, is made in
// the book up to two years from the program's day, not the machine's.
void TestMiroir::serieDuDossierJusquALHorizonDuJour()
{
    QFETCH(QDate, jour);
    // The date is set for the length of this test and reset by the destructor. A failing QVERIFY
    // returns early, so a plain call at the end could be skipped and leave later tests on the
    // wrong day.
    struct JourFixe {
        explicit JourFixe(const QDate &jour) { HorlogeTest::fixerDateReelle(jour); }
        ~JourFixe() { HorlogeTest::fixerDateReelle({}); }
    } jourFixe(jour);
    // Made after jourFixe, so the book is opened under the chosen date, and destroyed before the
    // date is reset.
    Banc banc;
    // For the first row the start reads 20460306T093000. The rule has neither COUNT nor UNTIL, so
    // only the sync's own horizon can end it.
    ecrire(banc.fichier(QStringLiteral("hebdo.ics")),
           evenement(QStringLiteral("hebdo-1"), jour.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T093000"),
                     QStringLiteral("Hebdomadaire"))
               .replace("DTEND", "RRULE:FREQ=WEEKLY\r\nDTEND"));
    const BilanMiroir bilan = banc.synchroniser();
    QVERIFY2(bilan.ignores.isEmpty(), qPrintable(MiroirIcal::rapport(bilan)));
    const QStringList carnet = banc.vueCarnet();
    // last() on an empty list is not allowed, so this must come before the lines that use it.
    QVERIFY(!carnet.isEmpty());
    const QDate horizon = SeriesCarnet::horizon(jour);
    // The view's first ten characters are the ISO date, and its sorting makes the last line the
    // latest occurrence.
    const QDate derniere = QDate::fromString(carnet.last().left(10), Qt::ISODate);
    // Exactly one date of a weekly series falls in the seven days that end at the horizon. An
    // earlier last date means the series stopped too soon, a later one that it ran past the limit.
    QVERIFY2(derniere <= horizon && derniere > horizon.addDays(-7), qPrintable(carnet.last()));
    // Both ends count: an occurrence 14 days after the first is the third, 14 / 7 + 1. A week left
    // out or doubled on the way would change the number.
    QCOMPARE(carnet.size(), jour.daysTo(derniere) / 7 + 1);
}

#include "test_miroir.moc"
