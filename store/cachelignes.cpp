// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/cachelignes.h"

#include "store/listecles.h"

namespace {
// Fields are looked up by place in the key list: ligneDe finds the row in a hash by key and, on a
// miss, has chargerBloc read its whole block. Dates come from the key list when it holds them. A
// reference from ligneDe lasts only until the hash next changes.
constexpr int TailleBloc = AccesLignes::TailleBloc;
constexpr int CacheMaximum = 32 * TailleBloc;
} // namespace

CacheLignes::CacheLignes(const ListeCles &cles, AccesLignes &acces)
    : m_cles(cles), m_acces(acces)
{
}

QString CacheLignes::champ(int index, int colonne)
{
    if (colonne != ColDate)
        return ligneDe(index)[colonne];
    const qint32 jour = m_cles.jour(index);
    if (jour == ListeCles::DateNulle)
        return QString();
    // Any other negative day is not a packed date: the row's own text is used.
    if (jour < 0)
        return ligneDe(index)[ColDate];
    return ListeCles::decompacter(jour);
}

Ligne CacheLignes::ligne(int index)
{
    Ligne ligne = ligneDe(index);
    ligne[ColDate] = champ(index, ColDate);
    return ligne;
}

const Ligne &CacheLignes::ligneDe(int index)
{
    const qint64 cle = m_cles.cle(index);
    auto it = m_lignes.constFind(cle);
    if (it != m_lignes.constEnd())
        return *it;
    chargerBloc(index);
    it = m_lignes.constFind(cle);
    // chargerBloc skips dead keys, so one still missing here gets an empty row.
    if (it == m_lignes.constEnd())
        it = m_lignes.insert(cle, Ligne{});
    return *it;
}

void CacheLignes::chargerBloc(int index)
{
    // Blocks are aligned: index 300 loads places 256 to 383.
    const int debut = index - index % TailleBloc;
    const int fin = std::min(debut + TailleBloc, m_cles.taille());
    // Tested before loading, so the hash can reach 4096 + 128 rows.
    if (m_lignes.size() > CacheMaximum)
        m_lignes.clear();

    std::vector<qint64> aLire;
    for (int i = debut; i < fin; ++i)
        if (!m_cles.estMorte(i) && !m_lignes.contains(m_cles.cle(i)))
            aLire.push_back(m_cles.cle(i));
    if (aLire.empty())
        return;
    const QHash<qint64, Ligne> lues = m_acces.lireBloc(aLire);
    for (auto it = lues.cbegin(); it != lues.cend(); ++it)
        m_lignes.insert(it.key(), it.value());
    // A row gone from the book (another program deleted it) shows empty.
    for (qint64 cle : aLire)
        if (!m_lignes.contains(cle))
            m_lignes.insert(cle, Ligne{});
}
