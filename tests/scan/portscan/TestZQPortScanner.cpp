#include "../../model/entities/EntityFixture.h"
#include "PortScanLab.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQPortScan.h"
#include "scan/portscan/ZQPortScanner.h"
#include "scan/portscan/ZQPortScannerDelegate.h"

#include <QTcpServer>
#include <QtTest>

namespace {

struct Recorder : ZQPortScannerDelegate
{
    QStringList events;
    void portScannerDidFindPort(ZQPortScanner *, int port) override
    {
        events << QStringLiteral("found:%1").arg(port);
    }
    void portScannerDidUpdateScanning(ZQPortScanner *) override
    {
        events << QStringLiteral("update");
    }
    void portScannerDidFinishScanning(ZQPortScanner *) override
    {
        events << QStringLiteral("finish");
    }
    bool finished() const { return events.contains(QStringLiteral("finish")); }
};

QList<int> numbersOf(const ZQPortScan *record)
{
    QList<int> numbers;
    for (const ZQNetworkPort *port : record->sortedPorts())
        numbers << int(port->number());
    return numbers;
}

// A scanner writing into a fresh record.
struct ScanRun
{
    explicit ScanRun(double timeout, ZQPortScannerDelegate *delegate)
        : record(store.ctx->insertNewObject<ZQPortScan>())
        , scanner(timeout)
    {
        scanner.setDelegate(delegate);
        scanner.setPortScan(record);
    }
    EntityFixture store;
    ZQPortScan *record;
    ZQPortScanner scanner;
};

// A connect to a dropped port waits the whole time-out; generous for a loaded machine, where
// the lab's answers still come within milliseconds.
constexpr double kLabTimeout = 0.5;

} // namespace

class TestZQPortScanner : public QObject
{
    Q_OBJECT

private slots:
    void scanOfTheLabHostFindsWhatNmapFinds();
    void callbacksComeInPortOrder();
    void probe_data();
    void probe();
    void ipv6LiteralIsProbedOverIPv6();
    void emptyListOnlyFinishes();
    void startShowsTheNewRunAtOnce();
    void stopDuringAPort();
};

void TestZQPortScanner::scanOfTheLabHostFindsWhatNmapFinds()
{
    TARVIK_REQUIRE_LAB();
    const QString ip = lab::Lab::host("h4").ip;
    const QList<int> open = portscanlab::openPorts();
    QList<int> ports = open + portscanlab::closedPorts() + portscanlab::droppedPorts();
    std::sort(ports.begin(), ports.end());
    QVERIFY(open.contains(22)); // sshd speaks first
    QVERIFY(!portscanlab::droppedPorts().isEmpty());

    Recorder recorder;
    ScanRun run(kLabTimeout, &recorder);
    ZQPortScan *record = run.record;
    run.scanner.asynchronousPortscanIPAtPorts(ip, ports);
    QVERIFY(record->isScanning());
    QCOMPARE(record->totalNumberOfPortsToScan(), qint64(ports.size()));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 20000);

    QCOMPARE(numbersOf(record), open);
    QCOMPARE(record->numberOfResponses(), qint64(open.size()));
    QCOMPARE(record->numberOfScannedPorts(), qint64(ports.size()));
    QVERIFY(record->isFinished());
    QVERIFY(!record->isScanning());
    QVERIFY(record->date().isValid());
    QVERIFY(record->scanDuration() > 0);

    bool nmapRan = false;
    const QList<int> nmapOpen = portscanlab::nmapOpenPorts(ip, ports, &nmapRan);
    QVERIFY(nmapRan);
    QCOMPARE(numbersOf(record), nmapOpen);
}

void TestZQPortScanner::callbacksComeInPortOrder()
{
    TARVIK_REQUIRE_LAB();
    const int closed = portscanlab::closedPorts().first();
    Recorder recorder;
    ScanRun run(kLabTimeout, &recorder);
    ZQPortScanner &scanner = run.scanner;
    scanner.asynchronousPortscanIPAtPorts(lab::Lab::host("h4").ip, { closed, 80 });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 10000);
    QCOMPARE(recorder.events, QStringList({ "update", "found:80", "finish" }));
    QCOMPARE(scanner.numberOfResponses(), quint64(1));
    QCOMPARE(scanner.numberOfScannedPorts(), quint64(2));
    QVERIFY(scanner.isFinished());
}

