/*
 * Tests the ZQNetTools helpers for IPv4 subnet arithmetic, address and MAC string checks,
 * interface classification and route-table parsing. Most slots are data-driven, with each *_data
 * table run row by row through the slot of the same name. The interface and route helpers take
 * their input as arguments (address lists, a sysfs root, /proc/net/route text), so those slots run
 * on fixed data rather than the machine's state. Slots that look up names or alter namespaces skip
 * outside the harness.
 */
#include "model/net/ZQNetTools.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileInfo>
#include <QtTest>

class TestZQNetTools : public QObject
{
    Q_OBJECT

private slots:
    void subnet_data();
    void subnet();
    void refusedSubnet_data();
    void refusedSubnet();
    void nextIP_data();
    void nextIP();
    void scanRange_data();
    void scanRange();
    void ipAsNumber();
    void ipValidity_data();
    void ipValidity();
    void macValidity_data();
    void macValidity();
    void twoDigitMAC();
    void sockAddr();
    void interfaceKinds();
    void localIPChoice_data();
    void localIPChoice();
    void primaryInterface();
    void defaultGatewayInSubnet_data();
    void defaultGatewayInSubnet();
    void onlyLoopback();
};

void TestZQNetTools::subnet_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected"); // start, end, network, broadcast, count

    const QStringList slash24 { "192.168.1.1", "192.168.1.254", "192.168.1.0", "192.168.1.255",
        "254" };
    QTest::newRow("dotted /24") << "192.168.1.77"
                                << "255.255.255.0" << slash24;
    QTest::newRow("prefix /24") << "192.168.1.77"
                                << "24" << slash24;
    QTest::newRow("prefix with trailing text") << "192.168.1.77"
                                               << "24abc" << slash24;
    // An all-ones mask yields the address itself in every field and a count of 1, not 2^0 - 2.
    QTest::newRow("all-ones mask")
        << "10.1.2.3"
        << "255.255.255.255" << QStringList { "10.1.2.3", "10.1.2.3", "10.1.2.3", "10.1.2.3", "1" };
    QTest::newRow("/30") << "10.0.0.6"
                         << "30"
                         << QStringList { "10.0.0.5", "10.0.0.6", "10.0.0.4", "10.0.0.7", "2" };
    QTest::newRow("/31 dotted") << "10.0.0.6"
                                << "255.255.255.254"
                                << QStringList { "10.0.0.7", "10.0.0.6", "10.0.0.6", "10.0.0.7",
                                       "0" };
    QTest::newRow("link-local /16") << "169.254.7.9"
                                    << "255.255.0.0"
                                    << QStringList { "169.254.0.1", "169.254.255.254",
                                           "169.254.0.0", "169.254.255.255", "65534" };
    QTest::newRow("/1 count wraps to signed") << "200.0.0.1"
                                              << "1"
                                              << QStringList { "128.0.0.1", "255.255.255.254",
                                                     "128.0.0.0", "255.255.255.255", "2147483646" };
}

void TestZQNetTools::subnet()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    const auto info = ZQNetTools::networkInformationForIP(ip, mask);
    QVERIFY(info);
    QCOMPARE(QStringList({ info->startIP, info->endIP, info->networkAddress, info->broadcastAddress,
                 info->hostCount }),
        expected);
    // HostCount in the variant map must carry the same text as the hostCount field.
    QCOMPARE(info->toVariantMap().value("HostCount").toString(), expected.last());
}

