/*
 * Tests ZQNetHost, a host found by a network scan. Covered: cutting its plain name to length,
 * choosing its primary interface, display names and icons kept on a formatter record per MAC
 * address, one MAC record per address text, sorting its Bonjour addresses and services, and open
 * ports. addHost builds each host the way a scan would. It gives the host one interface, reuses or
 * creates the MAC record through macRecord, and adds an overview row whose name and icon match the
 * host's plain name and fallback icon, so a reset can be checked against them.
 */
#include "EntityFixture.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQScanDataInterface.h"

#include <QSignalSpy>
#include <QtTest>

using namespace platform::store;

class TestZQNetHost : public QObject
{
    Q_OBJECT

private slots:
    void plainNameIsCutOnACharacterBoundary_data();
    void plainNameIsCutOnACharacterBoundary();
    void primaryInterfaceIsTheLowestRow();
    void hostWithoutInterfacesReadsAsNil();
    void displayNameWithoutMacStaysInTheRow();
    void displayNameReachesEveryScanOfTheMac();
    void iconAndResetTag();
    void resetTagWithoutFormatterOnlyResetsTheRow();
    void macRecordsAreOnePerAddressText();
    void bonjourIPv6AddressesCollapse();
    void openPorts();
    void sortedBonjourServicesAndTypes();

private:
    // A scan host with one interface on the MAC record of that text (made when missing).
    ZQNetHost *addHost(
        ManagedObjectContext &ctx, ZQNetworkScan *scan, const QString &ip, const QString &mac);
    // Returns the one MAC record for this text, creating it only when none exists.
    ZQMACAddress *macRecord(ManagedObjectContext &ctx, const QString &mac);
};

// The fetch by exact address text also finds records inserted but not yet saved, as
// macRecordsAreOnePerAddressText relies on.
ZQMACAddress *TestZQNetHost::macRecord(ManagedObjectContext &ctx, const QString &mac)
{
    // What the scanner does before it inserts: look for the record of that text first.
    if (ZQMACAddress *found = ctx.fetch<ZQMACAddress>(Key("addressString") == mac).value(0))
        return found;
    auto *record = ctx.insertNewObject<ZQMACAddress>();
    record->setAddressString(mac);
    return record;
}

ZQNetHost *TestZQNetHost::addHost(
    ManagedObjectContext &ctx, ZQNetworkScan *scan, const QString &ip, const QString &mac)
{
    // The host joins the given scan, so different scans of one device give separate host objects.
    auto *host = ctx.insertNewObject<ZQNetHost>();
    host->setParentScan(scan);
    auto *interface = ctx.insertNewObject<ZQNetworkInterface>();
    auto *address = ctx.insertNewObject<ZQIPAddress>();
    address->setIp(ip);
    interface->setIpAddress(address);
    interface->setMacAddress(macRecord(ctx, mac));
    host->addInterfacesObject(interface);
    auto *row = ctx.insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    row->setName("scanner name");
    row->setIcon("pc_default_type");
    host->setNetworkOverViewDisplayContainer(row);
    // Plain name and fallback icon repeat the row's values; resetTag restores the row from these.
    host->setPlainName("scanner name");
    host->setFallbackIcon("pc_default_type");
    return host;
}

void TestZQNetHost::plainNameIsCutOnACharacterBoundary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    // The stored name holds at most 29 UTF-16 units.
    const QString a29 = QString(29, 'a');
    QTest::newRow("29 stays") << a29 << a29;
    QTest::newRow("30 becomes 29") << a29 + "b" << a29;
    QTest::newRow("long") << QString(80, 'x') << QString(29, 'x');
    // A pair of UTF-16 units at positions 29 and 30 is one character: it goes whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 28 units plus the pair would fill positions 29 and 30. Cutting at 29 would split the pair,
    // so the whole pair goes and 28 units remain.
    QTest::newRow("surrogate pair at the cut")
        << QString(28, 'a') + emoji + "z" << QString(28, 'a');
    // 27 units plus the pair make exactly 29, which fits, so only the trailing "zz" is cut.
    QTest::newRow("surrogate pair before the cut")
        << QString(27, 'a') + emoji + "zz" << QString(27, 'a') + emoji;
    QTest::newRow("empty") << QString("") << QString("");
}

