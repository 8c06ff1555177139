/*
 * Drives WiFiScanner against a FakeWiFiRadio fed with recorded nl80211 replies, and checks two
 * things: what each scan round leaves in the on-disk store, and what a registered delegate hears.
 * Each test gets a fresh temporary store published through GlobalData, a radio that lists the
 * recorded interfaces, and a scanner with no pause between rounds. runRounds queues fixture
 * rounds, starts the scanner and waits until the Listener has stopped it from inside the last
 * wanted round and nothing is in flight. Results are then read through a new context on the
 * coordinator, so only what was saved is counted.
 */
#include "WiFiFixtures.h"
#include "model/entities/GlobalData.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResult.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreStack.h"
#include "wifi/FakeWiFiRadio.h"
#include "wifi/Nl80211Radio.h"
#include "wifi/WiFiScanner.h"

#include <cerrno>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;
using wifi::FakeWiFiRadio;

namespace {

// Hears the scanner and, when told, stops it from inside the callback of a given round, so
// that no round follows and the store can be read at rest.
class Listener : public QObject, public WiFiScannerDelegate
{
public:
    // Counts period starts and ends, so tests can tell a refused start or a stop apart from a
    // finished round.
    void wifiScannerDidStartScan(WiFiScanner *) override { ++started; }
    void wifiScannerDidEndScan(WiFiScanner *) override { ++ended; }
    void wifiScannerDidFinishScanRound(
        WiFiScanner *scanner, const QList<ZQWSAntenna *> &antennas) override
    {
        // The round counter rises before the stopAfter check, so a stopAfter of 0 never matches
        // and the scanner runs on.
        ++rounds;
        // Keeps only the BSSIDs of the latest round; an empty round leaves the list empty.
        lastRound.clear();
        for (ZQWSAntenna *a : antennas)
            lastRound << a->bssid();
        if (rounds == stopAfter)
            scanner->stop();
    }
    void wifiScannerDidFailScanRound(WiFiScanner *, const platform::Error &error) override
    {
        // Error codes are appended in the order reported, so tests can compare the whole sequence
        // of reports.
        failures << error.code;
    }

    int started = 0;
    int ended = 0;
    int rounds = 0;
    int stopAfter = 0;
    QStringList lastRound;
    QList<int> failures;
};

// Every round carries survey data, which gives per-channel noise, unless another survey fixture is
// named.
FakeWiFiRadio::Round round(const char *scan, const char *survey = "survey-noise.bin")
{
    FakeWiFiRadio::Round r;
    r.scan = wifiFixture(QString::fromLatin1(scan));
    r.survey = wifiFixture(QString::fromLatin1(survey));
    return r;
}

// The scan fixture stays loaded even though the trigger fails, so a scanner that falls back to
// cached results still has access points to read.
FakeWiFiRadio::Round failing(int triggerError, const char *scan = "scan-round1.bin")
{
    FakeWiFiRadio::Round r = round(scan);
    r.triggerError = triggerError;
    return r;
}

} // namespace

class TestWiFiScanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundIsStoredPerAccessPointAndNetwork();
    void accessPointThatVanishesAndReturns();
    void roundWithoutNetworks();
    void failedRoundsAreReportedOncePerPeriod();
    void refusedOrBusyTriggerReadsTheCache_data();
    void refusedOrBusyTriggerReadsTheCache();
    void stopWhileAScanRuns();
    void startWhileTheLastRoundIsStored();
    void startClearsTheStoredNetworks();
    void startWithoutInterfaceIsRefused_data();
    void startWithoutInterfaceIsRefused();
    void listeners();
    void kernelWithoutWireless();

