// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/acceslignes.h"
#include "store/historique.h"

#include "store/connexion.h"
#include "store/horloge.h"
#include "store/instruction.h"
#include "store/listecles.h"
#include "store/rendezvous.h"
#include "store/suppressionsgroupees.h"

#include <QSqlError>
#include <QVariant>
#include <sqlite3.h>

namespace {

// The list of bound markers of one block read.
const QString &marquesBloc()
{
    static const QString texte = [] {
        QString marques;
        for (int i = 0; i < AccesLignes::TailleBloc; ++i)
            marques += i ? QStringLiteral(",?") : QStringLiteral("?");
        return marques;
    }();
    return texte;
}

// A row of the grid: its key and its six fields, as the view shows them.
const LectureRendezVous &lectureLigne()
{
    static const LectureRendezVous lecture{ChampCle, ColDate, ColHeure, ColLibelle, ColLieu, ColTelephone, ColRemarque};
    return lecture;
}

QVariant valeurSql(const QString &texte)
{
    return texte.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texte);
}

} // namespace

AccesLignes::AccesLignes(Connexion &connexion, QString vue)
    : m_connexion(connexion), m_vue(std::move(vue))
{
}

AccesLignes::~AccesLignes() = default;

void AccesLignes::oublierInstructions()
{
    m_requeteBloc.reset();
    m_requeteMembres.reset();
    m_suppression.reset();
}

std::vector<qint64> AccesLignes::lireCles()
{
    m_connexion.verifierPresence();
    // The keys of a million rows: read straight from SQLite, without a QVariant a value.
    Instruction requete(m_connexion.brut(), QStringLiteral("SELECT Id FROM \"%1\"").arg(m_vue).toUtf8());
    std::vector<qint64> cles;
    while (requete.etape())
        cles.push_back(requete.entier(0));
    return cles;
}

QHash<qint64, Ligne> AccesLignes::lireBloc(const std::vector<qint64> &cles)
{
    // Rows are read through the sorted view, which holds every appointment:
    // a day view read again after the date moved back would no longer have them.
    if (!m_requeteBloc)
        m_requeteBloc = m_connexion.preparer(
            QStringLiteral("SELECT %1 FROM \"%2\" WHERE Id IN (%3)")
                .arg(QString::fromUtf8(lectureLigne().liste()), Vues::Tries, marquesBloc()));
    QSqlQuery &requete = *m_requeteBloc;
    for (int i = 0; i < TailleBloc; ++i)
        requete.bindValue(i, i < int(cles.size()) ? cles[i] : qint64(-1));
    Connexion::executer(requete);
    const LectureRendezVous &lecture = lectureLigne();
    QHash<qint64, Ligne> lignes;
    while (requete.next()) {
        Ligne ligne;
        for (int c = 0; c < NbColonnes; ++c) {
            const QVariant v = requete.value(lecture.place(c));
            ligne[c] = v.isNull() ? QString() : v.toString();
        }
        lignes.insert(requete.value(lecture.place(ChampCle)).toLongLong(), ligne);
    }
    requete.finish();
    return lignes;
}

QSet<qint64> AccesLignes::membres(const QList<qint64> &cles, const QDate &jour)
{
    // A day view is evaluated at the day it showed, not today.
    Horloge::Decalage decalage(jour);
    if (!m_requeteMembres)
        m_requeteMembres = m_connexion.preparer(
            QStringLiteral("SELECT Id FROM \"%1\" WHERE Id IN (%2)").arg(m_vue, marquesBloc()));
    QSqlQuery &requete = *m_requeteMembres;
    QSet<qint64> membres;
    for (qsizetype debut = 0; debut < cles.size(); debut += TailleBloc) {
        for (int i = 0; i < TailleBloc; ++i)
            requete.bindValue(i, debut + i < cles.size() ? cles[debut + i] : qint64(-1));
        Connexion::executer(requete);
        while (requete.next())
            membres.insert(requete.value(0).toLongLong());
        requete.finish();
    }
    return membres;
}

