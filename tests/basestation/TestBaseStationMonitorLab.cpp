#include "basestation/APBSRepresentation.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "lab/Lab.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/dnssd/NetService.h"

#include <QtTest>

namespace {

const QString kExpress = QStringLiteral("Test Express B");
const QString kExpressV6 = QStringLiteral("Test Express C");

// The router's station, or with host "h8" the second one (model 115).
bool station(const QString &verb, const QString &host = QString())
{
    QString dir = lab::Lab::stateDir() + QStringLiteral("/peers/station-snmpd");
    if (!host.isEmpty())
        dir += QLatin1Char('/') + host;
    const lab::LabRun run = lab::Lab::runIn(QString(),
        { QStringLiteral("env"), QStringLiteral("TARVIK_LAB_PEER_DIR=") + dir,
            lab::Lab::scriptsDir() + QStringLiteral("/peers.d/station-snmpd.sh"), verb },
        20000);
    return run.finished && run.exitCode == 0;
}

bool about(std::optional<qint64> speed, qint64 expected)
{
    return speed && qAbs(*speed - expected) <= expected * 3 / 100;
}

// Counts the engine's verification outcomes and passes them on to the model.
class Outcomes : public APBSStateEngineDelegate
{
public:
    APBSStateEngineDelegate *next = nullptr;
    int verified = 0;
    int couldNot = 0;
    int gaveUp = 0;
    void apbsStateEngineVeryfiedSNMPConnection(APBSStateEngine *e) override
    {
        ++verified;
        next->apbsStateEngineVeryfiedSNMPConnection(e);
    }
    void apbsStateEngineCouldNotVeryfySNMPConnection(APBSStateEngine *e) override
    {
        ++couldNot;
        next->apbsStateEngineCouldNotVeryfySNMPConnection(e);
    }
    void apbsStateEngineGaveUpVeryfyingSNMPConnection(APBSStateEngine *e) override
    {
        ++gaveUp;
        next->apbsStateEngineGaveUpVeryfyingSNMPConnection(e);
    }
};

class Listener : public ZedAdedIzuvuDeviceDelegate
{
public:
    int verified = 0;
    int gaveUp = 0;
    void zedAdedIzuvuDeviceDidVerifySNMPConnection(ZedAdedIzuvuDevice *) override { ++verified; }
    void zedAdedIzuvuDeviceGaveUpVerifingSNMPConnection(ZedAdedIzuvuDevice *) override { ++gaveUp; }
};

// The stations the lab announces, found and resolved as the mode finds them.
struct Found
{
    ZedAdedIzuvuDiscovery discovery;
    Outcomes outcomes;
    Listener listener;

    Found()
    {
        discovery.setDeviceSetUp([this](ZedAdedIzuvuDevice *device) {
            device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
            device->setDelegate(&listener);
            device->setRepresentationSetUp([this](APBSRepresentation *apbs) {
                APBSClientNaming naming;
                naming.vendorForMAC = [](const QString &) { return QString(); };
                apbs->setClientNaming(naming);
                apbs->setStateEngineSetUp([this, apbs](APBSStateEngine *engine) {
                    outcomes.next = apbs;
                    engine->setDelegate(&outcomes);
                });
            });
        });
    }

    ZedAdedIzuvuDevice *resolved(const QString &name)
    {
        if (discovery.foundRouters().isEmpty()
            && (!discovery.initBonjourScan() || !discovery.startBonjourScanForAirportRouter()))
            return nullptr;
        ZedAdedIzuvuDevice *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (ZedAdedIzuvuDevice *d : discovery.foundRouters()) {
                    if (d->netService()->name() == name && d->syAp() != -1 && d->isResolved())
                        found = d;
                }
                return found != nullptr;
            },
            15000);
        return found;
    }
};

} // namespace

