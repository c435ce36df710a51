// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/frmrecherche.h"

#include "ui_frmrecherche.h"

#include "serie/choixrepetition.h"

#include "store/connexion.h"
#include "store/datetexte.h"
#include "store/horloge.h"
#include "store/plagehoraire.h"
#include "store/suividirect.h"
#include "widgets/apparence.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Named apart from the book's Colonne, which the results also read.
enum ColonneResultat { ResultatJour, ResultatHeure, ResultatLibelle, ResultatLieu };

// "lundi 14/12/26": the day of a result with its weekday.
QString texteJour(const QDate &jour)
{
    // An invalid day leaves the cell empty.
    return jour.isValid() ? francais().toString(jour, QStringLiteral("dddd dd/MM/yy")) : QString();
}

// Before the count: how many are shown.
QString textePremiers(int affiches)
{
    return QStringLiteral("Les %1 premiers rendez-vous trouvés affichés").arg(affiches);
}

// nombre is the whole count, affiches the rows in the list. With 350 found and 200 shown both
// numbers are given; with 200 found and 200 shown only the total is.
QString texteNombre(qint64 nombre, int affiches)
{
    if (nombre == 0)
        return QStringLiteral("Aucun rendez-vous trouvé");
    const QString total = francais().toString(nombre);
    if (nombre > affiches)
        return QStringLiteral("%1 rendez-vous trouvés, les %2 premiers affichés").arg(total).arg(affiches);
    return nombre == 1 ? QStringLiteral("1 rendez-vous trouvé") : QStringLiteral("%1 rendez-vous trouvés").arg(total);
}

} // namespace

FrmRecherche::FrmRecherche(const Carnet &carnet, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::FrmRecherche>()), m_carnet(carnet)
{
    ui->setupUi(this);
    configurerFenetre();
    connecterCommandes();
    ouvrirCarnet();
    m_annulation.setCarnet(m_carnet);
}

// Defined here, where Ui::FrmRecherche is complete for the unique_ptr.
FrmRecherche::~FrmRecherche() = default;

void FrmRecherche::configurerFenetre()
{
    // Closed, the window goes once its close is over; its next use makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    // Fixed widths: fitting the columns to their contents measures every
    // row at each keystroke, several times what the search itself costs.
    ui->lstResultats->header()->setStretchLastSection(true);
    ui->lstResultats->setColumnWidth(ResultatJour, 150);
    // Start and end on one day fit; an end on another day is cut, whole in its tip.
    ui->lstResultats->setColumnWidth(
        ResultatHeure, ui->lstResultats->fontMetrics().horizontalAdvance(QStringLiteral("00:00\u201300:00")) + 16);
    ui->lstResultats->setColumnWidth(ResultatLibelle, 230);
    ui->txtRecherche->installEventFilter(this);
    ui->lstResultats->installEventFilter(this);
    m_relecture.setSingleShot(true);
    Apparence::placer(this, 3);
}

void FrmRecherche::ouvrirCarnet()
{
    try {
        m_connexion = m_carnet.connexion();
        m_recherche = std::make_unique<Recherche>(m_connexion);
    } catch (const Erreur &e) {
        ui->lblNombre->setText(e.description());
        return;
    }
    // Own writes are announced after their commit, other programs' by the
    // live follow: either reads the list again, once.
    const auto relire = [this] {
        if (!m_relecture.isActive())
            m_relecture.start(0);
    };
    connect(m_connexion.get(), &Connexion::modifications, this, relire);
    connect(m_connexion.get(), &Connexion::changementExterne, this, relire);
    // Another file at the book's path: the list is read from it.
    connect(m_connexion.get(), &Connexion::carnetRemplace, this, relire);
}

void FrmRecherche::connecterCommandes()
{
    connect(ui->txtRecherche, &QLineEdit::textChanged, this, &FrmRecherche::chercher);
    connect(ui->lstResultats, &QTreeWidget::itemActivated, this, &FrmRecherche::choisir);
    connect(&m_relecture, &QTimer::timeout, this, &FrmRecherche::chercher);
    m_comptage.setSingleShot(true);
    connect(&m_comptage, &QTimer::timeout, this, &FrmRecherche::compter);
}

void FrmRecherche::montrer()
{
    show();
    raise();
    activateWindow();
    ui->txtRecherche->setFocus(Qt::ShortcutFocusReason);
    ui->txtRecherche->selectAll();
}

// Runs at each change of the text, after a write and when the window is shown. An error empties
// the list, so that old results do not stand beside its message.
void FrmRecherche::chercher()
{
    if (!m_recherche)
        return;
    // A count still waiting belongs to the previous list; afficher starts another if the new one
    // needs it.
    m_comptage.stop();
    const QString texte = ui->txtRecherche->text();
    try {
        // Text without a word, such as spaces alone, clears the list and the count instead of
        // searching.
        if (Recherche::mots(texte).isEmpty()) {
            ui->lstResultats->clear();
            ui->lblNombre->clear();
            return;
        }
        afficher(m_recherche->premieres(texte, Horloge::dateReelle(), NombreAffiche));
    } catch (const Erreur &e) {
        ui->lstResultats->clear();
        ui->lblNombre->setText(e.description());
    }
}

