// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <utility>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Follows, while some window of the book is shown, what other programs commit
// to it: the file system's change notice on the book's file, confirmed by the
// book's PRAGMA data_version before anything is read. No wake-up at all while
// the file does not change; none either while no window is shown. A book
// replaced at its path (a copy moved over it, removed and made again) is
// looked at as well: the look tells it by its device and inode.
//
// A notice after a quiet spell is looked at DelaiMs later (a commit still
// under way is waited for by the read, as any read waits); during a burst of
// writes (an import, a sync from a timer) the book is looked at no more than
// once a second, and once more after the last write.
class SuiviDirect : public QObject
{
    Q_OBJECT

public:
    static constexpr int DelaiMs = 10;
    static constexpr int IntervalleMinimumMs = 1000;

    // verifier looks at the book (its data_version) and tells what moved;
    // it may throw Erreur.
    SuiviDirect(QString chemin, std::function<void()> verifier, QObject *parent);

    // A hold for as long as it lives (a shown window, the reminder process);
    // the notices are listened to while any is held. It must go before the
    // follow it holds.
    class Retenue
    {
    public:
        explicit Retenue(SuiviDirect &suivi) : m_suivi(suivi) { m_suivi.retenir(); }
        ~Retenue() { m_suivi.relacher(); }
        Retenue(const Retenue &) = delete;
        Retenue &operator=(const Retenue &) = delete;

    private:
        SuiviDirect &m_suivi;
    };

    bool actif() const { return m_retenues > 0; }

private:
    void retenir();
    void relacher();
    void surAvis();
    void verifier();
    void surveiller();
    void oublierChemins();

    QString m_chemin;
    std::function<void()> m_verifier;
    QFileSystemWatcher m_surveillant;
    QTimer m_minuterie;
    QElapsedTimer m_dernierControle;
    int m_retenues = 0;
    std::pair<quint64, quint64> m_noeud;  // device and inode of the file watched
};
