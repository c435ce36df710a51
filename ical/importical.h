// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/lectureical.h"
#include "store/champs.h"
#include "store/connexion.h"
#include "store/instruction.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

// What an import did, or would do (examiner).
struct BilanImport {
    int evenements = 0;   // VEVENTs read
    int rendezVous = 0;   // appointments made: one an event, one an occurrence
    int ajoutes = 0;
    int misAJour = 0;
    int occurrences = 0;  // appointments made from repeating events
    int series = 0;       // repeating events kept as a rule
    QDate finRepetitions; // repeating events are expanded up to this day
    int horsSiecle = 0;   // days outside 1969-2068, which two-digit years cannot name
    QStringList coupures; // one line per appointment whose text was cut
    QStringList remarques;
    RendezVousIcal premier;  // the earliest appointment (no date: none)
};

// Brings the appointments of an iCalendar file into the book, all or nothing:
// an event whose UID is already there updates that appointment. Texts longer
// than the entry window's boxes take are cut, and said so.
class ImportIcal
{
public:
    ImportIcal(std::shared_ptr<Connexion> connexion, const QDate &aujourdhui);

    // One transaction; throws Erreur (nothing written) naming the wrong line or event.
    BilanImport importer(const QString &chemin);

    // Reads the file without touching any book: the counts and the earliest appointment.
    static BilanImport examiner(const QString &chemin, const QDate &aujourdhui);

    // The report of an import, in French, one line a fact.
    static QString rapport(const BilanImport &bilan);

    // The entry window's limits, counted as it counts (a line break is two).
    static constexpr int LongueurLibelle = LimitesSaisie[ColLibelle];
    static constexpr int LongueurLieu = LimitesSaisie[ColLieu];
    static constexpr int LongueurTelephone = LimitesSaisie[ColTelephone];
    static constexpr int LongueurRemarque = LimitesSaisie[ColRemarque];
    // Cuts the texts to those limits, the whole of a cut text added to the remark
    // where it fits; returns the report line (empty when nothing was cut).
    // The title may be given a shorter limit (room kept for a suffix).
    static QString ajuster(RendezVousIcal &r, int longueurLibelle = LongueurLibelle);

    // Repeating events are expanded this far past today.
    static constexpr int AnneesRepetees = 2;

    // A series and its occurrences changed alone (their texts cut as an
    // import cuts them), in place of the series of its UID, or of the
    // appointment or the expanded rows an earlier import made of it; what
    // was made and said is added to bilan. Inside the caller's transaction.
    void ecrireSerie(const SerieIcal &serie, const QList<RendezVousIcal> &changees, BilanImport &bilan);

    // Each statement an import runs, named (the series' own included): what
    // each must find its rows by is checked against SQLite's plans.
    static QList<TexteInstruction> instructions();

    // The rows the series will make, held against the file's bound before
    // any is written; its rows and bytes.
    std::pair<qint64, qint64> borner(const SerieIcal &serie, BorneFichier &borne) const;

private:

    std::shared_ptr<Connexion> m_connexion;
    QDate m_aujourdhui;
};
