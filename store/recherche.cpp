// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recherche.h"

#include "store/basebrute.h"
#include "store/instruction.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {

// Up to this many matches, each is read by its key and sorted (lusEtTries);
// beyond, the days' index is walked in order and the first matches met are
// kept (parcoursDesJours).
constexpr qsizetype SeuilLectureDirecte = 4000;

// A text of short words (one or two letters) matches much of the book: the
// days' index is walked first and each key asked of the index (parSondes), at
// most this many, rather than every match read to count them (half the book
// for "r").
constexpr int LongueurMotCourt = 2;
constexpr int SondesMaximum = 1500;
// After this many, a text that would not find enough within SondesMaximum at
// the rate seen so far gives up at once.
constexpr int SondesEssai = 300;

const char *const SqlCles = "SELECT rowid FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?";
const char *const SqlCompte = "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?";
const char *const SqlSonde =
    "SELECT 1 FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ? AND rowid = ?";
// What a result shows of an appointment, and its series' rule beside it.
const LectureRendezVous &lectureTrouvaille()
{
    static const LectureRendezVous lecture({ChampCle, ColDate, ColHeure, ChampDuree, ColLibelle, ColLieu, ChampSerie}, "r");
    return lecture;
}
QByteArray sqlTrouvailles(const char *suite)
{
    return "SELECT " + lectureTrouvaille().liste() + ", s.Regle FROM RendezVous r LEFT JOIN Series s ON s.Id = r.Serie "
           + suite;
}
const QByteArray &sqlLigne()
{
    static const QByteArray sql = sqlTrouvailles("WHERE r.Id = ?");
    return sql;
}
// The occurrences' keys and series (the index on Serie gives them alone);
// read only when the book holds a series.
const char *const SqlAvecSeries = "SELECT EXISTS (SELECT 1 FROM Series)";
const char *const SqlOccurrences = "SELECT Id, Serie FROM RendezVous WHERE Serie IS NOT NULL";
// Matches that are occurrences, and of how many series.
const char *const SqlCompteSeries =
    "SELECT count(*), count(DISTINCT r.Serie) FROM RendezVous r WHERE r.Serie IS NOT NULL AND EXISTS "
    "(SELECT 1 FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ? AND rowid = r.Id)";
// The days' index (Date, Heure) gives the keys in each order without a sort.
QByteArray sqlCles(const char *condition, const QByteArray &ordre)
{
    return "SELECT Id FROM RendezVous WHERE " + champSql(ColDate).toUtf8() + condition + " ORDER BY " + ordre;
}
const QByteArray TexteAVenir = sqlCles(" >= ?", ordreChronologique());
const QByteArray TextePasses = sqlCles(" < ?", ordreChronologique("", true));
const QByteArray TexteSansJour = sqlCles(" IS NULL", champSql(ColHeure).toUtf8() + ", Id");
const char *const SqlAVenir = TexteAVenir.constData();
const char *const SqlPasses = TextePasses.constData();
const char *const SqlSansJour = TexteSansJour.constData();
const QByteArray &sqlTous()
{
    static const QByteArray sql = sqlTrouvailles(
        ("WHERE r.Id IN (SELECT rowid FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?) ORDER BY "
         + ordreChronologique("r"))
            .constData());
    return sql;
}

// The index's own tokenizer, as store/schema.sql names it, from SQLite
// itself: a text typed is cut and folded exactly as the rows were (accents
// of Latin letters only, Cyrillic and Greek ones kept, the Greek final sigma,
// no ligatures), whatever the script. One for each thread that searches.
class DecoupageIndex
{
public:
    DecoupageIndex() : m_base(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY)
    {
        fts5_api *api = fts5De(m_base);
        void *donnees = nullptr;
        if (!api || api->xFindTokenizer(api, "unicode61", &donnees, &m_type) != SQLITE_OK)
            return;
        const char *options[] = {"remove_diacritics", "2"};
        if (m_type.xCreate(donnees, options, int(std::size(options)), &m_decoupeur) != SQLITE_OK)
            m_decoupeur = nullptr;
    }
    ~DecoupageIndex()
    {
        // Before the handle that holds the tokenizer's module.
        if (m_decoupeur)
            m_type.xDelete(m_decoupeur);
    }
    DecoupageIndex(const DecoupageIndex &) = delete;
    DecoupageIndex &operator=(const DecoupageIndex &) = delete;

