/*
 * Decides internet access in two steps. checkInternetConnectionForNetworkScanContainer sets up a
 * Reachability watcher for a fixed internet host and subscribes once to reachability
 * notifications. updateReachability records the route and Wi-Fi state, and starts one HTTP probe
 * when both hold and none is running. endProbe stores the probe's outcome and emits probeEnded.
 * hasInternetAccess combines the route with that outcome.
 */
#include "scan/probes/ZQInternetAccessDetector.h"

#include "model/env/Reachability.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QNetworkReply>
#include <QNetworkRequest>

// Only status 200 counts: a redirect, a 204 or an error page all end the probe as failed.
ZQInternetAccessDetector::ZQInternetAccessDetector(QObject *parent)
    : QObject(parent)
{
    // The first response decides; the body is not waited for.
    connect(&m_probe, &HostRequest::answered, this, [this](QNetworkReply *reply) {
        endProbe(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200);
    });
    connect(&m_probe, &HostRequest::failed, this, [this] { endProbe(false); });
}

// Cancelling first keeps the probe from calling back into a half-destroyed detector; the observer
// id is non-zero only once it has been registered.
ZQInternetAccessDetector::~ZQInternetAccessDetector()
{
    m_probe.cancel();
    if (m_observer)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
}

// The setting is read on each call; if it is unset, the URL has no host and startProbe reports
// failure at once.
QUrl ZQInternetAccessDetector::checkURL()
{
    return QUrl(platform::UserDefaults::standard().stringValue(QLatin1String(kCheckURLKey)));
}

void ZQInternetAccessDetector::checkInternetConnectionForNetworkScanContainer(
    NetworkScanContainer *container)
{
    // Every check starts from no route, no Wi-Fi and no success, so stale results from an earlier
    // container never carry over.
    m_hasRouteToInternet = false;
    m_wifiAvailable = false;
    m_connectionSucceded = false;
    m_probe.cancel();
    m_scanContainer = container;
    // The observer is added only once for the detector's lifetime; later checks reuse it.
    if (!m_observer) {
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            kNetworkReachabilityChangedNotification,
            [this](const platform::Notification &n) { reachabilityChanged(n); }, this);
    }
    // Replacing the watcher makes notifications from the previous one fail the identity test in
    // updateReachability.
    m_hostReach = Reachability::reachabilityWithHostName(QLatin1String(kInternetHostAddress));
    if (!m_hostReach)
        return;
    m_hostReach->startNotifier();
    // The current status is read right away instead of waiting for the first change notification.
    updateReachability(m_hostReach.get());
}

void ZQInternetAccessDetector::reachabilityChanged(const platform::Notification &notification)
{
    // The notification's sender is the posting watcher; updateReachability discards it unless it
    // is m_hostReach.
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
    // A route over a non-Wi-Fi link (status neither NotReachable nor ReachableViaWiFi) sets the
    // route but starts no probe.
    if (m_hasRouteToInternet && m_wifiAvailable && !isProbing())
        startProbe();
}

void ZQInternetAccessDetector::startProbe()
{
    const QUrl url = checkURL();
    // An empty or malformed setting ends the check as a failure without any network traffic.
    if (url.host().isEmpty()) {
        m_connectionSucceded = false;
        emit probeEnded(false);
        return;
    }
    QNetworkRequest request(url);
    // A redirect is an answer of its own (a captive portal's, say), not access.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_probe.get(request, kProbeTimeoutMs);
}

void ZQInternetAccessDetector::endProbe(bool succeeded)
{
    // No address for the page, none reached, or no answer in time: no access.
    m_probe.cancel();
    m_connectionSucceded = succeeded;
    emit probeEnded(succeeded);
}
