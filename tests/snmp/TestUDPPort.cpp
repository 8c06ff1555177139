/*
 * Tests snmp::UDPPort over loopback sockets. The slots cover error texts, sending and receiving on
 * IPv4 and IPv6, IPv6 scope parsing, host resolution, changes refused while active, timeouts,
 * per-pass read limits, and closing from inside a callback. RecordingPort overrides the callbacks
 * the socket layer calls and collects datagrams, errors and bad packets in vectors, which each
 * test inspects after running RunSocketLoop or Wait passes. Settings go through config, which
 * hands DispatchConfig one name=value or bare name text. Settings that are refused while active
 * must be applied before SetActive(true).
 */
#include "snmp/ConfigSetting.h"
#include "snmp/UDPPort.h"

#include <cerrno>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <QtTest>

namespace {

// Applies or queries one setting; a query's answer goes to *answer.
int config(snmp::ComponentBase &component, const std::string &text, std::string *answer = nullptr)
{
    // A query leaves its answer in value, and a setting leaves value empty, as the settings slot
    // checks.
    snmp::InlineBuffer value;
    const int code = snmp::DispatchConfig(component, text.c_str(), value);
    if (answer)
        *answer = value.Text();
    return code;
}

// A port that records what the socket layer hands up, and can act from inside DataIn.
class RecordingPort : public snmp::UDPPort
{
public:
    struct Datagram
    {
        std::string bytes;
        std::string source;
        int port;
    };
    // Filled in call order by the overrides below and read by the tests after pumping.
    std::vector<Datagram> received;
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::pair<int, std::string>> badDatagrams;
    // Counts FireReadyToSend calls.
    int readyToSend = 0;
    bool closeInsideDataIn = false;
    bool activeAfterCloseInside = false;

    using UDPPort::DataIn;
    int Open(bool ipv6 = false)
    {
        // UseIPv6 is set before activation, so the socket opens in the chosen family. No local
        // port is set, and the tests read the bound port back with GetLocalPort.
        config(*this, ipv6 ? "UseIPv6=true" : "UseIPv6=false");
        SetLocalHost(ipv6 ? "::1" : "127.0.0.1");
        return SetActive(true);
    }

protected:
    int DataIn(const uint8_t *bytes, int length, const char *source, int port) override
    {
        // The datagram is recorded before any close, so the one that triggers the close is kept.
        received.push_back(
            { std::string(reinterpret_cast<const char *>(bytes), size_t(length)), source, port });
        if (closeInsideDataIn) {
            SetActive(false);
            // The value is captured while the close is still inside the read loop.
            activeAfterCloseInside = IsActive();
        }
        return 0;
    }
    void BadDatagram(const uint8_t *, int, const char *, int, int code, const char *text) override
    {
        badDatagrams.emplace_back(code, text);
    }
    void FireError(int code, const char *text) override { errors.emplace_back(code, text); }
    void FireReadyToSend() override { ++readyToSend; }
};

// Sends from `from` to `to` through the engine's own Send.
int sendText(RecordingPort &from, RecordingPort &to, const std::string &text)
{
    // This points from at the receiver's bound address, so later plain Sends from from go there as
    // well.
    from.SetRemoteHost(to.GetLocalHost().c_str());
    from.SetRemotePort(to.GetLocalPort());
    return from.Send(reinterpret_cast<const uint8_t *>(text.data()), int(text.size()));
}

// Passes until `port` has `count` datagrams or a bounded number of passes went by.
void pumpUntil(RecordingPort &port, size_t count)
{
    // 100 passes bound the wait, so a lost datagram fails the size comparison instead of hanging
    // the test.
    for (int i = 0; i < 100 && port.received.size() < count; ++i)
        port.RunSocketLoop(20, snmp::UDPPort::kNotificationId);
}

} // namespace

