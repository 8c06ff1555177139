#include "scan/ping/ZQPing.h"

#include "platform/Dispatch.h"
#include "platform/Logging.h"

#include <arpa/inet.h>
#include <chrono>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QTimer>

namespace {

constexpr double kDefaultTimeout = 2.0;
constexpr double kDefaultPingPeriod = 1.0;
constexpr quint64 kDefaultTtl = 49;
constexpr quint64 kDefaultPayloadSize = 56;
constexpr size_t kIcmpHeaderSize = 8;
constexpr quint8 kPayloadByte = 0x07;

QString numericHost(const sockaddr *address, socklen_t length)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

quint16 readBigEndian16(const quint8 *p)
{
    return quint16((p[0] << 8) | p[1]);
}

} // namespace

ZQPing::ZQPing(QObject *parent)
    : QObject(parent)
    , m_identifier(quint16(QRandomGenerator::system()->generate() & 0xffff))
    , m_setupQueue(std::make_unique<platform::SerialQueue>(QStringLiteral("ZQPing setup queue")))
{ }

ZQPing::~ZQPing()
{
    // Let a set-up job still running finish first, so it cannot open a socket after stop.
    m_setupQueue.reset();
    stop();
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

template<typename Fn> void ZQPing::toMain(Fn fn)
{
    QPointer<ZQPing> self(this);
    platform::runOnMain([self, fn = std::move(fn)]() mutable {
        if (self)
            fn();
    });
}

template<typename T> void ZQPing::setTunable(T &field, T value, const char *name)
{
    std::lock_guard lock(m_mutex);
    if (m_isPinging) {
        if (m_debug)
            qCInfo(lcScan, "ZQPing: can't set %s while pinger is running.", name);
        return;
    }
    field = value;
}

QString ZQPing::host() const
{
    std::lock_guard lock(m_mutex);
    return m_host;
}

void ZQPing::setHost(const QString &host)
{
    std::lock_guard lock(m_mutex);
    m_host = host;
}

double ZQPing::timeout() const
{
    std::lock_guard lock(m_mutex);
    return m_timeout > 0 ? m_timeout : kDefaultTimeout;
}

void ZQPing::setTimeout(double seconds)
{
    setTunable(m_timeout, seconds, "timeout");
}

double ZQPing::pingPeriod() const
{
    std::lock_guard lock(m_mutex);
    return m_pingPeriod > 0 ? m_pingPeriod : kDefaultPingPeriod;
}

void ZQPing::setPingPeriod(double seconds)
{
    setTunable(m_pingPeriod, seconds, "pingPeriod");
}

quint64 ZQPing::ttl() const
{
    std::lock_guard lock(m_mutex);
    return m_ttl > 0 ? m_ttl : kDefaultTtl;
}

void ZQPing::setTtl(quint64 ttl)
{
    setTunable(m_ttl, ttl, "ttl");
}

quint64 ZQPing::payloadSize() const
{
    std::lock_guard lock(m_mutex);
    return m_payloadSize > 0 ? m_payloadSize : kDefaultPayloadSize;
}

void ZQPing::setPayloadSize(quint64 size)
{
    setTunable(m_payloadSize, size, "payload size");
}

quint64 ZQPing::nextSequenceNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_nextSequenceNumber;
}

QString ZQPing::hostAddressString() const
{
    std::lock_guard lock(m_mutex);
    return m_hostAddressString;
}

bool ZQPing::isReady() const
{
    std::lock_guard lock(m_mutex);
    return m_isReady;
}

bool ZQPing::isPinging() const
{
    std::lock_guard lock(m_mutex);
    return m_isPinging;
}

bool ZQPing::isStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_isStopped;
}

quint16 ZQPing::checksum(const quint8 *data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32((data[i] << 8) | data[i + 1]);
    if (length & 1)
        sum += quint32(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum & 0xffff);
}

