#include "basestation/APWConfigurationURL.h"
#include "basestation/BaseStationContract.h"
#include "basestation/KeychainTestBackends.h"
#include "basestation/RecordingSNMPInterface.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "model/keychain/MemoryKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/TxtRecord.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

namespace c = basestation::contract;

QByteArray txt(const QStringList &strings)
{
    QByteArray data;
    for (const QString &s : strings) {
        const QByteArray bytes = s.toUtf8();
        data.append(char(bytes.size())).append(bytes);
    }
    return data;
}

std::unique_ptr<ZedAdedIzuvuDevice> makeDevice()
{
    auto device = std::make_unique<ZedAdedIzuvuDevice>(nullptr);
    device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
    return device;
}

// A station that can be monitored, its SNMP recorded instead of sent.
void monitorWithoutNetwork(ZedAdedIzuvuDevice *device, RecordingSNMPInterface **snmp)
{
    device->setRepresentationSetUp([snmp](APBSRepresentation *apbs) {
        apbs->setSNMPInterfaceFactory([snmp] {
            auto made = std::make_unique<RecordingSNMPInterface>();
            if (snmp)
                *snmp = made.get();
            return made;
        });
        apbs->setStateEngineSetUp([](APBSStateEngine *engine) {
            engine->setCheckerFactory([](const QString &, const QString &, const QString &) {
                return std::unique_ptr<BonjourServiceChecker>();
            });
        });
    });
    device->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-31" }));
    device->setPrimaryIP(QStringLiteral("192.0.2.1"));
}

// What the station told of community reads that failed.
struct CommunityReadFailures : ZedAdedIzuvuDeviceDelegate
{
    QStringList reasons;
    void zedAdedIzuvuDeviceCouldNotReadCommunity(
        ZedAdedIzuvuDevice *, const ZQKeychainError &error) override
    {
        reasons << error.localizedDescription;
    }
};

// A station whose community an older version kept in the settings, and its keychain account.
const QString kLegacyStation = QStringLiteral("00-11-32-00-00-71");
const QString kLegacyAccount = QStringLiteral("00:11:32:00:00:71");

// Starts a run of the program as far as the keychain goes: a keychain client of its own, over
// the store the name gives ("memory": none that lasts; "secret service": the session's;
// "refusing": one that lasts but refuses to store).
bool startRun(const QString &keychain)
{
    if (keychain == QLatin1String("memory"))
        ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    else if (keychain == QLatin1String("refusing"))
        ZQKeychain::setBackend(std::make_unique<RefusingLastingKeychainBackend>());
    else
        ZQKeychain::setBackend(nullptr);
    return ZQKeychain::remembersPasswords() == (keychain != QLatin1String("memory"));
}

// Leaves nothing of the station behind: not in the session's keychain, not in the settings,
// not kept for the rest of this run.
void forgetLegacyStation()
{
    ZedAdedIzuvuDevice::setSnmpCommunityStringForStation(kLegacyStation, QString());
    platform::UserDefaults::standard().remove(c::kCommunitiesSetting);
}

} // namespace

