// The magic packet: its bytes, where it goes, and what Debian's wakeonlan sends beside it.
#include "lab/Lab.h"
#include "scan/probes/ZQWakeOnLanExecutor.h"

#include <QtTest>

using lab::Lab;

namespace {

// The expected magic packet: six 0xFF bytes, then the 6-byte MAC 16 times, 6 + 96 = 102 bytes.
QByteArray golden(const QByteArray &mac)
{
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    return packet;
}

// The datagrams a listener in a lab host caught, one hex line each.
QList<QByteArray> caught(QProcess *listener, QByteArray *output)
{
    *output += listener->readAllStandardOutput();
    // The output buffer accumulates across calls, since each read drains the pipe; the whole
    // buffer is reparsed every time, the "ready" line skipped and every other line decoded from
    // hex.
    QList<QByteArray> datagrams;
    for (const QByteArray &line : output->split('\n')) {
        if (!line.isEmpty() && line != "ready")
            datagrams.append(QByteArray::fromHex(line));
    }
    return datagrams;
}

} // namespace

class TestZQWakeOnLanExecutor : public QObject
{
    Q_OBJECT

private slots:
    // Only six colon-separated groups are accepted, and a one-digit group is read as a byte
    // ("0:1:2:3:4:5" gives 00 01 02 03 04 05); dashes, five groups or an empty string give an
    // empty packet.
    void magicPacket_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("colon form")
            << QStringLiteral("00:11:22:33:44:55") << golden(QByteArray::fromHex("001122334455"));
        QTest::newRow("single digits")
            << QStringLiteral("0:1:2:3:4:5") << golden(QByteArray::fromHex("000102030405"));
        QTest::newRow("upper case")
            << QStringLiteral("AA:BB:CC:DD:EE:FF") << golden(QByteArray::fromHex("aabbccddeeff"));
        QTest::newRow("dashes, not in the ethers table")
            << QStringLiteral("00-11-22-33-44-55") << QByteArray();
        QTest::newRow("five groups") << QStringLiteral("00:11:22:33:44") << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void magicPacket()
    {
        QFETCH(QString, mac);
        QFETCH(QByteArray, expected);
        const QByteArray packet = ZQWakeOnLanExecutor::assembleMagicPacket(mac);
        QCOMPARE(packet.toHex(), expected.toHex());
        // The length is checked only when a packet was expected, against the executor's own
        // constant.
        if (!expected.isEmpty())
            QCOMPARE(packet.size(), ZQWakeOnLanExecutor::kMagicPacketLength);
    }

    void unusableMacSendsNothing()
    {
        // A MAC in dash form cannot be assembled, so the call returns false and sends nothing.
        QVERIFY(!ZQWakeOnLanExecutor::sendMagicPacketToIP(QStringLiteral("198.51.100.10"),
            QStringLiteral("255.255.255.0"), QStringLiteral("00-11-22-33-44-55"), 9, true));
    }