void TestZQNetTools::refusedSubnet_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("message");

    // A null mask is refused with no warning at all; every other row names the warning that must
    // be logged.
    QTest::newRow("null mask") << "10.0.0.1" << QString() << QString();
    QTest::newRow("bad address") << "10.0.0.x"
                                 << "24"
                                 << "IP address not valid";
    QTest::newRow("bad dotted mask") << "10.0.0.1"
                                     << "255.255.x.0"
                                     << "Netmask(as IP) not valid";
    QTest::newRow("holes in mask") << "10.0.0.1"
                                   << "255.0.255.0"
                                   << "Netmask(as hex) not valid";
    // A zero mask would turn a sweep loose on the whole address space.
    QTest::newRow("zero mask") << "10.0.0.1"
                               << "0.0.0.0"
                               << "Netmask(as hex) not valid";
    // Prefixes 31, 32 and 0 are refused in bit form, even though the dotted /31 and all-ones masks
    // are accepted above.
    QTest::newRow("prefix 32") << "10.0.0.1"
                               << "32"
                               << "Netmask(as bit) not valid";
    QTest::newRow("prefix 31") << "10.0.0.1"
                               << "31"
                               << "Netmask(as bit) not valid";
    QTest::newRow("prefix 0") << "10.0.0.1"
                              << "0"
                              << "Netmask(as bit) not valid";
    QTest::newRow("no digits") << "10.0.0.1"
                               << "abc"
                               << "Netmask(as bit) not valid";
}

void TestZQNetTools::refusedSubnet()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, message);
    // ignoreMessage makes the warning both silent and required: if it is never logged, the row
    // fails.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    QVERIFY(!ZQNetTools::networkInformationForIP(ip, mask));
}

void TestZQNetTools::nextIP_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");

    QTest::newRow("from network address") << "10.0.0.0"
                                          << "10.0.0.1";
    QTest::newRow("skips network address") << "9.255.255.255"
                                           << "10.0.0.1";
    QTest::newRow("last host") << "10.0.0.253"
                               << "10.0.0.254";
    QTest::newRow("end of subnet") << "10.0.0.254" << QString();
    // The increment wraps 0xFFFFFFFF to 0, and that value comes back even though it lies outside
    // the given subnet.
    QTest::newRow("wraps at 32 bits") << "255.255.255.255"
                                      << "0.0.0.0";
}

void TestZQNetTools::nextIP()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QCOMPARE(ZQNetTools::getNextIPInSubnet(current, "10.0.0.0", "10.0.0.255"), next);
}

void TestZQNetTools::scanRange_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("inRange");

    QTest::newRow("start inclusive") << "10.0.0.10" << true;
    QTest::newRow("end inclusive") << "10.0.1.5" << true;
    QTest::newRow("across the third byte") << "10.0.0.200" << true;
    QTest::newRow("below") << "10.0.0.9" << false;
    QTest::newRow("above") << "10.0.1.6" << false;
    QTest::newRow("not an address") << "host" << false;
    QTest::newRow("null") << QString() << false;
}

void TestZQNetTools::scanRange()
{
    QFETCH(QString, ip);
    QFETCH(bool, inRange);
    QCOMPARE(ZQNetTools::ipIsInScanRange(ip, "10.0.0.10", "10.0.1.5"), inRange);
}

void TestZQNetTools::ipAsNumber()
{
    // The number is in host order with the first byte most significant. Unparsable and null input
    // both give 0, the same value as 0.0.0.0.
    QCOMPARE(ZQNetTools::getIPAsNumber("10.0.1.5"), quint32(0x0a000105));
    QCOMPARE(ZQNetTools::getIPAsNumber("nonsense"), quint32(0));
    QCOMPARE(ZQNetTools::getIPAsNumber(QString()), quint32(0));
}

void TestZQNetTools::ipValidity_data()
{
    QTest::addColumn<QVariant>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ipv4") << QVariant("192.168.1.1") << true;
    // These rows pin a shape test, not a full parse. The string needs four dot-separated parts or
    // eight colon-separated parts, and numeric parts must not exceed 255. So letters pass, while
    // "::" compression and mixed separators fail.
    QTest::newRow("letters pass the character test") << QVariant("a.b.c.d") << true;
    QTest::newRow("part above 255") << QVariant("1.2.3.256") << false;
    QTest::newRow("three parts") << QVariant("1.2.3") << false;
    QTest::newRow("empty part") << QVariant("1..2.3") << false;
    QTest::newRow("compressed ipv6") << QVariant("fe80::1") << false;
    QTest::newRow("full ipv6") << QVariant("0:0:0:0:0:0:0:1") << true;
    QTest::newRow("mixed separators") << QVariant("::ffff:1.2.3.4") << false;
    QTest::newRow("other characters") << QVariant("1.2.3.4/24") << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
    // A QVariant holding a non-string, or nothing at all, is invalid rather than converted.
    QTest::newRow("not text") << QVariant(42) << false;
    QTest::newRow("invalid") << QVariant() << false;
}

