// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/vdirsyncer.h"

#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace Vdirsyncer {

namespace {

// Run before vdirsyncer's own code in its interpreter: aiohttp follows every
// redirection, to http or to another host, with the password and the
// appointments. One within the address's own scheme, host and port is
// followed; any other fails the request, named so that lireEchec finds it.
constexpr char Garde[] = R"(import sys, runpy
import aiohttp
from yarl import URL

def origine(u):
    return (u.scheme.lower(), (u.host or '').lower(), u.port)

async def redirection(session, contexte, p):
    vers = p.response.headers.get('Location') or p.response.headers.get('URI') or ''
    cible = p.url.join(URL(vers))
    if origine(cible) != origine(p.url):
        raise aiohttp.ClientError('xol-redirection-refusee %s -> %s' % (p.url, cible))

suivi = aiohttp.TraceConfig()
suivi.on_request_redirect.append(redirection)
debut = aiohttp.ClientSession.__init__
def garde(self, *a, **k):
    k['trace_configs'] = list(k.get('trace_configs') or []) + [suivi]
    debut(self, *a, **k)
aiohttp.ClientSession.__init__ = garde

# Its report of an exception names it by its text: a MemoryError has none,
# and one raised while aiohttp reads an answer becomes "payload not
# completed". Either way, the address space near its bound says it.
import resource
import vdirsyncer.cli.utils as utilitaires
rapport = utilitaires.handle_cli_error
def signaler(status_name=None, e=None):
    borne = resource.getrlimit(resource.RLIMIT_AS)[0]
    pris = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    if isinstance(e if e is not None else sys.exc_info()[1], MemoryError) or (borne > 0 and pris > borne * 0.7):
        utilitaires.cli_logger.critical('MemoryError')
    return rapport(status_name, e)
utilitaires.handle_cli_error = signaler
# The programs it runs (the password's command) are not held to its bound.
import subprocess
PopenDebut = subprocess.Popen
def sansBorne():
    resource.setrlimit(resource.RLIMIT_AS, (resource.getrlimit(resource.RLIMIT_AS)[1],) * 2)
class Popen(PopenDebut):
    def __init__(self, *a, **k):
        k.setdefault('preexec_fn', sansBorne)
        super().__init__(*a, **k)
subprocess.Popen = Popen

programme = sys.argv[1]
sys.argv = ['vdirsyncer'] + sys.argv[2:]
runpy.run_path(programme, run_name='__main__')
)";

QString raisonInterdit()
{
    return QStringLiteral("le serveur refuse l'accès à cet agenda.");
}

// The interpreter of a Python program, from its first line; empty for any
// other program (then run as it is).
QString interpreteurPython(const QString &programme)
{
    QFile f(programme);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray ligne = f.readLine(256).trimmed();
    if (!ligne.startsWith("#!") || !ligne.contains("python"))
        return {};
    const QList<QByteArray> mots = ligne.mid(2).trimmed().split(' ');
    if (mots.size() == 2 && mots.first().endsWith("/env"))
        return QStandardPaths::findExecutable(QString::fromLocal8Bit(mots.at(1)));
    return mots.size() == 1 ? QString::fromLocal8Bit(mots.first()) : QString();
}

} // namespace

Sortie lancer(const QString &configuration, const QStringList &arguments, int limiteMs)
{
    Sortie s;
    const QString programme = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    if (programme.isEmpty()) {
        s.raison = QStringLiteral("vdirsyncer est introuvable : installez le paquet vdirsyncer.");
        return s;
    }
    QProcess processus;
    // It goes with us: a sync killed leaves no vdirsyncer behind. What it
    // writes (copies of appointments, its state) is the user's alone. An
    // endless answer from the server makes it fail, not take the machine's
    // memory.
    processus.setChildProcessModifier([] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::umask(077);
        // Its own bound, not the programs it runs: the soft limit alone, which
        // the guard raises again in them (xol-ical for the password).
        rlimit memoire{};
        if (::getrlimit(RLIMIT_AS, &memoire) == 0) {
            memoire.rlim_cur = memoire.rlim_max == RLIM_INFINITY ? MemoireMaximum
                                                                 : std::min(MemoireMaximum, memoire.rlim_max);
            ::setrlimit(RLIMIT_AS, &memoire);
        }
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), configuration);
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.setStandardInputFile(QProcess::nullDevice());
    const QString python = interpreteurPython(programme);
    if (python.isEmpty())
        processus.start(programme, arguments);
    else
        processus.start(python, QStringList{QStringLiteral("-c"), QString::fromLatin1(Garde), programme} + arguments);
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
    s.interdit = s.raison == raisonInterdit();
    return s;
}

