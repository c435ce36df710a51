// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/carnetmiroir.h"

#include "ical/exportical.h"
#include "ical/importical.h"
#include "ical/origineical.h"
#include "serie/seriescarnet.h"
#include "store/champs.h"
#include "store/instruction.h"
#include "store/connexion.h"
#include "store/ecriturerendezvous.h"
#include "store/horloge.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QMap>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Plain appointments; a series' occurrences go with their series.
const LectureRendezVous LectureTout{ChampUid,     ColDate,      ColHeure,  ColLibelle,
                                    ColLieu,      ColTelephone, ColRemarque, ChampDuree};
// In SQL a NULL compared with NOT IN gives neither true nor false, so appointments outside any
// series need the IS NULL test to be read at all. A row whose Serie no longer matches a series is
// read as a plain one.
const QByteArray SqlLireTout =
    LectureTout.selection("RendezVous", "WHERE Serie IS NULL OR Serie NOT IN (SELECT Id FROM Series)");
const char *const SqlLesSeries = "SELECT Uid FROM Series";
const LectureRendezVous LectureChangee(
    {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampOccurrence, ChampDuree}, "r");
// Takes only occurrences that have an exception row with Supprimee = 0 and still a row of their
// own: those that simply follow the rule are left out, and so are the deleted ones.
const QByteArray SqlChangees = LectureChangee.selection(
    "RendezVous r", "JOIN \"Exceptions des séries\" e ON e.Serie = r.Serie AND e.Occurrence = r.Occurrence "
                    "WHERE r.Serie = ? AND e.Supprimee = 0 ORDER BY r.Occurrence");
const QString SqlSupprimerSerie = QStringLiteral("DELETE FROM Series WHERE Uid = ?");
// One appointment's six fields and identity, by its UID.
const LectureRendezVous &lectureUn()
{
    static const LectureRendezVous lecture{ChampUid,     ColDate,     ColHeure,   ColLibelle, ColLieu,
                                           ColTelephone, ColRemarque, ChampDuree, ChampFuseau};
    return lecture;
}
const EcritureRendezVous Ajouter = EcritureRendezVous::ajout(
    {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampUid, ChampDuree, ChampFuseau});
const EcritureRendezVous Modifier = EcritureRendezVous::modification(
    {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampDuree, ChampFuseau}, {ChampUid});
const QString SqlSupprimer = QStringLiteral("DELETE FROM RendezVous WHERE Uid = ?");

// From the book's own texts (a null text: none): a day-long event comes back
// at midnight, and libical drops the blanks that end a text (the entry
// window's one-space telephone comes back empty), so neither tells two
// versions apart.
QByteArray empreinteBrute(const char *date, const char *heure, const std::array<const char *, 4> &textes,
                          int duree)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto ajouter = [&h](const char *texte) {
        if (!texte) {
            // A null text adds the byte 1 where an empty one adds nothing, so the two give
            // different fingerprints.
            h.addData(QByteArrayView("\x01", 1));
        } else {
            // Only spaces and tabs at the end go: "Paris \t" counts as "Paris", and a lone space
            // as an empty text.
            std::size_t n = std::strlen(texte);
            while (n > 0 && (texte[n - 1] == ' ' || texte[n - 1] == '\t'))
                --n;
            h.addData(QByteArrayView(texte, qsizetype(n)));
        }
        // Closes each field, so that "ab" then "c" does not hash like "a" then "bc".
        h.addData(QByteArrayView("\x1f", 1));
    };
    ajouter(date);
    ajouter(heure ? heure : "00:00:00");
    for (const char *texte : textes)
        ajouter(texte);
    // The one hour every appointment had before lengths were kept adds
    // nothing: a book's fingerprints noted then still hold.
    if (duree != RendezVous::DureeDefaut)
        ajouter(QByteArray::number(duree).constData());
    return h.result();
}

int dureeDe(const char *texte)
{
    // No length stands for the default one, so such an appointment hashes like one that states the
    // default.
    return texte ? std::atoi(texte) : RendezVous::DureeDefaut;
}

} // namespace

RendezVousIcal EvenementMiroir::premier() const
{
    // A copy: for a series the identity and texts are laid over it, and rendezVous itself stays as
    // it was.
    RendezVousIcal r = rendezVous;
    if (serie) {
        r.uid = serie->uid;
        serie->textes.mettreDans(r);
    }
    return r;
}

