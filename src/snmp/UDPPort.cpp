/*
 * Runs one UDP socket on top of the SocketBase poll and notification layer. Open creates, binds
 * and optionally connects the descriptor and then attaches it for readable and writable notices.
 * SocketNotify turns readability into a bounded read loop in Receive, which hands each datagram to
 * DataIn, or to BadDatagram when it was truncated. m_receiving marks that loop: Close and
 * SocketNotify check it so that a handler running inside the loop cannot start a second loop or
 * close the descriptor beneath it. Settings that shape the socket can be changed only while it is
 * closed.
 */
#include "snmp/UDPPort.h"

#include "snmp/TextHelpers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <new>
#include <unistd.h>

namespace snmp {

UDPPort::UDPPort()
{
    // The extra byte lets Receive put a zero after a full-size datagram.
    m_receiveBuffer.resize(size_t(m_maxPacketSize) + 1);
}

UDPPort::~UDPPort()
{
    // No draining here: delivering datagrams would call into a derived object that is gone.
    if (m_fd >= 0) {
        const int fd = m_fd;
        // The descriptor is detached before it is closed, so the host stops watching a number that
        // the system may reuse.
        Attach(-1, 0, 0);
        m_fd = -1;
        ::close(fd);
    }
}

int UDPPort::SetActive(bool on)
{
    if (on)
        return Open();
    return m_fd >= 0 ? Close() : 0;
}

int UDPPort::Open()
{
    if (m_fd >= 0)
        return SetError(104, "UDPPort is already Active.");
    if (m_useConnection && m_remotePort == 0) {
        return SetError(116,
            "RemotePort can't be zero when UseConnection is set. Please specify a valid service "
            "port number.");
    }
    const int family = UseIPv6() ? AF_INET6 : AF_INET;
    // The holder closes the new socket on every early return below, until Release hands the
    // descriptor over.
    DescriptorHolder socketFd(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socketFd.Get() < 0)
        return SetErrorCode(errno);
    const int fd = socketFd.Get();
    auto setFlag = [fd](int level, int option) {
        const int one = 1;
        return setsockopt(fd, level, option, &one, sizeof one) == 0;
    };
    // SO_REUSEADDR and SO_REUSEPORT must both succeed, or Open fails with the system error.
    if (m_shareLocalPort
        && (!setFlag(SOL_SOCKET, SO_REUSEADDR) || !setFlag(SOL_SOCKET, SO_REUSEPORT)))
        return SetErrorCode(errno);

    SocketAddress local;
    if (m_localAddress.IsSet()) {
        local = m_localAddress.ForFamily(family);
    } else if (family == AF_INET6) {
        // Its result is not checked: if resolution fails, local stays unset, its family reads
        // AF_UNSPEC, and the family check below reports EAFNOSUPPORT.
        ResolveIPv6("", local);
    } else {
        local = SocketAddress::IPv4(htonl(INADDR_ANY));
    }
    local.SetPort(m_localPort);
    // A configured address that ForFamily cannot express in the socket's family is rejected here,
    // before bind.
    if (local.Family() != family)
        return SetErrorCode(EAFNOSUPPORT);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local.storage), local.length) != 0)
        return SetErrorCode(errno);

    // ApplySocketOptions works on m_fd, so the descriptor is published first and withdrawn again
    // if any later step fails.
    m_fd = fd;
    int rc = ApplySocketOptions();
    if (rc == 0 && family == AF_INET && !setFlag(SOL_SOCKET, SO_BROADCAST))
        rc = errno;
    if (rc == 0 && m_useConnection) {
        const SocketAddress remote = m_remoteAddress.ForFamily(family);
        SocketAddress to = remote;
        to.SetPort(m_remotePort);
        // On success, connect fixes the peer, so Send uses plain send and Receive uses recv.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to.storage), to.length) != 0
            && errno != EAGAIN)
            rc = errno;
    }
    if (rc != 0) {
        m_fd = -1;
        return SetErrorCode(rc);
    }
    socketFd.Release();
    m_acceptData = true;
    m_receiving = false;
    m_closePending = false;
    // Reset before attaching, so the first notification sees a socket that accepts data, has no
    // read loop running and has no close waiting.
    Attach(fd, kNotificationId, kSocketReadable | kSocketWritable);
    return 0;
}

