// The ICMP echo endpoint against the lab's real kernels, on both socket kinds, and the gateway
// probe built on it.
#include "lab/Lab.h"
#include "scan/probes/IcmpPacket.h"
#include "scan/probes/ZQGatewayDetector.h"
#include "scan/probes/ZQPingInterface.h"
#include "scan/probes/ZQPingInterfaceDelegate.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QtTest>

namespace icmp = probes::icmp;
using lab::Lab;

namespace {

// One delegate callback as recorded: the datagram as the interface passed it on, the sender's
// address as text, and whether it came through the ping-response callback (valid) or the
// unexpected-packet one.
struct Received
{
    QByteArray datagram;
    QString sender;
    bool valid = false;
};

// Delegate that appends every callback to a list and does nothing else, so tests can poll the
// lists with the QTRY macros while the event loop delivers packets, and arrival order is kept.
class Recorder : public ZQPingInterfaceDelegate
{
public:
    // Both receive callbacks land here, told apart only by valid, so find can search expected and
    // unexpected packets alike.
    QList<Received> received;
    QList<QByteArray> sent;
    QList<platform::Error> sendErrors;
    QList<platform::Error> failures;
    QList<QByteArray> started;

    void zqPingInterfaceDidFailWithError(ZQPingInterface *, const platform::Error &e) override
    {
        failures.append(e);
    }
    void zqPingInterfaceDidStartWithAddress(ZQPingInterface *, const QByteArray &a) override
    {
        started.append(a);
    }
    void zqPingInterfaceDidSendPacket(ZQPingInterface *, const QByteArray &p) override
    {
        sent.append(p);
    }
    void zqPingInterfaceDidFailToSendPacket(
        ZQPingInterface *, const QByteArray &, const platform::Error &e) override
    {
        sendErrors.append(e);
    }
    void zqPingInterfaceDidReceivePingResponsePacket(
        ZQPingInterface *, const QByteArray &d, const QString &s) override
    {
        received.append({ d, s, true });
    }
    void zqPingInterfaceDidReceiveUnexpectedPacket(
        ZQPingInterface *, const QByteArray &d, const QString &s) override
    {
        received.append({ d, s, false });
    }

    // The first datagram from sender whose ICMP message has this type.
    std::optional<Received> find(const QString &sender, quint8 type) const
    {
        for (const Received &r : received) {
            // icmpInPacket skips any IP header in front; an empty result means no ICMP message
            // could be located, and the check below skips it before reading the type byte.
            const QByteArray m = ZQPingInterface::icmpInPacket(r.datagram);
            if (r.sender == sender && !m.isEmpty() && quint8(m[0]) == type)
                return r;
        }
        return std::nullopt;
    }
};

// Opener for the "raw" backend: the ping (datagram) socket is refused with EACCES, as by a kernel
// that does not allow this group to ping, so the interface has to fall back; any other type is
// opened for real, non-blocking and close-on-exec.
int refuseDatagramSockets(int type)
{
    if (type == SOCK_DGRAM) {
        errno = EACCES;
        return -1;
    }
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// errno for the ping socket and for the raw one, as the kernel sets them.
int g_datagramError = EACCES;
int g_rawError = EACCES;
// Opener that fails every socket, taking errno from the globals by socket kind, so each data row
// picks what the ping socket and the raw socket report.
int failEverySocket(int type)
{
    errno = type == SOCK_DGRAM ? g_datagramError : g_rawError;
    return -1;
}

} // namespace

class TestZQPingInterface : public QObject
{
    Q_OBJECT

private:
    // Any backend name other than "raw" installs an empty SocketOpener, which leaves the interface
    // opening its sockets the default way.
    void useBackend(const QString &backend)
    {
        ZQPingInterface::setSocketOpenerForTesting(backend == QLatin1String("raw")
                ? refuseDatagramSockets
                : ZQPingInterface::SocketOpener());
    }

private slots:
    // Runs after every test function, so an opener installed by one test never reaches the next.
    void cleanup() { ZQPingInterface::setSocketOpenerForTesting({}); }