private:
    void runRounds(const QList<FakeWiFiRadio::Round> &rounds, int count);
    std::unique_ptr<ManagedObjectContext> reader();
    ZQWSAntenna *antenna(ManagedObjectContext &ctx, const QString &bssid);
    ZQWSNetwork *network(ManagedObjectContext &ctx, const QString &ssid);

    // Member order matters for teardown only through cleanup, which resets these fields explicitly
    // in its own order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StoreStack> m_stack;
    // Shared with the scanner through setRadio; the test keeps its own handle to hold, release and
    // refill the radio's rounds.
    std::shared_ptr<FakeWiFiRadio> m_radio;
    std::unique_ptr<WiFiScanner> m_scanner;
    std::unique_ptr<Listener> m_listener;
};

void TestWiFiScanner::init()
{
    // Clears any interface chosen by an earlier test, such as startWithoutInterfaceIsRefused, so
    // every test starts with the default choice.
    platform::UserDefaults::standard().remove(WiFiScanner::DesiredInterfaceKey);
    m_dir = std::make_unique<QTemporaryDir>();
    m_stack = std::make_unique<StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("Tarvik"));
    // The scanner finds the store through GlobalData, so the stack is published before the scanner
    // is created.
    GlobalData::setStoreStack(m_stack.get());
    m_radio = std::make_shared<FakeWiFiRadio>(wifiFixture("interfaces.bin"));
    m_scanner = std::make_unique<WiFiScanner>();
    m_scanner->setRadio(m_radio);
    // With no minimum interval, the next round follows as soon as the last one is stored, which
    // keeps multi-round tests fast.
    m_scanner->setMinimumRoundInterval(0);
    m_listener = std::make_unique<Listener>();
    m_scanner->registerAsListener(m_listener.get());
}

void TestWiFiScanner::cleanup()
{
    // The radio is released before the scanner is destroyed, and the scanner and listener go
    // before the store is unpublished and deleted.
    m_radio->release();
    m_scanner.reset();
    m_listener.reset();
    GlobalData::setStoreStack(nullptr);
    m_stack.reset();
    m_dir.reset();
}

void TestWiFiScanner::runRounds(const QList<FakeWiFiRadio::Round> &rounds, int count)
{
    m_radio->setRounds(rounds);
    // The stop point is relative to the rounds already counted, so a test can call runRounds
    // twice. For example, after 4 rounds a call with count 1 stops at round 5.
    m_listener->stopAfter = m_listener->rounds + count;
    QVERIFY(m_scanner->start());
    QTRY_COMPARE(m_listener->rounds, m_listener->stopAfter);
    // Waiting for the last round to leave flight ensures its result is saved before the store is
    // read.
    QTRY_VERIFY(!m_scanner->isRoundInFlight());
}

std::unique_ptr<ManagedObjectContext> TestWiFiScanner::reader()
{
    // A context of its own on the coordinator sees only what reached the file.
    return std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::MainQueue,
        GlobalData::sharedInstance()->persistentStoreCoordinator());
}

ZQWSAntenna *TestWiFiScanner::antenna(ManagedObjectContext &ctx, const QString &bssid)
{
    // Returns null unless there is exactly one match, so a duplicated BSSID or SSID fails the
    // QVERIFY that follows.
    const QList<ZQWSAntenna *> found = ctx.fetch<ZQWSAntenna>(Key("bssid") == bssid);
    return found.size() == 1 ? found.first() : nullptr;
}

ZQWSNetwork *TestWiFiScanner::network(ManagedObjectContext &ctx, const QString &ssid)
{
    const QList<ZQWSNetwork *> found = ctx.fetch<ZQWSNetwork>(Key("ssid") == ssid);
    return found.size() == 1 ? found.first() : nullptr;
}

