#pragma once

#include "platform/Error.h"
#include "scan/ping/ZQPingSummary.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include <QHash>
#include <QObject>
#include <QPointer>

class QTimer;
class ZQPing;
namespace platform {
class SerialQueue;
}

// Events of a pinger, always delivered on the main thread with copies of the echo records.
class ZQPingDelegate
{
public:
    virtual ~ZQPingDelegate() = default;
    virtual void pingDidFailWithError(ZQPing *, const platform::Error &) { }
    virtual void pingDidSendPingWithSummary(ZQPing *, const ZQPingSummary &) { }
    virtual void pingDidFailToSendPingWithSummary(
        ZQPing *, const ZQPingSummary &, const platform::Error &)
    { }
    virtual void pingDidTimeoutWithSummary(ZQPing *, const ZQPingSummary &) { }
    virtual void pingDidReceiveReplyWithSummary(ZQPing *, const ZQPingSummary &) { }
    virtual void pingDidReceiveUnexpectedReplyWithSummary(ZQPing *, const ZQPingSummary &) { }
};

// Pings one host continuously: resolves it once on a set-up queue, opens an ICMP or ICMPv6
// socket, then sends an echo every `pingPeriod` seconds from a send thread while a listen
// thread reads the replies. Each echo is tracked by its sequence number; time-outs run as
// timers on the main thread. Lives on the main thread.
class ZQPing : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPing)

public:
    using SetupCompletion = std::function<void(bool success, const platform::Error &error)>;

    explicit ZQPing(QObject *parent = nullptr);
    ~ZQPing() override;

    // A timer may carry its own callback under this property (a TimeoutCallback);
    // invokeTimeoutCallback runs it, and does nothing for a timer without one.
    using TimeoutCallback = std::function<void()>;
    static constexpr const char *kTimeoutCallbackProperty = "zqTimeoutCallback";
    static void invokeTimeoutCallback(const QTimer *timer);

    QString host() const;
    void setHost(const QString &host);
    ZQPingDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPingDelegate *delegate) { m_delegate = delegate; }
    bool debug() const { return m_debug; }
    void setDebug(bool debug) { m_debug = debug; }

    // Each setter is refused while pinging (the old value stays in force).
    double timeout() const;
    void setTimeout(double seconds);
    double pingPeriod() const;
    void setPingPeriod(double seconds);
    quint64 ttl() const;
    void setTtl(quint64 ttl);
    quint64 payloadSize() const;
    void setPayloadSize(quint64 size);

    quint16 identifier() const { return m_identifier; }
    quint64 nextSequenceNumber() const;
    QString hostAddressString() const;
    bool isReady() const;
    bool isPinging() const;
    bool isStopped() const;

    // Resolves the host and opens the socket; the completion runs on the main thread.
    void setupWithBlock(SetupCompletion completion);
    void startPinging();
    // Ends pinging: wakes and joins both threads, then closes the socket. Safe to repeat.
    void stop();

    // The echo request on the wire for a sequence number (tests read it).
    QByteArray echoRequest(quint16 sequence) const;
    static quint16 checksum(const quint8 *data, size_t length);

private:
    void sendLoop();
    void listenLoop();
    void sendPing();
    void listenOnce(const quint8 *data, size_t length, const sockaddr_storage &from);
    void startTimeoutTimer(quint16 key, quint64 sequence);
    void cancelTimeoutTimer(quint16 key);
    void timeoutFired(quint16 key, quint64 sequence);
    void stopLocked(std::unique_lock<std::mutex> &lock);
    // False for events of a run that has been stopped since.
    bool isCurrent(quint64 generation) const;
    template<typename Fn> void toMain(Fn fn);
    // The tunables cannot change while the pinger runs.
    template<typename T> void setTunable(T &field, T value, const char *name);

    ZQPingDelegate *m_delegate = nullptr; // non-owning
    bool m_debug = false;
    const quint16 m_identifier;

    mutable std::mutex m_mutex; // guards everything below
    QString m_host;
    double m_timeout = 0;
    double m_pingPeriod = 0;
    quint64 m_ttl = 0;
    quint64 m_payloadSize = 0;
    quint64 m_nextSequenceNumber = 0;
    sockaddr_storage m_hostAddress {};
    socklen_t m_hostAddressLength = 0;
    QString m_hostAddressString;
    int m_socket = -1;
    int m_wakeFd = -1; // eventfd that wakes the listen thread at stop
    bool m_rawSocket = false; // raw sockets keep the IPv4 header and our identifier
    quint16 m_wireIdentifier = 0; // the identifier replies carry
    QHash<quint16, ZQPingSummary> m_pendingPings;
    QHash<quint16, QTimer *> m_timeoutTimers; // touched on the main thread only
    bool m_isReady = false;
    bool m_isPinging = false;
    bool m_isStopped = true;
    quint64 m_generation = 0; // bumped by stop, so late events of an old run are dropped
    std::condition_variable m_sendWake;
    std::thread m_sendThread;
    std::thread m_listenThread;
    std::unique_ptr<platform::SerialQueue> m_setupQueue;
};

Q_DECLARE_METATYPE(ZQPing::TimeoutCallback)