    // Columns: the ping socket's errno, the raw socket's errno, the code the single failure must
    // carry, and whether it counts as a refusal. Per the rows, a refused ping socket defers to the
    // raw socket's error (EACCES then EMFILE reports EMFILE, with no advice), while another error
    // from the ping socket is reported itself (ENOBUFS wins over EPERM).
    void noSocketIsAClearError_data()
    {
        QTest::addColumn<int>("datagramError");
        QTest::addColumn<int>("rawError");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("refusal"); // told how to allow ping
        QTest::newRow("group not allowed, no capability") << EACCES << EPERM << EPERM << true;
        QTest::newRow("both refused") << EACCES << EACCES << EACCES << true;
        QTest::newRow("no descriptor left") << EMFILE << EMFILE << EMFILE << false;
        QTest::newRow("no buffer space") << ENOBUFS << EPERM << ENOBUFS << false;
        QTest::newRow("refused, then no descriptor for the raw socket")
            << EACCES << EMFILE << EMFILE << false;
    }

    // Only a socket the kernel refuses to this user is "not permitted", with the advice on
    // allowing it; any other failure says what failed.
    void noSocketIsAClearError()
    {
        QFETCH(int, datagramError);
        QFETCH(int, rawError);
        QFETCH(int, reported);
        QFETCH(bool, refusal);
        g_datagramError = datagramError;
        g_rawError = rawError;
        ZQPingInterface::setSocketOpenerForTesting(failEverySocket);
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        // Failure shows both ways: setupSocket returns false and the delegate hears exactly one
        // error, with no backend chosen.
        QVERIFY(!ping.setupSocket());
        QCOMPARE(ping.backend(), ZQPingInterface::Backend::None);
        QCOMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures.first().code, reported);
        QCOMPARE(ZQPingInterface::isPermissionRefusal(recorder.failures.first()), refusal);
        const QString text = recorder.failures.first()
                                 .userInfo.value(QStringLiteral("NSLocalizedDescription"))
                                 .toString();
        QCOMPARE(text.contains(QLatin1String("ping_group_range")), refusal);
        QCOMPARE(text.contains(QLatin1String("CAP_NET_RAW")), refusal);
        // Non-refusals must name the failure: the description contains the C library's text for
        // the reported code.
        if (!refusal)
            QVERIFY2(
                text.contains(QString::fromLocal8Bit(std::strerror(reported))), qPrintable(text));
        // With the same opener installed, pingPermissionError must give the same code and the same
        // userInfo as the failure setupSocket reported.
        const platform::Error asked = ZQPingInterface::pingPermissionError();
        QCOMPARE(asked.code, reported);
        QCOMPARE(asked.userInfo, recorder.failures.first().userInfo);
    }

    void sendWithoutSocketFailsAndStillCounts()
    {
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        ping.reuseSocketWithNewTarget(QStringLiteral("198.51.100.1"));
        // Sending with no socket fails to the delegate with EBADF, yet the sequence number still
        // steps from 0 to 1: a failed send uses up its number.
        ping.sendPingWithData();
        QCOMPARE(recorder.sendErrors.size(), 1);
        QCOMPARE(recorder.sendErrors.first().code, EBADF);
        QCOMPARE(ping.nextSequenceNumber(), quint16(1));
    }

