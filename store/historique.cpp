// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historique.h"

#include "store/connexion.h"
#include "store/erreur.h"
#include "store/instruction.h"

#include <QDate>
#include <sqlite3.h>

namespace {

// A table of the book whose rows a step notes, and its journal: each row it
// touched before (Sens 0) and after (Sens 1) each write, Existe 0 when the
// row was not there (its key alone then).
struct Journal {
    QByteArray table;  // quoted, as SQL names it
    QByteArray nom;    // the journal's, quoted
    QList<QByteArray> cles;
    QList<QByteArray> colonnes;  // every column, the keys included, quoted

    QByteArray liste(const char *prefixe, const QList<QByteArray> &noms) const
    {
        QByteArray texte;
        for (const QByteArray &n : noms)
            texte += (texte.isEmpty() ? "" : ", ") + QByteArray(prefixe) + n;
        return texte;
    }
    QByteArray egalites(const char *a, const char *b, const QList<QByteArray> &noms) const
    {
        QByteArray texte;
        for (const QByteArray &n : noms)
            texte += (texte.isEmpty() ? "" : " AND ") + QByteArray(a) + n + " IS " + b + n;
        return texte;
    }
    // The row of the book with the key of the journal's row ?1.
    QByteArray ligneDe() const
    {
        return "FROM " + table + " t, " + nom + " j WHERE j.N = ?1 AND " + egalites("t.", "j.", cles);
    }
};

QByteArray guillemets(const QByteArray &nom)
{
    return '"' + QByteArray(nom).replace('"', "\"\"") + '"';
}

Erreur changeDepuis()
{
    return Erreur(CodeErreur::ChangeDepuis, QStringLiteral("Ce rendez-vous a changé depuis ; rien n'est annulé."));
}

} // namespace

struct Historique::Tables {
    QList<Journal> journaux;  // series, appointments, exceptions, kept events: the order a step is put back in
};

Historique::Historique(Connexion &connexion)
    : QObject(&connexion), m_connexion(connexion), m_tables(std::make_unique<Tables>())
{
    // The steps were the other file's.
    connect(&connexion, &Connexion::carnetRemplace, this, &Historique::oublier);
}

Historique &Historique::de(Connexion &connexion)
{
    if (auto *historique = connexion.findChild<Historique *>(QString(), Qt::FindDirectChildrenOnly))
        return *historique;
    return *new Historique(connexion);
}

Historique::~Historique() = default;

