// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/importical.h"
#include "ical/origineical.h"
#include "store/champs.h"

#include "serie/ajoutsgroupes.h"
#include "serie/seriescarnet.h"
#include "store/coupesaisie.h"
#include "store/datetexte.h"
#include "store/ecriturerendezvous.h"
#include "store/instruction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace {

// An appointment of the file found by its UID, written over or added.
const LectureRendezVous &lectureCle()
{
    static const LectureRendezVous lecture{ChampCle};
    return lecture;
}
const EcritureRendezVous &modificationParCle()
{
    static const auto ecriture = EcritureRendezVous::modification(
        {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampDuree, ChampFuseau}, {ChampCle});
    return ecriture;
}
const EcritureRendezVous &ajout()
{
    static const auto ecriture = EcritureRendezVous::ajout({ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone,
                                                            ColRemarque, ChampUid, ChampDuree, ChampFuseau,
                                                            ChampAgenda});
    return ecriture;
}
// A new appointment goes to the book's first agenda (which need not be the
// first made); one the book has, or a series it replaces, stays in its own.
const QByteArray SqlPremierAgenda = "SELECT min(Id) FROM Agendas";
const QByteArray SqlAgendaDe =
    "SELECT Agenda FROM Series WHERE Uid = ?1 UNION ALL SELECT Agenda FROM RendezVous WHERE Uid = ?1 LIMIT 1";

qint64 premierAgenda(sqlite3 *base)
{
    Instruction premier(base, SqlPremierAgenda);
    return premier.etape() ? premier.entier(0) : RendezVous::AgendaDefaut;
}


// Found by the UID index: "+" keeps SQLite from choosing the (Serie,
// Occurrence) index for "Serie IS NULL", a walk over every plain appointment.
const QByteArray SqlAnciensDeplies =
    "DELETE FROM RendezVous WHERE +Serie IS NULL AND (Uid = ? OR (Uid > ? AND Uid < ?))";
const QByteArray SqlAncienneSerie = "DELETE FROM Series WHERE Uid = ?";
// An occurrence changed on its own, made from the rule or not: its row as the
// file has it (the book's triggers remember it as changed).
const EcritureRendezVous &occurrenceChangee()
{
    static const auto ecriture = EcritureRendezVous::modification(
        {ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque, ChampDuree, ChampFuseau},
        {ChampUid, ChampSerie, ChampOccurrence});
    return ecriture;
}
const EcritureRendezVous &occurrenceAjoutee()
{
    static const auto ecriture = EcritureRendezVous::ajout({ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone,
                                                            ColRemarque, ChampUid, ChampSerie, ChampOccurrence,
                                                            ChampDuree, ChampFuseau, ChampAgenda});
    return ecriture;
}
const QByteArray SqlChangeeNotee =
    "INSERT OR REPLACE INTO \"Exceptions des séries\" (Serie, Occurrence, Supprimee) VALUES (?, ?, 0)";

QString apercu(const QString &texte)
{
    QString ligne = texte;
    ligne.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return ligne.size() > 40 ? CouperSaisie(ligne, 40) + QStringLiteral("…") : ligne;
}

bool avant(const RendezVousIcal &a, const RendezVousIcal &b)
{
    // An invalid day in b means no first appointment yet, so a is taken. A null time sorts before
    // midnight: a day-long event comes before the timed ones of its day.
    return !b.jour.isValid() || a.jour < b.jour || (a.jour == b.jour && a.heure < b.heure);
}

} // namespace

ImportIcal::ImportIcal(std::shared_ptr<Connexion> connexion, const QDate &aujourdhui)
    : m_connexion(std::move(connexion)), m_aujourdhui(aujourdhui)
{
}

