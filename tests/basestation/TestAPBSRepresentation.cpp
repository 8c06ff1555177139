/*
 * Tests APBSRepresentation by pushing crafted SNMP replies into it with setRawValue() under its
 * "raw_" keys, then reading back its interfaces, its status records and the requests it sends.
 * Fixture wires a representation to the Device delegate, a fixed vendor lookup and a factory whose
 * RecordingSNMPInterface it keeps as snmp. Its state engine runs on a ManualClock that is never
 * advanced, so no timed polling runs and only requests a test triggers are recorded.
 * Fixture::start() empties snmp->sent after starting, and snmp->reply() answers a recorded request
 * by its id, as the SNMP manager would.
 */
#include "ManualClock.h"
#include "RecordingSNMPInterface.h"
#include "basestation/APBSRepresentation.h"

#include <QtTest>

namespace {

using Items = QList<SNMPReplyItem>;

// Each text becomes one reply item under the same OID, so the helpers below rely only on each
// item's place in the list.
Items values(const QStringList &texts)
{
    Items list;
    for (const QString &t : texts)
        list << SNMPReplyItem { QStringLiteral("1.3.6.1"), t, t.toUtf8(), 4 };
    return list;
}

// An interface-table reply as requestInterfaceInfoForIndex asks it.
Items interfaceInfo(int index, const QString &name, bool adminUp = true, quint64 in = 0,
    quint64 out = 0, qint64 ticks = 100)
{
    // Eight items, in the order the table reply holds them: ticks, index, name, "6", an empty
    // field, "1" for a port that is up or "2" for one that is down, then the in and out counters.
    return values({ QString::number(ticks), QString::number(index), name, "6", "",
        adminUp ? "1" : "2", QString::number(in), QString::number(out) });
}

// A debug-table reply as requestDebugInterfaceInfoForIndex asks it.
Items debugInfo(int index, const QString &name)
{
    // Ten items, the count raw_InterfaceDebugInfo takes. Unlike the interface table, the index
    // comes first and the name third.
    return values({ QString::number(index), "100", name, "6", "", "1", "1", "0", "0", "0" });
}

// The delegate. ip is the address start() connects to; shouldAnalyse answers true until
// didFinishInterfaceAnalysis sets analysed; ipUnknown counts the reports that the address is
// missing.
class Device : public APBSRepresentationDelegate
{
public:
    QString ip = QStringLiteral("198.51.100.1");
    bool analysed = false;
    int ipUnknown = 0;
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override { return ip; }
    QString communityStringForAPBSRepresentation(APBSRepresentation *) override
    {
        return QStringLiteral("lab");
    }
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override
    {
        return !analysed;
    }
    void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) override
    {
        analysed = true;
    }
    void apbsRepresentationIPForSNMPConnectionUnknown(APBSRepresentation *) override
    {
        ++ipUnknown;
    }
};

APBSClientNaming quietNaming()
{
    APBSClientNaming n;
    // Every MAC gets the same vendor name.
    n.vendorForMAC = [](const QString &) { return QStringLiteral("Vendor"); };
    return n;
}

// A representation of a model-114 station (LAN mgi0, WAN mgi1, guest wlan2) whose SNMP
// client records its requests. Its polling runs on a clock nobody advances, with DNS-SD checks
// that stay off the network.
struct Fixture
{
    ManualClock clock;
    Device device;
    APBSRepresentation apbs { QString(), QString(), QStringLiteral("Station") };
    RecordingSNMPInterface *snmp = nullptr;

