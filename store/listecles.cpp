// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/listecles.h"

#include <algorithm>
#include <bit>

// Keeps a view's rows as parallel arrays indexed by place: a key, a packed day and a tombstone bit
// for each. Deleting a row only sets its bit, so places never shift, while ranks are derived by
// subtracting the tombstones before a place. Those counts are cached per 64-bit word: changes to
// keys or tombstones clear the cache flag, and the next rank lookup that needs the counts rebuilds
// them.
qint32 ListeCles::compacter(const char *texte, int taille)
{
    // The length is tested first, so the separators are never read from a shorter text.
    if (taille != 8 || texte[2] != '/' || texte[5] != '/')
        return DateAutre;
    qint32 valeur = 0;
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (texte[i] < '0' || texte[i] > '9')
            return DateAutre;
        // "05/03/24" becomes 50324: the leading zero is lost here and restored by decompacter.
        valeur = valeur * 10 + (texte[i] - '0');
    }
    return valeur;
}

qint32 ListeCles::compacterIso(const char *texte, int taille)
{
    if (taille != 10 || texte[4] != '-' || texte[7] != '-')
        return DateAutre;
    // Day, month, the year's last two digits.
    const char vue[8] = {texte[8], texte[9], '/', texte[5], texte[6], '/', texte[2], texte[3]};
    // "2024-03-05" is rearranged to "05/03/24" and packs to 50324; the century is dropped.
    return compacter(vue, 8);
}

QString ListeCles::decompacter(qint32 valeur)
{
    QString texte(8, QLatin1Char('/'));
    // 50324 splits into 0, 5, 0, 3, 2, 4. The value must be a packed day, not one of the negative
    // markers.
    const int chiffres[6] = {valeur / 100000, valeur / 10000 % 10, valeur / 1000 % 10,
                             valeur / 100 % 10, valeur / 10 % 10, valeur % 10};
    const int places[6] = {0, 1, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i)
        texte[places[i]] = QLatin1Char(char('0' + chiffres[i]));
    return texte;
}

void ListeCles::remplacer(std::vector<qint64> cles)
{
    m_cleMax = cles.empty() ? 0 : *std::max_element(cles.begin(), cles.end());
    m_jours.assign(cles.size(), DateInconnue);
    // Rounded up to whole words: 65 keys need (65 + 63) / 64 = 2.
    m_morts.assign((cles.size() + 63) / 64, 0);
    // Moved last, since the maximum and both sizes above are read from cles.
    m_cles = std::move(cles);
    m_nbMorts = 0;
    m_rangsAJour = false;
}

void ListeCles::ajouter(qint64 cle)
{
    m_cles.push_back(cle);
    m_jours.push_back(DateInconnue);
    // One word serves 64 keys, so the 65th adds a second.
    if (m_morts.size() * 64 < m_cles.size())
        m_morts.push_back(0);
    noterCle(cle);
    m_rangsAJour = false;
}

void ListeCles::marquerMorte(int index)
{
    m_morts[index / 64] |= quint64(1) << (index % 64);
    // Counts every call, even for a bit already set, so a place must be marked only once.
    ++m_nbMorts;
    m_rangsAJour = false;
}

void ListeCles::compterMorts() const
{
    if (m_rangsAJour)
        return;
    // The extra last entry holds the total, which lets rang take an index just past a full last
    // word.
    m_mortsAvantMot.resize(m_morts.size() + 1);
    int total = 0;
    for (size_t m = 0; m < m_morts.size(); ++m) {
        m_mortsAvantMot[m] = total;
        total += std::popcount(m_morts[m]);
    }
    m_mortsAvantMot[m_morts.size()] = total;
    m_rangsAJour = true;
}

int ListeCles::rang(int index) const
{
    if (m_nbMorts == 0)
        return index;
    compterMorts();
    const int mot = index / 64;
    // Keeps the bits below index. With places 3 and 65 dead, rang(70) takes 1 from the table and 1
    // from word 1, giving 68.
    const quint64 masque = (quint64(1) << (index % 64)) - 1;
    const int morts = m_mortsAvantMot[mot]
                      + (mot < int(m_morts.size()) ? std::popcount(m_morts[mot] & masque) : 0);
    return index - morts;
}