QByteArray ZQPing::echoRequest(quint16 sequence) const
{
    std::lock_guard lock(m_mutex);
    const bool v6 = m_hostAddress.ss_family == AF_INET6;
    const quint64 payload = m_payloadSize > 0 ? m_payloadSize : kDefaultPayloadSize;
    QByteArray packet(int(kIcmpHeaderSize + payload), char(kPayloadByte));
    auto *p = reinterpret_cast<quint8 *>(packet.data());
    p[0] = v6 ? 128 : 8;
    p[1] = 0;
    p[2] = p[3] = 0;
    p[4] = quint8(m_identifier >> 8);
    p[5] = quint8(m_identifier & 0xff);
    p[6] = quint8(sequence >> 8);
    p[7] = quint8(sequence & 0xff);
    if (!v6) {
        const quint16 sum = checksum(p, size_t(packet.size()));
        p[2] = quint8(sum >> 8);
        p[3] = quint8(sum & 0xff);
    }
    return packet;
}

void ZQPing::setupWithBlock(SetupCompletion completion)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_isReady) {
            if (m_debug)
                qCInfo(lcScan, "ZQPing: Can't setup, already setup.");
            toMain([completion] { completion(false, {}); });
            return;
        }
        // Neither ready nor stopped: a set-up is under way. A second one would open a second
        // socket beside the first and leave the first one (and its listener) behind.
        if (!m_isStopped) {
            if (m_debug)
                qCInfo(lcScan, "ZQPing: Can't setup, setup already in progress.");
            toMain([completion] { completion(false, platform::Error::posix(EALREADY)); });
            return;
        }
        if (m_host.isEmpty()) {
            if (m_debug)
                qCInfo(lcScan, "ZQPing: set host before attempting to start.");
            toMain([completion] { completion(false, {}); });
            return;
        }
        m_nextSequenceNumber = 0;
        m_pendingPings.clear();
        m_isStopped = false;
        // A stop bumps the generation: a set-up stopped on its way ends without touching what
        // a set-up started after that stop has made.
        generation = m_generation;
    }
    const QString host = this->host();
    const quint64 ttl = this->ttl();
    m_setupQueue->async([this, host, ttl, completion, generation] {
        auto fail = [this, completion, generation](const platform::Error &error) {
            {
                std::unique_lock lock(m_mutex);
                if (m_generation == generation)
                    stopLocked(lock);
            }
            toMain([completion, error] { completion(false, error); });
        };
        addrinfo hints {};
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *result = nullptr;
        const int gai = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &result);
        if (gai != 0) {
            fail(platform::Error::hostResolution(2, gai));
            return;
        }
        sockaddr_storage address {};
        socklen_t length = 0;
        for (addrinfo *ai = result; ai; ai = ai->ai_next) {
            if (ai->ai_addrlen >= 16 && (ai->ai_family == AF_INET || ai->ai_family == AF_INET6)
                && ai->ai_addrlen <= sizeof address) {
                std::memcpy(&address, ai->ai_addr, ai->ai_addrlen);
                length = ai->ai_addrlen;
                break;
            }
        }
        freeaddrinfo(result);
        if (length == 0) {
            fail(platform::Error::hostResolution(1));
            return;
        }
        const int family = address.ss_family;
        const int protocol = family == AF_INET ? int(IPPROTO_ICMP) : int(IPPROTO_ICMPV6);
        bool raw = false;
        int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            // No unprivileged ICMP here; a raw socket works when we may have one.
            fd = ::socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
            raw = fd >= 0;
        }
        if (fd < 0) {
            fail(platform::Error::posix(errno));
            return;
        }
        quint16 wireIdentifier = m_identifier;
        if (!raw) {
            // The kernel writes the socket's port into the echo identifier: bind to ours.
            sockaddr_storage local {};
            local.ss_family = sa_family_t(family);
            if (family == AF_INET)
                reinterpret_cast<sockaddr_in *>(&local)->sin_port = htons(m_identifier);
            else
                reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port = htons(m_identifier);
            const socklen_t localLength
                = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&local), localLength) != 0) {
                reinterpret_cast<sockaddr_in *>(&local)->sin_port = 0;
                if (family == AF_INET6)
                    reinterpret_cast<sockaddr_in6 *>(&local)->sin6_port = 0;
                ::bind(fd, reinterpret_cast<sockaddr *>(&local), localLength);
            }
            sockaddr_storage bound {};
            socklen_t boundLength = sizeof bound;
            if (getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLength) == 0) {
                wireIdentifier = family == AF_INET
                    ? ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port)
                    : ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port);
            }
        } else if (family == AF_INET) {
            // A raw socket also sees echo requests (our own, on loopback): let only the rest in.
            icmp_filter filter {};
            filter.data = 1u << ICMP_ECHO;
            setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
        }
        const int hops = int(ttl);
        if (family == AF_INET)
            setsockopt(fd, IPPROTO_IP, IP_TTL, &hops, sizeof hops);
        else
            setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
        const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        {
            std::lock_guard lock(m_mutex);
            if (m_isStopped || m_generation != generation) {
                // Stopped while resolving.
                ::close(fd);
                if (wake >= 0)
                    ::close(wake);
                toMain([completion] { completion(false, {}); });
                return;
            }
            m_socket = fd;
            m_wakeFd = wake;
            m_rawSocket = raw;
            m_wireIdentifier = wireIdentifier;
            m_hostAddress = address;
            m_hostAddressLength = length;
            m_hostAddressString = numericHost(reinterpret_cast<sockaddr *>(&address), length);
            m_isReady = true;
        }
        toMain([completion] { completion(true, {}); });
    });
}

