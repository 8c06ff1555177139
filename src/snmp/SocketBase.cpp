/*
 * Runs one socket descriptor for a component: it resolves and prints IPv4 and IPv6 addresses,
 * applies the buffer, QoS and TTL settings, and keeps the timeout as a deadline in milliseconds.
 * RunSocketLoop polls the descriptor against m_eventMask and hands readiness to SocketNotify. Wait
 * wraps that loop in the interrupt and timeout checks. When async notification is on, Attach and
 * SetEventMask also register the descriptor with the host through HostRegister. Every host hook
 * defaults to doing nothing, and HandleConfig reads and writes the socket-level settings by name.
 */
#include "snmp/SocketBase.h"

#include "snmp/TextHelpers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace snmp {

// The descriptor is closed only while this holder still owns it; Release hands it over.
DescriptorHolder::~DescriptorHolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int DescriptorHolder::Release()
{
    // After Release sets m_fd to -1, the destructor leaves the descriptor open for its new owner.
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int SocketAddress::Port() const
{
    // Converts from network to host order; an unset address or one of another family gives 0.
    if (Family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(storage).sin_port);
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(storage).sin6_port);
    return 0;
}

void SocketAddress::SetPort(int port)
{
    // Does nothing on an unset address; the port is cut to 16 bits, so 65536 stores as 0.
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in &>(storage).sin_port = htons(uint16_t(port));
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6 &>(storage).sin6_port = htons(uint16_t(port));
}

std::string SocketAddress::Text() const
{
    if (Family() == AF_INET) {
        const auto *b = reinterpret_cast<const uint8_t *>(
            &reinterpret_cast<const sockaddr_in &>(storage).sin_addr.s_addr);
        char text[16];
        snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        return text;
    }
    if (Family() == AF_INET6) {
        const auto &sin6 = reinterpret_cast<const sockaddr_in6 &>(storage);
        if (IN6_IS_ADDR_V4MAPPED(&sin6.sin6_addr)) {
            in_addr_t v4;
            memcpy(&v4, &sin6.sin6_addr.s6_addr[12], 4);
            return IPv4(v4).Text();
        }
        char host[NI_MAXHOST];
        if (getnameinfo(reinterpret_cast<const sockaddr *>(&storage), length, host, sizeof host,
                nullptr, 0, NI_NUMERICHOST)
            == 0)
            return host;
    }
    // An unset address, or a failed getnameinfo, gives an empty string.
    return {};
}

SocketAddress SocketAddress::ForFamily(int family) const
{
    // The only conversion made is IPv4 to IPv6; any other pairing returns an unchanged copy.
    if (family != AF_INET6 || Family() != AF_INET)
        return *this;
    const auto &sin = reinterpret_cast<const sockaddr_in &>(storage);
    SocketAddress mapped;
    auto &sin6 = reinterpret_cast<sockaddr_in6 &>(mapped.storage);
    sin6.sin6_family = AF_INET6;
    // The port is copied as it stands because both fields hold network order.
    sin6.sin6_port = sin.sin_port;
    // Bytes 10 and 11 set to 0xff, followed by the four IPv4 bytes, give the ::ffff:a.b.c.d mapped
    // form.
    sin6.sin6_addr.s6_addr[10] = 0xff;
    sin6.sin6_addr.s6_addr[11] = 0xff;
    memcpy(&sin6.sin6_addr.s6_addr[12], &sin.sin_addr.s_addr, 4);
    mapped.length = sizeof(sockaddr_in6);
    return mapped;
}

SocketAddress SocketAddress::FromSockaddr(const sockaddr *sa, socklen_t len)
{
    SocketAddress a;
    // A null pointer, a zero or oversized length, or a non-IP family leaves the result unset.
    if (sa && len > 0 && len <= socklen_t(sizeof a.storage)
        && (sa->sa_family == AF_INET || sa->sa_family == AF_INET6)) {
        memcpy(&a.storage, sa, len);
        a.length = len;
    }
    return a;
}

SocketAddress SocketAddress::IPv4(in_addr_t networkOrder)
{
    SocketAddress a;
    auto &sin = reinterpret_cast<sockaddr_in &>(a.storage);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = networkOrder;
    a.length = sizeof(sockaddr_in);
    return a;
}

SocketBase::SocketBase()
{
    // A write to a peer that went away must come back as EPIPE, not end the process.
    static std::once_flag ignoreSigpipe;
    // call_once makes the handler change happen once per process, however many sockets are built.
    std::call_once(ignoreSigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });
}

SocketBase::~SocketBase()
{
    Unregister();
}