QString ImportIcal::ajuster(RendezVousIcal &r, int longueurLibelle)
{
    struct Coupure {
        QString nom;
        QString entier;
        QString reste;
    };
    QList<Coupure> coupures;
    auto couper = [&coupures](QString &texte, int limite, const QString &nom) {
        if (LongueurSaisie(texte) <= limite)
            return;
        const QString garde = CouperSaisie(texte, limite);
        coupures.append({nom, texte, texte.mid(garde.size())});
        texte = garde;
    };
    QStringList dit;
    if (LongueurSaisie(r.remarque) > LongueurRemarque) {
        const QString garde = CouperSaisie(r.remarque, LongueurRemarque);
        dit << QStringLiteral("remarque coupée après %1 caractères (perdu : « %2 »)")
                   .arg(LongueurRemarque)
                   .arg(apercu(r.remarque.mid(garde.size())));
        r.remarque = garde;
    }
    couper(r.libelle, longueurLibelle, QStringLiteral("Libellé"));
    couper(r.lieu, LongueurLieu, QStringLiteral("Lieu"));
    couper(r.telephone, LongueurTelephone, QStringLiteral("Téléphone"));
    for (const Coupure &c : coupures) {
        QString avecEntier = r.remarque;
        if (!avecEntier.isEmpty())
            avecEntier += QLatin1Char('\n');
        avecEntier += c.nom + QStringLiteral(" : ") + c.entier;
        const bool place = LongueurSaisie(avecEntier) <= LongueurRemarque;
        if (place)
            r.remarque = avecEntier;
        dit << QStringLiteral("%1 coupé (coupé : « %2 »), %3")
                   .arg(c.nom.toLower(), apercu(c.reste),
                        place ? QStringLiteral("texte entier mis dans la remarque")
                              : QStringLiteral("la remarque n'a pas la place du texte entier"));
    }
    if (dit.isEmpty())
        return {};
    return QStringLiteral("%1 %2 « %3 » : %4")
        .arg(r.jour.toString(QStringLiteral("dd/MM/yyyy")), r.heure.toString(QStringLiteral("HH:mm:ss")),
             apercu(r.libelle), dit.join(QStringLiteral(" ; ")));
}

namespace {

// The plain appointments of one import, written as they come: one whose UID
// the book has updates it, any other is added, a group to a statement.
class EcritureImport
{
public:
    EcritureImport(Connexion &connexion, BilanImport &bilan)
        : m_bilan(bilan), m_chercher(connexion.brut(), lectureCle().selection("RendezVous", "WHERE Uid = ?")),
          m_modifier(connexion.brut(), modificationParCle().texte()),
          m_ajouts(connexion, QString::fromUtf8(ajout().debutGroupe()), ajout().nombre()), m_origines(connexion),
          m_agenda(premierAgenda(connexion.brut()))
    {
    }

    void ecrire(const RendezVousIcal &lu)
    {
        RendezVousIcal r = lu;
        const QString coupure = ImportIcal::ajuster(r);
        if (!coupure.isEmpty())
            m_bilan.coupures << coupure;
        r.agenda = m_agenda;
        RendezVous ecrit = r;
        ecrit.cle = chercher(r.uid);
        if (ecrit.cle)
            modificationParCle().ecrire(m_modifier, ecrit);
        else
            m_ajouts.ajouter(ajout().valeurs(r), r.uid);
        if (!r.origine.isEmpty())
            m_origines.garder(r.uid, QByteArray(""), r.origine, OrigineIcal::valeurs(ecrit));
        else if (ecrit.cle)
            m_origines.oublier(r.uid);
        compter(r, ecrit.cle != 0);
    }

    // The rows still waiting, before anything reads the book again.
    void vider() { m_ajouts.vider(); }

private:
    // The key of the appointment of this UID; 0 when the book has none.
    qint64 chercher(const QString &uid)
    {
        // A changed occurrence comes twice: its first row written before it is looked for.
        if (m_ajouts.attend(uid))
            m_ajouts.vider();
        m_chercher.lier(1, uid.toUtf8());
        const qint64 cle = m_chercher.etape() ? lectureCle().lire(m_chercher).cle : 0;
        m_chercher.reinitialiser();
        return cle;
    }

