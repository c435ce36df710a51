// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/fichecourante.h"

#include "store/champs.h"
#include "store/datetexte.h"
#include "store/erreur.h"
#include "store/sourcedonnees.h"

FicheCourante::FicheCourante(SourceDonnees &donnees)
    : Data1(donnees)
{
}

bool FicheCourante::enAjout() const
{
    return Data1.estOuverte() && Data1.Recordset().enAjout();
}

bool FicheCourante::quitteAjout(Recordset::Action action) const
{
    return action != Recordset::ActionUpdate && enAjout();
}

void FicheCourante::nouvelle()
{
    NouvelleFiche = 1;
    Data1.Recordset().AddNew();
}

void FicheCourante::enregistrer(const QString &heure)
{
    Recordset &rs = Data1.Recordset();
    rs.modifier(ColHeure, heure);
    rs.Update();
    Data1.Refresh();
}

FicheCourante::Suppression FicheCourante::suppression() const
{
    Recordset &rs = Data1.Recordset();
    if (rs.enAjout())
        return Suppression::AbandonAjout;
    if (rs.RecordCount() < 2)
        return Suppression::Refusee;
    return rs.Eof() ? Suppression::Aucune : Suppression::Effacement;
}

void FicheCourante::abandonnerAjout()
{
    Data1.Recordset().annulerAjout();
}

void FicheCourante::effacer()
{
    Recordset &rs = Data1.Recordset();
    if (rs.Delete() && rs.RecordCount() > 0)
        rs.MoveFirst();
}

bool FicheCourante::dateRefusee(const QString &date) const
{
    // A new appointment takes any text: its save checks it. A stored one would
    // keep an impossible day until the book refused it at the next move.
    if (!Data1.estOuverte() || LireDate(date))
        return false;
    Recordset &rs = Data1.Recordset();
    return !rs.enAjout() && !rs.Eof();
}

void FicheCourante::reporterDansAjout(int colonne, const QString &texte)
{
    if (enAjout() && Data1.Recordset().valeur(colonne) != texte)
        Data1.Recordset().modifier(colonne, texte);
}

QString FicheCourante::legende() const
{
    Recordset &rs = Data1.Recordset();
    return QStringLiteral("Rendez-vous:  %1/%2").arg(rs.AbsolutePosition() + 1).arg(rs.RecordCount());
}

void FicheCourante::quitterAjoutPour(int ligne)
{
    try {
        Data1.Recordset().allerA(ligne);
    } catch (const Erreur &) {
        // The grid shows the row; the caption tells where the record set is.
    }
}

void FicheCourante::premiere()
{
    try {
        Data1.Recordset().MoveFirst();
    } catch (const Erreur &) {
        // An empty or unreadable book: the grid shows what it holds, and the
        // next command that needs the book reports it.
    }
}

void FicheCourante::ecrireSaisie()
{
    try {
        if (Data1.estOuverte())
            Data1.Recordset().ecrire();
    } catch (const Erreur &) {
        // The edit stays pending: the closing step's refresh writes it again
        // and reports its failure (E2).
    }
}

bool FicheCourante::ecrireAvantRejeu()
{
    if (!Data1.estOuverte() || !Data1.Recordset().aDesModifications())
        return false;
    Data1.ecrireModifications();
    return true;
}

qint64 FicheCourante::cleRejouee(const Changements &changements) const
{
    if (!Data1.estOuverte() || enAjout())
        return -1;
    Recordset &rs = Data1.Recordset();
    const QSet<qint64> ecrites = changements.ajoutes + changements.modifies;
    if (ecrites.contains(rs.cleCourante()))
        return -1;
    qint64 premiere = -1;
    int rang = -1;
    for (qint64 cle : ecrites) {
        const int ligne = rs.ligneDe(cle);
        if (ligne >= 0 && (rang < 0 || ligne < rang)) {
            rang = ligne;
            premiere = cle;
        }
    }
    return premiere;
}