void Historique::installer()
{
    sqlite3 *base = m_connexion.brut();
    Instruction existe(base, "SELECT count(*) FROM temp.sqlite_master WHERE name = 'Journal actif'");
    if (existe.etape() && existe.entier(0) > 0 && !m_tables->journaux.isEmpty())
        return;
    m_tables->journaux.clear();
    executerTexte(base, "CREATE TEMP TABLE IF NOT EXISTS \"Journal actif\" (Etape INTEGER NOT NULL)");
    const std::pair<const char *, QList<QByteArray>> tables[] = {
        {"Series", {"Id"}},
        {"RendezVous", {"Id"}},
        {"Exceptions des séries", {"Serie", "Occurrence"}},
        {"Événements d'origine", {"Uid", "Occurrence"}},
    };
    for (const auto &[table, cles] : tables) {
        Journal j;
        j.table = "main." + guillemets(table);
        j.nom = guillemets(QByteArray("Journal ") + table);
        for (const QByteArray &cle : cles)
            j.cles << guillemets(cle);
        Instruction colonnes(base, "SELECT name FROM pragma_table_info(?1)");
        colonnes.lier(1, QByteArray(table));
        while (colonnes.etape())
            j.colonnes << guillemets(colonnes.texte(0));
        const QByteArray tout = j.liste("", j.colonnes);
        const QByteArray cle = j.liste("", j.cles);
        const auto image = [&j, &tout, &cle](const char *ligne, int sens, bool entiere) {
            return "INSERT INTO " + j.nom + " (Etape, Sens, Existe, " + (entiere ? tout : cle) + ") SELECT Etape, "
                   + QByteArray::number(sens) + ", " + (entiere ? "1" : "0") + ", "
                   + j.liste(ligne, entiere ? j.colonnes : j.cles) + " FROM \"Journal actif\";\n";
        };
        executerTexte(base, "CREATE TEMP TABLE IF NOT EXISTS " + j.nom
                                + " (N INTEGER PRIMARY KEY, Etape INTEGER NOT NULL, Sens INTEGER NOT NULL, "
                                  "Existe INTEGER NOT NULL, " + tout + ");\n"
                                "CREATE INDEX IF NOT EXISTS temp." + guillemets(QByteArray("Journal ") + table + " par étape")
                                + " ON " + j.nom + " (Etape, " + cle + ");\n"
                                "CREATE TEMP TRIGGER IF NOT EXISTS " + guillemets(QByteArray("Journal ") + table + " ajout")
                                + " AFTER INSERT ON " + j.table + " BEGIN\n" + image("NEW.", 0, false)
                                + image("NEW.", 1, true) + "END;\n"
                                "CREATE TEMP TRIGGER IF NOT EXISTS " + guillemets(QByteArray("Journal ") + table + " modification")
                                + " AFTER UPDATE ON " + j.table + " BEGIN\n" + image("OLD.", 0, true)
                                + image("NEW.", 1, true) + "END;\n"
                                "CREATE TEMP TRIGGER IF NOT EXISTS " + guillemets(QByteArray("Journal ") + table + " suppression")
                                + " AFTER DELETE ON " + j.table + " BEGIN\n" + image("OLD.", 0, true)
                                + image("OLD.", 1, false) + "END;\n");
        m_tables->journaux << j;
    }
}

Historique::Etape::Etape(Connexion &connexion, QString nom)
    : m_historique(Historique::de(connexion)), m_exterieure(m_historique.m_profondeur == 0)
{
    if (m_exterieure)
        m_historique.commencer(nom);
    ++m_historique.m_profondeur;
}

Historique::Etape::~Etape()
{
    if (--m_historique.m_profondeur > 0 || !m_exterieure)
        return;
    try {
        m_historique.finir();
    } catch (const Erreur &) {
        // A destructor cannot report: the step is not kept, the write stands.
    }
}

void Historique::commencer(const QString &nom)
{
    installer();
    m_nom = nom;
    ++m_numero;
    Instruction actif(m_connexion.brut(), "INSERT INTO \"Journal actif\" (Etape) VALUES (?1)");
    actif.lier(1, m_numero);
    actif.etape();
}

void Historique::finir()
{
    sqlite3 *base = m_connexion.brut();
    executerTexte(base, "DELETE FROM \"Journal actif\"");
    // A step is kept when a row of it is not, at its end, as it was at its
    // start (a write of the same values changes nothing to undo).
    bool ecrit = false;
    for (const Journal &j : std::as_const(m_tables->journaux)) {
        const QByteArray cles = j.liste("", j.cles);
        Instruction change(base, "SELECT 1 FROM (SELECT min(CASE WHEN Sens = 0 THEN N END) AS a, "
                                 "max(CASE WHEN Sens = 1 THEN N END) AS p FROM " + j.nom + " WHERE Etape = ?1 GROUP BY "
                                 + cles + ") g JOIN " + j.nom + " ja ON ja.N = g.a JOIN " + j.nom
                                 + " jp ON jp.N = g.p WHERE NOT (ja.Existe IS jp.Existe AND "
                                 + j.egalites("ja.", "jp.", j.colonnes) + ") LIMIT 1");
        change.lier(1, m_numero);
        ecrit = ecrit || change.etape();
    }
    if (!ecrit) {
        effacer(m_numero);
        return;
    }
    for (const Pas &p : std::as_const(m_defaites))
        effacer(p.numero);
    m_defaites.clear();
    m_faites.append({m_numero, m_nom.isEmpty() ? nommer(m_numero) : m_nom});
    while (m_faites.size() > EtapesMaximum)
        effacer(m_faites.takeFirst().numero);
    emit change();
}