    // The words of a text, folded, in order. Throws Erreur when this SQLite
    // has no FTS5 (no book could then be searched either).
    QStringList mots(const QString &texte) const
    {
        if (!m_decoupeur)
            throw Erreur(Erreur::FormatInconnu,
                         QStringLiteral("La bibliothèque SQLite n'a pas FTS5 : la recherche est impossible."));
        QStringList trouves;
        const QByteArray octets = texte.toUtf8();
        const auto rendre = [](void *liste, int, const char *mot, int taille, int, int) {
            *static_cast<QStringList *>(liste) << QString::fromUtf8(mot, taille);
            return SQLITE_OK;
        };
        m_type.xTokenize(m_decoupeur, &trouves, FTS5_TOKENIZE_QUERY, octets.constData(), int(octets.size()),
                         rendre);
        return trouves;
    }

private:
    // FTS5's own interface, as SQLite hands it to a statement; none when this
    // SQLite has no FTS5 (mots then says so).
    static fts5_api *fts5De(const BaseBrute &base)
    {
        if (!base.ouverte())
            return nullptr;
        fts5_api *api = nullptr;
        try {
            Instruction demande(base.get(), "SELECT fts5(?1)");
            if (sqlite3_bind_pointer(demande.get(), 1, &api, "fts5_api_ptr", nullptr) != SQLITE_OK)
                return nullptr;
            demande.etape();
            demande.reinitialiser();
        } catch (const Erreur &) {
            return nullptr;
        }
        return api;
    }

    BaseBrute m_base;
    fts5_tokenizer m_type{};
    Fts5Tokenizer *m_decoupeur = nullptr;
};

// The book's keys in the list's order (today on, then the past newest first,
// then those without a day), each handed to voir until it returns false.
template <class Voir>
void dansLOrdre(sqlite3 *base, const QByteArray &jour, Voir voir)
{
    for (const char *sql : {SqlAVenir, SqlPasses, SqlSansJour}) {
        Instruction parcours(base, sql);
        if (sql != SqlSansJour)
            parcours.lier(1, jour);
        while (parcours.etape())
            if (!voir(parcours.entier(0)))
                return;
    }
}

// Each word quoted, so that the index's query language never sees the
// user's text, and looked for as the start of a word.
QString expressionDe(const QStringList &mots)
{
    QStringList termes;
    for (const QString &mot : mots)
        termes << QLatin1Char('"') + QString(mot).replace(QLatin1Char('"'), QLatin1String("\"\""))
                      + QLatin1String("\"*");
    return termes.join(QLatin1Char(' '));
}

Trouvaille lireTrouvaille(const Instruction &ligne)
{
    const LectureRendezVous &lecture = lectureTrouvaille();
    return {lecture.lire(ligne), ligne.chaine(lecture.nombre())};
}

// The series of the book's occurrences, by key; empty for a book without one.
QHash<qint64, qint64> seriesDesOccurrences(sqlite3 *base)
{
    QHash<qint64, qint64> series;
    Instruction avec(base, SqlAvecSeries);
    if (!avec.etape() || avec.entier(0) == 0)
        return series;
    Instruction occurrences(base, SqlOccurrences);
    while (occurrences.etape())
        series.insert(occurrences.entier(0), occurrences.entier(1));
    return series;
}

// The keys that match, in key order.
std::vector<qint64> cles(sqlite3 *base, const QByteArray &expression)
{
    std::vector<qint64> trouvees;
    Instruction requete(base, SqlCles);
    requete.lier(1, expression);
    while (requete.etape())
        trouvees.push_back(requete.entier(0));
    // The index gives its rows in key order.
    if (!std::is_sorted(trouvees.begin(), trouvees.end()))
        std::sort(trouvees.begin(), trouvees.end());
    return trouvees;
}

// The rows of those keys, in the keys' order; a key gone meanwhile is left out.
void lire(sqlite3 *base, const std::vector<qint64> &choisies, QList<Trouvaille> &trouvailles)
{
    Instruction ligne(base, sqlLigne());
    for (const qint64 cle : choisies) {
        ligne.lier(1, cle);
        if (!ligne.etape())
            continue;
        trouvailles << lireTrouvaille(ligne);
        ligne.reinitialiser();
    }
}

} // namespace

