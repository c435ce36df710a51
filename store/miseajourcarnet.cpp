// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/miseajourcarnet.h"

#include "store/creation.h"
#include "store/instruction.h"

#include <QByteArray>
#include <QStringList>
#include <initializer_list>

namespace {

// Version 1 to 2: the appointment's iCalendar identity, as store/schema.sql
// makes it for a new book.
const char *const MiseAJourVersion2[] = {
    "ALTER TABLE RendezVous ADD COLUMN Uid TEXT",
    "UPDATE RendezVous SET Uid = lower(hex(randomblob(16))) || '@xol'",
    "CREATE UNIQUE INDEX RendezVousParUid ON RendezVous (Uid)",
    "CREATE TRIGGER \"RendezVous identité\" AFTER INSERT ON RendezVous WHEN NEW.Uid IS NULL\n"
    "BEGIN\n"
    "    UPDATE RendezVous SET Uid = lower(hex(randomblob(16))) || '@xol' WHERE Id = NEW.Id;\n"
    "END",
};

Erreur schemaIllisible()
{
    return Erreur(Erreur::FormatInconnu, QStringLiteral("Le schéma du carnet est illisible."));
}

qint64 versionDe(sqlite3 *base)
{
    Instruction version(base, "PRAGMA user_version");
    const qint64 lue = version.etape() ? version.entier(0) : 0;
    version.reinitialiser();
    return lue;
}

// Versions 2 and 3: the identities, then the triggers of the two-digit years.
void ecrireIdentitesEtDates(sqlite3 *base, qint64 version)
{
    QStringList etapes;
    if (version < 2)
        for (const char *etape : MiseAJourVersion2)
            etapes << QString::fromUtf8(etape);
    // Every stored day stays as it is.
    const QStringList declencheurs = declencheursDateLue();
    if (declencheurs.isEmpty())
        throw schemaIllisible();
    etapes << declencheurs;
    for (const QString &etape : std::as_const(etapes))
        executerTexte(base, etape.toUtf8());
}

// Adds each column the table lacks. A book marked older but holding some of
// it (a format number set back by hand) keeps what it has.
void ajouterColonnes(sqlite3 *base, const char *table, std::initializer_list<const char *> colonnes)
{
    for (const char *colonne : colonnes) {
        const QByteArray nom = QByteArray(colonne).split(' ').first();
        Instruction existe(base, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
        existe.lier(1, QByteArray(table));
        existe.lier(2, nom);
        if (existe.etape() && existe.entier(0) > 0)
            continue;
        executerTexte(base, QByteArray("ALTER TABLE ") + table + " ADD COLUMN " + colonne);
    }
}

// Version 5: every row is a plain appointment.
void creerRepetitions(sqlite3 *base)
{
    const QByteArray schema = schemaRepetitions().toUtf8();
    if (schema.isEmpty())
        throw schemaIllisible();
    ajouterColonnes(base, "RendezVous", {"Serie INTEGER", "Occurrence TEXT"});
    executerTexte(base, "DROP TRIGGER IF EXISTS \"RendezVous occurrence supprimée\";"
                        "DROP TRIGGER IF EXISTS \"RendezVous occurrence modifiée\";"
                        "DROP TRIGGER IF EXISTS \"Series suppression\";");
    executerTexte(base, schema);
}

// Version 6: every appointment and series one hour long (as it was written
// until now), in no zone (floating: the machine's time), nothing kept beside
// it. Adding a column with its default writes no row: a million-row book
// upgrades at once.
void creerEvenementEntier(sqlite3 *base)
{
    const QByteArray schema = schemaEvenementEntier().toUtf8();
    if (schema.isEmpty())
        throw schemaIllisible();
    ajouterColonnes(base, "RendezVous",
                    {"Duree INTEGER DEFAULT 60 CHECK (Duree IS NULL OR Duree >= 0)", "Fuseau TEXT"});
    ajouterColonnes(base, "Series", {"Duree INTEGER DEFAULT 60 CHECK (Duree IS NULL OR Duree >= 0)"});
    // The occurrences' triggers made again: a changed length is a change too.
    creerRepetitions(base);
    executerTexte(base, schema);
}

// Version 7: one agenda, "Mon agenda", holding every appointment and series.
// Its column added with its default writes no row, as the lengths' did.
void creerAgendas(sqlite3 *base)
{
    const QByteArray schema = schemaAgendas().toUtf8();
    if (schema.isEmpty())
        throw schemaIllisible();
    ajouterColonnes(base, "RendezVous", {"Agenda INTEGER NOT NULL DEFAULT 1"});
    ajouterColonnes(base, "Series", {"Agenda INTEGER NOT NULL DEFAULT 1"});
    executerTexte(base, schema);
}

} // namespace

void mettreAJourCarnet(sqlite3 *base, int version, int lot, const IndexRecherche::Suivi &suivi)
{
    const qint64 ancienne = versionDe(base);
    if (ancienne >= version)
        return;
    ecrireIdentitesEtDates(base, ancienne);
    if (ancienne < 4)
        IndexRecherche(base).creer(lot, suivi);
    if (ancienne < 5)
        creerRepetitions(base);
    if (ancienne < 6)
        creerEvenementEntier(base);
    if (ancienne < 7)
        creerAgendas(base);
    executerTexte(base, QByteArray("PRAGMA user_version = ") + QByteArray::number(version));
}
