// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/modelegrille.h"

#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/recordset.h"

#include <QTime>

ModeleGrille::ModeleGrille(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_alignements.fill(Qt::AlignLeft | Qt::AlignVCenter);
}

// Emits no change signal, so a view already on screen shows the new alignment only at its next
// repaint.
void ModeleGrille::setAlignement(int colonne, Qt::Alignment alignement)
{
    m_alignements.at(colonne) = alignement;
}

// The swap sits inside one model reset, so views drop their indexes and selection and ask for
// everything again. A null recordset is accepted and leaves a grid without rows. The previous
// recordset is only disconnected, not deleted.
void ModeleGrille::setRecordset(Recordset *recordset)
{
    beginResetModel();
    // Cuts the lambdas of brancher() too, since they were connected with this model as context;
    // otherwise the old recordset would go on opening and closing row changes here.
    if (m_recordset)
        m_recordset->disconnect(this);
    m_recordset = recordset;
    m_ligneMarquee = -1;
    m_lectureEnEchec = false;
    if (m_recordset)
        brancher();
    endResetModel();
}

// Translates the recordset's signals into the model's. Qt wants each begin call before the rows
// change and its matching end call after, so the recordset must emit its avant and apres signals
// in pairs around the change.
void ModeleGrille::brancher()
{
    Recordset *rs = m_recordset;
    connect(rs, &Recordset::avantRelecture, this, [this] { beginResetModel(); });
    connect(rs, &Recordset::apresRelecture, this, [this] {
        m_ligneMarquee = -1;
        m_lectureEnEchec = false;
        endResetModel();
    });
    connect(rs, &Recordset::avantSuppression, this, [this](int ligne) {
        beginRemoveRows({}, ligne, ligne);
    });
    connect(rs, &Recordset::apresSuppression, this, [this] {
        // Rows below the deleted one move up: a mark on row 5 would point at the wrong record once
        // row 2 is gone. It is set again by the next ligneCouranteChangee.
        m_ligneMarquee = -1;
        endRemoveRows();
    });
    connect(rs, &Recordset::avantAjout, this, [this](int premiere, int derniere) {
        beginInsertRows({}, premiere, derniere);
    });
    connect(rs, &Recordset::apresAjout, this, [this] { endInsertRows(); });
    connect(rs, &Recordset::valeurChangee, this, [this](int ligne, int colonne) {
        emit dataChanged(index(ligne, colonne), index(ligne, colonne));
    });
    connect(rs, &Recordset::lignesModifiees, this, [this](int premiere, int derniere) {
        emit dataChanged(index(premiere, 0), index(derniere, NbColonnes - 1));
    });
    connect(rs, &Recordset::ligneCouranteChangee, this, &ModeleGrille::ligneCouranteChangee);
}

// The new mark is stored before either signal goes out, because headerData compares against it
// when the view asks again.
void ModeleGrille::ligneCouranteChangee()
{
    if (!m_selecteurs || !m_recordset)
        return;
    const int ancienne = m_ligneMarquee;
    m_ligneMarquee = m_recordset->ligneCourante();
    // The old mark may lie past the end by now: with 9 rows left, a mark on 9 is skipped.
    if (ancienne >= 0 && ancienne < rowCount())
        emit headerDataChanged(Qt::Vertical, ancienne, ancienne);
    if (m_ligneMarquee >= 0)
        emit headerDataChanged(Qt::Vertical, m_ligneMarquee, m_ligneMarquee);
}

int ModeleGrille::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_recordset)
        return 0;
    return m_recordset->RecordCount();
}

int ModeleGrille::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NbColonnes;
}

// Erreur is caught here because an exception must not travel through Qt's painting code; the cell
// is left blank instead.
QVariant ModeleGrille::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_recordset)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            return m_recordset->valeurLigne(index.row(), index.column());
        } catch (const Erreur &e) {
            signalerEchec(e);
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_alignements.at(index.column()));
    case RoleRegle:
        try {
            const QString regle = m_recordset->regleLigne(index.row());
            // Only a null rule counts as none; an empty but non-null one is still handed to the
            // view.
            return regle.isNull() ? QVariant() : QVariant(regle);
        } catch (const Erreur &) {
            return {};
        }
    default:
        return {};
    }
}

void ModeleGrille::signalerEchec(const Erreur &erreur) const
{
    // Every cell of a paint fails alike, and so does the repaint once a report
    // has closed over the grid: one report until the rows are read again.
    if (m_lectureEnEchec)
        return;
    // Set before the emit: a slot that opens a dialog runs an event loop, and the repaint inside
    // it would come back here and report again.
    m_lectureEnEchec = true;
    emit const_cast<ModeleGrille *>(this)->lectureEchouee(erreur.numero(), erreur.description());
}

// The text is checked before allerA, so a refused one leaves the current row where it was.
bool ModeleGrille::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_recordset)
        return false;
    QString texte = value.toString();
    // A cell takes only a day or a time that exists; anything else is not kept.
    if (index.column() == ColDate) {
        // A four-digit year outside 1969-2068 would be written back as another
        // year: every date text of the book carries two digits.
        const auto date = LireDate(texte);
        // For example, 1950 would be written as 50 and read back as 2050.
        if (!date || !AnneeEnDeuxChiffres(date->year()))
            return false;
        texte = FormatJJMMAA(*date);
    } else if (index.column() == ColHeure) {
        texte = FormatHeure(texte);
        // 25:00:00 has the right length, but QTime refuses it.
        if (texte.size() != 8 || !QTime::fromString(texte, QStringLiteral("hh:mm:ss")).isValid())
            return false;
    }
    try {
        m_recordset->allerA(index.row());
        m_recordset->modifier(index.column(), texte);
    } catch (const Erreur &) {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ModeleGrille::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A book whose changes are refused: its cells are read, not typed into.
    if (m_recordset && !m_recordset->connexion().modificationsRefusees().isEmpty())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant ModeleGrille::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < NbColonnes ? nomChamp(section) : QVariant();
    if (m_selecteurs && section == m_ligneMarquee)
        return QStringLiteral("▶");
    // Blank, where the base class would number the rows.
    return QString();
}