    explicit Fixture(qint64 model = 114)
    {
        apbs.setDelegate(&device);
        apbs.setClientNaming(quietNaming());
        // The representation owns the interface it is given; snmp keeps a plain pointer to the
        // newest one, so after a restart it follows the new interface.
        apbs.setSNMPInterfaceFactory([this] {
            auto made = std::make_unique<RecordingSNMPInterface>();
            snmp = made.get();
            return made;
        });
        // Called with the state engine. Putting the engine on clock, which no test advances, keeps
        // its timed polling from ever firing.
        apbs.setStateEngineSetUp([this](APBSStateEngine *engine) {
            engine->setClock(&clock);
            engine->setCheckerFactory(
                [](const QString &name, const QString &type, const QString &domain) {
                    // An empty name picks the constructor that takes none.
                    return name.isEmpty() ? std::make_unique<SilentChecker>(type, domain)
                                          : std::make_unique<SilentChecker>(name, type, domain);
                });
        });
        // The model is set before start(); the tests for 107 and 104 show it changes how the
        // analysis ends and what guest Wi-Fi reports.
        apbs.setSyAp(model);
    }
    // The requests the polling sends at start (its verification) are left out of `sent`.
    bool start()
    {
        const bool started = apbs.start();
        // snmp is still null if start() failed before any interface was made. Otherwise the
        // start-up verification requests are dropped, so each test counts only its own.
        if (snmp)
            snmp->sent.clear();
        return started;
    }
    void feedAllPorts(bool wanUp = true)
    {
        // Six ports with indexes 1 to 6 in this order, so mgi0 is 1 and mgi1 is 2; only mgi1 is
        // marked down, and only when wanUp is false. Each call is one table refresh and adds one
        // throughput sample per port.
        const QStringList names { "mgi0", "mgi1", "wlan0", "wlan1", "wlan2", "bridge0" };
        for (int i = 0; i < names.size(); ++i)
            apbs.setRawValue("raw_InterfaceInfo",
                interfaceInfo(i + 1, names.at(i), names.at(i) != "mgi1" || wanUp));
    }
};

} // namespace

// The representation with crafted replies under each "raw_" key, and the requests it sends.
class TestAPBSRepresentation : public QObject
{
    Q_OBJECT

private slots:
    void startNeedsAnAddress()
    {
        Fixture f;
        f.device.ip.clear();
        // Without an address, start() fails and the delegate hears of it exactly once.
        QVERIFY(!f.start());
        QCOMPARE(f.device.ipUnknown, 1);
        f.device.ip = QStringLiteral("198.51.100.1");
        QVERIFY(f.start());
        QVERIFY(f.snmp->active());
        QCOMPARE(f.snmp->remoteHost(), QStringLiteral("198.51.100.1"));
        QCOMPARE(f.snmp->community(), QStringLiteral("lab"));
        QCOMPARE(f.snmp->timeout(), 0);
        QCOMPARE(f.apbs.interfaceMappingTable().size(), 7); // LAN, WAN and wlan0-4
    }