void TestZQNetTools::ipValidity()
{
    QFETCH(QVariant, address);
    QFETCH(bool, valid);
    QCOMPARE(ZQNetTools::checkIPAddressValidity(address), valid);
}

void TestZQNetTools::macValidity_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("valid");

    QTest::newRow("lower case") << "00:1b:63:aa:bb:cc" << true;
    QTest::newRow("upper case") << "00:1B:63:AA:BB:CC" << true;
    // Exactly six colon-separated parts of two hex digits each, in either case; one-digit parts
    // pass only after the widening tested below.
    QTest::newRow("one-digit parts") << "0:1b:63:a:b:c" << false;
    QTest::newRow("five parts") << "00:1b:63:aa:bb" << false;
    QTest::newRow("not hex") << "00:1b:63:aa:bb:cg" << false;
    QTest::newRow("dashes") << "00-1b-63-aa-bb-cc" << false;
    QTest::newRow("null") << QString() << false;
}

void TestZQNetTools::macValidity()
{
    QFETCH(QString, mac);
    QFETCH(bool, valid);
    QCOMPARE(ZQNetTools::checkMACAddressValidity(mac), valid);
}

void TestZQNetTools::twoDigitMAC()
{
    const QString widened
        = ZQNetTools::convertMACAddressToTwoBytePerComponentState("0:1b:63:a:b:c");
    // Each one-digit component gains a leading zero, two-digit ones are kept, and letter case is
    // left as given.
    QCOMPARE(widened, "00:1b:63:0a:0b:0c");
    QVERIFY(ZQNetTools::checkMACAddressValidity(widened));
    QCOMPARE(ZQNetTools::convertMACAddressToTwoBytePerComponentState("A:B:C:D:E:F"),
        "0A:0B:0C:0D:0E:0F");
}

void TestZQNetTools::sockAddr()
{
    sockaddr_in addr;
    QVERIFY(!ZQNetTools::convertAddressStringToSockAddr(QString(), &addr));
    QVERIFY(ZQNetTools::convertAddressStringToSockAddr("255.255.255.255", &addr));
    QCOMPARE(addr.sin_family, AF_INET);
    QCOMPARE(addr.sin_addr.s_addr, INADDR_BROADCAST);
    QCOMPARE(addr.sin_port, 0);
    QVERIFY(ZQNetTools::convertAddressStringToSockAddr("10.1.2.3", &addr));
    // s_addr holds network byte order, hence ntohl before comparing with 0x0a010203, which is
    // 10.1.2.3.
    QCOMPARE(ntohl(addr.sin_addr.s_addr), 0x0a010203u);
    // Names are looked up only against the harness's own hosts table, never the machine's
    // resolver.
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        QSKIP("name look-ups run only inside the test harness's namespace");
    QVERIFY(ZQNetTools::convertAddressStringToSockAddr("tarvik-fixture-one.test", &addr));
    QCOMPARE(ntohl(addr.sin_addr.s_addr), 0x7f000002u);
    // "tarvik-v6only.test" has only an IPv6 address in the hosts table: it must not be cut down
    // into this IPv4 address.
    QVERIFY(!ZQNetTools::convertAddressStringToSockAddr("tarvik-v6only.test", &addr));
}

