// The neighbour-table walk: its rules over a table of our own, and the lab's real table.
#include "lab/Lab.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ARPTableInterface.h"
#include "scan/probes/ARPTableInterfaceFallback.h"

#include <QtTest>

using lab::Lab;
using probes::NeighbourEntry;

namespace {

NeighbourEntry neighbour(const char *ip, const QByteArray &mac)
{
    QStringList parts = QString::fromLatin1(ip).split(QLatin1Char('.'));
    quint32 address = 0;
    for (const QString &p : parts)
        address = (address << 8) | p.toUInt();
    return NeighbourEntry { address, mac, 0x02, 1 };
}

QByteArray mac(const char *hex)
{
    return QByteArray::fromHex(hex);
}

std::shared_ptr<NetworkScanContainer> range(const QString &start, const QString &end)
{
    auto container = std::make_shared<NetworkScanContainer>();
    container->setStartIP(start);
    container->setEndIP(end);
    return container;
}

} // namespace

class TestARPTableInterface : public QObject
{
    Q_OBJECT

private slots:
    void walk_data()
    {
        QTest::addColumn<QList<NeighbourEntry>>("table");
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<QString>("lowPass");
        QTest::addColumn<QString>("rangeEnd");
        QTest::addColumn<QStringList>("expected");
        const QList<NeighbourEntry> three { neighbour("10.0.0.1", mac("000000000001")),
            neighbour("10.0.0.5", mac("000000000005")),
            neighbour("10.0.0.9", mac("000000000009")) };
        QTest::newRow("up to the low pass")
            << three << QStringList() << QStringLiteral("10.0.0.5") << QStringLiteral("10.0.0.254")
            << QStringList { QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5") };
        QTest::newRow("known addresses left out")
            << three << QStringList { QStringLiteral("10.0.0.1") } << QStringLiteral("10.0.0.5")
            << QStringLiteral("10.0.0.254") << QStringList { QStringLiteral("10.0.0.5") };
        QTest::newRow("whole table")
            << three << QStringList() << QString() << QStringLiteral("10.0.0.254")
            << QStringList { QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5"),
                   QStringLiteral("10.0.0.9") };
        const QByteArray shared = mac("0011223344ff");
        QTest::newRow("first in-range address of a MAC wins")
            << QList<NeighbourEntry> { neighbour("10.0.0.2", shared),
                   neighbour("10.0.0.3", shared) }
            << QStringList() << QString() << QStringLiteral("10.0.0.254")
            << QStringList { QStringLiteral("10.0.0.2") };
        QTest::newRow("out-of-range address does not block")
            << QList<NeighbourEntry> { neighbour("10.0.0.0", shared), neighbour("10.0.0.3", shared),
                   neighbour("10.0.0.4", shared) }
            << QStringList() << QString() << QStringLiteral("10.0.0.254")
            << QStringList { QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.3") };
        QTest::newRow("no link address is skipped")
            << QList<NeighbourEntry> { neighbour("10.0.0.2", QByteArray()),
                   neighbour("10.0.0.3", mac("000000000003")) }
            << QStringList() << QString() << QStringLiteral("10.0.0.254")
            << QStringList { QStringLiteral("10.0.0.3") };
        QTest::newRow("empty table") << QList<NeighbourEntry>() << QStringList() << QString()
                                     << QStringLiteral("10.0.0.254") << QStringList();
    }

    void walk()
    {
        QFETCH(QList<NeighbourEntry>, table);
        QFETCH(QStringList, filter);
        QFETCH(QString, lowPass);
        QFETCH(QString, rangeEnd);
        QFETCH(QStringList, expected);
        ARPTableInterface arp(range(QStringLiteral("10.0.0.1"), rangeEnd));
        arp.setTableSourceForTesting([table] { return std::optional(table); });
        arp.setMacLookupForTesting([](const QString &) { return QString(); });
        const auto result = lowPass.isNull() && filter.isEmpty()
            ? arp.getARPTable()
            : arp.getARPTableWithFilter(QSet<QString>(filter.begin(), filter.end()), lowPass);
        QCOMPARE(result.keys(), expected);
        for (const ARPEntry &entry : result)
            QCOMPARE(result.key(entry), entry.hostIP);
    }

    void unreadableTableIsEmpty()
    {
        ARPTableInterface arp;
        arp.setTableSourceForTesting([] { return std::optional<QList<NeighbourEntry>>(); });
        QVERIFY(arp.getARPTable().isEmpty());
    }

    void printMACAddress_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded digits")
            << mac("001c03099aff") << QStringLiteral("00:1c:03:09:9a:ff");
        QTest::newRow("longer than ten bytes is cut")
            << mac("0102030405060708090a0b0c") << QStringLiteral("01:02:03:04:05:06:07:08:09:0a");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void printMACAddress()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ARPTableInterface::printMACAddress(bytes), text);
    }

