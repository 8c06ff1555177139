/*
 * Feeds hand-built poll results into APBSWiFiStatus and checks what it keeps for each client.
 * polled builds a client carrying a single strength sample, naming supplies fixed naming
 * callbacks, and RecordingDelegate counts the DHCP refreshes and name requests that the status
 * asks of its delegate. Each test builds a fresh status and calls addNewClients one or more times,
 * then reads the merged clients back, so the order of the polls is part of what is checked. The
 * DHCP test also passes a lease table through setDhcpClientsDict after the polls.
 */
#include "basestation/APBSWiFiStatus.h"

#include <QtTest>

namespace {

// Builds one poll result: a client with a single untimed strength sample and a noise floor of -92
// unless one is given, which is the form in which addNewClients receives each station.
APBSClientRef polled(const QString &mac, int strength, int noise = -92)
{
    auto c = std::make_shared<APBSClient>();
    c->setMacAddress(mac);
    c->setWifiRate(144);
    c->addWifiStrengthSnapshot({ QDateTime(), strength, noise });
    return c;
}

// Lets the tests assert that a DHCP refresh comes only when a new client appears, and that each
// new address gets exactly one name request.
class RecordingDelegate : public APBSWiFiStatusDelegate
{
public:
    int dhcpRefreshes = 0;
    QStringList nameRequests;
    void apbsWiFiStatusNeedsDHCPRefresh(APBSWiFiStatus *) override { ++dhcpRefreshes; }
    void apbsWiFiStatusRequestNameResolveForClient(APBSWiFiStatus *, APBSClient *c) override
    {
        nameRequests << c->macAddress();
    }
};

// Saved names for one address, this computer's own card in the system's own spelling.
APBSClientNaming naming()
{
    APBSClientNaming n;
    // One address has only a saved name and another only a saved icon, and the tests expect the
    // missing half to come from the defaults or from the own-card callbacks; every other address
    // has nothing saved.
    n.savedNameAndIcon = [](const QString &mac) -> std::optional<APBSClientNaming::Saved> {
        if (mac == QLatin1String("00:1b:63:00:00:01"))
            return APBSClientNaming::Saved { QStringLiteral("Kitchen"), QString() };
        if (mac == QLatin1String("00:1b:63:00:00:02"))
            return APBSClientNaming::Saved { QString(), QStringLiteral("ua_phone") };
        return std::nullopt;
    };
    // Both entries are given in upper case and one uses dashes, so a match requires the status to
    // compare addresses after normalising their spelling.
    n.ownMacAddresses = [] {
        return QStringList { QStringLiteral("00:1B:63:00:00:02"),
            QStringLiteral("A4-83-E7-00-00-10") };
    };
    n.deviceName = [] { return QStringLiteral("Studio"); };
    n.ownIconName = [] { return QStringLiteral("imac_type"); };
    // Every address gets the same vendor, which newClientsAreNamed checks on each row.
    n.vendorForMAC = [](const QString &) { return QStringLiteral("Apple"); };
    return n;
}

} // namespace

// Merging Wi-Fi polls into the known clients: histories, absence, naming and the DHCP table.
class TestAPBSWiFiStatus : public QObject
{
    Q_OBJECT

private slots:
    void historiesKeep51AndAbsenceIsASample()
    {
        APBSWiFiStatus status(naming());
        RecordingDelegate delegate;
        status.setDelegate(&delegate);
        // The dashed upper-case address is stored under its lower-case colon form, which is the
        // key read back below.
        status.addNewClients({ polled(QStringLiteral("00-1B-63-AA-BB-CC"), -60) });
        QCOMPARE(delegate.dhcpRefreshes, 1);
        const APBSClientRef client = status.connectedClientsDict().value("00:1b:63:aa:bb:cc");
        QVERIFY(client);
        // After the first poll the history already holds 51 entries: the new sample at index 0 and
        // the absence value -200 in the rest.
        QCOMPARE(client->wifiStateArray().size(), 51);
        QCOMPARE(client->signalStrength(), -60);
        QCOMPARE(client->wifiStateArray().at(1).strength, -200);

        status.addNewClients({ polled(QStringLiteral("00:1b:63:aa:bb:cc"), -61) });
        QCOMPARE(delegate.dhcpRefreshes, 1); // nothing new met
        QCOMPARE(client->wifiStateArray().size(), 51);
        QCOMPARE(status.activeConnectedClients().size(), 1);

        // An empty poll is itself a sample: the client stays listed, but its current strength
        // drops to -200 and it no longer counts as active.
        status.addNewClients({});
        QCOMPARE(client->signalStrength(), -200);
        QCOMPARE(status.activeConnectedClients().size(), 0);
        QCOMPARE(status.connectedClients().size(), 1); // never removed

        // Reappearing needs no new registration, because the same client object becomes active
        // again.
        status.addNewClients({ polled(QStringLiteral("00:1b:63:aa:bb:cc"), -58) });
        QCOMPARE(status.activeConnectedClients().size(), 1);
    }