void TestZQNetTools::interfaceKinds()
{
    // ctest names the checkout; the sysfs fixture lies beside this file.
    const QString root = qEnvironmentVariable("TARVIK_SOURCE_DIR") + "/tests/model/net/sysfs";
    // With TARVIK_SOURCE_DIR unset the path collapses to /tests/model/net/sysfs, and this check
    // fails at once.
    QVERIFY(QFileInfo(root).isDir());
    auto entry = [](const char *name, const char *address) {
        // Every entry shares one netmask and the same two flags, so only the name, looked up under
        // root, decides the kind.
        return ZQLocalAddress { name, address, "255.255.255.0", true, false };
    };
    const QList<ZQLocalAddress> entries {
        entry("lo", "127.0.0.1"),
        entry("eth0", "192.0.2.2"),
        entry("wlan0", "192.0.2.3"),
        entry("wwan0", "192.0.2.4"),
        entry("usb0", "192.0.2.5"),
        entry("tun0", "192.0.2.6"),
        entry("ppp0", "192.0.2.7"),
        entry("wlp3s0", "192.0.2.8"),
        entry("missing", "192.0.2.9"),
    };
    const auto kinds = ZQNetTools::availableInterfaces(entries, root);
    // lo, eth0 and the name with no fixture entry produce no kind, and the keys come back in
    // sorted order.
    QCOMPARE(kinds.keys(), QStringList({ "Cellular", "USB", "VPN", "WiFi" }));
    // Several addresses of one kind: the last one listed wins.
    QCOMPARE(kinds["WiFi"].value("Name").toString(), "wlp3s0");
    QCOMPARE(kinds["WiFi"].value("IP").toString(), "192.0.2.8");
    QCOMPARE(kinds["WiFi"].value("Netmask").toString(), "255.255.255.0");
    // VPNSubtype is absent from the WiFi entry; the VPN entry carries it, PPTP for ppp0.
    QVERIFY(!kinds["WiFi"].contains("VPNSubtype"));
    QCOMPARE(kinds["VPN"].value("Name").toString(), "ppp0");
    QCOMPARE(kinds["VPN"].value("VPNSubtype").toString(), "PPTP");
    // A WWAN modem on USB is a cellular link, not a USB one.
    QCOMPARE(kinds["Cellular"].value("Name").toString(), "wwan0");
    QCOMPARE(kinds["USB"].value("Type").toString(), "USB");

    // tun0 on its own is reported as IPSec, so in the first call ppp0, listed after it, replaced
    // it.
    const auto tunnels = ZQNetTools::availableInterfaces({ entry("tun0", "192.0.2.6") }, root);
    QCOMPARE(tunnels["VPN"].value("VPNSubtype").toString(), "IPSec");
    const auto wireguard = ZQNetTools::availableInterfaces({ entry("wg0", "192.0.2.10") }, root);
    QCOMPARE(wireguard["VPN"].value("Name").toString(), "wg0");
    // A name that climbs out of root with ".." yields no entry.
    QVERIFY(ZQNetTools::availableInterfaces({ entry("../class", "192.0.2.11") }, root).isEmpty());
}

void TestZQNetTools::localIPChoice_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default-route interface, last address") << "eth1"
                                                           << "192.0.2.12";
    QTest::newRow("no default route: first up interface") << ""
                                                          << "198.51.100.2";
    QTest::newRow("route interface without address") << "tun5"
                                                     << "198.51.100.2";
}

void TestZQNetTools::localIPChoice()
{
    QFETCH(QString, primary);
    QFETCH(QString, expected);
    const QList<ZQLocalAddress> entries {
        { "lo", "127.0.0.1", "255.0.0.0", true, true },
        { "eth0", "198.51.100.9", "255.255.255.0", false, false },
        { "eth2", "198.51.100.2", "255.255.255.0", true, false },
        { "eth1", "192.0.2.11", "255.255.255.0", true, false },
        { "eth1", "192.0.2.12", "255.255.255.0", true, false },
    };
    QCOMPARE(ZQNetTools::localIPFrom(entries, primary), expected);
    // With only lo and eth0 left, loopback is the last resort; with no entries the literal "not
    // found" comes back, not an empty string.
    QCOMPARE(ZQNetTools::localIPFrom(entries.mid(0, 2), QString()), "127.0.0.1");
    QCOMPARE(ZQNetTools::localIPFrom({}, primary), "not found");
}