void TestZQNetHost::plainNameIsCutOnACharacterBoundary()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    QSignalSpy changed(host, &ZQNetHost::plainNameChanged);
    host->setPlainName(name);
    QCOMPARE(host->plainName(), stored);
    // One notice per set, even when the name was shortened.
    QCOMPARE(changed.count(), 1);
    QVERIFY(host->hidden()); // a new host counts as hidden until a reply comes
}

void TestZQNetHost::primaryInterfaceIsTheLowestRow()
{
    EntityFixture f;
    auto *scan = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *host = addHost(*f.ctx, scan, "10.0.0.1", "aa:bb:cc:00:00:01");
    auto *second = f.ctx->insertNewObject<ZQNetworkInterface>();
    auto *ip = f.ctx->insertNewObject<ZQIPAddress>();
    ip->setIp("10.0.0.2");
    second->setIpAddress(ip);
    // The second interface has an IP but no MAC, and is added after the first.
    host->addInterfacesObject(second);
    QVERIFY(f.ctx->save());
    auto other = f.newContext();
    // The read comes from another context after the save, so "lowest row" is judged on stored
    // rows: the first interface inserted.
    auto *fetched = other->fetch<ZQNetHost>().first();
    QCOMPARE(fetched->primaryIPAddressString(), QString("10.0.0.1"));
    QCOMPARE(fetched->primaryMACAddressString(), QString("aa:bb:cc:00:00:01"));
    QVERIFY(fetched->macAddressIsKnown());
}

void TestZQNetHost::hostWithoutInterfacesReadsAsNil()
{
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    QCOMPARE(host->primaryNetworkInterface(), nullptr);
    QVERIFY(host->primaryIPAddressString().isNull());
    QVERIFY(!host->macAddressIsKnown());
    QVERIFY(!host->hasDisplayFormatter());
    QCOMPARE(host->note(), nullptr);
    // Without interfaces, setting a name and resetting do nothing, and no formatter record is
    // created.
    host->setDisplayName("ignored");
    host->resetTag();
    QCOMPARE(f.ctx->countForFetchRequest(FetchRequest("ZQHostDisplayFormatter")), 0);
}

void TestZQNetHost::displayNameWithoutMacStaysInTheRow()
{
    EntityFixture f;
    auto *first = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *host = addHost(*f.ctx, first, "10.0.0.9", "");
    // Without a MAC, the name goes into this scan's row only, cut to 29 units, and no formatter is
    // made.
    host->setDisplayName(QString(35, 'n'));
    QCOMPARE(host->getDisplayName(), QString(29, 'n'));
    QVERIFY(!host->hasDisplayFormatter());
    QCOMPARE(f.ctx->countForFetchRequest(FetchRequest("ZQHostDisplayFormatter")), 0);
    // A later scan of the same device shows the scanner's name again.
    auto *second = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *again = addHost(*f.ctx, second, "10.0.0.9", "");
    QCOMPARE(again->getDisplayName(), QString("scanner name"));
    QVERIFY(f.ctx->save());
}

void TestZQNetHost::displayNameReachesEveryScanOfTheMac()
{
    EntityFixture f;
    const QString mac = "aa:bb:cc:00:00:02";
    auto *first = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *old = addHost(*f.ctx, first, "10.0.0.2", mac);
    old->setDisplayName("Printer");
    // With a MAC, the name goes into a formatter shared through the MAC record.
    QVERIFY(old->hasDisplayFormatter());
    QVERIFY(f.ctx->save());
    auto *second = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *fresh = addHost(*f.ctx, second, "10.0.0.2", mac);
    // The host from a later scan finds the same formatter through the shared MAC record.
    QVERIFY(fresh->hasDisplayFormatter());
    fresh->setDisplayName("Office printer");
    QCOMPARE(ZQScanDataInterface::displayFormatterForMACAddress(mac, f.ctx.get())->displayName(),
        QString("Office printer"));
    // Renaming updates that one formatter instead of adding a second.
    QCOMPARE(f.ctx->countForFetchRequest(FetchRequest("ZQHostDisplayFormatter")), 1);
    QVERIFY(f.ctx->save());
    auto other = f.newContext();
    QCOMPARE(ZQScanDataInterface::displayFormatterForMACAddress(mac, other.get())->displayName(),
        QString("Office printer"));
    // An address with no formatter yields null.
    QCOMPARE(ZQScanDataInterface::displayFormatterForMACAddress("00:00:00:00:00:00", other.get()),
        nullptr);
}