    void compter(const RendezVousIcal &r, bool existe)
    {
        ++(existe ? m_bilan.misAJour : m_bilan.ajoutes);
        ++m_bilan.rendezVous;
        if (!AnneeEnDeuxChiffres(r.jour.year()))
            ++m_bilan.horsSiecle;
        if (avant(r, m_bilan.premier))
            m_bilan.premier = r;
    }

    BilanImport &m_bilan;
    Instruction m_chercher;
    Instruction m_modifier;
    AjoutsGroupes m_ajouts;
    OriginesCarnet m_origines;
    qint64 m_agenda;  // of the new appointments
};

// The series of an import, each in place of the series of its UID or of
// the rows an earlier import made of it, their rows written together; the
// occurrences changed alone once every series' rows are in the book.
class EcritureSeries
{
public:
    EcritureSeries(const std::shared_ptr<Connexion> &connexion, const QDate &aujourdhui, BilanImport &bilan)
        : m_connexion(*connexion), m_aujourdhui(aujourdhui), m_bilan(bilan), m_carnet(connexion),
          m_fournee(m_carnet), m_anciens(connexion->brut(), SqlAnciensDeplies),
          m_ancienne(connexion->brut(), SqlAncienneSerie), m_changer(connexion->brut(), occurrenceChangee().texte()),
          m_ajouter(connexion->brut(), occurrenceAjoutee().texte()), m_noter(connexion->brut(), SqlChangeeNotee),
          m_origines(*connexion), m_agendaDe(connexion->brut(), SqlAgendaDe),
          m_premierAgenda(premierAgenda(connexion->brut()))
    {
    }

    void ecrire(const SerieIcal &serie, const QList<RendezVousIcal> &changees)
    {
        RendezVousIcal modele = serie.modele;
        const QString coupure = ImportIcal::ajuster(modele);
        if (!coupure.isEmpty())
            m_bilan.coupures << coupure;
        const QString &uid = modele.uid;
        // The same UID again in the file: the rows of the first written before they go.
        if (m_fournee.attend(uid))
            m_fournee.vider();
        m_changees.remove(uid);
        m_agendaDe.lier(1, uid.toUtf8());
        const qint64 agenda = m_agendaDe.etape() ? m_agendaDe.entier(0) : m_premierAgenda;
        m_agendaDe.reinitialiser();
        const bool existait = effacer(uid);
        Serie nouvelle = serie;
        nouvelle.agenda = agenda;
        nouvelle.uid = uid;
        nouvelle.textes = {modele.libelle, modele.lieu, modele.telephone, modele.remarque};
        const int dejaFaites = m_fournee.faites();
        const qint64 cle = m_fournee.creer(nouvelle, m_aujourdhui);
        if (!modele.origine.isEmpty())
            garder(nouvelle, modele.origine);
        const int faites = m_fournee.faites() - dejaFaites;
        ++m_bilan.series;
        m_bilan.occurrences += faites;
        m_bilan.rendezVous += faites;
        (existait ? m_bilan.misAJour : m_bilan.ajoutes) += faites;
        if (avant(modele, m_bilan.premier))
            m_bilan.premier = modele;
        if (!changees.isEmpty())
            m_changees.insert(uid, placer(serie, cle, agenda, changees));
    }

    // The rows that wait, then each occurrence changed on its own: its row as the file has it.
    void finir()
    {
        m_fournee.vider();
        m_bilan.remarques << m_carnet.remarques();
        for (const QList<RendezVousIcal> &changees : std::as_const(m_changees))
            for (const RendezVousIcal &r : changees) {
                // Past the horizon or excluded, it was not made: it is all the same.
                if (occurrenceChangee().ecrire(m_changer, r) == 0)
                    occurrenceAjoutee().ecrire(m_ajouter, r);
                if (!r.origine.isEmpty()) {
                    RendezVous ecrite = r;
                    ecrite.fuseau = QString();  // an occurrence is in its series' zone
                    m_origines.garder(r.uidSerie, r.occurrence, r.origine, OrigineIcal::valeurs(ecrite));
                }
                m_noter.lier(1, r.serie);
                m_noter.lier(2, r.occurrence);
                m_noter.etape();
            }
        m_changees.clear();
    }

private:
    // The series' own event, and what the book's series is as written from it
    // (its rule as the book writes it, its exclusions).
    void garder(const Serie &serie, const QByteArray &origine)
    {
        Serie ecrite = serie;
        try {
            const Repetition lue(serie.regle);
            ecrite.regle = lue.regle();
            ecrite.regle.exdates = lue.exclusions();
        } catch (const Erreur &) {
            return;  // not written either
        }
        m_origines.garder(serie.uid, QByteArray(""), origine, OrigineIcal::valeurs(ecrite));
    }