void Historique::effacer(qint64 numero)
{
    for (const Journal &j : std::as_const(m_tables->journaux)) {
        Instruction effacer(m_connexion.brut(), "DELETE FROM " + j.nom + " WHERE Etape = ?1");
        effacer.lier(1, numero);
        effacer.etape();
    }
}

QString Historique::aAnnuler() const
{
    return m_faites.isEmpty() ? QString() : m_faites.last().nom;
}

QString Historique::aRetablir() const
{
    return m_defaites.isEmpty() ? QString() : m_defaites.last().nom;
}

QString Historique::nommer(qint64 numero) const
{
    sqlite3 *base = m_connexion.brut();
    // A series: its title as it was; else one appointment, by its first and last images.
    Instruction serie(base, "SELECT \"Libellé\", min(Sens = 0 AND Existe = 0), min(Sens = 1 AND Existe = 0) "
                            "FROM \"Journal Series\" WHERE Etape = ?1 AND Existe = 1");
    serie.lier(1, numero);
    Instruction series(base, "SELECT count(DISTINCT Id) FROM \"Journal Series\" WHERE Etape = ?1");
    series.lier(1, numero);
    if (series.etape() && series.entier(0) > 0 && serie.etape()) {
        Instruction avant(base, "SELECT Existe FROM \"Journal Series\" WHERE Etape = ?1 AND Sens = 0 ORDER BY N LIMIT 1");
        avant.lier(1, numero);
        Instruction apres(base, "SELECT Existe FROM \"Journal Series\" WHERE Etape = ?1 AND Sens = 1 ORDER BY N DESC LIMIT 1");
        apres.lier(1, numero);
        const bool cree = avant.etape() && avant.entier(0) == 0;
        const bool supprimee = apres.etape() && apres.entier(0) == 0;
        const QString titre = QString::fromUtf8(serie.texte(0));
        return (cree ? QStringLiteral("répétition de « %1 »") : supprimee ? QStringLiteral("suppression de la série « %1 »")
                                                                         : QStringLiteral("modification de la série « %1 »"))
            .arg(titre);
    }
    Instruction lignes(base, "SELECT count(DISTINCT Id) FROM \"Journal RendezVous\" WHERE Etape = ?1");
    lignes.lier(1, numero);
    const qint64 nombre = lignes.etape() ? lignes.entier(0) : 0;
    if (nombre != 1)
        return QStringLiteral("modification de %1 rendez-vous").arg(nombre);
    Instruction premiere(base, "SELECT Existe FROM \"Journal RendezVous\" WHERE Etape = ?1 AND Sens = 0 ORDER BY N LIMIT 1");
    premiere.lier(1, numero);
    Instruction derniere(base, "SELECT Existe FROM \"Journal RendezVous\" WHERE Etape = ?1 AND Sens = 1 ORDER BY N DESC LIMIT 1");
    derniere.lier(1, numero);
    const bool ajout = premiere.etape() && premiere.entier(0) == 0;
    const bool suppression = derniere.etape() && derniere.entier(0) == 0;
    // Told by the row as it was (as it is, for one added).
    Instruction texte(base, "SELECT \"Libellé\", Date FROM \"Journal RendezVous\" WHERE Etape = ?1 AND Existe = 1 "
                            "ORDER BY (Sens = ?2) DESC, N LIMIT 1");
    texte.lier(1, numero);
    texte.lier(2, qint64(ajout ? 1 : 0));
    texte.etape();
    const QString titre = QString::fromUtf8(texte.texte(0));
    const QDate jour = QDate::fromString(QString::fromUtf8(texte.texte(1)), Qt::ISODate);
    const QString quoi = ajout ? QStringLiteral("ajout") : suppression ? QStringLiteral("suppression")
                                                                      : QStringLiteral("modification");
    return jour.isValid() ? QStringLiteral("%1 de « %2 » du %3").arg(quoi, titre, jour.toString(QStringLiteral("dd/MM/yy")))
                          : QStringLiteral("%1 de « %2 »").arg(quoi, titre);
}

