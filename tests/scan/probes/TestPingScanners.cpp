// The sweep and the broadcast ping against the lab network.
#include "lab/Lab.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ZQBroadcastPingScanner.h"
#include "scan/probes/ZQBroadcastPingScannerDelegate.h"
#include "scan/probes/ZQPingScanner.h"
#include "scan/probes/ZQPingScannerDelegate.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

#include <QSignalSpy>
#include <QtTest>

// Lets QTest data columns carry platform::Error values.
Q_DECLARE_METATYPE(platform::Error)

using lab::Lab;

namespace {

// The timeout is in seconds: the sweep test compares the round-trip time in milliseconds against
// timeout * 1000.
std::shared_ptr<NetworkScanContainer> labRange(
    const QString &start, const QString &end, double timeout)
{
    auto container = std::make_shared<NetworkScanContainer>();
    container->setNetworkAddress(Lab::networkAddress());
    container->setBroadcastAddress(Lab::broadcastAddress());
    container->setOwnIP(Lab::clientIp());
    container->setStartIP(start);
    container->setEndIP(end);
    container->setTimeout(timeout);
    return container;
}

// Readers take the leading number of an rtt text such as "0.512300.0".
double leadingNumber(const QString &rtt)
{
    // section(".", 0, 1) keeps the text up to the second dot: "0.512300.0" becomes "0.512300",
    // which reads as 0.5123.
    return rtt.section(QLatin1Char('.'), 0, 1).toDouble();
}

QString labIp(int last)
{
    return QStringLiteral("198.51.100.%1").arg(last);
}

// Every callback of a sweep as one line, in order.
class SweepLog : public ZQPingScannerDelegate
{
public:
    // Each callback appends one line in arrival order, so tests can compare whole sequences and
    // relative positions.
    QStringList events;
    QMap<QString, ZQPingScanner::Item> found;
    QMap<QString, ZQPingScanner::Item> finalResults;
    bool finished = false;
    // Runs after the item is recorded, so a test can act from inside the found callback, for
    // example by stopping the scanner.
    std::function<void(ZQPingScanner *, const QString &)> onFound;

    void zqPingScannerScanStatusChanged(ZQPingScanner *, const QVariantMap &status) override
    {
        events << QStringLiteral("status ") + status.value(QStringLiteral("Message")).toString();
    }
    void zqPingScannerWillScanIPWithIndex(
        ZQPingScanner *, int index, int total, const QString &ip) override
    {
        events << QStringLiteral("will %1 %2/%3").arg(ip).arg(index).arg(total);
    }
    void zqPingScannerDidScanIP(ZQPingScanner *, const QString &ip) override
    {
        events << QStringLiteral("did ") + ip;
    }
    void zqPingScannerDidFindDevice(
        ZQPingScanner *scanner, const ZQPingScanner::Item &item) override
    {
        events << QStringLiteral("found ") + item->hostIP;
        found.insert(item->hostIP, item);
        if (onFound)
            onFound(scanner, item->hostIP);
    }
    void zqPingScannerDidFinishJobWithResults(
        ZQPingScanner *, const QMap<QString, ZQPingScanner::Item> &r) override
    {
        events << QStringLiteral("finish");
        // Set on each finish call; the tests count "finish" events to catch a second call.
        finalResults = r;
        finished = true;
    }
    void zqPingScannerPingTimedOutWithItem(
        ZQPingScanner *, const ZQPingScanner::Item &item) override
    {
        events << QStringLiteral("timeout ") + item->hostIP;
    }

    // Returns -1 when the event never happened.
    int indexOf(const QString &event) const { return int(events.indexOf(event)); }
};

class BroadcastLog : public ZQBroadcastPingScannerDelegate
{
public:
    QList<ZQPingScanner::Item> found;
    // Stays empty until the finish callback runs, which tells "no finish" apart from a finish with
    // no results.
    std::optional<QMap<QString, ZQPingScanner::Item>> finalResults;

    void zqBroadcastPingScannerDidFindDevice(
        ZQBroadcastPingScanner *, const ZQPingScanner::Item &item) override
    {
        found.append(item);
    }
    void zqBroadcastPingScannerDidFinishJobWithResults(
        ZQBroadcastPingScanner *, const QMap<QString, ZQPingScanner::Item> &r) override
    {
        finalResults = r;
    }
};

} // namespace

class TestPingScanners : public QObject
{
    Q_OBJECT

private slots:
    // Every test in this class needs the lab network.
    void initTestCase() { TARVIK_REQUIRE_LAB(); }

