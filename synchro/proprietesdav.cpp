// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/proprietesdav.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Asks a server about one calendar with a blocking WebDAV PROPFIND and turns its multistatus
// answer into a ProprietesDav. demander first asks for the ctag and, when the answer came without
// one, asks again for the sync-token; this enum picks which of the two the request body names.
// Each request waits in a local event loop until it finishes, passes its deadline or grows too
// large, and only a 207 is parsed. The parser fills one Propstat at a time and merges it into a
// running result when the element closes. Failures come back in statut, erreur and the flags.
enum class Etiquette { Ctag, Jeton };

QByteArray demande(Etiquette etiquette)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
                             "<d:prop><d:resourcetype/><d:displayname/>")
        + (etiquette == Etiquette::Ctag ? QByteArrayLiteral("<cs:getctag/>") : QByteArrayLiteral("<d:sync-token/>"))
        + QByteArrayLiteral("<d:current-user-privilege-set/></d:prop></d:propfind>");
}

// What one propstat of the answer gives; kept only if its own status is a
// success: a server without WebDAV access control answers the rights it
// does not know in a propstat of their own, said 404.
struct Propstat {
    QByteArray ctag, jeton;
    QString nomAffiche;
    bool calendrier = false;
    // Says that the privilege set was present, even empty, while ecrire says that it grants
    // writing. Present without a write right makes ecriture false; absent leaves it without a
    // value.
    bool privileges = false;
    bool ecrire = false;
    int statut = 0;

    // Takes in one start element. The status line is cut at its spaces, so "HTTP/1.1 404 Not
    // Found" gives 404. The names of rights count only while dansPrivileges is set, which happens
    // here and is undone by lireReponse at the closing tag.
    void lireElement(QXmlStreamReader &xml, bool &dansPrivileges)
    {
        const bool dav = xml.namespaceUri() == QLatin1String("DAV:");
        if (dav && xml.name() == QLatin1String("status"))
            statut = xml.readElementText().section(QLatin1Char(' '), 1, 1).toInt();
        else if (xml.name() == QLatin1String("getctag"))
            ctag = xml.readElementText().toUtf8();
        else if (dav && xml.name() == QLatin1String("sync-token"))
            jeton = xml.readElementText().toUtf8();
        else if (dav && xml.name() == QLatin1String("displayname"))
            nomAffiche = xml.readElementText();
        else if (xml.name() == QLatin1String("calendar")
                 && xml.namespaceUri() == QLatin1String("urn:ietf:params:xml:ns:caldav"))
            calendrier = true;
        else if (dav && xml.name() == QLatin1String("current-user-privilege-set"))
            privileges = dansPrivileges = true;
        else if (dansPrivileges && dav
                 && (xml.name() == QLatin1String("all") || xml.name() == QLatin1String("write")
                     || xml.name() == QLatin1String("write-content")))
            ecrire = true;
    }

    // Runs at the propstat's end, since its status may come after its properties. A statut of 0,
    // none read, counts as success. Empty texts overwrite nothing and the flags are or-ed, so
    // several successful propstats add up.
    void garderDans(Propstat &lu) const
    {
        if (statut != 0 && (statut < 200 || statut > 299))
            return;
        if (!ctag.isEmpty())
            lu.ctag = ctag;
        if (!jeton.isEmpty())
            lu.jeton = jeton;
        if (!nomAffiche.isEmpty())
            lu.nomAffiche = nomAffiche;
        lu.calendrier |= calendrier;
        lu.privileges |= privileges;
        lu.ecrire |= ecrire;
    }
};

void lireReponse(const QByteArray &texte, ProprietesDav &p)
{
    QXmlStreamReader xml(texte);
    Propstat lu, courant;
    bool dansPrivileges = false, dansPropstat = false;
    int statutReponse = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType jeton = xml.readNext();
        if (jeton == QXmlStreamReader::EndElement && xml.name() == QLatin1String("current-user-privilege-set"))
            dansPrivileges = false;
        if (jeton == QXmlStreamReader::EndElement && xml.name() == QLatin1String("propstat")) {
            dansPropstat = false;
            courant.garderDans(lu);
        }
        if (jeton != QXmlStreamReader::StartElement)
            continue;
        const bool dav = xml.namespaceUri() == QLatin1String("DAV:");
        if (dav && xml.name() == QLatin1String("propstat")) {
            dansPropstat = true;
            // Starts from blank, so that nothing of a refused propstat, nor its status, passes
            // into the next one.
            courant = Propstat();
        } else if (dav && !dansPropstat && xml.name() == QLatin1String("status")) {
            // Some servers (Xandikos) answer a missing calendar with a
            // multistatus whose response says 404, not with a 404.
            statutReponse = xml.readElementText().section(QLatin1Char(' '), 1, 1).toInt();
        } else if (dansPropstat) {
            courant.lireElement(xml, dansPrivileges);
        }
    }
    // Tested before anything is copied to p: an answer cut short leaves no half-read property
    // behind, and statut back at 0 makes lue() false.
    if (xml.hasError()) {
        p.statut = 0;
        p.erreur = QStringLiteral("réponse illisible du serveur");
        return;
    }
    // Replaces the transport's 207, so a calendar answered as 404 inside the multistatus reads as
    // 404 and lue() is false.
    if (statutReponse != 0 && (statutReponse < 200 || statutReponse > 299)) {
        p.statut = statutReponse;
        return;
    }
    p.calendrier = lu.calendrier;
    p.nomAffiche = lu.nomAffiche;
    // The prefix keeps the two kinds apart: "ctag:12" and "jeton:12" never compare equal, even
    // when the server gives the same value for both.
    p.etiquette = !lu.ctag.isEmpty() ? "ctag:" + lu.ctag : (!lu.jeton.isEmpty() ? "jeton:" + lu.jeton : QByteArray());
    // Rights the server does not give are no refusal: a write it refuses says so.
    if (lu.privileges)
        p.ecriture = lu.ecrire;
}