void Historique::ajouterExterne(const QString &nom, std::function<void()> annuler)
{
    for (const Pas &p : std::as_const(m_defaites))
        effacer(p.numero);
    m_defaites.clear();
    m_faites.append({++m_numero, nom, std::move(annuler)});
    while (m_faites.size() > EtapesMaximum)
        effacer(m_faites.takeFirst().numero);
    emit change();
}

void Historique::annuler()
{
    if (m_faites.isEmpty())
        return;
    if (m_faites.last().externe) {
        // Put back as it undoes itself; what was undone since cannot be redone over it.
        m_faites.last().externe();
        m_faites.removeLast();
        for (const Pas &p : std::as_const(m_defaites))
            effacer(p.numero);
        m_defaites.clear();
        emit change();
        return;
    }
    rejouer(m_faites.last(), true);
    m_defaites.append(m_faites.takeLast());
    emit change();
}

void Historique::retablir()
{
    if (m_defaites.isEmpty())
        return;
    rejouer(m_defaites.last(), false);
    m_faites.append(m_defaites.takeLast());
    emit change();
}

void Historique::oublier()
{
    if (m_tables->journaux.isEmpty() && m_faites.isEmpty() && m_defaites.isEmpty())
        return;
    m_faites.clear();
    m_defaites.clear();
    m_tables->journaux.clear();  // installed again on the file open now
    emit change();
}

namespace {

// What one row of a step becomes when the step is played back: the journal's
// image it takes (N), whether that image is a row (existe), whether the book
// has a row of its key now (presente), and whether it goes back as a new row
// (its key taken meanwhile by another appointment).
struct Cible {
    const Journal *journal = nullptr;
    qint64 image = 0;
    bool existe = false;
    bool presente = false;
    bool nouvelle = false;
};

// The image of one key of a step: its first before (sens 0) or its last after (sens 1).
QByteArray sqlImage(const Journal &j, int sens)
{
    QByteArray cles;
    for (int i = 0; i < j.cles.size(); ++i)
        cles += " AND " + j.cles[i] + " IS ?" + QByteArray::number(i + 2);
    return "SELECT N, Existe FROM " + j.nom + " WHERE Etape = ?1 AND Sens = " + QByteArray::number(sens) + cles
           + " ORDER BY N " + (sens == 0 ? "ASC" : "DESC") + " LIMIT 1";
}

// Each key the step touched in one table, checked against the book: the row
// is as the step left it (as it found it, for a redo), or nothing is played.
QList<Cible> ciblesDe(sqlite3 *base, const Journal &j, qint64 numero, bool versAvant)
{
    Instruction cles(base, "SELECT DISTINCT " + j.liste("", j.cles) + " FROM " + j.nom + " WHERE Etape = ?1");
    cles.lier(1, numero);
    Instruction cible(base, sqlImage(j, versAvant ? 0 : 1));
    Instruction controle(base, sqlImage(j, versAvant ? 1 : 0));
    QByteArray surCle;
    for (int i = 0; i < j.cles.size(); ++i)
        surCle += QByteArray(i ? " AND " : "") + j.cles[i] + " IS ?" + QByteArray::number(i + 1);
    Instruction presente(base, "SELECT count(*) FROM " + j.table + " WHERE " + surCle);
    Instruction egale(base, "SELECT count(*) " + j.ligneDe() + " AND " + j.egalites("t.", "j.", j.colonnes));
    const bool rendezVous = j.table == "main.\"RendezVous\"";
    QList<Cible> cibles;
    while (cles.etape()) {
        for (Instruction *i : {&cible, &controle}) {
            i->reinitialiser();
            i->lier(1, numero);
        }
        for (int c = 0; c < j.cles.size(); ++c) {
            sqlite3_bind_value(cible.get(), c + 2, sqlite3_column_value(cles.get(), c));
            sqlite3_bind_value(controle.get(), c + 2, sqlite3_column_value(cles.get(), c));
            sqlite3_bind_value(presente.get(), c + 1, sqlite3_column_value(cles.get(), c));
        }
        if (!cible.etape() || !controle.etape() || !presente.etape())
            throw changeDepuis();
        Cible c{&j, cible.entier(0), cible.entier(1) != 0, presente.entier(0) > 0, false};
        presente.reinitialiser();
        if (controle.entier(1) != 0) {
            egale.lier(1, controle.entier(0));
            const bool memes = egale.etape() && egale.entier(0) == 1;
            egale.reinitialiser();
            if (!c.presente || !memes)
                throw changeDepuis();
        } else if (c.presente) {
            // Its key taken by another since: an appointment goes back as a new row.
            if (!rendezVous || !c.existe)
                throw changeDepuis();
            c.nouvelle = true;
        }
        cibles << c;
    }
    return cibles;
}

void jouer(sqlite3 *base, const Cible &c)
{
    const Journal &j = *c.journal;
    const QByteArray cles = j.liste("", j.cles);
    QByteArray sql;
    if (!c.existe) {
        if (!c.presente)
            return;
        sql = "DELETE FROM " + j.table + " WHERE (" + cles + ") = (SELECT " + cles + " FROM " + j.nom + " WHERE N = ?1)";
    } else if (c.nouvelle) {
        QList<QByteArray> sansCle = j.colonnes;
        sansCle.removeAll(QByteArray("\"Id\""));
        sql = "INSERT INTO " + j.table + " (" + j.liste("", sansCle) + ") SELECT " + j.liste("", sansCle) + " FROM "
              + j.nom + " WHERE N = ?1";
    } else if (c.presente) {
        const QByteArray tout = j.liste("", j.colonnes);
        sql = "UPDATE " + j.table + " SET (" + tout + ") = (SELECT " + tout + " FROM " + j.nom + " WHERE N = ?1) WHERE ("
              + cles + ") = (SELECT " + cles + " FROM " + j.nom + " WHERE N = ?1)";
    } else {
        const QByteArray tout = j.liste("", j.colonnes);
        sql = "INSERT INTO " + j.table + " (" + tout + ") SELECT " + tout + " FROM " + j.nom + " WHERE N = ?1";
    }
    Instruction instruction(base, sql);
    instruction.lier(1, c.image);
    instruction.etape();
}

// The series the step touched, marked as written by the program for the
// length of the play: their occurrences put back are no exceptions.
const char *const SqlSeriesDuPas = "SELECT Serie FROM \"Journal RendezVous\" WHERE Etape = ?1 AND Serie IS NOT NULL "
                                   "UNION SELECT Id FROM \"Journal Series\" WHERE Etape = ?1";

} // namespace

