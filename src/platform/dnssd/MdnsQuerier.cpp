#include "platform/dnssd/MdnsQuerier.h"

#include "platform/Logging.h"
#include "platform/dnssd/DnsConstants.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>
#include <QVariant>

namespace platform::dnssd {

namespace {

constexpr qint64 kFirstIntervalMs = 1000;
constexpr qint64 kMaxIntervalMs = 3600 * 1000;
// Queries that fall due this close together leave in one packet.
constexpr qint64 kCoalesceMs = 50;
// Stay below a typical Ethernet MTU after the IP and UDP headers.
constexpr int kMaxPacketSize = 1400;

bool isEligible(const QNetworkInterface &iface)
{
    const auto flags = iface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
        && flags.testFlag(QNetworkInterface::CanMulticast)
        && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

bool hasAddressOf(const QNetworkInterface &iface, QAbstractSocket::NetworkLayerProtocol protocol)
{
    const auto entries = iface.addressEntries();
    return std::any_of(entries.begin(), entries.end(),
        [protocol](const QNetworkAddressEntry &e) { return e.ip().protocol() == protocol; });
}

// A UDP socket on `port` that other programs may bind as well, as a responder daemon does.
// Qt's own share option sets only SO_REUSEADDR; a daemon that also sets SO_REUSEPORT lets in
// only sockets that set it too, so the socket is made here and handed to Qt.
int openSharedSocket(int family, quint16 port)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#ifdef SO_REUSEPORT
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
#endif
    int bound;
    if (family == AF_INET) {
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_any;
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    if (bound != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<QUdpSocket> adopt(int fd)
{
    if (fd < 0)
        return nullptr;
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        ::close(fd);
        return nullptr;
    }
    // Multicast DNS packets are sent with TTL 255 (and hop limit 255).
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    return socket;
}

} // namespace

MdnsQuerier &MdnsQuerier::shared()
{
    static QPointer<MdnsQuerier> instance;
    if (!instance)
        instance = new MdnsQuerier(QCoreApplication::instance());
    return *instance;
}

MdnsQuerier::MdnsQuerier(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MdnsQuerier::onTimer);
}

MdnsQuerier::~MdnsQuerier() = default;

bool MdnsQuerier::isOpen() const
{
    return m_v4 || m_v6;
}

bool MdnsQuerier::open()
{
    if (m_opened)
        return isOpen();
    m_opened = true;
    m_v4 = adopt(openSharedSocket(AF_INET, kMdnsPort));
    m_v6 = adopt(openSharedSocket(AF_INET6, kMdnsPort));
    m_sharedPort = m_v4 || m_v6;
    if (!m_sharedPort) {
        qCWarning(lcDnssd) << "Port 5353 is not available; asking by legacy unicast queries";
        m_v4 = adopt(openSharedSocket(AF_INET, 0));
        m_v6 = adopt(openSharedSocket(AF_INET6, 0));
    }
    if (!isOpen()) {
        qCWarning(lcDnssd) << "No socket for multicast DNS";
        return false;
    }
    for (QUdpSocket *socket : { m_v4.get(), m_v6.get() }) {
        if (socket)
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
    }
    joinGroups();
    return true;
}

void MdnsQuerier::joinGroups()
{
    if (!m_sharedPort)
        return; // replies to legacy queries come by unicast
    QSet<int> presentV4;
    QSet<int> presentV6;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!isEligible(iface))
            continue;
        const int index = iface.index();
        if (m_v4 && hasAddressOf(iface, QAbstractSocket::IPv4Protocol)) {
            presentV4.insert(index);
            if (!m_joinedV4.contains(index)) {
                if (m_v4->joinMulticastGroup(QHostAddress(QLatin1String(kMdnsGroupV4)), iface))
                    m_joinedV4.insert(index);
                else
                    qCWarning(lcDnssd) << "Cannot join the multicast DNS group on" << iface.name()
                                       << m_v4->errorString();
            }
        }
        if (m_v6 && hasAddressOf(iface, QAbstractSocket::IPv6Protocol)) {
            presentV6.insert(index);
            if (!m_joinedV6.contains(index)) {
                if (m_v6->joinMulticastGroup(QHostAddress(QLatin1String(kMdnsGroupV6)), iface))
                    m_joinedV6.insert(index);
                else
                    qCDebug(lcDnssd) << "Cannot join the IPv6 multicast DNS group on"
                                     << iface.name() << m_v6->errorString();
            }
        }
    }
    // The kernel forgets the membership of an interface that went away.
    m_joinedV4.intersect(presentV4);
    m_joinedV6.intersect(presentV6);
}

