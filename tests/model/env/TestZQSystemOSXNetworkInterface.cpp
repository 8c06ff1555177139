/*
 * Tests network interface records built from sysfs links: their kind, hardware type and icon for
 * each supported link type, and how a live record follows link and IPv4 changes in the kernel and
 * reports them to its delegate and the notification center. Fixture tests read a static sysfs
 * tree; the live tests share a veth pair tvx0/tvx1 and a second pair tvxm/tvxn whose address
 * changes serve as a marker. Because kernel events arrive in order, flush adds a marker address
 * and waits for its notification, after which every earlier change has been delivered and exact
 * counts can be checked.
 */
#include "model/env/ZQSCNotificationManager.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/NotificationCenter.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/PrivateNetwork.h"
#include "platform/netlink/Sysfs.h"

#include <QtTest>

using platform::Sysfs;
using testing::ip;

namespace {

class Delegate : public ZQSystemNetworkInterfaceDelegate
{
public:
    // Records each link report in order, so a repeated report shows up as an extra entry.
    void zqSystemNetworkInterfaceLinkStatusChange(ZQSystemNetworkInterface *, bool up) override
    {
        links.append(up);
    }
    void zqSystemNetworkInterfaceDidChangeIPv4Status(ZQSystemNetworkInterface *record) override
    {
        // Logs the address at the moment of the report; after a removal it is null, which still
        // adds an entry.
        addresses.append(record->ipAddress);
    }
    QList<bool> links;
    QStringList addresses;
};

QString fixtureRoot()
{
    // The same TARVIK_SOURCE_DIR-based fixture tree the other netlink tests read.
    return qEnvironmentVariable("TARVIK_SOURCE_DIR") + "/tests/platform/netlink/fixtures/sysfs";
}

} // namespace

class TestZQSystemOSXNetworkInterface : public QObject
{
    Q_OBJECT

private slots:
    void kindsNamesAndIcons_data();
    void kindsNamesAndIcons();
    void inactiveDescription();
    void init();
    void cleanup();
    void newRecordWithoutAddress();
    void linkDownAndUpReachTheDelegateOnce();
    void addressAddAndDeleteFollowTheKernel();
    void copyKeepsItsLinkState();

private:
    // Kernel events come in order: once the marker link's change has been heard, every
    // notification about the change made before it has been delivered.
    void flush();

    // Manager watching only tvxm's IPv4 key; it exists only in the live tests, from init to
    // cleanup.
    std::unique_ptr<ZQSCNotificationManager> m_marker;
    // Count of marker notifications, compared before and after each flush.
    int m_markerHeard = 0;
    // Last octet of the latest marker address; each flush needs an address not yet on tvxm, since
    // ip refuses to add the same one twice.
    int m_markerAddress = 0;
};

void TestZQSystemOSXNetworkInterface::kindsNamesAndIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("hardware");
    QTest::addColumn<QString>("icon");
    QTest::newRow("ethernet") << "eno1"
                              << "Ethernet"
                              << "Ethernet"
                              << "networkScannerSettingsEthernet";
    QTest::newRow("wi-fi") << "wlp3s0"
                           << "IEEE80211"
                           << "AirPort"
                           << "networkScannerSettingsAirport";
    QTest::newRow("bond") << "bond0"
                          << "Bond"
                          << "Ethernet"
                          << "networkScannerSettingsBondedEthernet";
    QTest::newRow("vlan") << "bond0.42"
                          << "VLAN"
                          << "Ethernet"
                          << "networkScannerSettingsCiscoIPSec";
    // Bridge, ppp and FireWire links in the fixture are not supported kinds: empty columns mean no
    // record is built.
    QTest::newRow("bridge") << "br0"
                            << ""
                            << ""
                            << "";
    QTest::newRow("ppp") << "ppp0"
                         << ""
                         << ""
                         << "";
    QTest::newRow("firewire") << "fw0"
                              << ""
                              << ""
                              << "";
}