void TestWiFiScanner::roundIsStoredPerAccessPointAndNetwork()
{
    runRounds({ round("scan-round1.bin") }, 1);
    QCOMPARE(m_listener->started, 1);
    QCOMPARE(m_listener->ended, 1);
    QCOMPARE(m_listener->lastRound.size(), 6);

    auto ctx = reader();
    // One round gives one ScanResult, with one entry per access point.
    QCOMPARE(ctx->fetch<ZQWSScanResult>().size(), 1);
    QCOMPARE(ctx->fetch<ZQWSScanResult>().first()->scanEntrys().size(), 6);
    QCOMPARE(ctx->fetch<ZQWSAntenna>().size(), 6);
    // Harbour, the hidden one, the one that is not UTF-8, the IBSS and Meadow.
    QCOMPARE(ctx->fetch<ZQWSNetwork>().size(), 5);

    ZQWSNetwork *harbour = network(*ctx, "Harbour");
    QVERIFY(harbour);
    QCOMPARE(harbour->antennas().size(), 2);
    QList<qint64> channels;
    for (ZQWSAntenna *a : harbour->antennas())
        channels << a->channel();
    // The channels are sorted so the comparison does not depend on the order antennas() returns.
    std::sort(channels.begin(), channels.end());
    QCOMPARE(channels, (QList<qint64> { 6, 36 }));

    ZQWSAntenna *near = antenna(*ctx, "02:11:22:33:44:01");
    QVERIFY(near);
    ZQWSScanResultEntry *entry = near->newestScanEntry();
    // A seen access point gets a measured entry; its noise of -92 comes from the survey for its
    // channel, and its date is the date of its ScanResult.
    QCOMPARE(entry->resultType(), ZQWSAntenna::kMeasured);
    QCOMPARE(entry->signalStrength(), -45);
    QCOMPARE(entry->noiseStrength(), -92);
    QCOMPARE(entry->date(), ctx->fetch<ZQWSScanResult>().first()->date());

    // Channel 1 has no noise in the survey: the entry keeps none.
    ZQWSAntenna *hidden = antenna(*ctx, "02:11:22:33:44:03");
    QVERIFY(hidden);
    // A hidden SSID is stored as an empty string, not a null one.
    QCOMPARE(hidden->ssid(), QString(""));
    QVERIFY(!hidden->newestScanEntry()->value("noiseStrength").isValid());
    // An SSID that is not valid UTF-8 is decoded with the replacement character U+FFFD.
    QVERIFY(network(*ctx, QStringLiteral("caf\uFFFD")));
    ZQWSAntenna *adhoc = antenna(*ctx, "02:11:22:33:44:05");
    QVERIFY(adhoc->isIBSS());
    // The IBSS flag is set on both the access point and the network it belongs to.
    QVERIFY(adhoc->parentWSNetwork()->isIBSS());
}

void TestWiFiScanner::accessPointThatVanishesAndReturns()
{
    runRounds({ round("scan-round1.bin"), round("scan-round2.bin"), round("scan-round3.bin") }, 3);
    QCOMPARE(m_listener->lastRound.size(), 6);

    auto ctx = reader();
    QCOMPARE(ctx->fetch<ZQWSScanResult>().size(), 3);
    QCOMPARE(ctx->fetch<ZQWSAntenna>().size(), 6);
    QCOMPARE(ctx->fetch<ZQWSNetwork>().size(), 5);
    ZQWSAntenna *far = antenna(*ctx, "02:11:22:33:44:02");
    QVERIFY(far);
    QList<qint64> signals_;
    for (ZQWSScanResultEntry *e : far->sortedScanEntrys())
        signals_ << e->signalStrength();
    // In round 2 this access point was missing: it gets a not-seen entry with kNoSignal, and round
    // 3 measures it again, so its age is 0.
    QCOMPARE(signals_, (QList<qint64> { -67, ZQWSAntenna::kNoSignal, -67 }));
    QCOMPARE(far->sortedScanEntrys().at(1)->resultType(), ZQWSAntenna::kNotSeen);
    QCOMPARE(far->measurementAge(), 0);
    // Found again by its BSSID, it stays the one antenna of its network.
    ZQWSNetwork *harbour = network(*ctx, "Harbour");
    QCOMPARE(harbour->antennas().size(), 2);
    QCOMPARE(far->parentWSNetwork(), harbour);
    QCOMPARE(antenna(*ctx, "02:11:22:33:44:01")->sortedScanEntrys().first()->signalStrength(), -47);
}