// What premieres() looks for: the index's query, the list's day, how many.
struct Recherche::Demande {
    QByteArray expression;
    QDate aujourdhui;
    QByteArray jour;  // aujourdhui as the book stores it
    int limite = 0;
    QHash<qint64, qint64> series;  // the occurrences' series, by key

    // A key met in the list's order is kept unless its series was met before.
    mutable QSet<qint64> seriesVues;
    bool premiereDeSaSerie(qint64 cle) const
    {
        const auto serie = series.constFind(cle);
        if (serie == series.constEnd())
            return true;
        if (seriesVues.contains(*serie))
            return false;
        seriesVues.insert(*serie);
        return true;
    }
    // Matches counted, a series once.
    qint64 compter(const std::vector<qint64> &trouvees) const
    {
        if (series.isEmpty())
            return qint64(trouvees.size());
        QSet<qint64> vues;
        qint64 nombre = 0;
        for (qint64 cle : trouvees) {
            const auto serie = series.constFind(cle);
            if (serie == series.constEnd())
                ++nombre;
            else if (!vues.contains(*serie)) {
                vues.insert(*serie);
                ++nombre;
            }
        }
        return nombre;
    }
};

namespace {

// --- The ways of finding the first ones ------------------------------------
// Recherche::premieres chooses one, in one place; each gives the same list.

// For short words, which match much of the book: the days' index walked in
// the list's order and each key asked of the search index, until the first
// ones are found, without counting every match. None when it gives up: more
// than SondesMaximum keys asked, or after SondesEssai a rate that would not
// fill the list within SondesMaximum (a rare text, which the next ways serve).
std::optional<Recherche::Resultat> parSondes(sqlite3 *base, const Recherche::Demande &demande)
{
    std::vector<qint64> choisies;
    Instruction sonde(base, SqlSonde);
    sonde.lier(1, demande.expression);
    int sondes = 0;
    bool abandon = false;
    dansLOrdre(base, demande.jour, [&](qint64 cle) {
        ++sondes;
        if (sondes > SondesMaximum
            || (sondes == SondesEssai
                && qint64(choisies.size()) * SondesMaximum < qint64(demande.limite) * SondesEssai)) {
            abandon = true;
            return false;
        }
        sonde.lier(2, cle);
        const bool trouvee = sonde.etape();
        sonde.reinitialiser();
        if (trouvee && demande.premiereDeSaSerie(cle))
            choisies.push_back(cle);
        return qsizetype(choisies.size()) < demande.limite;
    });
    if (abandon)
        return std::nullopt;
    Recherche::Resultat resultat;
    lire(base, choisies, resultat.trouvailles);
    resultat.nombre = qint64(choisies.size());
    // Fewer than asked: the days' index was walked to its end, all are here.
    resultat.compte = qsizetype(choisies.size()) < demande.limite;
    return resultat;
}

// For few matches: each read by its key, then put in the list's order.
Recherche::Resultat lusEtTries(sqlite3 *base, const Recherche::Demande &demande, const std::vector<qint64> &trouvees)
{
    QList<Trouvaille> toutes;
    lire(base, trouvees, toutes);
    const QDate &aujourdhui = demande.aujourdhui;
    const auto rang = [&](const RendezVous &r) {
        if (!r.jour.isValid())
            return 2;
        return r.jour >= aujourdhui ? 0 : 1;
    };
    std::sort(toutes.begin(), toutes.end(), [&](const Trouvaille &ta, const Trouvaille &tb) {
        const RendezVous &a = ta.rendezVous, &b = tb.rendezVous;
        const int ra = rang(a), rb = rang(b);
        if (ra != rb)
            return ra < rb;
        const auto cleA = std::tie(a.jour, a.heure, a.cle), cleB = std::tie(b.jour, b.heure, b.cle);
        return ra == 1 ? cleB < cleA : cleA < cleB;
    });
    toutes.removeIf([&demande](const Trouvaille &t) { return !demande.premiereDeSaSerie(t.rendezVous.cle); });
    Recherche::Resultat resultat;
    resultat.trouvailles = toutes.mid(0, demande.limite);
    resultat.nombre = qint64(toutes.size());
    return resultat;
}

// For many matches: the days' index walked in the list's order, the first
// matches met kept.
Recherche::Resultat parcoursDesJours(sqlite3 *base, const Recherche::Demande &demande,
                                     const std::vector<qint64> &trouvees)
{
    std::vector<qint64> choisies;
    dansLOrdre(base, demande.jour, [&](qint64 cle) {
        if (std::binary_search(trouvees.begin(), trouvees.end(), cle) && demande.premiereDeSaSerie(cle))
            choisies.push_back(cle);
        return qsizetype(choisies.size()) < demande.limite;
    });
    Recherche::Resultat resultat;
    lire(base, choisies, resultat.trouvailles);
    resultat.nombre = demande.compter(trouvees);
    return resultat;
}

} // namespace

