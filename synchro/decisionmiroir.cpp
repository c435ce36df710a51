// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/decisionmiroir.h"

namespace DecisionMiroir {

namespace {

// The book's change that the server will not take.
Geste garderIci(bool dansCarnet, bool dansDossier)
{
    if (!dansDossier)
        return dansCarnet ? Geste::GarderIci : Geste::Oublier;
    return dansCarnet ? Geste::RendreEtGarderIci : Geste::RendreServeur;
}

// Each side told changed or not since the last sync; what follows.
Geste accorder(const Cotes &c, bool connu, bool carnetChange, bool dossierChange)
{
    const bool dansCarnet = c.carnet.has_value();
    const bool dansDossier = c.dossier.has_value();
    if (!carnetChange && !dossierChange)
        return connu && dansDossier && c.dossier->nom != c.note->nom ? Geste::NoterNom : Geste::Rien;
    if (!dansCarnet && !dansDossier)
        return Geste::Oublier;
    if (!dossierChange) {
        if (!dansCarnet)
            return Geste::SupprimerDuDossier;
        return dansDossier ? Geste::ModifierDansDossier : Geste::AjouterAuDossier;
    }
    if (!carnetChange) {
        if (!dansDossier)
            return Geste::SupprimerDuCarnet;
        return dansCarnet ? Geste::ModifierDansCarnet : Geste::AjouterAuCarnet;
    }
    // Both sides changed. The same change on both (a run cut after its file
    // writes, or the same edit made twice) is no conflict; a file not read
    // cannot be told the same.
    if (dansCarnet && dansDossier)
        return c.dossier->version == c.carnet ? Geste::NoterAccord : Geste::Conflit;
    return dansCarnet ? Geste::RemettreDansDossier : Geste::RevenirDuDossier;
}

} // namespace

Geste decider(const Cotes &c)
{
    const bool dansCarnet = c.carnet.has_value();
    const bool dansDossier = c.dossier.has_value();
    bool connu = c.note.has_value();
    // Deleted from the book at the last sync and its file removed: kept until
    // the next sync, for vdirsyncer may bring back a version the server changed.
    if (connu && c.note->empreinteRendezVous.isEmpty()) {
        if (dansCarnet)
            connu = false;  // in the book again under the same UID: as new
        else if (!dansDossier)
            return Geste::Oublier;
        else
            return c.dossier->version ? Geste::RevenirDuServeur : Geste::SupprimerRevenu;
    }
    // Kept in this book alone (the server took no writes from it): no file.
    if (connu && c.note->nom.isEmpty()) {
        if (!dansCarnet)
            return Geste::Oublier;
        if (c.lectureSeule)
            return *c.carnet != c.note->empreinteRendezVous ? Geste::NoterIciSeulement : Geste::Rien;
        connu = false;  // the server takes writes again: sent as new
    }
    const bool carnetChange = connu ? (!dansCarnet || *c.carnet != c.note->empreinteRendezVous) : dansCarnet;
    const bool dossierChange = connu ? (!dansDossier || c.dossier->empreinte != c.note->empreinteFichier) : dansDossier;
    if (c.lectureSeule && carnetChange)
        return garderIci(dansCarnet, dansDossier);
    return accorder(c, connu, carnetChange, dossierChange);
}

} // namespace DecisionMiroir