void ZQPing::startPinging()
{
    std::lock_guard lock(m_mutex);
    if (!m_isReady || m_isPinging)
        return;
    m_isPinging = true;
    m_listenThread = std::thread([this] { listenLoop(); });
    m_sendThread = std::thread([this] { sendLoop(); });
}

void ZQPing::stop()
{
    std::unique_lock lock(m_mutex);
    stopLocked(lock);
}

void ZQPing::stopLocked(std::unique_lock<std::mutex> &lock)
{
    if (m_isStopped)
        return;
    m_isPinging = false;
    m_isReady = false;
    m_isStopped = true;
    ++m_generation;
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
    }
    m_sendWake.notify_all();
    std::thread sender = std::move(m_sendThread);
    std::thread listener = std::move(m_listenThread);
    lock.unlock();
    // Both threads test the flags at once and end; join before the socket goes.
    if (sender.joinable())
        sender.join();
    if (listener.joinable())
        listener.join();
    lock.lock();
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_socket = -1;
    m_wakeFd = -1;
    m_hostAddress = {};
    m_hostAddressLength = 0;
    m_pendingPings.clear();
    m_nextSequenceNumber = 0;
    lock.unlock();
    auto cancelTimers = [self = QPointer<ZQPing>(this)] {
        if (!self)
            return;
        qDeleteAll(self->m_timeoutTimers);
        self->m_timeoutTimers.clear();
    };
    if (platform::isMainThread())
        cancelTimers();
    else
        platform::runOnMain(cancelTimers);
    lock.lock();
}

void ZQPing::sendLoop()
{
    std::unique_lock lock(m_mutex);
    while (m_isPinging) {
        lock.unlock();
        sendPing();
        lock.lock();
        const auto period
            = std::chrono::duration<double>(m_pingPeriod > 0 ? m_pingPeriod : kDefaultPingPeriod);
        const auto until = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        m_sendWake.wait_until(lock, until, [this] { return !m_isPinging; });
    }
}