void TestWiFiScanner::roundWithoutNetworks()
{
    // An empty round reports no antennas to the delegate, yet it still stores a ScanResult. That
    // result holds a not-seen entry for each of the six known access points.
    runRounds({ round("scan-round1.bin"), round("scan-empty.bin") }, 2);
    QVERIFY(m_listener->lastRound.isEmpty());

    auto ctx = reader();
    const QList<ZQWSScanResult *> results
        = ctx->fetch<ZQWSScanResult>({}, { SortDescriptor::desc(QStringLiteral("date")) });
    QCOMPARE(results.size(), 2);
    const QList<ZQWSScanResultEntry *> entries = results.first()->scanEntrys();
    QCOMPARE(entries.size(), 6);
    for (ZQWSScanResultEntry *e : entries) {
        QCOMPARE(e->resultType(), ZQWSAntenna::kNotSeen);
        QCOMPARE(e->signalStrength(), ZQWSAntenna::kNoSignal);
        QVERIFY(!e->value("noiseStrength").isValid());
        QCOMPARE(e->date(), results.first()->date());
    }
    // Meadow was last measured one round before the newest, hence age 1.
    QCOMPARE(network(*ctx, "Meadow")->measurementAge(), 1);
}

void TestWiFiScanner::failedRoundsAreReportedOncePerPeriod()
{
    FakeWiFiRadio::Round broken = round("scan-round1.bin");
    broken.scanError = EIO;
    // Four rounds run from three queued entries: one good round, a trigger failure and a failed
    // scan dump. Each round still stores a ScanResult, so `near` has four entries and has gone
    // three rounds unmeasured.
    runRounds({ round("scan-round1.bin"), failing(ENETDOWN), broken }, 4);
    // Three failed rounds, one report; scanning went on after each.
    QCOMPARE(m_listener->failures, QList<int> { ENETDOWN });
    auto ctx = reader();
    QCOMPARE(ctx->fetch<ZQWSScanResult>().size(), 4);
    ZQWSAntenna *near = antenna(*ctx, "02:11:22:33:44:01");
    QCOMPARE(near->scanEntrys().size(), 4);
    QCOMPARE(near->measurementAge(), 3);

    // The next period reports its first failure again.
    runRounds({ broken }, 1);
    QCOMPARE(m_listener->failures, (QList<int> { ENETDOWN, EIO }));
}

void TestWiFiScanner::refusedOrBusyTriggerReadsTheCache_data()
{
    QTest::addColumn<int>("triggerError");
    QTest::addColumn<bool>("cached");

    // EPERM and EBUSY make the scanner read the results the kernel already holds: no failure is
    // reported and six antennas are stored. The other errors report a failure and store no
    // antennas. In every case one ScanResult is saved.
    QTest::newRow("no CAP_NET_ADMIN") << EPERM << true;
    QTest::newRow("scan already running") << EBUSY << true;
    QTest::newRow("interface down") << ENETDOWN << false;
    QTest::newRow("scan aborted") << ECANCELED << false;
    QTest::newRow("no end of scan in time") << ETIMEDOUT << false;
}

void TestWiFiScanner::refusedOrBusyTriggerReadsTheCache()
{
    QFETCH(int, triggerError);
    QFETCH(bool, cached);

    runRounds({ failing(triggerError) }, 1);
    QCOMPARE(m_scanner->scannerOperation()->resultsFromCache(), cached);
    QCOMPARE(m_listener->failures.isEmpty(), cached);
    QCOMPARE(m_listener->lastRound.size(), cached ? 6 : 0);
    QCOMPARE(reader()->fetch<ZQWSAntenna>().size(), cached ? 6 : 0);
    QCOMPARE(reader()->fetch<ZQWSScanResult>().size(), 1);
}