void Historique::rejouer(const Pas &pas, bool versAvant)
{
    if (m_profondeur > 0)
        return;
    m_connexion.verifierModifiable();
    sqlite3 *base = m_connexion.brut();
    installer();
    Connexion::Transaction transaction(m_connexion);
    QList<Cible> cibles;
    for (const Journal &j : std::as_const(m_tables->journaux))
        cibles += ciblesDe(base, j, pas.numero, versAvant);
    try {
        // A series that goes first: its occurrences and exceptions with it.
        for (const Cible &c : std::as_const(cibles))
            if (c.journal == &m_tables->journaux.first() && !c.existe)
                jouer(base, c);
        Instruction marquer(base, QByteArray("INSERT OR IGNORE INTO main.\"Séries en écriture\" (Serie) ") + SqlSeriesDuPas);
        marquer.lier(1, pas.numero);
        marquer.etape();
        for (const Cible &c : std::as_const(cibles))
            if (c.journal != &m_tables->journaux.first() || c.existe)
                jouer(base, c);
        Instruction demarquer(base, QByteArray("DELETE FROM main.\"Séries en écriture\" WHERE Serie IN (") + SqlSeriesDuPas + ")");
        demarquer.lier(1, pas.numero);
        demarquer.etape();
    } catch (const Erreur &e) {
        // A row put back that another took the place of (its identity): changed since.
        if ((e.numero() & 0xff) == SQLITE_CONSTRAINT)
            throw changeDepuis();
        throw;
    }
    transaction.valider();
}