void ZQPing::sendPing()
{
    std::unique_lock lock(m_mutex);
    if (!m_isPinging)
        return;
    const quint64 generation = m_generation;
    if (m_socket < 0) {
        ZQPingSummary failed;
        failed.status = ZQPingSummary::Fail;
        lock.unlock();
        toMain([this, failed, generation] {
            if (isCurrent(generation) && m_delegate)
                m_delegate->pingDidFailToSendPingWithSummary(
                    this, failed, platform::Error::posix(EBADF));
        });
        return;
    }
    const quint64 sequence = m_nextSequenceNumber;
    const quint16 key = quint16(sequence & 0xffff);
    lock.unlock();
    const QByteArray packet = echoRequest(key);
    lock.lock();
    ZQPingSummary summary;
    summary.sequenceNumber = sequence;
    summary.host = m_host;
    summary.sendDate = QDateTime::currentDateTimeUtc();
    summary.ttl = m_ttl > 0 ? m_ttl : kDefaultTtl;
    summary.payloadSize = m_payloadSize > 0 ? m_payloadSize : kDefaultPayloadSize;
    m_pendingPings.insert(key, summary);
    ++m_nextSequenceNumber;
    const double timeout = m_timeout > 0 ? m_timeout : kDefaultTimeout;
    const int fd = m_socket;
    const sockaddr_storage address = m_hostAddress;
    const socklen_t length = m_hostAddressLength;
    lock.unlock();

    toMain([this, key, sequence, timeout, generation, summary] {
        if (!isCurrent(generation))
            return;
        // The late drop: a reply after timeout + 1 s no longer counts.
        QTimer::singleShot(int((timeout + 1.0) * 1000), this, [this, key, sequence] {
            std::lock_guard guard(m_mutex);
            auto it = m_pendingPings.find(key);
            if (it != m_pendingPings.end() && it->sequenceNumber == sequence)
                m_pendingPings.erase(it);
        });
        startTimeoutTimer(key, sequence);
        if (m_delegate)
            m_delegate->pingDidSendPingWithSummary(this, summary);
    });

    const ssize_t sent = ::sendto(fd, packet.constData(), size_t(packet.size()), 0,
        reinterpret_cast<const sockaddr *>(&address), length);
    if (sent == packet.size())
        return;
    const int error = sent < 0 ? (errno ? errno : 55) : 55;
    if (m_debug)
        qCInfo(lcScan, "ZQPing: failed to send packet with error code: %d", error);
    lock.lock();
    ZQPingSummary failed;
    auto it = m_pendingPings.find(key);
    if (it != m_pendingPings.end()) {
        it->status = ZQPingSummary::Fail;
        failed = *it;
    }
    lock.unlock();
    toMain([this, failed, error, generation] {
        if (isCurrent(generation) && m_delegate)
            m_delegate->pingDidFailToSendPingWithSummary(
                this, failed, platform::Error::posix(error));
    });
}

bool ZQPing::isCurrent(quint64 generation) const
{
    std::lock_guard lock(m_mutex);
    return generation == m_generation;
}

void ZQPing::startTimeoutTimer(quint16 key, quint64 sequence)
{
    cancelTimeoutTimer(key);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(int(timeout() * 1000));
    connect(timer, &QTimer::timeout, this, [this, key, sequence] { timeoutFired(key, sequence); });
    m_timeoutTimers.insert(key, timer);
    timer->start();
}

void ZQPing::cancelTimeoutTimer(quint16 key)
{
    if (QTimer *timer = m_timeoutTimers.take(key))
        timer->deleteLater();
}

void ZQPing::timeoutFired(quint16 key, quint64 sequence)
{
    cancelTimeoutTimer(key);
    ZQPingSummary copy;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pendingPings.find(key);
        if (it == m_pendingPings.end() || it->sequenceNumber != sequence)
            return;
        it->status = ZQPingSummary::Fail;
        copy = *it;
    }
    if (m_delegate)
        m_delegate->pingDidTimeoutWithSummary(this, copy);
}