std::string SocketBase::SystemErrorText(int code)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in `buffer`.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    // The result looks like "[code] text", with a placeholder when the system has no text for the
    // code.
    std::string result = "[" + std::to_string(code) + "] ";
    result += (text && *text) ? text : "(no description available)";
    return result;
}

int SocketBase::SetErrorCode(int code)
{
    if (code == 0)
        return 0;
    // Codes 200 and 301 go through SetError, and 301 carries the text "Interrupted."; any other
    // code keeps text already set and only otherwise takes the system's text.
    if (code == 200 || code == 301)
        return SetError(code, code == 301 ? "Interrupted." : nullptr);
    SetErrorCodeOnly(code);
    if (!HasErrorText())
        SetErrorTextIfEmpty(SystemErrorText(code).c_str());
    return code;
}

namespace {

int resolveWith(const char *name, int family, SocketAddress &out, std::string *errorText)
{
    addrinfo hints {};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    // An IPv6 socket reaches IPv4 hosts through their mapped form.
    hints.ai_flags = family == AF_INET6 ? AI_V4MAPPED : 0;
    addrinfo *result = nullptr;
    const int rc = getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0 || !result) {
        if (errorText)
            *errorText = rc == EAI_SYSTEM ? strerror(errno) : gai_strerror(rc);
        if (result)
            freeaddrinfo(result);
        // Every resolver failure is reported as EADDRNOTAVAIL, with the resolver's own text kept
        // in errorText.
        return EADDRNOTAVAIL;
    }
    // Only the first result is used.
    out = SocketAddress::FromSockaddr(result->ai_addr, result->ai_addrlen);
    freeaddrinfo(result);
    return out.IsSet() ? 0 : EADDRNOTAVAIL;
}

} // namespace

int SocketBase::ResolveIPv4(const char *name, SocketAddress &out, std::string *errorText)
{
    // A null or empty name means any local address.
    if (!name || !*name) {
        out = SocketAddress::IPv4(htonl(INADDR_ANY));
        return 0;
    }
    in_addr a {};
    // A dotted literal is taken as it is, without asking the resolver.
    if (inet_pton(AF_INET, name, &a) == 1) {
        out = SocketAddress::IPv4(a.s_addr);
        return 0;
    }
    return resolveWith(name, AF_INET, out, errorText);
}

int SocketBase::ResolveIPv6(const char *name, SocketAddress &out, std::string *errorText)
{
    std::string host = name ? name : "";
    std::string scope;
    // Splits a scope off, so "fe80::1%eth0" becomes host "fe80::1" and scope "eth0".
    const size_t percent = host.find('%');
    if (percent != std::string::npos) {
        scope = host.substr(percent + 1);
        host.resize(percent);
    }
    // An empty host gives the any address, so "%2" alone binds to any address with scope 2.
    if (host.empty()) {
        out = {};
        auto &sin6 = reinterpret_cast<sockaddr_in6 &>(out.storage);
        sin6.sin6_family = AF_INET6;
        sin6.sin6_addr = in6addr_any;
        out.length = sizeof(sockaddr_in6);
    } else {
        const int rc = resolveWith(host.c_str(), AF_INET6, out, errorText);
        if (rc != 0)
            return rc;
    }
    if (!scope.empty()) {
        unsigned index = if_nametoindex(scope.c_str());
        // An interface name is tried first; only when none matches does an all-digit scope count
        // as an index, so "%3" gives scope id 3.
        if (index == 0 && scope.find_first_not_of("0123456789") == std::string::npos) {
            // A numeric scope is an interface index; one that does not fit the 32-bit scope id
            // names no interface and is refused rather than cut down to another one.
            std::uint32_t number = 0;
            const char *end = scope.data() + scope.size();
            const auto [stop, error] = std::from_chars(scope.data(), end, number);
            if (error == std::errc() && stop == end)
                index = number;
        }
        // An unknown name, a zero, or a number over 32 bits all end in ENXIO.
        if (index == 0) {
            if (errorText)
                *errorText = strerror(ENXIO);
            return ENXIO;
        }
        reinterpret_cast<sockaddr_in6 &>(out.storage).sin6_scope_id = index;
    }
    return 0;
}

int SocketBase::ResolveHost(const char *name, SocketAddress &out)
{
    std::string resolverText;
    // The address family follows UseIPv6.
    const int rc
        = m_useIPv6 ? ResolveIPv6(name, out, &resolverText) : ResolveIPv4(name, out, &resolverText);
    if (rc != 0) {
        SetErrorCodeOnly(rc);
        // Text set earlier wins; otherwise the text reads like "[code] resolver text".
        SetErrorTextIfEmpty(("[" + std::to_string(rc) + "] " + resolverText).c_str());
    }
    return rc;
}

