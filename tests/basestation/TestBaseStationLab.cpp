/*
 * Runs the base-station model against the lab's emulated station, reached over SNMP at the lab
 * gateway, and checks interface roles, speeds, clients and the request layer. Monitor wires an
 * APBSRepresentation to a Device delegate and a CountingSNMPInterface and stops the model's own
 * state engine. It then drives the analysis and the once-a-second throughput cycles itself.
 * station and setSwitches control the peer: the switches are a JSON file in the peer's directory,
 * and cleanup resumes the agent and clears the file so each test starts from the defaults.
 * peerObjects reads the same agent with the command-line tools, so the results can be compared
 * with what the request layer returns.
 */
#include "basestation/APBSRepresentation.h"
#include "lab/Lab.h"

#include <QtTest>

namespace {

const QString kWiFiTable = QStringLiteral("1.3.6.1.4.1.63.501.3.2.2");

QString peerDir()
{
    // The peer's state directory holds snmpd.pid, which initTestCase checks, and station.json,
    // which setSwitches writes.
    return lab::Lab::stateDir() + QStringLiteral("/peers/station-snmpd");
}

QString community()
{
    return lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY"));
}

// Runs the station peer's own verbs (pause, resume, restart).
bool station(const QString &verb)
{
    // Runs the peer script through env so that the peer directory reaches it as a variable, with a
    // 20 s limit.
    const lab::LabRun run = lab::Lab::runIn(QString(),
        { QStringLiteral("env"), QStringLiteral("TARVIK_LAB_PEER_DIR=") + peerDir(),
            lab::Lab::scriptsDir() + QStringLiteral("/peers.d/station-snmpd.sh"), verb },
        20000);
    // A script that times out or exits with a non-zero code counts as a failure.
    return run.finished && run.exitCode == 0;
}

// The station's switches (see fixtures/basestation_agent.py); read on its next request.
bool setSwitches(const QJsonObject &switches)
{
    // QSaveFile writes to a temporary file and replaces station.json only on commit, so the agent
    // never reads a half-written file.
    QSaveFile f(peerDir() + QStringLiteral("/station.json"));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(switches).toJson()) >= 0
        && f.commit();
}

// "oid value" lines of a peer tool's numeric output, quotes taken off.
QList<std::pair<QString, QString>> peerObjects(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty MIBS keeps the tools from loading MIB files, so together with -On the output
    // carries numeric OIDs like those the request layer reports.
    env.insert(QStringLiteral("MIBS"), QString());
    tool.setProcessEnvironment(env);
    tool.start(arguments.first(), arguments.mid(1));
    // Waits up to 20 s, and parses whatever output exists by then.
    tool.waitForFinished(20000);
    QList<std::pair<QString, QString>> objects;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf(" = ");
        if (eq < 0)
            continue;
        QString value = QString::fromUtf8(line.mid(eq + 3)).trimmed();
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // With -OQ each line reads '.oid = value', and mid(1) drops the leading dot, so '.1.3.6 =
        // "x"' becomes the pair 1.3.6 and x.
        objects.append({ QString::fromUtf8(line.left(eq)).mid(1), value });
    }
    return objects;
}

class Device : public APBSRepresentationDelegate
{
public:
    bool analysed = false;
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override
    {
        return lab::Lab::gatewayIp();
    }
    QString communityStringForAPBSRepresentation(APBSRepresentation *) override
    {
        return community();
    }
    // Asks for the interface analysis only until it has finished once, and analyse() returns that
    // flag as its result.
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override
    {
        return !analysed;
    }
    void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) override
    {
        analysed = true;
    }
};

// Counts the GETs it sends, then sends them.
class CountingSNMPInterface : public SNMPInterface
{
public:
    QHash<QString, int> sentPerKey;

protected:
    void transmitGet() override
    {
        // The request is looked up by the current id as a decimal string, and counted before the
        // base class sends it.
        const SNMPRequest r = requestIDs().value(QString::number(requestId()));
        ++sentPerKey[r.requestKey];
        SNMPInterface::transmitGet();
    }
};