bool AccesLignes::existe(qint64 cle)
{
    QSqlQuery requete = m_connexion.preparer(QStringLiteral("SELECT count(*) FROM RendezVous WHERE Id = ?"));
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    return requete.next() && requete.value(0).toInt() > 0;
}

QString AccesLignes::uidDe(qint64 cle)
{
    QSqlQuery requete = m_connexion.preparer(QStringLiteral("SELECT Uid FROM RendezVous WHERE Id = ?"));
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    return requete.next() ? requete.value(0).toString() : QString();
}

bool AccesLignes::estOccurrence(qint64 cle)
{
    QSqlQuery requete = m_connexion.preparer(QStringLiteral("SELECT Serie IS NOT NULL FROM RendezVous WHERE Id = ?"));
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    return requete.next() && requete.value(0).toBool();
}

QString AccesLignes::regleDe(qint64 cle)
{
    QSqlQuery requete = m_connexion.preparer(
        QStringLiteral("SELECT s.Regle FROM RendezVous r JOIN Series s ON s.Id = r.Serie WHERE r.Id = ?"));
    requete.bindValue(0, cle);
    Connexion::executer(requete);
    return requete.next() ? requete.value(0).toString() : QString();
}

bool AccesLignes::modifierSiInchangee(qint64 cle, const QMap<int, QString> &modifications, const Ligne &origine,
                                      const QString &uid, const std::function<void()> &apresEcriture)
{
    QString affectations;
    for (auto it = modifications.cbegin(); it != modifications.cend(); ++it) {
        if (!affectations.isEmpty())
            affectations += QStringLiteral(", ");
        affectations += champSql(it.key()) + QStringLiteral(" = ?");
    }
    QString inchangee;
    for (int c = 0; c < NbColonnes; ++c)
        inchangee += QStringLiteral(" AND %1 IS ?").arg(champSql(c));
    if (!uid.isNull())
        inchangee += QStringLiteral(" AND Id IN (SELECT Id FROM RendezVous WHERE Uid = ?)");
    QSqlQuery requete = m_connexion.preparer(QStringLiteral("UPDATE \"%1\" SET %2 WHERE Id = ?%3")
                                                 .arg(Vues::Tries, affectations, inchangee));
    int place = 0;
    for (const QString &texte : modifications)
        requete.bindValue(place++, valeurSql(texte));
    requete.bindValue(place++, cle);
    for (const QString &texte : origine)
        requete.bindValue(place++, valeurSql(texte));
    if (!uid.isNull())
        requete.bindValue(place++, uid);

    // The comparison and the write inside one write lock: no other program
    // writes between them. A change of the windows' own: it can be undone.
    m_connexion.verifierModifiable();
    Historique::Etape etape(m_connexion);
    Connexion::Transaction transaction(m_connexion);
    const qint64 avant = m_connexion.changementsTotaux();
    Connexion::executer(requete);
    const bool ecrite = m_connexion.changementsTotaux() != avant;
    apresEcriture();
    if (ecrite)
        transaction.valider();
    return ecrite;
}

qint64 AccesLignes::ajouter(qint64 aPartirDe, const Ligne &ligne, const std::function<void()> &apresEcriture)
{
    QString champs = QStringLiteral("Id"), marques = QStringLiteral("?");
    for (int c = 0; c < NbColonnes; ++c) {
        champs += QStringLiteral(", ") + champSql(c);
        marques += QStringLiteral(", ?");
    }
    QSqlQuery ajout = m_connexion.preparer(
        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(Vues::Tries, champs, marques));
    // The view's trigger hides the new key from last_insert_rowid, so the key is
    // chosen here: the first free one from aPartirDe, looked up by key inside
    // the write transaction, where no other program can take it.
    QSqlQuery prise = m_connexion.preparer(
        QStringLiteral("SELECT count(*) FROM \"%1\" WHERE Id = ?").arg(Vues::Tries));
    qint64 cle = aPartirDe;
    m_connexion.verifierModifiable();
    Historique::Etape etape(m_connexion);
    Connexion::Transaction transaction(m_connexion);
    for (;; ++cle) {
        prise.bindValue(0, cle);
        Connexion::executer(prise);
        const bool libre = prise.next() && prise.value(0).toInt() == 0;
        prise.finish();
        if (libre)
            break;
    }
    ajout.bindValue(0, cle);
    for (int c = 0; c < NbColonnes; ++c)
        ajout.bindValue(c + 1, valeurSql(ligne[c]));
    Connexion::executer(ajout);
    apresEcriture();
    transaction.valider();
    return cle;
}