void TestWiFiScanner::stopWhileAScanRuns()
{
    m_radio->setRounds({ round("scan-round1.bin") });
    // Holding the radio keeps the trigger pending, so the round stays in flight while the test
    // stops the scanner.
    m_radio->hold();
    QVERIFY(m_scanner->start());
    QTRY_COMPARE(m_radio->waitingCount(), 1);

    m_scanner->stop();
    // Stop ends the period at once for the delegate, although the round is still in flight.
    QCOMPARE(m_listener->ended, 1);
    QCOMPARE(m_listener->rounds, 0);
    QVERIFY(m_scanner->isRoundInFlight());

    QSignalSpy idle(m_scanner.get(), &WiFiScanner::becameIdle);
    m_radio->release();
    QVERIFY(idle.wait());
    // The running round was stored and reported; none follows.
    QCOMPARE(m_listener->rounds, 1);
    QCOMPARE(reader()->fetch<ZQWSScanResult>().size(), 1);
    // Lets queued events run so the in-flight flag can clear after becameIdle.
    QCoreApplication::processEvents();
    QVERIFY(!m_scanner->isRoundInFlight());
    // A single trigger shows that no round started after the stop.
    QCOMPARE(m_radio->triggerCount(), 1);
}

void TestWiFiScanner::startWhileTheLastRoundIsStored()
{
    m_radio->setRounds({ round("scan-single.bin") });
    m_radio->hold();
    QVERIFY(m_scanner->start());
    QTRY_COMPARE(m_radio->waitingCount(), 1);
    m_scanner->stop();
    // Started again before the stopped period's round is in: that round is stored first,
    // then the networks are cleared and the new period's rounds follow.
    QVERIFY(m_scanner->start());
    // A start during the held round begins a second period at once.
    QCOMPARE(m_listener->started, 2);
    // Set directly rather than relative to the count, since no round has finished yet: one round
    // is from the stopped period and one from the new period.
    m_listener->stopAfter = 2;
    m_radio->release();
    QTRY_COMPARE(m_listener->rounds, 2);
    QTRY_VERIFY(!m_scanner->isRoundInFlight());
    auto ctx = reader();
    QCOMPARE(ctx->fetch<ZQWSScanResult>().size(), 2);
    QCOMPARE(ctx->fetch<ZQWSNetwork>().size(), 1);
    // The access point of the held round went with the clearing; this one is new.
    ZQWSAntenna *meadow = antenna(*ctx, "02:11:22:33:44:06");
    QVERIFY(meadow);
    QCOMPARE(meadow->scanEntrys().size(), 1);
}

void TestWiFiScanner::startClearsTheStoredNetworks()
{
    runRounds({ round("scan-round1.bin") }, 1);
    QCOMPARE(reader()->fetch<ZQWSNetwork>().size(), 5);

    m_radio->setRounds({ round("scan-single.bin") });
    m_radio->hold();
    QVERIFY(m_scanner->start());
    // Gone at once, before the first round of the new period.
    QCOMPARE(reader()->fetch<ZQWSNetwork>().size(), 0);
    QCOMPARE(reader()->fetch<ZQWSAntenna>().size(), 0);
    m_listener->stopAfter = m_listener->rounds + 1;
    m_radio->release();
    QTRY_COMPARE(m_listener->rounds, m_listener->stopAfter);
    QTRY_VERIFY(!m_scanner->isRoundInFlight());
    auto ctx = reader();
    QCOMPARE(ctx->fetch<ZQWSNetwork>().size(), 1);
    // Only the new access point: the cleared ones get no not-seen entries.
    QCOMPARE(ctx->fetch<ZQWSScanResult>({}, { SortDescriptor::desc(QStringLiteral("date")) })
                 .first()
                 ->scanEntrys()
                 .size(),
        1);
}