class Recorder : public SNMPInterfaceDelegate
{
public:
    QHash<QString, QList<SNMPReplyItem>> multi;
    void gotMultiValueAnswerForKey(const QList<SNMPReplyItem> &items, const QString &key) override
    {
        multi.insert(key, items);
    }
};

// A model-114 station on the lab's router, polled as the state engine will: once a second
// the throughput is asked and the speeds of the previous replies computed.
struct Monitor
{
    Device device;
    // Host and community are left empty here, because the Device delegate supplies the gateway
    // address and the lab's community.
    APBSRepresentation apbs { QString(), QString(), QStringLiteral("Station") };
    CountingSNMPInterface *snmp = nullptr;
    QTimer clock;
    int cycles = 0;

    Monitor()
    {
        APBSClientNaming naming;
        apbs.setClientNaming(naming);
        apbs.setDelegate(&device);
        // The factory keeps a raw pointer to the interface it creates, so tests can read its
        // counts and walk state; ownership leaves with the returned unique_ptr.
        apbs.setSNMPInterfaceFactory([this] {
            auto made = std::make_unique<CountingSNMPInterface>();
            snmp = made.get();
            return made;
        });
        // The model number is set before start.
        apbs.setSyAp(114);
        clock.setInterval(1000);
        // Each tick first turns the replies already received into speeds and then asks for new
        // counters, so every speed comes from requests sent on earlier ticks.
        QObject::connect(&clock, &QTimer::timeout, [this] {
            recalculate();
            apbs.updateAllInterfacesThroughput();
            ++cycles;
        });
    }
    void recalculate()
    {
        for (const APBSInterfaceMappingTableEntry &entry : apbs.interfaceMappingTable()) {
            // Only active mapping entries get their speed computed.
            if (entry.isActive())
                apbs.interfaceForRole(entry.nativeInterfaceKey)->calculateSpeedSnapshot();
        }
        // The combined Wi-Fi interface is recalculated only while the status reports 1.
        if (apbs.wifiStatus()->wifiInterfaceStatus() == 1)
            apbs.artificialCombinedWiFiInterface()->calculateSpeedSnapshot();
    }
    // The model started without its polling: these tests send the requests themselves (the
    // polling is tested on its own and end to end in TestBaseStationMonitorLab).
    bool startModel()
    {
        const bool started = apbs.start();
        // Stopping the engine right after start leaves only the requests that the tests send
        // themselves.
        if (apbs.hasStateEngine())
            apbs.stateEngine()->stop();
        return started;
    }
    // The interface table and the analysis, as the first cycles do it.
    bool analyse()
    {
        if (!startModel())
            return false;
        apbs.validateSNMPConnection();
        // Each step waits up to 10 s: first for connection status 1, then for this station's six
        // interfaces, before the analysis assigns roles.
        if (!QTest::qWaitFor([&] { return apbs.snmpConnectionStatus() == 1; }, 10000))
            return false;
        apbs.updateAvailableInterfaces();
        if (!QTest::qWaitFor([&] { return apbs.interfaces().size() == 6; }, 10000))
            return false;
        apbs.determinAPBSCapabilitysBasedOnAvailableInterfaces();
        return device.analysed;
    }
    bool runCycles(int n)
    {
        const int until = cycles + n;
        clock.start();
        // Allows one second per cycle plus 10 s of slack, and the clock stops either way, so no
        // tick runs while the test reads its results.
        const bool done = QTest::qWaitFor([&] { return cycles >= until; }, n * 1000 + 10000);
        clock.stop();
        return done;
    }
};

} // namespace

