#include "scan/probes/ZQGatewayDetector.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "scan/probes/IcmpPacket.h"

#include <netinet/in.h>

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

void ZQGatewayDetector::setScannedSubnet(
    const QString &networkAddress, const QString &broadcastAddress)
{
    m_networkAddress = networkAddress;
    m_broadcastAddress = broadcastAddress;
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

// Whether an ICMP error message quotes this detector's echo: behind its header the IPv4 header
// of the echo, then the echo's own header with our identifier.
bool ZQGatewayDetector::quotesOwnEcho(const QByteArray &message) const
{
    namespace icmp = probes::icmp;
    if (!m_pingInterface || message.size() < icmp::kHeaderLength + icmp::kIPv4HeaderLength)
        return false;
    const quint8 versionAndLength = quint8(message[icmp::kHeaderLength]);
    const int headerLength = (versionAndLength & 0x0F) * 4;
    const int echo = icmp::kHeaderLength + headerLength;
    return (versionAndLength >> 4) == 4 && headerLength >= icmp::kIPv4HeaderLength
        && message.size() >= echo + icmp::kHeaderLength
        && quint8(message[icmp::kHeaderLength + 9]) == IPPROTO_ICMP
        && quint8(message[echo]) == icmp::kEchoRequest
        && icmp::readBigEndian16(message, echo + 4) == m_pingInterface->identifier();
}

void ZQGatewayDetector::zqPingInterfaceDidReceiveUnexpectedPacket(
    ZQPingInterface *, const QByteArray &packet, const QString &sender)
{
    const QByteArray message = ZQPingInterface::icmpInPacket(packet);
    if (message.isEmpty())
        return;
    const quint8 type = quint8(message[0]);
    // A router with no way on (its uplink down) cannot forward the echo at all and answers
    // destination-unreachable instead of time-exceeded. For an echo that could not pass the
    // first hop that names the gateway just as well, as long as it is about this very echo:
    // a raw socket hears every unreachable message the machine gets.
    const bool timeExceeded = type == probes::icmp::kTimeExceeded && message[1] == 0;
    const bool unreachable
        = type == probes::icmp::kDestinationUnreachable && quotesOwnEcho(message);
    if (!timeExceeded && !unreachable)
        return;
    if (!m_networkAddress.isEmpty()
        && !ZQNetTools::isHostInSubnet(sender, m_networkAddress, m_broadcastAddress)) {
        qCInfo(lcScan).noquote() << "The first hop" << sender
                                 << "is outside the scanned network; it is not its gateway";
        return;
    }
    m_gatewayIP = sender;
    emit gatewayIPChanged(sender);
}
