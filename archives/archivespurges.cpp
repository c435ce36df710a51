// SPDX-License-Identifier: GPL-3.0-or-later
#include "archives/archivespurges.h"
#include "store/champs.h"

#include "archives/archivepurge.h"
#include "ical/lectureical.h"
#include "serie/seriescarnet.h"
#include "store/ecriturerendezvous.h"
#include "store/erreur.h"
#include "store/horloge.h"
#include "store/instruction.h"
#include "store/raisonsysteme.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace ArchivesPurges {

namespace {

// The six fields an archive keeps, found again in the book by the UID.
const LectureRendezVous &lectureChamps()
{
    static const LectureRendezVous lecture{ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    return lecture;
}

const EcritureRendezVous &ajout()
{
    static const auto ecriture = EcritureRendezVous::ajout({ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone,
                                                            ColRemarque, ChampUid, ChampSerie, ChampOccurrence,
                                                            ChampDuree});
    return ecriture;
}

const QByteArray SqlSerie = "SELECT Id, Fuseau, "
                            + LectureRendezVous{ColLibelle, ColLieu, ColTelephone, ColRemarque}.liste()
                            + " FROM Series WHERE Uid = ?";

// An occurrence of a repeating appointment is archived under its series' UID,
// '#' and its moment by the rule: the series it came from, when the book
// still has it, and that moment.
struct SerieDOrigine {
    qint64 cle = 0;
    QByteArray occurrence;
    // The occurrence differed from what its series makes: changed alone.
    bool changee = false;
};

// serie: SqlSerie, prepared once for the whole archive.
SerieDOrigine serieDOrigine(Instruction &serie, const RendezVous &r)
{
    SerieDOrigine origine;
    const qsizetype diese = r.uid.lastIndexOf(QLatin1Char('#'));
    if (diese <= 0)
        return origine;
    serie.lier(1, r.uid.left(diese).toUtf8());
    if (!serie.etape())
        return origine;
    origine.cle = serie.entier(0);
    origine.occurrence = r.uid.mid(diese + 1).toUtf8();
    // Its texts, and for a series of the book's own time its day and time,
    // against the series'.
    const QString textes[] = {r.libelle, r.lieu, r.telephone, r.remarque};
    for (int i = 0; i < 4; ++i)
        if (textes[i] != serie.chaine(2 + i) || textes[i].isNull() != (serie.texte(2 + i) == nullptr))
            origine.changee = true;
    if (!serie.texte(1) && r.jour.isValid()) {
        const QByteArray moment = r.jour.toString(QStringLiteral("yyyyMMdd")).toLatin1()
            + (r.heure.isValid() ? "T" + r.heure.toString(QStringLiteral("HHmmss")).toLatin1() : QByteArray());
        if (moment != origine.occurrence)
            origine.changee = true;
    }
    serie.reinitialiser();
    return origine;
}

// A TEXT value of iCalendar as written: its escapes undone.
QString sansEchappement(const QByteArray &valeur)
{
    QByteArray texte;
    texte.reserve(valeur.size());
    for (qsizetype i = 0; i < valeur.size(); ++i) {
        if (valeur[i] == '\\' && i + 1 < valeur.size()) {
            const char c = valeur[++i];
            texte += (c == 'n' || c == 'N') ? '\n' : c;
        } else {
            texte += valeur[i];
        }
    }
    return QString::fromUtf8(texte);
}

// The archived appointment as the book stores it: a day-long one without a time.
RendezVous commeStocke(const RendezVousIcal &r)
{
    RendezVous rendezVous = r;
    if (r.journee)
        rendezVous.heure = QTime();
    return rendezVous;
}

bool memesChamps(const RendezVous &a, const RendezVous &b)
{
    for (int c = 0; c < NbColonnes; ++c) {
        const QString ta = a.texte(Colonne(c)), tb = b.texte(Colonne(c));
        if (ta.isNull() != tb.isNull() || ta != tb)
            return false;
    }
    return true;
}

// One archive put back, inside the caller's transaction: its statements
// prepared once, and what it did counted in the report.
class Restauration
{
public:
    Restauration(Connexion &connexion, Bilan &bilan)
        : m_bilan(bilan),
          m_chercher(connexion.brut(), lectureChamps().selection("RendezVous", "WHERE Uid = ?")),
          m_ajouter(connexion.brut(), ajout().texte()),
          m_serie(connexion.brut(), SqlSerie),
          m_levee(connexion.brut(), "DELETE FROM \"Exceptions des séries\" WHERE Serie = ? AND Occurrence = ?"),
          m_changee(connexion.brut(),
                    "UPDATE \"Exceptions des séries\" SET Supprimee = 0 WHERE Serie = ? AND Occurrence = ?")
    {
    }

    // One archived appointment: left as it is when the book has it; an
    // occurrence whose series is not in the book waits for the archive's
    // series; any other goes back.
    void remettre(const RendezVousIcal &r)
    {
        const RendezVous garde = commeStocke(r);
        if (dansLeCarnet(r, garde))
            return;
        const SerieDOrigine origine = serieDOrigine(m_serie, garde);
        if (m_attendre && !origine.cle && r.uid.lastIndexOf(QLatin1Char('#')) > 0) {
            m_enAttente << r;
            return;
        }
        ajouter(r, garde, origine);
        if (origine.cle)
            rendreASaSerie(origine);
        ++m_bilan.remis;
    }

    // The archive's series are back: what waited for one that did not come
    // goes in as a plain appointment.
    void remettreEnAttente()
    {
        m_attendre = false;
        for (const RendezVousIcal &r : std::as_const(m_enAttente))
            remettre(r);
    }

private:
    // Found by its UID: counted as there already, or as changed since.
    bool dansLeCarnet(const RendezVousIcal &r, const RendezVous &garde)
    {
        m_chercher.lier(1, r.uid.toUtf8());
        if (!m_chercher.etape())
            return false;
        const RendezVous dans = lectureChamps().lire(m_chercher);
        m_chercher.reinitialiser();
        if (memesChamps(dans, garde)) {
            ++m_bilan.dejaLa;
        } else {
            m_bilan.modifies << QStringLiteral("%1 %2 « %3 »")
                                    .arg(r.jour.toString(QStringLiteral("dd/MM/yyyy")),
                                         r.journee ? QString() : r.heure.toString(QStringLiteral("HH:mm")),
                                         r.libelle);
        }
        return true;
    }

    void ajouter(const RendezVousIcal &, const RendezVous &garde, const SerieDOrigine &origine)
    {
        RendezVous remis = garde;
        remis.serie = origine.cle;
        remis.occurrence = origine.cle ? origine.occurrence : QByteArray();
        ajout().ecrire(m_ajouter, remis);
    }

    // Back in its series: the purge's deletion no longer excludes it; one
    // changed alone stays so, for a change to the whole series to pass by.
    void rendreASaSerie(const SerieDOrigine &origine)
    {
        Instruction &exception = origine.changee ? m_changee : m_levee;
        exception.lier(1, origine.cle);
        exception.lier(2, origine.occurrence);
        exception.etape();
    }

    Bilan &m_bilan;
    Instruction m_chercher;
    Instruction m_ajouter;
    Instruction m_serie;     // SqlSerie
    Instruction m_levee;     // the occurrence's exception lifted
    Instruction m_changee;   // the exception kept, as a change alone
    QList<RendezVousIcal> m_enAttente;
    bool m_attendre = true;
};

} // namespace

Archive lire(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("« %1 » ne peut pas être lu : %2").arg(chemin, raisonFichier(chemin, errno)));
    Archive archive;
    archive.chemin = QFileInfo(chemin).absoluteFilePath();
    archive.moment = QDateTime::fromString(QFileInfo(chemin).fileName().left(19),
                                           QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // The header's lines, unfolded, up to the first event; then the events counted.
    QByteArray ligne;
    const auto noter = [&archive](const QByteArray &entiere) {
        const qsizetype deuxPoints = entiere.indexOf(':');
        const QByteArray nom = entiere.left(deuxPoints);
        if (nom == ArchivePurge::ProprieteCarnet)
            archive.carnet = sansEchappement(entiere.mid(deuxPoints + 1));
        else if (nom == ArchivePurge::ProprietePurge)
            archive.purge = sansEchappement(entiere.mid(deuxPoints + 1));
    };
    bool entete = true;
    bool evenement = false;
    while (!fichier.atEnd()) {
        QByteArray lue = fichier.readLine();
        while (lue.endsWith('\n') || lue.endsWith('\r'))
            lue.chop(1);
        if (entete && lue.startsWith(' ')) {
            ligne += lue.mid(1);
            continue;
        }
        if (entete)
            noter(ligne);
        ligne = lue;
        if (lue == "BEGIN:VEVENT") {
            entete = false;
            evenement = true;
            ++archive.nombre;
        } else if (lue == "END:VEVENT") {
            evenement = false;
        } else if (evenement && lue.startsWith("RRULE:")) {
            --archive.nombre;  // a series, not one appointment (a zone's rules are no event's)
        }
    }
    if (entete)
        noter(ligne);
    return archive;
}

QList<Archive> lister(const QString &dossier)
{
    QList<Archive> archives;
    const auto fichiers = QDir(dossier).entryInfoList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fichier : fichiers) {
        try {
            Archive archive = lire(fichier.absoluteFilePath());
            if (archive.moment.isValid() && !archive.carnet.isEmpty())
                archives << archive;
        } catch (const Erreur &) {
            // Unreadable: not listed.
        }
    }
    // Newest first; two of one second by their names.
    std::sort(archives.begin(), archives.end(), [](const Archive &a, const Archive &b) {
        return a.moment != b.moment ? a.moment > b.moment : a.chemin > b.chemin;
    });
    return archives;
}