int UDPPort::Close()
{
    // Close was called from inside the read loop, for example by DataIn; SocketNotify performs it
    // once Receive returns.
    if (m_receiving) {
        // The read loop that runs right now closes the socket when it ends.
        m_closePending = true;
        return 0;
    }
    if (m_acceptData) {
        // Datagrams already queued are delivered, up to kMaxDatagramsDrained, before the socket
        // goes away. m_receiving is set so that a Close from a handler during this drain only sets
        // m_closePending, which is cleared below.
        m_receiving = true;
        Receive(true);
        m_receiving = false;
    }
    const int fd = m_fd;
    if (fd < 0)
        return 0;
    Attach(-1, 0, 0);
    m_fd = -1;
    // Reset so that the next Open starts out accepting data.
    m_acceptData = true;
    m_closePending = false;
    if (::close(fd) != 0)
        return SetErrorCode(errno);
    return 0;
}

int UDPPort::GetLocalPort()
{
    // When open, the port the system actually bound is reported, which differs from m_localPort
    // when 0 was configured.
    if (m_fd >= 0) {
        sockaddr_storage ss {};
        socklen_t len = sizeof ss;
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) == 0)
            return SocketAddress::FromSockaddr(reinterpret_cast<sockaddr *>(&ss), len).Port();
    }
    return m_localPort;
}

int UDPPort::SetLocalPort(int port)
{
    if (m_fd >= 0)
        return SetError(106, "You cannot change the LocalPort while the control is Active.");
    // Only the low 16 bits are kept: 65537 becomes 1.
    m_localPort = uint16_t(port);
    return 0;
}

std::string UDPPort::GetRemoteHost() const
{
    if (!m_remoteAddress.IsSet())
        return {};
    if (m_remoteAddress.Family() == AF_INET
        && reinterpret_cast<const sockaddr_in &>(m_remoteAddress.storage).sin_addr.s_addr == 0)
        return {};
    return m_remoteAddress.Text();
}

int UDPPort::SetRemoteHost(const char *host)
{
    if (m_useConnection && m_fd >= 0) {
        return SetError(
            114, "Cannot change RemoteHost when UseConnection is set and the control is Active.");
    }
    const std::string text = host ? host : "";
    if (text.empty()) {
        m_remoteHostText.clear();
        m_remoteAddress = {};
        return 0;
    }
    SocketAddress resolved;
    // The limited broadcast address is taken as it is, without resolution.
    if (text == "255.255.255.255") {
        resolved = SocketAddress::IPv4(htonl(INADDR_BROADCAST));
    } else {
        const int rc = ResolveHost(text.c_str(), resolved);
        if (rc != 0)
            return rc;
    }
    // Both fields change only after a successful resolution, so a failed lookup keeps the previous
    // remote. The text is kept so that OnUseIPv6Changed can resolve it again.
    m_remoteHostText = text;
    m_remoteAddress = resolved;
    return 0;
}

int UDPPort::SetRemotePort(int port)
{
    if (m_useConnection && m_fd >= 0) {
        return SetError(
            115, "Cannot change RemotePort when UseConnection is set and the control is Active.");
    }
    m_remotePort = uint16_t(port);
    return 0;
}

void UDPPort::OnUseIPv6Changed()
{
    // The remote was resolved for the other family; resolve its text again, keeping the old
    // address when that fails.
    if (m_remoteHostText.empty() || m_remoteHostText == "255.255.255.255")
        return;
    SocketAddress resolved;
    const int rc = UseIPv6() ? ResolveIPv6(m_remoteHostText.c_str(), resolved)
                             : ResolveIPv4(m_remoteHostText.c_str(), resolved);
    if (rc == 0)
        m_remoteAddress = resolved;
}

int UDPPort::SetUseConnection(bool on)
{
    if (m_fd >= 0)
        return SetError(117, "Cannot change UseConnection option while the control is Active.");
    m_useConnection = on;
    return 0;
}

int UDPPort::SetMaxPacketSize(int size)
{
    if (m_fd >= 0)
        return SetError(112, "Cannot change the MaxPacketSize while control is Active.");
    // The size is clamped to the range 1 to kMaxPacketSizeLimit.
    if (size > kMaxPacketSizeLimit)
        size = kMaxPacketSizeLimit;
    if (size < 1)
        size = 1;
    // The buffer is replaced before m_maxPacketSize changes, so a failed allocation leaves the old
    // size and buffer in step.
    try {
        // One byte more, so a received datagram can always be read as text.
        m_receiveBuffer.assign(size_t(size) + 1, 0);
    } catch (const std::bad_alloc &) {
        return SetErrorCode(200);
    }
    m_maxPacketSize = size;
    return 0;
}