std::string SocketBase::GetLocalHost()
{
    // An open socket reports the address it is actually bound to; after that comes the configured
    // LocalHost, then the machine's name.
    if (m_fd >= 0) {
        sockaddr_storage ss {};
        socklen_t len = sizeof ss;
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) == 0)
            return SocketAddress::FromSockaddr(reinterpret_cast<sockaddr *>(&ss), len).Text();
    }
    if (m_localAddress.IsSet())
        return m_localAddress.Text();
    char name[100] = {};
    // Passing one byte less than the zeroed buffer keeps a terminator even when the name is cut
    // short.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

int SocketBase::SetLocalHost(const char *host)
{
    // The bind address can only change while the socket is closed.
    if (m_fd >= 0)
        return SetError(107, "Cannot change LocalHost while the control is Active.");
    if (!host || !*host) {
        m_localAddress = {};
        return 0;
    }
    SocketAddress resolved;
    const int rc = ResolveHost(host, resolved);
    // When resolution fails, the previous LocalHost is kept.
    if (rc != 0)
        return rc;
    m_localAddress = resolved;
    return 0;
}

std::string SocketBase::LocalAddressText()
{
    if (m_useIPv6) {
        // Without an open socket or a configured address, IPv6 reports the any address.
        if (m_fd >= 0 || m_localAddress.IsSet())
            return GetLocalHost();
        return "::";
    }
    char name[100] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    SocketAddress first;
    // In IPv4 mode the text is the first address the machine's own host name resolves to, or empty
    // if that fails.
    if (ResolveIPv4(name, first) != 0)
        return {};
    return first.Text();
}

int SocketBase::SetInBufferSize(int size)
{
    // The value is stored either way, but reaches the socket only when one is open.
    m_inBufferSize = size;
    return m_fd >= 0 ? ApplySocketOptions() : 0;
}

int SocketBase::SetOutBufferSize(int size)
{
    m_outBufferSize = size;
    return m_fd >= 0 ? ApplySocketOptions() : 0;
}

int SocketBase::SetQosFlags(int flags)
{
    m_qosFlags = flags;
    return m_fd >= 0 ? ApplySocketOptions() : 0;
}

int SocketBase::SetTimeToLive(int ttl)
{
    m_timeToLive = ttl;
    return m_fd >= 0 ? ApplySocketOptions() : 0;
}

int SocketBase::ApplySocketOptions()
{
    if (m_fd < 0)
        return 0;
    auto set = [this](int level, int option, int value) {
        return setsockopt(m_fd, level, option, &value, sizeof value) == 0 ? 0 : errno;
    };
    int rc = 0;
    // A zero or negative value is skipped and leaves the system default; the first option that
    // fails stops the run and returns its errno.
    if (m_inBufferSize > 0 && (rc = set(SOL_SOCKET, SO_RCVBUF, m_inBufferSize)) != 0)
        return rc;
    if (m_outBufferSize > 0 && (rc = set(SOL_SOCKET, SO_SNDBUF, m_outBufferSize)) != 0)
        return rc;
    const bool v6 = m_useIPv6;
    // In IPv6 mode the traffic class and hop limit take the place of TOS and TTL.
    if (m_qosFlags != 0
        && (rc = v6 ? set(IPPROTO_IPV6, IPV6_TCLASS, m_qosFlags)
                    : set(IPPROTO_IP, IP_TOS, m_qosFlags))
            != 0)
        return rc;
    if (m_timeToLive > 0
        && (rc = v6 ? set(IPPROTO_IPV6, IPV6_UNICAST_HOPS, m_timeToLive)
                    : set(IPPROTO_IP, IP_TTL, m_timeToLive))
            != 0)
        return rc;
    return 0;
}

int SocketBase::GetTimeout() const
{
    // The value is always kept in milliseconds and converted for display, so with seconds shown,
    // 1500 ms reads as 1.
    return int(m_timeoutInMilliseconds ? m_timeoutMillis : m_timeoutMillis / 1000);
}

void SocketBase::SetTimeout(int value)
{
    // A negative value is stored as 0, which means no timeout.
    if (value < 0)
        value = 0;
    m_timeoutMillis = m_timeoutInMilliseconds ? int64_t(value) : int64_t(value) * 1000;
    // Any running deadline is cancelled until the next StartTimer.
    m_deadline = 0;
}

