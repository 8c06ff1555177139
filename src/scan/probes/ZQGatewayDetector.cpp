#include "scan/probes/ZQGatewayDetector.h"

#include "platform/Logging.h"
#include "scan/probes/IcmpPacket.h"

namespace {
// The smallest time-to-live Linux lets a socket send with; the first router still drops it.
constexpr int kFirstHopTimeToLive = 1;
} // namespace

ZQGatewayDetector::ZQGatewayDetector(QObject *parent)
    : QObject(parent)
{ }

ZQGatewayDetector::~ZQGatewayDetector()
{
    if (m_pingInterface)
        m_pingInterface->setDelegate(nullptr);
}

void ZQGatewayDetector::start()
{
    m_pingInterface = std::make_unique<ZQPingInterface>();
    m_pingInterface->setDelegate(this);
    if (!m_pingInterface->setupSocket()) {
        qCWarning(lcScan) << "Error creating socket for gateway detection scanner";
        return;
    }
    m_pingInterface->setSocketTTLValue(kFirstHopTimeToLive);
    m_packetSequenceString = m_pingInterface->reuseSocketWithNewTarget(m_probeAddress);
    m_pingInterface->sendPingWithData();
}

void ZQGatewayDetector::zqPingInterfaceDidReceiveUnexpectedPacket(
    ZQPingInterface *, const QByteArray &packet, const QString &sender)
{
    const QByteArray message = ZQPingInterface::icmpInPacket(packet);
    if (message.isEmpty() || quint8(message[0]) != probes::icmp::kTimeExceeded || message[1] != 0)
        return;
    m_gatewayIP = sender;
    emit gatewayIPChanged(sender);
}
