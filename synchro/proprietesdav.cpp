// SPDX-License-Identifier: GPL-3.0-or-later
#include "synchro/proprietesdav.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QXmlStreamReader>

namespace {

enum class Etiquette { Ctag, Jeton };

QByteArray demande(Etiquette etiquette)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
                             "<d:prop><d:resourcetype/><d:displayname/>")
        + (etiquette == Etiquette::Ctag ? QByteArrayLiteral("<cs:getctag/>") : QByteArrayLiteral("<d:sync-token/>"))
        + QByteArrayLiteral("<d:current-user-privilege-set/></d:prop></d:propfind>");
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
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(certificat));
        requete.setSslConfiguration(tls);
    }
    QNetworkAccessManager reseau;
    reseau.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reponse = reseau.sendCustomRequest(requete, "PROPFIND", demande(etiquette));
    QEventLoop boucle;
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec();
    reponse->deleteLater();
    p.statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (p.statut == 0) {
        p.erreur = reponse->errorString();
        p.certificatRefuse = reponse->error() == QNetworkReply::SslHandshakeFailedError;
        // The transfer's time limit cancels the request: a busy server (one
        // listing thousands of events for others), not an unreachable one.
        if (reponse->error() == QNetworkReply::OperationCanceledError) {
            p.tropLong = true;
            p.erreur = QStringLiteral("le serveur ne répond pas dans les temps (%1 s).").arg((limiteMs + 999) / 1000);
        }
        return p;
    }
    if (p.statut != 207)
        return p;

    QXmlStreamReader xml(reponse->readAll());
    QByteArray ctag, jeton;
    bool privileges = false, ecrire = false, dansPrivileges = false, dansPropstat = false;
    int statutReponse = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType jeton_ = xml.readNext();
        if (jeton_ == QXmlStreamReader::EndElement && xml.name() == QLatin1String("current-user-privilege-set"))
            dansPrivileges = false;
        if (jeton_ == QXmlStreamReader::EndElement && xml.name() == QLatin1String("propstat"))
            dansPropstat = false;
        if (jeton_ != QXmlStreamReader::StartElement)
            continue;
        const bool dav = xml.namespaceUri() == QLatin1String("DAV:");
        if (dav && xml.name() == QLatin1String("propstat")) {
            dansPropstat = true;
        } else if (dav && !dansPropstat && xml.name() == QLatin1String("status")) {
            // Some servers (Xandikos) answer a missing calendar with a
            // multistatus whose response says 404, not with a 404.
            statutReponse = xml.readElementText().section(QLatin1Char(' '), 1, 1).toInt();
        } else if (xml.name() == QLatin1String("getctag")) {
            ctag = xml.readElementText().toUtf8();
        } else if (dav && xml.name() == QLatin1String("sync-token")) {
            jeton = xml.readElementText().toUtf8();
        } else if (dav && xml.name() == QLatin1String("displayname")) {
            p.nomAffiche = xml.readElementText();
        } else if (xml.name() == QLatin1String("calendar")
                   && xml.namespaceUri() == QLatin1String("urn:ietf:params:xml:ns:caldav")) {
            p.calendrier = true;
        } else if (dav && xml.name() == QLatin1String("current-user-privilege-set")) {
            privileges = dansPrivileges = true;
        } else if (dansPrivileges && dav
                   && (xml.name() == QLatin1String("all") || xml.name() == QLatin1String("write")
                       || xml.name() == QLatin1String("write-content"))) {
            ecrire = true;
        }
    }
    if (xml.hasError()) {
        p.statut = 0;
        p.erreur = QStringLiteral("réponse illisible du serveur");
        return p;
    }
    if (statutReponse != 0 && (statutReponse < 200 || statutReponse > 299)) {
        p.statut = statutReponse;
        return p;
    }
    p.etiquette = !ctag.isEmpty() ? "ctag:" + ctag : (!jeton.isEmpty() ? "jeton:" + jeton : QByteArray());
    if (privileges)
        p.ecriture = ecrire;
    return p;
}

} // namespace

ProprietesDav ProprietesDav::demander(const QUrl &adresse, const QString &utilisateur, const QByteArray &motDePasse,
                                      const QString &certificat, int limiteMs)
{
    ProprietesDav p = demanderUne(adresse, utilisateur, motDePasse, certificat, limiteMs, Etiquette::Ctag);
    if (p.lue() && p.etiquette.isEmpty()) {
        const ProprietesDav jeton = demanderUne(adresse, utilisateur, motDePasse, certificat, limiteMs, Etiquette::Jeton);
        if (jeton.lue())
            p.etiquette = jeton.etiquette;
    }
    return p;
}