// Discovery, verification and the one-second poll against the emulated stations (DNS-SD from
// python3-zeroconf, SNMP from snmpd), with nothing in between: model 114 on the lab's router,
// model 115 on the second station's host.
class TestBaseStationMonitorLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TARVIK_REQUIRE_LAB();
        QString error;
        QVERIFY2(lab::Lab::useVariant(QStringLiteral("second-station"), &error), qPrintable(error));
    }

    void cleanup()
    {
        station(QStringLiteral("resume"));
        station(QStringLiteral("resume"), QStringLiteral("h8"));
    }

    void foundVerifiedAndPolled()
    {
        Found f;
        ZedAdedIzuvuDevice *device = f.resolved(QStringLiteral("Test Base A"));
        QVERIFY(device);
        QCOMPARE(device->primaryIP(), lab::Lab::gatewayIp());
        QCOMPARE(device->syAp(), 114);
        QCOMPARE(device->uniqueIdentifier(), QStringLiteral("00-15-6D-00-00-01"));
        QCOMPARE(device->channel5Ghz(), QStringLiteral("149"));
        QVERIFY(device->canBeMonitored());
        // The lab's other station (a model the monitor does not support) is listed too.
        QTRY_VERIFY_WITH_TIMEOUT(f.discovery.apwDeviceForNetServiceName(
                                     QStringLiteral("Lab Base Station"), QStringLiteral("local.")),
            15000);
        // Each service once, however many times it was heard.
        QTRY_COMPARE_WITH_TIMEOUT(f.discovery.foundRouters().size(), 4, 15000);

        // The community is kept in the keychain (the harness's Secret Service).
        device->setSnmpCommunityString(lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
        QVERIFY(ZQKeychain::remembersPasswords());
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.verified, 1, 10000);
        QVERIFY(device->snmpConnectionVerified());
        APBSRepresentation *apbs = device->deviceRepresentation();
        QTRY_VERIFY_WITH_TIMEOUT(device->analyzingFinished(), 10000);
        QCOMPARE(apbs->lanInterface()->bsdName(), QStringLiteral("mgi0"));
        QCOMPARE(apbs->wanInterface()->bsdName(), QStringLiteral("mgi1"));
        QCOMPARE(apbs->wifi_2_4GhzInterface()->bsdName(), QStringLiteral("wlan0"));
        QCOMPARE(apbs->wifi_5GhzInterface()->bsdName(), QStringLiteral("wlan1"));
        QCOMPARE(apbs->wifiGuest_2_4GhzInterface()->bsdName(), QStringLiteral("wlan2"));
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(apbs->wanInterface()->inSpeedAsNumber().value_or(-1) - 1000) <= 30, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(apbs->wifiStatus()->connectedClients().size(), 2, 15000);
        // Settled when the analysis ended: disk sharing found by DNS-SD, no AirTunes on this
        // model.
        QTRY_COMPARE_WITH_TIMEOUT(
            apbs->stateEngine()->stateEngineMode() >= APBSStateEngine::Monitoring, true, 10000);
        QCOMPARE(apbs->diskSharingActive(), 1);
        QCOMPARE(apbs->airTunesActive(), 2);
        QCOMPARE(apbs->wifiStatus()->wifiInterfaceStatus(), 1);
        QCOMPARE(apbs->wifiStatus()->guestWiFiActive(), 1);
        QCOMPARE(f.outcomes.couldNot, 0);

        // Every speed from here on: none may leap beyond the rate, whatever the agent does.
        APBSNetworkInterface *wan = apbs->wanInterface();
        QList<qint64> speeds;
        connect(wan, &APBSNetworkInterface::calculatedSpeedArrayChanged, this,
            [&] { speeds << wan->calculatedSpeedArray().first()->inSpeed; });

        // The agent stops: the speeds fall to 0; it continues: the rates return (the replies
        // it owes, all sent at once, do not count as a burst of traffic).
        QVERIFY(station(QStringLiteral("pause")));
        QTRY_COMPARE_WITH_TIMEOUT(wan->inSpeedAsNumber(), qint64(0), 5000);
        QVERIFY(station(QStringLiteral("resume")));
        QTRY_VERIFY_WITH_TIMEOUT(about(wan->inSpeedAsNumber(), 1000), 10000);

        // A new agent: its clock and counters start again. The interval across the restart
        // counts nothing (no leap from the counters going back), then the rates return.
        QVERIFY(station(QStringLiteral("restart")));
        const qsizetype restarted = speeds.size();
        QTRY_VERIFY_WITH_TIMEOUT(speeds.size() >= restarted + 3
                && about(speeds.at(speeds.size() - 1), 1000)
                && about(speeds.at(speeds.size() - 2), 1000)
                && about(speeds.at(speeds.size() - 3), 1000),
            15000);
        disconnect(wan, nullptr, this, nullptr);
        QVERIFY2(speeds.mid(restarted).contains(0), qPrintable(QDebug::toString(speeds)));
        for (qint64 speed : std::as_const(speeds))
            QVERIFY2(speed >= 0 && speed <= 1030, qPrintable(QDebug::toString(speeds)));
        QVERIFY(device->snmpConnectionVerified());
        QCOMPARE(f.outcomes.verified, 1);

        device->stopInfoGathering();
        QVERIFY(!device->isMonitoring());
        QVERIFY(!device->snmpConnectionVerified());
        ZQKeychain::deletePasswordForService(
            QStringLiteral("Tarvik Base Station Community"), QStringLiteral("00:15:6d:00:00:01"));
    }

    // Model 115: one switch port serving the LAN, no WAN; TXT fields in strings of their own,
    // the error flag set; announced with a self-assigned address first; its AirTunes service
    // among a foreign one.
    void expressStation()
    {
        Found f;
        ZedAdedIzuvuDevice *device = f.resolved(kExpress);
        QVERIFY(device);
        const QString address = lab::Lab::value(QStringLiteral("H8_IP"));
        // Both addresses listed (the resolver keeps no order among a host's records); the
        // self-assigned one is passed over.
        QStringList addresses = device->v4IPAddresses();
        addresses.sort();
        QCOMPARE(addresses,
            (QStringList { lab::Lab::value(QStringLiteral("H8_SELF_ASSIGNED_IP")), address }));
        QCOMPARE(device->primaryIP(), address);
        QCOMPARE(device->syAp(), 115);
        QCOMPARE(device->type(), QStringLiteral("AirPort Express 2nd Gen."));
        QCOMPARE(device->uniqueIdentifier(), QStringLiteral("00-03-93-00-00-28"));
        QCOMPARE(device->channel2_4Ghz(), QStringLiteral("6"));
        QVERIFY(device->hasErrors()); // syFl=A0
        QCOMPARE(device->systemStatusImageName(), QStringLiteral("cellStatusBubbleYellow"));

        device->setSnmpCommunityString(lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
        device->startInfoGathering();
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.verified, 1, 10000);
        APBSRepresentation *apbs = device->deviceRepresentation();
        // Without a WAN port the analysis ends in the first cycle, before the interface
        // table's replies: the roles follow with them.
        QTRY_VERIFY_WITH_TIMEOUT(device->analyzingFinished(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!apbs->lanInterface()->bsdName().isEmpty()
                && !apbs->wifi_2_4GhzInterface()->bsdName().isEmpty()
                && !apbs->wifi_5GhzInterface()->bsdName().isEmpty()
                && !apbs->wifiGuest_2_4GhzInterface()->bsdName().isEmpty(),
            10000);
        QCOMPARE(apbs->lanInterface()->bsdName(), QStringLiteral("gec0"));
        QVERIFY(apbs->wanInterface()->bsdName().isEmpty());
        QVERIFY(!apbs->bridgeModeActive());
        QCOMPARE(apbs->wifi_2_4GhzInterface()->bsdName(), QStringLiteral("wlan0"));
        QCOMPARE(apbs->wifi_5GhzInterface()->bsdName(), QStringLiteral("wlan1"));
        QCOMPARE(apbs->wifiGuest_2_4GhzInterface()->bsdName(), QStringLiteral("wlan2"));
        // gec0 takes 512000 bytes/s, with no speed modifier on this model.
        QTRY_VERIFY_WITH_TIMEOUT(about(apbs->lanInterface()->inSpeedAsNumber(), 500), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            apbs->stateEngine()->stateEngineMode() >= APBSStateEngine::Monitoring, true, 10000);
        QCOMPARE(apbs->airTunesActive(), 1);
        QCOMPARE(apbs->diskSharingActive(), 2);
        QCOMPARE(apbs->wifiStatus()->wifiInterfaceStatus(), 1);
        QCOMPARE(apbs->wifiStatus()->guestWiFiActive(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(apbs->wifiStatus()->connectedClients().size(), 2, 15000);
        device->stopInfoGathering();
        device->setSnmpCommunityString(QString());
    }

    // Announced with its IPv6 link-local address alone: listed and polled at that address
    // with its link; of the two AirTunes services neither is its own.
    void linkLocalOnlyStation()
    {
        Found f;
        ZedAdedIzuvuDevice *device = f.resolved(kExpressV6);
        QVERIFY(device);
        QVERIFY(device->v4IPAddresses().isEmpty());
        const QString linkLocal
            = QStringLiteral("fe80::203:93ff:fe00:28%") + lab::Lab::clientInterface();
        QCOMPARE(device->v6IPAddresses(), QStringList { linkLocal });
        QCOMPARE(device->primaryIP(), linkLocal);
        QVERIFY(device->canBeMonitored());

        device->setSnmpCommunityString(lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
        device->startInfoGathering();
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.verified, 1, 10000);
        APBSRepresentation *apbs = device->deviceRepresentation();
        QTRY_COMPARE_WITH_TIMEOUT(
            apbs->stateEngine()->stateEngineMode() >= APBSStateEngine::Monitoring, true, 10000);
        QCOMPARE(apbs->lanInterface()->bsdName(), QStringLiteral("gec0"));
        QCOMPARE(apbs->airTunesActive(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(about(apbs->lanInterface()->inSpeedAsNumber(), 500), 10000);
        device->stopInfoGathering();
        device->setSnmpCommunityString(QString());
    }

    // No answer to the verification: three could-nots 5 s apart, then one give-up and no
    // further try.
    void givesUpOnce_data()
    {
        QTest::addColumn<QString>("community");
        QTest::addColumn<bool>("agentStopped");
        QTest::newRow("wrong community") << QStringLiteral("not-the-community") << false;
        QTest::newRow("agent stopped")
            << lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")) << true;
    }
    void givesUpOnce()
    {
        QFETCH(QString, community);
        QFETCH(bool, agentStopped);
        Found f;
        ZedAdedIzuvuDevice *device = f.resolved(QStringLiteral("Test Base A"));
        QVERIFY(device);
        if (agentStopped)
            QVERIFY(station(QStringLiteral("pause")));
        device->setSnmpCommunityString(community);
        device->startInfoGathering();
        QTRY_COMPARE_WITH_TIMEOUT(f.listener.gaveUp, 1, 20000);
        QCOMPARE(f.outcomes.couldNot, 3);
        QCOMPARE(f.outcomes.verified, 0);
        QVERIFY(!device->deviceRepresentation()->stateEngine()->hasValidationTimer());
        device->stopInfoGathering();
        device->setSnmpCommunityString(QString());
    }
};

QTEST_GUILESS_MAIN(TestBaseStationMonitorLab)
#include "TestBaseStationMonitorLab.moc"
