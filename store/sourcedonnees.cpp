// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sourcedonnees.h"

#include "store/connexion.h"
#include "store/horloge.h"
#include "store/modelegrille.h"
#include "store/suividirect.h"

#include <QScopeGuard>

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

void SourceDonnees::setCarnet(const Carnet &carnet)
{
    if (carnet == m_carnet)
        return;
    fermer();
    m_carnet = carnet;
}

::Recordset &SourceDonnees::Recordset()
{
    if (!m_recordset)
        throw Erreur(Erreur::AucunEnregistrement,
                     QStringLiteral("Le carnet de rendez-vous n'est pas ouvert."));
    return *m_recordset;
}

void SourceDonnees::Refresh(const QDate &jour)
{
    Horloge::Decalage decalage(jour);
    Refresh();
}

void SourceDonnees::Refresh()
{
    if (m_recordset) {
        m_recordset->annulerAjout();
        emit Validate(::Recordset::ActionRefresh, m_recordset->aDesModifications());
        m_recordset->ecrire();
    }
    if (!m_connexion) {
        m_connexion = m_carnet.connexion();
        ajusterSuivi();
        m_recordset = std::make_unique<::Recordset>(m_connexion, m_vue);
        m_recordset->setSerie(m_question, m_ecritureSerie);
        m_recordset->setArchivage(m_carnet.archivage());
        ::Recordset *rs = m_recordset.get();
        connect(rs, &::Recordset::Validate, this, &SourceDonnees::Validate);
        connect(rs, &::Recordset::contenuChange, this, &SourceDonnees::contenuChange);
        connect(rs, &::Recordset::conflit, this, &SourceDonnees::conflit);
        connect(rs, &::Recordset::saisieGardee, this, &SourceDonnees::saisieGardee);
        connect(rs, &::Recordset::ligneCouranteChangee, this, &SourceDonnees::ligneCouranteChangee);
        connect(rs, &::Recordset::avantSuppression, this, &SourceDonnees::suppressionCommencee);
        connect(rs, &::Recordset::apresSuppression, this, &SourceDonnees::suppressionTerminee);
        m_modele->setRecordset(rs);
    }
    try {
        // The other sources of the book take in what another program wrote.
        m_connexion->verifierAutresProgrammes();
        m_recordset->lire();
    } catch (const Erreur &) {
        // A view that cannot be read leaves the grid empty rather than stale.
        detacher();
        lacherConnexion();
        emit ligneCouranteChangee();
        throw;
    }
}

std::unique_ptr<::Recordset> SourceDonnees::detacher()
{
    m_modele->setRecordset(nullptr);
    return std::move(m_recordset);
}

void SourceDonnees::fermer()
{
    std::unique_ptr<::Recordset> rs = detacher();
    // Written or not, the record set goes, then the connection it held.
    const auto liberer = qScopeGuard([&] {
        rs.reset();
        lacherConnexion();
    });
    if (rs) {
        rs->annulerAjout();
        rs->ecrire();
    }
}

void SourceDonnees::ecrireModifications()
{
    if (m_recordset)
        m_recordset->ecrire();
}

void SourceDonnees::suivreEnDirect(bool suivre)
{
    m_suiviDemande = suivre;
    ajusterSuivi();
}

void SourceDonnees::ajusterSuivi()
{
    const bool retenir = m_suiviDemande && m_connexion;
    if (retenir == m_retenue.has_value())
        return;
    if (retenir)
        m_retenue.emplace(m_connexion->suivi());
    else
        m_retenue.reset();
}

void SourceDonnees::lacherConnexion()
{
    m_retenue.reset();
    m_connexion.reset();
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