// The base-station model against the emulated station on the lab's router (snmpd with the
// station's data served by a pass_persist agent).
class TestBaseStationLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TARVIK_REQUIRE_LAB();
        // The peer must be running, as shown by its pid file.
        QVERIFY(QFileInfo::exists(peerDir() + QStringLiteral("/snmpd.pid")));
    }

    void cleanup()
    {
        // Undoes any pause or switch left behind by the previous test.
        station(QStringLiteral("resume"));
        setSwitches({});
    }

    void rolesSpeedsAndClients()
    {
        Monitor m;
        QVERIFY(m.analyse());
        QVERIFY(!m.apbs.bridgeModeActive());
        QCOMPARE(m.apbs.wanInterface()->bsdName(), QStringLiteral("mgi1"));
        QCOMPARE(m.apbs.lanInterface()->bsdName(), QStringLiteral("mgi0"));
        QCOMPARE(m.apbs.wifi_2_4GhzInterface()->bsdName(), QStringLiteral("wlan0"));
        QCOMPARE(m.apbs.wifi_5GhzInterface()->bsdName(), QStringLiteral("wlan1"));
        QCOMPARE(m.apbs.wifiGuest_2_4GhzInterface()->bsdName(), QStringLiteral("wlan2"));
        QCOMPARE(m.apbs.wifiStatus()->guestWiFiActive(), 1);
        QCOMPARE(m.apbs.systemFirmware(), QStringLiteral("7.9.1"));

        QVERIFY(m.runCycles(4));
        // 2,048,000 B/s in, counted twice by this model's WAN port: about 1000 kByte/s. The
        // station's clock and its counters are sampled a moment apart, hence the margin.
        const qint64 wan = m.apbs.wanInterface()->inSpeedAsNumber().value_or(-1);
        QVERIFY2(qAbs(wan - 1000) <= 30, qPrintable(QString::number(wan)));
        const qint64 lan = m.apbs.lanInterface()->inSpeedAsNumber().value_or(-1);
        // The LAN speed is expected near 500, within 15.
        QVERIFY2(qAbs(lan - 500) <= 15, qPrintable(QString::number(lan)));
        qint64 members = 0;
        for (APBSNetworkInterface *member :
            m.apbs.artificialCombinedWiFiInterface()->memberInterfaces())
            members += member->inSpeedAsNumber().value_or(0);
        QCOMPARE(m.apbs.artificialCombinedWiFiInterface()->memberInterfaces().size(), 3);
        // The combined interface's speed is the sum of its three members, about 310 in all.
        QCOMPARE(m.apbs.artificialCombinedWiFiInterface()->inSpeedAsNumber(), members);
        QVERIFY(qAbs(members - 310) <= 10);

        m.apbs.requestAllWiFiClients();
        QTRY_COMPARE_WITH_TIMEOUT(m.apbs.wifiStatus()->connectedClients().size(), 2, 15000);
        // Addresses arrive with the DHCP table after the client walk, so this waits for them
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m.apbs.wifiStatus()->sortedConnectedClients().first()->ipAddress().isEmpty(), 15000);
        const auto clients = m.apbs.wifiStatus()->sortedConnectedClients();
        QCOMPARE(clients.at(0)->macAddress(), QStringLiteral("00:1b:63:aa:00:01"));
        QCOMPARE(clients.at(0)->ipAddress(), QStringLiteral("198.51.100.101"));
        QCOMPARE(clients.at(1)->ipAddress(), QStringLiteral("198.51.100.102"));
        QCOMPARE(clients.at(1)->signalStrength(), -52);
        QCOMPARE(m.apbs.wifiStatus()->numberOfConnectedClients(), 2);
        // There are three leases against two Wi-Fi clients, so the DHCP table lists more entries
        // than there are connected clients.
        QCOMPARE(m.apbs.dhcpClients().size(), 3);
    }

    void bridgeModeWhenTheWanPortIsDown()
    {
        // The switch is written before the model starts, so the first analysis already sees the
        // WAN port down.
        QVERIFY(setSwitches({ { "wan_down", true } }));
        Monitor m;
        QVERIFY(m.analyse());
        QVERIFY(m.apbs.bridgeModeActive());
        // In bridge mode the LAN speed is halved, while the WAN keeps a factor of 1.
        QCOMPARE(m.apbs.lanInterface()->speedModifier(), 0.5);
        QCOMPARE(m.apbs.wanInterface()->speedModifier(), 1.0);
        QCOMPARE(m.apbs.wifiStatus()->guestWiFiActive(), 4); // still "being checked"
    }

    // What the request layer hands over is what the peer tools read from the same agent.
    void itemsEqualThePeerTools()
    {
        SNMPInterface snmp;
        Recorder recorder;
        snmp.setDelegate(&recorder);
        snmp.setSNMPVersion(2);
        snmp.setCommunity(community());
        snmp.setRemoteHost(lab::Lab::gatewayIp());
        snmp.setTimeout(0);
        snmp.setActive(true);
        const QString host = lab::Lab::gatewayIp();
        const QStringList common { "-v2c", "-c", community(), "-On", "-OQ", "-t", "3", "-r", "1",
            host };

        // The walk is compared item by item and in order with snmpbulkwalk's output, and the
        // default two-client table gives 24 objects.
        snmp.walkSubtreeAtOID(kWiFiTable, "raw_AnalyzeWifiOverview");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.multi.contains("raw_AnalyzeWifiOverview"), 15000);
        QList<std::pair<QString, QString>> walked;
        for (const SNMPReplyItem &item : recorder.multi.value("raw_AnalyzeWifiOverview"))
            walked.append({ item.oid, item.value });
        const auto peerWalk
            = peerObjects(QStringList { "snmpbulkwalk" } + common + QStringList { kWiFiTable });
        QCOMPARE(walked.size(), 24);
        QCOMPARE(walked, peerWalk);

        // The static columns of an interface row (its counters move between the two reads).
        const QStringList oids { "1.3.6.1.2.1.2.2.1.1.2", "1.3.6.1.2.1.2.2.1.2.2",
            "1.3.6.1.2.1.2.2.1.3.2", "1.3.6.1.2.1.2.2.1.7.2" };
        // A GET for several OIDs under its own key, compared with a single snmpget of the same
        // OIDs.
        snmp.getSNMPValuesForIDs(oids, "raw_Row");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.multi.contains("raw_Row"), 10000);
        QList<std::pair<QString, QString>> got;
        for (const SNMPReplyItem &item : recorder.multi.value("raw_Row"))
            got.append({ item.oid, item.value });
        QCOMPARE(got, peerObjects(QStringList { "snmpget" } + common + oids));
    }

    // Counters that wrap mid-run keep their speed; the agent's restart gives 0, never a leap.
    void speedsHoldAcrossAWrapAndARestart()
    {
        Monitor m;
        QVERIFY(m.analyse());
        QVERIFY(m.runCycles(2));
        // A new agent whose counters wrap 3 s after its start.
        QVERIFY(setSwitches({ { "wrap_in", 3 } }));
        QVERIFY(station(QStringLiteral("restart")));
        bool wrapped = false;
        QList<qint64> speeds;
        for (int i = 0; i < 8; ++i) {
            QVERIFY(m.runCycles(1));
            const auto &samples = m.apbs.wanInterface()->speedSnaphotsArray();
            // A wrap shows up as a newer sample with fewer inbound octets than the sample before
            // it.
            if (samples.size() >= 2 && samples.at(0).timestamp > samples.at(1).timestamp
                && samples.at(0).inOctets < samples.at(1).inOctets)
                wrapped = true;
            speeds << m.apbs.wanInterface()->inSpeedAsNumber().value_or(-1);
        }
        QVERIFY2(wrapped, "the counters did not wrap");
        // The interval across the wrap or the restart may read 0, and every other cycle must read
        // about 1000.
        for (qint64 s : speeds)
            QVERIFY2(s == 0 || qAbs(s - 1000) <= 30, qPrintable(QString::number(s)));
        // By the end the speed must have recovered.
        QVERIFY(qAbs(speeds.last() - 1000) <= 30);
    }

    // A stopped agent: speeds fall to 0, the walk slot is freed after its time-out, and once
    // the agent continues the model picks up again.
    void aStoppedAgentGivesZeroSpeeds()
    {
        Monitor m;
        QVERIFY(m.analyse());
        QVERIFY(m.runCycles(3));
        QVERIFY(station(QStringLiteral("pause")));
        QVERIFY(m.runCycles(4));
        // Four cycles without replies bring the WAN and combined Wi-Fi speeds to 0.
        QCOMPARE(m.apbs.wanInterface()->inSpeedAsNumber(), qint64(0));
        QCOMPARE(m.apbs.artificialCombinedWiFiInterface()->inSpeedAsNumber(), qint64(0));

        m.snmp->walkSubtreeAtOID(kWiFiTable, "raw_AnalyzeWifiOverview");
        // A second walk is asked for while the first still waits on the paused agent, and
        // isWalking must still turn false within 30 s once the time-out frees the slot.
        m.snmp->walkSubtreeAtOID(kWiFiTable, "raw_AnalyzeWifiOverview");
        QVERIFY(m.snmp->isWalking());
        QTRY_VERIFY_WITH_TIMEOUT(!m.snmp->isWalking(), 30000);
        // The unanswered walk adds no clients.
        QVERIFY(m.apbs.wifiStatus()->connectedClients().isEmpty());

        QVERIFY(station(QStringLiteral("resume")));
        QVERIFY(m.runCycles(3));
        // Three cycles after resuming, the speed is back near 1000.
        QVERIFY(qAbs(m.apbs.wanInterface()->inSpeedAsNumber().value_or(-1) - 1000) <= 30);
        m.apbs.requestAllWiFiClients();
        QTRY_COMPARE_WITH_TIMEOUT(m.apbs.wifiStatus()->connectedClients().size(), 2, 15000);
    }

    // The client table as the station lists it: whole rows only, any number of clients.
    void clientTables_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("extraObjects");
        QTest::addColumn<int>("expected");
        QTest::newRow("five clients") << 5 << 0 << 5;
        // Two clients walk as 24 objects, 12 per row. One extra object makes 25, which is not a
        // whole number of rows, so no client is kept.
        QTest::newRow("25 objects") << 2 << 1 << 0;
    }
    void clientTables()
    {
        QFETCH(int, clients);
        QFETCH(int, extraObjects);
        QFETCH(int, expected);
        QVERIFY(setSwitches({ { "wifi_clients", clients }, { "dhcp_clients", clients },
            { "wifi_extra", extraObjects } }));
        Monitor m;
        QVERIFY(m.apbs.start());
        m.apbs.requestAllWiFiClients();
        // The client count is reported before the table walk ends, so it equals the requested
        // number even when the rows are later rejected.
        QTRY_COMPARE_WITH_TIMEOUT(m.apbs.wifiStatus()->numberOfConnectedClients(), clients, 10000);
        // Waits for the walk to finish before checking the list, so an early partial result is not
        // mistaken for the final state.
        QTRY_VERIFY_WITH_TIMEOUT(!m.snmp->isWalking(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m.apbs.wifiStatus()->connectedClients().size(), expected, 10000);
        if (expected > 0) {
            // Leases are checked only when the rows were accepted, and each accepted client must
            // then have an address.
            QTRY_COMPARE_WITH_TIMEOUT(m.apbs.dhcpClients().size(), clients, 10000);
            for (const APBSClientRef &c : m.apbs.wifiStatus()->connectedClients())
                QVERIFY(!c->ipAddress().isEmpty());
        }
    }

    void aHugeInterfaceCountIsBounded()
    {
        // The agent claims 100000 interfaces.
        QVERIFY(setSwitches({ { "if_number", 100000 } }));
        Monitor m;
        QVERIFY(m.startModel());
        m.apbs.updateAvailableInterfaces();
        // The model stops at 256 interface-info GETs however many interfaces the agent claims, and
        // it still finds the six it needs.
        QTRY_COMPARE_WITH_TIMEOUT(m.snmp->sentPerKey.value("raw_InterfaceInfo"), 256, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m.apbs.interfaces().size() >= 6, 10000);
        // This is checked again after the interfaces are in, so no further GETs went out beyond
        // the 256.
        QCOMPARE(m.snmp->sentPerKey.value("raw_InterfaceInfo"), 256);
    }
};

QTEST_GUILESS_MAIN(TestBaseStationLab)
#include "TestBaseStationLab.moc"