Bilan restaurer(Connexion &connexion, const QString &archive)
{
    Bilan bilan;
    bilan.archive = archive;
    LectureIcal lecture(Horloge::aujourdhui());
    Connexion::Transaction transaction(connexion);
    Restauration restauration(connexion, bilan);
    // A series the purge took whole comes after its occurrences: those wait
    // for it, and go in as plain appointments when it does not come.
    QList<SerieIcal> series;
    lecture.recevoirSeries([&series](const SerieIcal &s) { series << s; });
    lecture.lire(archive, [&restauration](const RendezVousIcal &r) { restauration.remettre(r); });
    const QDate horizon = SeriesCarnet::horizon(Horloge::aujourdhui());
    for (const SerieIcal &s : std::as_const(series))
        if (SeriesCarnet::remettre(connexion, s, horizon))
            ++bilan.series;
    restauration.remettreEnAttente();
    transaction.valider();
    bilan.remarques = lecture.remarques();
    return bilan;
}

QString rapport(const Bilan &bilan)
{
    QStringList lignes;
    lignes << QStringLiteral("%1 rendez-vous remis dans le carnet, %2 déjà présent(s).")
                  .arg(bilan.remis)
                  .arg(bilan.dejaLa);
    if (bilan.series > 0)
        lignes << QStringLiteral("%1 série(s) de rendez-vous répétés remise(s) dans le carnet.").arg(bilan.series);
    if (!bilan.modifies.isEmpty()) {
        lignes << QStringLiteral("%1 rendez-vous modifié(s) depuis la suppression, gardé(s) tel(s) quel(s) :")
                      .arg(bilan.modifies.size());
        for (const QString &m : bilan.modifies)
            lignes << QStringLiteral("  ") + m;
    }
    lignes << bilan.remarques;
    return lignes.join(QLatin1Char('\n'));
}