void TestZQNetHost::iconAndResetTag()
{
    EntityFixture f;
    const QString mac = "aa:bb:cc:00:00:03";
    auto *scan = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *host = addHost(*f.ctx, scan, "10.0.0.3", mac);
    host->setIcon("printer");
    host->setDisplayName("Mine");
    // The icon and name set on the host are stored on the MAC record's user formatter, and the
    // icon is also copied to the row.
    ZQHostDisplayFormatter *formatter = host->primaryMACAddress()->userFormatter();
    QCOMPARE(formatter->iconString(), QString("printer"));
    QVERIFY(formatter->hasIcon() && formatter->hasDisplayName());
    QCOMPARE(host->networkOverViewDisplayContainer()->icon(), QString("printer"));
    // The row's icon file follows the icon it shows.
    QCOMPARE(host->networkOverViewDisplayContainer()->localIconFilePath(), "printer-58.png");
    QVERIFY(f.ctx->save());
    // resetTag restores the row's name from the plain name and its icon from the fallback icon,
    // then deletes the formatter.
    host->resetTag();
    QCOMPARE(host->getDisplayName(), QString("scanner name"));
    QCOMPARE(host->networkOverViewDisplayContainer()->icon(), QString("pc_default_type"));
    QCOMPARE(
        host->networkOverViewDisplayContainer()->localIconFilePath(), "pc_default_type-58.png");
    QVERIFY(!host->hasDisplayFormatter());
    QVERIFY(f.ctx->save());
    // The formatter is gone from the store, not just unlinked.
    QCOMPARE(f.newContext()->countForFetchRequest(FetchRequest("ZQHostDisplayFormatter")), 0);
}

void TestZQNetHost::resetTagWithoutFormatterOnlyResetsTheRow()
{
    EntityFixture f;
    auto *scan = f.ctx->insertNewObject<ZQNetworkScan>();
    ZQNetHost *host = addHost(*f.ctx, scan, "10.0.0.4", "aa:bb:cc:00:00:04");
    host->networkOverViewDisplayContainer()->setName("edited");
    // With no formatter, resetTag restores only the row's name, and the MAC record survives.
    host->resetTag();
    QCOMPARE(host->getDisplayName(), QString("scanner name"));
    QCOMPARE(f.ctx->countForFetchRequest(FetchRequest("ZQMACAddress")), 1);
}

// The scanner looks a MAC record up by its text before making one: unsaved, saved, in a child
// context and through the formatter interface, one text stays one record; hosts without a MAC
// share the record of the empty text.
void TestZQNetHost::macRecordsAreOnePerAddressText()
{
    // The comment above describes what this test checks.
    EntityFixture f;
    auto *scan = f.ctx->insertNewObject<ZQNetworkScan>();
    addHost(*f.ctx, scan, "10.0.0.1", "aa:bb:cc:00:00:01");
    addHost(*f.ctx, scan, "10.0.0.2", "aa:bb:cc:00:00:01"); // unsaved record found in memory
    addHost(*f.ctx, scan, "10.0.0.3", "");
    addHost(*f.ctx, scan, "10.0.0.4", "");
    // Four hosts leave two records: one for the MAC text and one for the empty text.
    QCOMPARE(f.ctx->countForFetchRequest(FetchRequest("ZQMACAddress")), 2);
    QVERIFY(f.ctx->save());
    auto *next = f.ctx->insertNewObject<ZQNetworkScan>();
    addHost(*f.ctx, next, "10.0.0.1", "aa:bb:cc:00:00:01"); // saved record found by SQL
    // A child context of f.ctx; saving it pushes its inserts into f.ctx, not into the store.
    ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::MainQueue, f.ctx.get());
    auto *childScan = child.insertNewObject<ZQNetworkScan>();
    // This empty-text host in the child reuses the parent's empty-text record.
    addHost(child, childScan, "10.0.0.5", "");
    addHost(child, childScan, "10.0.0.6", "aa:bb:cc:00:00:06");
    QVERIFY(child.save());
    QVERIFY(
        ZQScanDataInterface::newDisplayFormatterForMACAddress("aa:bb:cc:00:00:06", f.ctx.get()));
    // The empty text never gets a formatter.
    QCOMPARE(ZQScanDataInterface::newDisplayFormatterForMACAddress("", f.ctx.get()), nullptr);
    QVERIFY(f.ctx->save());
    auto check = f.newContext();
    // Three texts in total: the empty one, ...:01 and ...:06.
    QCOMPARE(check->countForFetchRequest(FetchRequest("ZQMACAddress")), 3);
    ZQMACAddress *empty = check->fetch<ZQMACAddress>(Key("addressString") == "").first();
    QCOMPARE(empty->parentInterface().size(), 3);
}

