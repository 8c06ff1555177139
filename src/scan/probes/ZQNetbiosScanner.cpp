/*
 * Sends NetBIOS node-status queries over a non-blocking UDP socket to one target. start opens the
 * socket and sends the first query. The single-shot timer re-arms itself through sendNextPacket
 * until kMaxQueries have gone out or a name has arrived. readData drains the socket and drops
 * datagrams from any other source address or port. handleDatagram checks the transaction id
 * against the ids sent and parses the reply. The first workstation name it finds stops further
 * queries and goes to the delegate once.
 */
#include "scan/probes/ZQNetbiosScanner.h"

#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "scan/probes/NetbiosNodeStatus.h"
#include "scan/probes/ZQNetbiosScannerDelegate.h"
#include "scan/probes/ZQPingInterface.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>

namespace netbios = probes::netbios;

ZQNetbiosScanner::ZQNetbiosScanner(const QString &targetIP, QObject *parent)
    : QObject(parent)
    , m_targetIP(targetIP)
{
    // Single-shot: each sendNextPacket re-arms it, so the count of queries is governed there.
    m_sendPacketTimer.setSingleShot(true);
    connect(&m_sendPacketTimer, &QTimer::timeout, this, &ZQNetbiosScanner::sendNextPacket);
}

std::unique_ptr<ZQNetbiosScanner> ZQNetbiosScanner::scannerWithTarget(const QString &targetIP)
{
    return std::make_unique<ZQNetbiosScanner>(targetIP);
}

ZQNetbiosScanner::~ZQNetbiosScanner()
{
    closeSocket();
}

// The notifier is dropped before the descriptor is closed, so it never watches a closed or reused
// descriptor.
void ZQNetbiosScanner::closeSocket()
{
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ZQNetbiosScanner::start()
{
    // An invalid address leaves no socket, so the scanner stays silent and never reports.
    if (!ZQNetTools::checkIPAddressValidity(QVariant(m_targetIP))) {
        qCWarning(lcScan) << "Netbios Scanner needs a valid IP... aborting";
        return;
    }
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd < 0) {
        qCWarning(lcScan) << "No Socket for Netbios name resolution... aborting";
        return;
    }
    // readData runs whenever the socket becomes readable.
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ZQNetbiosScanner::readData);
    // An unparsable address gives an empty array, and sendNextPacket then skips the send because
    // of its size check.
    m_targetAddressData = ZQPingInterface::stringToSockaddrIn(m_targetIP, netbios::kPort);
    sendNextPacket();
}

void ZQNetbiosScanner::sendNextPacket()
{
    // A timer tick that fires after the name arrived sends nothing more.
    if (m_gotName)
        return;
    if (m_fd >= 0 && m_targetAddressData.size() == sizeof(sockaddr_in)) {
        // The id is the low 16 bits of the millisecond clock. Queries 100 ms apart therefore get
        // different ids, and each one is recorded so any of them can be answered.
        const quint16 transactionId = quint16(QDateTime::currentMSecsSinceEpoch() & 0xFFFF);
        const QByteArray query = netbios::buildNodeStatusQuery(transactionId);
        m_sentTransactionIds.insert(transactionId);
        ::sendto(m_fd, query.constData(), size_t(query.size()), MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr *>(m_targetAddressData.constData()),
            sizeof(sockaddr_in));
    }
    // The count advances even when nothing could be sent. With kMaxQueries 4 and 100 ms, queries
    // go out at 0, 100, 200 and 300 ms; after the fourth the count is 4 and the timer is not
    // re-armed.
    ++m_numberOfPacketsSend;
    if (m_numberOfPacketsSend < kMaxQueries)
        m_sendPacketTimer.start(kQueryIntervalMs);
}

void ZQNetbiosScanner::readData()
{
    // The delegate may delete the scanner inside handleDatagram; the guard ends the loop before
    // any member is touched again.
    QPointer<ZQNetbiosScanner> self(this);
    while (self && m_fd >= 0) {
        char buffer[65535];
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_DONTWAIT,
            reinterpret_cast<sockaddr *>(&from), &fromLength);
        // With a non-blocking socket this also covers an empty queue (EAGAIN); the notifier calls
        // again when more arrives.
        if (n <= 0) {
            // Nothing more to read, or a failed read: the probe just ends without a name.
            return;
        }
        // Once the name is known, the remaining datagrams are still read so the queue empties, but
        // they are not parsed.
        if (m_gotName)
            continue;
        const auto *target = reinterpret_cast<const sockaddr_in *>(m_targetAddressData.constData());
        // Only a full IPv4 source address equal to the target's, with source port 137, is
        // accepted.
        if (fromLength < sizeof from || from.sin_family != AF_INET
            || from.sin_addr.s_addr != target->sin_addr.s_addr
            || from.sin_port != htons(netbios::kPort))
            continue;
        handleDatagram(QByteArray(buffer, int(n)));
    }
}

void ZQNetbiosScanner::handleDatagram(const QByteArray &datagram)
{
    const netbios::NodeStatusReply reply = netbios::parseNodeStatusReply(datagram);
    // When the 12-byte header could not be read, there is no transaction id to check, and the
    // datagram falls through to the incomplete-packet warning.
    const bool headerRead = reply.offsetReached >= 12;
    if (headerRead && !m_sentTransactionIds.contains(reply.transactionId))
        return; // not an answer to any query of ours
    if (!reply.complete) {
        qCWarning(lcScan, "Incomplete packet, %d bytes long. (%s)", reply.offsetReached,
            qPrintable(m_targetIP));
        return;
    }
    // A complete reply without a usable workstation name is ignored, and later queries may still
    // get one.
    const std::optional<QString> name = netbios::workstationName(reply);
    if (!name)
        return;
    // The flag and the stopped timer together end the query cycle before the delegate runs, since
    // the delegate may delete the scanner.
    m_gotName = true;
    m_sendPacketTimer.stop();
    if (m_delegate)
        m_delegate->zqNetbiosScannerGotReply(this, ZQNetbiosScannerReplyItem { m_targetIP, *name });
}

// Capitalisation runs before the dashes and underscores become blanks, so only letters after
// whitespace are raised. Example: "MY-PC_01" becomes "my-pc_01", then "My-pc_01", and finally "My
// pc 01".
QString ZQNetbiosScanner::reformatNetbiosName(const QString &name)
{
    if (name.size() < 2)
        return name;
    QString text = name.toLower();
    bool wordStart = true;
    for (QChar &c : text) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    text = text.trimmed();
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}