    void placeholderIsAskedForOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kept");
        QTest::newRow("repaired") << QStringLiteral("00:11:22:33:44:55")
                                  << QStringLiteral("00:11:22:33:44:55");
        QTest::newRow("no answer keeps the placeholder")
            << QString() << QStringLiteral("02:00:00:00:00:00");
    }

    void placeholderIsAskedForOnce()
    {
        QFETCH(QString, answer);
        QFETCH(QString, kept);
        ARPTableInterface arp;
        arp.setTableSourceForTesting([] {
            return std::optional(
                QList<NeighbourEntry> { neighbour("10.0.0.7", mac("020000000000")) });
        });
        int asks = 0;
        arp.setMacLookupForTesting([&](const QString &ip) {
            ++asks;
            return ip == QLatin1String("10.0.0.7") ? answer : QString();
        });
        const auto table = arp.getARPTable();
        QCOMPARE(asks, 1);
        QCOMPARE(table.value(QStringLiteral("10.0.0.7")).hostMAC, kept);
    }

    void requestNumbersRunTo1000()
    {
        quint32 first = ARPTableInterfaceFallback::nextSequenceNumber();
        while (first != 0)
            first = ARPTableInterfaceFallback::nextSequenceNumber();
        for (quint32 expected = 1; expected <= 1000; ++expected)
            QCOMPARE(ARPTableInterfaceFallback::nextSequenceNumber(), expected);
        QCOMPARE(ARPTableInterfaceFallback::nextSequenceNumber(), quint32(0));
    }

    // After one ping each, the kernel's table holds every lab host with the plan's MAC, the
    // silent host included (it still answers ARP).
    void labNeighboursCarryTheirMacs()
    {
        TARVIK_REQUIRE_LAB();
        // All at once and read right after: the kernel drops entries unconfirmed for five
        // seconds whenever the table, which counts every namespace of the machine, is over its
        // limit, and pings one after the other on a loaded machine can take longer than that.
        QStringList pinged;
        for (const lab::LabHost &h : Lab::hosts())
            pinged << h.ip;
        const QStringList pingAll { QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("for ip in \"$@\"; do ping -n -c1 -W1 \"$ip\" >/dev/null & done; wait"),
            QStringLiteral("sh") };
        const lab::LabRun pings = Lab::runIn(QString(), pingAll + pinged);
        QVERIFY(pings.finished);
        ARPTableInterface arp(
            range(QStringLiteral("198.51.100.1"), QStringLiteral("198.51.100.254")));
        const auto table = arp.getARPTable();
        for (const lab::LabHost &h : Lab::hosts()) {
            QVERIFY2(table.contains(h.ip), qPrintable(h.ip));
            QCOMPARE(table.value(h.ip).hostMAC, h.mac);
            QCOMPARE(ARPTableInterfaceFallback::macAddressForIP(h.ip), h.mac);
        }
        const auto upToH2 = arp.getARPTableWithFilter(
            { Lab::host(QStringLiteral("h1")).ip }, Lab::host(QStringLiteral("h2")).ip);
        QVERIFY(!upToH2.contains(Lab::host(QStringLiteral("h1")).ip));
        QVERIFY(upToH2.contains(Lab::host(QStringLiteral("h2")).ip));
        QVERIFY(!upToH2.contains(Lab::host(QStringLiteral("h3")).ip));
        QVERIFY(
            ARPTableInterfaceFallback::macAddressForIP(QStringLiteral("198.51.100.99")).isNull());
        QVERIFY(ARPTableInterfaceFallback::macAddressForIP(QString()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestARPTableInterface)
#include "TestARPTableInterface.moc"
