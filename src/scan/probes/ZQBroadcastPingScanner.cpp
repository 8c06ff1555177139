#include "scan/probes/ZQBroadcastPingScanner.h"

#include "platform/Logging.h"
#include "scan/probes/IcmpPacket.h"
#include "scan/probes/ZQBroadcastPingScannerDelegate.h"
#include "scan/probes/ZQPingScanner.h"

ZQBroadcastPingScanner::ZQBroadcastPingScanner()
    : m_pingInterface(std::make_unique<ZQPingInterface>())
{
    m_pingInterface->setDelegate(this);
    m_timeoutTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &ZQBroadcastPingScanner::timedOut);
}

ZQBroadcastPingScanner::~ZQBroadcastPingScanner()
{
    m_timeoutTimer.stop();
    m_pingInterface->setDelegate(nullptr);
}

std::unique_ptr<ZQBroadcastPingScanner> ZQBroadcastPingScanner::initWithNetwork(
    std::shared_ptr<NetworkScanContainer> container)
{
    std::unique_ptr<ZQBroadcastPingScanner> scanner(new ZQBroadcastPingScanner);
    scanner->m_container = std::move(container);
    if (!scanner->m_pingInterface->setupSocket()) {
        qCWarning(lcScan) << "Error creating socket for ping scanner";
        return nullptr;
    }
    return scanner;
}

void ZQBroadcastPingScanner::broadcastPingAddress(const QString &ip)
{
    ping(ip, -1);
}

void ZQBroadcastPingScanner::broadcastPingAddressWithTimeout(const QString &ip, double seconds)
{
    ping(ip, seconds);
}

void ZQBroadcastPingScanner::ping(const QString &ip, double timeoutSeconds)
{
    if (!m_container)
        return;
    m_isInScanMode = true;
    m_broadcastPingIdentifier = m_pingInterface->reuseSocketWithNewTarget(ip);
    if (timeoutSeconds >= 0)
        m_timeoutTimer.start(std::chrono::milliseconds(qint64(timeoutSeconds * 1000.0)));
    m_pingInterface->sendPingWithData();
    m_startDate = ZQPingScanReplyItem::Clock::now();
}

void ZQBroadcastPingScanner::timedOut()
{
    if (m_delegate)
        m_delegate->zqBroadcastPingScannerDidFinishJobWithResults(this, m_pingResults);
}

void ZQBroadcastPingScanner::zqPingInterfaceDidReceivePingResponsePacket(
    ZQPingInterface *, const QByteArray &packet, const QString &sender)
{
    const QByteArray message = ZQPingInterface::icmpInPacket(packet);
    if (QString::number(probes::icmp::readBigEndian16(message, 4)) != m_broadcastPingIdentifier)
        return;
    auto item = std::make_shared<ZQPingScanReplyItem>();
    item->rtt = ZQPingScanReplyItem::rttText(m_startDate);
    item->hostIP = sender;
    m_pingResults.insert(sender, item);
    if (m_delegate)
        m_delegate->zqBroadcastPingScannerDidFindDevice(this, item);
}

void ZQBroadcastPingScanner::zqPingInterfaceDidFailWithError(
    ZQPingInterface *, const platform::Error &)
{
    qCWarning(lcScan) << "Broadcast PingInterface error";
}

QString ZQBroadcastPingScanner::shortErrorFromError(const platform::Error &error)
{
    return ZQPingScanner::shortErrorFromError(error);
}
