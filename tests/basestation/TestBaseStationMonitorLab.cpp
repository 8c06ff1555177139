#include "basestation/APBSRepresentation.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "lab/Lab.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/dnssd/NetService.h"

#include <QtTest>

namespace {

QString peerDir()
{
    return lab::Lab::stateDir() + QStringLiteral("/peers/station-snmpd");
}

bool station(const QString &verb)
{
    const lab::LabRun run = lab::Lab::runIn(QString(),
        { QStringLiteral("env"), QStringLiteral("TARVIK_LAB_PEER_DIR=") + peerDir(),
            lab::Lab::scriptsDir() + QStringLiteral("/peers.d/station-snmpd.sh"), verb },
        20000);
    return run.finished && run.exitCode == 0;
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
        if (!discovery.initBonjourScan() || !discovery.startBonjourScanForAirportRouter())
            return nullptr;
        ZedAdedIzuvuDevice *found = nullptr;
        QTest::qWaitFor(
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

// Discovery, verification and the one-second poll against the emulated station on the lab's
// router (DNS-SD from python3-zeroconf, SNMP from snmpd), with nothing in between.
class TestBaseStationMonitorLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TARVIK_REQUIRE_LAB(); }

    void cleanup() { station(QStringLiteral("resume")); }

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
        QCOMPARE(f.discovery.foundRouters().size(), 2);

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

        // The agent stops: the speeds fall to 0; it continues: the rates return.
        QVERIFY(station(QStringLiteral("pause")));
        QTRY_COMPARE_WITH_TIMEOUT(apbs->wanInterface()->inSpeedAsNumber(), qint64(0), 5000);
        QVERIFY(station(QStringLiteral("resume")));
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(apbs->wanInterface()->inSpeedAsNumber().value_or(-1) - 1000) <= 30, 10000);

        device->stopInfoGathering();
        QVERIFY(!device->isMonitoring());
        QVERIFY(!device->snmpConnectionVerified());
        ZQKeychain::deletePasswordForService(
            QStringLiteral("Tarvik Base Station Community"), QStringLiteral("00:15:6d:00:00:01"));
    }

    void wrongCommunityGivesUpOnce()
    {
        Found f;
        ZedAdedIzuvuDevice *device = f.resolved(QStringLiteral("Test Base A"));
        QVERIFY(device);
        device->setSnmpCommunityString(QStringLiteral("not-the-community"));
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
