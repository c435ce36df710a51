// SPDX-License-Identifier: GPL-3.0-or-later
#include "repetition/questionserie.h"

#include "store/datetexte.h"
#include "widgets/messages.h"

#include <QStringList>
#include <QTime>

namespace {

// "mardi 05/01", and its year when it is not the one of the day it is told from.
QString jourDit(const QString &texte, const QDate &depuis = {})
{
    const auto jour = LireDate(texte);
    if (!jour)
        return texte;
    const bool annee = depuis.isValid() && depuis.year() != jour->year();
    return francais().toString(*jour, annee ? QStringLiteral("dddd dd/MM/yyyy") : QStringLiteral("dddd dd/MM"));
}

// "10:00" of a time text; a text that names no time is said as typed.
QString heureDite(const QString &texte)
{
    const QString heure = FormatHeure(texte);
    return QTime::fromString(heure, QStringLiteral("hh:mm:ss")).isValid() ? heure.left(5) : texte;
}

QString entre(const QString &texte)
{
    return QStringLiteral("« %1 »").arg(texte);
}

// One change of a text field: "changer le lieu en « Salle 5 »", "effacer le lieu".
QString texteChange(int colonne, const QString &nouveau)
{
    static const QString noms[NbColonnes] = {{}, {}, QStringLiteral("le libellé"), QStringLiteral("le lieu"),
                                             QStringLiteral("le téléphone"), QStringLiteral("la remarque")};
    if (nouveau.trimmed().isEmpty())
        return QStringLiteral("effacer ") + noms[colonne];
    if (colonne == ColLibelle)
        return QStringLiteral("renommer en ") + entre(nouveau);
    // A remark may run over several lines: it is named, not quoted.
    if (colonne == ColRemarque)
        return QStringLiteral("changer ") + noms[colonne];
    return QStringLiteral("changer %1 en %2").arg(noms[colonne], entre(nouveau));
}

// "déplacer au jeudi 07/01 à 10:00", or only the day or only the time.
QString deplacement(const ChangementOccurrence &changement)
{
    const auto date = changement.modifications.constFind(ColDate);
    const auto heure = changement.modifications.constFind(ColHeure);
    const bool jour = date != changement.modifications.constEnd();
    const bool aLHeure = heure != changement.modifications.constEnd();
    if (!jour && !aLHeure)
        return QString();
    QString texte = QStringLiteral("déplacer");
    if (jour)
        texte += QStringLiteral(" au ") + jourDit(*date, LireDate(changement.ligne[ColDate]).value_or(QDate()));
    if (aLHeure)
        texte += QStringLiteral(" à ") + heureDite(*heure);
    return texte;
}

} // namespace

QuestionSerie::QuestionSerie(QString titre) : m_titre(std::move(titre))
{
}

QString QuestionSerie::objet(const ChangementOccurrence &changement)
{
    const QString &libelle = changement.ligne[ColLibelle];
    QString qui = libelle.trimmed().isEmpty() ? QStringLiteral("Le rendez-vous") : entre(libelle);
    if (!changement.ligne[ColDate].isEmpty())
        qui += QStringLiteral(" du ") + jourDit(changement.ligne[ColDate]);
    QStringList quoi;
    if (changement.suppression()) {
        quoi << QStringLiteral("supprimer");
    } else {
        const QString deplacer = deplacement(changement);
        if (!deplacer.isEmpty())
            quoi << deplacer;
        for (auto it = changement.modifications.constBegin(); it != changement.modifications.constEnd(); ++it)
            if (it.key() != ColDate && it.key() != ColHeure && it.key() >= 0 && it.key() < NbColonnes)
                quoi << texteChange(it.key(), it.value());
    }
    if (quoi.isEmpty())
        quoi << QStringLiteral("modifier");
    // "a, b et c"
    QString dit = quoi.constLast();
    if (quoi.size() > 1)
        dit = QStringList(quoi.mid(0, quoi.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" et ") + dit;
    return qui + QStringLiteral(" : ") + dit + QStringLiteral(" ?");
}

PorteeSerie QuestionSerie::demander(const ChangementOccurrence &changement)
{
    const Messages::Demande demande{QStringLiteral("Ce rendez-vous se répète."), m_titre, Messages::Portee,
                                    Messages::Question, objet(changement)};
    switch (Messages::demander(demande)) {
    case Messages::CeluiCi:
        return PorteeSerie::CeluiCi;
    case Messages::EtSuivants:
        return PorteeSerie::EtSuivants;
    case Messages::Tous:
        return PorteeSerie::Tous;
    default:
        return PorteeSerie::Annuler;
    }
}