void EvenementMiroir::changerChacun(const std::function<void(RendezVousIcal &)> &changer)
{
    if (serie) {
        RendezVousIcal r = premier();
        changer(r);
        // Of what changer does to a series' first occurrence only the texts are kept; a new day or
        // UID set there is lost with the local copy. renommer() is the way to change the identity.
        serie->textes = TextesSerie::de(r);
    } else {
        changer(rendezVous);
    }
    for (RendezVousIcal &changee : changees)
        changer(changee);
}

void EvenementMiroir::renommer(const QString &uid)
{
    // Copied before the next line: uid() returns a reference to the very string about to be
    // overwritten, and the origins below still need the old value.
    const QString ancien = this->uid();
    (serie ? serie->uid : rendezVous.uid) = uid;
    // Done for a series too, since serie() keeps the series' own origin in rendezVous.
    rendezVous.origine = OrigineIcal::renommer(rendezVous.origine, ancien, uid);
    for (RendezVousIcal &changee : changees) {
        changee.uid = uid;
        changee.uidSerie = uid;
        changee.origine = OrigineIcal::renommer(changee.origine, ancien, uid);
    }
}

CarnetMiroir::CarnetMiroir(std::shared_ptr<Connexion> connexion)
    : m_connexion(std::move(connexion))
{
}

QByteArray CarnetMiroir::empreinte(const RendezVousIcal &r)
{
    // Day and time must be spelled as lire() gets them from the book, or one appointment would
    // have two fingerprints. The byte arrays are named because empreinteBrute() takes bare
    // pointers into them.
    const QByteArray date = r.jour.toString(Qt::ISODate).toUtf8();
    const QByteArray heure = r.heure.isValid() ? r.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray();
    const QByteArray textes[] = {r.libelle.toUtf8(), r.lieu.toUtf8(), r.telephone.toUtf8(), r.remarque.toUtf8()};
    // Keeps the null text apart from the empty one, as empreinteBrute() does.
    const auto texte = [](const QString &t, const QByteArray &octets) { return t.isNull() ? nullptr : octets.constData(); };
    return empreinteBrute(date.constData(), r.heure.isValid() ? heure.constData() : nullptr,
                          {texte(r.libelle, textes[0]), texte(r.lieu, textes[1]), texte(r.telephone, textes[2]),
                           texte(r.remarque, textes[3])},
                          r.duree);
}

QByteArray CarnetMiroir::empreinte(const EvenementMiroir &e)
{
    if (!e.repete())
        return empreinte(e.rendezVous);
    // Read through the rule, so that an exclusion or an occurrence written
    // in UTC by a file and as a wall time by the book are the same.
    const Repetition lue(e.serie->regle);
    const Repetition::Regle &regle = lue.regle();
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto ajouter = [&h](QByteArrayView valeur) {
        h.addData(valeur);
        h.addData(QByteArrayView("\x1f", 1));
    };
    // Sets a series apart from a plain appointment, whose hashed bytes start with its date.
    ajouter("série");
    ajouter(regle.rrule);
    ajouter(regle.rdates.join(','));
    ajouter(regle.fuseau.toUtf8());
    // A whole day is not midnight here: the rule's days differ.
    ajouter(regle.heure.isValid() ? regle.heure.toString(QStringLiteral("HH:mm:ss")).toUtf8() : QByteArray("\x01"));
    // The day and time come from the rule and not from rendezVous, which each side tells in its
    // own way (a file in the machine's local time).
    RendezVousIcal premier = e.premier();
    premier.jour = regle.jour;
    premier.heure = regle.heure;
    ajouter(empreinte(premier));
    QList<QByteArray> exclues = lue.exclusions();
    // Order and repeats must not count: exclusions read as B, A, B are hashed as A, B. The sort
    // has to come first, as std::unique drops only neighbours that are equal.
    std::sort(exclues.begin(), exclues.end());
    exclues.erase(std::unique(exclues.begin(), exclues.end()), exclues.end());
    for (const QByteArray &exclue : std::as_const(exclues))
        ajouter("-" + exclue);
    // A map, so that changed occurrences are hashed by their original moment whatever order the
    // side lists them in. One for which the rule gives no original moment is left out.
    QMap<QByteArray, QByteArray> changees;
    for (const RendezVousIcal &changee : e.changees) {
        const QByteArray original = lue.original(changee.occurrence);
        if (!original.isEmpty())
            changees.insert(original, empreinte(changee));
    }
    // The "=" here and the "-" above keep an occurrence changed at a moment from hashing like one
    // excluded at that moment.
    for (auto it = changees.cbegin(); it != changees.cend(); ++it) {
        ajouter("=" + it.key());
        ajouter(it.value());
    }
    return h.result();
}