    // The answering hosts in time, the slow host on the late path, the silent one never.
    void sweepFindsExactlyTheAnsweringHosts()
    {
        // 50 ms per address is short enough that the slow host's answer misses its window.
        const double timeout = 0.05;
        auto scanner = ZQPingScanner::initWithNetwork(labRange(labIp(1), labIp(30), timeout));
        QVERIFY(scanner);
        SweepLog log;
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        const QString slow = Lab::hostWithRole(QStringLiteral("slow")).ip;
        // Finish alone is not enough: the slow host's answer may only arrive after the sweep has
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(log.finished && log.found.contains(slow), 20000);

        // Every address that answers: the gateway, this computer itself, and each lab host except
        // the silent one.
        QStringList expected { Lab::gatewayIp(), Lab::clientIp() };
        for (const lab::LabHost &h : Lab::hosts()) {
            if (h.role != QLatin1String("silent"))
                expected << h.ip;
        }
        QStringList answered = log.found.keys();
        // log.found is a QMap, so its keys come sorted; sorting the expected list the same way
        // makes the comparison independent of host order.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(answered, expected);
        QCOMPARE(log.events.first(), QStringLiteral("status Scanning network..."));
        QCOMPARE(log.events.count(QStringLiteral("finish")), 1);
        // One probe per address, .1 through .30.
        QCOMPARE(scanner->pingCount(), 30);
        QCOMPARE(log.indexOf(QStringLiteral("will %1 30/30").arg(labIp(30))) >= 0, true);

        // In time: found before its address is done, and the next address follows.
        const QString h1 = Lab::host(QStringLiteral("h1")).ip;
        const int will = log.indexOf(QStringLiteral("will %1 21/30").arg(h1));
        QVERIFY(will >= 0);
        // An answer in time is reported between "will" and "did" of its own address, before the
        // next address starts.
        QCOMPARE(log.events.mid(will, 4),
            QStringList({ QStringLiteral("will %1 21/30").arg(h1), QStringLiteral("found ") + h1,
                QStringLiteral("did ") + h1, QStringLiteral("will %1 22/30").arg(labIp(22)) }));
        // Round-trip time is in milliseconds and must lie within the 50 ms window.
        const double rtt = leadingNumber(log.found.value(h1)->rtt);
        QVERIFY(rtt > 0 && rtt < timeout * 1000);
        QVERIFY(log.found.value(h1)->rtt.endsWith(QLatin1String(".0")));
        QCOMPARE(log.found.value(h1)->respondingHostIP, h1);

        // Late: timed out, done, and found only while later addresses were in flight.
        const int slowTimeout = log.indexOf(QStringLiteral("timeout ") + slow);
        QVERIFY(slowTimeout >= 0);
        // The timeout and "did" come back to back, while "found" for the slow host comes only
        // after both.
        QCOMPARE(log.events.at(slowTimeout + 1), QStringLiteral("did ") + slow);
        QVERIFY(log.indexOf(QStringLiteral("found ") + slow) > slowTimeout + 1);
        // The timeout flag is cleared once the late answer arrives.
        QVERIFY(!log.found.value(slow)->timedOutWithoutResponse);
        QVERIFY(scanner->pingResults().contains(slow));
        // The measured time must cover at least the delay the lab adds on the slow host.
        QVERIFY(leadingNumber(log.found.value(slow)->rtt)
            >= Lab::value(QStringLiteral("H6_DELAY_MS")).toDouble());

        const QString silent = Lab::hostWithRole(QStringLiteral("silent")).ip;
        QVERIFY(log.indexOf(QStringLiteral("timeout ") + silent) >= 0);
        QVERIFY(!log.found.contains(silent));

        // Identifiers stay unique within the sweep.
        QSet<QString> identifiers;
        // One queue item per address, so 30 distinct packet ids mean no id is reused within the
        // sweep.
        for (const auto &item : scanner->pingQueue())
            identifiers.insert(item->packetID);
        QCOMPARE(identifiers.size(), 30);
    }