int ListeCles::indexDeRang(int ligne) const
{
    if (ligne < 0 || ligne >= vivantes())
        return -1;
    if (m_nbMorts == 0)
        return ligne;
    compterMorts();
    // The last word whose first index has a rank not above the row.
    int bas = 0, haut = int(m_morts.size()) - 1;
    while (bas < haut) {
        // Rounded up so that bas = milieu always advances; with bas 0 and haut 1, rounding down
        // would loop forever.
        const int milieu = (bas + haut + 1) / 2;
        // If word 0 is all tombstones, words 0 and 1 both start at rank 0; taking the later one
        // skips the dead word.
        if (milieu * 64 - m_mortsAvantMot[milieu] <= ligne)
            bas = milieu;
        else
            haut = milieu - 1;
    }
    int rang = bas * 64 - m_mortsAvantMot[bas];
    for (int index = bas * 64; index < taille(); ++index) {
        if (estMorte(index))
            continue;
        if (rang == ligne)
            return index;
        ++rang;
    }
    return -1;
}

int ListeCles::suivanteVivante(int index) const
{
    const int fin = taille();
    int i = index + 1;
    while (i < fin) {
        // A word of tombstones is passed over whole.
        if (i % 64 == 0 && m_morts[i / 64] == ~quint64(0)) {
            i += 64;
            continue;
        }
        if (!((m_morts[i / 64] >> (i % 64)) & 1u))
            return i;
        ++i;
    }
    return fin;
}

int ListeCles::precedenteVivante(int index) const
{
    for (int i = index - 1; i >= 0; --i)
        if (!estMorte(i))
            return i;
    return -1;
}

int ListeCles::indexDe(qint64 cle) const
{
    // A key another program gave again to a new row after its deletion is
    // held twice: its tombstone, and the new row after it.
    int tombe = -1;
    // Searched from the end, so a key given again is found at its new row before its tombstone.
    for (int i = taille() - 1; i >= 0; --i) {
        if (m_cles[i] != cle)
            continue;
        if (!estMorte(i))
            return i;
        if (tombe < 0)
            tombe = i;
    }
    return tombe;
}

std::vector<int> ListeCles::indexDes(const QSet<qint64> &cles) const
{
    std::vector<int> index;
    // Few keys are looked up one by one and sorted, as a QSet has no useful order; more are served
    // by a single pass already in place order.
    if (cles.size() <= 8) {
        for (qint64 cle : cles) {
            const int i = indexDe(cle);
            if (i >= 0 && !estMorte(i))
                index.push_back(i);
        }
        std::sort(index.begin(), index.end());
        return index;
    }
    for (int i = 0; i < taille(); ++i)
        if (!estMorte(i) && cles.contains(m_cles[i]))
            index.push_back(i);
    return index;
}

void ListeCles::comparer(const std::vector<qint64> &lues, std::vector<int> &parties, QList<qint64> &venues) const
{
    // Both lists in key order, walked side by side.
    std::vector<std::pair<qint64, int>> tenues;
    tenues.reserve(m_cles.size());
    for (int i = 0; i < taille(); ++i)
        tenues.emplace_back(m_cles[i], i);
    std::sort(tenues.begin(), tenues.end());
    std::vector<qint64> triees = lues;
    std::sort(triees.begin(), triees.end());

    QSet<qint64> nouvelles;
    size_t a = 0, b = 0;
    while (a < tenues.size() || b < triees.size()) {
        // With 5, 7 (dead), 9 held and 9, 7, 11 read, the place of 5 goes to parties, and venues
        // receives 7, 11.
        if (b == triees.size() || (a < tenues.size() && tenues[a].first < triees[b])) {
            if (!estMorte(tenues[a].second))
                parties.push_back(tenues[a].second);
            ++a;
        } else if (a == tenues.size() || triees[b] < tenues[a].first) {
            nouvelles.insert(triees[b++]);
        } else {
            // Held, perhaps only as tombstones: a key given again after its
            // deletion is a new row, not the one that went.
            const qint64 cle = triees[b];
            bool vivante = false;
            for (; a < tenues.size() && tenues[a].first == cle; ++a)
                vivante = vivante || !estMorte(tenues[a].second);
            if (!vivante)
                nouvelles.insert(cle);
            while (b < triees.size() && triees[b] == cle)
                ++b;
        }
    }
    std::sort(parties.begin(), parties.end());
    // Walks lues again because the merge met the keys sorted, while venues must follow the view's
    // order.
    for (qint64 cle : lues)
        if (nouvelles.contains(cle))
            venues.push_back(cle);
}

void ListeCles::oublierJours()
{
    std::fill(m_jours.begin(), m_jours.end(), DateInconnue);
}
