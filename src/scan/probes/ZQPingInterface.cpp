/*
 * Sends ICMP echoes to one IPv4 target and hands every ICMP message received on the socket to a
 * delegate, shaped as an IPv4 packet. A host name is first resolved on a pool thread. setupSocket
 * opens a ping (datagram) socket or, failing that, a raw one, and records which in m_backend. On
 * the datagram backend the kernel swaps the echo identifier for the socket's bound port and passes
 * router errors only through the error queue. m_identifierOfSequence therefore maps sequence
 * numbers back to the identifiers sent, and takeQueuedError rebuilds each error message, so both
 * backends deliver the same shape. Delegate callbacks may delete the interface, so callers guard
 * with QPointer.
 */
#include "scan/probes/ZQPingInterface.h"

#include "platform/Dispatch.h"
#include "platform/Logging.h"
#include "scan/probes/IcmpPacket.h"
#include "scan/probes/ZQPingInterfaceDelegate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThreadPool>

namespace icmp = probes::icmp;

namespace {

// A function-local static: one opener shared by every interface. It is empty unless
// setSocketOpenerForTesting installed one.
ZQPingInterface::SocketOpener &socketOpener()
{
    static ZQPingInterface::SocketOpener opener;
    return opener;
}

// An installed opener replaces the system call entirely and receives only the socket type
// (SOCK_DGRAM or SOCK_RAW).
int openIcmpSocket(int type)
{
    if (socketOpener())
        return socketOpener()(type);
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// Marks a sequence-table entry as written by a send; it sits above the 16-bit identifier, so an
// entry of 0 means no echo with that sequence went out.
constexpr quint32 kSentBit = 1u << 16;
// Caps the datagrams handled per notifier wake-up, so a flood of replies cannot keep the event
// loop from running other work.
constexpr int kReadsPerWakeUp = 64;

// Errors an ICMP message left on the socket: the next read reports them once; they say
// nothing about the socket itself.
bool isSoftReadError(int error)
{
    // Any code listed here makes the caller retry or move on instead of treating the socket as
    // broken.
    switch (error) {
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNREFUSED:
    case EPROTO:
    case ETIMEDOUT:
    case EMSGSIZE:
    case EHOSTDOWN:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

// One datagram without waiting; *message keeps the control data for the caller to walk.
ssize_t receive(int fd, int flags, char *data, size_t size, char *control, size_t controlSize,
    sockaddr_in *peer, msghdr *message)
{
    // io lives on this function's stack, so the pointer to it is cleared below before the caller
    // walks the control data in *message.
    iovec io { data, size };
    message->msg_name = peer;
    message->msg_namelen = sizeof *peer;
    message->msg_iov = &io;
    message->msg_iovlen = 1;
    message->msg_control = control;
    message->msg_controllen = controlSize;
    // MSG_DONTWAIT is always added, so a read never blocks, whatever flags the caller passes.
    const ssize_t n = ::recvmsg(fd, message, flags | MSG_DONTWAIT);
    message->msg_iov = nullptr;
    message->msg_iovlen = 0;
    return n;
}

// Takes the address in network byte order, as it is stored in sockaddr_in.
QString dottedText(quint32 networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a {};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

ZQPingInterface::ZQPingInterface(QObject *parent)
    : QObject(parent)
{ }

ZQPingInterface::~ZQPingInterface()
{
    // The delegate is cleared before stop, so nothing is reported to it from the destructor.
    m_delegate = nullptr;
    stop();
}

std::unique_ptr<ZQPingInterface> ZQPingInterface::initWithHostNameAndAddress(
    const QString &hostName, const QByteArray &address)
{
    // Exactly one of the name and the address must be given; both empty or both set returns null.
    if (hostName.isEmpty() == address.isEmpty())
        return nullptr;
    auto ping = std::make_unique<ZQPingInterface>();
    ping->m_hostName = hostName;
    ping->m_hostAddress = address;
    // A random identifier separates this interface's echoes from those of other pingers on the
    // machine.
    ping->m_identifier = quint16(QRandomGenerator::global()->generate() & 0xFFFF);
    return ping;
}

std::unique_ptr<ZQPingInterface> ZQPingInterface::zqPingInterfaceWithHostName(
    const QString &hostName)
{
    return initWithHostNameAndAddress(hostName, {});
}

std::unique_ptr<ZQPingInterface> ZQPingInterface::zqPingInterfaceWithHostAddress(
    const QByteArray &address)
{
    return initWithHostNameAndAddress({}, address);
}

void ZQPingInterface::start()
{
    // A known address skips resolution; the name path stores the address it resolves in
    // m_hostAddress before going on the same way.
    if (!m_hostAddress.isEmpty()) {
        startWithHostAddress();
        return;
    }
    // The resolver blocks; it runs on a pool thread and its answer comes back to this thread
    // unless stop() (or the end of the interface) came first.
    const quint64 resolution = ++m_resolution;
    const QByteArray name = m_hostName.toUtf8();
    QPointer<ZQPingInterface> self(this);
    QThreadPool::globalInstance()->start([self, resolution, name] {
        addrinfo hints {};
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *answers = nullptr;
        const int gai = getaddrinfo(name.constData(), nullptr, &hints, &answers);
        QByteArray address;
        // Only the first IPv4 answer is used; a name with only IPv6 addresses leaves address
        // empty.
        for (addrinfo *it = gai == 0 ? answers : nullptr; it; it = it->ai_next) {
            if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
                address = QByteArray(
                    reinterpret_cast<const char *>(it->ai_addr), int(sizeof(sockaddr_in)));
                break;
            }
        }
        if (answers)
            freeaddrinfo(answers);
        // The result is sent back to the main thread. The QPointer drops it if the interface was
        // destroyed meanwhile.
        platform::runOnMain([self, resolution, gai, address] {
            if (self && self->m_resolution == resolution)
                self->hostNameResolved(gai, address);
        });
    });
}

void ZQPingInterface::hostNameResolved(int gaiFailure, const QByteArray &address)
{
    // A resolver error and a name with no IPv4 address are reported as different resolution
    // errors; both close the socket through didFailWithError.
    if (gaiFailure != 0) {
        didFailWithError(platform::Error::hostResolution(2, gaiFailure));
        return;
    }
    if (address.isEmpty()) {
        didFailWithError(platform::Error::hostResolution(1));
        return;
    }
    m_hostAddress = address;
    startWithHostAddress();
}

void ZQPingInterface::startWithHostAddress()
{
    sa_family_t family = AF_UNSPEC;
    // The family is copied out at its offset rather than by casting the array, since the array's
    // bytes need not be aligned for sockaddr.
    if (m_hostAddress.size() >= int(sizeof family))
        std::memcpy(
            &family, m_hostAddress.constData() + offsetof(sockaddr, sa_family), sizeof family);
    // Only a full IPv4 sockaddr_in is accepted; anything else fails with EPROTONOSUPPORT before
    // any socket is opened.
    if (family != AF_INET || m_hostAddress.size() < int(sizeof(sockaddr_in))) {
        didFailWithError(platform::Error::posix(EPROTONOSUPPORT));
        return;
    }
    if (!setupSocket())
        return;
    // The delegate hears of the start only after the socket is open; a socket failure has already
    // been reported through didFailWithError.
    if (m_delegate)
        m_delegate->zqPingInterfaceDidStartWithAddress(this, m_hostAddress);
}

void ZQPingInterface::setSocketOpenerForTesting(SocketOpener opener)
{
    socketOpener() = std::move(opener);
}

// Returns an empty array for an empty or unparsable address; senders test the size to refuse such
// a target.
QByteArray ZQPingInterface::stringToSockaddrIn(const QString &ip, quint16 port)
{
    if (ip.isEmpty())
        return {};
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(&address), sizeof address);
}

// Fills in the effective group id and the program's own path, so the commands shown can be run as
// they are.
QString ZQPingInterface::howToAllowPing()
{
    // The narrowest form that works: the user's own group, not every group of the machine.
    return tr("Ping (ICMP echo) is not permitted for this user. To allow it for your group, "
              "run \"sudo sysctl -w net.ipv4.ping_group_range='%1 %1'\" (and put the setting "
              "into a file in /etc/sysctl.d to keep it), or give the program the CAP_NET_RAW "
              "capability: \"sudo setcap cap_net_raw+ep %2\".")
        .arg(getegid())
        .arg(QCoreApplication::applicationFilePath());
}

// Only the POSIX EPERM and EACCES codes count as a refusal for this user.
bool ZQPingInterface::isPermissionRefusal(const platform::Error &error)
{
    return error.domain == platform::Error::PosixDomain
        && (error.code == EPERM || error.code == EACCES);
}

QString ZQPingInterface::socketFailureText(const platform::Error &error)
{
    if (isPermissionRefusal(error))
        return howToAllowPing();
    return tr("No ICMP socket could be opened: %1.").arg(error.description());
}

int ZQPingInterface::openSocket(Backend *backend, platform::Error *refusal)
{
    // errno is saved right after each attempt, because later calls would overwrite it.
    int fd = openIcmpSocket(SOCK_DGRAM);
    const int datagramError = errno;
    int rawError = 0;
    *backend = Backend::Datagram;
    if (fd < 0) {
        fd = openIcmpSocket(SOCK_RAW);
        rawError = errno;
        *backend = Backend::Raw;
    }
    // On success the backend tells which kind of socket was opened, and refusal is left untouched.
    if (fd >= 0)
        return fd;
    *backend = Backend::None;
    // The raw socket is only the way round a ping socket refused to this user; when the ping
    // socket failed for another reason (no descriptor left, no memory), that is what failed.
    const bool refused = datagramError == EPERM || datagramError == EACCES;
    *refusal = platform::Error::posix(refused ? rawError : datagramError);
    // The text is stored under the key that didFailWithError looks up first for its log line.
    refusal->userInfo.insert(QStringLiteral("NSLocalizedDescription"), socketFailureText(*refusal));
    return -1;
}

// Opens and at once closes a socket, only to learn whether pinging is allowed; a
// default-constructed Error means it is.
platform::Error ZQPingInterface::pingPermissionError()
{
    Backend backend = Backend::None;
    platform::Error refusal;
    const int fd = openSocket(&backend, &refusal);
    if (fd >= 0)
        ::close(fd);
    return refusal;
}

bool ZQPingInterface::setupSocket()
{
    // Repeated calls reuse the open socket, so start() and callers such as the gateway detector
    // may both call this.
    if (m_fd >= 0)
        return true;
    Backend backend = Backend::None;
    platform::Error refusal;
    const int fd = openSocket(&backend, &refusal);
    if (fd < 0) {
        didFailWithError(refusal);
        return false;
    }
    m_fd = fd;
    m_backend = backend;
    const int on = 1;
    // Broadcast and network addresses are ordinary targets for the scan.
    setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Only the ping socket needs these settings; a raw socket already receives whole IP packets,
    // errors included.
    if (m_backend == Backend::Datagram) {
        // Time-exceeded and unreachable messages reach a ping socket only through its error
        // queue; the TTL of replies goes into the synthetic header.
        setsockopt(m_fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        // The kernel stamps the bound "port" on every echo as its identifier.
        sockaddr_in local {};
        local.sin_family = AF_INET;
        socklen_t length = sizeof local;
        // Binding to port 0 lets the kernel choose the port; it is read back because that port is
        // the identifier the peers actually see.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) == 0)
            m_socketIdentifier = ntohs(local.sin_port);
        // One entry per possible 16-bit sequence number, so any sequence indexes the table without
        // a range check.
        m_identifierOfSequence.assign(65536, 0);
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ZQPingInterface::readData);
    return true;
}

void ZQPingInterface::setSocketTTLValue(int ttl)
{
    // The value is kept even without a socket, but it reaches the kernel only when a socket is
    // already open.
    m_ttl = ttl;
    if (m_fd < 0)
        return;
    if (setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
        qCWarning(lcScan) << "Cannot set the time-to-live" << ttl
                          << "of the ICMP socket:" << std::strerror(errno);
}

QString ZQPingInterface::reuseSocketWithNewTarget(const QString &ip)
{
    // The socket stays open. An invalid ip leaves an empty address, and the next send then fails
    // with EDESTADDRREQ.
    m_hostAddress = stringToSockaddrIn(ip);
    // The new identifier is returned as decimal text, which callers use to recognise this target's
    // echoes.
    m_identifier = quint16(QRandomGenerator::global()->generate() & 0xFFFF);
    return QString::number(m_identifier);
}

void ZQPingInterface::sendPingWithData(const std::optional<QByteArray> &data)
{
    // The sequence is read before anything is sent and advanced only at the end. It wraps from
    // 65535 to 0 through the quint16 cast.
    const quint16 sequence = m_nextSequenceNumber;
    const QByteArray request = icmp::buildEchoRequest(
        m_identifier, sequence, data ? *data : icmp::defaultPayload(sequence));
    int error = 0;
    if (m_fd < 0) {
        error = EBADF;
    } else if (m_hostAddress.size() != sizeof(sockaddr_in)) {
        error = EDESTADDRREQ;
    } else {
        // The table is filled only on the ping-socket backend. It holds the identifier this echo
        // carries, marked as sent, for toClientIdentifiers.
        if (!m_identifierOfSequence.empty())
            m_identifierOfSequence[sequence] = kSentBit | m_identifier;
        const auto send = [&] {
            return ::sendto(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr *>(m_hostAddress.constData()), sizeof(sockaddr_in));
        };
        ssize_t sent = send();
        // An ICMP error about an earlier echo (an address that never answered ARP, a router's
        // time-exceeded) is reported once by the next call on the socket, this send, which
        // then sends nothing. That report is consumed (the error itself stays queued for the
        // reader), so the echo is sent again; in a fast sweep errors arrive as fast as echoes
        // leave, and without this every address after the first errors went unpinged.
        if (sent < 0 && isSoftReadError(errno))
            sent = send();
        // A failed send with errno 0 and a short send are both reported as ENOBUFS.
        if (sent < 0)
            error = errno ? errno : ENOBUFS;
        else if (sent != request.size())
            error = ENOBUFS;
    }
    // The delegate may delete the interface in either callback; the guard keeps the sequence
    // update from touching freed memory.
    QPointer<ZQPingInterface> self(this);
    if (m_delegate) {
        if (error == 0)
            m_delegate->zqPingInterfaceDidSendPacket(this, request);
        else
            m_delegate->zqPingInterfaceDidFailToSendPacket(
                this, request, platform::Error::posix(error));
    }
    if (self)
        m_nextSequenceNumber = quint16(sequence + 1);
}

// Restores a saved identifier and sequence along with the TTL, so one socket can take turns
// serving several targets.
void ZQPingInterface::setSocketTTLValue(int ttl, quint16 identifier, quint16 nextSequenceNumber)
{
    setSocketTTLValue(ttl);
    m_identifier = identifier;
    m_nextSequenceNumber = nextSequenceNumber;
}

void ZQPingInterface::stop()
{
    // Voids any pending resolution, so an answer that arrives after stop is ignored.
    ++m_resolution;
    // A name-based interface forgets its resolved address so the next start resolves again; an
    // address given directly is kept.
    if (!m_hostName.isEmpty())
        m_hostAddress.clear();
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int ZQPingInterface::icmpHeaderOffsetInPacket(const QByteArray &packet)
{
    return icmp::icmpHeaderOffsetInPacket(packet);
}

QByteArray ZQPingInterface::icmpInPacket(const QByteArray &packet)
{
    // A negative offset means no ICMP header could be found, and the result is an empty array.
    const int offset = icmp::icmpHeaderOffsetInPacket(packet);
    return offset < 0 ? QByteArray() : packet.mid(offset);
}

// An echo message as the kernel saw it, with the identifier its target had here.
QByteArray ZQPingInterface::toClientIdentifiers(QByteArray icmpMessage) const
{
    // The table is empty on the raw backend, where the kernel leaves identifiers as sent, so the
    // message is returned unchanged.
    if (m_identifierOfSequence.empty() || icmpMessage.size() < icmp::kHeaderLength)
        return icmpMessage;
    const quint8 type = quint8(icmpMessage[0]);
    if (type != icmp::kEchoReply && type != icmp::kEchoRequest)
        return icmpMessage;
    // Only echoes the kernel stamped with this socket's port are rewritten. Example: an echo sent
    // with identifier 0x1234 and sequence 7 comes back carrying the port; entry 7 holds 0x11234,
    // so 0x1234 is written back and the checksum is adjusted to match.
    if (icmp::readBigEndian16(icmpMessage, 4) != m_socketIdentifier)
        return icmpMessage;
    const quint32 entry = m_identifierOfSequence[icmp::readBigEndian16(icmpMessage, 6)];
    if (entry & kSentBit)
        icmp::replaceWordKeepingChecksum(icmpMessage, 4, quint16(entry & 0xFFFF));
    return icmpMessage;
}

// Returns false only when the error queue is empty. A queued local error returns true with an
// empty datagram, which the reader skips.
bool ZQPingInterface::takeQueuedError(QByteArray *datagram, QString *sender)
{
    char data[2048];
    char control[512];
    sockaddr_in target {};
    msghdr message {};
    const ssize_t n = receive(
        m_fd, MSG_ERRQUEUE, data, sizeof data, control, sizeof control, &target, &message);
    if (n < 0)
        return false;
    const sock_extended_err *extended = nullptr;
    // If several IP_RECVERR control messages appear, the last one wins.
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
            extended = reinterpret_cast<const sock_extended_err *>(CMSG_DATA(c));
    }
    if (!extended || extended->ee_origin != SO_EE_ORIGIN_ICMP) {
        datagram->clear(); // a local error: nothing came from the network
        return true;
    }
    const auto *offender = reinterpret_cast<const sockaddr_in *>(SO_EE_OFFENDER(extended));
    const quint32 from = offender->sin_family == AF_INET ? ntohl(offender->sin_addr.s_addr) : 0;

    // The router's message: its header, then the IPv4 header and the start of our echo.
    const QByteArray echo = toClientIdentifiers(QByteArray(data, int(n)));
    QByteArray icmpMessage(icmp::kHeaderLength, '\0');
    icmpMessage[0] = char(extended->ee_type);
    icmpMessage[1] = char(extended->ee_code);
    // Type 3 code 4 (fragmentation needed) carries the next-hop MTU in bytes 6 and 7, as on the
    // wire.
    if (extended->ee_type == icmp::kDestinationUnreachable && extended->ee_code == 4) {
        icmpMessage[6] = char(extended->ee_info >> 8); // next-hop MTU
        icmpMessage[7] = char(extended->ee_info & 0xFF);
    }
    // Recreates the quoted IPv4 header of our echo: from 0 to the target, TTL 1, as an echo
    // stopped at the first hop would show.
    icmpMessage += icmp::syntheticIPv4Header(
        0, ntohl(target.sin_addr.s_addr), 1, IPPROTO_ICMP, echo.size());
    icmpMessage += echo;
    // The checksum bytes are still zero here, so the sum covers the message exactly as the field
    // requires.
    const quint16 sum = icmp::internetChecksum(
        reinterpret_cast<const uchar *>(icmpMessage.constData()), icmpMessage.size());
    icmpMessage[2] = char(sum >> 8);
    icmpMessage[3] = char(sum & 0xFF);
    *datagram
        = icmp::syntheticIPv4Header(from, 0, 64, IPPROTO_ICMP, icmpMessage.size()) + icmpMessage;
    *sender = dottedText(htonl(from));
    return true;
}

void ZQPingInterface::readData()
{
    QPointer<ZQPingInterface> self(this);
    for (int round = 0; round < kReadsPerWakeUp && self && m_fd >= 0; ++round) {
        QByteArray datagram;
        QString sender;
        // The error queue is emptied before ordinary reads. The loop continues after each entry,
        // so errors and replies are all handled within the per-wake-up cap.
        if (m_backend == Backend::Datagram && takeQueuedError(&datagram, &sender)) {
            if (!datagram.isEmpty())
                deliver(datagram, sender);
            continue;
        }
        char buffer[65535];
        char control[256];
        sockaddr_in from {};
        msghdr message {};
        const ssize_t n
            = receive(m_fd, 0, buffer, sizeof buffer, control, sizeof control, &from, &message);
        if (n < 0) {
            const int error = errno;
            // An empty queue ends this wake-up; the notifier fires again when more data arrives.
            if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
                return;
            // An error left by an ICMP message says nothing about the socket, so reading goes on.
            if (isSoftReadError(error))
                continue;
            // Any other error, or a zero-length read, is treated as a dead socket:
            // didFailWithError closes it and tells the delegate.
            didFailWithError(platform::Error::posix(error ? error : EPIPE));
            return;
        }
        if (n == 0) {
            didFailWithError(platform::Error::posix(EPIPE));
            return;
        }
        sender = dottedText(from.sin_addr.s_addr);
        // A raw socket's data already starts with the IPv4 header; a ping socket's starts at the
        // ICMP header.
        if (m_backend == Backend::Raw) {
            datagram = QByteArray(buffer, int(n));
        } else {
            // Without an IP_TTL control message the synthetic header carries 64.
            int ttl = 64;
            for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                    std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            }
            const QByteArray icmpMessage = toClientIdentifiers(QByteArray(buffer, int(n)));
            datagram = icmp::syntheticIPv4Header(ntohl(from.sin_addr.s_addr), 0, quint8(ttl),
                           IPPROTO_ICMP, icmpMessage.size())
                + icmpMessage;
        }
        deliver(datagram, sender);
    }
}

void ZQPingInterface::deliver(const QByteArray &datagram, const QString &sender)
{
    if (!m_delegate)
        return;
    // The check uses the current identifier and next sequence number, so replies to echoes sent
    // under an earlier identifier or sequence can arrive as unexpected packets.
    if (icmp::isValidPingResponsePacket(datagram, m_identifier, m_nextSequenceNumber))
        m_delegate->zqPingInterfaceDidReceivePingResponsePacket(this, datagram, sender);
    else
        m_delegate->zqPingInterfaceDidReceiveUnexpectedPacket(this, datagram, sender);
}

void ZQPingInterface::didFailWithError(const platform::Error &error)
{
    qCWarning(lcScan) << "ICMP socket failed:"
                      << error.userInfo
                             .value(QStringLiteral("NSLocalizedDescription"), error.description())
                             .toString();
    // The socket is closed before the delegate is told, so the delegate sees a stopped interface
    // and may delete it.
    stop();
    if (m_delegate)
        m_delegate->zqPingInterfaceDidFailWithError(this, error);
}