void ZQPing::listenLoop()
{
    int fd, wake;
    {
        std::lock_guard lock(m_mutex);
        fd = m_socket;
        wake = m_wakeFd;
    }
    std::vector<quint8> buffer(65535);
    for (;;) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wake, POLLIN, 0 } };
        const int ready = ::poll(fds, wake >= 0 ? 2 : 1, -1);
        {
            std::lock_guard lock(m_mutex);
            if (!m_isPinging)
                return;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            sockaddr_storage from {};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                reinterpret_cast<sockaddr *>(&from), &fromLength);
            if (n > 0) {
                listenOnce(buffer.data(), size_t(n), from);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            errno = n == 0 ? EPIPE : errno;
        } else if (ready > 0 && !(fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            continue;
        }
        // The socket cannot be read: report it (unless we were stopped) and stop.
        const int error = errno ? errno : EPIPE;
        quint64 generation;
        {
            std::lock_guard lock(m_mutex);
            if (m_isStopped)
                return;
            generation = m_generation;
        }
        toMain([this, error, generation] {
            if (!isCurrent(generation))
                return;
            if (m_delegate)
                m_delegate->pingDidFailWithError(this, platform::Error::posix(error));
            stop();
        });
        return;
    }
}

void ZQPing::listenOnce(const quint8 *data, size_t length, const sockaddr_storage &from)
{
    const QString sender = numericHost(reinterpret_cast<const sockaddr *>(&from),
        from.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    std::unique_lock lock(m_mutex);
    if (sender != m_hostAddressString)
        return;
    const QDateTime receiveDate = QDateTime::currentDateTimeUtc();
    const bool v4 = m_hostAddress.ss_family == AF_INET;
    const quint8 *icmp = data;
    size_t icmpLength = length;
    if (v4 && m_rawSocket) {
        if (length < 28 || (data[0] >> 4) != 4 || data[9] != IPPROTO_ICMP)
            return;
        const size_t offset = size_t(data[0] & 0x0f) * 4;
        if (offset < 20 || length < offset + kIcmpHeaderSize)
            return;
        icmp = data + offset;
        icmpLength = length - offset;
    } else if (length < kIcmpHeaderSize) {
        return;
    }
    const quint16 key = readBigEndian16(icmp + 6);
    auto it = m_pendingPings.find(key);
    if (it == m_pendingPings.end())
        return;
    ZQPingSummary copy = *it;
    const quint16 identifier = readBigEndian16(icmp + 4);
    bool valid;
    if (v4) {
        std::vector<quint8> message(icmp, icmp + icmpLength);
        const quint16 stored = readBigEndian16(&message[2]);
        message[2] = message[3] = 0;
        valid = checksum(message.data(), message.size()) == stored && icmp[0] == 0 && icmp[1] == 0
            && identifier == m_wireIdentifier && key < m_nextSequenceNumber;
    } else {
        valid = icmp[0] == 129 && icmp[1] == 0 && identifier == m_wireIdentifier
            && key < m_nextSequenceNumber;
    }
    const quint64 generation = m_generation;
    lock.unlock();
    if (valid) {
        copy.receiveDate = receiveDate;
        if (v4)
            copy.host = sender; // the reply's IPv4 source, dotted
        copy.status = ZQPingSummary::Success;
        toMain([this, key, copy, generation] {
            if (!isCurrent(generation))
                return;
            cancelTimeoutTimer(key);
            if (m_delegate)
                m_delegate->pingDidReceiveReplyWithSummary(this, copy);
        });
    } else {
        copy.status = ZQPingSummary::Fail;
        toMain([this, copy, generation] {
            if (isCurrent(generation) && m_delegate)
                m_delegate->pingDidReceiveUnexpectedReplyWithSummary(this, copy);
        });
    }
}

void ZQPing::invokeTimeoutCallback(const QTimer *timer)
{
    if (!timer)
        return;
    const auto callback = timer->property(kTimeoutCallbackProperty).value<TimeoutCallback>();
    if (callback)
        callback();
}
