#include "store/sourcedonnees.h"

#include "store/connexion.h"
#include "store/modelegrille.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

SourceDonnees::SourceDonnees(QObject *parent)
    : QObject(parent), m_modele(new ModeleGrille(this))
{
}

SourceDonnees::~SourceDonnees()
{
    try {
        fermer();
    } catch (const Erreur &) {
        // Closing has no one left to tell; the window's own close reported it.
    }
}

void SourceDonnees::setDatabaseName(const QString &chemin)
{
    if (chemin == m_chemin)
        return;
    fermer();
    m_chemin = chemin;
}

::Recordset &SourceDonnees::Recordset()
{
    if (!m_recordset)
        throw Erreur(Erreur::AucunEnregistrement,
                     QStringLiteral("Le carnet de rendez-vous n'est pas ouvert."));
    return *m_recordset;
}

void SourceDonnees::Refresh()
{
    if (m_recordset) {
        m_recordset->annulerAjout();
        emit Validate(::Recordset::ActionRefresh, m_recordset->aDesModifications());
        m_recordset->ecrire();
    }
    if (!m_connexion) {
        m_connexion = Connexion::ouvrir(QDir::toNativeSeparators(m_chemin));
        m_recordset = new ::Recordset(m_connexion, m_vue, this);
        connect(m_recordset, &::Recordset::Validate, this, &SourceDonnees::Validate);
        connect(m_recordset, &::Recordset::contenuChange, this, &SourceDonnees::contenuChange);
        connect(m_recordset, &::Recordset::conflit, this, &SourceDonnees::conflit);
        connect(m_recordset, &::Recordset::ligneCouranteChangee, this,
                &SourceDonnees::afficherLigneCourante);
        // While a row leaves the grid, the grid moves its current row off it:
        // that is no move of the record set.
        connect(m_recordset, &::Recordset::avantSuppression, this, [this] { m_affichage = true; });
        connect(m_recordset, &::Recordset::apresSuppression, this, [this] { m_affichage = false; });
        m_modele->setRecordset(m_recordset);
    }
    try {
        // The other sources of the book take in what another program wrote.
        m_connexion->verifierAutresProgrammes();
        m_recordset->lire();
    } catch (const Erreur &) {
        // A view that cannot be read leaves the grid empty rather than stale.
        delete m_recordset;
        m_recordset = nullptr;
        m_modele->setRecordset(nullptr);
        m_connexion.reset();
        afficherLigneCourante();
        throw;
    }
}

void SourceDonnees::fermer()
{
    if (!m_recordset) {
        m_connexion.reset();
        return;
    }
    ::Recordset *rs = m_recordset;
    m_recordset = nullptr;
    m_modele->setRecordset(nullptr);
    auto liberer = [&] {
        delete rs;
        m_connexion.reset();
    };
    try {
        rs->annulerAjout();
        rs->ecrire();
    } catch (...) {
        liberer();
        throw;
    }
    liberer();
}

void SourceDonnees::ecrireModifications()
{
    if (m_recordset)
        m_recordset->ecrire();
}

void SourceDonnees::suivreAutresProgrammes()
{
    if (!m_connexion)
        return;
    try {
        m_connexion->verifierAutresProgrammes();
    } catch (const Erreur &) {
        // Called on a window's activation, where nothing is asked of the book:
        // its failure is reported by the next command that needs it.
    }
}

void SourceDonnees::lier(QLineEdit *boite, int colonne)
{
    m_liaisons.push_back({boite, colonne});
    connect(boite, &QLineEdit::textChanged, this, [this, boite, colonne] {
        boiteModifiee(boite, colonne);
    });
}

void SourceDonnees::lier(QPlainTextEdit *boite, int colonne)
{
    m_liaisons.push_back({boite, colonne});
    connect(boite, &QPlainTextEdit::textChanged, this, [this, boite, colonne] {
        boiteModifiee(boite, colonne);
    });
}

void SourceDonnees::lierGrille(QTableView *grille)
{
    m_grille = grille;
    grille->setModel(m_modele);
    connect(grille->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &courant) {
                if (m_affichage || !m_recordset || !courant.isValid())
                    return;
                try {
                    m_recordset->allerA(courant.row());
                } catch (const Erreur &) {
                    suivreGrille();  // the row could not be left: stay on it
                }
            });
    // A reset drops the grid's current index; put it back on the current row.
    connect(m_modele, &QAbstractItemModel::modelReset, this, &SourceDonnees::suivreGrille);
}

void SourceDonnees::afficherLigneCourante()
{
    if (m_recordset && m_recordset->enLot())
        return;
    m_affichage = true;
    for (const Liaison &liaison : std::as_const(m_liaisons)) {
        if (!liaison.boite)
            continue;
        QString texte;
        try {
            texte = m_recordset ? m_recordset->valeur(liaison.colonne) : QString();
        } catch (const Erreur &) {
            texte.clear();
        }
        if (auto *ligne = qobject_cast<QLineEdit *>(liaison.boite)) {
            if (ligne->text() != texte)
                ligne->setText(texte);
        } else if (auto *zone = qobject_cast<QPlainTextEdit *>(liaison.boite)) {
            if (zone->toPlainText() != texte)
                zone->setPlainText(texte);
        }
    }
    m_affichage = false;
    suivreGrille();
}

void SourceDonnees::suivreGrille()
{
    if (!m_grille || !m_recordset || m_recordset->enLot())
        return;
    const int ligne = m_recordset->ligneCourante();
    m_affichage = true;
    if (ligne >= 0) {
        const int colonne = std::max(0, m_grille->currentIndex().column());
        m_grille->selectionModel()->setCurrentIndex(m_modele->index(ligne, colonne),
                                                    QItemSelectionModel::NoUpdate);
    }
    m_affichage = false;
}

void SourceDonnees::boiteModifiee(QWidget *boite, int colonne)
{
    if (m_affichage || !m_recordset)
        return;
    QString texte;
    if (auto *ligne = qobject_cast<QLineEdit *>(boite))
        texte = ligne->text();
    else if (auto *zone = qobject_cast<QPlainTextEdit *>(boite))
        texte = zone->toPlainText();
    // A slot: nothing may leave it. A row that cannot be read takes no edit;
    // the box keeps its text and the next move or save reports the book.
    try {
        m_recordset->modifier(colonne, texte);
    } catch (const Erreur &) {
        return;
    }
}
