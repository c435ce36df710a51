// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// When the windows' rounds of sync say a failure on the desktop, and in what
// words: a round the user asked for (F5) that fails says so at once;
// automatic rounds that keep failing say it once, when the failures have
// lasted an hour, and not again until a round succeeds. No widget, no bus:
// it is handed each round's end and answers what to show.
class AvisSynchro
{
public:
    // How long automatic rounds fail before it is said.
    static constexpr qint64 DureeEchecsS = 3600;

    struct Avis
    {
        QString resume;
        QString corps;
    };

    // A round ended: asked by the user or not, the reason it failed (empty
    // when it succeeded), when. What to show, if anything.
    std::optional<Avis> finDeTour(bool demande, const QString &erreur, const QDateTime &quand);

private:
    QDateTime m_premierEchec;  // of the failures since the last round that succeeded
    bool m_dit = false;        // the hour of failures was said
};
