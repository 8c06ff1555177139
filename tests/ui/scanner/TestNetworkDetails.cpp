/*
 * Tests the network details popover and its helpers without touching a network. It covers a
 * relative-date formatter driven by an injected clock, the parser that picks an address out of a
 * fetched page, and the labels the popover builds from entities inserted into the shared managed
 * object context. initTestCase empties the store once, so each entity test sees only what it
 * inserts. Each entity test shows the popover against a visible anchor widget, reads its labels,
 * closes it and rolls the context back, so no object reaches the next slot.
 */
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/DateFormats.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/CommonDatesDateFormatteriPhone.h"
#include "ui/scanner/ExternalAddressLookup.h"
#include "ui/scanner/ExternalAddressPage.h"
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"

#include <QLabel>
#include <QLocale>
#include <QtTest>

using platform::store::ManagedObjectContext;

// The network details popover and its pieces, without a network: relative dates, the page
// parser, and the texts of a stored scan.
class TestNetworkDetails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void relativeDates_data();
    void relativeDates();
    void externalAddressPages_data();
    void externalAddressPages();
    void scanWithoutANetwork();
    void networkTexts();
};

// Runs once before every slot: bundled defaults first, then an emptied store, so later fetches and
// counts start from nothing.
void TestNetworkDetails::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
}

// Each row fixes "now", so the expected text never depends on the wall clock; "short" is a marker
// resolved in the test, and an empty text means a null result is expected.
void TestNetworkDetails::relativeDates_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QString>("text"); // "short": the short date and time

    // 01:30 minus three hours is 22:30 the day before, so this row checks that the "Today" wording
    // stops at midnight, while 15:00 minus three hours (12:00) keeps it.
    const QDateTime afternoon(QDate(2026, 3, 10), QTime(15, 0));
    const QDateTime afterMidnight(QDate(2026, 3, 11), QTime(1, 30));
    // Under a minute reads as "A minute ago"; the "the future" row below expects the same text for
    // a date an hour ahead.
    QTest::newRow("30 seconds") << afternoon << QVariant(afternoon.addSecs(-30)) << "A minute ago";
    QTest::newRow("5 minutes") << afternoon << QVariant(afternoon.addSecs(-5 * 60))
                               << "5 minutes ago";
    QTest::newRow("10 minutes") << afternoon << QVariant(afternoon.addSecs(-10 * 60))
                                << "10 minutes ago";
    QTest::newRow("3 hours, the same day")
        << afternoon << QVariant(afternoon.addSecs(-3 * 3600)) << "Today, 12:00";
    QTest::newRow("3 hours, across midnight")
        << afterMidnight << QVariant(afterMidnight.addSecs(-3 * 3600)) << "short";
    QTest::newRow("2 days") << afternoon << QVariant(afternoon.addDays(-2)) << "short";
    QTest::newRow("one month") << afternoon << QVariant(afternoon.addMonths(-1)) << "short";
    QTest::newRow("the future") << afternoon << QVariant(afternoon.addSecs(3600)) << "A minute ago";
    // A QVariant holding a string rather than a date; the formatter is expected to return a null
    // string.
    QTest::newRow("not a date") << afternoon << QVariant(QStringLiteral("yesterday")) << "";
}

void TestNetworkDetails::relativeDates()
{
    QFETCH(QDateTime, now);
    QFETCH(QVariant, date);
    QFETCH(QString, text);
    CommonDatesDateFormatteriPhone formatter;
    // The formatter asks this lambda for the current time, so every comparison is measured from
    // the row's fixed "now".
    formatter.setNow([now] { return now; });
    // The expected short form comes from the same platform helper, so the row follows the locale's
    // date format instead of a fixed string.
    const QString expected
        = text == QLatin1String("short") ? platform::shortDateShortTime(date.toDateTime()) : text;
    QCOMPARE(formatter.stringForObjectValue(date), expected);
    // QString equality treats null and empty alike, so this separate check pins that only the
    // non-date row yields a null string.
    QCOMPARE(formatter.stringForObjectValue(date).isNull(), text.isEmpty());
}

// Each row gives raw page bytes and the address expected from them: the last valid dotted quad, or
// an empty string when there is none.
void TestNetworkDetails::externalAddressPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << QByteArray("203.0.113.7\n") << "203.0.113.7";
    QTest::newRow("the last of several")
        << QByteArray("<p>Via 10.0.0.1: 198.51.100.9</p>") << "198.51.100.9";
    // 999 is above 255, so the later quad is skipped and the earlier valid one is the last valid
    // quad.
    QTest::newRow("a part beyond 255 is no address")
        << QByteArray("192.0.2.4 then 999.1.2.3") << "192.0.2.4";
    QTest::newRow("none") << QByteArray("Current IP Address: unknown") << "";
    QTest::newRow("empty") << QByteArray() << "";
    // The explicit length keeps the embedded zero byte in the array; no address is expected from
    // it.
    QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x31.2.3.4", 9) << "";
}

void TestNetworkDetails::externalAddressPages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, address);
    // A static call: the parser needs no lookup object or network.
    QCOMPARE(ExternalAddressPage::lastValidDottedQuad(page), address);
}