ProprietesDav demanderUne(const QUrl &adresse, const QString &utilisateur, const QByteArray &motDePasse,
                          const QString &certificat, int limiteMs, Etiquette etiquette)
{
    ProprietesDav p;
    QNetworkRequest requete(adresse);
    requete.setRawHeader("Depth", "0");
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    requete.setRawHeader("Authorization", "Basic " + (utilisateur.toUtf8() + ':' + motDePasse).toBase64());
    // Never elsewhere than the address given: a redirection is not followed.
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    requete.setTransferTimeout(limiteMs);
    if (!certificat.isEmpty()) {
        // The given file replaces the system's authorities for this request instead of adding to
        // them.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(certificat));
        requete.setSslConfiguration(tls);
    }
    QNetworkAccessManager reseau;
    reseau.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reponse = reseau.sendCustomRequest(requete, "PROPFIND", demande(etiquette));
    // The transfer's limit is renewed by each byte: a server that drips its
    // answer would hold the request, and the book's round, for ever. The
    // whole request has its deadline, and the answer a bound on its size.
    bool horsDelai = false, tropGros = false;
    QTimer delai;
    delai.setSingleShot(true);
    QObject::connect(&delai, &QTimer::timeout, reponse, [&] {
        horsDelai = true;
        reponse->abort();
    });
    QObject::connect(reponse, &QNetworkReply::downloadProgress, reponse, [&](qint64 recus, qint64) {
        // The flag is set before abort(), which may itself raise signals, so the request is
        // aborted here once only.
        if (recus > ProprietesDav::TailleMaximum && !tropGros) {
            tropGros = true;
            reponse->abort();
        }
    });
    delai.start(limiteMs);
    // Other events of this thread are still handled while it waits here. Both aborts above also
    // end in finished, which quits the loop.
    QEventLoop boucle;
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    // A reply already finished will not signal again, and exec() would then never return.
    if (!reponse->isFinished())
        boucle.exec();
    reponse->deleteLater();
    // Looked at before the HTTP status, which may well be 207 by now; statut stays 0, so the cut
    // answer is not taken as read.
    if (tropGros) {
        p.erreur = QStringLiteral("le serveur envoie une réponse sans fin (plus de %1 Mo)")
                       .arg(ProprietesDav::TailleMaximum >> 20);
        return p;
    }
    // After the deadline the headers may have arrived without the whole body, so their status is
    // dropped.
    p.statut = horsDelai ? 0 : reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (p.statut == 0) {
        p.erreur = reponse->errorString();
        p.certificatRefuse = reponse->error() == QNetworkReply::SslHandshakeFailedError;
        // The transfer's time limit cancels the request: a busy server (one
        // listing thousands of events for others), not an unreachable one.
        if (horsDelai || reponse->error() == QNetworkReply::OperationCanceledError) {
            p.tropLong = true;
            // Rounded up to whole seconds: 20000 ms gives 20, 1500 ms gives 2.
            p.erreur = QStringLiteral("le serveur ne répond pas dans les temps (%1 s).").arg((limiteMs + 999) / 1000);
        }
        return p;
    }
    // Any other status, such as 401 or 404, goes back as it is, with erreur empty and the
    // properties at their defaults.
    if (p.statut != 207)
        return p;

    lireReponse(reponse->readAll(), p);
    return p;
}

} // namespace

ProprietesDav ProprietesDav::demander(const QUrl &adresse, const QString &utilisateur, const QByteArray &motDePasse,
                                      const QString &certificat, int limiteMs)
{
    ProprietesDav p = demanderUne(adresse, utilisateur, motDePasse, certificat, limiteMs, Etiquette::Ctag);
    // Only the tag is taken from the second answer; if that request fails, the first answer stands
    // without a tag. limiteMs bounds each request on its own, so both together can take up to
    // twice as long.
    if (p.lue() && p.etiquette.isEmpty()) {
        const ProprietesDav jeton = demanderUne(adresse, utilisateur, motDePasse, certificat, limiteMs, Etiquette::Jeton);
        if (jeton.lue())
            p.etiquette = jeton.etiquette;
    }
    return p;
}
