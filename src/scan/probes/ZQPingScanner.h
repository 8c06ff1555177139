#pragma once

#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQPingInterfaceDelegate.h"
#include "scan/probes/ZQPingScanReplyItem.h"

#include <memory>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class NetworkScanContainer;
class ZQPingScannerDelegate;

// Sweeps a scan range one address at a time: one echo, then the reply or a short time-out,
// then the next address. Replies that come after their address timed out are still recorded,
// matched by the identifier each address's echo carried. Main thread only.
class ZQPingScanner : public QObject, private ZQPingInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPingScanner)

public:
    using Item = std::shared_ptr<ZQPingScanReplyItem>;

    // init: the socket opened, time-to-live 64, time-out 0.03 s. Null when no ICMP socket can
    // be had ("Error creating socket for ping scanner" in the log).
    static std::unique_ptr<ZQPingScanner> create();
    // initWithNetwork: starts at the container's start address with its time-out.
    static std::unique_ptr<ZQPingScanner> initWithNetwork(
        std::shared_ptr<NetworkScanContainer> container);
    ~ZQPingScanner() override;

    void pingSubnet();
    void pingAddress(const QString &ip);
    void stop();
    // Reports nothing: the sweep tells its delegate of each address itself, before the echo.
    void presentWillScanIPToDelegate(const QString &ip);

    // An error in a few words: the resolver's own message for a failed name resolution that
    // carries one, else the failure reason, else the description.
    static QString shortErrorFromError(const platform::Error &error);

    std::shared_ptr<NetworkScanContainer> networkScanContainer() const { return m_container; }
    void setNetworkScanContainer(std::shared_ptr<NetworkScanContainer> container)
    {
        m_container = std::move(container);
    }
    ZQPingScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPingScannerDelegate *delegate) { m_delegate = delegate; }
    ZQPingInterface *pingInterface() const { return m_pingInterface.get(); }
    QString currentHostToPing() const { return m_currentHostToPing; }
    void setCurrentHostToPing(const QString &ip) { m_currentHostToPing = ip; }
    const QHash<QString, Item> &pingQueue() const { return m_pingQueue; }
    const QMap<QString, Item> &pingResults() const { return m_pingResults; }
    int pingCount() const { return m_pingCount; }
    bool isInScanMode() const { return m_isInScanMode; }
    bool subnetScanMode() const { return m_subnetScanMode; }
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }

private:
    ZQPingScanner();
    void pingNextAddressInSubnet();
    void pingTimedOut();
    void recordReply(const Item &item, const QString &sender);
    // Identifier text of the next echo: fresh within this sweep while fresh ones are left.
    QString drawIdentifier(const QString &ip);

    void zqPingInterfaceDidReceivePingResponsePacket(
        ZQPingInterface *, const QByteArray &packet, const QString &sender) override;
    void zqPingInterfaceDidReceiveUnexpectedPacket(
        ZQPingInterface *, const QByteArray &packet, const QString &sender) override;
    void zqPingInterfaceDidFailWithError(ZQPingInterface *, const platform::Error &error) override;

    std::shared_ptr<NetworkScanContainer> m_container;
    ZQPingScannerDelegate *m_delegate = nullptr;
    std::unique_ptr<ZQPingInterface> m_pingInterface;
    QString m_currentHostToPing;
    QHash<QString, Item> m_pingQueue; // <identifier text, echo> of every echo of this sweep
    QMap<QString, Item> m_pingResults; // <target address, echo> of every address that answered
    int m_pingCount = 0;
    bool m_isInScanMode = false;
    bool m_subnetScanMode = false;
    bool m_stopped = false; // the socket is closed for good
    double m_timeout = 0.03;
    QTimer m_timeoutTimer;
    Item m_timerItem; // the echo whose time-out is pending
};