void TestZQNetHost::bonjourIPv6AddressesCollapse()
{
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    // fe80::1 appears in both services, and the IPv4 address sits between IPv6 ones.
    for (const QStringList &ips :
        { QStringList { "fe80::2", "10.0.0.1", "fe80::1" }, QStringList { "fe80::1" } }) {
        auto *service = f.ctx->insertNewObject<ZQNetService>();
        service->setParentHost(host);
        for (const QString &ip : ips) {
            auto *a = f.ctx->insertNewObject<ZQIPAddress>();
            a->setIp(ip);
            // Only addresses flagged as IPv6 are collected; the text alone does not decide.
            if (ip.contains(':'))
                a->setIsV6(true);
            service->addAddressesObject(a);
        }
    }
    QStringList ips;
    for (ZQIPAddress *a : host->sortedIPv6AddressesGrabbedFromBonjour())
        ips << a->ip();
    // The IPv4 address is left out, the repeated fe80::1 appears once, and the rest is sorted.
    QCOMPARE(ips, QStringList({ "fe80::1", "fe80::2" }));
    QVERIFY(host->hasIPv6Addresses());
    // A host without services has no IPv6 addresses.
    QVERIFY(!f.ctx->insertNewObject<ZQNetHost>()->hasIPv6Addresses());
}

void TestZQNetHost::openPorts()
{
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    // Without a port scan, every port reads as closed.
    QVERIFY(!host->hasOpenPort(22));
    auto *scan = f.ctx->insertNewObject<ZQPortScan>();
    host->setPortScan(scan);
    for (int n : { 22, 80, 8080 }) {
        auto *port = f.ctx->insertNewObject<ZQNetworkPort>();
        port->setNumber(n);
        scan->addPortsObject(port);
    }
    QVERIFY(host->hasOpenPort(22));
    QVERIFY(!host->hasOpenPort(443));
    // The test expects two of the three open ports to count as worth connecting to.
    QCOMPARE(host->numberOfOpenPortsWeMightWantToConnectTo(), 2);
}

void TestZQNetHost::sortedBonjourServicesAndTypes()
{
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    for (const char *type : { "_ssh", "_airplay", "_http" }) {
        auto *s = f.ctx->insertNewObject<ZQNetService>();
        s->setType(type);
        s->setParentHost(host);
    }
    QStringList order;
    for (ZQNetService *s : host->sortedBonjourServices())
        order << s->type();
    // By readable type, ignoring case: "AirPlay", "Secure Shell (SSH)", "Web Server (HTTP)".
    QCOMPARE(order, QStringList({ "_airplay", "_ssh", "_http" }));
    QVERIFY(host->supportsAirPlay());
    QVERIFY(!host->supportsAirTunes());
    // Type 3 must read as "Printer", and 9 as "PC".
    host->setHostType(3);
    QCOMPARE(host->getHostTypeString(), QString("Printer"));
    host->setHostType(9);
    QCOMPARE(host->getHostTypeString(), QString("PC"));
    host->setRtt("12.345");
    // The round-trip time text is shown with one decimal place and "ms".
    QCOMPARE(host->userfriendlyRTTString(), QString("12.3 ms"));
}

QTEST_MAIN(TestZQNetHost)
#include "TestZQNetHost.moc"