void CarnetMiroir::lire(QHash<QString, QByteArray> &empreintes, QSet<QString> &sansDate) const
{
    sqlite3 *base = m_connexion->brut();
    Instruction lire(base, SqlLireTout);
    while (lire.etape()) {
        const TextesRendezVous t = LectureTout.textes(lire);
        const QString uid = QString::fromUtf8(t.uid);
        // An appointment without a day gets no fingerprint at all; its UID is only reported
        // through sansDate.
        if (!t.date) {
            sansDate.insert(uid);
            continue;
        }
        empreintes.insert(uid, empreinteBrute(t.date, t.heure, {t.libelle, t.lieu, t.telephone, t.remarque},
                                              dureeDe(t.duree)));
    }
    Instruction series(base, SqlLesSeries);
    while (series.etape()) {
        const QString uid = series.chaine(0);
        EvenementMiroir e;
        serie(uid, e);
        // Series come after the plain appointments, and insert() replaces: if a UID were found in
        // both, the series' fingerprint would be the one kept.
        empreintes.insert(uid, empreinte(e));
    }
}

EvenementMiroir CarnetMiroir::evenement(const QString &uid) const
{
    EvenementMiroir e;
    // The series is looked for first; only without one is the plain appointment read, and that
    // throws when the book has neither.
    if (!serie(uid, e))
        e.rendezVous = rendezVous(uid);
    return e;
}

bool CarnetMiroir::serie(const QString &uid, EvenementMiroir &e) const
{
    // When there is no such series, e is returned untouched, which evenement() relies on to fill
    // it with a plain appointment.
    std::optional<Serie> lue = SeriesCarnet::parUid(*m_connexion, uid);
    if (!lue)
        return false;
    const Repetition::Regle &regle = lue->regle;
    // Told by the series' own day and time.
    e.rendezVous.jour = regle.jour;
    e.rendezVous.heure = regle.heure;
    e.rendezVous.journee = !regle.heure.isValid();
    e.rendezVous.duree = lue->duree;
    OriginesCarnet origines(*m_connexion);
    // The series' own origin goes to rendezVous; the loop below reads that of each changed
    // occurrence under its own moment.
    origines.lire(uid, QByteArray(""), e.rendezVous.origine, e.rendezVous.empreintes);
    Instruction changees(m_connexion->brut(), SqlChangees);
    changees.lier(1, lue->cle);
    while (changees.etape()) {
        RendezVousIcal c;
        LectureChangee.lire(changees, c);
        c.uid = uid;
        c.uidSerie = uid;
        origines.lire(uid, c.occurrence, c.origine, c.empreintes);
        e.changees << c;
    }
    // Moved last, because regle refers into lue and the query above needs its key.
    e.serie = std::move(lue);
    return true;
}

RendezVousIcal CarnetMiroir::rendezVous(const QString &uid) const
{
    sqlite3 *base = m_connexion->brut();
    Instruction lire(base, lectureUn().selection("RendezVous", "WHERE Uid = ?"));
    lire.lier(1, uid.toUtf8());
    // The UID may have come from an earlier lire(), so a row gone since then is an error of its
    // own and not an empty appointment.
    if (!lire.etape())
        throw Erreur(Erreur::EnregistrementDisparu,
                     QStringLiteral("Le rendez-vous %1 n'est plus dans le carnet.").arg(uid));
    RendezVousIcal r;
    lectureUn().lire(lire, r);
    lire.reinitialiser();
    OriginesCarnet(*m_connexion).lire(uid, QByteArray(""), r.origine, r.empreintes);
    return r;
}

