/*
 * Checks Sysfs and PowerKeys against a fixture tree in the source directory and, in one test,
 * against real kernel links. Sysfs::setRoot redirects every read to another directory. Each test
 * sets the root it needs, and cleanup restores /sys so the global setting never leaks into the
 * next test. Only kernelLinkKinds needs the private namespace; the others just read files.
 */
#include "platform/netlink/PowerKeys.h"
#include "platform/netlink/PrivateNetwork.h"
#include "platform/netlink/Sysfs.h"

#include <QTemporaryDir>
#include <QtTest>

using platform::LinkKind;
using platform::Sysfs;
using testing::ip;

// Lets QTest columns and QFETCH carry LinkKind values.
Q_DECLARE_METATYPE(platform::LinkKind)

namespace {

QString fixtureRoot()
{
    // The test environment must set TARVIK_SOURCE_DIR to the source tree.
    return qEnvironmentVariable("TARVIK_SOURCE_DIR") + "/tests/platform/netlink/fixtures/sysfs";
}

} // namespace

class TestSysfs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Sysfs::setRoot("/sys"); }
    void fixtureLinkKinds_data();
    void fixtureLinkKinds();
    void linksComeInIndexOrder();
    void modelName();
    void laptopOnMainsPower();
    void desktopReportsNoSupplies();
    void kernelLinkKinds();
};

void TestSysfs::fixtureLinkKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<LinkKind>("kind");
    QTest::addColumn<bool>("physical");
    QTest::addColumn<QString>("hardwareAddress");
    QTest::newRow("ethernet nic") << "eno1" << LinkKind::Ethernet << true << "3c:22:fb:01:02:03";
    QTest::newRow("wi-fi") << "wlp3s0" << LinkKind::IEEE80211 << true << "a4:83:e7:0a:0b:0c";
    QTest::newRow("bond") << "bond0" << LinkKind::Bond << false << "3c:22:fb:01:02:03";
    QTest::newRow("vlan") << "bond0.42" << LinkKind::VLAN << false << "3c:22:fb:01:02:03";
    // Only Ethernet, Wi-Fi, bond and VLAN get a kind; everything else is Unsupported, even a
    // physical link such as fw0 with its eight-byte hardware address.
    QTest::newRow("bridge") << "br0" << LinkKind::Unsupported << false << "3c:22:fb:01:02:04";
    QTest::newRow("loopback") << "lo" << LinkKind::Unsupported << false << "";
    QTest::newRow("ppp") << "ppp0" << LinkKind::Unsupported << false << "";
    QTest::newRow("firewire") << "fw0" << LinkKind::Unsupported << true
                              << "00:11:22:33:44:55:66:77";
    QTest::newRow("tunnel") << "tun0" << LinkKind::Unsupported << false << "";
}

void TestSysfs::fixtureLinkKinds()
{
    QFETCH(QString, name);
    QFETCH(LinkKind, kind);
    QFETCH(bool, physical);
    QFETCH(QString, hardwareAddress);
    Sysfs::setRoot(fixtureRoot());
    const platform::SysfsLink link = Sysfs::link(name);
    QCOMPARE(link.name, name);
    QCOMPARE(link.kind, kind);
    QCOMPARE(link.physical, physical);
    QCOMPARE(link.hardwareAddress, hardwareAddress);
}

void TestSysfs::linksComeInIndexOrder()
{
    Sysfs::setRoot(fixtureRoot());
    QStringList names;
    for (const auto &link : Sysfs::links())
        names << link.name;
    // The expected order follows each link's index in the fixture, not the order of the names.
    QCOMPARE(names,
        QStringList({ "lo", "eno1", "wlp3s0", "bond0", "bond0.42", "br0", "ppp0", "fw0", "tun0" }));
    // A name with path parts must not escape the interface directory; the lookup returns an empty
    // link.
    QVERIFY(Sysfs::link("../../etc").name.isEmpty());
}

void TestSysfs::modelName()
{
    Sysfs::setRoot(fixtureRoot());
    QCOMPARE(Sysfs::modelName(), "ThinkPad X1 Carbon Gen 9");
    QTemporaryDir empty;
    Sysfs::setRoot(empty.path());
    // A root without the model file yields an empty string instead of an error.
    QCOMPARE(Sysfs::modelName(), QString());
}

void TestSysfs::laptopOnMainsPower()
{
    Sysfs::setRoot(fixtureRoot());
    const QVariantMap settings = platform::PowerKeys::currentSettings();
    QCOMPARE(settings.value("Wake On Clamshell Open").toBool(), true);
    // The fixture's NIC is not in this kernel, so ethtool has nothing to say: off.
    QCOMPARE(settings.value("Wake On LAN"), QVariant(false));
    QCOMPARE(platform::PowerKeys::powerAdapter().value("Online").toBool(), true);
}

void TestSysfs::desktopReportsNoSupplies()
{
    QTemporaryDir empty;
    Sysfs::setRoot(empty.path());
    // With no power supplies under the root, the clamshell key is left out entirely rather than
    // set to false.
    QVERIFY(!platform::PowerKeys::currentSettings().contains("Wake On Clamshell Open"));
    QVERIFY(platform::PowerKeys::powerAdapter().isEmpty());
}

void TestSysfs::kernelLinkKinds()
{
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    QVERIFY(ip({ "link", "add", "tvxbr", "type", "bridge" }));
    QVERIFY(ip({ "link", "add", "tvxmv", "link", "tvx0", "type", "macvlan" }));
    const auto veth = Sysfs::link("tvx0");
    const auto bridge = Sysfs::link("tvxbr");
    const auto macvlan = Sysfs::link("tvxmv");
    // The links are deleted before the checks because a failing QCOMPARE returns early and would
    // leave them behind. Their values were already copied into the locals above.
    ip({ "link", "del", "tvxmv" });
    ip({ "link", "del", "tvxbr" });
    ip({ "link", "del", "tvx0" });
    QCOMPARE(veth.kind, LinkKind::Ethernet);
    QVERIFY(!veth.physical);
    // Seventeen characters is six bytes written as colon-separated hex pairs.
    QCOMPARE(veth.hardwareAddress.size(), 17);
    // lo holds index 1 in a fresh namespace, so any link added later gets a higher index.
    QVERIFY(veth.index > 1);
    QCOMPARE(bridge.kind, LinkKind::Unsupported);
    QCOMPARE(macvlan.kind, LinkKind::Ethernet);
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestSysfs)
#include "TestSysfs.moc"
