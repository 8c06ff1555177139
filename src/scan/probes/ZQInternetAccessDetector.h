#pragma once

#include "model/net/HostRequest.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

class NetworkScanContainer;
class Reachability;

namespace platform {
struct Notification;
}

// Decides whether the internet is reachable: the system must have a route to a fixed address
// on the internet, and one HTTP GET of an external-address page must be answered with status
// 200. Redirects are not followed (a 302 is no access) and a reply that ends in an error is
// no access. The page's address is the setting "pInternetAccessCheckURL". Main thread only.
class ZQInternetAccessDetector : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQInternetAccessDetector)

public:
    static constexpr const char *kCheckURLKey = "pInternetAccessCheckURL";
    // The internet host whose route counts, the same one the gateway probe aims at.
    static constexpr const char *kInternetHostAddress = "1.1.1.1";
    // A probe that hangs is given up after this long, its page's name look-up included.
    static constexpr int kProbeTimeoutMs = 30000;

    explicit ZQInternetAccessDetector(QObject *parent = nullptr);
    ~ZQInternetAccessDetector() override;

    void checkInternetConnectionForNetworkScanContainer(NetworkScanContainer *container);
    void updateReachability(Reachability *watcher);

    bool hasRouteToInternet() const { return m_hasRouteToInternet; }
    bool hasInternetAccess() const { return m_hasRouteToInternet && m_connectionSucceded; }
    bool wifiAvailable() const { return m_wifiAvailable; }
    bool connectionSucceded() const { return m_connectionSucceded; }
    // A probe is under way: its page's host name is being looked up, or its request is out.
    bool isProbing() const { return m_probe.isRunning(); }
    Reachability *hostReach() const { return m_hostReach.get(); }
    NetworkScanContainer *scanContainer() const { return m_scanContainer; }
    static QUrl checkURL();

signals:
    // The probe ended (answered, failed or given up); `succeeded` as connectionSucceded().
    void probeEnded(bool succeeded);

private:
    void reachabilityChanged(const platform::Notification &notification);
    void startProbe();
    void endProbe(bool succeeded);

    bool m_hasRouteToInternet = false;
    bool m_wifiAvailable = false;
    bool m_connectionSucceded = false;
    std::unique_ptr<Reachability> m_hostReach;
    NetworkScanContainer *m_scanContainer = nullptr; // kept, not read
    QNetworkAccessManager m_network;
    // The page's host is looked up by us, not by the request, so that a name server that does
    // not answer cannot hold up the program's end; its addresses are tried in turn.
    HostRequest m_probe { &m_network, this };
    quint64 m_observer = 0;
};
