// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/agendas.h"

#include "store/connexion.h"
#include "store/erreur.h"
#include "store/heuresagenda.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Builds the error without throwing it, so each caller writes the throw itself. Every refusal here
// carries the code Agendas::Refus, which lets a caller tell a rejected value or action from other
// failures.
Erreur refus(const QString &texte)
{
    return Erreur(Agendas::Refus, texte);
}

// Every agenda with its count, by one scan of the appointments: a book holds
// few agendas and many rows.
const QString SqlListe = QStringLiteral(
    "SELECT a.Id, a.Nom, a.Couleur, a.Duree, a.Heures, a.Visible, a.Collection, coalesce(n.Nombre, 0) "
    "FROM Agendas a LEFT JOIN (SELECT Agenda, count(*) AS Nombre FROM RendezVous GROUP BY Agenda) n "
    "ON n.Agenda = a.Id ORDER BY a.Id");

} // namespace

// The order counts: couleurLibre proposes the first entry not in use. Entries stay in upper case
// because couleurLue upper-cases what it accepts and the two are compared as exact texts.
const std::array<const char *, 10> Agendas::Palette = {
    "#388EE3",  // blue
    "#169A9A",  // teal
    "#17A12E",  // green
    "#CD751D",  // orange
    "#C55EE8",  // violet
    "#909015",  // olive
    "#E6539D",  // raspberry
    "#8D7AEC",  // indigo
    "#1B96BE",  // azure
    "#8A8A8A",  // grey
};