void TestWiFiScanner::startWithoutInterfaceIsRefused_data()
{
    QTest::addColumn<QByteArray>("interfaces");
    QTest::addColumn<QString>("desired");
    QTest::addColumn<QString>("message");

    // Two ways to find no interface: the kernel lists none, or the desired one is not among those
    // listed. Each has its own message.
    QTest::newRow("no wireless interface")
        << QByteArray() << QString() << QStringLiteral("No Wi-Fi interface was found.");
    QTest::newRow("the set interface is missing")
        << wifiFixture("interfaces.bin") << QStringLiteral("wlan9")
        << QStringLiteral("The Wi-Fi interface \"wlan9\" was not found.");
}

void TestWiFiScanner::startWithoutInterfaceIsRefused()
{
    QFETCH(QByteArray, interfaces);
    QFETCH(QString, desired);
    QFETCH(QString, message);

    runRounds({ round("scan-single.bin") }, 1);
    const int started = m_listener->started;
    m_radio->setInterfaces(interfaces);
    // Setting the radio again drops the chosen interface, so the next start has to choose again
    // from the new list.
    m_scanner->setRadio(m_radio); // forget the chosen interface
    if (!desired.isEmpty())
        platform::UserDefaults::standard().setValue(WiFiScanner::DesiredInterfaceKey, desired);

    QString error;
    QVERIFY(!m_scanner->start(&error));
    QCOMPARE(error, message);
    // A refused start leaves the scanner not wanting to scan, tells no delegate, and keeps the
    // networks already stored.
    QVERIFY(!m_scanner->shouldBeScanning());
    QCOMPARE(m_listener->started, started);
    QCOMPARE(reader()->fetch<ZQWSNetwork>().size(), 1);

    // The choice is made again at the next start.
    m_radio->setInterfaces(wifiFixture("interfaces.bin"));
    if (!desired.isEmpty())
        platform::UserDefaults::standard().setValue(
            WiFiScanner::DesiredInterfaceKey, QStringLiteral("wlp3s0"));
    // With no desired interface, the first listed one is chosen; otherwise the one named in
    // UserDefaults is.
    QCOMPARE(m_scanner->currentInterface(),
        desired.isEmpty() ? QStringLiteral("wlan0") : QStringLiteral("wlp3s0"));
    runRounds({ round("scan-single.bin") }, 1);
    QCOMPARE(m_scanner->scannerOperation()->interfaceName(), m_scanner->currentInterface());
}

void TestWiFiScanner::listeners()
{
    // Registering the same listener twice keeps one entry, and a QObject that is not a delegate is
    // ignored, which leaves 2.
    m_scanner->registerAsListener(m_listener.get());
    auto gone = std::make_unique<Listener>();
    m_scanner->registerAsListener(gone.get());
    QObject notADelegate;
    m_scanner->registerAsListener(&notADelegate);
    QCOMPARE(m_scanner->registeredListeners().size(), 2);

    gone.reset();
    // The destroyed listener is dropped from the list by the time the round runs.
    runRounds({ round("scan-single.bin") }, 1);
    QCOMPARE(m_listener->started, 1);
    QCOMPARE(m_scanner->registeredListeners(), QList<QObject *> { m_listener.get() });
}

void TestWiFiScanner::kernelWithoutWireless()
{
    // This machine has no Wi-Fi hardware: the kernel lists no wireless interface, whether or
    // not it has the nl80211 family at all.
    wifi::Nl80211Radio radio;
    // Uses the real kernel radio, not the fake; dumpScan on interface index 1 has to report an
    // error.
    QVERIFY(wifi::WiFiInterface::interfaceNames(radio).isEmpty());
    QVERIFY(radio.dumpScan(1).error != 0);

    // This scanner is given no radio, yet start fails with the same message as an empty interface
    // list.
    WiFiScanner scanner;
    QString error;
    QVERIFY(!scanner.start(&error));
    QCOMPARE(error, QStringLiteral("No Wi-Fi interface was found."));
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestWiFiScanner)
#include "TestWiFiScanner.moc"
