#pragma once

#include "snmp/ComponentBase.h"

#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace snmp {

// Readiness codes that a socket pass hands to SocketNotify. A failed connect or a failed
// select carries the system error in the upper 16 bits.
enum SocketEventCode : int
{
    kSocketReadable = 1,
    kSocketWritable = 2,
    kSocketAcceptable = 8,
    kSocketConnected = 16,
    kSocketFailed = 32,
};

// Owns one descriptor and closes it when destroyed, unless released first.
class DescriptorHolder
{
public:
    explicit DescriptorHolder(int fd = -1)
        : m_fd(fd)
    { }
    ~DescriptorHolder();
    DescriptorHolder(const DescriptorHolder &) = delete;
    DescriptorHolder &operator=(const DescriptorHolder &) = delete;

    int Get() const { return m_fd; }
    int Release();

private:
    int m_fd;
};

// An address the engine talks to or binds: IPv4 or IPv6 (with its scope), or none.
struct SocketAddress
{
    sockaddr_storage storage {};
    socklen_t length = 0;

    bool IsSet() const { return length != 0; }
    int Family() const { return IsSet() ? storage.ss_family : AF_UNSPEC; }
    int Port() const;
    void SetPort(int port);
    // Numeric text: IPv4 dotted, IPv6 numeric with "%scope" when scoped. A v4-mapped IPv6
    // address reads as its IPv4 form, so a reply on an IPv6 socket matches an IPv4 remote.
    std::string Text() const;
    // The form a socket of `family` accepts: IPv4 becomes v4-mapped on an IPv6 socket.
    SocketAddress ForFamily(int family) const;
    static SocketAddress FromSockaddr(const sockaddr *sa, socklen_t len);
    static SocketAddress IPv4(in_addr_t networkOrder);
};

// Lowest layer of the engine's network side: one socket descriptor, the error texts of system
// failures, host-name resolution, the time-out clock, and the poll pass that turns readiness
// into SocketNotify calls. Nothing here runs on its own: every pass is made by a caller (a
// blocking request's wait, doEvents, or the host's socket notifier in asynchronous mode).
class SocketBase : public ComponentBase
{
public:
    SocketBase();
    ~SocketBase() override;

    int HandleConfig(const char *name, const char *value, InlineBuffer &answer) override;

    // 200 and 301 have fixed texts; any other code, when no text is set yet, is described as
    // "[code] " followed by the system's text for that error number.
    int SetErrorCode(int code);
    static std::string SystemErrorText(int code);

    // Resolution with getaddrinfo. IPv6 names may carry "%interface" for the scope; an empty
    // name yields the unspecified address. Failures return EADDRNOTAVAIL (or ENXIO for an
    // unknown interface) and leave the resolver's own text in *errorText when given.
    static int ResolveIPv4(const char *name, SocketAddress &out, std::string *errorText = nullptr);
    static int ResolveIPv6(const char *name, SocketAddress &out, std::string *errorText = nullptr);
    int ResolveHost(const char *name, SocketAddress &out);

    // The bound address when open, else the configured one, else the computer's host name.
    virtual std::string GetLocalHost();
    virtual int SetLocalHost(const char *host);
    // The local address as text for a v1 trap's agent address.
    std::string LocalAddressText();

    int InBufferSize() const { return m_inBufferSize; }
    int OutBufferSize() const { return m_outBufferSize; }
    int QosFlags() const { return m_qosFlags; }
    int TimeToLive() const { return m_timeToLive; }
    int SetInBufferSize(int size);
    int SetOutBufferSize(int size);
    int SetQosFlags(int flags);
    int SetTimeToLive(int ttl);