MdnsQuerier::QueryId MdnsQuerier::startQuery(
    const DnsName &name, quint16 type, Listener *listener, bool listenOnly)
{
    if (!open())
        return 0;
    const QueryId id = m_nextId++;
    Query query;
    query.name = name;
    query.type = type;
    query.listener = listener;
    query.listenOnly = listenOnly;
    query.nextSendMs = now();
    query.intervalMs = kFirstIntervalMs;
    // Only what is cached now: anything that arrives before the hand-over reaches the
    // listener the ordinary way, and must not be told twice.
    query.cachedAtStart = m_cache.lookup(name, type, now());
    const bool hasCached = !query.cachedAtStart.isEmpty();
    m_queries.insert(id, query);
    if (hasCached)
        QTimer::singleShot(0, this, [this, id] { deliverCached(id); });
    reschedule();
    return id;
}

void MdnsQuerier::stopQuery(QueryId id)
{
    m_queries.remove(id);
}

QList<DnsRecord> MdnsQuerier::cachedRecords(const DnsName &name, quint16 type) const
{
    return m_cache.lookup(name, type, now());
}

int MdnsQuerier::interfaceIndexOf(const DnsRecord &record) const
{
    return m_cache.interfaceIndexOf(record);
}

void MdnsQuerier::flushCache()
{
    m_cache.clear();
}

bool MdnsQuerier::matches(const Query &query, const DnsRecord &record)
{
    return (query.type == RRType::ANY || query.type == record.type) && query.name == record.name;
}

void MdnsQuerier::deliverCached(QueryId id)
{
    auto it = m_queries.find(id);
    if (it == m_queries.end())
        return;
    const QList<DnsRecord> live = m_cache.lookup(it->name, it->type, now());
    QList<DnsRecord> records;
    for (const DnsRecord &record : std::as_const(it->cachedAtStart)) {
        auto still = std::find_if(live.begin(), live.end(),
            [&record](const DnsRecord &r) { return r.sameRecord(record); });
        if (still != live.end())
            records.append(*still);
    }
    it->cachedAtStart.clear();
    for (const DnsRecord &record : std::as_const(records)) {
        auto query = m_queries.find(id);
        if (query == m_queries.end())
            return;
        query->listener->mdnsRecordAdded(record);
    }
    auto query = m_queries.find(id);
    if (query != m_queries.end())
        query->listener->mdnsBatchEnded();
}

void MdnsQuerier::readPending(QUdpSocket *socket)
{
    // Our own object may go away inside a listener; the socket with it.
    QPointer<MdnsQuerier> self(this);
    while (self && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram(9000);
        if (datagram.isValid())
            handleDatagram(datagram);
    }
}

