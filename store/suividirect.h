#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// Follows, while some window of the book is shown, what other programs commit
// to it: the file system's change notice on the book's file, confirmed by the
// book's PRAGMA data_version before anything is read. No wake-up at all while
// the file does not change; none either while no window is shown.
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

    // A shown window holds one; the notices are listened to while any is held.
    void retenir();
    void relacher();
    bool actif() const { return m_retenues > 0; }

private:
    void surAvis();
    void verifier();
    void surveiller();

    QString m_chemin;
    std::function<void()> m_verifier;
    QFileSystemWatcher m_surveillant;
    QTimer m_minuterie;
    QElapsedTimer m_dernierControle;
    int m_retenues = 0;
};