namespace {

// A failure vdirsyncer reports, told by a pattern of its error lines.
struct EchecConnu {
    const char *motif;  // case left aside
    Sortie::Issue issue;
    QString raison;
};

// In the order they are looked for: a line may match more than one.
const QList<EchecConnu> &echecsConnus()
{
    static const QList<EchecConnu> echecs{
        {"secret-tool.*non-zero exit status|Empty value for password", Sortie::Echec,
         QStringLiteral("le trousseau ne donne pas le mot de passe de ce compte : il est sans doute verrouillé. "
                        "Déverrouillez-le (en ouvrant votre session, ou avec le gestionnaire de mots de passe "
                        "du bureau) ; s'il ne le garde plus, reliez le carnet à nouveau avec xol-ical compte.")},
        {"was completely emptied", Sortie::Echec,
         QStringLiteral("tous les rendez-vous ont disparu d'un côté (le serveur ou le dossier de Xol) depuis la "
                        "dernière synchronisation : par prudence, rien n'a été supprimé de l'autre. Vérifiez "
                        "l'agenda sur le serveur ; s'il a été vidé exprès, retirez le compte (xol-ical compte "
                        "--retirer) et reliez le carnet à nouveau.")},
        {"MemoryError|Cannot allocate memory", Sortie::Echec,
         QStringLiteral("vdirsyncer a dépassé la mémoire permise : le serveur envoie une réponse sans fin. Rien "
                        "n'est perdu ; réessayez plus tard, et si cela dure, signalez-le à qui tient le serveur.")},
        {"\\b401\\b|Unauthorized", Sortie::Echec, QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe.")},
        {"CERTIFICATE_VERIFY_FAILED|certificate verify failed|SSLCertVerificationError|self.signed", Sortie::Echec,
         QStringLiteral("le certificat du serveur n'est pas reconnu : s'il s'agit d'un serveur privé, "
                        "donnez son autorité avec --certificat FICHIER.pem.")},
        {"Cannot connect to host|Connection refused|Name or service not known|Temporary failure in name "
         "resolution|Network is unreachable|ServerDisconnected|timed? ?out|Connect call failed",
         Sortie::Injoignable,
         QStringLiteral("le serveur est injoignable ; rien n'est perdu, la prochaine synchronisation reprendra.")},
        {"\\b403\\b|Forbidden", Sortie::Echec, raisonInterdit()},
        {"\\b404\\b|Not Found|No collection|CollectionNotFound|does not exist", Sortie::Echec,
         QStringLiteral("l'agenda n'existe plus sur le serveur.")},
    };
    return echecs;
}

// A redirection the guard refused, with where it led; empty when none.
QString redirectionRefusee(const QString &lu)
{
    // Before the status codes: these lines quote addresses and commands.
    static const QRegularExpression redirection(QStringLiteral("xol-redirection-refusee \\S+ -> (\\S+)"));
    const auto r = redirection.match(lu);
    if (!r.hasMatch())
        return {};
    return QStringLiteral("le serveur renvoie vers une autre adresse (%1) : elle n'est pas suivie, ni le mot de "
                          "passe ni les rendez-vous n'y sont envoyés. Si le serveur a changé d'adresse, reliez le "
                          "carnet à nouveau (xol-ical compte --retirer, puis xol-ical compte NOUVELLE_ADRESSE "
                          "UTILISATEUR).")
        .arg(r.captured(1).remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f'\"]+$"))));
}

// An unknown failure: its last error line, as vdirsyncer wrote it.
QString echecInconnu(const QString &texte)
{
    const QStringList lignes = texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString derniere;
    for (const QString &ligne : lignes)
        for (const QLatin1String debut : {QLatin1String("error:"), QLatin1String("critical:")})
            if (ligne.startsWith(debut) && !ligne.contains(QLatin1String("-vdebug")))
                derniere = ligne.mid(debut.size()).trimmed();
    return derniere.isEmpty() ? QStringLiteral("vdirsyncer a échoué.")
                              : QStringLiteral("vdirsyncer a échoué : %1").arg(derniere);
}

} // namespace

Sortie::Issue lireEchec(const QString &texte, QString &raison)
{
    // Only what vdirsyncer reports as an error: its other lines name the
    // items it carried, whose names may hold anything ("rdv-401@…").
    QStringList erreurs;
    for (const QString &ligne : texte.split(QLatin1Char('\n')))
        if (ligne.startsWith(QLatin1String("error:")) || ligne.startsWith(QLatin1String("critical:")))
            erreurs << ligne;
    const QString lu = erreurs.isEmpty() ? texte : erreurs.join(QLatin1Char('\n'));
    raison = redirectionRefusee(lu);
    if (!raison.isEmpty())
        return Sortie::Echec;
    for (const EchecConnu &echec : echecsConnus()) {
        if (lu.contains(QRegularExpression(QString::fromLatin1(echec.motif), QRegularExpression::CaseInsensitiveOption))) {
            raison = echec.raison;
            return echec.issue;
        }
    }
    raison = echecInconnu(texte);
    return Sortie::Echec;
}

namespace {

// vdirsyncer names a collection as JSON writes a string: "r\\u00e9unions".
QString sansEchappements(const QString &nom)
{
    if (!nom.contains(QLatin1Char('\\')))
        return nom;
    const QJsonArray lu = QJsonDocument::fromJson("[\"" + nom.toUtf8() + "\"]").array();
    return lu.size() == 1 && lu.first().isString() ? lu.first().toString() : nom;
}

} // namespace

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
            liste << Collection{sansEchappements(trouve.captured(1)), sansEchappements(trouve.captured(2))};
    }
    return liste;
}

} // namespace Vdirsyncer