bool MdnsQuerier::isFromLocalLink(const QNetworkDatagram &datagram) const
{
    const QHostAddress sender = datagram.senderAddress();
    if (sender.isLinkLocal())
        return true;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.prefixLength() >= 0 && sender.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

void MdnsQuerier::handleDatagram(const QNetworkDatagram &datagram)
{
    // Responses always come from port 5353, also those to legacy queries.
    if (datagram.senderPort() != kMdnsPort)
        return;
    ParseError error = ParseError::None;
    const std::optional<DnsMessage> message = DnsMessage::parse(datagram.data(), &error);
    if (!message) {
        qCDebug(lcDnssd) << "Dropped a malformed packet from" << datagram.senderAddress().toString()
                         << parseErrorText(error);
        return;
    }
    if (!message->isResponse() || message->opcode() != 0 || message->rcode() != 0)
        return;
    // A unicast reply must come from our own link; anything else is spoofed or misrouted.
    const QHostAddress destination = datagram.destinationAddress();
    if ((destination.isNull() || !destination.isMulticast()) && !isFromLocalLink(datagram))
        return;

    const int interfaceIndex = int(datagram.interfaceIndex());
    QList<RecordCache::Event> events;
    for (const QList<DnsRecord> *section : { &message->answers, &message->additionals }) {
        for (const DnsRecord &record : *section) {
            if (record.rrClass == RRClass::IN)
                m_cache.insert(record, interfaceIndex, now(), events);
        }
    }
    QPointer<MdnsQuerier> self(this);
    deliver(events);
    if (!self)
        return;
    finishBatch();
    if (self)
        reschedule();
}

void MdnsQuerier::deliver(const QList<RecordCache::Event> &events)
{
    QPointer<MdnsQuerier> self(this);
    for (const RecordCache::Event &event : events) {
        const QList<QueryId> ids = m_queries.keys();
        for (QueryId id : ids) {
            if (!self)
                return;
            auto it = m_queries.find(id);
            if (it == m_queries.end() || !matches(*it, event.record))
                continue;
            it->touched = true;
            Listener *listener = it->listener;
            if (event.change == RecordCache::Change::Added)
                listener->mdnsRecordAdded(event.record);
            else
                listener->mdnsRecordRemoved(event.record);
        }
    }
}

void MdnsQuerier::finishBatch()
{
    QPointer<MdnsQuerier> self(this);
    const QList<QueryId> ids = m_queries.keys();
    for (QueryId id : ids) {
        if (!self)
            return;
        auto it = m_queries.find(id);
        if (it == m_queries.end() || !it->touched)
            continue;
        it->touched = false;
        it->listener->mdnsBatchEnded();
    }
}

void MdnsQuerier::reschedule()
{
    qint64 next = m_cache.nextDeadline();
    for (const Query &query : std::as_const(m_queries)) {
        if (query.listenOnly)
            continue;
        if (next < 0 || query.nextSendMs < next)
            next = query.nextSendMs;
    }
    if (next < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(qBound<qint64>(0, next - now(), qint64(24) * 3600 * 1000)));
}

void MdnsQuerier::onTimer()
{
    QPointer<MdnsQuerier> self(this);
    QList<RecordCache::Event> events;
    m_cache.expire(now(), events);
    if (!events.isEmpty()) {
        deliver(events);
        if (!self)
            return;
        finishBatch();
        if (!self)
            return;
    }
    sendDueQueries();
    reschedule();
}

void MdnsQuerier::sendDueQueries()
{
    const qint64 current = now();
    QList<DnsQuestion> questions;
    QSet<QByteArray> asked;
    auto ask = [&](const DnsName &name, quint16 type) {
        QByteArray key = name.key();
        key.append(char(type >> 8)).append(char(type & 0xFF));
        if (asked.contains(key))
            return;
        asked.insert(key);
        DnsQuestion question;
        question.name = name;
        question.type = type;
        questions.append(question);
    };
    for (Query &query : m_queries) {
        if (query.listenOnly || query.nextSendMs > current + kCoalesceMs)
            continue;
        ask(query.name, query.type);
        query.nextSendMs = current + query.intervalMs;
        query.intervalMs = qMin(query.intervalMs * 2, kMaxIntervalMs);
    }
    // Records that someone still asks for are asked again before they expire.
    const QList<DnsRecord> refresh = m_cache.takeDueRefreshes(current);
    for (const DnsRecord &record : refresh) {
        for (const Query &query : std::as_const(m_queries)) {
            if (!query.listenOnly && matches(query, record)) {
                ask(record.name, record.type);
                break;
            }
        }
    }
    if (!questions.isEmpty())
        sendQuestions(questions);
}

void MdnsQuerier::sendQuestions(const QList<DnsQuestion> &questions)
{
    joinGroups();
    DnsMessage message;
    int size = 12;
    for (const DnsQuestion &question : questions) {
        const QList<DnsRecord> known = m_cache.knownAnswers(question.name, question.type, now());
        int needed = question.name.wireLength() + 4;
        if (size + needed > kMaxPacketSize && !message.questions.isEmpty()) {
            sendPacket(message.encode());
            message = DnsMessage();
            size = 12;
        }
        message.questions.append(question);
        size += needed;
        for (const DnsRecord &record : known) {
            const int recordSize = record.name.wireLength() + 10 + int(record.rdata.size());
            if (size + recordSize > kMaxPacketSize)
                break; // responders then simply repeat what we know
            message.answers.append(record);
            size += recordSize;
        }
    }
    if (!message.questions.isEmpty())
        sendPacket(message.encode());
}

void MdnsQuerier::sendPacket(const QByteArray &packet)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!isEligible(iface))
            continue;
        if (m_v4 && hasAddressOf(iface, QAbstractSocket::IPv4Protocol)) {
            m_v4->setMulticastInterface(iface);
            if (m_v4->writeDatagram(packet, QHostAddress(QLatin1String(kMdnsGroupV4)), kMdnsPort)
                < 0)
                qCDebug(lcDnssd) << "Send failed on" << iface.name() << m_v4->errorString();
        }
        if (m_v6 && hasAddressOf(iface, QAbstractSocket::IPv6Protocol)) {
            QHostAddress group { QLatin1String(kMdnsGroupV6) };
            group.setScopeId(iface.name());
            m_v6->setMulticastInterface(iface);
            if (m_v6->writeDatagram(packet, group, kMdnsPort) < 0)
                qCDebug(lcDnssd) << "IPv6 send failed on" << iface.name() << m_v6->errorString();
        }
    }
}

} // namespace platform::dnssd
