/*
 * Checks the device facts the aggregator gathers: the device name, model string and MAC addresses
 * read under a movable sysfs root and machine-info path, the interface records of supported kinds,
 * and the primary interface taken from the kernel's default route. Each fixture test points
 * platform::Sysfs at a fixture tree or an empty temporary folder, and cleanup restores the live
 * paths. The route test builds veth and macvlan links in a private network and polls with QTRY
 * until the store has caught up with each ip command.
 */
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/PrivateNetwork.h"
#include "platform/netlink/Sysfs.h"

#include <QTemporaryDir>
#include <QtTest>

using platform::Sysfs;
using testing::ip;

namespace {

// Fixture trees live in the source checkout, found through TARVIK_SOURCE_DIR; if it is unset the
// path begins at /tests and the fixture comparisons fail.
QString fixtures()
{
    return qEnvironmentVariable("TARVIK_SOURCE_DIR") + "/tests/platform/netlink/fixtures";
}

} // namespace

class TestZQDeviceInfoAggregator : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void factsFromTheFixture();
    void factsWhenNothingIsKnown();
    void interfacesOfSupportedKinds();
    void primaryInterfaceFollowsTheDefaultRoute();
};

void TestZQDeviceInfoAggregator::cleanup()
{
    // The Sysfs paths are process-wide settings, so each test's relocation is undone here, after
    // every test function, even one that failed midway.
    Sysfs::setRoot("/sys");
    Sysfs::setMachineInfoPath("/etc/machine-info");
}

void TestZQDeviceInfoAggregator::factsFromTheFixture()
{
    Sysfs::setRoot(fixtures() + "/sysfs");
    Sysfs::setMachineInfoPath(fixtures() + "/machine-info");
    ZQDeviceInfoAggregator facts;
    QCOMPARE(facts.deviceName(), "Office Desk");
    QCOMPARE(ZQDeviceInfoAggregator::getOSXModelString(), "ThinkPad X1 Carbon Gen 9");
    // The network cards only: not the bond, the bridge or the FireWire link.
    const QVariantMap expected { { "3c:22:fb:01:02:03", "3c:22:fb:01:02:03" },
        { "a4:83:e7:0a:0b:0c", "a4:83:e7:0a:0b:0c" } };
    QCOMPARE(facts.getMACAddresses(), expected);
}

void TestZQDeviceInfoAggregator::factsWhenNothingIsKnown()
{
    QTemporaryDir empty;
    // An empty folder gives no sysfs entries and no machine-info file: the name falls back to the
    // host name and every list comes back empty.
    Sysfs::setRoot(empty.path());
    Sysfs::setMachineInfoPath(empty.filePath("machine-info"));
    ZQDeviceInfoAggregator facts;
    QCOMPARE(facts.deviceName(), QSysInfo::machineHostName());
    QVERIFY(ZQDeviceInfoAggregator::getOSXModelString().isNull());
    QVERIFY(facts.getMACAddresses().isEmpty());
    QVERIFY(ZQDeviceInfoAggregator::allOSXNetworkInterfaces().empty());
}

void TestZQDeviceInfoAggregator::interfacesOfSupportedKinds()
{
    Sysfs::setRoot(fixtures() + "/sysfs");
    QStringList names;
    for (const auto &record : ZQDeviceInfoAggregator::allOSXNetworkInterfaces())
        names << record->bsdName;
    // The comparison is order-sensitive; bond0.42, a VLAN on the bond, still gets an interface
    // record here although its address is not among the MAC addresses above.
    QCOMPARE(names, QStringList({ "eno1", "wlp3s0", "bond0", "bond0.42" }));
}

void TestZQDeviceInfoAggregator::primaryInterfaceFollowsTheDefaultRoute()
{
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "add", "tvx2", "link", "tvx0", "type", "macvlan" }));
    for (const char *name : { "tvx0", "tvx1", "tvx2" })
        QVERIFY(ip({ "link", "set", name, "up" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QVERIFY(ip({ "addr", "add", "198.18.0.10/24", "dev", "tvx2" }));
    // No default route exists yet, so no interface is primary; QTRY polls because address changes
    // reach the store asynchronously.
    QTRY_VERIFY(ZQDeviceInfoAggregator::primaryNetworkInterfaceBSDName().isEmpty());
    QVERIFY(!ZQDeviceInfoAggregator::primaryNetworkInterface());

    QVERIFY(ip({ "route", "add", "default", "via", "192.0.2.1", "dev", "tvx0" }));
    QTRY_COMPARE(ZQDeviceInfoAggregator::primaryNetworkInterfaceBSDName(), "tvx0");
    auto primary = ZQDeviceInfoAggregator::primaryNetworkInterface();
    QVERIFY(primary);
    QCOMPARE(primary->bsdName, "tvx0");
    QCOMPARE(primary->ipAddress, "192.0.2.10");

    // Replacing the default route moves the primary interface to tvx2, the macvlan stacked on
    // tvx0.
    QVERIFY(ip({ "route", "replace", "default", "via", "198.18.0.1", "dev", "tvx2" }));
    QTRY_COMPARE(ZQDeviceInfoAggregator::primaryNetworkInterfaceBSDName(), "tvx2");
    // The best fit is the primary interface even for parameters of the other subnet.
    auto best = ZQDeviceInfoAggregator::bestFittingInterfaceForScanContainer(nullptr);
    QVERIFY(best);
    QCOMPARE(best->bsdName, "tvx2");
    QCOMPARE(best->networkAddress, "198.18.0.0");
    // Deleting tvx0 also removes its veth peer tvx1 and the macvlan tvx2 built on it.
    ip({ "link", "del", "tvx0" });
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestZQDeviceInfoAggregator)
#include "TestZQDeviceInfoAggregator.moc"