    void qualityBands_data()
    {
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("signalQuality");
        QTest::addColumn<int>("noiseQuality");
        QTest::addColumn<QString>("ratioImage");
        // The rows pin the band edges. For strength, -69 is band 0, -70 and -79 are band 1, and
        // -80 is band 2. For noise, -91 is band 0, -90 and -86 are band 1, and -85 is band 2. The
        // image follows strength minus noise: gaps of 30 and 26 give active, 22 gives inactive,
        // and 15 or less gives offline. The row names state the same gap as noise minus strength.
        QTest::newRow("good") << -60 << -90 << 0 << 1 << "apwCapabilityIndicatorActive";
        QTest::newRow("edge -69/-91") << -69 << -91 << 0 << 0 << "apwCapabilityIndicatorInactive";
        QTest::newRow("edge -70/-92") << -70 << -92 << 1 << 0 << "apwCapabilityIndicatorInactive";
        QTest::newRow("edge -79/-86") << -79 << -86 << 1 << 1 << "apwCapabilityIndicatorOffline";
        QTest::newRow("edge -80/-85") << -80 << -85 << 2 << 2 << "apwCapabilityIndicatorOffline";
        QTest::newRow("ratio -15") << -75 << -90 << 1 << 1 << "apwCapabilityIndicatorOffline";
        QTest::newRow("ratio -26") << -64 << -90 << 0 << 1 << "apwCapabilityIndicatorActive";
    }
    void qualityBands()
    {
        QFETCH(int, strength);
        QFETCH(int, noise);
        QFETCH(int, signalQuality);
        QFETCH(int, noiseQuality);
        QFETCH(QString, ratioImage);
        QCOMPARE(APBSClient::signalQuality(strength), signalQuality);
        QCOMPARE(APBSClient::noiseQuality(noise), noiseQuality);
        const APBSClientRef c = polled(QStringLiteral("00:00:00:00:00:01"), strength, noise);
        QCOMPARE(c->snRatioQualityImage(), ratioImage);
    }

    void newClientsAreNamed_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("saved name, no icon") << "00:1B:63:00:00:01"
                                             << "Kitchen"
                                             << "pc_default_type";
        // The own card takes its name from deviceName even though it has a saved entry, while its
        // saved icon is kept in place of ownIconName.
        QTest::newRow("own card with a saved icon only") << "00:1b:63:00:00:02"
                                                         << "Studio"
                                                         << "ua_phone";
        // This row gives the address in lower case with colons, although ownMacAddresses lists it
        // with dashes, so the own-card check must ignore spelling.
        QTest::newRow("own card written with dashes") << "a4:83:e7:00:00:10"
                                                      << "Studio"
                                                      << "imac_type";
        // An address with nothing saved that is not the computer's own gets the name Unknown and
        // the default icon.
        QTest::newRow("stranger") << "00:1b:63:00:00:09"
                                  << "Unknown"
                                  << "pc_default_type";
    }
    void newClientsAreNamed()
    {
        QFETCH(QString, mac);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        APBSWiFiStatus status(naming());
        RecordingDelegate delegate;
        status.setDelegate(&delegate);
        status.addNewClients({ polled(mac, -50) });
        const APBSClientRef c = status.connectedClients().value(0);
        QCOMPARE(c->name(), name);
        QCOMPARE(c->iconName(), icon);
        QCOMPARE(c->vendor(), QStringLiteral("Apple"));
        // Exactly one name request is made per new client, using the normalised lower-case address
        // whatever spelling the poll used.
        QCOMPARE(delegate.nameRequests, QStringList { mac.toLower() });
    }

    void dhcpFillsOnlyWhatIsEmpty()
    {
        // No delegate is set here, so addNewClients must also work without one.
        APBSWiFiStatus status(naming());
        status.addNewClients({ polled(QStringLiteral("00:1b:63:00:00:01"), -50),
            polled(QStringLiteral("00:1b:63:00:00:07"), -50) });
        auto lease = [](const QString &mac, const QString &ip, const QString &name) {
            auto c = std::make_shared<APBSClient>();
            c->setMacAddress(mac);
            c->setIpAddress(ip);
            c->setName(name);
            return c;
        };
        QMap<QString, APBSClientRef> table;
        table.insert("00:1b:63:00:00:01", lease("00:1b:63:00:00:01", "198.51.100.120", "lease"));
        table.insert("00:1b:63:00:00:07", lease("00:1b:63:00:00:07", "198.51.100.103", "lease"));
        status.setDhcpClientsDict(table);
        const auto dict = status.connectedClientsDict();
        // The lease carries a name, but the saved name stays, and the stranger keeps Unknown; only
        // the empty IP field is taken from the lease.
        QCOMPARE(dict.value("00:1b:63:00:00:01")->name(), QStringLiteral("Kitchen"));
        QCOMPARE(dict.value("00:1b:63:00:00:01")->ipAddress(), QStringLiteral("198.51.100.120"));
        QCOMPARE(dict.value("00:1b:63:00:00:07")->name(), QStringLiteral("Unknown"));
        // A second table does not overwrite the address already taken.
        table.insert("00:1b:63:00:00:01", lease("00:1b:63:00:00:01", "198.51.100.9", ""));
        status.setDhcpClientsDict(table);
        QCOMPARE(dict.value("00:1b:63:00:00:01")->ipAddress(), QStringLiteral("198.51.100.120"));
        // Sorted by address as numbers, not as text.
        QCOMPARE(
            status.sortedConnectedClients().first()->ipAddress(), QStringLiteral("198.51.100.103"));
    }
};

QTEST_GUILESS_MAIN(TestAPBSWiFiStatus)
#include "TestAPBSWiFiStatus.moc"