    void uptimeVerifiesTheConnection()
    {
        Fixture f;
        QVERIFY(f.start());
        QSignalSpy status(&f.apbs, &APBSRepresentation::snmpConnectionStatusChanged);
        f.apbs.validateSNMPConnection();
        // One request for uptime and one for firmware. The replies are played in reverse order,
        // and the status signal, awaited with the event loop turning, is emitted once and carries
        // 1.
        QCOMPARE(f.snmp->sent.size(), 2);
        f.snmp->reply(f.snmp->sent.at(1).requestId, { { "1.3.6.1.4.1.63.501.3.1.5.0", "7.9.1" } });
        f.snmp->reply(f.snmp->sent.at(0).requestId, { { "1.3.6.1.4.1.63.501.3.1.4.0", "4711" } });
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toInt(), 1);
        QCOMPARE(f.apbs.systemUptime(), qint64(4711));
        QCOMPARE(f.apbs.systemFirmware(), QStringLiteral("7.9.1"));
    }

    // Station counts drive requests only within bounds.
    void interfaceCountIsBounded_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("requests");
        QTest::newRow("none") << "0" << 0;
        QTest::newRow("six") << "6" << 6;
        // Capped at 256 requests. The last request's second OID ends in the highest index asked
        // for: 256 here and 6 for the six-port row.
        QTest::newRow("a hundred thousand") << "100000" << 256;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("no number") << "error: noSuchObject" << 0;
    }
    void interfaceCountIsBounded()
    {
        QFETCH(QString, count);
        QFETCH(int, requests);
        Fixture f;
        QVERIFY(f.start());
        f.apbs.setRawValue("raw_InterfaceCount", count);
        // A count reply at once sends one interface-info request per index.
        QCOMPARE(f.snmp->sentWithKey("raw_InterfaceInfo").size(), requests);
        if (requests > 0)
            QCOMPARE(f.snmp->sent.last().oids.at(1),
                QStringLiteral("1.3.6.1.2.1.2.2.1.1.%1").arg(requests));
    }

    void dhcpCountIsBoundedInTheBulkRequest()
    {
        Fixture f;
        QVERIFY(f.start());
        // However large the count, the bulk request asks for the two leading values and at most
        // 511 repetitions; the DHCP table test relies on that 511.
        f.apbs.setRawValue("raw_NumberOfDHCPClientsForAllInfo", QStringLiteral("100000"));
        QCOMPARE(f.snmp->sent.size(), 1);
        QVERIFY(f.snmp->sent.first().bulk);
        QCOMPARE(f.snmp->sent.first().nonRepeaters, 2);
        QCOMPARE(f.snmp->sent.first().maxRepetitions, 511);
    }

    void theInterfaceTableFindsTheRoles()
    {
        Fixture f;
        QVERIFY(f.start());
        f.feedAllPorts();
        // After one table reply, mgi1 is the WAN port, mgi0 (index 1) is the LAN port, and wlan0
        // to wlan2 make up the combined Wi-Fi; wlan3 stays in the mapping table without an active
        // port.
        QCOMPARE(f.apbs.interfaces().size(), 6);
        QCOMPARE(f.apbs.wanInterface()->bsdName(), QStringLiteral("mgi1"));
        QCOMPARE(f.apbs.lanInterface()->interfaceNumber(), 1);
        QCOMPARE(f.apbs.artificialCombinedWiFiInterface()->memberInterfaces().size(), 3);
        QVERIFY(f.apbs.interfaceMappingTable().value("wlan1").isActive());
        QVERIFY(!f.apbs.interfaceMappingTable().value("wlan3").isActive());
        // A second table refresh reuses the records, the role-less one too.
        f.feedAllPorts();
        QCOMPARE(f.apbs.interfaces().size(), 6);
        // bridge0 has no role and sorts last. Its two samples, one per refresh, show the record
        // from the first refresh was kept.
        QCOMPARE(f.apbs.sortedInterfaces().last()->bsdName(), QStringLiteral("bridge0"));
        QCOMPARE(f.apbs.sortedInterfaces().last()->speedSnaphotsArray().size(), 2);
        // Throughput goes only to the five ports with a role.
        f.apbs.updateAllInterfacesThroughput();
        QCOMPARE(f.snmp->sentWithKey("raw_ThroughputForInterface").size(), 5);
    }

    // Each key takes exactly its number of objects; anything else changes nothing.
    void itemCountsPerKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("taken");
        QTest::newRow("interface info 8") << "raw_InterfaceInfo" << 8 << true;
        QTest::newRow("interface info 7") << "raw_InterfaceInfo" << 7 << false;
        QTest::newRow("interface info 9") << "raw_InterfaceInfo" << 9 << false;
        QTest::newRow("throughput 4") << "raw_ThroughputForInterface" << 4 << true;
        QTest::newRow("throughput 3") << "raw_ThroughputForInterface" << 3 << false;
        QTest::newRow("debug 10") << "raw_InterfaceDebugInfo" << 10 << true;
        QTest::newRow("debug 11") << "raw_InterfaceDebugInfo" << 11 << false;
    }
    void itemCountsPerKey()
    {
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(bool, taken);
        Fixture f;
        QVERIFY(f.start());
        f.apbs.setRawValue("raw_InterfaceInfo", interfaceInfo(2, "mgi1"));
        f.apbs.setDebugMode(key == "raw_InterfaceDebugInfo"); // taken only while it is on
        // Each accepted reply adds one sample to mgi1's record, so the sample count shows whether
        // the reply was taken.
        const int before = int(f.apbs.wanInterface()->speedSnaphotsArray().size());
        QStringList texts;
        // Shaped so that the name sits where each key expects it.
        if (key == "raw_ThroughputForInterface")
            texts << "mgi1"
                  << "200"
                  << "5"
                  << "6";
        else if (key == "raw_InterfaceDebugInfo")
            texts << "2"
                  << "200"
                  << "mgi1"
                  << "6"
                  << "error: noSuchInstance"
                  << "1"
                  << "1"
                  << "0"
                  << "5"
                  << "6";
        else
            texts << "200"
                  << "2"
                  << "mgi1"
                  << "6"
                  << ""
                  << "1"
                  << "5"
                  << "6";
        // Padded with "0" or cut to exactly count items. For raw_InterfaceInfo, 7 drops the last
        // counter and 9 adds a trailing "0", and both are refused.
        while (texts.size() < count)
            texts << "0";
        texts = texts.mid(0, count);
        f.apbs.setRawValue(key, values(texts));
        QCOMPARE(f.apbs.wanInterface()->speedSnaphotsArray().size(), before + (taken ? 1 : 0));
        if (taken && key == "raw_InterfaceDebugInfo")
            QCOMPARE(
                f.apbs.interfaceDebugInfo().first()->macAddress, QStringLiteral("Not Available"));
        // A single value under a multi-value key is no reply for it.
        f.apbs.setRawValue(key, QStringLiteral("mgi1"));
        QCOMPARE(f.apbs.wanInterface()->speedSnaphotsArray().size(), before + (taken ? 1 : 0));
    }

    void wifiWalkNeedsWholeRows_data()
    {
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("clients");
        QTest::newRow("24 objects") << 24 << 2;
        QTest::newRow("25 objects") << 25 << 0;
        QTest::newRow("12 objects") << 12 << 1;
    }
    void wifiWalkNeedsWholeRows()
    {
        QFETCH(int, objects);
        QFETCH(int, clients);
        Fixture f;
        QVERIFY(f.start());
        // n clients per column, and the cells run column by column: cell i sits in column i / n
        // for client i % n. With 24 objects n is 2, so cells 0-1 are MACs, cells 10-11 are signals
        // -50 and -51, and cells 14-15 are rate 144. With 25 objects n is still 2 but one cell is
        // left over, so the walk is refused. With 12 objects n is 1.
        const int n = objects / 12;
        QStringList cells;
        for (int i = 0; i < objects; ++i) {
            const int column = n ? i / n : 0;
            const int client = n ? i % n : 0;
            switch (column) {
            case 0:
                cells
                    << QStringLiteral("00-1B-63-AA-00-%1").arg(client + 1, 2, 10, QLatin1Char('0'));
                break;
            case 5:
                cells << QString::number(-50 - client);
                break;
            case 6:
                cells << "-92";
                break;
            case 7:
                cells << "144";
                break;
            default:
                cells << "0";
            }
        }
        f.apbs.setRawValue("raw_AnalyzeWifiOverview", values(cells));
        QCOMPARE(f.apbs.wifiStatus()->connectedClients().size(), clients);
        if (clients == 2) {
            const APBSClientRef second
                = f.apbs.wifiStatus()->connectedClientsDict().value("00:1b:63:aa:00:02");
            QVERIFY(second);
            QCOMPARE(second->signalStrength(), -51);
            QCOMPARE(second->wifiRate(), qint64(144));
            // New clients ask for the DHCP table.
            QCOMPARE(f.snmp->sentWithKey("raw_NumberOfDHCPClientsForAllInfo").size(), 1);
        }
        // A walk of one object arrives as a single value: not a table.
        f.apbs.setRawValue("raw_AnalyzeWifiOverview", QStringLiteral("00-1B-63-AA-00-09"));
        // The clients from before remain.
        QCOMPARE(f.apbs.wifiStatus()->connectedClients().size(), clients);
    }

    // Two items per client after the two leading ones, and never more clients than the bulk
    // request asked for: a count from the station beyond that is no table of ours, however
    // many items come with it.
    void dhcpTableNeedsTwoPerClient_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("clients");
        QTest::newRow("8 items for 3") << "3" << 8 << 3;
        QTest::newRow("7 items for 3") << "3" << 7 << 0;
        QTest::newRow("the most asked for") << "511" << 1024 << 511;
        QTest::newRow("more than asked for") << "512" << 1026 << 0;
        QTest::newRow("negative") << "-1" << 2 << 0;
        QTest::newRow("largest 64-bit count") << "9223372036854775807" << 4 << 0;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << 4 << 0;
    }
    void dhcpTableNeedsTwoPerClient()
    {
        QFETCH(QString, count);
        QFETCH(int, items);
        QFETCH(int, clients);
        Fixture f;
        QVERIFY(f.start());
        // Two leading values, the second being the client count, then one MAC and one address per
        // client. "3" with 8 items is 2 + 3×2 and is taken; with 7 items the last pair is broken
        // and nothing is taken. 512 clients exceed the 511 the bulk request asks for, so 1026
        // items are refused.
        QStringList texts { "1234", count };
        // Client i + 1 gets a MAC ending in its high and low byte in hex and the address
        // 198.51.100.(101 + i). The loop can add one item too many, which mid() then trims.
        for (int i = 0; texts.size() < items; ++i)
            texts << QStringLiteral("00-1B-63-AA-%1-%2")
                         .arg((i + 1) / 256, 2, 16, QLatin1Char('0'))
                         .arg((i + 1) % 256, 2, 16, QLatin1Char('0'))
                  << QStringLiteral("198.51.100.%1").arg(101 + i);
        texts = texts.mid(0, items);
        f.apbs.setRawValue("raw_AnalyzeDHCPOverview", values(texts));
        QCOMPARE(f.apbs.dhcpClients().size(), clients);
        if (clients)
            QCOMPARE(f.apbs.dhcpClients().value("00:1b:63:aa:00:02")->ipAddress(),
                QStringLiteral("198.51.100.102"));
    }

    // WAN up: router mode, the WAN counts halved, guest Wi-Fi on. WAN down: bridge mode, the
    // LAN halved, guest Wi-Fi not marked although its port exists.
    void bridgeModeFollowsTheWanPort_data()
    {
        QTest::addColumn<bool>("wanUp");
        QTest::addColumn<bool>("debugReadFirst");
        QTest::newRow("router") << true << false;
        QTest::newRow("bridge") << false << false;
        QTest::newRow("router, debug table read before the check") << true << true;
        QTest::newRow("bridge, debug table read before the check") << false << true;
    }
    void bridgeModeFollowsTheWanPort()
    {
        QFETCH(bool, wanUp);
        QFETCH(bool, debugReadFirst);
        Fixture f;
        QVERIFY(f.start());
        f.apbs.determinAPBSCapabilitysBasedOnAvailableInterfaces();
        QVERIFY(!f.device.analysed); // the ports were not listed yet
        // Turns debug mode on and reads debug rows for mgi0 and mgi1, so the modifiers can be
        // checked whether the rows come before or after the analysis.
        const auto readDebugTable = [&f] {
            f.apbs.setDebugMode(true);
            f.apbs.setRawValue("raw_InterfaceDebugInfo", debugInfo(1, "mgi0"));
            f.apbs.setRawValue("raw_InterfaceDebugInfo", debugInfo(2, "mgi1"));
        };
        if (debugReadFirst)
            readDebugTable();
        f.feedAllPorts(wanUp);
        f.apbs.determinAPBSCapabilitysBasedOnAvailableInterfaces();
        QVERIFY(f.device.analysed);
        QCOMPARE(f.apbs.bridgeModeActive(), !wanUp);
        QCOMPARE(f.apbs.wanInterface()->speedModifier(), wanUp ? 0.5 : 1.0);
        QCOMPARE(f.apbs.lanInterface()->speedModifier(), wanUp ? 1.0 : 0.5);
        // The debug table reads the same counters and halves the same port, whichever came
        // first.
        if (!debugReadFirst)
            readDebugTable();
        // Keyed by port name, so the order of the debug list plays no part in the check.
        QMap<QString, double> debugModifiers;
        for (const APBSNetworkInterfaceDebug *record : f.apbs.interfaceDebugInfo())
            debugModifiers.insert(record->bsdName(), record->speedModifier());
        QCOMPARE(debugModifiers.value("mgi1"), wanUp ? 0.5 : 1.0);
        QCOMPARE(debugModifiers.value("mgi0"), wanUp ? 1.0 : 0.5);
        QCOMPARE(f.apbs.wifiStatus()->wifiInterfaceStatus(), 1);
        QCOMPARE(f.apbs.wifiStatus()->guestWiFiActive(), wanUp ? 1 : 4); // 4: being checked
    }

    // The debug table's rates are what the debug polling measures: switched off, the rows
    // stay as last read but without rates that stood still, a reply of the last debug cycle
    // that comes after is not taken, and switched on again the rates start afresh.
    void debugRatesGoWithTheDebugPolling()
    {
        Fixture f;
        QVERIFY(f.start());
        f.feedAllPorts();
        f.apbs.setDebugMode(true);
        f.apbs.setRawValue("raw_InterfaceDebugInfo", debugInfo(2, "mgi1"));
        // A second reading 100 ticks after the first, with 204800 octets in, so the debug rate
        // comes out as 200.
        f.apbs.setRawValue("raw_InterfaceDebugInfo",
            values({ "2", "200", "mgi1", "6", "", "1", "1", "0", "204800", "102400" }));
        APBSNetworkInterfaceDebug *record = f.apbs.interfaceDebugInfo().value(0);
        QVERIFY(record);
        record->calculateSpeedSnapshot();
        QCOMPARE(record->inSpeedAsNumber().value_or(-1), qint64(200));
        // Attached only now, to see that switching debug mode off changes the rate list.
        QSignalSpy rates(record, &APBSNetworkInterface::calculatedSpeedArrayChanged);

        f.apbs.setDebugMode(false);
        // The row record is the same object and still holds its last counters.
        QCOMPARE(f.apbs.interfaceDebugInfo(), QList<APBSNetworkInterfaceDebug *> { record });
        QCOMPARE(record->inOctets(), quint64(204800));
        QVERIFY(!rates.isEmpty());
        QVERIFY(record->inSpeed().isNull());
        QVERIFY(record->outSpeed().isNull());
        QVERIFY(!record->largestSpeedSnapshot());
        // The last debug cycle's replies, late.
        const qsizetype wanSamples = f.apbs.wanInterface()->speedSnaphotsArray().size();
        // Starts a debug cycle by hand. It sends one interface-count request, which is answered
        // below while debug mode is already off.
        f.apbs.debug_RequestFullInterfaceInformation();
        const QList<RecordingSNMPInterface::Sent> count
            = f.snmp->sentWithKey("raw_InterfaceCountDebugInfo");
        QCOMPARE(count.size(), 1);
        f.snmp->reply(count.first().requestId, { { "1.3.6.1.2.1.2.1.0", "6" } });
        // Lets the reply's handling run; with debug mode off, it must send no per-interface debug
        // requests.
        QCoreApplication::processEvents();
        QVERIFY(f.snmp->sentWithKey("raw_InterfaceDebugInfo").isEmpty());
        // A late row for mgi1: neither the debug record nor the WAN record may take it.
        f.apbs.setRawValue("raw_InterfaceDebugInfo",
            values({ "2", "300", "mgi1", "6", "", "1", "1", "0", "409600", "204800" }));
        QCOMPARE(record->inOctets(), quint64(204800));
        QVERIFY(record->speedSnaphotsArray().isEmpty());
        QCOMPARE(f.apbs.wanInterface()->speedSnaphotsArray().size(), wanSamples);

        // On again: a rate needs two new readings.
        f.apbs.setDebugMode(true);
        // One fresh reading after switching back on. The older readings are gone, so there is no
        // rate yet.
        f.apbs.setRawValue("raw_InterfaceDebugInfo",
            values({ "2", "400", "mgi1", "6", "", "1", "1", "0", "614400", "307200" }));
        record->calculateSpeedSnapshot();
        QVERIFY(!record->inSpeedAsNumber());
    }

    void expressFinishesTheAnalysisAtOnce()
    {
        // Model 107 finishes the analysis at the first call, with no port list.
        Fixture f(107);
        QVERIFY(f.start());
        f.apbs.determinAPBSCapabilitysBasedOnAvailableInterfaces();
        QVERIFY(f.device.analysed);
        QVERIFY(!f.apbs.bridgeModeActive());
        QCOMPARE(f.apbs.diskSharingActive(), 2);
        QCOMPARE(f.apbs.airTunesActive(), 4); // being checked by the polling
    }

    // stop drops everything the polling filled and every reply still on its way; a model
    // without guest Wi-Fi keeps saying so after a restart.
    void stopAndStartBeginAfresh()
    {
        Fixture f(104);
        // Model 104 reports guest Wi-Fi as 2 from construction on.
        QCOMPARE(f.apbs.wifiStatus()->guestWiFiActive(), 2);
        QVERIFY(f.start());
        f.feedAllPorts();
        f.apbs.setRawValue(
            "raw_AnalyzeDHCPOverview", values({ "0", "1", "00-1B-63-AA-00-01", "x" }));
        f.apbs.validateSNMPConnection();
        // Answers only the uptime request; the firmware request is still outstanding when stop()
        // runs.
        f.snmp->reply(f.snmp->sent.first().requestId, { { "1.3.6.1.4.1.63.501.3.1.4.0", "77" } });
        f.apbs.stop();
        // Delivers anything queued, so any late effect of the dropped replies would show in the
        // checks.
        QCoreApplication::processEvents();
        QVERIFY(!f.apbs.systemUptime());
        QVERIFY(f.apbs.interfaces().isEmpty());
        QVERIFY(f.apbs.dhcpClients().isEmpty());
        QVERIFY(f.start());
        QCOMPARE(f.apbs.wifiStatus()->guestWiFiActive(), 2);
        QVERIFY(f.apbs.wifiStatus()->connectedClients().isEmpty());
        QCOMPARE(f.apbs.wanInterface()->speedSnaphotsArray().size(), 0);
        // Only the new polling's verification is on its way.
        for (const SNMPRequest &request : f.snmp->requestIDs())
            QVERIFY(
                request.requestKey == "raw_Uptime" || request.requestKey == "raw_SystemFirmware");
    }

    void portMappingResultsAreKept()
    {
        Fixture f;
        APBSNatUtilResults results;
        APBSNetworkInterfaceStatus wan;
        wan.ipAddress = QStringLiteral("203.0.113.1");
        results.wan = wan;
        results.usbFlags = QVariant(qlonglong(3));
        APBSStaticPortForwarding forwarding;
        forwarding.serviceName = QStringLiteral("web");
        results.portForwardings << forwarding;
        // Calls the delegate method directly, so no port-mapping run is started.
        f.apbs.apbsNatUtilInterfaceDidGetResults(f.apbs.natUtilInterface(), results);
        QCOMPARE(f.apbs.wanInterfaceStatus()->ipAddress.toString(), QStringLiteral("203.0.113.1"));
        // The results held no LAN status, so none is kept.
        QVERIFY(!f.apbs.lanInterfaceStatus());
        QCOMPARE(f.apbs.usbFlags()->toLongLong(), 3);
        QCOMPARE(f.apbs.staticPortForwardings()->size(), 1);
        // The name given to the representation's constructor reaches its port-mapping tool.
        QCOMPARE(f.apbs.natUtilInterface()->baseStationName(), QStringLiteral("Station"));
    }
};

// Runs the tests with a QCoreApplication, whose event loop the QTRY waits and processEvents()
// calls turn.
QTEST_GUILESS_MAIN(TestAPBSRepresentation)
#include "TestAPBSRepresentation.moc"