// The device record: its TXT record, what it allows, and where its community is kept.
class TestZedAdedIzuvuDevice : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
        platform::UserDefaults::standard().remove(c::kCommunitiesSetting);
        platform::UserDefaults::standard().remove(c::kDefaultCommunitySetting);
    }

    void txtRecord_data()
    {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<qlonglong>("syAp");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("hasErrors");
        QTest::addColumn<QString>("channel24");
        QTest::addColumn<QString>("channel5");
        QTest::addColumn<QString>("mac5");
        const QString joined = QStringLiteral("waMA=00-11-32-00-00-31,raMA=00-11-32-00-00-32,"
                                              "raM2=00-11-32-00-00-33,raCh=11,rCh2=149,syAP=114,"
                                              "syFl=0");
        QTest::newRow("joined") << QStringList { joined } << 114LL << "00-11-32-00-00-31" << false
                                << "11"
                                << "149"
                                << "00-11-32-00-00-33";
        QTest::newRow("separate, flags after") << QStringList { "syAP=114",
            "waMA=00-11-32-00-00-31", "raCh=36", "raMA=00-11-32-00-00-32", "syFl=20" }
                                               << 114LL << "00-11-32-00-00-31" << true << ""
                                               << "36"
                                               << "00-11-32-00-00-32";
        // An entry without the flags must not overturn them.
        QTest::newRow("flags A0 first")
            << QStringList { "syFl=A0", "syAP=115", "raCh=11" } << 115LL << "" << true << "11"
            << ""
            << "";
        QTest::newRow("flags 1F") << QStringList { "syAP=114,syFl=1F" } << 114LL << "" << false
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("no syAP") << QStringList { "waMA=00-11-32-00-00-31", "raNm=Lab" } << -1LL
                                 << "00-11-32-00-00-31" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("key without value")
            << QStringList { "syAP", "syFl" } << -1LL << "" << false << ""
            << ""
            << "";
        QTest::newRow("119") << QStringList { "syAP=119" } << 119LL << "" << false << ""
                             << ""
                             << "";
    }

    void txtRecord()
    {
        QFETCH(QStringList, strings);
        QFETCH(qlonglong, syAp);
        QFETCH(QString, identifier);
        QFETCH(bool, hasErrors);
        QFETCH(QString, channel24);
        QFETCH(QString, channel5);
        QFETCH(QString, mac5);
        auto device = makeDevice();
        device->setPrimaryIP(QStringLiteral("198.51.100.1"));
        QSignalSpy changed(device.get(), &ZedAdedIzuvuDevice::deviceChanged);
        device->interpretTXTData(txt(strings));
        QVERIFY(changed.size() > 0);
        QCOMPARE(device->syAp(), syAp);
        QCOMPARE(device->deviceRepresentation()->syAp(), syAp);
        QCOMPARE(device->uniqueIdentifier(), identifier);
        QCOMPARE(device->hasErrors(), hasErrors);
        QCOMPARE(device->systemStatusImageName(),
            hasErrors ? QStringLiteral("cellStatusBubbleYellow")
                      : QStringLiteral("cellStatusBubbleGreen"));
        QCOMPARE(device->channel2_4Ghz(), channel24);
        QCOMPARE(device->channel5Ghz(), channel5);
        QCOMPARE(device->macAddress5Ghz(), mac5);
        QCOMPARE(device->canBeMonitored(), syAp != -1 && syAp < 119);
        // The model sees every field, whichever string it came in.
        if (!identifier.isEmpty())
            QCOMPARE(device->deviceRepresentation()->txtData().value(c::kTxtWanMac), identifier);
    }

    void modelNamesAndMonitoring()
    {
        auto device = makeDevice();
        device->interpretTXTData(txt({ "syAP=120" }));
        QCOMPARE(device->syAp(), 120);
        QVERIFY(!device->canBeMonitored()); // no address yet, and a model beyond the table
        auto known = makeDevice();
        known->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-31" }));
        QCOMPARE(known->type(), QStringLiteral("AirPort Extreme"));
        QVERIFY(!known->iconName().isEmpty());
        QVERIFY(!known->canBeMonitored());
        known->setPrimaryIP(QStringLiteral("fe80::1%veth0"));
        QVERIFY(known->canBeMonitored());
    }

    void savedNameAndIconWin()
    {
        auto device = makeDevice();
        QString asked;
        device->setSavedNameAndIconLookup([&](const QString &key) {
            asked = key;
            return std::optional(APBSClientNaming::Saved { "Attic", "com.apple.time-capsule" });
        });
        device->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-0A-00-31" }));
        QCOMPARE(asked, QStringLiteral("00:11:32:0a:00:31"));
        QCOMPARE(device->name(), QStringLiteral("Attic"));
        QCOMPARE(device->iconName(), QStringLiteral("com.apple.time-capsule"));
    }

    void communityStore()
    {
        auto a = makeDevice();
        a->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-31" }));
        auto b = makeDevice();
        b->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-41" }));
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("vorbel"));

        a->setSnmpCommunityString(QStringLiteral("s3cret"));
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("s3cret"));
        QCOMPARE(b->snmpCommunityString(), QStringLiteral("vorbel"));
        // Kept in the keychain under the station's identifier, never in the settings.
        QCOMPARE(ZQKeychain::passwordForService(c::kCommunityKeychainService, "00:11:32:00:00:31"),
            QStringLiteral("s3cret"));
        QVERIFY(!platform::UserDefaults::standard()
                     .value(c::kCommunitiesSetting)
                     .toMap()
                     .contains("00-11-32-00-00-31"));
        // A second device object for the same station reads it back.
        auto again = makeDevice();
        again->interpretTXTData(txt({ "waMA=00-11-32-00-00-31" }));
        QCOMPARE(again->snmpCommunityString(), QStringLiteral("s3cret"));

        a->setSnmpCommunityString(QString());
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("vorbel"));

        // The default is a setting.
        platform::UserDefaults::standard().setValue(c::kDefaultCommunitySetting, "lab-default");
        QCOMPARE(b->snmpCommunityString(), QStringLiteral("lab-default"));

        // Without an identifier the community lives in the object only.
        auto anonymous = makeDevice();
        anonymous->setSnmpCommunityString(QStringLiteral("temp"));
        QCOMPARE(anonymous->snmpCommunityString(), QStringLiteral("temp"));
        QCOMPARE(makeDevice()->snmpCommunityString(), QStringLiteral("lab-default"));
    }

    // A community an older version left in the settings, in the clear, leaves them only once
    // a keychain that keeps it across runs holds it. Without a Secret Service (passwords in
    // memory only), or with one that refuses it, it stays there and is used from there, in
    // this run and the next.
    void clearTextCommunityStaysUntilAKeychainKeepsIt_data()
    {
        QTest::addColumn<QString>("keychain");
        QTest::addColumn<bool>("moves");
        QTest::newRow("memory only") << "memory" << false;
        QTest::newRow("the session's Secret Service") << "secret service" << true;
        QTest::newRow("refused") << "refusing" << false;
    }

    void clearTextCommunityStaysUntilAKeychainKeepsIt()
    {
        QFETCH(QString, keychain);
        QFETCH(bool, moves);
        QVERIFY(startRun(keychain));
        const auto tidy = qScopeGuard([] { forgetLegacyStation(); });
        auto &defaults = platform::UserDefaults::standard();
        defaults.setValue(c::kCommunitiesSetting,
            QVariantMap { { kLegacyStation, "old" }, { "00-11-32-00-00-72", "(null)" } });
        auto a = makeDevice();
        a->interpretTXTData(txt({ "waMA=" + kLegacyStation }));
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("old"));
        QCOMPARE(defaults.value(c::kCommunitiesSetting).toMap().contains(kLegacyStation), !moves);
        if (moves) {
            QCOMPARE(ZQKeychain::passwordForService(c::kCommunityKeychainService, kLegacyAccount),
                QStringLiteral("old"));
        }
        // "(null)" is no community: it goes in any case, and the default is used.
        auto b = makeDevice();
        b->interpretTXTData(txt({ "waMA=00-11-32-00-00-72" }));
        QCOMPARE(b->snmpCommunityString(), QStringLiteral("vorbel"));
        QVERIFY(!defaults.value(c::kCommunitiesSetting).toMap().contains("00-11-32-00-00-72"));

        // The next run, with a keychain client of its own, still finds it.
        QVERIFY(startRun(keychain));
        auto again = makeDevice();
        again->interpretTXTData(txt({ "waMA=" + kLegacyStation }));
        QCOMPARE(again->snmpCommunityString(), QStringLiteral("old"));
        QCOMPARE(defaults.value(c::kCommunitiesSetting).toMap().contains(kLegacyStation), !moves);
    }

    // A community the user sets (or clears) replaces the one an older version left in the
    // clear, wherever the new one is kept: the old one never comes back in a later run.
    void newCommunityReplacesTheClearTextOne_data()
    {
        QTest::addColumn<QString>("keychain");
        QTest::addColumn<QString>("community");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("nextRun");
        QTest::newRow("memory only") << "memory"
                                     << "new" << true << "vorbel";
        QTest::newRow("memory only, cleared") << "memory"
                                              << "" << true << "vorbel";
        QTest::newRow("the session's Secret Service") << "secret service"
                                                      << "new" << true << "new";
        QTest::newRow("the session's Secret Service, cleared") << "secret service"
                                                               << "" << true << "vorbel";
        // Used for the rest of this run (which the test cannot leave): what the next run
        // finds is not asked here.
        QTest::newRow("refused") << "refusing"
                                 << "new" << false << "";
    }

    void newCommunityReplacesTheClearTextOne()
    {
        QFETCH(QString, keychain);
        QFETCH(QString, community);
        QFETCH(bool, stored);
        QFETCH(QString, nextRun);
        QVERIFY(startRun(keychain));
        const auto tidy = qScopeGuard([] { forgetLegacyStation(); });
        auto &defaults = platform::UserDefaults::standard();
        defaults.setValue(c::kCommunitiesSetting, QVariantMap { { kLegacyStation, "old" } });
        auto a = makeDevice();
        a->interpretTXTData(txt({ "syAP=114,waMA=" + kLegacyStation }));
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("old"));

        QCOMPARE(a->setSnmpCommunityString(community), stored);
        const QString now = community.isEmpty() ? QStringLiteral("vorbel") : community;
        QCOMPARE(a->snmpCommunityString(), now);
        QVERIFY(!defaults.value(c::kCommunitiesSetting).toMap().contains(kLegacyStation));
        if (nextRun.isEmpty())
            return;
        QVERIFY(startRun(keychain));
        auto again = makeDevice();
        again->interpretTXTData(txt({ "waMA=" + kLegacyStation }));
        QCOMPARE(again->snmpCommunityString(), nextRun);
    }

    // A keychain that refuses: the community set is used for this run, and a clear-text one
    // an older version left stays in the settings rather than being lost.
    void refusedCommunityIsKeptForThisRun()
    {
        ZQKeychain::setBackend(std::make_unique<RefusingKeychainBackend>());
        platform::UserDefaults::standard().setValue(
            c::kCommunitiesSetting, QVariantMap { { "00-11-32-00-00-41", "old" } });
        auto a = makeDevice();
        a->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-31" }));
        ZQKeychainError error;
        QVERIFY(!a->setSnmpCommunityString(QStringLiteral("s3cret"), &error));
        QCOMPARE(error.localizedDescription, RefusingKeychainBackend::kReason);
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("s3cret"));
        QCOMPARE(a->communityStringForAPBSRepresentation(nullptr), QStringLiteral("s3cret"));
        // For the rest of the run: the station found anew (the mode shown again, the station
        // announced again) is a new device object, asked with it too. Another station is not.
        auto again = makeDevice();
        again->interpretTXTData(txt({ "waMA=00-11-32-00-00-31" }));
        QCOMPARE(again->snmpCommunityString(), QStringLiteral("s3cret"));
        auto other = makeDevice();
        other->interpretTXTData(txt({ "waMA=00-11-32-00-00-51" }));
        QCOMPARE(other->snmpCommunityString(), QStringLiteral("vorbel"));
        // Nowhere kept: the next run starts from the default again.
        ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
        QCOMPARE(ZQKeychain::passwordForService(c::kCommunityKeychainService, "00:11:32:00:00:31"),
            QString());
        QVERIFY(!platform::UserDefaults::standard()
                     .value(c::kCommunitiesSetting)
                     .toMap()
                     .contains("00-11-32-00-00-31"));
        // Once the keychain takes a community, the one kept for the run gives way.
        QVERIFY(again->setSnmpCommunityString(QStringLiteral("stored")));
        QCOMPARE(a->snmpCommunityString(), QStringLiteral("stored"));
        ZQKeychain::setBackend(std::make_unique<RefusingKeychainBackend>());

        auto b = makeDevice();
        b->interpretTXTData(txt({ "waMA=00-11-32-00-00-41" }));
        QCOMPARE(b->snmpCommunityString(), QStringLiteral("old"));
        QCOMPARE(platform::UserDefaults::standard()
                     .value(c::kCommunitiesSetting)
                     .toMap()
                     .value("00-11-32-00-00-41")
                     .toString(),
            QStringLiteral("old"));
    }

    // A keychain that cannot be read (locked, its prompt dismissed, no answer) is told, and
    // the station is not polled with a community that was never asked for.
    void unreadableCommunityIsToldNotGuessed()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        ZQKeychain::setPassword("s3cret", c::kCommunityKeychainService, "00:11:32:00:00:31");
        keychain->readFailure = keychain::Status { 7, TroubledKeychainBackend::kReadReason };
        auto device = makeDevice();
        RecordingSNMPInterface *snmp = nullptr;
        monitorWithoutNetwork(device.get(), &snmp);
        CommunityReadFailures told;
        device->setDelegate(&told);

        ZQKeychainError error;
        QVERIFY(device->snmpCommunityString(&error).isNull());
        QCOMPARE(error.localizedDescription, TroubledKeychainBackend::kReadReason);
        device->startInfoGathering();
        QVERIFY(!device->isMonitoring());
        QVERIFY(!snmp || snmp->sent.isEmpty());
        QCOMPARE(told.reasons, QStringList { TroubledKeychainBackend::kReadReason });

        // Readable again: the stored community, and the polling starts.
        keychain->readFailure.reset();
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        QCOMPARE(snmp->community(), QStringLiteral("s3cret"));
        QCOMPARE(told.reasons.size(), 1);
        device->stopInfoGathering();
    }

    // Clearing the community removes it from the keychain; a removal the keychain refuses is
    // said, and the default is used for the rest of the run.
    void clearedCommunityThatCannotBeRemovedIsSaid()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        auto device = makeDevice();
        device->interpretTXTData(txt({ "syAP=114,waMA=00-11-32-00-00-31" }));
        ZQKeychainError error;
        // Nothing stored: nothing to remove, nothing wrong.
        QVERIFY(device->setSnmpCommunityString(QString(), &error));
        QVERIFY(device->setSnmpCommunityString(QStringLiteral("s3cret")));
        keychain->removeFailure = keychain::Status { 2, TroubledKeychainBackend::kRemoveReason };
        QVERIFY(!device->setSnmpCommunityString(QString(), &error));
        QCOMPARE(error.localizedDescription, TroubledKeychainBackend::kRemoveReason);
        QCOMPARE(device->snmpCommunityString(), QStringLiteral("vorbel"));
        auto again = makeDevice();
        again->interpretTXTData(txt({ "waMA=00-11-32-00-00-31" }));
        QCOMPARE(again->snmpCommunityString(), QStringLiteral("vorbel"));
        keychain->removeFailure.reset();
        QVERIFY(device->setSnmpCommunityString(QString(), &error));
        QCOMPARE(ZQKeychain::passwordForService(c::kCommunityKeychainService, "00:11:32:00:00:31"),
            QString());
    }

    // Nothing of the program runs inside the community read: a stop and the station's goodbye
    // that come while the keychain answers reach the station after its start is whole.
    void eventsDuringTheCommunityReadComeAfterTheStart()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        auto *device = makeDevice().release();
        monitorWithoutNetwork(device, nullptr);
        QPointer<ZedAdedIzuvuDevice> alive(device);
        keychain->whileReading = [device] {
            device->stopInfoGathering();
            device->deleteLater();
        };
        int started = 0;
        auto &center = platform::NotificationCenter::defaultCenter();
        QObject context;
        center.addObserver(
            ZedAdedIzuvuDevice::kDidStartInfoGatheringNotification,
            [&started](const platform::Notification &) { ++started; }, &context);
        device->startInfoGathering();
        QVERIFY(alive);
        QVERIFY(keychain->reads > 0);
        QCOMPARE(started, 1);
        QTRY_VERIFY(alive.isNull());
        keychain->whileReading = nullptr;
    }

    void stationPasswordIsReadNotCommunity()
    {
        auto device = makeDevice();
        QVERIFY(device->baseStationPassword().isEmpty());
        ZQKeychain::setPassword("station-pw", c::kPasswordKeychainService, "00:11:32:00:00:31");
        device->interpretTXTData(txt({ "waMA=00-11-32-00-00-31" }));
        QCOMPARE(device->baseStationPassword(), QStringLiteral("station-pw"));
        QCOMPARE(device->snmpCommunityString(), QStringLiteral("vorbel"));
    }

    // A station password the keychain could not give (locked, no answer) is asked for again
    // next time, not taken for "none" for the rest of the run.
    void unreadStationPasswordIsReadAgain()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        ZQKeychain::setPassword("station-pw", c::kPasswordKeychainService, "00:11:32:00:00:31");
        auto device = makeDevice();
        device->interpretTXTData(txt({ "waMA=00-11-32-00-00-31" }));
        keychain->readFailure = keychain::Status { 7, TroubledKeychainBackend::kReadReason };
        QVERIFY(device->baseStationPassword().isEmpty());
        keychain->readFailure.reset();
        QCOMPARE(device->baseStationPassword(), QStringLiteral("station-pw"));
    }

    void addresses_data()
    {
        QTest::addColumn<QStringList>("v4");
        QTest::addColumn<QStringList>("v6");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("primary");
        QTest::newRow("self-assigned first")
            << QStringList { "169.254.1.5", "10.0.1.1" } << QStringList {} << true << "10.0.1.1";
        QTest::newRow("all self-assigned")
            << QStringList { "169.254.1.5", "169.254.9.9" } << QStringList {} << false << "";
        QTest::newRow("one self-assigned")
            << QStringList { "169.254.1.5" } << QStringList {} << true << "169.254.1.5";
        // Only 169.254/16 is self-assigned.
        QTest::newRow("169 but routable")
            << QStringList { "169.1.2.3", "10.0.1.1" } << QStringList {} << true << "169.1.2.3";
        QTest::newRow("IPv6 link-local only")
            << QStringList {} << QStringList { "fe80::215:6dff:fe00:1%eth0" } << true
            << "fe80::215:6dff:fe00:1%eth0";
        QTest::newRow("none") << QStringList {} << QStringList {} << false << "";
    }

    void addresses()
    {
        QFETCH(QStringList, v4);
        QFETCH(QStringList, v6);
        QFETCH(bool, usable);
        QFETCH(QString, primary);
        auto device = makeDevice();
        QCOMPARE(ZedAdedIzuvuDiscovery::extractAddresses(v4, v6, device.get()), usable);
        QCOMPARE(device->primaryIP(), primary);
        QCOMPARE(device->v4IPAddresses(), v4);
        QCOMPARE(device->v6IPAddresses(), v6);
    }

    void configurationURL_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("waMA");
        QTest::addColumn<QString>("url");
        QTest::newRow("station form") << "Attic"
                                      << "00-15-6D-00-00-01"
                                      << "apconfig:?macaddr=00-15-6D-00-00-01";
        QTest::newRow("no name") << ""
                                 << "00-15-6D-00-00-01"
                                 << "airport:";
        QTest::newRow("colon form") << "Attic"
                                    << "00:15:6d:00:00:01"
                                    << "airport:";
        QTest::newRow("query in the value") << "Attic"
                                            << "00-15-6D-00-00-01&x=1"
                                            << "airport:";
        QTest::newRow("absent") << "Attic"
                                << ""
                                << "airport:";
    }

    void configurationURL()
    {
        QFETCH(QString, name);
        QFETCH(QString, waMA);
        QFETCH(QString, url);
        QCOMPARE(apwConfigurationURL(name, waMA).toString(), url);
    }
};

QTEST_GUILESS_MAIN(TestZedAdedIzuvuDevice)
#include "TestZedAdedIzuvuDevice.moc"
