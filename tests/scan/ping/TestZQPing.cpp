#include "lab/Lab.h"
#include "scan/ping/ZQPing.h"

#include <unistd.h>

#include <QDir>
#include <QTimer>
#include <QtTest>

namespace {

struct Recorder : ZQPingDelegate
{
    QStringList events;
    QList<ZQPingSummary> replies;
    QList<ZQPingSummary> sent;
    void pingDidFailWithError(ZQPing *, const platform::Error &) override { events << "fail"; }
    void pingDidSendPingWithSummary(ZQPing *, const ZQPingSummary &s) override
    {
        events << "sent";
        sent << s;
    }
    void pingDidFailToSendPingWithSummary(
        ZQPing *, const ZQPingSummary &, const platform::Error &) override
    {
        events << "sendfail";
    }
    void pingDidTimeoutWithSummary(ZQPing *, const ZQPingSummary &) override
    {
        events << "timeout";
    }
    void pingDidReceiveReplyWithSummary(ZQPing *, const ZQPingSummary &s) override
    {
        events << "reply";
        replies << s;
    }
    void pingDidReceiveUnexpectedReplyWithSummary(ZQPing *, const ZQPingSummary &) override
    {
        events << "unexpected";
    }
};

bool setUp(ZQPing &ping)
{
    bool done = false, ok = false;
    ping.setupWithBlock([&](bool success, const platform::Error &) {
        ok = success;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return false;
    return ok;
}

// The sockets and event counters this process holds open.
int openSockets()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        if (::readlink(path.constData(), target, sizeof target - 1) <= 0)
            continue;
        const QByteArray text(target);
        if (text.startsWith("socket:") || text.contains("[eventfd]"))
            ++count;
    }
    return count;
}

} // namespace

class TestZQPing : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAndRequest();
    void setupRefusals();
    void secondSetupWhileTheFirstRuns_data();
    void secondSetupWhileTheFirstRuns();
    void repliesFromAnswering_data();
    void repliesFromAnswering();
    void silentHostTimesOut();
    void settersRefusedWhilePinging();
    void unresolvableHost();
    void timerCarriesItsCallback();
};

void TestZQPing::defaultsAndRequest()
{
    ZQPing ping;
    QCOMPARE(ping.timeout(), 2.0);
    QCOMPARE(ping.pingPeriod(), 1.0);
    QCOMPARE(ping.ttl(), quint64(49));
    QCOMPARE(ping.payloadSize(), quint64(56));
    const QByteArray request = ping.echoRequest(0x1234);
    QCOMPARE(request.size(), 64);
    QCOMPARE(quint8(request[0]), quint8(8));
    QCOMPARE(quint8(request[1]), quint8(0));
    QCOMPARE((quint8(request[4]) << 8) | quint8(request[5]), int(ping.identifier()));
    QCOMPARE(quint8(request[6]), quint8(0x12));
    QCOMPARE(quint8(request[7]), quint8(0x34));
    QCOMPARE(request.mid(8), QByteArray(56, '\x07'));
    // A correct checksum sums the whole message to zero.
    QCOMPARE(ZQPing::checksum(
                 reinterpret_cast<const quint8 *>(request.constData()), size_t(request.size())),
        quint16(0));
}

void TestZQPing::setupRefusals()
{
    ZQPing ping;
    QVERIFY(!setUp(ping)); // no host
    ping.setHost("127.0.0.1");
    QVERIFY(setUp(ping));
    QVERIFY(ping.isReady());
    QVERIFY(!setUp(ping)); // already set up
    ping.stop();
    QVERIFY(ping.isStopped());
    QVERIFY(setUp(ping)); // a stopped pinger can be set up again
}

void TestZQPing::secondSetupWhileTheFirstRuns_data()
{
    QTest::addColumn<bool>("stopBetween");
    QTest::addColumn<bool>("secondSucceeds");
    QTest::newRow("second set-up refused") << false << false;
    QTest::newRow("stopped, then set up again") << true << true;
}

// Two set-ups in a row, the second asked for before the first could finish: the first stands
// (or, stopped, gives way to the second), the pinger pings, and once stopped and gone it
// leaves no socket behind.
void TestZQPing::secondSetupWhileTheFirstRuns()
{
    QFETCH(bool, stopBetween);
    QFETCH(bool, secondSucceeds);
    const int socketsBefore = openSockets();
    {
        ZQPing ping;
        Recorder recorder;
        ping.setDelegate(&recorder);
        ping.setHost("127.0.0.1");
        ping.setPingPeriod(0.2);
        std::optional<bool> first, second;
        ping.setupWithBlock([&](bool success, const platform::Error &) { first = success; });
        if (stopBetween)
            ping.stop();
        ping.setupWithBlock([&](bool success, const platform::Error &) { second = success; });
        QTRY_VERIFY_WITH_TIMEOUT(first && second, 5000);
        QCOMPARE(*second, secondSucceeds);
        if (!stopBetween)
            QVERIFY(*first);
        QVERIFY(ping.isReady());
        ping.startPinging();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.replies.size() >= 2, 5000);
        ping.stop();
        QVERIFY(!recorder.events.contains("fail"));
    }
    QCOMPARE(openSockets(), socketsBefore);
}