void CarnetMiroir::ecrire(const EvenementMiroir &e, bool existe, QStringList &remarques)
{
    if (e.repete()) {
        // The series of that UID, or the appointment it was, is replaced whole.
        ImportIcal import(m_connexion, Horloge::aujourdhui());
        BilanImport bilan;
        SerieIcal serie;
        // Copies only the Serie part of the larger type; the key and the horizon that came with it
        // are then cleared, so that the import receives neither from the side the series was read
        // on.
        static_cast<Serie &>(serie) = *e.serie;
        serie.cle = 0;
        serie.horizon = QDate();
        serie.modele = e.premier();
        import.ecrireSerie(serie, e.changees, bilan);
        remarques << bilan.remarques;
        return;
    }
    const RendezVousIcal &r = e.rendezVous;
    // One row deleted means the UID was a series, so there is no plain row to modify: existe turns
    // false and the appointment is added. With no row deleted, existe stays true and the
    // appointment is modified.
    if (existe) {
        // A series that became a plain appointment on the other side.
        QSqlQuery serie = m_connexion->preparer(SqlSupprimerSerie);
        serie.addBindValue(r.uid);
        Connexion::executer(serie);
        existe = serie.numRowsAffected() == 0;
    }
    (existe ? Modifier : Ajouter).ecrire(*m_connexion, r);
    // The origin follows the version just written: an event that comes without one has what was
    // kept for its UID forgotten, so a later file does not start from it.
    OriginesCarnet origines(*m_connexion);
    if (r.origine.isEmpty())
        origines.oublier(r.uid);
    else
        origines.garder(r.uid, QByteArray(""), r.origine, OrigineIcal::valeurs(r));
}

void CarnetMiroir::supprimer(const QString &uid)
{
    // The caller need not know which kind the UID is: both deletions run, and the one that finds
    // no row changes nothing.
    for (const QString &sql : {SqlSupprimer, SqlSupprimerSerie}) {
        QSqlQuery supprimer = m_connexion->preparer(sql);
        supprimer.addBindValue(uid);
        Connexion::executer(supprimer);
    }
}

void CarnetMiroir::noterEcrit(const EvenementMiroir &e, const QByteArray &contenu)
{
    // Only an event that already has an origin, its own or that of a changed occurrence, is noted;
    // the file of one that has none is not even read back.
    const bool garde = !e.rendezVous.origine.isEmpty()
                       || std::any_of(e.changees.cbegin(), e.changees.cend(),
                                      [](const RendezVousIcal &c) { return !c.origine.isEmpty(); });
    if (!garde)
        return;
    QList<RendezVousIcal> lus;
    QList<SerieIcal> series;
    // The bytes written are read back by the same reader as a file from elsewhere, so the origin
    // kept is what the file really holds. It is stored with the book's values as they stand now,
    // taken from e and not from the file.
    LectureIcal lecture(Horloge::aujourdhui());
    lecture.recevoirSeries([&series](const SerieIcal &s) { series << s; });
    QBuffer tampon;
    tampon.setData(contenu);
    tampon.open(QIODevice::ReadOnly);
    lecture.lire(tampon, e.uid(), [&lus](const RendezVousIcal &r) { lus << r; });
    OriginesCarnet origines(*m_connexion);
    if (!e.repete()) {
        if (!lus.isEmpty() && !lus.first().origine.isEmpty())
            origines.garder(e.uid(), QByteArray(""), lus.first().origine, OrigineIcal::valeurs(e.rendezVous));
        return;
    }
    if (!series.isEmpty() && !series.first().modele.origine.isEmpty())
        origines.garder(e.uid(), QByteArray(""), series.first().modele.origine, OrigineIcal::valeurs(*e.serie));
    const Repetition regle(e.serie->regle);
    for (const RendezVousIcal &lu : std::as_const(lus)) {
        // Brought to the rule's original moment, the form in which the changed occurrences are
        // identified, so that the search below can compare them as equal bytes.
        const QByteArray occurrence = regle.original(lu.occurrence);
        const auto changee = std::find_if(e.changees.cbegin(), e.changees.cend(),
                                          [&occurrence](const RendezVousIcal &c) { return c.occurrence == occurrence; });
        if (lu.origine.isEmpty() || occurrence.isEmpty() || changee == e.changees.cend())
            continue;
        RendezVousIcal ecrite = *changee;
        // Emptied on a copy because the occurrences read back from the book have no zone either:
        // LectureChangee does not ask for it.
        ecrite.fuseau = QString();
        origines.garder(e.uid(), occurrence, lu.origine, OrigineIcal::valeurs(ecrite));
    }
}

QByteArray CarnetMiroir::fichier(const EvenementMiroir &e)
{
    // For a series, rendezVous goes along because it carries the origin of the series.
    return e.repete() ? ExportIcal::fichier(*e.serie, e.changees, e.rendezVous) : ExportIcal::fichier(e.rendezVous);
}
