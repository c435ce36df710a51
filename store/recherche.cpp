#include "store/recherche.h"

#include "store/instruction.h"

#include <QByteArray>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Up to this many matches, each is read by its key and sorted; beyond, the
// days' index is walked in order and the first matches met are kept.
constexpr qsizetype SeuilLectureDirecte = 4000;

// A text of short words (one or two letters) matches much of the book: the
// days' index is walked first and each key asked of the index, at most this
// many, rather than every match read to count them (half the book for "r").
constexpr int LongueurMotCourt = 2;
constexpr int SondesMaximum = 1500;
// After this many, a text that would not find enough within SondesMaximum at
// the rate seen so far gives up at once.
constexpr int SondesEssai = 300;

const char *const SqlCles = "SELECT rowid FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?";
const char *const SqlCompte = "SELECT count(*) FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?";
const char *const SqlSonde =
    "SELECT 1 FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ? AND rowid = ?";
const char *const SqlLigne = "SELECT Date, Heure, \"Libellé\", \"Lieu du rendez-vous\" FROM RendezVous WHERE Id = ?";
// The days' index (Date, Heure) gives the keys in each order without a sort.
const char *const SqlAVenir = "SELECT Id FROM RendezVous WHERE Date >= ? ORDER BY Date, Heure, Id";
const char *const SqlPasses = "SELECT Id FROM RendezVous WHERE Date < ? ORDER BY Date DESC, Heure DESC, Id DESC";
const char *const SqlSansJour = "SELECT Id FROM RendezVous WHERE Date IS NULL ORDER BY Heure, Id";
const char *const SqlTous =
    "SELECT Id, Date, Heure, \"Libellé\", \"Lieu du rendez-vous\" FROM RendezVous "
    "WHERE Id IN (SELECT rowid FROM RendezVousRecherche WHERE RendezVousRecherche MATCH ?) "
    "ORDER BY Date, Heure, Id";

