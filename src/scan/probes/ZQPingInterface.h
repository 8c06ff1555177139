#pragma once

#include "platform/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class ZQPingInterfaceDelegate;

// The scan engine's ICMPv4 echo endpoint: one socket for its whole life, pointed at one target
// after another. It sends echoes and sorts every datagram that arrives into replies to the
// current echo and everything else; time-outs and results are its clients' business.
//
// Linux gives an unprivileged ICMP datagram socket the bare ICMP message, stamps the socket's
// own identifier on every echo and reports ICMP errors only through the error queue. This
// class hides all three: datagrams reach the delegate with an IPv4 header in front, each target
// still has its own identifier (the socket's identifier stays fixed, and replies are traced
// back to the identifier of their target by sequence number), and a time-exceeded or
// unreachable error arrives as the ICMP message the router sent. Where ping sockets are not
// allowed and the process has CAP_NET_RAW, a raw socket is used instead.
class ZQPingInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQPingInterface)

public:
    enum class Backend
    {
        None,
        Datagram,
        Raw
    };

    // initWithoutTarget: identifier 0, sequence 0, no socket.
    explicit ZQPingInterface(QObject *parent = nullptr);
    ~ZQPingInterface() override;

    // The start by host name or socket address: exactly one of the two (else no interface),
    // with a random identifier. start() takes the address, or resolves the name without
    // blocking and takes its first IPv4 address; then it opens the socket and tells the
    // delegate zqPingInterfaceDidStartWithAddress. A name without an IPv4 address fails with
    // host-resolution error 1, a failed resolution with error 2 (and the resolver's failure
    // number), an address of another family with POSIX error 43.
    static std::unique_ptr<ZQPingInterface> initWithHostNameAndAddress(
        const QString &hostName, const QByteArray &address);
    static std::unique_ptr<ZQPingInterface> zqPingInterfaceWithHostName(const QString &hostName);
    static std::unique_ptr<ZQPingInterface> zqPingInterfaceWithHostAddress(
        const QByteArray &address);
    void start();
    QString hostName() const { return m_hostName; }

    // Opens the socket on the current thread's event loop. False, after telling the delegate,
    // when no ICMP socket can be had.
    bool setupSocket();
    // Null when this process can open an ICMP socket (ping or raw); otherwise why not, with
    // what to tell the user under NSLocalizedDescription (socketFailureText()). Opens a socket
    // and closes it again.
    static platform::Error pingPermissionError();
    // Whether a failure to open an ICMP socket is the kernel refusing it to this user (EPERM,
    // EACCES), which a setting can change; anything else (EMFILE, ENOBUFS) is no refusal.
    static bool isPermissionRefusal(const platform::Error &error);
    // What a user can do so that the program may ping: the sysctl for their group, or the
    // capability on this program's binary.
    static QString howToAllowPing();
    // What the user is told when no ICMP socket opens: how to allow ping for a refusal, else
    // what failed.
    static QString socketFailureText(const platform::Error &error);
    void setSocketTTLValue(int ttl);
    void setSocketTTLValue(int ttl, quint16 identifier, quint16 nextSequenceNumber);
    // New target and a new random identifier; answers the identifier as decimal text.
    QString reuseSocketWithNewTarget(const QString &ip);
    // One echo to the target; without data the 56-byte default payload. The sequence number
    // advances whether or not the echo left.
    void sendPingWithData(const std::optional<QByteArray> &data = std::nullopt);
    // Closes the socket and drops a running name resolution; a target that came from a host
    // name is forgotten with it.
    void stop();

    static int icmpHeaderOffsetInPacket(const QByteArray &packet);
    // The ICMP message of a datagram (header included); empty when there is none.
    static QByteArray icmpInPacket(const QByteArray &packet);

    quint16 identifier() const { return m_identifier; }
    // For a client that hands out identifiers itself (the sweep keeps them unique).
    void setIdentifier(quint16 identifier) { m_identifier = identifier; }
    quint16 nextSequenceNumber() const { return m_nextSequenceNumber; }
    void setNextSequenceNumber(quint16 sequence) { m_nextSequenceNumber = sequence; }
    int ttl() const { return m_ttl; }
    // The target as a 16-byte IPv4 socket address; empty without a target.
    QByteArray hostAddress() const { return m_hostAddress; }
    void setHostAddress(const QByteArray &address) { m_hostAddress = address; }
    ZQPingInterfaceDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQPingInterfaceDelegate *delegate) { m_delegate = delegate; }
    Backend backend() const { return m_backend; }

    // Tests replace how sockets are opened (type SOCK_DGRAM or SOCK_RAW; -1 and errno to
    // refuse). An empty function restores the system's.
    using SocketOpener = std::function<int(int type)>;
    static void setSocketOpenerForTesting(SocketOpener opener);

    // The 16-byte IPv4 socket address for dotted text; empty for empty or unparsable text.
    static QByteArray stringToSockaddrIn(const QString &ip, quint16 port = 0);

private:
    // A ping socket, else a raw one; -1 with the refusal when neither opens.
    static int openSocket(Backend *backend, platform::Error *refusal);
    void startWithHostAddress();
    void hostNameResolved(int gaiFailure, const QByteArray &address);
    void readData();
    // One entry of the error queue as the datagram the router sent; false when it is empty.
    bool takeQueuedError(QByteArray *datagram, QString *sender);
    void deliver(const QByteArray &datagram, const QString &sender);
    void didFailWithError(const platform::Error &error);
    QByteArray toClientIdentifiers(QByteArray icmpMessage) const;

    int m_fd = -1;
    Backend m_backend = Backend::None;
    std::unique_ptr<QSocketNotifier> m_notifier;
    ZQPingInterfaceDelegate *m_delegate = nullptr;
    QByteArray m_hostAddress;
    QString m_hostName;
    quint64 m_resolution = 0; // the running name resolution; stop() moves it on
    quint16 m_identifier = 0;
    quint16 m_socketIdentifier = 0; // what the kernel puts on the wire (datagram sockets)
    quint16 m_nextSequenceNumber = 0;
    int m_ttl = 0;
    // <sequence number, identifier of the target it went to, plus bit 16 once sent>
    std::vector<quint32> m_identifierOfSequence;
};