namespace {

bool memeFichier(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.absoluteFilePath() == fb.absoluteFilePath()
           || (fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath());
}

} // namespace

QList<Archive> duCarnet(const QString &dossier, const QString &carnet)
{
    QList<Archive> archives = lister(dossier);
    archives.removeIf([&carnet](const Archive &a) { return !memeFichier(a.carnet, carnet); });
    return archives;
}

Bilan annulerPurge(Connexion &connexion, const QString &archive, const SuiviRestauration &suivi)
{
    QString chemin = archive;
    if (chemin.isEmpty()) {
        const QList<Archive> archives = duCarnet(ArchivePurge::dossier(), connexion.chemin());
        if (archives.isEmpty())
            throw Erreur(Erreur::FichierIntrouvable,
                         QStringLiteral("Aucune archive de ce carnet dans %1.").arg(ArchivePurge::dossier()));
        chemin = archives.first().chemin;
    }
    const Archive lue = lire(chemin);
    if (!lue.carnet.isEmpty() && !memeFichier(lue.carnet, connexion.chemin()))
        throw Erreur(Erreur::FichierIntrouvable,
                     QStringLiteral("L'archive « %1 » vient du carnet « %2 » : rien n'est restauré.")
                         .arg(QFileInfo(chemin).fileName(), lue.carnet));
    if (suivi)
        suivi(QStringLiteral("Restauration de « %1 » (%2)…").arg(lue.purge, QFileInfo(chemin).fileName()));
    const Bilan bilan = restaurer(connexion, chemin);
    if (suivi)
        suivi(QFileInfo(chemin).fileName() + QStringLiteral(" : ") + rapport(bilan));
    return bilan;
}

} // namespace ArchivesPurges