    // The rows an earlier import made of it (its UID, "#", a moment), or the
    // appointment it was before it repeated, and the series itself: replaced.
    bool effacer(const QString &uid)
    {
        sqlite3 *base = m_connexion.brut();
        m_anciens.lier(1, uid.toUtf8());
        m_anciens.lier(2, (uid + QLatin1Char('#')).toUtf8());
        m_anciens.lier(3, (uid + QLatin1Char('$')).toUtf8());
        m_anciens.etape();
        bool existait = sqlite3_changes(base) > 0;
        m_ancienne.lier(1, uid.toUtf8());
        m_ancienne.etape();
        existait = existait || sqlite3_changes(base) > 0;
        return existait;
    }

    // The occurrences changed alone, their texts cut and each given its
    // series' key and its moment by the rule (none it cannot read).
    QList<RendezVousIcal> placer(const SerieIcal &serie, qint64 cle, qint64 agenda,
                                 const QList<RendezVousIcal> &changees)
    {
        const Repetition regle(serie.regle);
        QList<RendezVousIcal> placees;
        for (RendezVousIcal r : changees) {
            const QString dit = ImportIcal::ajuster(r);
            if (!dit.isEmpty())
                m_bilan.coupures << dit;
            const QByteArray occurrence = regle.original(r.occurrence);
            if (occurrence.isEmpty())
                continue;
            r.uid = serie.modele.uid + QLatin1Char('#') + QString::fromLatin1(occurrence);
            r.uidSerie = serie.modele.uid;
            r.serie = cle;
            r.agenda = agenda;
            r.occurrence = occurrence;
            placees << r;
        }
        return placees;
    }

    Connexion &m_connexion;
    QDate m_aujourdhui;
    BilanImport &m_bilan;
    SeriesCarnet m_carnet;
    SeriesCarnet::Fournee m_fournee;
    Instruction m_anciens, m_ancienne, m_changer, m_ajouter, m_noter;
    OriginesCarnet m_origines;
    Instruction m_agendaDe;
    qint64 m_premierAgenda;
    QHash<QString, QList<RendezVousIcal>> m_changees;  // by the series' UID
};

// The file's bound held without expanding each rule twice: a rule with a
// COUNT makes at most COUNT occurrences, its first and its RDATEs (and no
// more than its cap). While the sum of these stays within the bound the
// exact one does too; the first series that could take it past has every
// series waiting counted exactly, in order, then itself: the same error at
// the same event as counting each as it comes.
class Bornage
{
public:
    Bornage(const ImportIcal &import, const QList<SerieIcal> &series) : m_import(import), m_series(series) {}

    void ajouter(qsizetype indice)
    {
        const SerieIcal &serie = m_series[indice];
        const std::optional<std::pair<qint64, qint64>> auPlus = majorer(serie);
        if (auPlus && m_lignes + auPlus->first <= BorneFichier::LignesMaximum
            && m_octets + auPlus->second <= BorneFichier::OctetsMaximum) {
            m_lignes += auPlus->first;
            m_octets += auPlus->second;
            m_enAttente << indice;
            return;
        }
        m_enAttente << indice;
        for (qsizetype i : std::as_const(m_enAttente))
            m_exacte.ajouter(m_import.borner(m_series[i], m_borne));
        m_enAttente.clear();
        m_lignes = m_exacte.lignes;
        m_octets = m_exacte.octets;
    }

private:
    struct Somme {
        qint64 lignes = 0, octets = 0;
        void ajouter(std::pair<qint64, qint64> p) { lignes += p.first, octets += p.second; }
    };