// A scan with no parent network: the popover must show its "unknown" view, not the default one,
// and start no address lookup.
void TestNetworkDetails::scanWithoutANetwork()
{
    ManagedObjectContext *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    QWidget anchor;
    anchor.show();
    NetworkScannerNetworkDetailsViewController details;
    details.setNetworkScan(scan);
    details.showDetailsPopoverWithPositioningView(&anchor);
    QVERIFY(details.popover() && details.popover()->isVisible());
    QVERIFY(details.networkUnknownView()->isVisible());
    QVERIFY(!details.defaultView()->isVisible());
    QVERIFY(details.popover()->grab().save(
        uitest::screenshotFolder() + "/network-details-unknown.png"));
    QVERIFY(!details.externalAddressLookup()->isFetching());
    details.popover()->close();
    // After closing, popover() is null, so the controller keeps no closed popover around.
    QVERIFY(!details.popover());
    ctx->rollback();
}

// Builds a network with a range, a subnet, a scan without internet access, a gateway host that has
// a display row and a MAC address, and a second host, then checks every label of the popover.
void TestNetworkDetails::networkTexts()
{
    ManagedObjectContext *ctx = TarvikX_AppDelegate::instance()->managedObjectContext();
    auto *network = ctx->insertNewObject<ZQNetwork>();
    const QDateTime now = QDateTime::currentDateTime();
    network->setFirstSeen(now.addDays(-3));
    network->setLastScanned(now.addSecs(-5 * 60));
    network->setSubnet(QStringLiteral("255.255.255.0"));
    auto *start = ctx->insertNewObject<ZQIPAddress>();
    start->setIp(QStringLiteral("198.51.100.1"));
    network->setStartIP(start);
    auto *end = ctx->insertNewObject<ZQIPAddress>();
    end->setIp(QStringLiteral("198.51.100.254"));
    network->setEndIP(end);
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(now);
    scan->setHasInternetAccess(false);
    network->addScansObject(scan);
    auto *gateway = ctx->insertNewObject<ZQNetHost>();
    scan->addHostsObject(gateway);
    scan->setGateway(gateway);
    auto *row = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    // Markup in the name; the PlainText check below ensures it is shown literally, not rendered.
    row->setName(QStringLiteral("<b>router</b>"));
    row->setHostIP(QStringLiteral("198.51.100.1"));
    gateway->setNetworkOverViewDisplayContainer(row);
    auto *interface = ctx->insertNewObject<ZQNetworkInterface>();
    gateway->addInterfacesObject(interface);
    auto *mac = ctx->insertNewObject<ZQMACAddress>();
    mac->setAddressString(QStringLiteral("00:0d:b9:00:00:01"));
    interface->setMacAddress(mac);
    // A second host in the scan, so the online count below is 2.
    scan->addHostsObject(ctx->insertNewObject<ZQNetHost>());
    // Links the scan into the network's data; the hosts-found count is then read back from the
    // network rather than fixed.
    network->addNewScanToNetworkData(scan);

    QWidget anchor;
    anchor.show();
    NetworkScannerNetworkDetailsViewController details;
    details.setNetworkScan(scan);
    details.showDetailsPopoverWithPositioningView(&anchor);
    QVERIFY(details.defaultView()->isVisible());
    QCOMPARE(details.networkDetailsHeaderTF()->text(), QString("Network Details"));
    QCOMPARE(details.hostsFoundTF()->text(),
        QString("Hosts found: %1").arg(network->uniqueHostsInNetwork().size()));
    QCOMPARE(details.hostsOnlineTF()->text(), QString("Online in last scan: 2"));
    // Last scanned five minutes ago goes through the relative formatter; the first-seen date,
    // three days back, falls to the short date form.
    QCOMPARE(details.lastScanTF()->text(), QString("Last scan: 5 minutes ago"));
    QCOMPARE(details.firstSeenTF()->text(),
        "First seen: " + platform::shortDateShortTime(now.addDays(-3)));
    QCOMPARE(details.gatewayStringTF()->text(), QString("Gateway: <b>router</b>"));
    QCOMPARE(details.gatewayStringTF()->textFormat(), Qt::PlainText);
    QCOMPARE(details.gatewayDescriptionTF()->text(), QString("198.51.100.1 - 00:0d:b9:00:00:01"));
    QCOMPARE(details.internetConnectionTF()->text(), QString("No Internet access"));
    // Nothing to look up: said at once, not left as if a look-up went on.
    QCOMPARE(details.externalIPTF()->text(), QString("External IP: Unknown"));
    QVERIFY(!details.externalAddressLookup()->isFetching());
    QCOMPARE(details.networkSizeHeaderTF()->text(), QString("Network Size"));
    QCOMPARE(details.startIPTF()->text(), QString("198.51.100.1"));
    QCOMPARE(details.endIPTF()->text(), QString("198.51.100.254"));
    QCOMPARE(details.subnetIPTF()->text(), QString("255.255.255.0"));

    // A gateway the network named with a line break and a direction override reads as the host
    // list shows it.
    details.popover()->close();
    // The popover is closed and shown again to rebuild its labels; a right-to-left override and a
    // line break are expected back as visible escapes.
    row->setName(QString::fromUtf8("gw\u202e\n1"));
    details.showDetailsPopoverWithPositioningView(&anchor);
    QCOMPARE(details.gatewayStringTF()->text(), QString("Gateway: gw\\u202e\\x0a1"));

    // Without a gateway.
    details.popover()->close();
    // With the gateway cleared, the header reads "No gateway found..." and the description line
    // stays empty.
    scan->setGateway(nullptr);
    details.showDetailsPopoverWithPositioningView(&anchor);
    QCOMPARE(details.gatewayStringTF()->text(), QString("No gateway found..."));
    QVERIFY(details.gatewayDescriptionTF()->text().isEmpty());
    details.popover()->close();
    ctx->rollback();
}

// The macro provides main() for this test class.
TARVIK_ISOLATED_TEST_MAIN(TestNetworkDetails)
#include "TestNetworkDetails.moc"