int64_t SocketBase::NowMillis()
{
    // Monotonic and 64-bit: it neither jumps with the wall clock nor wraps during a wait.
    using namespace std::chrono;
    // A deadline of 0 means none, and the added 1 keeps a reading from being 0 even at the clock's
    // epoch.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

void SocketBase::StartTimer()
{
    m_deadline = m_timeoutMillis > 0 ? NowMillis() + m_timeoutMillis : 0;
}

void SocketBase::RestartTimerAfterTraffic()
{
    // After traffic, only a relative timeout with a running deadline starts again; an absolute
    // timeout keeps its first deadline.
    if (!m_absoluteTimeout && m_deadline != 0)
        StartTimer();
}

int SocketBase::Wait(int millis)
{
    struct BlockingWaitScope
    {
        bool &flag;
        bool saved;
        explicit BlockingWaitScope(bool &f)
            : flag(f)
            , saved(f)
        {
            flag = true;
        }
        ~BlockingWaitScope() { flag = saved; }
    } scope(m_inBlockingWait);
    // Returns 1 to go on waiting; it returns 0 with error 301 when interrupted or when the
    // deadline has passed.
    if (m_interrupted) {
        m_interrupted = false;
        SetError(301, "Interrupted.");
        return 0;
    }
    if (m_asyncNotification) {
        // In async mode the socket is first polled without blocking, then the host waits, then the
        // socket is polled again for whatever time the host left in remaining.
        RunSocketLoop(0, m_registeredId);
        int remaining = millis;
        if (HostWait(remaining) == -1 || m_interrupted) {
            m_interrupted = false;
            SetError(301, "Interrupted.");
            return 0;
        }
        RunSocketLoop(remaining, m_registeredId);
    } else {
        RunSocketLoop(millis, m_registeredId);
    }
    if (m_interrupted) {
        m_interrupted = false;
        SetError(301, "Interrupted.");
        return 0;
    }
    if (m_deadline != 0 && NowMillis() >= m_deadline) {
        SetError(301, "Timeout.");
        return 0;
    }
    return 1;
}

int SocketBase::RunSocketLoop(int millis, int id)
{
    if (m_fd < 0)
        return 0;
    const int fd = m_fd;
    // A readable state saved earlier is delivered first, without polling.
    if (m_pendingReadable) {
        m_pendingReadable = false;
        SocketNotify(id, fd, kSocketReadable);
        return 0;
    }
    // poll rather than select: a descriptor above FD_SETSIZE must not write past an fd_set.
    pollfd p {};
    p.fd = fd;
    p.events = POLLPRI;
    if (m_eventMask & (kSocketReadable | kSocketAcceptable))
        p.events |= POLLIN;
    if (m_eventMask & (kSocketWritable | kSocketConnected))
        p.events |= POLLOUT;
    // A negative wait counts as 0, so poll returns at once and never blocks without end.
    const int rc = ::poll(&p, 1, millis < 0 ? 0 : millis);
    if (rc < 0 && errno == EINTR)
        return 0; // a signal cut the wait short; the caller's loop waits again
    if (rc < 0) {
        const int error = errno;
        if (m_eventMask & kSocketFailed)
            SocketNotify(id, fd, kSocketFailed | (error << 16));
        return -1;
    }
    if (rc == 0)
        return 0;

    if ((p.revents & (POLLPRI | POLLERR)) && (m_eventMask & kSocketConnected)) {
        sockaddr_storage peer {};
        socklen_t len = sizeof peer;
        const bool connected = getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) == 0;
        // The mask bit is cleared first, so a connect result is reported only once; on failure
        // ENOTCONN goes in the high bits.
        SetEventMask(m_eventMask & ~kSocketConnected);
        SocketNotify(id, fd, connected ? kSocketConnected : (kSocketConnected | (ENOTCONN << 16)));
        // The handler may close or replace the socket; in that case the old descriptor is no
        // longer used.
        if (m_fd != fd)
            return 0;
    }
    if (p.revents & POLLOUT) {
        // Writability also marks a connect that has finished, if one was still awaited.
        if (m_eventMask & kSocketConnected) {
            SetEventMask(m_eventMask & ~kSocketConnected);
            SocketNotify(id, fd, kSocketConnected);
        }
        if (m_eventMask & kSocketWritable) {
            // Writability is told once; it would otherwise fire on every pass.
            SetEventMask(m_eventMask & ~kSocketWritable);
            SocketNotify(id, fd, kSocketWritable);
        }
        if (m_fd != fd)
            return 0;
    }
    // A pending socket error (an ICMP unreachable on a connected socket) reads as readable:
    // the receive picks the error up.
    if (p.revents & (POLLIN | POLLERR | POLLHUP))
        SocketNotify(
            id, fd, (m_eventMask & kSocketAcceptable) ? kSocketAcceptable : kSocketReadable);
    return 0;
}