void AccesLignes::supprimer(qint64 cle)
{
    if (m_groupe) {
        m_groupe->ajouter(cle);
        return;
    }
    // Straight from the table, as the sorted view's trigger does, and without
    // Qt's layer: a DELETE through a view builds a temporary table for each row.
    // Its own transaction, or a part of the caller's.
    m_connexion.verifierModifiable();
    Historique::Etape etape(m_connexion);
    Connexion::Transaction transaction(m_connexion);
    if (!m_suppression)
        m_suppression = std::make_unique<Instruction>(m_connexion.brut(), "DELETE FROM RendezVous WHERE Id = ?",
                                                      SQLITE_PREPARE_PERSISTENT);
    sqlite3_bind_int64(m_suppression->get(), 1, cle);
    m_suppression->etape();
    transaction.valider();
}

void AccesLignes::remettreSupprimees(qint64 cle, PorteeSerie portee, DestinationSuppressions &destination)
{
    // The fields a purge's archive keeps, as the book stores them.
    static const LectureRendezVous lecture{ColDate,      ColHeure,    ColLibelle, ColLieu,
                                           ColTelephone, ColRemarque, ChampUid,   ChampDuree};
    const QByteArray serie = "Serie = (SELECT Serie FROM RendezVous WHERE Id = ?1)";
    const QByteArray suite = portee == PorteeSerie::Tous ? "WHERE " + serie
        : portee == PorteeSerie::EtSuivants
        ? "WHERE " + serie + " AND Occurrence >= (SELECT Occurrence FROM RendezVous WHERE Id = ?1)"
        : QByteArray("WHERE Id = ?1");
    Instruction requete(m_connexion.brut(), lecture.selection("RendezVous", suite + " ORDER BY Id"));
    requete.lier(1, cle);
    while (requete.etape())
        destination.recevoir(lecture.textes(requete));
}

void AccesLignes::commencerGroupe(DestinationSuppressions *destination)
{
    m_groupe = std::make_unique<SuppressionsGroupees>(m_connexion, destination);
}

void AccesLignes::ecrireGroupe(const SuiviSuppressions &suivi)
{
    if (m_groupe)
        m_groupe->ecrire(suivi);
}

void AccesLignes::finirGroupe()
{
    m_groupe.reset();
}

void AccesLignes::parcourirJours(const std::function<bool(qint64 cle, qint32 jour)> &suite)
{
    // The sorted view's order is its table's index: read there, the ISO day is
    // packed as the view would show it, without building half a million texts.
    const bool tries = m_vue == Vues::Tries;
    Instruction requete(m_connexion.brut(),
                        tries ? "SELECT Id, " + champSql(ColDate).toUtf8() + " FROM RendezVous ORDER BY "
                                    + ordreChronologique()
                              : QStringLiteral("SELECT Id, %1 FROM \"%2\"").arg(champSql(ColDate), m_vue).toUtf8());
    while (requete.etape()) {
        const char *texte = requete.texte(1);
        const int taille = sqlite3_column_bytes(requete.get(), 1);
        const qint32 jour = !texte ? ListeCles::DateNulle
                            : tries ? ListeCles::compacterIso(texte, taille)
                                    : ListeCles::compacter(texte, taille);
        if (!suite(requete.entier(0), jour))
            break;
    }
}
