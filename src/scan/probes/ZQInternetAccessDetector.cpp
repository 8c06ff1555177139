#include "scan/probes/ZQInternetAccessDetector.h"

#include "model/env/Reachability.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QNetworkReply>
#include <QNetworkRequest>

ZQInternetAccessDetector::ZQInternetAccessDetector(QObject *parent)
    : QObject(parent)
{ }

ZQInternetAccessDetector::~ZQInternetAccessDetector()
{
    m_probeLookup.cancel();
    if (m_observer)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
    if (m_probeConnection) {
        m_probeConnection->disconnect(this);
        m_probeConnection->abort();
        m_probeConnection->deleteLater();
    }
}

QUrl ZQInternetAccessDetector::checkURL()
{
    return QUrl(platform::UserDefaults::standard().stringValue(QLatin1String(kCheckURLKey)));
}

void ZQInternetAccessDetector::checkInternetConnectionForNetworkScanContainer(
    NetworkScanContainer *container)
{
    m_hasRouteToInternet = false;
    m_wifiAvailable = false;
    m_connectionSucceded = false;
    m_probeLookup.cancel();
    if (m_probeConnection) {
        m_probeConnection->disconnect(this);
        m_probeConnection->abort();
        m_probeConnection->deleteLater();
    }
    m_scanContainer = container;
    if (!m_observer) {
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            kNetworkReachabilityChangedNotification,
            [this](const platform::Notification &n) { reachabilityChanged(n); }, this);
    }
    m_hostReach = Reachability::reachabilityWithHostName(QLatin1String(kInternetHostAddress));
    if (!m_hostReach)
        return;
    m_hostReach->startNotifier();
    updateReachability(m_hostReach.get());
}

void ZQInternetAccessDetector::reachabilityChanged(const platform::Notification &notification)
{
    updateReachability(static_cast<Reachability *>(const_cast<void *>(notification.sender)));
}

void ZQInternetAccessDetector::updateReachability(Reachability *watcher)
{
    // Other watchers post the same notification; only ours counts.
    if (!watcher || watcher != m_hostReach.get())
        return;
    const Reachability::NetworkStatus status = watcher->currentReachabilityStatus();
    m_hasRouteToInternet = status != Reachability::NotReachable;
    m_wifiAvailable = status == Reachability::ReachableViaWiFi;
    if (m_hasRouteToInternet && m_wifiAvailable && !isProbing())
        startProbe();
}

void ZQInternetAccessDetector::startProbe()
{
    m_probeURL = checkURL();
    if (m_probeURL.host().isEmpty()) {
        m_connectionSucceded = false;
        emit probeEnded(false);
        return;
    }
    m_probeLookup.lookUp(
        m_probeURL.host(), [this](const QStringList &addresses) { sendProbe(addresses); });
}

void ZQInternetAccessDetector::sendProbe(const QStringList &addresses)
{
    if (addresses.isEmpty()) {
        // No address for the page: no access, as when the request fails to connect.
        m_connectionSucceded = false;
        emit probeEnded(false);
        return;
    }
    QNetworkRequest request = requestToAddress(QNetworkRequest(m_probeURL), addresses.first());
    // A redirect is an answer of its own (a captive portal's, say), not access.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kProbeTimeoutMs);
    QNetworkReply *reply = m_network.get(request);
    m_probeConnection = reply;
    // The first response decides; the body is not waited for.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0)
            endProbe(status == 200);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        endProbe(reply->error() == QNetworkReply::NoError && status == 200);
    });
}

void ZQInternetAccessDetector::endProbe(bool succeeded)
{
    if (!m_probeConnection)
        return;
    QNetworkReply *reply = m_probeConnection;
    m_probeConnection = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_connectionSucceded = succeeded;
    emit probeEnded(succeeded);
}