void TestZQNetTools::primaryInterface()
{
    const QByteArray table
        = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
          "wlan0\t00000000\t0102000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
          "eth0\t00000000\t0101000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
          "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
          "down0\t00000000\t0101000A\t0002\t0\t0\t1\t00000000\t0\t0\t0\n";
    // The heading line is skipped and columns split on tabs. The default routes (destination
    // 00000000) are eth0 at metric 100 and wlan0 at 600. down0's metric 1 is passed over because
    // its flags 0002 lack the up bit 0x1. So the lowest up metric picks eth0.
    QCOMPARE(ZQNetTools::primaryInterfaceFromRouteTable(table), "eth0");
    QCOMPARE(
        ZQNetTools::primaryInterfaceFromRouteTable(table.left(table.indexOf('\n') + 1)), QString());
}

void TestZQNetTools::defaultGatewayInSubnet_data()
{
    QTest::addColumn<QByteArray>("routes"); // lines of /proc/net/route after its heading
    QTest::addColumn<QString>("gateway");
    QTest::newRow("gateway on the scanned subnet")
        << QByteArray("eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n")
        << "10.0.0.1";
    QTest::newRow("lowest metric among the routes on the subnet")
        << QByteArray("wlan0\t00000000\t0101A8C0\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
                      "eth0\t00000000\t0100000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                      "eth0\t00000000\tFE00000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n")
        << "10.0.0.254";
    QTest::newRow("default route on another link only")
        << QByteArray("wlan0\t00000000\t0101A8C0\t0003\t0\t0\t50\t00000000\t0\t0\t0\n") << "";
    QTest::newRow("the subnet's numbers behind a tunnel")
        << QByteArray("wg0\t00000000\t0100000A\t0003\t0\t0\t10\t00000000\t0\t0\t0\n") << "";
    QTest::newRow("straight onto the link, no gateway")
        << QByteArray("eth0\t00000000\t00000000\t0001\t0\t0\t100\t00000000\t0\t0\t0\n") << "";
    QTest::newRow("route that is down")
        << QByteArray("eth0\t00000000\t0100000A\t0002\t0\t0\t100\t00000000\t0\t0\t0\n") << "";
    QTest::newRow("gateway at the broadcast address")
        << QByteArray("eth0\t00000000\tFF00000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n") << "";
}

void TestZQNetTools::defaultGatewayInSubnet()
{
    QFETCH(QByteArray, routes);
    QFETCH(QString, gateway);
    const QByteArray table
        = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
          "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        + routes;
    const QList<ZQLocalAddress> local {
        { "eth0", "10.0.0.5", "255.255.255.0", true, false },
        { "wlan0", "192.168.1.7", "255.255.255.0", true, false },
        { "wg0", "10.9.9.2", "255.255.255.255", true, false },
    };
    QCOMPARE(ZQNetTools::defaultGatewayInSubnet(table, local, "10.0.0.0", "10.0.0.255"), gateway);
}

void TestZQNetTools::onlyLoopback()
{
    // A network namespace of its own, so no interface the lab or another test adds shows up.
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1" || geteuid() != 0)
        QSKIP("needs root inside the test harness's namespace");
    // QtTest runs slots in declaration order, and the new namespace lasts for the rest of the
    // process, so this slot must stay last.
    QCOMPARE(unshare(CLONE_NEWNET), 0);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(fd >= 0);
    // The zeroed request keeps the name NUL-terminated after copying at most IFNAMSIZ - 1 bytes.
    // The flags are read before IFF_UP is added so that the other flags are kept.
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QCOMPARE(ioctl(fd, SIOCGIFFLAGS, &request), 0);
    request.ifr_flags |= IFF_UP;
    QCOMPARE(ioctl(fd, SIOCSIFFLAGS, &request), 0);
    close(fd);

    // With nothing but lo present, getLocalIP returns its address, and lo alone yields no
    // interface kind and no active VPN.
    QCOMPARE(ZQNetTools::getLocalIP(), "127.0.0.1");
    const auto entries = ZQNetTools::getAllLocalIPs();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name, "lo");
    QCOMPARE(entries[0].netmask, "255.0.0.0");
    QVERIFY(ZQNetTools::availableInterfaces().isEmpty());
    QVERIFY(!ZQNetTools::vpnActive());
}

QTEST_GUILESS_MAIN(TestZQNetTools)
#include "TestZQNetTools.moc"