void FrmRecherche::afficher(const Recherche::Resultat &resultat)
{
    // The same appointment stays current when the list is read again.
    const QTreeWidgetItem *courant = ui->lstResultats->currentItem();
    const qint64 cleCourante = courant ? courant->data(ResultatJour, Qt::UserRole).toLongLong() : -1;
    QList<QTreeWidgetItem *> elements;
    QTreeWidgetItem *aGarder = nullptr;
    for (const Trouvaille &t : resultat.trouvailles) {
        // A repeating appointment, listed once, says how it repeats.
        const RendezVous &r = t.rendezVous;
        const QString libelle = t.regle.isNull()
                                    ? r.libelle
                                    : r.libelle + QStringLiteral(" (") + ChoixRepetition::enMots(t.regle.toUtf8())
                                          + QLatin1Char(')');
        auto *element = new QTreeWidgetItem(QStringList{texteJour(r.jour), PlageHoraire(r.jour, r.heure, r.duree), libelle, r.lieu});
        element->setData(ResultatJour, Qt::UserRole, r.cle);
        element->setData(ResultatHeure, Qt::UserRole, r.jour);
        element->setToolTip(ResultatHeure, element->text(ResultatHeure));
        if (r.cle == cleCourante)
            aGarder = element;
        elements << element;
    }
    const QSignalBlocker bloqueur(ui->lstResultats);
    ui->lstResultats->clear();
    ui->lstResultats->addTopLevelItems(elements);
    if (aGarder)
        ui->lstResultats->setCurrentItem(aGarder);
    const int affiches = int(resultat.trouvailles.size());
    if (resultat.compte) {
        ui->lblNombre->setText(texteNombre(resultat.nombre, affiches));
    } else {
        ui->lblNombre->setText(textePremiers(affiches));
        m_comptage.start(0);
    }
}

void FrmRecherche::compter()
{
    if (!m_recherche)
        return;
    try {
        const qint64 nombre = m_recherche->compter(ui->txtRecherche->text());
        // The rows in the list are the same number afficher used, so both paths word the label
        // alike.
        ui->lblNombre->setText(texteNombre(nombre, ui->lstResultats->topLevelItemCount()));
    } catch (const Erreur &e) {
        ui->lblNombre->setText(e.description());
    }
}

// Works on the current row, so a caller that wants the first result must make it current
// beforehand, as eventFilter does for Enter.
void FrmRecherche::choisir()
{
    const QTreeWidgetItem *element = ui->lstResultats->currentItem();
    if (!element)
        return;
    emit rendezVousChoisi(element->data(ResultatJour, Qt::UserRole).toLongLong(),
                          element->data(ResultatHeure, Qt::UserRole).toDate());
}

// Returning true keeps the key from the field; everything else goes on to its widget, including
// Down and Enter when the list is empty.
bool FrmRecherche::eventFilter(QObject *objet, QEvent *evenement)
{
    if (evenement->type() != QEvent::KeyPress)
        return QWidget::eventFilter(objet, evenement);
    const auto *touche = static_cast<QKeyEvent *>(evenement);
    if (objet == ui->txtRecherche) {
        // Down goes from the field into the results; Enter opens the first.
        if (touche->key() == Qt::Key_Down && ui->lstResultats->topLevelItemCount() > 0) {
            ui->lstResultats->setFocus(Qt::TabFocusReason);
            // A row already current is kept, so Down returns to where the user was.
            if (!ui->lstResultats->currentItem())
                ui->lstResultats->setCurrentItem(ui->lstResultats->topLevelItem(0));
            return true;
        }
        if ((touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)
            && ui->lstResultats->topLevelItemCount() > 0) {
            if (!ui->lstResultats->currentItem())
                ui->lstResultats->setCurrentItem(ui->lstResultats->topLevelItem(0));
            choisir();
            return true;
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

// Receives Escape when the focused child leaves it unhandled, since Qt passes such keys up to the
// parent.
void FrmRecherche::keyPressEvent(QKeyEvent *evenement)
{
    if (evenement->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(evenement);
}

void FrmRecherche::showEvent(QShowEvent *evenement)
{
    QWidget::showEvent(evenement);
    // An engaged m_retenue means the follow is already held: a further show event neither takes it
    // twice nor searches again.
    if (m_connexion && !m_retenue) {
        m_retenue.emplace(m_connexion->suivi());
        // What was written while the window was hidden.
        chercher();
    }
}

void FrmRecherche::hideEvent(QHideEvent *evenement)
{
    QWidget::hideEvent(evenement);
    // Lets go of the live follow while hidden; the emptied optional is also what makes the next
    // showEvent search again.
    m_retenue.reset();
}

void FrmRecherche::closeEvent(QCloseEvent *evenement)
{
    evenement->accept();
    // The window still exists while this signal is handled, as WA_DeleteOnClose deletes it after
    // the accepted close. Whoever holds a pointer to it must drop it by then.
    emit dechargee();
}
