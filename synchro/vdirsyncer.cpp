// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/vdirsyncer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace Vdirsyncer {

Sortie lancer(const QString &configuration, const QStringList &arguments, int limiteMs)
{
    Sortie s;
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    if (programme.isEmpty()) {
        s.raison = QStringLiteral("vdirsyncer est introuvable : installez le paquet vdirsyncer.");
        return s;
    }
    QProcess processus;
    // It goes with us: a sync killed leaves no vdirsyncer behind.
    processus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), configuration);
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.setStandardInputFile(QProcess::nullDevice());
    processus.start(programme, arguments);
    if (!processus.waitForStarted(limiteMs)) {
        s.raison = QStringLiteral("vdirsyncer ne démarre pas : %1").arg(processus.errorString());
        return s;
    }
    if (!processus.waitForFinished(limiteMs)) {
        processus.terminate();
        if (!processus.waitForFinished(5000)) {
            processus.kill();
            processus.waitForFinished();
        }
        s.texte = QString::fromUtf8(processus.readAll());
        s.issue = Sortie::Injoignable;
        s.raison = QStringLiteral("le serveur ne répond pas dans les temps (%1 s).").arg(limiteMs / 1000);
        return s;
    }
    s.texte = QString::fromUtf8(processus.readAll());
    if (processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0) {
        s.issue = Sortie::Faite;
        return s;
    }
    s.issue = lireEchec(s.texte, s.raison);
    return s;
}

Sortie::Issue lireEchec(const QString &texte, QString &raison)
{
    // Only what vdirsyncer reports as an error: its other lines name the
    // items it carried, whose names may hold anything ("rdv-401@…").
    QStringList erreurs;
    for (const QString &ligne : texte.split(QLatin1Char('\n')))
        if (ligne.startsWith(QLatin1String("error:")) || ligne.startsWith(QLatin1String("critical:")))
            erreurs << ligne;
    const QString lu = erreurs.isEmpty() ? texte : erreurs.join(QLatin1Char('\n'));
    const auto contient = [&lu](const char *motif) {
        return lu.contains(QRegularExpression(QString::fromLatin1(motif), QRegularExpression::CaseInsensitiveOption));
    };
    if (contient("\\b401\\b|Unauthorized")) {
        raison = QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe.");
        return Sortie::Echec;
    }
    if (contient("CERTIFICATE_VERIFY_FAILED|certificate verify failed|SSLCertVerificationError|self.signed")) {
        raison = QStringLiteral("le certificat du serveur n'est pas reconnu : s'il s'agit d'un serveur privé, "
                                "donnez son autorité avec --certificat FICHIER.pem.");
        return Sortie::Echec;
    }
    if (contient("Cannot connect to host|Connection refused|Name or service not known|Temporary failure in name "
                 "resolution|Network is unreachable|ServerDisconnected|timed? ?out|Connect call failed")) {
        raison = QStringLiteral("le serveur est injoignable ; rien n'est perdu, la prochaine synchronisation "
                                "reprendra.");
        return Sortie::Injoignable;
    }
    if (contient("\\b403\\b|Forbidden")) {
        raison = QStringLiteral("le serveur refuse l'accès à cet agenda.");
        return Sortie::Echec;
    }
    if (contient("\\b404\\b|Not Found|No collection|CollectionNotFound|does not exist")) {
        raison = QStringLiteral("l'agenda n'existe plus sur le serveur.");
        return Sortie::Echec;
    }
    // Unknown: its last error line, as vdirsyncer wrote it.
    const QStringList lignes = texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString derniere;
    for (const QString &ligne : lignes)
        for (const QLatin1String debut : {QLatin1String("error:"), QLatin1String("critical:")})
            if (ligne.startsWith(debut) && !ligne.contains(QLatin1String("-vdebug")))
                derniere = ligne.mid(debut.size()).trimmed();
    raison = derniere.isEmpty() ? QStringLiteral("vdirsyncer a échoué.")
                                : QStringLiteral("vdirsyncer a échoué : %1").arg(derniere);
    return Sortie::Echec;
}

QList<Collection> collections(const QString &texte, const QString &nomStockage)
{
    QList<Collection> liste;
    bool dedans = false;
    static const QRegularExpression ligne(QStringLiteral("^\\s+- \"((?:[^\"\\\\]|\\\\.)*)\"(?: \\(\"(.*)\"\\))?\\s*$"));
    for (const QString &l : texte.split(QLatin1Char('\n'))) {
        if (!l.startsWith(QLatin1Char(' '))) {
            dedans = l.trimmed() == nomStockage + QLatin1Char(':');
            continue;
        }
        if (!dedans)
            continue;
        const auto trouve = ligne.match(l);
        if (trouve.hasMatch())
            liste << Collection{trouve.captured(1), trouve.captured(2)};
    }
    return liste;
}

} // namespace Vdirsyncer
