/*
 * Checks the computed values of network-service, port-scan and port records. Each test, and each
 * data row, makes a new EntityFixture, so records start from a new store. The tests cover readable
 * names looked up from tables by service type or port number and how the values cached on a record
 * are cleared when the fields they come from change. They also cover the decoding of TXT record
 * bytes, the ordering of addresses and ports, and a port scan's progress and reset.
 */
#include "EntityFixture.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQPortScan.h"

#include <QSignalSpy>
#include <QtTest>

using namespace platform::store;

class TestServiceRecords : public QObject
{
    Q_OBJECT

private slots:
    void readableTypeComesFromTheTable_data();
    void readableTypeComesFromTheTable();
    void settingTypeOrNameClearsTheCaches();
    void emptyStoredServiceNameIsKept();
    void txtRecordDecoding_data();
    void txtRecordDecoding();
    void addressesIPv4First();
    void portScanProgressAndReset();
    void portNameFromTheSystemTable();
};

void TestServiceRecords::readableTypeComesFromTheTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("readable");
    // The table is keyed by the first dot-separated label, so "_http._tcp" is looked up as
    // "_http"; a type the table lacks is returned as given.
    QTest::newRow("known") << "_ssh"
                           << "Secure Shell (SSH)";
    QTest::newRow("first label only") << "_http._tcp"
                                      << "Web Server (HTTP)";
    QTest::newRow("unknown keeps the raw type") << "_nosuchthing"
                                                << "_nosuchthing";
}

void TestServiceRecords::readableTypeComesFromTheTable()
{
    QFETCH(QString, type);
    QFETCH(QString, readable);
    // A new fixture for each row, so no cached value carries over between rows.
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    service->setType(type);
    QCOMPARE(service->userfriendlyType(), readable);
    // Kept in the record without a change signal.
    QCOMPARE(service->value("userfriendlyType").toString(), readable);
}

void TestServiceRecords::settingTypeOrNameClearsTheCaches()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    service->setType("_ssh");
    service->setTransportType("_tcp");
    // dnssdName joins type and transport type with a dot.
    QCOMPARE(service->dnssdName(), QString("_ssh._tcp"));
    QCOMPARE(service->userfriendlyType(), QString("Secure Shell (SSH)"));
    QSignalSpy typeChanged(service, &ZQNetService::typeChanged);
    // One typeChanged signal, and both dnssdName and the readable type are worked out again from
    // "_http".
    service->setType("_http");
    QCOMPARE(typeChanged.count(), 1);
    QCOMPARE(service->dnssdName(), QString("_http._tcp"));
    QCOMPARE(service->userfriendlyType(), QString("Web Server (HTTP)"));
    service->setName("_ftp");
    QCOMPARE(service->userfriendlyServiceName(), QString("File Transfer (FTP)"));
    // With no transport type, dnssdName is the type alone, "_http", and setting the name does not
    // change it.
    service->setTransportType(QString());
    service->setName("x");
    QCOMPARE(service->dnssdName(), QString("_http"));
}

void TestServiceRecords::emptyStoredServiceNameIsKept()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    // setValue sets the field directly, without the setter.
    service->setValue("name", "_ssh");
    // An empty string set by hand is kept and returned as is; it is not replaced by a lookup of
    // "_ssh".
    service->setUserfriendlyServiceName("");
    QCOMPARE(service->userfriendlyServiceName(), QString(""));
}

void TestServiceRecords::txtRecordDecoding_data()
{
    // TXT data is a run of strings, each one length byte followed by that many bytes of
    // "key=value".
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariantMap>("expected");
    // The literal is split so "\x05" is not read as the longer hex escape "\x05a"; the size,
    // 1+5+1+4 = 11, is given explicitly.
    QTest::newRow("pairs") << QByteArray("\x05"
                                         "a=one"
                                         "\x04"
                                         "b=tw",
        11) << QVariantMap { { "a", QByteArray("one") }, { "b", QByteArray("tw") } };
    // The explicit size 5 is needed because the data starts with a zero byte, which would end the
    // array if it were read as a C string.
    QTest::newRow("zero-length string skipped") << QByteArray("\x00\x03"
                                                              "k=v",
        5) << QVariantMap { { "k", QByteArray("v") } };
    // After "k=v" the length byte 9 asks for more bytes than the 3 that remain, so decoding stops
    // and keeps only k.
    QTest::newRow("length past the end stops") << QByteArray("\x03"
                                                             "k=v"
                                                             "\x09"
                                                             "x=1",
        8) << QVariantMap { { "k", QByteArray("v") } };
    QTest::newRow("no equals: present without value") << QByteArray("\x04"
                                                                    "flag",
        5) << QVariantMap { { "flag", QVariant() } };
    // Keys match without regard to case: "K=2" and "k=3" repeat "k", and the first value, "1", is
    // kept.
    QTest::newRow("duplicate keys: first wins") << QByteArray("\x03"
                                                              "k=1"
                                                              "\x03"
                                                              "K=2"
                                                              "\x03"
                                                              "k=3",
        12) << QVariantMap { { "k", QByteArray("1") } };
    QTest::newRow("empty key skipped") << QByteArray("\x02"
                                                     "=x",
        3) << QVariantMap {};
    QTest::newRow("empty value") << QByteArray("\x02"
                                               "k=",
        3) << QVariantMap { { "k", QByteArray("") } };
}