    // Rows and bytes the series makes at most; none for a rule with no COUNT.
    static std::optional<std::pair<qint64, qint64>> majorer(const SerieIcal &serie)
    {
        RendezVousIcal modele = serie.modele;
        ImportIcal::ajuster(modele);
        const QStringList textes{modele.libelle, modele.lieu, modele.telephone, modele.remarque};
        qint64 lignes = 0;
        try {
            const Repetition regle(serie.regle);
            if (regle.compte() <= 0)
                return std::nullopt;
            lignes = qint64(regle.compte()) + 1;
        } catch (const Erreur &) {
            return std::pair<qint64, qint64>{0, 0};  // counted for nothing exactly as well
        }
        for (const QByteArray &liste : serie.regle.rdates)
            lignes += liste.count(',') + 1;
        lignes = std::min<qint64>(lignes, BorneSerie::plafond(modele.uid, textes));
        return std::pair<qint64, qint64>{lignes, lignes * BorneSerie::octetsLigne(modele.uid, textes)};
    }

    const ImportIcal &m_import;
    const QList<SerieIcal> &m_series;
    BorneFichier m_borne;
    Somme m_exacte;
    qint64 m_lignes = 0, m_octets = 0;  // the exact sum so far, and the most the series waiting add
    QList<qsizetype> m_enAttente;
};

} // namespace

BilanImport ImportIcal::importer(const QString &chemin)
{
    BilanImport bilan;
    bilan.finRepetitions = m_aujourdhui.addYears(AnneesRepetees);
    LectureIcal lecture(bilan.finRepetitions);
    {
        Connexion::Transaction transaction(*m_connexion);
        EcritureImport ecriture(*m_connexion, bilan);
        // Series and their changed occurrences are written once the file is
        // read whole: a changed occurrence may come before its series.
        QList<SerieIcal> series;
        QHash<QString, QList<RendezVousIcal>> changees;
        Bornage bornage(*this, series);
        lecture.recevoirSeries([&](const SerieIcal &s) {
            series << s;
            bornage.ajouter(series.size() - 1);
        });
        lecture.lire(chemin, [&](const RendezVousIcal &lu) {
            if (lu.uidSerie.isEmpty())
                ecriture.ecrire(lu);
            else
                changees[lu.uidSerie] << lu;
        });
        ecriture.vider();
        {
            EcritureSeries ecritureSeries(m_connexion, m_aujourdhui, bilan);
            for (const SerieIcal &serie : std::as_const(series))
                ecritureSeries.ecrire(serie, changees.take(serie.modele.uid));
            ecritureSeries.finir();
        }
        // Changed occurrences of a series the file does not hold: appointments of their own.
        for (auto it = changees.cbegin(); it != changees.cend(); ++it)
            for (RendezVousIcal r : it.value()) {
                r.uid += QLatin1Char('#') + QString::fromLatin1(r.occurrence);
                ecriture.ecrire(r);
            }
        ecriture.vider();
        transaction.valider();
    }
    bilan.evenements = lecture.evenements();
    bilan.occurrences += lecture.occurrences();
    bilan.remarques = lecture.remarques() + bilan.remarques;
    return bilan;
}

std::pair<qint64, qint64> ImportIcal::borner(const SerieIcal &serie, BorneFichier &borne) const
{
    // Counted as SeriesCarnet will make them, its texts cut as they will be.
    RendezVousIcal modele = serie.modele;
    ajuster(modele);
    const QStringList textes{modele.libelle, modele.lieu, modele.telephone, modele.remarque};
    const int plafond = BorneSerie::plafond(modele.uid, textes);
    const QDate horizon = m_aujourdhui.addYears(SeriesCarnet::HorizonAnnees);
    qsizetype lignes = 0;
    try {
        lignes = Repetition(serie.regle).occurrences(serie.regle.jour.addDays(-1), horizon, plafond, m_aujourdhui).size();
    } catch (const Erreur &) {
        return {0, 0};  // an unreadable rule is refused when its series is written
    }
    const qint64 octets = lignes * BorneSerie::octetsLigne(modele.uid, textes);
    borne.ajouter(int(lignes), octets, modele.ligne, modele.libelle);
    return {lignes, octets};
}