void UDPPort::SetAcceptData(bool on)
{
    m_acceptData = on;
    if (m_fd < 0)
        return;
    // A level-triggered notifier would fire without end for datagrams nobody reads: stop
    // watching for reads while they are not accepted.
    if (on) {
        // Inside the read loop, nothing more is flagged: the loop tests m_acceptData before each
        // datagram and goes on reading by itself.
        if (!m_receiving)
            SetPendingReadable();
        SetEventMask(EventMask() | kSocketReadable);
    } else {
        SetEventMask(EventMask() & ~kSocketReadable);
    }
}

int UDPPort::SendToAddress(
    const uint8_t *bytes, int length, const SocketAddress &to, bool connected)
{
    ssize_t sent;
    // A send interrupted by a signal is retried; any other failure becomes the error code.
    do {
        if (connected) {
            sent = ::send(m_fd, bytes, size_t(length), 0);
        } else {
            // An IPv4 target becomes v4-mapped on an IPv6 socket.
            const SocketAddress target = to.ForFamily(UseIPv6() ? AF_INET6 : AF_INET);
            sent = ::sendto(m_fd, bytes, size_t(length), 0,
                reinterpret_cast<const sockaddr *>(&target.storage), target.length);
        }
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return SetErrorCode(errno);
    return 0;
}

int UDPPort::Send(const uint8_t *bytes, int length)
{
    if (m_fd < 0)
        return SetError(109, "The control must be Active for this operation.");
    // An empty or negative length sends nothing and succeeds.
    if (length <= 0)
        return 0;
    if (m_remotePort == 0)
        return SetError(
            116, "RemotePort can't be zero. Please specify a valid service port number.");
    // A connected socket already has its peer, so only unconnected sends need a remote address.
    if (!m_useConnection && !m_remoteAddress.IsSet())
        return SetErrorCode(EDESTADDRREQ);
    SocketAddress to = m_remoteAddress;
    to.SetPort(m_remotePort);
    const int rc = SendToAddress(bytes, length, to, m_useConnection);
    // Only our own requests restart the clock: answers to whoever wrote to us (SendTo) must not
    // let a stranger keep a blocking request waiting.
    if (rc == 0)
        RestartTimerAfterTraffic();
    return rc;
}

int UDPPort::SendTo(const uint8_t *bytes, int length, const char *host, int port)
{
    if (m_fd < 0)
        return SetError(109, "The control must be Active for this operation.");
    if (length <= 0)
        return 0;
    if (port <= 0 || port > 65535)
        return SetError(
            116, "RemotePort can't be zero. Please specify a valid service port number.");
    SocketAddress to;
    // The sender's text is numeric; never send an answer to a name looked up anew.
    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *result = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
        return SetErrorCode(EDESTADDRREQ);
    to = SocketAddress::FromSockaddr(result->ai_addr, result->ai_addrlen);
    freeaddrinfo(result);
    // An IPv6 target cannot be reached from an IPv4 socket. An IPv4 target on an IPv6 socket is
    // mapped in SendToAddress.
    if (to.Family() == AF_INET6 && !UseIPv6())
        return SetErrorCode(EAFNOSUPPORT);
    to.SetPort(port);
    return SendToAddress(bytes, length, to, false);
}

int UDPPort::Receive(bool draining)
{
    // A drain reads up to kMaxDatagramsDrained, a blocking wait reads 1, and a normal pass reads
    // up to kMaxDatagramsPerPass. The bound keeps one pass from running without end while
    // datagrams keep arriving.
    const int limit = draining ? kMaxDatagramsDrained : InBlockingWait() ? 1 : kMaxDatagramsPerPass;
    // The conditions are checked again before each datagram, because DataIn may turn off
    // AcceptData.
    for (int count = 0; count < limit && m_acceptData && m_fd >= 0;) {
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        uint8_t *buffer = m_receiveBuffer.data();
        const size_t capacity = size_t(m_maxPacketSize);
        // MSG_TRUNC makes the kernel report a datagram's full length even when it was cut.
        const ssize_t n = m_useConnection ? ::recv(m_fd, buffer, capacity, MSG_TRUNC)
                                          : ::recvfrom(m_fd, buffer, capacity, MSG_TRUNC,
                                              reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0) {
            const int error = errno;
            // An interrupted read is retried and does not count toward the limit.
            if (error == EINTR)
                continue;
            // EAGAIN means the queue is empty; the others end the pass quietly.
            if (error == EAGAIN || error == EWOULDBLOCK || error == ENOTSOCK || error == EBADF)
                break;
            // ECONNREFUSED or ECONNRESET here reports an earlier send that the peer refused, not a
            // read fault.
            const bool unreachable = error == ECONNREFUSED || error == ECONNRESET;
            FireError(error,
                unreachable ? "Destination unreachable (service unavailable?)."
                            : "Winsock error in recv()");
            break;
        }
        // A zero-length datagram ends the pass without being delivered.
        if (n == 0)
            break;
        ++count;

        std::string source;
        int sourcePort;
        if (m_useConnection) {
            source = GetRemoteHost();
            sourcePort = m_remotePort;
        } else {
            const SocketAddress sender
                = SocketAddress::FromSockaddr(reinterpret_cast<sockaddr *>(&from), fromLength);
            source = sender.Text();
            sourcePort = sender.Port();
        }
        // With MSG_TRUNC, n is the datagram's full length. A longer datagram is reported with its
        // first capacity bytes and counted, and the loop then moves on to the next one.
        if (size_t(n) > capacity) {
            buffer[capacity] = 0;
            BadDatagram(buffer, int(capacity), source.c_str(), sourcePort, EMSGSIZE,
                SystemErrorText(EMSGSIZE).c_str());
            continue;
        }
        buffer[n] = 0;
        const int rc = DataIn(buffer, int(n), source.c_str(), sourcePort);
        // A nonzero result from DataIn stops the loop and is returned as is.
        if (rc != 0)
            return rc;
    }
    return 0;
}

int UDPPort::DataIn(const uint8_t *, int, const char *, int)
{
    return 0;
}

void UDPPort::BadDatagram(const uint8_t *, int, const char *, int, int code, const char *text)
{
    FireError(code, text);
}

void UDPPort::SocketNotify(int id, int fd, int code)
{
    if (id != kNotificationId || fd != m_fd)
        return;
    // The upper 16 bits can carry a system error, so only the low bits pick the event.
    switch (code & 0xffff) {
    case kSocketReadable:
        // The m_receiving check stops a nested pass, such as a blocking wait started by a handler,
        // from re-entering the read loop.
        if (m_acceptData && !m_receiving) {
            m_receiving = true;
            Receive(false);
            m_receiving = false;
            // Performs a Close that a handler asked for during the loop, now that no read is in
            // progress.
            if (m_closePending) {
                m_closePending = false;
                Close();
            }
        }
        break;
    case kSocketWritable:
        FireReadyToSend();
        break;
    default:
        break;
    }
}

bool UDPPort::AddressTextsMatch(const std::string &a, const std::string &b)
{
    const std::string &shorter = a.size() <= b.size() ? a : b;
    const std::string &longer = a.size() <= b.size() ? b : a;
    if (longer.compare(0, shorter.size(), shorter) != 0)
        return false;
    return longer.size() == shorter.size() || longer[shorter.size()] == '%';
}

int UDPPort::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    auto is = [name](const char *setting) { return EqualsNoCase(name, setting); };
    // An integer setting with its own setter, which may refuse the value.
    auto integer = [&](int current, auto setter) {
        if (value)
            return (this->*setter)(ParseDecimal32(value));
        FormatDecimal(current, answer);
        return 0;
    };
    auto flag = [&](bool current) {
        answer.Assign(current ? "True" : "False");
        return 0;
    };

    if (is("UseConnection"))
        return value ? SetUseConnection(ParseFlag(value)) : flag(m_useConnection);
    if (is("ShareLocalPort")) {
        if (!value)
            return flag(m_shareLocalPort);
        // No check on the open state: the flag takes effect at the next Open.
        m_shareLocalPort = ParseFlag(value);
        return 0;
    }
    if (is("MaxPacketSize"))
        return integer(m_maxPacketSize, &UDPPort::SetMaxPacketSize);
    if (is("QOSFlags"))
        return integer(QosFlags(), &UDPPort::SetQosFlags);
    // Read-only: a value is ignored and the call still succeeds.
    if (is("SocketHandle")) {
        if (!value)
            FormatDecimal(m_fd, answer);
        return 0;
    }
    if (is("InBufferSize"))
        return integer(InBufferSize(), &UDPPort::SetInBufferSize);
    if (is("OutBufferSize"))
        return integer(OutBufferSize(), &UDPPort::SetOutBufferSize);
    if (is("TimeToLive") || is("TTL"))
        return integer(TimeToLive(), &UDPPort::SetTimeToLive);
    // Names not handled here pass to SocketBase.
    return SocketBase::HandleConfig(name, value, answer);
}

} // namespace snmp
