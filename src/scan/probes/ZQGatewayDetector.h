#pragma once

#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQPingInterfaceDelegate.h"

#include <memory>

#include <QObject>
#include <QString>

// Learns the default gateway: one echo toward an address on the internet with a time-to-live
// of 1 (Linux refuses 0); the first router must drop it and answers with time-exceeded (or,
// with no way on, destination-unreachable), and its sender is the gateway. Main thread only.
class ZQGatewayDetector : public QObject, private ZQPingInterfaceDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQGatewayDetector)

public:
    // Any address beyond the local network that routers forward toward: the echo dies at the
    // first hop and never reaches it.
    static constexpr const char *kDefaultProbeAddress = "1.1.1.1";

    explicit ZQGatewayDetector(QObject *parent = nullptr);
    ~ZQGatewayDetector() override;

    // The scanned subnet (network and broadcast address): an answer from outside it comes
    // from a first hop that is not on this network, such as the far end of a VPN tunnel that
    // carries everything beyond the LAN, and names no gateway of the LAN. Unset, every
    // sender counts.
    void setScannedSubnet(const QString &networkAddress, const QString &broadcastAddress);
    // One echo, no time-out, no retry.
    void start();

    // The sender of the last time-exceeded (or unreachable) reply from inside the scanned
    // subnet; null until one comes.
    QString gatewayIP() const { return m_gatewayIP; }
    ZQPingInterface *pingInterface() const { return m_pingInterface.get(); }
    QString packetSequenceString() const { return m_packetSequenceString; }
    QString probeAddress() const { return m_probeAddress; }
    void setProbeAddress(const QString &ip) { m_probeAddress = ip; }

signals:
    void gatewayIPChanged(const QString &ip);

private:
    bool quotesOwnEcho(const QByteArray &message) const;
    void zqPingInterfaceDidReceiveUnexpectedPacket(
        ZQPingInterface *, const QByteArray &packet, const QString &sender) override;

    std::unique_ptr<ZQPingInterface> m_pingInterface;
    QString m_gatewayIP;
    QString m_packetSequenceString;
    QString m_probeAddress = QString::fromLatin1(kDefaultProbeAddress);
    QString m_networkAddress;
    QString m_broadcastAddress;
};