void TestZQPortScanner::probe_data()
{
    QTest::addColumn<QString>("host"); // a lab host key, or an address
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("open");
    QTest::newRow("quiet listener") << "h4" << 80 << true;
    QTest::newRow("greets at once") << "h4" << 21 << true;
    QTest::newRow("sshd speaks first") << "h4" << 22 << true;
    QTest::newRow("closed") << "h4" << portscanlab::closedPorts().value(0, 23) << false;
    QTest::newRow("dropped") << "h4" << portscanlab::droppedPorts().value(0, 82) << false;
    // 65536 + 22 reaches port 22.
    QTest::newRow("low 16 bits") << "h4" << 65558 << true;
    QTest::newRow("not an address") << "no such host.invalid" << 80 << false;
}

void TestZQPortScanner::probe()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, open);
    QString address = lab::Lab::host(host).ip;
    if (address.isEmpty())
        address = host;
    else
        TARVIK_REQUIRE_LAB();
    ZQPortScanner scanner(kLabTimeout);
    QCOMPARE(scanner.synchronousPortscanIPAtPort(address, port), open);
}

void TestZQPortScanner::ipv6LiteralIsProbedOverIPv6()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6));
    const int port = server.serverPort();
    ZQPortScanner scanner(kLabTimeout);
    QVERIFY(scanner.synchronousPortscanIPAtPort(QStringLiteral("::1"), port));
    QVERIFY(!scanner.synchronousPortscanIPAtPort(QStringLiteral("127.0.0.1"), port));
    server.close();
    QVERIFY(!scanner.synchronousPortscanIPAtPort(QStringLiteral("::1"), port));
}

void TestZQPortScanner::emptyListOnlyFinishes()
{
    Recorder recorder;
    ScanRun run(kLabTimeout, &recorder);
    ZQPortScan *record = run.record;
    record->setNumberOfScannedPorts(7);
    run.scanner.asynchronousPortscanIPAtPorts(QStringLiteral("::1"), {});
    QTRY_VERIFY(recorder.finished());
    QCOMPARE(recorder.events, QStringList({ "finish" }));
    QCOMPARE(record->numberOfScannedPorts(), qint64(0));
    QVERIFY(record->isFinished());
}

void TestZQPortScanner::startShowsTheNewRunAtOnce()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6));
    const int port = server.serverPort();
    Recorder recorder;
    ScanRun run(kLabTimeout, &recorder);
    // The record as an earlier run of 40 ports left it.
    ZQPortScan *record = run.record;
    record->setIsFinished(true);
    record->setNumberOfScannedPorts(40);
    record->setNumberOfResponses(3);
    record->setTotalNumberOfPortsToScan(40);
    record->setScanDuration(12.0);

    run.scanner.asynchronousPortscanIPAtPorts(QStringLiteral("::1"), { port, port });
    // No port has answered yet: the record already counts the new run, not the old one.
    QVERIFY(record->isScanning());
    QVERIFY(!record->isFinished());
    QCOMPARE(record->numberOfScannedPorts(), qint64(0));
    QCOMPARE(record->numberOfResponses(), qint64(0));
    QCOMPARE(record->totalNumberOfPortsToScan(), qint64(2));
    QCOMPARE(record->progress(), 0.0);
    QVERIFY(record->scanDuration() < 12.0);

    QTRY_VERIFY(recorder.finished());
    QCOMPARE(record->numberOfScannedPorts(), qint64(2));
    QCOMPARE(record->numberOfResponses(), qint64(2));
    QVERIFY(record->isFinished());
}

void TestZQPortScanner::stopDuringAPort()
{
    TARVIK_REQUIRE_LAB();
    const int closed = portscanlab::closedPorts().first();
    const int dropped = portscanlab::droppedPorts().first();
    struct StopAtFirstResult : Recorder
    {
        void portScannerDidUpdateScanning(ZQPortScanner *s) override
        {
            Recorder::portScannerDidUpdateScanning(s);
            if (events.size() == 1) {
                s->stopScan();
                stillScanning = s->portScan()->isScanning();
            }
        }
        bool stillScanning = true;
    } recorder;
    ScanRun run(2.0, &recorder);
    ZQPortScan *record = run.record;
    // The closed port answers at once; the stop then comes while the dropped port is in hand
    // (its connect waits 2 s), or, on a very busy machine, just before that probe starts.
    run.scanner.asynchronousPortscanIPAtPorts(lab::Lab::host("h4").ip, { closed, dropped, 22, 80 });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.finished(), 10000);
    QVERIFY(!recorder.stillScanning);
    QVERIFY(recorder.events == QStringList({ "update", "update", "finish" })
        || recorder.events == QStringList({ "update", "finish" }));
    QCOMPARE(record->numberOfScannedPorts(), qint64(recorder.events.size() - 1));
    QVERIFY(record->ports().isEmpty());
    QVERIFY(record->isFinished());
    QVERIFY(!record->isScanning());
}

QTEST_GUILESS_MAIN(TestZQPortScanner)
#include "TestZQPortScanner.moc"
