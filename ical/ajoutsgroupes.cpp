// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical/ajoutsgroupes.h"

#include <QStringList>

// Gathers rows and writes them with one multi-row statement for each full group, whose prepared
// query is kept and reused. ajouter writes by itself once Groupe rows wait; a shorter remainder
// goes out when vider is called, with a query made for its size.
AjoutsGroupes::AjoutsGroupes(const Connexion &connexion, QString debut, int colonnes)
    : m_connexion(connexion), m_debut(std::move(debut)),
      m_uneLigne(QLatin1Char('(') + QStringList(colonnes, QStringLiteral("?")).join(QStringLiteral(", "))
                 + QLatin1Char(')'))
{
}

QSqlQuery AjoutsGroupes::requete(qsizetype lignes) const
{
    return m_connexion.preparer(m_debut + QStringList(lignes, m_uneLigne).join(QStringLiteral(", ")));
}

void AjoutsGroupes::ajouter(const QList<QVariant> &ligne, const QString &cle)
{
    m_lignes << ligne;
    if (!cle.isNull())
        m_cles.insert(cle);
    if (m_lignes.size() == Groupe)
        vider();
}

void AjoutsGroupes::vider()
{
    if (m_lignes.isEmpty())
        return;
    if (m_lignes.size() == Groupe && !m_groupe)
        m_groupe.emplace(requete(Groupe));
    std::optional<QSqlQuery> reste;
    if (m_lignes.size() != Groupe)
        reste.emplace(requete(m_lignes.size()));
    QSqlQuery &ecrire = m_lignes.size() == Groupe ? *m_groupe : *reste;
    // The places run on across the rows: with 3 columns the second row starts at place 3, so each
    // row must bring exactly colonnes values.
    int i = 0;
    for (const QList<QVariant> &ligne : std::as_const(m_lignes))
        for (const QVariant &valeur : ligne)
            ecrire.bindValue(i++, valeur);
    Connexion::executer(ecrire);
    m_ecrites += ecrire.numRowsAffected();
    m_lignes.clear();
    m_cles.clear();
}
