#include "scan/probes/ZQPingScanner.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/IcmpPacket.h"
#include "scan/probes/ZQPingScannerDelegate.h"

#include <netdb.h>

#include <QPointer>

namespace icmp = probes::icmp;

namespace {
constexpr int kIdentifierCount = 65536;
constexpr int kSweepTimeToLive = 64;
} // namespace

ZQPingScanner::ZQPingScanner()
    : m_pingInterface(std::make_unique<ZQPingInterface>())
{
    m_pingInterface->setDelegate(this);
    m_timeoutTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &ZQPingScanner::pingTimedOut);
}

ZQPingScanner::~ZQPingScanner()
{
    m_timeoutTimer.stop();
    m_pingInterface->setDelegate(nullptr);
}

std::unique_ptr<ZQPingScanner> ZQPingScanner::create()
{
    std::unique_ptr<ZQPingScanner> scanner(new ZQPingScanner);
    if (!scanner->m_pingInterface->setupSocket()) {
        qCWarning(lcScan) << "Error creating socket for ping scanner";
        return nullptr;
    }
    scanner->m_pingInterface->setSocketTTLValue(kSweepTimeToLive);
    return scanner;
}

std::unique_ptr<ZQPingScanner> ZQPingScanner::initWithNetwork(
    std::shared_ptr<NetworkScanContainer> container)
{
    auto scanner = create();
    if (!scanner)
        return nullptr;
    if (container) {
        scanner->m_currentHostToPing = container->startIP();
        scanner->m_timeout = container->timeout();
    }
    scanner->m_container = std::move(container);
    return scanner;
}

void ZQPingScanner::pingSubnet()
{
    if (!m_container)
        return;
    m_isInScanMode = true;
    m_subnetScanMode = true;
    QPointer<ZQPingScanner> self(this);
    if (m_delegate) {
        m_delegate->zqPingScannerScanStatusChanged(this,
            { { QStringLiteral("Message"), tr("Scanning network...") },
                { QStringLiteral("HostCount"), QString() },
                { QStringLiteral("DetailMessage"), tr("Overview network scan...") } });
    }
    if (self)
        pingAddress(m_currentHostToPing);
}

QString ZQPingScanner::drawIdentifier(const QString &ip)
{
    QString key = m_pingInterface->reuseSocketWithNewTarget(ip);
    if (!m_isInScanMode || !m_pingQueue.contains(key))
        return key;
    // Walk on from the drawn number to the next free one, so the search ends even when few
    // are left. Once all 65,536 are taken (a range that large), identifiers repeat.
    if (m_pingQueue.size() >= kIdentifierCount)
        return key;
    quint16 identifier = m_pingInterface->identifier();
    do {
        ++identifier;
        key = QString::number(identifier);
    } while (m_pingQueue.contains(key));
    m_pingInterface->setIdentifier(identifier);
    return key;
}

void ZQPingScanner::pingAddress(const QString &ip)
{
    if (m_stopped)
        return;
    ++m_pingCount;
    QPointer<ZQPingScanner> self(this);
    if (m_delegate) {
        m_delegate->zqPingScannerWillScanIPWithIndex(
            this, m_pingCount, m_container ? m_container->maxHostCount() : 0, ip);
        if (!self || m_stopped)
            return;
    }
    auto item = std::make_shared<ZQPingScanReplyItem>();
    item->ttl = QString::number(m_pingInterface->ttl());
    item->icmpSeq = QString::number(m_pingInterface->nextSequenceNumber());
    item->packetID = drawIdentifier(ip);
    item->hostIP = ip;
    m_pingInterface->sendPingWithData();
    m_pingQueue.insert(item->packetID, item);
    m_timerItem = item;
    m_timeoutTimer.start(std::chrono::milliseconds(qint64(m_timeout * 1000.0)));
    item->timeOfPing = ZQPingScanReplyItem::Clock::now();
}

void ZQPingScanner::stop()
{
    m_stopped = true;
    m_isInScanMode = false;
    m_pingInterface->stop();
    m_timeoutTimer.stop();
    m_timerItem.reset();
}