void ImportIcal::ecrireSerie(const SerieIcal &serie, const QList<RendezVousIcal> &changees, BilanImport &bilan)
{
    EcritureSeries ecriture(m_connexion, m_aujourdhui, bilan);
    ecriture.ecrire(serie, changees);
    ecriture.finir();
}

QList<TexteInstruction> ImportIcal::instructions()
{
    return QList<TexteInstruction>{{"chercher", lectureCle().selection("RendezVous", "WHERE Uid = ?")},
                                   {"modifier", modificationParCle().texte()},
                                   {"ajouter", ajout().texte()},
                                   {"anciensDeplies", SqlAnciensDeplies},
                                   {"ancienneSerie", SqlAncienneSerie},
                                   {"occurrenceChangee", occurrenceChangee().texte()},
                                   {"occurrenceAjoutee", occurrenceAjoutee().texte()},
                                   {"changeeNotee", SqlChangeeNotee},
                                   {"premierAgenda", SqlPremierAgenda},
                                   {"agendaDe", SqlAgendaDe}}
           + SeriesCarnet::Fournee::instructions() + OriginesCarnet::instructions();
}

BilanImport ImportIcal::examiner(const QString &chemin, const QDate &aujourdhui)
{
    BilanImport bilan;
    bilan.finRepetitions = aujourdhui.addYears(AnneesRepetees);
    LectureIcal lecture(bilan.finRepetitions, aujourdhui);
    // A changed occurrence comes twice (in its series and on its own): counted once.
    QSet<QString> uids;
    lecture.lire(chemin, [&bilan, &uids](const RendezVousIcal &r) {
        uids.insert(r.uid);
        if (avant(r, bilan.premier))
            bilan.premier = r;
    });
    bilan.rendezVous = int(uids.size());
    bilan.evenements = lecture.evenements();
    bilan.occurrences = lecture.occurrences();
    bilan.remarques = lecture.remarques();
    return bilan;
}

QString ImportIcal::rapport(const BilanImport &bilan)
{
    // The first line is always there; the next ones appear only when their count is not zero, and
    // the remarks close the text.
    QStringList lignes;
    lignes << QStringLiteral("%1 événement(s) lu(s) : %2 rendez-vous ajouté(s), %3 mis à jour.")
                  .arg(bilan.evenements)
                  .arg(bilan.ajoutes)
                  .arg(bilan.misAJour);
    if (bilan.series > 0)
        lignes << QStringLiteral("%1 événement(s) répété(s) gardé(s) comme série : leurs rendez-vous suivants "
                                 "se font à mesure que les jours passent.")
                      .arg(bilan.series);
    if (bilan.occurrences > 0)
        lignes << QStringLiteral("%1 rendez-vous viennent d'événements répétés, jusqu'au %2.")
                      .arg(bilan.occurrences)
                      .arg(bilan.finRepetitions.toString(QStringLiteral("dd/MM/yyyy")));
    if (bilan.horsSiecle > 0)
        lignes << QStringLiteral("%1 rendez-vous hors des années %2 à %3 : le carnet garde leur année, "
                                 "les listes ne l'écrivent que sur deux chiffres.")
                      .arg(bilan.horsSiecle)
                      .arg(PremiereAnneeDeuxChiffres)
                      .arg(DerniereAnneeDeuxChiffres);
    if (!bilan.coupures.isEmpty()) {
        lignes << QStringLiteral("%1 rendez-vous ont un texte plus long que la fenêtre de saisie ne le permet :")
                      .arg(bilan.coupures.size());
        for (const QString &c : bilan.coupures)
            lignes << QStringLiteral("  ") + c;
    }
    lignes << bilan.remarques;
    return lignes.join(QLatin1Char('\n'));
}