void TestZQPing::repliesFromAnswering_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("needsLab");
    QTest::newRow("IPv4 loopback") << "127.0.0.1" << false;
    QTest::newRow("IPv6 loopback") << "::1" << false;
    QTest::newRow("lab host") << "h1" << true;
}

void TestZQPing::repliesFromAnswering()
{
    QFETCH(QString, host);
    QFETCH(bool, needsLab);
    if (needsLab) {
        TARVIK_REQUIRE_LAB();
        host = lab::Lab::host(host).ip;
    }
    ZQPing ping;
    Recorder recorder;
    ping.setDelegate(&recorder);
    ping.setHost(host);
    ping.setPingPeriod(0.2);
    QVERIFY(setUp(ping));
    ping.startPinging();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.replies.size() >= 2, 5000);
    ping.stop();
    QVERIFY(!recorder.events.contains("fail"));
    QVERIFY(!recorder.events.contains("unexpected"));
    QCOMPARE(recorder.events.first(), QString("sent"));
    const ZQPingSummary first = recorder.replies.first();
    QCOMPARE(first.status, qint32(ZQPingSummary::Success));
    QCOMPARE(first.sequenceNumber, quint64(0));
    QCOMPARE(recorder.replies.at(1).sequenceNumber, quint64(1));
    QVERIFY(first.receiveDate >= first.sendDate);
    QVERIFY(first.rtt() >= 0.0);
    QVERIFY(!recorder.events.contains("timeout"));
    // Stopping with the listen thread blocked in a read reports nothing more.
    const int before = int(recorder.events.size());
    QTest::qWait(300);
    QCOMPARE(int(recorder.events.size()), before);
}

void TestZQPing::silentHostTimesOut()
{
    TARVIK_REQUIRE_LAB();
    ZQPing ping;
    Recorder recorder;
    ping.setDelegate(&recorder);
    ping.setHost(lab::Lab::hostWithRole("silent").ip);
    ping.setTimeout(0.5);
    ping.setPingPeriod(0.3);
    QVERIFY(setUp(ping));
    ping.startPinging();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.count("timeout") >= 2, 5000);
    ping.stop();
    QVERIFY(recorder.replies.isEmpty());
    // Every time-out follows the send of its echo.
    QVERIFY(recorder.events.indexOf("sent") < recorder.events.indexOf("timeout"));
}

void TestZQPing::settersRefusedWhilePinging()
{
    ZQPing ping;
    ping.setHost("127.0.0.1");
    ping.setTimeout(1.5);
    QVERIFY(setUp(ping));
    ping.startPinging();
    ping.setTimeout(9.0);
    ping.setPingPeriod(9.0);
    ping.setTtl(9);
    ping.setPayloadSize(9);
    QCOMPARE(ping.timeout(), 1.5);
    QCOMPARE(ping.pingPeriod(), 1.0);
    QCOMPARE(ping.ttl(), quint64(49));
    QCOMPARE(ping.payloadSize(), quint64(56));
    ping.stop();
    ping.setTimeout(9.0);
    QCOMPARE(ping.timeout(), 9.0);
}

void TestZQPing::unresolvableHost()
{
    ZQPing ping;
    ping.setHost("no-such-host.invalid");
    bool done = false;
    platform::Error error;
    ping.setupWithBlock([&](bool success, const platform::Error &e) {
        QVERIFY(!success);
        error = e;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(error.domain, platform::Error::HostResolutionDomain);
    QCOMPARE(error.code, 2);
    QVERIFY(ping.isStopped());
}

void TestZQPing::timerCarriesItsCallback()
{
    int runs = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    timer.setProperty(ZQPing::kTimeoutCallbackProperty,
        QVariant::fromValue(ZQPing::TimeoutCallback([&runs] { ++runs; })));
    QObject::connect(
        &timer, &QTimer::timeout, &timer, [&timer] { ZQPing::invokeTimeoutCallback(&timer); });
    timer.start();
    QTRY_COMPARE(runs, 1);
    // A timer without a callback, and no timer at all, run nothing.
    QTimer plain;
    ZQPing::invokeTimeoutCallback(&plain);
    ZQPing::invokeTimeoutCallback(nullptr);
    QCOMPARE(runs, 1);
}

QTEST_GUILESS_MAIN(TestZQPing)
#include "TestZQPing.moc"