    // Caught in a lab host: twice the packet Debian's wakeonlan sends for the same MAC, sent to
    // the subnet's broadcast address at port 9.
    void localWakeMatchesTheSystemTool()
    {
        TARVIK_REQUIRE_LAB();
        const lab::LabHost host = Lab::hostWithRole(QStringLiteral("silent"));
        // The listener, in the silent host's namespace, waits for three datagrams on port 9 for up
        // to 10 s; it prints "ready" before any packet is sent, so none can be missed.
        auto listener = Lab::startIn(host.ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/udp-catch.py"), QStringLiteral("--port"),
                QStringLiteral("9"), QStringLiteral("--count"), QStringLiteral("3"),
                QStringLiteral("--seconds"), QStringLiteral("10") });
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += listener->readAllStandardOutput()).contains("ready"), 5000);

        const QString mac = QStringLiteral("00:11:32:aa:bb:cc");
        const lab::LabRun tool = Lab::runIn(QString(),
            { QStringLiteral("wakeonlan"), QStringLiteral("-i"), Lab::broadcastAddress(),
                QStringLiteral("-p"), QStringLiteral("9"), mac });
        QCOMPARE(tool.exitCode, 0);
        // The system tool sends one packet to the broadcast address at port 9.
        QTRY_COMPARE_WITH_TIMEOUT(caught(listener.get(), &output).size(), 1, 5000);

        QVERIFY(ZQWakeOnLanExecutor::wakeHostLocallyWithMACAddress(
            mac, Lab::clientIp(), QStringLiteral("255.255.255.0")));
        // The executor's single call must add two more, three in all.
        QTRY_COMPARE_WITH_TIMEOUT(caught(listener.get(), &output).size(), 3, 5000);
        const QList<QByteArray> datagrams = caught(listener.get(), &output);
        // Both executor packets must equal the tool's byte for byte, and that one must equal the
        // golden packet.
        QCOMPARE(datagrams.at(1).toHex(), datagrams.at(0).toHex());
        QCOMPARE(datagrams.at(2).toHex(), datagrams.at(0).toHex());
        QCOMPARE(datagrams.at(0).toHex(), golden(QByteArray::fromHex("001132aabbcc")).toHex());
    }

    // The mask that comes with a host is a record's guess; on the local subnet the machine's
    // own prefix decides, so a wrong guess still reaches the hosts beside it.
    void localWakeUsesTheLocalSubnet_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::newRow("the subnet's own mask") << QStringLiteral("255.255.255.0");
        QTest::newRow("too wide a mask") << QStringLiteral("255.255.0.0");
        QTest::newRow("too narrow a mask") << QStringLiteral("255.255.255.128");
    }

    void localWakeUsesTheLocalSubnet()
    {
        TARVIK_REQUIRE_LAB();
        QFETCH(QString, mask);
        const lab::LabHost host = Lab::hostWithRole(QStringLiteral("silent"));
        auto listener = Lab::startIn(host.ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/udp-catch.py"), QStringLiteral("--port"),
                QStringLiteral("9"), QStringLiteral("--count"), QStringLiteral("1") });
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += listener->readAllStandardOutput()).contains("ready"), 5000);
        const QString mac = QStringLiteral("00:0e:58:01:02:03");
        // The target is the slow host and the mask varies, yet the silent host, another machine on
        // the same subnet, must still catch the packet.
        QVERIFY(ZQWakeOnLanExecutor::sendMagicPacketToIP(
            Lab::hostWithRole(QStringLiteral("slow")).ip, mask, mac, 9, true));
        QTRY_COMPARE_WITH_TIMEOUT(caught(listener.get(), &output).size(), 1, 5000);
        QCOMPARE(caught(listener.get(), &output).first().toHex(),
            golden(QByteArray::fromHex("000e58010203")).toHex());
    }

    // Via the internet: once locally to port 9, once to the address at the favourite's port.
    void wakeViaInternetSendsTwoWays()
    {
        TARVIK_REQUIRE_LAB();
        const lab::LabHost host = Lab::hostWithRole(QStringLiteral("silent"));
        // Two listeners: the silent host on port 9 for the local send, and the WAN namespace on
        // port 4009 for the remote one.
        auto local = Lab::startIn(host.ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/udp-catch.py"), QStringLiteral("--port"),
                QStringLiteral("9"), QStringLiteral("--count"), QStringLiteral("1") });
        auto remote = Lab::startIn(Lab::wanNs(),
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/udp-catch.py"), QStringLiteral("--port"),
                QStringLiteral("4009"), QStringLiteral("--count"), QStringLiteral("1") });
        QByteArray localOut, remoteOut;
        QTRY_VERIFY_WITH_TIMEOUT(
            (localOut += local->readAllStandardOutput()).contains("ready"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (remoteOut += remote->readAllStandardOutput()).contains("ready"), 5000);

        // The fields are the host's IP, mask, MAC and the port 4009 for the remote send.
        ZQWakeOnLanTarget favourite { Lab::clientIp(), QStringLiteral("255.255.255.0"),
            QStringLiteral("3c:5a:b4:01:02:03"), 4009 };
        QVERIFY(ZQWakeOnLanExecutor::wakeHostViaInternet(favourite, Lab::wanIp()));
        const QByteArray expected = golden(QByteArray::fromHex("3c5ab4010203")).toHex();
        QTRY_COMPARE_WITH_TIMEOUT(caught(local.get(), &localOut).size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(caught(remote.get(), &remoteOut).size(), 1, 5000);
        // Both copies must be the same golden packet for the favourite's MAC.
        QCOMPARE(caught(local.get(), &localOut).first().toHex(), expected);
        QCOMPARE(caught(remote.get(), &remoteOut).first().toHex(), expected);
    }
};

QTEST_GUILESS_MAIN(TestZQWakeOnLanExecutor)
#include "TestZQWakeOnLanExecutor.moc"
