// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/champs.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <array>

class Erreur;
class Recordset;

// The six columns of a data grid over a data source's record set. Rows are the
// record set's remaining rows; a cell edited becomes a change of that row, which
// is made current first, as a click on it would.
class ModeleGrille : public QAbstractTableModel
{
    Q_OBJECT

public:
    // data() of this role: the iCalendar rule (RRULE) of a row that repeats.
    static constexpr int RoleRegle = Qt::UserRole + 1;

    explicit ModeleGrille(QObject *parent = nullptr);

    void setRecordset(Recordset *recordset);
    void setAlignement(int colonne, Qt::Alignment alignement);
    // Show a record selector (a mark at the current row) in the vertical header.
    void setSelecteurs(bool selecteurs) { m_selecteurs = selecteurs; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows could not be read: their cells show empty. Raised from inside
    // data(), thus often inside a paint: connect it queued. Once until the
    // grid is read again, however many cells failed.
    void lectureEchouee(int numero, const QString &description);

private:
    void brancher();
    void ligneCouranteChangee();
    void signalerEchec(const Erreur &erreur) const;

    QPointer<Recordset> m_recordset;
    std::array<Qt::Alignment, NbColonnes> m_alignements{};
    bool m_selecteurs = false;
    int m_ligneMarquee = -1;
    mutable bool m_lectureEnEchec = false;
};