void TestServiceRecords::txtRecordDecoding()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariantMap, expected);
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    // Checked before any data is set: a record without TXT data gives an empty map.
    QVERIFY(service->TXTRecordDataDictionary().isEmpty()); // no TXT data: nothing
    service->setTXTRecordData(data);
    const QVariantMap decoded = service->TXTRecordDataDictionary();
    QCOMPARE(decoded.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Validity is compared separately because an invalid value ("flag") and an empty byte
        // array ("k=") both convert to an empty QByteArray.
        QCOMPARE(decoded.value(it.key()).isValid(), it.value().isValid());
        QCOMPARE(decoded.value(it.key()).toByteArray(), it.value().toByteArray());
    }
}

void TestServiceRecords::addressesIPv4First()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    // One IPv4 address between two IPv6 ones, so a sort by insertion or by text would not put the
    // IPv4 address first.
    for (const char *ip : { "fe80::1", "10.0.0.1", "fe80::2" }) {
        auto *a = f.ctx->insertNewObject<ZQIPAddress>();
        a->setIp(ip);
        if (QString(ip).contains(':'))
            a->setIsV6(true);
        service->addAddressesObject(a);
    }
    // sortedAddresses puts IPv4 first; ipV6Addresses selects by the isV6 flag, which two of the
    // three have.
    QCOMPARE(service->sortedAddresses().first()->ip(), QString("10.0.0.1"));
    QCOMPARE(service->ipV6Addresses().size(), 2);
}

void TestServiceRecords::portScanProgressAndReset()
{
    EntityFixture f;
    auto *scan = f.ctx->insertNewObject<ZQPortScan>();
    // Progress is scanned over total ports: 0 before any totals are set, and 25 of 100 gives 0.25.
    QCOMPARE(scan->progress(), 0.0);
    scan->setTotalNumberOfPortsToScan(100);
    scan->setNumberOfScannedPorts(25);
    QCOMPARE(scan->progress(), 0.25);
    scan->setIsFinished(true);
    scan->setNumberOfResponses(2);
    scan->setScanDuration(3.5);
    scan->setDate(QDateTime::currentDateTimeUtc());
    for (int n : { 443, 22 }) {
        auto *port = f.ctx->insertNewObject<ZQNetworkPort>();
        port->setNumber(n);
        scan->addPortsObject(port);
    }
    // sortedPorts orders by number, so 22 comes before 443, which was added first.
    QCOMPARE(scan->sortedPorts().first()->number(), 22);
    QVERIFY(f.ctx->save());
    // reset removes the ports and clears the date, but keeps isFinished, numberOfResponses and
    // scanDuration.
    scan->reset();
    QVERIFY(scan->ports().isEmpty());
    QVERIFY(!scan->value("date").isValid());
    QVERIFY(scan->isFinished());
    QCOMPARE(scan->numberOfResponses(), 2);
    QCOMPARE(scan->scanDuration(), 3.5);
    QVERIFY(f.ctx->save());
    // The port records went with the reset instead of staying behind without a scan.
    QCOMPARE(f.newContext()->countForFetchRequest(FetchRequest("ZQNetworkPort")), 0);
}

void TestServiceRecords::portNameFromTheSystemTable()
{
    EntityFixture f;
    auto *port = f.ctx->insertNewObject<ZQNetworkPort>();
    port->setNumber(22);
    // Port 22 is named "ssh" from the system's port table.
    QCOMPARE(port->userfriendlyName(), QString("ssh"));
    auto *unknown = f.ctx->insertNewObject<ZQNetworkPort>();
    unknown->setNumber(1);
    // Only the last number set, 65000, is looked up; the table has no name for it.
    unknown->setNumber(65000);
    QVERIFY(unknown->userfriendlyName().isEmpty());
    QVERIFY(!unknown->value("userfriendlyName").isValid()); // looked up again next time
}

QTEST_MAIN(TestServiceRecords)
#include "TestServiceRecords.moc"