// The index's own tokenizer, as store/schema.sql names it, from SQLite
// itself: a text typed is cut and folded exactly as the rows were (accents
// of Latin letters only, Cyrillic and Greek ones kept, the Greek final sigma,
// no ligatures), whatever the script. One for each thread that searches.
class DecoupageIndex
{
public:
    DecoupageIndex()
    {
        if (sqlite3_open_v2(":memory:", &m_base, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
            return;
        fts5_api *api = nullptr;
        sqlite3_stmt *demande = nullptr;
        if (sqlite3_prepare_v2(m_base, "SELECT fts5(?1)", -1, &demande, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(demande, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step(demande);
        }
        sqlite3_finalize(demande);
        void *donnees = nullptr;
        if (!api || api->xFindTokenizer(api, "unicode61", &donnees, &m_type) != SQLITE_OK)
            return;
        const char *options[] = {"remove_diacritics", "2"};
        if (m_type.xCreate(donnees, options, int(std::size(options)), &m_decoupeur) != SQLITE_OK)
            m_decoupeur = nullptr;
    }
    ~DecoupageIndex()
    {
        if (m_decoupeur)
            m_type.xDelete(m_decoupeur);
        sqlite3_close(m_base);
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
    sqlite3 *m_base = nullptr;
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
            sqlite3_bind_text(parcours.get(), 1, jour.constData(), int(jour.size()), SQLITE_STATIC);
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

void lireTrouvaille(const Instruction &ligne, int premiere, Trouvaille &t)
{
    const QString jour = ligne.chaine(premiere);
    t.jour = jour.isNull() ? QDate() : QDate::fromString(jour, Qt::ISODate);
    t.heure = ligne.chaine(premiere + 1);
    t.libelle = ligne.chaine(premiere + 2);
    t.lieu = ligne.chaine(premiere + 3);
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

std::vector<qint64> Recherche::cles(const QString &expression)
{
    std::vector<qint64> trouvees;
    Instruction requete(m_connexion->brut(), SqlCles);
    const QByteArray e = expression.toUtf8();
    sqlite3_bind_text(requete.get(), 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
    while (requete.etape())
        trouvees.push_back(requete.entier(0));
    // The index gives its rows in key order.
    if (!std::is_sorted(trouvees.begin(), trouvees.end()))
        std::sort(trouvees.begin(), trouvees.end());
    return trouvees;
}

void Recherche::lire(const std::vector<qint64> &choisies, QList<Trouvaille> &trouvailles)
{
    Instruction ligne(m_connexion->brut(), SqlLigne);
    for (const qint64 cle : choisies) {
        sqlite3_bind_int64(ligne.get(), 1, cle);
        if (!ligne.etape())
            continue;
        Trouvaille t;
        t.cle = cle;
        lireTrouvaille(ligne, 0, t);
        ligne.reinitialiser();
        trouvailles << t;
    }
}

bool Recherche::parSondes(const QByteArray &expression, const QByteArray &jour, int limite,
                          std::vector<qint64> &choisies)
{
    Instruction sonde(m_connexion->brut(), SqlSonde);
    sqlite3_bind_text(sonde.get(), 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
    int sondes = 0;
    bool abandon = false;
    dansLOrdre(m_connexion->brut(), jour, [&](qint64 cle) {
        ++sondes;
        if (sondes > SondesMaximum
            || (sondes == SondesEssai && qint64(choisies.size()) * SondesMaximum < qint64(limite) * SondesEssai)) {
            abandon = true;
            return false;
        }
        sqlite3_bind_int64(sonde.get(), 2, cle);
        const bool trouvee = sonde.etape();
        sonde.reinitialiser();
        if (trouvee)
            choisies.push_back(cle);
        return qsizetype(choisies.size()) < limite;
    });
    return !abandon;
}

qint64 Recherche::compter(const QString &texte)
{
    verifierIndex();
    const QString e = expression(texte);
    if (e.isEmpty())
        return 0;
    Instruction requete(m_connexion->brut(), SqlCompte);
    const QByteArray octets = e.toUtf8();
    sqlite3_bind_text(requete.get(), 1, octets.constData(), int(octets.size()), SQLITE_STATIC);
    return requete.etape() ? requete.entier(0) : 0;
}

Recherche::Resultat Recherche::premieres(const QString &texte, const QDate &aujourdhui, int limite)
{
    verifierIndex();
    Resultat resultat;
    const QStringList lesMots = mots(texte);
    const QString e = expressionDe(lesMots);
    if (e.isEmpty() || limite <= 0)
        return resultat;
    const Connexion::Lecture lecture(*m_connexion);

    const bool motsCourts = std::all_of(lesMots.cbegin(), lesMots.cend(),
                                        [](const QString &mot) { return mot.size() <= LongueurMotCourt; });
    if (motsCourts) {
        std::vector<qint64> choisies;
        const QByteArray octets = e.toUtf8();
        const QByteArray jour = aujourdhui.toString(Qt::ISODate).toUtf8();
        if (parSondes(octets, jour, limite, choisies)) {
            lire(choisies, resultat.trouvailles);
            resultat.nombre = qint64(choisies.size());
            // Fewer than asked: the days' index was walked to its end, all are here.
            resultat.compte = qsizetype(choisies.size()) < limite;
            return resultat;
        }
    }

    const std::vector<qint64> trouvees = cles(e);
    resultat.nombre = qint64(trouvees.size());
    if (trouvees.empty())
        return resultat;

    if (qsizetype(trouvees.size()) <= SeuilLectureDirecte) {
        // Few: each read, then put in the list's order.
        QList<Trouvaille> toutes;
        lire(trouvees, toutes);
        const auto rang = [&](const Trouvaille &t) {
            if (!t.jour.isValid())
                return 2;
            return t.jour >= aujourdhui ? 0 : 1;
        };
        std::sort(toutes.begin(), toutes.end(), [&](const Trouvaille &a, const Trouvaille &b) {
            const int ra = rang(a), rb = rang(b);
            if (ra != rb)
                return ra < rb;
            const auto cleA = std::tie(a.jour, a.heure, a.cle), cleB = std::tie(b.jour, b.heure, b.cle);
            return ra == 1 ? cleB < cleA : cleA < cleB;
        });
        resultat.trouvailles = toutes.mid(0, limite);
        return resultat;
    }

    // Many: the days' index walked in the list's order, the first matches kept.
    std::vector<qint64> choisies;
    dansLOrdre(m_connexion->brut(), aujourdhui.toString(Qt::ISODate).toUtf8(), [&](qint64 cle) {
        if (std::binary_search(trouvees.begin(), trouvees.end(), cle))
            choisies.push_back(cle);
        return qsizetype(choisies.size()) < limite;
    });
    lire(choisies, resultat.trouvailles);
    return resultat;
}

void Recherche::parcourir(const QString &texte, const std::function<void(const Trouvaille &)> &rendre)
{
    verifierIndex();
    const QString e = expression(texte);
    if (e.isEmpty())
        return;
    Instruction requete(m_connexion->brut(), SqlTous);
    const QByteArray octets = e.toUtf8();
    sqlite3_bind_text(requete.get(), 1, octets.constData(), int(octets.size()), SQLITE_TRANSIENT);
    while (requete.etape()) {
        Trouvaille t;
        t.cle = requete.entier(0);
        lireTrouvaille(requete, 1, t);
        rendre(t);
    }
}