class TestUDPPort : public QObject
{
    Q_OBJECT

private slots:
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("out of memory") << 200 << "Out of memory.";
        QTest::newRow("interrupted") << 301 << "Interrupted.";
        // A code without a text of its own is shown as [code] followed by strerror's text.
        QTest::newRow("system error") << int(
            ECONNREFUSED) << QString("[%1] %2").arg(ECONNREFUSED).arg(strerror(ECONNREFUSED));
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        snmp::UDPPort port;
        // SetErrorCode returns the code it was given, so a caller can return its result directly.
        QCOMPARE(port.SetErrorCode(code), code);
        QCOMPARE(port.LastErrorCode(), code);
        QCOMPARE(QString(port.LastError()), text);
    }

    void sendAndReceive_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QString>("source");
        QTest::newRow("IPv4") << false << "127.0.0.1";
        QTest::newRow("IPv6") << true << "::1";
    }
    void sendAndReceive()
    {
        QFETCH(bool, ipv6);
        QFETCH(QString, source);
        RecordingPort a, b;
        QCOMPARE(a.Open(ipv6), 0);
        QCOMPARE(b.Open(ipv6), 0);
        QCOMPARE(sendText(a, b, "hello"), 0);
        pumpUntil(b, 1);
        QCOMPARE(b.received.size(), size_t(1));
        QCOMPARE(b.received[0].bytes, std::string("hello"));
        QCOMPARE(QString::fromStdString(b.received[0].source), source);
        QCOMPARE(b.received[0].port, a.GetLocalPort());
        // The local host reads back in the same text that received datagrams report as their
        // source.
        QCOMPARE(QString::fromStdString(b.GetLocalHost()), source);
    }

    void ipv4RemoteOnIPv6Socket()
    {
        RecordingPort a, b;
        QCOMPARE(b.Open(false), 0);
        // a is switched to IPv6 without a local host, and then sends to b's IPv4 address.
        config(a, "UseIPv6=true");
        QCOMPARE(a.SetActive(true), 0);
        QCOMPARE(sendText(a, b, "mapped"), 0);
        pumpUntil(b, 1);
        QCOMPARE(b.received.size(), size_t(1));
        // The IPv6 socket reaches the IPv4 host through the mapped form, and reads its replies
        // under the IPv4 text, so they match the remote host.
        QCOMPARE(a.GetRemoteHost(), std::string("127.0.0.1"));
        b.SetRemoteHost("127.0.0.1");
        b.SetRemotePort(a.GetLocalPort());
        const std::string reply = "reply";
        QCOMPARE(b.Send(reinterpret_cast<const uint8_t *>(reply.data()), int(reply.size())), 0);
        pumpUntil(a, 1);
        QCOMPARE(a.received.size(), size_t(1));
        QCOMPARE(a.received[0].source, std::string("127.0.0.1"));
    }

    void ipv6Scope_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("code");
        QTest::addColumn<uint>("scopeId");
        // if_nametoindex gives the loopback index, which both the named scope and the numeric
        // scope must resolve to.
        const uint loopback = if_nametoindex("lo");
        QTest::newRow("interface name") << "fe80::1%lo" << 0 << loopback;
        QTest::newRow("interface index") << QString("fe80::1%%1").arg(loopback) << 0 << loopback;
        // The failing rows expect ENXIO, and their scope value is never compared because the test
        // returns early.
        QTest::newRow("unknown name") << "fe80::1%no-such-if0" << ENXIO << 0u;
        // Neither may be cut down to a 32-bit index that names some other interface.
        QTest::newRow("index above 32 bits")
            << QString("fe80::1%%1").arg(0x100000000ull + loopback) << ENXIO << 0u;
        // Forty nines exceed any integer type, and must fail with ENXIO rather than wrap.
        QTest::newRow("over-long index") << "fe80::1%" + QString(40, '9') << ENXIO << 0u;
    }

    void ipv6Scope()
    {
        QFETCH(QString, host);
        QFETCH(int, code);
        QFETCH(uint, scopeId);
        snmp::SocketAddress address;
        QCOMPARE(snmp::SocketBase::ResolveIPv6(host.toUtf8().constData(), address), code);
        // After a failed resolve, the address contents are not checked.
        if (code)
            return;
        const auto &sin6 = reinterpret_cast<const sockaddr_in6 &>(address.storage);
        QCOMPARE(sin6.sin6_scope_id, scopeId);
        // A numeric scope reads back as the interface name, so both successful rows give
        // fe80::1%lo.
        QCOMPARE(address.Text(), std::string("fe80::1%lo"));
    }

    void namesResolveThroughTheHostsTable()
    {
        snmp::UDPPort port;
        // The test relies on the environment mapping this name to 127.0.0.2.
        QCOMPARE(port.SetRemoteHost("tarvik-fixture-one.test"), 0);
        QCOMPARE(port.GetRemoteHost(), std::string("127.0.0.2"));
        // The limited broadcast address is accepted as a remote host.
        QCOMPARE(port.SetRemoteHost("255.255.255.255"), 0);
        QCOMPARE(port.GetRemoteHost(), std::string("255.255.255.255"));
        port.ClearError();
        // A failed lookup returns EADDRNOTAVAIL with a [code]-prefixed text and keeps the previous
        // remote host.
        QCOMPARE(port.SetRemoteHost("no-such-host.invalid"), EADDRNOTAVAIL);
        QVERIFY(QString(port.LastError()).startsWith(QString("[%1] ").arg(EADDRNOTAVAIL)));
        QCOMPARE(port.GetRemoteHost(), std::string("255.255.255.255"));
    }

    void refusedWhileActive_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("LocalPort")
            << "LocalPort" << 106 << "You cannot change the LocalPort while the control is Active.";
        QTest::newRow("LocalHost")
            << "LocalHost" << 107 << "Cannot change LocalHost while the control is Active.";
        QTest::newRow("MaxPacketSize")
            << "MaxPacketSize" << 112 << "Cannot change the MaxPacketSize while control is Active.";
        QTest::newRow("UseConnection")
            << "UseConnection" << 117
            << "Cannot change UseConnection option while the control is Active.";
        QTest::newRow("open twice") << "Active" << 104 << "UDPPort is already Active.";
    }
    void refusedWhileActive()
    {
        QFETCH(QString, what);
        QFETCH(int, code);
        QFETCH(QString, text);
        RecordingPort port;
        QCOMPARE(port.Open(), 0);
        // The bound port is read before the refused change, so it can be checked as unchanged
        // afterward.
        const int boundPort = port.GetLocalPort();
        // Clearing the error makes sure LastError below comes from the refused call and not from
        // opening.
        port.ClearError();
        int rc = 0;
        if (what == "LocalPort")
            rc = port.SetLocalPort(boundPort + 1);
        else if (what == "LocalHost")
            rc = port.SetLocalHost("127.0.0.2");
        else if (what == "MaxPacketSize")
            rc = config(port, "MaxPacketSize=100");
        else if (what == "UseConnection")
            rc = config(port, "UseConnection=true");
        else
            rc = port.SetActive(true);
        // Each refusal returns its own code and text, and the port stays active on the same port.
        // A second SetActive(true) counts as a refusal, with 104.
        QCOMPARE(rc, code);
        QCOMPARE(QString(port.LastError()), text);
        QCOMPARE(port.GetLocalPort(), boundPort);
        QVERIFY(port.IsActive());
    }

    void sendRefusals()
    {
        RecordingPort port;
        const uint8_t byte = 1;
        // Sending on a port that is not active returns 109.
        QCOMPARE(port.Send(&byte, 1), 109);
        QCOMPARE(
            QString(port.LastError()), QString("The control must be Active for this operation."));
        QCOMPARE(port.Open(), 0);
        port.SetRemoteHost("127.0.0.1");
        port.ClearError();
        // With a remote host but no remote port, Send returns 116.
        QCOMPARE(port.Send(&byte, 1), 116);
        QCOMPARE(QString(port.LastError()),
            QString("RemotePort can't be zero. Please specify a valid service port number."));
        QCOMPARE(port.Send(&byte, 0), 0); // an empty datagram is not sent

        snmp::UDPPort connected;
        config(connected, "UseConnection=yes");
        // A connected port has no remote port to connect to, so activation fails with the same 116
        // and the port stays closed.
        QCOMPARE(connected.SetActive(true), 116);
        QVERIFY(!connected.IsActive());
    }

    void connectedPortReportsUnreachablePeer()
    {
        // A port nobody listens on: the kernel answers with ICMP port unreachable, which a
        // connected socket reads back as ECONNREFUSED.
        RecordingPort silent;
        QCOMPARE(silent.Open(), 0);
        const int deadPort = silent.GetLocalPort();
        // Once this port is closed, nothing in the test listens on deadPort.
        silent.SetActive(false);

        RecordingPort port;
        // UseConnection and the remote address are set before Open, because UseConnection is
        // refused while active.
        config(port, "UseConnection=true");
        port.SetRemoteHost("127.0.0.1");
        port.SetRemotePort(deadPort);
        QCOMPARE(port.Open(), 0);
        const uint8_t byte = 1;
        QCOMPARE(port.Send(&byte, 1), 0);
        // The unreachable report comes back later, so passes run until FireError is called or 50
        // passes go by.
        for (int i = 0; i < 50 && port.errors.empty(); ++i)
            port.RunSocketLoop(20, snmp::UDPPort::kNotificationId);
        QCOMPARE(port.errors.size(), size_t(1));
        QCOMPARE(port.errors[0].first, int(ECONNREFUSED));
        QCOMPARE(
            port.errors[0].second, std::string("Destination unreachable (service unavailable?)."));
        // The error is reported through FireError, yet the port stays open.
        QVERIFY(port.IsActive());
    }

    void timeoutUnits()
    {
        snmp::UDPPort port;
        // SetTimeout takes seconds by default, so 5 becomes 5000 ms.
        port.SetTimeout(5);
        QCOMPARE(port.TimeoutMillis(), int64_t(5000));
        QCOMPARE(port.GetTimeout(), 5);
        std::string value;
        // Turning TimeoutInMilliseconds on keeps the stored 5 but reads it as 5 ms, and a query
        // reports the flag as True.
        QCOMPARE(config(port, "TimeoutInMilliseconds=yes", &value), 0);
        QCOMPARE(port.GetTimeout(), 5);
        QCOMPARE(port.TimeoutMillis(), int64_t(5));
        QCOMPARE(config(port, "timeoutinmilliseconds", &value), 0);
        QCOMPARE(value, std::string("True"));
    }

    void waitEndsAtDeadlineOrInterrupt()
    {
        RecordingPort port;
        QCOMPARE(port.Open(), 0);
        // With milliseconds on, 60 means 60 ms. The loop runs while Wait returns 1, steps caps it
        // at 1000 passes, and the deadline ends it with LastError set to Timeout. after at least
        // 55 ms.
        config(port, "TimeoutInMilliseconds=true");
        port.SetTimeout(60);
        port.StartTimer();
        QElapsedTimer clock;
        clock.start();
        int steps = 0;
        while (port.Wait(10) == 1 && steps < 1000)
            ++steps;
        QVERIFY(clock.elapsed() >= 55);
        QCOMPARE(QString(port.LastError()), QString("Timeout."));

        port.ClearError();
        port.StartTimer();
        // Interrupt makes the next Wait return 0 with code 301, even while the timer is running.
        port.Interrupt();
        QCOMPARE(port.Wait(10), 0);
        QCOMPARE(QString(port.LastError()), QString("Interrupted."));
        QCOMPARE(port.LastErrorCode(), 301);
    }

    void maxPacketSizeIsCapped()
    {
        snmp::UDPPort port;
        std::string value;
        // A value over 65536 is stored as 65536, and the query answers with the stored value.
        QCOMPARE(config(port, "MaxPacketSize=100000", &value), 0);
        QCOMPARE(port.MaxPacketSize(), 65536);
        QCOMPARE(config(port, "MaxPacketSize", &value), 0);
        QCOMPARE(value, std::string("65536"));
    }

    void onePassReadsABoundedNumberOfDatagrams()
    {
        RecordingPort sender, receiver;
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        // Ten more than one pass may read, so the first pass must stop at kMaxDatagramsPerPass,
        // and later passes must deliver the rest in order.
        const int total = snmp::UDPPort::kMaxDatagramsPerPass + 10;
        for (int i = 0; i < total; ++i)
            QCOMPARE(sendText(sender, receiver, std::to_string(i)), 0);
        receiver.RunSocketLoop(200, snmp::UDPPort::kNotificationId);
        QCOMPARE(receiver.received.size(), size_t(snmp::UDPPort::kMaxDatagramsPerPass));
        pumpUntil(receiver, size_t(total));
        QCOMPARE(receiver.received.size(), size_t(total));
        QCOMPARE(receiver.received.back().bytes, std::to_string(total - 1));
    }

    void aBlockingWaitReadsOneDatagramPerPass()
    {
        // The request that waits must see its reply before anything queued behind it.
        RecordingPort sender, receiver;
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sendText(sender, receiver, std::to_string(i)), 0);
        // The 5-second timeout keeps the wait timer running. Wait reads one datagram and returns
        // 1, leaving the two queued behind it for later passes.
        receiver.SetTimeout(5);
        receiver.StartTimer();
        QCOMPARE(receiver.Wait(200), 1);
        QCOMPARE(receiver.received.size(), size_t(1));
        QCOMPARE(receiver.received[0].bytes, std::string("0"));
        pumpUntil(receiver, 3);
        QCOMPARE(receiver.received.size(), size_t(3));
    }

    void truncatedDatagramIsABadPacket()
    {
        RecordingPort sender, receiver;
        // MaxPacketSize is set before Open, because it is refused while active.
        QCOMPARE(config(receiver, "MaxPacketSize=100"), 0);
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        QCOMPARE(sendText(sender, receiver, std::string(200, 'x')), 0);
        QCOMPARE(sendText(sender, receiver, std::string(100, 'y')), 0);
        // pumpUntil stops at the first good datagram. By then the 200-byte one, larger than the
        // 100-byte limit, has been reported through BadDatagram with EMSGSIZE.
        pumpUntil(receiver, 1);
        QCOMPARE(receiver.badDatagrams.size(), size_t(1));
        QCOMPARE(receiver.badDatagrams[0].first, int(EMSGSIZE));
        // The datagram after the cut one is read as it came.
        QCOMPARE(receiver.received.size(), size_t(1));
        QCOMPARE(receiver.received[0].bytes, std::string(100, 'y'));
    }

    void datagramsWaitWhileNotAccepted()
    {
        RecordingPort sender, receiver;
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        // While data is not accepted, the port drops readability from its event mask, so the
        // datagram stays queued in the socket.
        receiver.SetAcceptData(false);
        QVERIFY(!(receiver.EventMask() & snmp::kSocketReadable));
        QCOMPARE(sendText(sender, receiver, "queued"), 0);
        for (int i = 0; i < 5; ++i)
            receiver.RunSocketLoop(10, snmp::UDPPort::kNotificationId);
        QVERIFY(receiver.received.empty());
        receiver.SetAcceptData(true);
        // Turning data on delivers the queued datagram on the next pass without a wait.
        receiver.RunSocketLoop(0, snmp::UDPPort::kNotificationId);
        QCOMPARE(receiver.received.size(), size_t(1));
    }

    void writabilityIsToldOnce()
    {
        RecordingPort port;
        QCOMPARE(port.Open(), 0);
        // FireReadyToSend is called once after opening, not on every pass while the socket stays
        // writable.
        for (int i = 0; i < 3; ++i)
            port.RunSocketLoop(0, snmp::UDPPort::kNotificationId);
        QCOMPARE(port.readyToSend, 1);
    }

    void closeInsideProcessingWaitsForItsEnd()
    {
        RecordingPort sender, receiver;
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        // The receiver closes itself from inside its first DataIn.
        receiver.closeInsideDataIn = true;
        QCOMPARE(sendText(sender, receiver, "one"), 0);
        QCOMPARE(sendText(sender, receiver, "two"), 0);
        pumpUntil(receiver, 1);
        // Inside DataIn the port still reported active, and it is closed only after the read loop
        // ends.
        QVERIFY(receiver.activeAfterCloseInside);
        QVERIFY(!receiver.IsActive());
        // The close waited for the read loop, which read what was already queued.
        QCOMPARE(receiver.received.size(), size_t(2));
    }

    void closeDeliversQueuedDatagrams()
    {
        RecordingPort sender, receiver;
        QCOMPARE(sender.Open(), 0);
        QCOMPARE(receiver.Open(), 0);
        QCOMPARE(sendText(sender, receiver, "late"), 0);
        // Closing reads what is already queued, so the datagram sent just before arrives.
        // AcceptData stays true, and the descriptor becomes -1.
        QCOMPARE(receiver.SetActive(false), 0);
        QCOMPARE(receiver.received.size(), size_t(1));
        QVERIFY(receiver.AcceptData());
        QCOMPARE(receiver.Descriptor(), -1);
    }

    void answersTheSenderWithoutMovingRemote()
    {
        RecordingPort a, b, c;
        QCOMPARE(a.Open(), 0);
        QCOMPARE(b.Open(), 0);
        QCOMPARE(c.Open(), 0);
        // b's remote points at c, while SendTo addresses a directly.
        b.SetRemoteHost("127.0.0.1");
        b.SetRemotePort(c.GetLocalPort());
        const std::string text = "answer";
        QCOMPARE(b.SendTo(reinterpret_cast<const uint8_t *>(text.data()), int(text.size()),
                     "127.0.0.1", a.GetLocalPort()),
            0);
        pumpUntil(a, 1);
        QCOMPARE(a.received.size(), size_t(1));
        // SendTo leaves the remote port pointing at c.
        QCOMPARE(b.GetRemotePort(), c.GetLocalPort());
        // SendTo takes numeric addresses, so a host name returns EDESTADDRREQ.
        QCOMPARE(b.SendTo(reinterpret_cast<const uint8_t *>(text.data()), int(text.size()),
                     "not-numeric.test", a.GetLocalPort()),
            int(EDESTADDRREQ));
    }

    void sourceTextsMatchAcrossScope_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::newRow("equal") << "10.0.1.1"
                               << "10.0.1.1" << true;
        QTest::newRow("scope on one side") << "fe80::1%eth0"
                                           << "fe80::1" << true;
        QTest::newRow("other address") << "10.0.1.1"
                                       << "10.0.1.12" << false;
        QTest::newRow("other scope") << "fe80::1%eth0"
                                     << "fe80::1%eth1" << false;
    }
    void sourceTextsMatchAcrossScope()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        QCOMPARE(snmp::UDPPort::AddressTextsMatch(a.toStdString(), b.toStdString()), match);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("answer");
        // The blanks around the value and the quotes are dropped, so the query answers 50.
        QTest::newRow("quoted value with blanks") << "SelectWaitMillis= \"50\" "
                                                  << "SelectWaitMillis" << 0 << "50";
        QTest::newRow("name without regard to case") << "UseIPV6=true"
                                                     << "useipv6" << 0 << "True";
        QTest::newRow("flag by yes") << "AbsoluteTimeout=YES"
                                     << "AbsoluteTimeout" << 0 << "True";
        // Flag texts other than true, yes or 1 count as false, so on is stored as False.
        QTest::newRow("flag off by other text") << "ShareLocalPort=on"
                                                << "ShareLocalPort" << 0 << "False";
        QTest::newRow("TTL alias") << "TTL=7"
                                   << "TimeToLive" << 0 << "7";
        // Integer settings parse up to the first non-digit, so -12x stores -12.
        QTest::newRow("integer up to the first non-digit") << "InBufferSize=-12x"
                                                           << "InBufferSize" << 0 << "-12";
        // Rows with an empty setting skip the set step and only query. SocketHandle answers -1
        // while the port is closed.
        QTest::newRow("socket handle while closed") << ""
                                                    << "SocketHandle" << 0 << "-1";
        // UseSystemSSPI answers False even after being set to true.
        QTest::newRow("SSPI is always off") << "UseSystemSSPI=true"
                                            << "UseSystemSSPI" << 0 << "False";
        QTest::newRow("stored text") << "RecordToFile=/tmp/x"
                                     << "RecordToFile" << 0 << "/tmp/x";
        // An unknown name returns -1, leaves the answer empty and sets LastError.
        QTest::newRow("unknown name") << ""
                                      << "NoSuchSetting" << -1 << "";
    }
    void settings()
    {
        QFETCH(QString, setting);
        QFETCH(QString, query);
        QFETCH(int, code);
        QFETCH(QString, answer);
        snmp::UDPPort port;
        std::string value;
        if (!setting.isEmpty()) {
            QCOMPARE(config(port, setting.toStdString(), &value), 0);
            // A successful setting leaves no answer text.
            QVERIFY(value.empty());
        }
        QCOMPARE(config(port, query.toStdString(), &value), code);
        QCOMPARE(QString::fromStdString(value), answer);
        if (code == -1)
            QCOMPARE(QString(port.LastError()), QString("Unknown config setting."));
    }
};

QTEST_GUILESS_MAIN(TestUDPPort)
#include "TestUDPPort.moc"