    // Only the end of the range ends a sweep: a network or broadcast address inside it is
    // passed over and the sweep goes on, up to the own address and the hosts above it.
    void sweepPassesOverBroadcastAddressesInItsRange_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("broadcast");
        // Only .15 is skipped.
        QTest::newRow("broadcast address inside the range") << Lab::networkAddress() << labIp(15);
        // The client's own address is skipped as the broadcast address; the sweep does not stop
        // there.
        QTest::newRow("the own address given as the broadcast address")
            << Lab::networkAddress() << Lab::clientIp();
        // Both .15 and .16 are skipped.
        QTest::newRow("network and broadcast address inside the range") << labIp(16) << labIp(15);
    }

    void sweepPassesOverBroadcastAddressesInItsRange()
    {
        QFETCH(QString, network);
        QFETCH(QString, broadcast);
        auto container = labRange(labIp(1), labIp(30), 0.02);
        container->setNetworkAddress(network);
        container->setBroadcastAddress(broadcast);
        auto scanner = ZQPingScanner::initWithNetwork(container);
        QVERIFY(scanner);
        SweepLog log;
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        QTRY_VERIFY_WITH_TIMEOUT(log.finished, 20000);
        QStringList swept;
        for (const QString &event : std::as_const(log.events)) {
            // The second blank-separated field of a "will" line is the address.
            if (event.startsWith(QLatin1String("will ")))
                swept << event.section(QLatin1Char(' '), 1, 1);
        }
        QStringList expected;
        for (int last = 1; last <= 30; ++last) {
            if (labIp(last) != network && labIp(last) != broadcast)
                expected << labIp(last);
        }
        QCOMPARE(swept, expected);
        // h1 lies above the skipped addresses, so finding it shows the sweep went on past them.
        QCOMPARE(log.events.last(), QStringLiteral("finish"));
        QVERIFY(log.finalResults.contains(Lab::host(QStringLiteral("h1")).ip));
    }

    void shortErrorTexts_data()
    {
        QTest::addColumn<platform::Error>("error");
        QTest::addColumn<QString>("text");
        // The NSLocalizedFailureReason entry takes precedence over the error's description.
        platform::Error withReason = platform::Error::posix(EPERM);
        withReason.userInfo.insert(QStringLiteral("NSLocalizedFailureReason"), "not allowed here");
        // With a resolver error number, the text comes from gai_strerror.
        QTest::newRow("resolver failure") << platform::Error::hostResolution(2, EAI_NONAME)
                                          << QString::fromLocal8Bit(gai_strerror(EAI_NONAME));
        QTest::newRow("resolution failure without a number") << platform::Error::hostResolution(
            2) << platform::Error::hostResolution(2).description();
        QTest::newRow("no usable address") << platform::Error::hostResolution(1)
                                           << platform::Error::hostResolution(1).description();
        QTest::newRow("failure reason first") << withReason << QStringLiteral("not allowed here");
        QTest::newRow("else the description") << platform::Error::posix(EHOSTUNREACH)
                                              << QString::fromLocal8Bit(strerror(EHOSTUNREACH));
    }
    void shortErrorTexts()
    {
        QFETCH(platform::Error, error);
        QFETCH(QString, text);
        QCOMPARE(ZQPingScanner::shortErrorFromError(error), text);
        // Both scanners must produce the same short text for each error.
        QCOMPARE(ZQBroadcastPingScanner::shortErrorFromError(error), text);
    }

    void singleAddressRange()
    {
        const QString h2 = Lab::host(QStringLiteral("h2")).ip;
        auto scanner = ZQPingScanner::initWithNetwork(labRange(h2, h2, 0.5));
        QVERIFY(scanner);
        SweepLog log;
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        // A single-address range reports index 1 of 1 and finishes once.
        QTRY_VERIFY_WITH_TIMEOUT(log.finished, 5000);
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("status Scanning network..."),
                QStringLiteral("will %1 1/1").arg(h2), QStringLiteral("found ") + h2,
                QStringLiteral("did ") + h2, QStringLiteral("finish") }));
        // The sweep reports each address itself; this hook adds nothing.
        scanner->presentWillScanIPToDelegate(h2);
        // Still the five events logged above.
        QCOMPARE(log.events.size(), 5);
    }

    // A range that ends at the slow host: its answer comes after the sweep ended. It is
    // recorded, and the last address is done and the sweep finished once, before it.
    void lateAnswerOfTheLastAddress_data()
    {
        QTest::addColumn<QString>("first");
        const QString slow = Lab::hostWithRole(QStringLiteral("slow")).ip;
        // The range runs from h4 up to the slow host, so the slow host is its last address.
        QTest::newRow("last of several addresses") << Lab::host(QStringLiteral("h4")).ip;
        QTest::newRow("the only address") << slow;
    }

    void lateAnswerOfTheLastAddress()
    {
        QFETCH(QString, first);
        const QString slow = Lab::hostWithRole(QStringLiteral("slow")).ip;
        // 30 ms is far below the slow host's delay, so its answer always arrives late.
        auto scanner = ZQPingScanner::initWithNetwork(labRange(first, slow, 0.03));
        QVERIFY(scanner);
        SweepLog log;
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        QTRY_VERIFY_WITH_TIMEOUT(log.found.contains(slow), 5000);
        // Everything from the slow host's timeout on: it is done and the sweep has finished before
        // its answer is reported.
        QCOMPARE(log.events.mid(log.indexOf(QStringLiteral("timeout ") + slow)),
            QStringList({ QStringLiteral("timeout ") + slow, QStringLiteral("did ") + slow,
                QStringLiteral("finish"), QStringLiteral("found ") + slow }));
        // The late answer clears the timeout flag and is kept in the scanner's results.
        QVERIFY(!log.found.value(slow)->timedOutWithoutResponse);
        QVERIFY(scanner->pingResults().contains(slow));
    }

    // Stopped while the slow host's answer is on its way: no finish, and that answer is not
    // reported. A second probe of the slow host, answered after the first would have been,
    // shows the wait was long enough.
    void stopEndsTheSweepSilently()
    {
        const QString slow = Lab::hostWithRole(QStringLiteral("slow")).ip;
        // A 1 s timeout keeps the first probe waiting for the slow host's answer when stop is
        // called.
        auto scanner = ZQPingScanner::initWithNetwork(labRange(slow, labIp(30), 1.0));
        QVERIFY(scanner);
        SweepLog log;
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        // Stopping right after the start leaves only the first address announced.
        scanner->stop();

        // The witness probes later and waits longer, so by the time its answer arrives, an answer
        // to the stopped sweep's probe would have arrived too.
        auto witness = ZQPingScanner::initWithNetwork(labRange(slow, slow, 2.0));
        SweepLog witnessLog;
        witness->setDelegate(&witnessLog);
        witness->pingSubnet();
        QTRY_VERIFY_WITH_TIMEOUT(witnessLog.found.contains(slow), 5000);
        // No timeout, done, found or finish event follows the stop.
        QCOMPARE(log.events,
            QStringList({ QStringLiteral("status Scanning network..."),
                QStringLiteral("will %1 1/5").arg(slow) }));
    }

    void stopFromInsideACallback()
    {
        auto scanner = ZQPingScanner::initWithNetwork(labRange(labIp(1), labIp(30), 0.5));
        SweepLog log;
        // Stops the scanner from inside the first found callback.
        log.onFound = [](ZQPingScanner *s, const QString &) { s->stop(); };
        scanner->setDelegate(&log);
        scanner->pingSubnet();
        QTRY_VERIFY_WITH_TIMEOUT(!log.found.isEmpty(), 5000);
        // The gateway answers first, and nothing is logged after its found event, not even its
        // "did".
        QCOMPARE(log.events.last(), QStringLiteral("found ") + Lab::gatewayIp());
        // Only one probe was sent before the stop.
        QCOMPARE(scanner->pingCount(), 1);
    }

    void broadcastPingMarksTheRouter_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("broadcast address") << Lab::broadcastAddress();
        QTest::newRow("network address") << Lab::networkAddress();
    }

    void broadcastPingMarksTheRouter()
    {
        QFETCH(QString, target);
        auto scanner
            = ZQBroadcastPingScanner::initWithNetwork(labRange(labIp(1), labIp(254), 0.01));
        QVERIFY(scanner);
        BroadcastLog log;
        scanner->setDelegate(&log);
        scanner->broadcastPingAddressWithTimeout(target, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(log.finalResults.has_value(), 5000);
        // The test expects the gateway to be the only host answering this ping.
        QCOMPARE(log.finalResults->keys(), QStringList { Lab::gatewayIp() });
        QCOMPARE(log.found.size(), 1);
        QCOMPARE(log.found.first()->hostIP, Lab::gatewayIp());
        QVERIFY(leadingNumber(log.found.first()->rtt) > 0);
        // The broadcast identifier is the ping interface's identifier written in decimal.
        QCOMPARE(scanner->broadcastPingIdentifier(),
            QString::number(scanner->pingInterface()->identifier()));
    }

    void broadcastPingReportsAfterStop()
    {
        auto scanner
            = ZQBroadcastPingScanner::initWithNetwork(labRange(labIp(1), labIp(254), 0.01));
        BroadcastLog log;
        scanner->setDelegate(&log);
        // Uses the call without an explicit timeout.
        scanner->broadcastPingAddress(Lab::networkAddress());
        scanner->stop();
        // stop leaves scan mode at once, yet the answer already under way is still reported below.
        QVERIFY(!scanner->isInScanMode());
        QTRY_COMPARE_WITH_TIMEOUT(log.found.size(), 1, 5000);
        // After a stop, the finish callback is never called.
        QVERIFY(!log.finalResults);
    }

    void broadcastPingWithoutContainerSendsNothing()
    {
        auto scanner = ZQBroadcastPingScanner::initWithNetwork(nullptr);
        QVERIFY(scanner);
        scanner->broadcastPingAddressWithTimeout(Lab::broadcastAddress(), 0.1);
        // Sequence number 0 shows that no echo request was sent.
        QCOMPARE(scanner->pingInterface()->nextSequenceNumber(), quint16(0));
        QVERIFY(!scanner->isInScanMode());
    }
};

QTEST_GUILESS_MAIN(TestPingScanners)
#include "TestPingScanners.moc"