    void startTakesExactlyOneOfNameAndAddress()
    {
        const QByteArray address
            = ZQPingInterface::stringToSockaddrIn(QStringLiteral("198.51.100.1"));
        // Neither a name nor an address, or both at once, yields no interface; each
        // single-argument factory keeps only what it was given.
        QVERIFY(!ZQPingInterface::initWithHostNameAndAddress({}, {}));
        QVERIFY(!ZQPingInterface::initWithHostNameAndAddress(QStringLiteral("router"), address));
        auto byName = ZQPingInterface::zqPingInterfaceWithHostName(QStringLiteral("router"));
        QVERIFY(byName);
        QCOMPARE(byName->hostName(), QStringLiteral("router"));
        QVERIFY(byName->hostAddress().isEmpty());
        auto byAddress = ZQPingInterface::zqPingInterfaceWithHostAddress(address);
        QVERIFY(byAddress);
        QCOMPARE(byAddress->hostAddress(), address);
        // Sets TTL, identifier and next sequence number in one call; each must read back
        // unchanged.
        byAddress->setSocketTTLValue(7, 0x1234, 99);
        QCOMPARE(byAddress->ttl(), 7);
        QCOMPARE(byAddress->identifier(), quint16(0x1234));
        QCOMPARE(byAddress->nextSequenceNumber(), quint16(99));
    }