    // Timeout in the caller's unit: seconds unless TimeoutInMilliseconds. Setting it clears a
    // running deadline.
    int GetTimeout() const;
    void SetTimeout(int value);
    int64_t TimeoutMillis() const { return m_timeoutMillis; }
    bool TimeoutInMilliseconds() const { return m_timeoutInMilliseconds; }
    bool AbsoluteTimeout() const { return m_absoluteTimeout; }
    // Deadline = now + time-out, or none when the time-out is 0.
    void StartTimer();
    void ClearDeadline() { m_deadline = 0; }
    // Traffic that belongs to the running request moves the deadline, unless AbsoluteTimeout.
    void RestartTimerAfterTraffic();
    static int64_t NowMillis();

    // One wait step of a blocking request: 1 to go on waiting, 0 to stop with "Timeout." or
    // "Interrupted." set.
    virtual int Wait(int millis);
    // Ends the current wait at its next step.
    void Interrupt() { m_interrupted = true; }

    // One pass over the socket: waits up to `millis` for readiness and notifies it. 0, or -1
    // when poll fails.
    int RunSocketLoop(int millis, int id);
    // The pass the host makes when its notifier fires.
    int RunSocketLoopNoWait() { return RunSocketLoop(0, m_registeredId); }
    // doEvents: one pass of SelectWaitMillis.
    int DoEvents() { return RunSocketLoop(m_selectWaitMillis, m_registeredId); }

    // Asynchronous notification: the host watches the socket (registration through the host
    // hooks below) and calls RunSocketLoopNoWait when it becomes ready.
    void SetAsyncNotification(bool on);
    bool AsyncNotification() const { return m_asyncNotification; }

    // True while a blocking wait runs its passes: the read loop then takes one datagram per
    // pass, so the waiting request sees its reply before anything queued behind it is read.
    bool InBlockingWait() const { return m_inBlockingWait; }

    int Descriptor() const { return m_fd; }
    bool UseIPv6() const { return m_useIPv6; }
    int SelectWaitMillis() const { return m_selectWaitMillis; }
    int EventMask() const { return m_eventMask; }

protected:
    // Records the descriptor with its notification id and event mask, makes it non-blocking
    // and, in asynchronous mode, moves the host's registration to it. A descriptor of -1
    // removes the registration.
    void Attach(int fd, int id, int mask);
    // Changes the event mask of the attached descriptor and tells the host.
    void SetEventMask(int mask);
    void SetPendingReadable() { m_pendingReadable = true; }
    // Applies the buffer sizes, type of service and time to live to the open socket.
    int ApplySocketOptions();
    virtual void OnUseIPv6Changed() { }

    // Readiness of the attached descriptor (codes above).
    virtual void SocketNotify(int id, int fd, int code);
    // Host hooks: wait (the host may pump its own events and change the remaining wait;
    // -1 interrupts), start or change notification (the host keeps or replaces `handle`),
    // stop notification.
    virtual int HostWait(int &millis);
    virtual void HostRegister(int fd, int mask, intptr_t &handle);
    virtual void HostUnregister(intptr_t handle);
    // Events the socket layer raises.
    virtual void FireError(int code, const char *text);
    virtual void FireReadyToSend();

    int m_fd = -1;
    SocketAddress m_localAddress; // configured LocalHost, unset = any

private:
    void Register();
    void Unregister();

    bool m_useIPv6 = false;
    int64_t m_timeoutMillis = 0;
    bool m_timeoutInMilliseconds = false;
    bool m_absoluteTimeout = false;
    int64_t m_deadline = 0; // on NowMillis's clock; 0 = none
    bool m_interrupted = false;
    bool m_inBlockingWait = false;

    bool m_asyncNotification = false;
    intptr_t m_hostHandle = 0;
    int m_registeredFd = -1;
    int m_registeredId = 0;
    int m_eventMask = 0;
    bool m_pendingReadable = false;

    int m_inBufferSize = 65536;
    int m_outBufferSize = 65536;
    int m_qosFlags = 0;
    int m_timeToLive = 0; // 0 = the system's default
    int m_selectWaitMillis = 20;
    bool m_ignoreExternalEvents = false;
    std::string m_kerberosSpn;
    std::string m_recordToFile;
};

} // namespace snmp