void TestZQSystemOSXNetworkInterface::kindsNamesAndIcons()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, hardware);
    QFETCH(QString, icon);
    // The root is reset right after the record is built, before any check can return, so a failed
    // row leaves the live sysfs in place.
    Sysfs::setRoot(fixtureRoot());
    auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(Sysfs::link(name));
    Sysfs::setRoot("/sys");
    if (type.isEmpty()) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    QCOMPARE(record->bsdName, name);
    QCOMPARE(record->scNetworkInterfaceType, type);
    QCOMPARE(record->scNetworkInterfaceHardwareType, hardware);
    // The property type is Ethernet for every supported row, Wi-Fi included.
    QCOMPARE(record->scPropNetworkInterfaceType, "Ethernet");
    QCOMPARE(record->iconName, icon);
    QVERIFY(record->interfaceDescription.endsWith("(" + name + ")"));
    QCOMPARE(record->interfaceType, int(ZQSystemNetworkInterface::Unknown));
    // Not in this kernel: no link value, no address.
    QVERIFY(!record->linkStatus);
    QVERIFY(record->ipAddress.isNull());
    QVERIFY(!record->isInterfaceReadyForNetworkScan());
}

void TestZQSystemOSXNetworkInterface::inactiveDescription()
{
    QCOMPARE(
        ZQSystemOSXNetworkInterface::interfaceInactiveDescriptionStringForType("IEEE80211"), "Off");
    QCOMPARE(ZQSystemOSXNetworkInterface::interfaceInactiveDescriptionStringForType("Bond"),
        "Not Connected");
}

void TestZQSystemOSXNetworkInterface::init()
{
    // The fixture-only tests need no private network, so set-up is skipped for them and they still
    // run where none is available.
    if (QByteArray(QTest::currentTestFunction()).startsWith("kinds")
        || QByteArray(QTest::currentTestFunction()).startsWith("inactive"))
        return;
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "add", "tvxm", "type", "veth", "peer", "name", "tvxn" }));
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvxm", "up" }));
    // The marker manager is created only after tvxm is up, watching tvxm's IPv4 key and nothing
    // else.
    m_marker = std::make_unique<ZQSCNotificationManager>();
    m_marker->setObservedKeys({ "State:/Network/Interface/tvxm/IPv4" }, {});
    // Counts only the notifications this manager posts for the marker key.
    platform::NotificationCenter::defaultCenter().addObserver(
        "State:/Network/Interface/tvxm/IPv4", m_marker.get(),
        [this](const platform::Notification &) { ++m_markerHeard; }, m_marker.get());
    // Waits until the store knows tvx0, so records built in the test can see it.
    QTRY_VERIFY(
        platform::DynamicStore::shared().value("State:/Network/Interface/tvx0/Link").isValid());
}

void TestZQSystemOSXNetworkInterface::cleanup()
{
    // Reset for every test, including the fixture-only ones where it was never created.
    m_marker.reset();
    // With no private network, init created no links, so there is nothing to delete.
    if (!testing::privateNetworkProblem().isEmpty())
        return;
    ip({ "link", "del", "tvx0" });
    ip({ "link", "del", "tvxm" });
    QTRY_VERIFY(
        !platform::DynamicStore::shared().value("State:/Network/Interface/tvx0/Link").isValid());
}

void TestZQSystemOSXNetworkInterface::flush()
{
    const int before = m_markerHeard;
    // Each flush adds 10.250.0.n/32 with a fresh n (1, 2, 3 …), a single-host address that changes
    // tvxm's IPv4 value.
    QVERIFY(ip({ "addr", "add", QString("10.250.0.%1/32").arg(++m_markerAddress), "dev", "tvxm" }));
    QTRY_VERIFY(m_markerHeard > before);
}

void TestZQSystemOSXNetworkInterface::newRecordWithoutAddress()
{
    // Raising the peer gives tvx0 its carrier; the record is built only after the store shows
    // Active, so it starts with linkStatus set.
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QTRY_VERIFY(platform::DynamicStore::shared()
                    .value("State:/Network/Interface/tvx0/Link")
                    .toMap()
                    .value("Active")
                    .toBool());
    auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(Sysfs::link("tvx0"));
    QVERIFY(record);
    QVERIFY(record->linkStatus);
    // Without an address every range field stays null.
    QVERIFY(record->ipAddress.isNull());
    QVERIFY(record->startIP.isNull());
    QVERIFY(record->endIP.isNull());
    QVERIFY(record->networkAddress.isNull());
}