void ZQPingScanner::pingNextAddressInSubnet()
{
    // Stopped from inside a callback of this very step: nothing follows a stop.
    if (m_stopped)
        return;
    QPointer<ZQPingScanner> self(this);
    if (m_delegate) {
        m_delegate->zqPingScannerDidScanIP(this, m_currentHostToPing);
        if (!self)
            return;
    }
    QString next;
    if (m_subnetScanMode && m_container) {
        const QString network = m_container->networkAddress();
        const QString broadcast = m_container->broadcastAddress();
        next = ZQNetTools::getNextIPInSubnet(m_currentHostToPing, network, broadcast);
        // Only the end of the range ends the sweep: a broadcast address inside it (a range
        // wider than one subnet, or a broadcast address given wrongly) is passed over, as the
        // network address is, and the addresses after it are swept.
        if (next.isEmpty() && !broadcast.isEmpty())
            next = ZQNetTools::getNextIPInSubnet(broadcast, network, QString());
    }
    if (!next.isEmpty() && m_container && m_container->ipIsInScanRange(next)) {
        m_currentHostToPing = next;
        pingAddress(next);
        return;
    }
    if (m_delegate)
        m_delegate->zqPingScannerDidFinishJobWithResults(this, m_pingResults);
}

void ZQPingScanner::pingTimedOut()
{
    const Item item = std::move(m_timerItem);
    m_timerItem.reset();
    QPointer<ZQPingScanner> self(this);
    if (item) {
        item->timedOutWithoutResponse = true;
        if (m_delegate) {
            m_delegate->zqPingScannerPingTimedOutWithItem(this, item);
            if (!self)
                return;
        }
    }
    pingNextAddressInSubnet();
}

void ZQPingScanner::recordReply(const Item &item, const QString &sender)
{
    item->rtt = ZQPingScanReplyItem::rttText(item->timeOfPing);
    item->timedOutWithoutResponse = false;
    item->respondingHostIP = sender;
    m_pingResults.insert(item->hostIP, item);
    if (m_delegate)
        m_delegate->zqPingScannerDidFindDevice(this, item);
}

// Only the answer to the echo in flight moves the sweep on. The interface takes every reply
// that carries its current identifier for valid, and that identifier stays once the last
// address of the range has timed out or been answered: a late or duplicated reply to it must
// not end that address (and with it the sweep) a second time.
void ZQPingScanner::zqPingInterfaceDidReceivePingResponsePacket(
    ZQPingInterface *, const QByteArray &packet, const QString &sender)
{
    const QByteArray message = ZQPingInterface::icmpInPacket(packet);
    const Item item = m_pingQueue.value(QString::number(icmp::readBigEndian16(message, 4)));
    if (!item)
        return;
    if (item != m_timerItem) {
        recordReply(item, sender);
        return;
    }
    m_timeoutTimer.stop();
    m_timerItem.reset();
    QPointer<ZQPingScanner> self(this);
    recordReply(item, sender);
    if (self)
        pingNextAddressInSubnet();
}

// Late replies: their echo's address has timed out, so the interface no longer takes them for
// replies to the current echo. Only echo replies count: other ICMP messages carry no
// identifier at that place, and a zero there must not make a host of an unrelated echo.
void ZQPingScanner::zqPingInterfaceDidReceiveUnexpectedPacket(
    ZQPingInterface *, const QByteArray &packet, const QString &sender)
{
    const QByteArray message = ZQPingInterface::icmpInPacket(packet);
    if (message.isEmpty())
        return;
    const quint8 type = quint8(message[0]);
    const quint8 code = quint8(message[1]);
    if (type == icmp::kDestinationUnreachable && code == 3)
        return;
    if (type != icmp::kEchoReply)
        return;
    const Item item = m_pingQueue.value(QString::number(icmp::readBigEndian16(message, 4)));
    if (item)
        recordReply(item, sender);
}

void ZQPingScanner::zqPingInterfaceDidFailWithError(ZQPingInterface *, const platform::Error &)
{
    // With no address in flight there is nothing to end.
    if (!m_timerItem)
        return;
    m_timeoutTimer.stop();
    m_timerItem.reset();
    pingNextAddressInSubnet();
}

void ZQPingScanner::presentWillScanIPToDelegate(const QString &) { }

QString ZQPingScanner::shortErrorFromError(const platform::Error &error)
{
    if (error.domain == platform::Error::HostResolutionDomain && error.code == 2) {
        const int failure = error.userInfo.value(platform::Error::GetAddrInfoFailureKey).toInt();
        if (failure != 0)
            return QString::fromLocal8Bit(gai_strerror(failure));
    }
    const QString reason
        = error.userInfo.value(QStringLiteral("NSLocalizedFailureReason")).toString();
    if (!reason.isEmpty())
        return reason;
    return error.userInfo.value(QStringLiteral("NSLocalizedDescription"), error.description())
        .toString();
}
