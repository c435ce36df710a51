// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ecriturerendezvous.h"

#include "store/connexion.h"
#include "store/instruction.h"

#include <sqlite3.h>

namespace {

// Builds the INSERT or UPDATE text for a list of appointment fields and supplies the values that
// go with it. The text, the list of values and the bindings all walk the same lists in the same
// order, the fields written first and the WHERE fields after them, so each question mark meets the
// value of its own field. Writing changes nothing in the object, which can therefore serve for
// many rows and for more than one prepared statement.
QByteArray nom(int champ)
{
    return champSql(champ).toUtf8();
}

// The field's value as the book stores it; a null QVariant for none.
QVariant valeur(int champ, const RendezVous &r)
{
    switch (champ) {
    case ChampCle:
        return r.cle ? QVariant(r.cle) : QVariant();
    case ChampUid:
        return r.uid.isNull() ? QVariant() : QVariant(r.uid);
    case ChampSerie:
        return r.serie ? QVariant(r.serie) : QVariant();
    case ChampOccurrence:
        return r.occurrence.isNull() ? QVariant() : QVariant(QString::fromLatin1(r.occurrence));
    case ChampDuree:
        // A duration of 0 is a value and is written as 0, unlike a key or series of 0, which
        // becomes NULL. The cast gives the variant the LongLong type that lierUn looks for; any
        // other type would be bound as text.
        return QVariant(qint64(r.duree));
    case ChampAgenda:
        return QVariant(r.agenda);
    case ChampFuseau:
        return r.fuseau.isNull() ? QVariant() : QVariant(r.fuseau);
    default: {
        const QString texte = r.texte(Colonne(champ));
        return texte.isNull() ? QVariant() : QVariant(texte);
    }
    }
}

} // namespace

EcritureRendezVous::EcritureRendezVous(Sorte sorte, std::vector<int> champs, std::vector<int> selon)
    : m_sorte(sorte), m_champs(std::move(champs)), m_selon(std::move(selon))
{
}

EcritureRendezVous EcritureRendezVous::ajout(std::vector<int> champs)
{
    return EcritureRendezVous(Sorte::Ajout, std::move(champs), {});
}

EcritureRendezVous EcritureRendezVous::ajoutSaufDoublon(std::vector<int> champs)
{
    return EcritureRendezVous(Sorte::AjoutSaufDoublon, std::move(champs), {});
}

EcritureRendezVous EcritureRendezVous::modification(std::vector<int> champs, std::vector<int> selon)
{
    return EcritureRendezVous(Sorte::Modification, std::move(champs), std::move(selon));
}

// Meant for the two kinds of insert only: the kind is not checked, and a modification would get
// the start of a plain INSERT.
QByteArray EcritureRendezVous::debutGroupe() const
{
    QByteArray texte = m_sorte == Sorte::AjoutSaufDoublon ? "INSERT OR IGNORE INTO RendezVous ("
                                                          : "INSERT INTO RendezVous (";
    for (size_t i = 0; i < m_champs.size(); ++i)
        texte += (i ? ", " : "") + nom(m_champs[i]);
    return texte + ") VALUES ";
}

QByteArray EcritureRendezVous::texte() const
{
    if (m_sorte != Sorte::Modification) {
        QByteArray marques;
        for (size_t i = 0; i < m_champs.size(); ++i)
            marques += i ? ", ?" : "?";
        return debutGroupe() + '(' + marques + ')';
    }
    QByteArray texte = "UPDATE RendezVous SET ";
    for (size_t i = 0; i < m_champs.size(); ++i)
        texte += (i ? ", " : "") + nom(m_champs[i]) + " = ?";
    // Fields {a, b} with selon {k} give "SET a = ?, b = ? WHERE k = ?". In SQL, "= NULL" is never
    // true, so an appointment with no value in a selon field updates no row. An empty selon leaves
    // out the WHERE, and the update then reaches every row.
    for (size_t i = 0; i < m_selon.size(); ++i)
        texte += (i ? " AND " : " WHERE ") + nom(m_selon[i]) + " = ?";
    return texte;
}

QList<QVariant> EcritureRendezVous::valeurs(const RendezVous &r) const
{
    QList<QVariant> liste;
    liste.reserve(nombre());
    for (const int champ : m_champs)
        liste << valeur(champ, r);
    for (const int champ : m_selon)
        liste << valeur(champ, r);
    return liste;
}

void EcritureRendezVous::lierUn(Instruction &instruction, int place, int champ, const RendezVous &r) const
{
    const QVariant v = valeur(champ, r);
    if (v.isNull()) {
        // The C call only returns a code, so its failure has to be turned into an Erreur here.
        if (sqlite3_bind_null(instruction.get(), place) != SQLITE_OK)
            throw erreurSqlite(sqlite3_db_handle(instruction.get()));
    } else if (v.typeId() == QMetaType::LongLong) {
        instruction.lier(place, v.toLongLong());
    } else {
        instruction.lier(place, v.toString().toUtf8());
    }
}

void EcritureRendezVous::lier(Instruction &instruction, const RendezVous &r, int premiere) const
{
    // SQLite numbers its places from 1. With premiere at 4, two fields and one selon field take
    // places 4, 5 and 6.
    int place = premiere;
    for (const int champ : m_champs)
        lierUn(instruction, place++, champ, r);
    for (const int champ : m_selon)
        lierUn(instruction, place++, champ, r);
}

int EcritureRendezVous::ecrire(Instruction &instruction, const RendezVous &r) const
{
    lier(instruction, r);
    instruction.etape();
    // The count belongs to the connection's last completed write, so it must be read before
    // anything else is written on that handle.
    return sqlite3_changes(sqlite3_db_handle(instruction.get()));
}

int EcritureRendezVous::ecrire(const Connexion &connexion, const RendezVous &r) const
{
    // The statement is compiled again at each call; for many rows, prepare it once and use the
    // other overload.
    Instruction instruction(connexion.brut(), texte());
    return ecrire(instruction, r);
}
