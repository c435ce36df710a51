// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serie/repetition.h"
#include "serie/serie.h"
#include "store/codeserreur.h"
#include "store/connexion.h"
#include "store/ecritureserie.h"
#include "store/instruction.h"
#include "store/rendezvous.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

// The book's repeating appointments: each series kept as its rule, and its
// occurrences made as ordinary rows of RendezVous up to a horizon two years
// ahead of the day given, so that every view, window, purge, search and
// reminder reads them as rows.
//
// An occurrence deleted or changed alone (by a window, or any SQLite client
// through the views) is remembered by the book's triggers: making the
// occurrences again never brings it back nor writes over it. Rows are made
// only past the day a series was last made to, so a purge's gap stays.
class SeriesCarnet
{
public:
    // Occurrences are made this far ahead of today.
    static constexpr int HorizonAnnees = 2;
    // How far occurrences are made from that day: HorizonAnnees ahead, never
    // past the last day the book's views read back (31/12/2068: their
    // "dd/mm/yy" of a later year reads as 19xx).
    static QDate horizon(const QDate &aujourdhui);
    // Rows one series makes at most in one go: a rule more frequent than
    // daily cannot turn into millions of rows.
    // (Fewer for long texts: BorneSerie.)
    static constexpr int OccurrencesMaximum = BorneSerie::LignesMaximum;

    using Textes = TextesSerie;

    explicit SeriesCarnet(std::shared_ptr<Connexion> connexion);

    // A new series and its occurrences up to the horizon of aujourdhui, in one
    // transaction; its key. An empty uid is made. Throws Erreur (a rule that
    // cannot be read: Repetition::RegleIllisible; nothing is written).
    qint64 creer(const Repetition::Regle &regle, const Textes &textes, const QDate &aujourdhui,
                 const QString &uid = QString());

    // The appointment of that key becomes the first occurrence of a series of
    // this rule, from its day and time (the book's own time), and the others
    // are made up to the horizon, in one transaction; the series' key. Throws
    // Erreur: no day, already repeating (DejaRepete), an unreadable rule.
    qint64 repeter(qint64 rendezVous, const QByteArray &regle, const QDate &aujourdhui);
    static constexpr int DejaRepete = CodeErreur::DejaRepete;
    // A deletion would leave the book empty.
    static constexpr int DerniereLigne = CodeErreur::DerniereLigne;

    // Every series' occurrences made up to the horizon of aujourdhui, in one
    // transaction; the number of rows added. Throws Erreur.
    int prolonger(const QDate &aujourdhui);

    // A change made to the occurrence of that key (fields by Colonne, as the
    // views give them; none: a deletion) reaching the whole series (Tous:
    // the rule's day, time and texts, and every occurrence not changed alone)
    // or this occurrence and those after it (EtSuivants: the series ends
    // before it, and a new series, a new UID, starts from it with the later
    // exceptions). CeluiCi writes the row alone. One transaction; the book's
    // last appointment is never deleted. Throws Erreur.
    void changer(qint64 rendezVous, PorteeSerie portee, const QMap<int, QString> &modifications,
                 const QDate &aujourdhui);

    // Each series whose rule has ended, whose every occurrence has been made
    // and none of which is left in the book (a purge took the last ones)
    // goes, handed first to garder whole (its rule with every occurrence
    // excluded, its texts), for the caller to keep as it writes it. Inside
    // the caller's transaction; how many went. Throws Erreur.
    static int retirerFinies(Connexion &connexion, const std::function<void(const Serie &)> &garder);
    // A series retirerFinies took, given back (read again from what the
    // caller kept): its rule and texts, every occurrence its rule excludes,
    // and made up to horizon, so that no occurrence is made again (they come
    // back as the rows kept beside it). Its key; 0 when the book already has
    // its UID. Throws Erreur (an unreadable rule).
    static qint64 remettre(Connexion &connexion, const Serie &serie, const QDate &horizon);
    // The series of that UID with its exclusions, in order (lectureseries.cpp); none when the book has none.
    static std::optional<Serie> parUid(Connexion &connexion, const QString &uid);

private:
    // The statements that make occurrences, prepared once for every series
    // of a run; the rows of all of them written together.
    struct Ecritures;

public:
    // Many new series made inside the caller's transaction (an import): the
    // statements prepared once for all of them, and their rows written
    // together, a thousand to a statement, so that the search index takes
    // them in few segments. A series' rows wait until a group is full or
    // vider(); whoever reads or deletes them before writes what waits first.
    class Fournee
    {
    public:
        explicit Fournee(SeriesCarnet &carnet);
        ~Fournee();
        // A new series (its UID given) and its occurrences up to the horizon
        // of aujourdhui; its key. Throws Erreur (an unreadable rule: nothing
        // of it is written).
        qint64 creer(const Serie &serie, const QDate &aujourdhui);
        // Whether rows of that UID's series wait.
        bool attend(const QString &uid) const;
        // Writes what waits; throws Erreur.
        void vider();
        // The rows the series made so far (written or waiting).
        int faites() const { return m_faites; }