void SocketBase::SetAsyncNotification(bool on)
{
    if (on == m_asyncNotification)
        return;
    // Turning notification off unregisters at once; turning it on registers only when a descriptor
    // is attached.
    if (!on)
        Unregister();
    m_asyncNotification = on;
    if (on && m_registeredFd >= 0)
        Register();
}

void SocketBase::Attach(int fd, int id, int mask)
{
    // Moving to a different descriptor drops the old host registration first.
    if (m_asyncNotification && m_registeredFd >= 0 && m_registeredFd != fd)
        Unregister();
    m_registeredFd = fd;
    m_registeredId = id;
    // A negative fd detaches the socket and zeroes the mask.
    m_eventMask = fd >= 0 ? mask : 0;
    if (fd < 0)
        return;
    // Any watched socket is switched to non-blocking so that the notified reads and writes never
    // stall; a failing fcntl is ignored.
    if (mask != 0) {
        const int flags = fcntl(fd, F_GETFL, 0);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    if (m_asyncNotification)
        Register();
}

void SocketBase::SetEventMask(int mask)
{
    // Only a real change of mask triggers another registration with the host.
    if (mask == m_eventMask)
        return;
    m_eventMask = mask;
    if (m_asyncNotification && m_registeredFd >= 0)
        Register();
}

void SocketBase::Register()
{
    // The host may store a handle in m_hostHandle, and Unregister later checks it.
    HostRegister(m_registeredFd, m_eventMask, m_hostHandle);
}

void SocketBase::Unregister()
{
    if (m_hostHandle != 0) {
        const intptr_t handle = m_hostHandle;
        // The handle is zeroed before the host call, so a re-entrant Unregister finds nothing left
        // to release.
        m_hostHandle = 0;
        HostUnregister(handle);
    }
}

// The default hooks do nothing; HostWait returns 0 and leaves the remaining time as it was.
void SocketBase::SocketNotify(int, int, int) { }

int SocketBase::HostWait(int &)
{
    return 0;
}

void SocketBase::HostRegister(int, int, intptr_t &) { }

void SocketBase::HostUnregister(intptr_t) { }

void SocketBase::FireError(int, const char *) { }

void SocketBase::FireReadyToSend() { }

int SocketBase::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    // A null value queries the setting and writes it into answer; a non-null value sets it.
    auto is = [name](const char *setting) { return EqualsNoCase(name, setting); };
    auto flag = [&](bool &field, const char *onText = "True", const char *offText = "False") {
        if (value)
            field = ParseFlag(value);
        else
            answer.Assign(field ? onText : offText);
        return 0;
    };
    auto integer = [&](int &field) {
        if (value)
            field = ParseDecimal32(value);
        else
            FormatDecimal(field, answer);
        return 0;
    };
    auto text = [&](std::string &field) {
        if (value)
            field = value;
        else
            answer.Assign(field.c_str());
        return 0;
    };

    if (is("SelectWaitMillis")) {
        integer(m_selectWaitMillis);
        // A negative setting is stored as 0, so -5 becomes 0.
        if (m_selectWaitMillis < 0)
            m_selectWaitMillis = 0;
        return 0;
    }
    if (is("AbsoluteTimeout"))
        return flag(m_absoluteTimeout);
    if (is("TimeoutInMilliseconds")) {
        if (!value)
            return flag(m_timeoutInMilliseconds);
        // The Timeout number stays; only its unit changes.
        const int shown = GetTimeout();
        m_timeoutInMilliseconds = ParseFlag(value);
        SetTimeout(shown);
        return 0;
    }
    // Setting this does nothing; reading it always gives 0.
    if (is("WinsockStatus")) {
        if (!value)
            FormatDecimal(0, answer); // no process-wide socket library state on this platform
        return 0;
    }
    if (is("IgnoreExternalEvents"))
        return flag(m_ignoreExternalEvents);
    if (is("UseIPv6")) {
        if (!value)
            return flag(m_useIPv6);
        const bool on = ParseFlag(value);
        // OnUseIPv6Changed runs only when the value actually changes.
        if (on != m_useIPv6) {
            m_useIPv6 = on;
            OnUseIPv6Changed();
        }
        return 0;
    }
    if (is("KerberosSPN"))
        return text(m_kerberosSpn);
    if (is("UseSystemSSPI")) {
        // Setting this does nothing; reading it always gives False.
        if (!value)
            answer.Assign("False");
        return 0;
    }
    if (is("RecordToFile"))
        return text(m_recordToFile);
    // Names not listed here go to the component base.
    return ComponentBase::HandleConfig(name, value, answer);
}

} // namespace snmp
