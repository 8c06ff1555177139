#pragma once

#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQPingInterfaceDelegate.h"
#include "scan/probes/ZQPingScanReplyItem.h"

#include <memory>

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class NetworkScanContainer;
class ZQBroadcastPingScannerDelegate;

// One echo to a broadcast or network address; every host that answers it is a responder,
// reported for as long as the scanner lives. Main thread only.
class ZQBroadcastPingScanner : public QObject, private ZQPingInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQBroadcastPingScanner)

public:
    using Item = std::shared_ptr<ZQPingScanReplyItem>;

    // Null when no ICMP socket can be had ("Error creating socket for ping scanner").
    static std::unique_ptr<ZQBroadcastPingScanner> initWithNetwork(
        std::shared_ptr<NetworkScanContainer> container);
    ~ZQBroadcastPingScanner() override;

    // Without a container nothing is sent.
    void broadcastPingAddress(const QString &ip);
    void broadcastPingAddressWithTimeout(const QString &ip, double seconds);
    // Leaves the socket open: later replies are still reported.
    void stop() { m_isInScanMode = false; }
    // As the sweep words an error.
    static QString shortErrorFromError(const platform::Error &error);

    std::shared_ptr<NetworkScanContainer> networkScanContainer() const { return m_container; }
    void setNetworkScanContainer(std::shared_ptr<NetworkScanContainer> container)
    {
        m_container = std::move(container);
    }
    ZQBroadcastPingScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQBroadcastPingScannerDelegate *delegate) { m_delegate = delegate; }
    ZQPingInterface *pingInterface() const { return m_pingInterface.get(); }
    QString broadcastPingIdentifier() const { return m_broadcastPingIdentifier; }
    const QMap<QString, Item> &pingResults() const { return m_pingResults; }
    bool isInScanMode() const { return m_isInScanMode; }

private:
    ZQBroadcastPingScanner();
    void ping(const QString &ip, double timeoutSeconds);
    void timedOut();

    void zqPingInterfaceDidReceivePingResponsePacket(
        ZQPingInterface *, const QByteArray &packet, const QString &sender) override;
    void zqPingInterfaceDidFailWithError(ZQPingInterface *, const platform::Error &error) override;

    std::shared_ptr<NetworkScanContainer> m_container;
    ZQBroadcastPingScannerDelegate *m_delegate = nullptr;
    std::unique_ptr<ZQPingInterface> m_pingInterface;
    QString m_broadcastPingIdentifier;
    ZQPingScanReplyItem::Clock::time_point m_startDate {};
    QMap<QString, Item> m_pingResults; // <responder address, reply>
    bool m_isInScanMode = false;
    QTimer m_timeoutTimer;
};