Recherche::Recherche(std::shared_ptr<Connexion> connexion) : m_connexion(std::move(connexion)) {}

void Recherche::verifierIndex() const
{
    // A damaged index would answer wrong without a word: say so instead.
    if (!m_connexion->indexRechercheInutilisable().isEmpty())
        throw Erreur(SQLITE_CORRUPT, m_connexion->indexRechercheInutilisable());
}

QStringList Recherche::mots(const QString &texte)
{
    static thread_local const DecoupageIndex decoupage;
    QStringList trouves;
    for (const QString &mot : decoupage.mots(texte))
        if (!mot.isEmpty())
            trouves << mot;
    // A word that starts another one finds nothing more than it.
    QStringList gardes;
    for (qsizetype i = 0; i < trouves.size(); ++i) {
        bool inutile = false;
        for (qsizetype j = 0; j < trouves.size() && !inutile; ++j)
            inutile = j != i && trouves[j].startsWith(trouves[i]) && (trouves[j] != trouves[i] || j < i);
        if (!inutile)
            gardes << trouves[i];
    }
    return gardes;
}

QString Recherche::expression(const QString &texte)
{
    return expressionDe(mots(texte));
}

qint64 Recherche::compter(const QString &texte)
{
    verifierIndex();
    const QString e = expression(texte);
    if (e.isEmpty())
        return 0;
    const Connexion::Lecture lecture(*m_connexion);
    Instruction requete(m_connexion->brut(), SqlCompte);
    requete.lier(1, e.toUtf8());
    qint64 nombre = requete.etape() ? requete.entier(0) : 0;
    Instruction avec(m_connexion->brut(), SqlAvecSeries);
    if (avec.etape() && avec.entier(0) != 0) {
        // The occurrences of one series are one appointment.
        Instruction series(m_connexion->brut(), SqlCompteSeries);
        series.lier(1, e.toUtf8());
        if (series.etape())
            nombre -= series.entier(0) - series.entier(1);
    }
    return nombre;
}

Recherche::Resultat Recherche::premieres(const QString &texte, const QDate &aujourdhui, int limite)
{
    verifierIndex();
    const QStringList lesMots = mots(texte);
    const QString e = expressionDe(lesMots);
    if (e.isEmpty() || limite <= 0)
        return {};
    const Connexion::Lecture lecture(*m_connexion);
    sqlite3 *base = m_connexion->brut();
    const Demande demande{e.toUtf8(), aujourdhui, aujourdhui.toString(Qt::ISODate).toUtf8(), limite,
                          seriesDesOccurrences(base), {}};

    // The way is chosen here, and only here: short words are probed first;
    // otherwise, or when the probes give up, the matches' count decides.
    const bool motsCourts = std::all_of(lesMots.cbegin(), lesMots.cend(),
                                        [](const QString &mot) { return mot.size() <= LongueurMotCourt; });
    if (motsCourts) {
        if (std::optional<Resultat> resultat = parSondes(base, demande))
            return *resultat;
        demande.seriesVues.clear();  // the next way meets them again
    }
    const std::vector<qint64> trouvees = cles(base, demande.expression);
    if (trouvees.empty())
        return {};
    if (qsizetype(trouvees.size()) <= SeuilLectureDirecte)
        return lusEtTries(base, demande, trouvees);
    return parcoursDesJours(base, demande, trouvees);
}

void Recherche::parcourir(const QString &texte, const std::function<void(const Trouvaille &)> &rendre)
{
    verifierIndex();
    const QString e = expression(texte);
    if (e.isEmpty())
        return;
    Instruction requete(m_connexion->brut(), sqlTous());
    requete.lier(1, e.toUtf8());
    while (requete.etape())
        rendre(lireTrouvaille(requete));
}