// Relative luminance of an sRGB colour given as 0xRRGGBB; bits above the low 24 are ignored. Each
// channel is made linear before weighting, and the weights add up to 1, so black gives 0 and white
// gives 1.
double Agendas::luminance(unsigned rgb)
{
    const auto lineaire = [](unsigned octet) {
        const double c = octet / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineaire((rgb >> 16) & 0xFF) + 0.7152 * lineaire((rgb >> 8) & 0xFF)
           + 0.0722 * lineaire(rgb & 0xFF);
}

// The contrast ratio, the same whichever colour comes first: 1 for two equal colours, up to (1 +
// 0.05) / (0 + 0.05) = 21 for black and white.
double Agendas::contraste(unsigned a, unsigned b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString Agendas::couleurLue(const QString &texte)
{
    static const QRegularExpression forme(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!forme.match(texte).hasMatch())
        throw refus(QStringLiteral("couleur illisible : « %1 » (#RRGGBB attendu, comme #388EE3).").arg(texte));
    // One spelling per colour: "#388ee3" becomes "#388EE3", which couleurLibre then recognises as
    // taken.
    return texte.toUpper();
}

QString Agendas::heuresLues(const QString &texte)
{
    const LectureHeures lecture = lireHeures(texte);
    if (!lecture.lue())
        throw refus(QStringLiteral("heures refusées : %1").arg(lecture.erreur));
    // No hours are an empty text, never NULL: the column holds one.
    const QString canonique = ecrireHeures(lecture.heures);
    // An empty text that is not null matters to modifier too: a null one would be bound as NULL,
    // and its coalesce would keep the old hours instead of clearing them.
    return canonique.isEmpty() ? QStringLiteral("") : canonique;
}

int Agendas::dureeLue(int minutes)
{
    if (minutes <= 0 || minutes > 24 * 60)
        throw refus(QStringLiteral("durée refusée : %1 minutes (de 1 à 1440).").arg(minutes));
    return minutes;
}

// The form two names are compared in, not the one stored: accents are split from their letters and
// dropped, case is folded and spaces are trimmed and collapsed, so " Été " and "ete" are the same
// name.
QString Agendas::nomCompare(const QString &nom)
{
    QString plie;
    for (const QChar c : nom.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plie += c;
    return plie.toCaseFolded().simplified();
}

QList<Agenda> Agendas::liste() const
{
    QSqlQuery requete = m_connexion.preparer(SqlListe);
    Connexion::executer(requete);
    QList<Agenda> agendas;
    // The values are read by position, so their order follows both the columns of SqlListe and the
    // fields of Agenda.
    while (requete.next())
        agendas << Agenda{requete.value(0).toLongLong(), requete.value(1).toString(), requete.value(2).toString(),
                          requete.value(3).toInt(),      requete.value(4).toString(), requete.value(5).toInt() != 0,
                          requete.value(6).toString(),   requete.value(7).toLongLong()};
    return agendas;
}

std::optional<Agenda> Agendas::parNom(const QString &nom) const
{
    const QString cherche = nomCompare(nom);
    // Compared here rather than in SQL, since the folding is done by nomCompare. The list is in
    // key order, so the lowest key wins if several names fold alike.
    for (const Agenda &agenda : liste())
        if (nomCompare(agenda.nom) == cherche)
            return agenda;
    return std::nullopt;
}

Agenda Agendas::nomme(const QString &nom) const
{
    const std::optional<Agenda> agenda = parNom(nom);
    if (!agenda)
        throw refus(QStringLiteral("Aucun agenda ne s'appelle « %1 ».").arg(nom));
    return *agenda;
}

// The agenda sauf may keep its own name, so that "travail" can be renamed "Travail"; ajouter
// passes 0, having no key yet.
void Agendas::verifierNomLibre(const QString &nom, qint64 sauf) const
{
    if (nom.trimmed().isEmpty())
        throw refus(QStringLiteral("Un agenda a besoin d'un nom."));
    const std::optional<Agenda> meme = parNom(nom);
    if (meme && meme->cle != sauf)
        throw refus(QStringLiteral("Un agenda s'appelle déjà « %1 ».").arg(meme->nom));
}

QString Agendas::couleurLibre() const
{
    QSet<QString> prises;
    for (const Agenda &agenda : liste())
        prises << agenda.couleur;
    for (const char *couleur : Palette)
        if (!prises.contains(QLatin1String(couleur)))
            return QLatin1String(couleur);
    // Reached only when the whole palette is taken, so at least 10 distinct colours are in use,
    // custom ones included: 10 give entry 0 again, 13 give entry 3.
    return QLatin1String(Palette[prises.size() % Palette.size()]);
}

qint64 Agendas::ajouter(const QString &nom, const QString &couleur, int duree, const QString &heures)
{
    m_connexion.verifierModifiable();
    Connexion::Transaction transaction(m_connexion);
    // Checked inside the transaction that inserts, as is the free colour below, so both answers
    // still hold when the row is written. A refusal leaves before valider().
    verifierNomLibre(nom, 0);
    QSqlQuery ajout = m_connexion.preparer(
        QStringLiteral("INSERT INTO Agendas (Nom, Couleur, Duree, Heures) VALUES (?, ?, ?, ?)"));
    ajout.bindValue(0, nom.simplified());
    ajout.bindValue(1, couleur.isEmpty() ? couleurLibre() : couleurLue(couleur));
    ajout.bindValue(2, dureeLue(duree));
    ajout.bindValue(3, heuresLues(heures));
    Connexion::executer(ajout);
    const qint64 cle = ajout.lastInsertId().toLongLong();
    transaction.valider();
    return cle;
}

void Agendas::modifier(qint64 cle, const Modification &m)
{
    m_connexion.verifierModifiable();
    Connexion::Transaction transaction(m_connexion);
    if (m.nom)
        verifierNomLibre(*m.nom, cle);
    // Each value checked, then bound: none of them is ever SQL text.
    QSqlQuery changement = m_connexion.preparer(QStringLiteral(
        "UPDATE Agendas SET Nom = coalesce(?, Nom), Couleur = coalesce(?, Couleur), Duree = coalesce(?, Duree), "
        "Heures = coalesce(?, Heures), Visible = coalesce(?, Visible) WHERE Id = ?"));
    // A field not given is bound as NULL, and coalesce then keeps the column's present value; one
    // statement thus serves every combination of changes.
    const QVariant nul(QMetaType::fromType<QString>());
    changement.bindValue(0, m.nom ? QVariant(m.nom->simplified()) : nul);
    changement.bindValue(1, m.couleur ? QVariant(couleurLue(*m.couleur)) : nul);
    changement.bindValue(2, m.duree ? QVariant(dureeLue(*m.duree)) : nul);
    changement.bindValue(3, m.heures ? QVariant(heuresLues(*m.heures)) : nul);
    changement.bindValue(4, m.visible ? QVariant(int(*m.visible)) : nul);
    changement.bindValue(5, cle);
    Connexion::executer(changement);
    // SQLite counts the rows matched, even when the values written equal the old ones, so anything
    // but 1 means that the key is gone.
    if (changement.numRowsAffected() != 1)
        throw refus(QStringLiteral("Cet agenda n'est plus dans le carnet."));
    transaction.valider();
}

void Agendas::verifierRetrait(qint64 cle) const
{
    const QList<Agenda> agendas = liste();
    if (std::none_of(agendas.begin(), agendas.end(), [cle](const Agenda &a) { return a.cle == cle; }))
        throw refus(QStringLiteral("Cet agenda n'est plus dans le carnet."));
    // The key was found just above, so in a list of one, first() is the agenda being removed and
    // the message names the right one.
    if (agendas.size() <= 1)
        throw refus(QStringLiteral("« %1 » est le dernier agenda du carnet : il ne peut pas être retiré.")
                        .arg(agendas.first().nom));
}

void Agendas::retirerVers(qint64 cle, qint64 autre)
{
    m_connexion.verifierModifiable();
    Connexion::Transaction transaction(m_connexion);
    // Run inside the transaction, so that the count of agendas it relies on cannot change before
    // the deletion.
    verifierRetrait(cle);
    if (autre == cle)
        throw refus(QStringLiteral("Les rendez-vous d'un agenda retiré vont dans un autre agenda."));
    // The series first: the occurrences they make later take their agenda.
    for (const char *table : {"Series", "RendezVous"}) {
        // Only the table name is put into the text, taken from the fixed list above; the keys are
        // bound.
        QSqlQuery deplacement = m_connexion.preparer(
            QStringLiteral("UPDATE %1 SET Agenda = ? WHERE Agenda = ?").arg(QLatin1String(table)));
        deplacement.bindValue(0, autre);
        deplacement.bindValue(1, cle);
        Connexion::executer(deplacement);
    }
    // The agenda goes last, once no series or appointment refers to it, and all three statements
    // are committed together.
    QSqlQuery retrait = m_connexion.preparer(QStringLiteral("DELETE FROM Agendas WHERE Id = ?"));
    retrait.bindValue(0, cle);
    Connexion::executer(retrait);
    transaction.valider();
}
