// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks share: their size options, the peak memory of the
// process, and a step run in a child process so that its peak memory is its own.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <sys/resource.h>

// The number after an option ("--rendez-vous 1000"), or the default without it.
inline int optionEntiere(const QStringList &arguments, const QString &option, int defaut)
{
    const qsizetype place = arguments.indexOf(option);
    return place > 0 ? arguments.value(place + 1).toInt() : defaut;
}

// The peak of this process's own memory (VmHWM). Linux keeps ru_maxrss across
// fork and exec: a step run in a child would report its parent's peak when
// that one is higher.
inline double picMemoireMo()
{
    if (std::FILE *etat = std::fopen("/proc/self/status", "r")) {
        char ligne[256];
        long kio = -1;
        while (std::fgets(ligne, sizeof ligne, etat))
            if (std::sscanf(ligne, "VmHWM: %ld kB", &kio) == 1)
                break;
        std::fclose(etat);
        if (kio >= 0)
            return kio / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// This program run again with "--etape" and the arguments: what it printed.
inline QJsonObject etape(const QStringList &arguments)
{
    QProcess enfant;
    enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    enfant.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--etape")} + arguments);
    enfant.waitForFinished(-1);
    return QJsonDocument::fromJson(enfant.readAllStandardOutput()).object();
}

// One JSON object on a line of its own.
inline void ecrire(const QJsonObject &r)
{
    std::printf("%s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
}