        // Each statement a run makes its series with, named: what each must
        // find its rows by is checked against SQLite's plans.
        static QList<TexteInstruction> instructions();

    private:
        SeriesCarnet &m_carnet;
        std::unique_ptr<Ecritures> m_ecritures;
        int m_faites = 0;
    };

    // What making occurrences had to say (a rule capped, one unreadable).
    const QStringList &remarques() const { return m_remarques; }
    // The rows the last creer made.
    int faites() const { return m_faites; }

private:
    // Where an appointment stands: its series (0: a plain one) and its moment by the rule.
    struct Place {
        qint64 serie = 0;
        QByteArray occurrence;
    };
    // A change of day or time typed into one occurrence, as the rule takes it.
    struct Deplacement;

    // The fields asked of one appointment, read by LectureRendezVous; throws
    // Erreur when it is no longer in the book.
    RendezVous lireRendezVous(qint64 rendezVous, std::initializer_list<int> champs) const;
    // The row of a query of the series' columns where the query stands.
    static Serie lireSerie(const QSqlQuery &requete);
    Serie lire(qint64 cle);
    // The series' row and its exclusions; its key. Throws Erreur for an unreadable rule.
    static qint64 inserer(Connexion &connexion, const Serie &serie);
    // The same with the two statements prepared (SqlSerie, SqlExclure).
    static qint64 inserer(const Serie &serie, QSqlQuery &ecrire, QSqlQuery &exclure);

    // The steps of changer.
    Place placeDe(qint64 rendezVous);
    void changerSeul(qint64 rendezVous, const QMap<int, QString> &modifications);
    void changerSerie(const Place &place, qint64 rendezVous, PorteeSerie portee,
                      const QMap<int, QString> &modifications, const QDate &aujourdhui);
    void marquerEnEcriture(qint64 serie);
    void garderUneLigne();
    qint64 separer(const Serie &serie, const QByteArray &occurrence);
    void changerTous(qint64 cle, qint64 rendezVous, const QMap<int, QString> &modifications, const QDate &aujourdhui);
    void changerTextes(qint64 cle, qint64 rendezVous, const QMap<int, QString> &modifications);
    // What the typed day or time does to the series; nullopt: nothing.
    std::optional<Deplacement> deplacement(const Serie &serie, qint64 rendezVous, const QMap<int, QString> &modifications);
    void deplacerSerie(Serie &serie, const Deplacement &d);
    QDate effacerFaites(qint64 cle, const Deplacement &d);
    void deplacerOriginaux(const Serie &serie, const Deplacement &d);
    void ecrireRegle(const Serie &serie);
    void placerTapee(qint64 rendezVous, qint64 cle, const Deplacement &d);

    // The occurrences of one series from du to au, handed to the run's writes; how many.
    int faire(Serie serie, const QDate &du, const QDate &au, Ecritures &ecritures);
    // The same for one series alone, written now; the rows added.
    int faire(const Serie &serie, const QDate &du, const QDate &au);
    // What a capped series has to say.
    void dire(const Serie &serie, const Repetition &repetition, const QList<Repetition::Occurrence> &faites, int cap);

    std::shared_ptr<Connexion> m_connexion;
    QStringList m_remarques;
    int m_faites = 0;
};