    // Started by name (resolved off the event loop) or by socket address, the interface
    // echoes the router; a target that came from a name is forgotten on stop.
    void startedInterfaceEchoesTheRouter_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("by name") << true;
        QTest::newRow("by address") << false;
    }
    void startedInterfaceEchoesTheRouter()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(bool, byName);
        // In both rows the started callback must carry the router's socket address in the exact
        // bytes stringToSockaddrIn builds, so a resolved name ends up identical to a given
        // address.
        const QByteArray router = ZQPingInterface::stringToSockaddrIn(Lab::gatewayIp());
        auto ping = byName ? ZQPingInterface::zqPingInterfaceWithHostName(Lab::gatewayIp())
                           : ZQPingInterface::zqPingInterfaceWithHostAddress(router);
        Recorder recorder;
        ping->setDelegate(&recorder);
        ping->start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.started.size(), 1, 5000);
        QCOMPARE(recorder.started.first(), router);
        QVERIFY(recorder.failures.isEmpty());
        ping->sendPingWithData();
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.find(Lab::gatewayIp(), icmp::kEchoReply).has_value(), 5000);
        QVERIFY(recorder.find(Lab::gatewayIp(), icmp::kEchoReply)->valid);
        ping->stop();
        // After stop, an interface started by name has cleared its address, one started by address
        // keeps it.
        QCOMPARE(ping->hostAddress().isEmpty(), byName);
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        sockaddr_in6 v6 {};
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        // "::1" has only an IPv6 address, so the lookup finds no IPv4 one; codes 1 and 2 are
        // checked as given in the host-resolution domain.
        QTest::newRow("a name with no IPv4 address")
            << QStringLiteral("::1") << QByteArray() << platform::Error::HostResolutionDomain << 1;
        QTest::newRow("a name the resolver does not know")
            << QStringLiteral("no-such-host.invalid") << QByteArray()
            << platform::Error::HostResolutionDomain << 2;
        // A sockaddr_in6 given as the address is refused with EPROTONOSUPPORT in the POSIX domain
        // rather than sent.
        QTest::newRow("an IPv6 socket address")
            << QString() << QByteArray(reinterpret_cast<const char *>(&v6), int(sizeof v6))
            << platform::Error::PosixDomain << EPROTONOSUPPORT;
    }
    void startFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, address);
        QFETCH(QString, domain);
        QFETCH(int, code);
        auto ping = ZQPingInterface::initWithHostNameAndAddress(name, address);
        QVERIFY(ping);
        Recorder recorder;
        ping->setDelegate(&recorder);
        ping->start();
        // Up to 10 s, since a failed lookup can take that long; the started callback must stay
        // silent on any failure.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.failures.size(), 1, 10000);
        QCOMPARE(recorder.failures.first().domain, domain);
        QCOMPARE(recorder.failures.first().code, code);
        // Only the unknown-name row must also carry the non-zero status of the failed getaddrinfo
        // call.
        if (code == 2)
            QVERIFY(recorder.failures.first()
                        .userInfo.value(platform::Error::GetAddrInfoFailureKey)
                        .toInt()
                != 0);
        QVERIFY(recorder.started.isEmpty());
    }

    void sequenceWraps()
    {
        ZQPingInterface ping;
        // No socket, so the send fails, but the quint16 counter still steps: 65535 wraps to 0.
        ping.setNextSequenceNumber(65535);
        ping.sendPingWithData();
        QCOMPARE(ping.nextSequenceNumber(), quint16(0));
    }

    void backends_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("ping socket") << QStringLiteral("datagram");
        QTest::newRow("raw socket") << QStringLiteral("raw");
    }

    // Reuses the backend rows so the test runs once on a ping socket and once on a raw socket.
    void echoToTheRouterIsAValidReply_data() { backends_data(); }
    void echoToTheRouterIsAValidReply()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(QString, backend);
        useBackend(backend);
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        QVERIFY(ping.setupSocket());
        QCOMPARE(ping.backend(),
            backend == QLatin1String("raw") ? ZQPingInterface::Backend::Raw
                                            : ZQPingInterface::Backend::Datagram);
        ping.setSocketTTLValue(64);
        // The returned key is the identifier chosen for this target, written in decimal.
        const QString key = ping.reuseSocketWithNewTarget(Lab::gatewayIp());
        QCOMPARE(key, QString::number(ping.identifier()));
        ping.sendPingWithData();
        QCOMPARE(recorder.sent.size(), 1);
        QCOMPARE(recorder.sent.first().size(), 64);
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.find(Lab::gatewayIp(), icmp::kEchoReply).has_value(), 5000);
        const Received reply = *recorder.find(Lab::gatewayIp(), icmp::kEchoReply);
        QVERIFY(reply.valid);
        // Whichever socket kind received it, the reply reaches the delegate with a 20-byte IPv4
        // header before the ICMP message.
        QCOMPARE(icmp::icmpHeaderOffsetInPacket(reply.datagram), 20);
        const QByteArray message = ZQPingInterface::icmpInPacket(reply.datagram);
        // Bytes 4–5 hold the identifier and 6–7 the sequence, 0 for the first echo; the payload
        // from byte 8 must be defaultPayload(0), and summing the whole message, its checksum field
        // included, gives 0 when the checksum is right.
        QCOMPARE(icmp::readBigEndian16(message, 4), ping.identifier());
        QCOMPARE(icmp::readBigEndian16(message, 6), quint16(0));
        QCOMPARE(message.mid(8), icmp::defaultPayload(0));
        QCOMPARE(icmp::internetChecksum(
                     reinterpret_cast<const uchar *>(message.constData()), message.size()),
            0);
    }

    // The slow host answers after the target changed: its reply carries the old target's
    // identifier and is unexpected, while the new target's reply is valid.
    void replyToThePreviousTargetIsUnexpected_data() { backends_data(); }
    void replyToThePreviousTargetIsUnexpected()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(QString, backend);
        useBackend(backend);
        const lab::LabHost slow = Lab::hostWithRole(QStringLiteral("slow"));
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        QVERIFY(ping.setupSocket());
        // Each retarget picks a new identifier; the loop below retargets again until it differs
        // from the slow one, since an equal identifier would make the late reply look valid.
        const quint16 slowIdentifier = ping.reuseSocketWithNewTarget(slow.ip).toUShort();
        ping.sendPingWithData();
        quint16 routerIdentifier = ping.reuseSocketWithNewTarget(Lab::gatewayIp()).toUShort();
        while (routerIdentifier == slowIdentifier)
            routerIdentifier = ping.reuseSocketWithNewTarget(Lab::gatewayIp()).toUShort();
        ping.sendPingWithData();
        // Only the slow reply is awaited; the router's reply is then read without waiting, so the
        // test relies on it having arrived first.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.find(slow.ip, icmp::kEchoReply).has_value(), 5000);
        const Received router = *recorder.find(Lab::gatewayIp(), icmp::kEchoReply);
        QVERIFY(router.valid);
        const Received late = *recorder.find(slow.ip, icmp::kEchoReply);
        // The late reply still carries the slow target's identifier, which no longer matches, so
        // it arrives through the unexpected-packet callback.
        QVERIFY(!late.valid);
        QCOMPARE(
            icmp::readBigEndian16(ZQPingInterface::icmpInPacket(late.datagram), 4), slowIdentifier);
        QCOMPARE(icmp::readBigEndian16(ZQPingInterface::icmpInPacket(router.datagram), 4),
            routerIdentifier);
    }

    // A router that drops the echo answers time-exceeded; a ping socket hears of it only
    // through its error queue, and it still arrives as the router's ICMP message.
    void timeExceededComesFromTheRouter_data() { backends_data(); }
    void timeExceededComesFromTheRouter()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(QString, backend);
        useBackend(backend);
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        QVERIFY(ping.setupSocket());
        // With TTL 1 the echo to the WAN address goes no farther than the router, which answers
        // time-exceeded.
        ping.setSocketTTLValue(1);
        QCOMPARE(ping.ttl(), 1);
        ping.reuseSocketWithNewTarget(Lab::wanIp());
        ping.sendPingWithData();
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.find(Lab::gatewayIp(), icmp::kTimeExceeded).has_value(), 5000);
        const Received exceeded = *recorder.find(Lab::gatewayIp(), icmp::kTimeExceeded);
        // Time-exceeded is never a valid ping response; code 0 is time-to-live exceeded in
        // transit.
        QVERIFY(!exceeded.valid);
        const QByteArray message = ZQPingInterface::icmpInPacket(exceeded.datagram);
        QCOMPARE(quint8(message[1]), quint8(0));
        QCOMPARE(icmp::internetChecksum(
                     reinterpret_cast<const uchar *>(message.constData()), message.size()),
            0);
        // The router quotes our echo: its identifier is the target's.
        const QByteArray quoted = message.mid(8);
        // The quote holds the original IP header and the start of our echo; it is padded with 8
        // zero bytes so the header-offset helper has room for a whole ICMP header after that IP
        // header.
        const int inner = icmp::icmpHeaderOffsetInPacket(quoted + QByteArray(8, '\0'));
        QVERIFY(inner > 0);
        QCOMPARE(icmp::readBigEndian16(quoted, inner + 4), ping.identifier());
        // Whether it came through the ping socket's error queue or as a raw packet, the message
        // must not show up as a failure.
        QVERIFY(recorder.failures.isEmpty());
    }

    // An error about an earlier echo is reported by the next call on the socket; the next
    // echo must leave all the same. A raw socket of the test's own sees the router's message
    // arrive, while the interface has not read it yet.
    void echoLeavesWhileAnErrorIsPending()
    {
        TARVIK_REQUIRE_LAB();
        // A raw ICMP socket of the test's own, which needs the privilege to open one; it watches
        // the router's messages independently of the interface.
        const int witness = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        QVERIFY(witness >= 0);
        const auto closeWitness = qScopeGuard([witness] { ::close(witness); });
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        QVERIFY(ping.setupSocket());
        // The default opener is used, and this test needs the ping-socket backend, whose error
        // queue is what is being exercised.
        QCOMPARE(ping.backend(), ZQPingInterface::Backend::Datagram);
        ping.setSocketTTLValue(1);
        ping.reuseSocketWithNewTarget(Lab::wanIp());
        ping.sendPingWithData();
        bool exceeded = false;
        // Reads at most 50 packets, waiting up to 5 s for each, until one is time-exceeded; the
        // witness also sees other ICMP traffic on the host, such as echoes.
        for (int packets = 0; packets < 50 && !exceeded; ++packets) {
            pollfd readable { witness, POLLIN, 0 };
            QCOMPARE(::poll(&readable, 1, 5000), 1);
            char packet[1500];
            const ssize_t n = ::recv(witness, packet, sizeof packet, 0);
            QVERIFY(n > 0);
            const int offset = icmp::icmpHeaderOffsetInPacket(QByteArray(packet, int(n)));
            exceeded = offset > 0 && quint8(packet[offset]) == icmp::kTimeExceeded;
        }
        QVERIFY(exceeded);

        // The time-exceeded is now pending and unread by the interface; the next echo must still
        // leave with no send error and be answered, and the pending message is delivered as well.
        ping.setSocketTTLValue(64);
        ping.reuseSocketWithNewTarget(Lab::gatewayIp());
        ping.sendPingWithData();
        QVERIFY(recorder.sendErrors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.find(Lab::gatewayIp(), icmp::kEchoReply).has_value(), 5000);
        QVERIFY(recorder.find(Lab::gatewayIp(), icmp::kTimeExceeded).has_value());
    }

    void broadcastTargetsNeedNoPrivilege()
    {
        TARVIK_REQUIRE_LAB();
        Recorder recorder;
        ZQPingInterface ping;
        ping.setDelegate(&recorder);
        QVERIFY(ping.setupSocket());
        // An echo to the subnet's broadcast address, on the default backend, must go out with no
        // send error and be answered by the router.
        ping.reuseSocketWithNewTarget(Lab::broadcastAddress());
        ping.sendPingWithData();
        QVERIFY(recorder.sendErrors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            recorder.find(Lab::gatewayIp(), icmp::kEchoReply).has_value(), 5000);
        QVERIFY(recorder.find(Lab::gatewayIp(), icmp::kEchoReply)->valid);
    }

    // The gateway probe, the interface's adopter that lives on time-exceeded messages, and on
    // the unreachable message of a router that has no way on.
    void gatewayDetectorNamesTheRouter_data()
    {
        // Without an uplink the router has no default route, so per the comment above it answers
        // with an unreachable message instead of time-exceeded.
        QTest::addColumn<bool>("uplink");
        QTest::newRow("router with a way to the internet") << true;
        QTest::newRow("router without one") << false;
    }

    void gatewayDetectorNamesTheRouter()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(bool, uplink);
        const QStringList route { QStringLiteral("ip"), QStringLiteral("route") };
        const QStringList defaultRoute { QStringLiteral("default"), QStringLiteral("via"),
            Lab::value(QStringLiteral("LAB_WAN_IP")) };
        // Deletes the router's default route inside its namespace; the command must succeed, or
        // the row would test nothing.
        if (!uplink)
            QCOMPARE(
                Lab::runIn(Lab::gatewayNs(), route + QStringList { "del" } + defaultRoute).exitCode,
                0);
        // The guard puts the route back on any exit from the test, including an early return from
        // a failing check, so later tests still find the uplink.
        const auto restore = qScopeGuard([&] {
            if (!uplink)
                Lab::runIn(Lab::gatewayNs(), route + QStringList { "add" } + defaultRoute);
        });
        ZQGatewayDetector detector;
        QSignalSpy changed(&detector, &ZQGatewayDetector::gatewayIPChanged);
        detector.start();
        QVERIFY(detector.pingInterface());
        // The detector's interface uses TTL 1 so that the first hop, the router, is the one to
        // answer, and the packet sequence string is its identifier in decimal.
        QCOMPARE(detector.pingInterface()->ttl(), 1);
        QCOMPARE(detector.packetSequenceString(),
            QString::number(detector.pingInterface()->identifier()));
        // The gateway must be named within 5 s, and it must be the lab router in both rows.
        QVERIFY(changed.wait(5000));
        QCOMPARE(detector.gatewayIP(), Lab::gatewayIp());
    }
};

QTEST_GUILESS_MAIN(TestZQPingInterface)
#include "TestZQPingInterface.moc"
