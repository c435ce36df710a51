// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <vector>

// The keys of a view's rows in the view's order, as a record set holds them,
// with the Date of each row packed beside its key.
//
// A deleted row stays in the list as a tombstone: its place (its index) does
// not move, so a position kept as an index stays on the row it was on. The
// grid counts only the remaining rows: a row's rank is its index less the
// tombstones before it.
class ListeCles
{
public:
    // Date texts packed as ddmmyy; what is no "dd/mm/yy" text is looked up in the row.
    static constexpr qint32 DateNulle = -1;
    static constexpr qint32 DateAutre = -2;
    static constexpr qint32 DateInconnue = -3;

    // A "dd/mm/yy" text packed, DateAutre for any other text.
    static qint32 compacter(const char *texte, int taille);
    // An ISO day (YYYY-MM-DD) packed as the views show it.
    static qint32 compacterIso(const char *texte, int taille);
    static QString decompacter(qint32 valeur);

    // The keys of a fresh read: every row remains, no Date known.
    void remplacer(std::vector<qint64> cles);
    // A key at the end of the list, its Date unknown.
    void ajouter(qint64 cle);

    // Every place, tombstones included.
    int taille() const { return int(m_cles.size()); }
    // The remaining rows.
    int vivantes() const { return taille() - m_nbMorts; }
    qint64 cle(int index) const { return m_cles[index]; }
    // The largest key read or written: new keys start above it.
    qint64 cleMax() const { return m_cleMax; }
    void noterCle(qint64 cle) { m_cleMax = std::max(m_cleMax, cle); }

    bool estMorte(int index) const { return (m_morts[index / 64] >> (index % 64)) & 1u; }
    void marquerMorte(int index);

    // Rank among the remaining rows (the grid's row) of a remaining place.
    int rang(int index) const;
    // The place of the grid's row, -1 when there is none.
    int indexDeRang(int ligne) const;
    // The next remaining place after index (taille() when none).
    int suivanteVivante(int index) const;
    // The last remaining place before index (-1 when none).
    int precedenteVivante(int index) const;

    // The place of a key: its remaining place if it has one, else its
    // tombstone; -1 when not held.
    int indexDe(qint64 cle) const;
    // The remaining places of these keys, in order.
    std::vector<int> indexDes(const QSet<qint64> &cles) const;
    // Keys held and keys a view gives now, compared: the remaining places
    // whose key the view no longer gives (in order), the keys it gives that
    // are not held or held only as tombstones (in the view's order).
    void comparer(const std::vector<qint64> &lues, std::vector<int> &parties, QList<qint64> &venues) const;

    qint32 jour(int index) const { return m_jours[index]; }
    void fixerJour(int index, qint32 jour) { m_jours[index] = jour; }
    // Every Date to be read again with its row.
    void oublierJours();

private:
    std::vector<qint64> m_cles;
    qint64 m_cleMax = 0;
    // The Date of each key as the view gave it, packed (ddmmyy), read with the
    // keys from the index: a walk that tests dates never reads whole rows.
    std::vector<qint32> m_jours;
    std::vector<quint64> m_morts;
    int m_nbMorts = 0;
    // Tombstones before each word of m_morts, counted again after a change.
    mutable std::vector<int> m_mortsAvantMot;
    mutable bool m_rangsAJour = true;

    void compterMorts() const;
};