void TestZQSystemOSXNetworkInterface::linkDownAndUpReachTheDelegateOnce()
{
    auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(Sysfs::link("tvx0"));
    QVERIFY(record);
    // tvx1 is still down from init, so tvx0 has no carrier and the record starts with its link
    // down.
    QVERIFY(!record->linkStatus);
    Delegate delegate;
    record->delegate = &delegate;
    int posted = 0;
    QObject context;
    platform::NotificationCenter::defaultCenter().addObserver(
        kTarvikNotificationInterfaceLinkStatusChange, record.get(),
        [&](const platform::Notification &) {
            // At the first post the delegate has heard nothing (size 0, even) while linkStatus is
            // true; at the second it holds one entry (odd) while linkStatus is false, so the
            // notification comes before the delegate call.
            ++posted;
            // The state is read again before anyone hears of the change.
            QCOMPARE(record->linkStatus, delegate.links.size() % 2 == 0);
        },
        &context);

    // The peer coming up gives tvx0 its carrier, as plugging in a cable would.
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QTRY_COMPARE(delegate.links, QList<bool> { true });
    // After flush any duplicate report of the same change would already have arrived, so the
    // counts must be unchanged.
    flush();
    QCOMPARE(delegate.links, QList<bool> { true });
    QCOMPARE(posted, 1);

    QVERIFY(ip({ "link", "set", "tvx1", "down" }));
    QTRY_COMPARE(delegate.links, QList<bool>({ true, false }));
    flush();
    QCOMPARE(delegate.links, QList<bool>({ true, false }));
    QCOMPARE(posted, 2);
    QVERIFY(!record->linkStatus);
}

void TestZQSystemOSXNetworkInterface::addressAddAndDeleteFollowTheKernel()
{
    auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(Sysfs::link("tvx0"));
    Delegate delegate;
    record->delegate = &delegate;

    // brd + makes ip derive the broadcast from the prefix, here 192.0.2.255.
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "brd", "+", "dev", "tvx0" }));
    QTRY_COMPARE(delegate.addresses, QStringList { "192.0.2.10" });
    flush();
    QCOMPARE(delegate.addresses.size(), 1);
    QCOMPARE(record->netmask, "255.255.255.0");
    QCOMPARE(record->broadcastAddress, "192.0.2.255");
    QCOMPARE(record->networkAddress, "192.0.2.0");
    QCOMPARE(record->startIP, "192.0.2.1");
    QCOMPARE(record->endIP, "192.0.2.254");
    QVERIFY(!record->isV6);

    // A removed address leaves the record: it must not be offered as a scan range.
    QVERIFY(ip({ "addr", "del", "192.0.2.10/24", "dev", "tvx0" }));
    // The removal is a second delegate report, carrying a null address.
    QTRY_COMPARE(delegate.addresses.size(), 2);
    flush();
    QCOMPARE(delegate.addresses.size(), 2);
    QVERIFY(record->ipAddress.isNull());
    QVERIFY(record->startIP.isNull());
    QVERIFY(record->endIP.isNull());
    QVERIFY(record->broadcastAddress.isNull());
    QVERIFY(record->networkAddress.isNull());
}

void TestZQSystemOSXNetworkInterface::copyKeepsItsLinkState()
{
    // The record is built after the address is added, and QTRY waits for it to show both link and
    // address because the store lags the ip command.
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    auto record = ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(Sysfs::link("tvx0"));
    QTRY_VERIFY(record->linkStatus && !record->ipAddress.isNull());
    Delegate delegate;
    record->delegate = &delegate;
    // copy returns the base type; the cast checks the copy is still an OSX record.
    const auto copy = record->copy();
    auto *osxCopy = dynamic_cast<ZQSystemOSXNetworkInterface *>(copy.get());
    QVERIFY(osxCopy);
    // The copy does not inherit the delegate.
    QVERIFY(!osxCopy->delegate);
    QCOMPARE(osxCopy->iconName, record->iconName);
    QCOMPARE(osxCopy->ipAddress, "192.0.2.10");

    QVERIFY(ip({ "link", "set", "tvx1", "down" }));
    QTRY_VERIFY(!record->linkStatus);
    // Only the original follows the later link change; the copy keeps the state it had when it was
    // made.
    QVERIFY(osxCopy->linkStatus);
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestZQSystemOSXNetworkInterface)
#include "TestZQSystemOSXNetworkInterface.moc"
