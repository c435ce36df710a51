// SPDX-License-Identifier: GPL-3.0-or-later
#include "serie/ajoutsgroupes.h"

#include <QStringList>

// The row pattern is built once from the column count: 2 columns give "(?, ?)", which texte
// repeats for each row.
AjoutsGroupes::AjoutsGroupes(const Connexion &connexion, QString debut, int colonnes)
    : m_connexion(connexion), m_debut(std::move(debut)),
      m_uneLigne(QLatin1Char('(') + QStringList(colonnes, QStringLiteral("?")).join(QStringLiteral(", "))
                 + QLatin1Char(')'))
{
}

// For 2 rows of 2 columns, the text ends in "VALUES (?, ?), (?, ?)".
QByteArray AjoutsGroupes::texte(qsizetype lignes) const
{
    return (m_debut + QStringList(lignes, m_uneLigne).join(QStringLiteral(", "))).toUtf8();
}

void AjoutsGroupes::ajouter(const QList<QVariant> &ligne, const QString &cle)
{
    m_lignes << ligne;
    // Only a null key is left out; an empty but non-null one is remembered for attend.
    if (!cle.isNull())
        m_cles.insert(cle);
    if (m_lignes.size() == Groupe)
        vider();
}

void AjoutsGroupes::vider()
{
    if (m_lignes.isEmpty())
        return;
    sqlite3 *base = m_connexion.brut();
    // A full group's text never varies, so its statement is prepared once and kept; a remainder's
    // depends on its row count and is prepared for this call alone.
    const bool plein = m_lignes.size() == Groupe;
    if (plein && !m_groupe)
        m_groupe.emplace(base, texte(Groupe));
    std::optional<Instruction> reste;
    if (!plein)
        reste.emplace(base, texte(m_lignes.size()));
    Instruction &ecrire = plein ? *m_groupe : *reste;
    // Places run on from row to row: with 2 columns, the second row starts at place 3. Each row
    // must therefore hold exactly as many values as the constructor was given columns.
    int place = 1;
    for (const QList<QVariant> &ligne : std::as_const(m_lignes))
        for (const QVariant &valeur : ligne) {
            // A null text is SQL's NULL, as Qt's driver binds it.
            if (valeur.isNull() || (valeur.typeId() == QMetaType::QString && valeur.toString().isNull()))
                sqlite3_bind_null(ecrire.get(), place);
            else if (valeur.typeId() == QMetaType::LongLong || valeur.typeId() == QMetaType::Int)
                ecrire.lier(place, valeur.toLongLong());
            else
                ecrire.lier(place, valeur.toString().toUtf8());
            ++place;
        }
    ecrire.etape();
    m_ecrites += sqlite3_changes(base);
    // Rows and keys are dropped together, and only after the write: if it throws, they still wait.
    m_lignes.clear();
    m_cles.clear();
}
