// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/codeserreur.h"
#include "store/archivagesuppressions.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// What a purge deletes (or one deletion of the windows, ArchivageFenetres),
// kept in one iCalendar file of the user's data folder (xol/archives/), named
// by the moment and the kind of purge, with the book's path inside, so that
// xol-ical restaurer can put it back.
//
// The file is made at the first appointment received (a purge that deletes
// nothing leaves none), written under a hidden name, and given its own name
// only once whole and on disk (mettreSurDisque): the purge commits its
// deletions after that, so that a purge cut at any point leaves either nothing
// deleted or an archive of everything it deleted. Any failure to write throws
// Erreur numbered ArchiveImpossible: the purge then deletes nothing.
//
// The appointments are written out on a thread of the archive's own: the
// purge's thread only copies each one's texts, and the iCalendar text, its
// writing and its flush to the disk run beside the deletions and the search
// index made again, instead of before them. A failure found by that thread is
// told at the next appointment received or at mettreSurDisque, both before the
// purge commits.
class ArchivePurge : public ArchiveSuppression
{
public:
    static constexpr int ArchiveImpossible = CodeErreur::ArchiveImpossible;

    // nature: the kind of purge as the file name carries it ("avant_01-01-26",
    // "entre_01-01-25_et_01-01-26"); description: the same for a person.
    ArchivePurge(const QString &carnet, const QString &nature, const QString &description,
                 const QDateTime &moment = QDateTime::currentDateTime());
    ~ArchivePurge() override;
    ArchivePurge(const ArchivePurge &) = delete;
    ArchivePurge &operator=(const ArchivePurge &) = delete;

    void recevoir(const TextesRendezVous &textes) override;
    // A repeating appointment whose purge took the last occurrences, as
    // iCalendar text (ExportIcal::evenements), written after the appointments.
    void ajouterSerie(const QByteArray &evenements);
    int series() const { return m_series; }
    // The whole file on disk under its own name; nothing when nothing came.
    void mettreSurDisque() override;
    // Drops what was written (the purge deleted nothing after all).
    void abandonner();

    int nombre() const { return m_nombre; }
    // The archive's path once on disk.
    const QString &chemin() const { return m_chemin; }

    // The folder of every archive: xol/archives/ in the user's data folder.
    static QString dossier();
    // The property lines that name the book and the purge in the calendar.
    static constexpr const char *ProprieteCarnet = "X-XOL-CARNET";
    static constexpr const char *ProprietePurge = "X-XOL-PURGE";

private:
    void ouvrir();
    void remettre();
    void arreter();
    void ecrireTout();

    QString m_carnet;
    QString m_nature;
    QString m_description;
    QDateTime m_moment;
    QString m_chemin;
    QFile m_fichier;
    QByteArray m_estampille;
    int m_nombre = 0;
    int m_series = 0;
    // The series' text, read by the writer once m_fin is set.
    QByteArray m_textesSeries;

    // The texts received and not yet handed over: each field as its length
    // (-1 for no value) then its bytes.
    QByteArray m_recus;
    // Between the purge's thread and the writer, under m_verrou.
    std::mutex m_verrou;
    std::condition_variable m_signal;
    std::deque<QByteArray> m_aEcrire;
    bool m_fin = false;       // nothing more will come
    bool m_abandon = false;   // stop now, the file goes
    QString m_raison;         // the writer's failure, if any
    std::thread m_ecrivain;
};
