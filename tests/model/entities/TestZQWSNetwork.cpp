/*
 * Checks the Wi-Fi network and antenna entities: how measurement age and activity follow from an
 * antenna's dated scan entries, how a network combines its antennas' signal, noise, vendor and
 * frequency mode, and which change signals fire. The helpers build scan passes five seconds apart,
 * each with one entry linked both to the pass and to an antenna, so the order of entries comes
 * from their dates. A network learns of antennas through addNewAntenna, and the tests expect this
 * to refresh the combined values and to pass on antenna changes until the antenna is removed. The
 * last test sets a BSSID from a private-queue context and expects the vendor lookup to work on
 * that thread.
 */
#include "EntityFixture.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResult.h"
#include "model/entities/ZQWSScanResultEntry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace platform::store;

// Measurements are written newest first as result types: "1,1,2" is a pass that did not see
// the access point, another such pass, and a measured one before them.
class TestZQWSNetwork : public QObject
{
    Q_OBJECT

private slots:
    void antennaMeasurementAge_data();
    void antennaMeasurementAge();
    void networkMeasurementAge_data();
    void networkMeasurementAge();
    void strongestSignalAndAntenna_data();
    void strongestSignalAndAntenna();
    void vendor_data();
    void vendor();
    void frequencyMode_data();
    void frequencyMode();
    void measurementsAreAnnouncedWhileTheAntennaBelongs();
    void bssidVendorOnTheScannersThread();

private:
    ZQWSAntenna *antenna(ManagedObjectContext &ctx, const QString &types);
    // One pass's entry, `passesAgo` passes before the newest.
    ZQWSScanResultEntry *addEntry(ManagedObjectContext &ctx, ZQWSAntenna *antenna, int passesAgo,
        qint64 type, qint64 signal = -60, qint64 noise = -90);
};

ZQWSScanResultEntry *TestZQWSNetwork::addEntry(ManagedObjectContext &ctx, ZQWSAntenna *antenna,
    int passesAgo, qint64 type, qint64 signal, qint64 noise)
{
    auto *pass = ctx.insertNewObject<ZQWSScanResult>();
    // Each pass ago counts back five seconds from a fixed time. A negative count, as used in the
    // signal test, dates the pass after every pass that antenna() makes.
    pass->setDate(QDateTime(QDate(2026, 12, 12), QTime(20, 0)).addSecs(-5 * passesAgo));
    auto *entry = ctx.insertNewObject<ZQWSScanResultEntry>();
    entry->setDate(pass->date());
    entry->setResultType(type);
    // A not-seen entry always carries the no-signal value whatever signal is passed in, and only
    // measured entries get a noise value; the others keep the entity's default.
    entry->setSignalStrength(type == ZQWSAntenna::kNotSeen ? ZQWSAntenna::kNoSignal : signal);
    if (type == ZQWSAntenna::kMeasured)
        entry->setNoiseStrength(noise);
    pass->addScanEntrysObject(entry);
    antenna->addScanEntrysObject(entry);
    return entry;
}

ZQWSAntenna *TestZQWSNetwork::antenna(ManagedObjectContext &ctx, const QString &types)
{
    auto *a = ctx.insertNewObject<ZQWSAntenna>();
    const QStringList list = types.split(',', Qt::SkipEmptyParts);
    // Recorded oldest first, as the scanner records them.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        addEntry(ctx, a, int(i), list[i].toLongLong());
    return a;
}

// The expected age counts passes since the newest measured entry, so "1,1,2" gives 2. With no
// measured entry the age is 4 for up to three entries and 3 for four. An antenna with no entries
// at all counts as active; otherwise only age 0 is active.
void TestZQWSNetwork::antennaMeasurementAge_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("active");

    QTest::newRow("no measurements") << "" << 4 << true;
    QTest::newRow("measured now") << "2" << 0 << true;
    QTest::newRow("one pass, not seen") << "1" << 4 << false;
    QTest::newRow("measured one pass ago") << "1,2" << 1 << false;
    QTest::newRow("measured two passes ago") << "1,1,2" << 2 << false;
    QTest::newRow("three passes, none measured") << "1,1,1" << 4 << false;
    QTest::newRow("four passes, none measured") << "1,1,1,1" << 3 << false;
    QTest::newRow("measured three passes ago") << "1,1,1,2" << 3 << false;
    QTest::newRow("newest measurement counts") << "2,1,1,1" << 0 << true;
}

void TestZQWSNetwork::antennaMeasurementAge()
{
    QFETCH(QString, types);
    QFETCH(int, age);
    QFETCH(bool, active);
    EntityFixture f;
    ZQWSAntenna *a = antenna(*f.ctx, types);
    QCOMPARE(a->measurementAge(), age);
    QCOMPARE(a->isActive(), active);
    // One sorted entry per pass, newest first.
    QCOMPARE(a->sortedScanEntrys().size(), types.split(',', Qt::SkipEmptyParts).size());
    QCOMPARE(a->sortedScanEntrys().value(0), a->newestScanEntry());
}

// A network takes the smallest age among its antennas: "1,1,1,1", "1,1,2" and "2" give 3, 2 and 0,
// so the network's age is 0. Unlike a bare antenna, a network with no antennas is not active.
void TestZQWSNetwork::networkMeasurementAge_data()
{
    QTest::addColumn<QStringList>("antennas");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("active");

    QTest::newRow("no antennas") << QStringList {} << 4 << false;
    QTest::newRow("unknown and one pass ago") << QStringList { "1", "1,2" } << 1 << false;
    QTest::newRow("every antenna unknown") << QStringList { "1", "1,1" } << 4 << false;
    QTest::newRow("the freshest wins") << QStringList { "1,1,1,1", "1,1,2", "2" } << 0 << true;
}

void TestZQWSNetwork::networkMeasurementAge()
{
    QFETCH(QStringList, antennas);
    QFETCH(int, age);
    QFETCH(bool, active);
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQWSNetwork>();
    for (const QString &types : antennas)
        network->addNewAntenna(antenna(*f.ctx, types));
    QCOMPARE(network->measurementAge(), age);
    QCOMPARE(network->isActive(), active);
    QCOMPARE(network->hasMultipleAntennas(), antennas.size() > 1);
}

void TestZQWSNetwork::strongestSignalAndAntenna_data()
{
    // Per antenna: "type/signal/noise" of its newest measurement.
    QTest::addColumn<QStringList>("antennas");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("chosen"); // index of strongestAntenna, -1 for none

    // With no antennas both values are -1000, and made.value(-1) yields null, which is the
    // expected antenna.
    QTest::newRow("none") << QStringList {} << -1000 << -1000 << -1;
    // A not-seen entry carries no noise, so the expected noise is 0, and its difference of -1000
    // is still chosen.
    QTest::newRow("only antenna not seen in the newest pass")
        << QStringList { "1/0/0" } << -1000 << 0 << 0;
    // Signal is the highest one and noise comes from that same antenna. The chosen antenna has the
    // smallest signal minus noise: 40 against 25, so the second. Equal differences keep the
    // earlier antenna, and a difference of exactly 1000 never qualifies.
    QTest::newRow("highest signal; smallest difference chosen")
        << QStringList { "2/-50/-90", "2/-70/-95" } << -50 << -90 << 1;
    QTest::newRow("equal differences keep the first")
        << QStringList { "2/-60/-90", "2/-50/-80" } << -50 << -80 << 0;
    QTest::newRow("a difference of 1000 is never chosen")
        << QStringList { "2/900/-100" } << 900 << -100 << -1;
}

void TestZQWSNetwork::strongestSignalAndAntenna()
{
    QFETCH(QStringList, antennas);
    QFETCH(int, signal);
    QFETCH(int, noise);
    QFETCH(int, chosen);
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQWSNetwork>();
    QList<ZQWSAntenna *> made;
    for (const QString &spec : antennas) {
        const QStringList parts = spec.split('/');
        auto *a = f.ctx->insertNewObject<ZQWSAntenna>();
        addEntry(*f.ctx, a, 0, parts[0].toLongLong(), parts[1].toLongLong(), parts[2].toLongLong());
        network->addNewAntenna(a);
        made << a;
    }
    QCOMPARE(network->strongestSignal(), signal);
    QCOMPARE(network->strongestNoise(), noise);
    // For a signal of -50 this gives -50/106*100+100, about 52.8.
    QCOMPARE(network->strongestSignalAsPercentage(), signal / 106.0f * 100 + 100);
    QCOMPARE(network->strongestAntenna(), made.value(chosen));
}

// Empty vendors are skipped, a single distinct name is used as it is, and two distinct names give
// "Multiple vendors".
void TestZQWSNetwork::vendor_data()
{
    QTest::addColumn<QStringList>("vendors");
    QTest::addColumn<QString>("vendor");
    QTest::newRow("no antennas") << QStringList {} << "";
    QTest::newRow("one vendor") << QStringList { "Acme", "Acme" } << "Acme";
    QTest::newRow("two vendors") << QStringList { "Acme", "Other" } << "Multiple vendors";
    QTest::newRow("first without vendor") << QStringList { "", "Acme" } << "Acme";
    QTest::newRow("three, the last differs")
        << QStringList { "Acme", "Acme", "Other" } << "Multiple vendors";
}

void TestZQWSNetwork::vendor()
{
    QFETCH(QStringList, vendors);
    QFETCH(QString, vendor);
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQWSNetwork>();
    // A stale value is set first, so the test shows that updateVendorString with no antennas
    // clears it to empty.
    network->setVendor("stale");
    network->updateVendorString();
    for (const QString &v : vendors) {
        auto *a = f.ctx->insertNewObject<ZQWSAntenna>();
        a->setVendor(v);
        network->addNewAntenna(a);
    }
    QCOMPARE(network->vendor(), vendor);
}

// Antennas that all have one mode give that mode; any mix gives 2, wherever the differing antenna
// comes in the order.
void TestZQWSNetwork::frequencyMode_data()
{
    QTest::addColumn<QList<int>>("bands");
    QTest::addColumn<QVariant>("mode");
    QTest::newRow("no antennas") << QList<int> {} << QVariant();
    QTest::newRow("5 GHz only") << QList<int> { 1, 1 } << QVariant(1);
    QTest::newRow("both bands") << QList<int> { 0, 1 } << QVariant(2);
    QTest::newRow("both bands, later") << QList<int> { 0, 0, 1, 0 } << QVariant(2);
}

void TestZQWSNetwork::frequencyMode()
{
    QFETCH(QList<int>, bands);
    QFETCH(QVariant, mode);
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQWSNetwork>();
    // Setting 0 and then updating with no antennas must leave the attribute unset rather than 0.
    network->setFrequencyMode(0);
    network->updateFrequencyMode();
    for (int band : bands) {
        auto *a = f.ctx->insertNewObject<ZQWSAntenna>();
        a->setFrequencyMode(band);
        network->addNewAntenna(a);
    }
    QCOMPARE(network->value("frequencyMode").isValid(), mode.isValid());
    if (mode.isValid())
        QCOMPARE(network->frequencyMode(), mode.toLongLong());
}

void TestZQWSNetwork::measurementsAreAnnouncedWhileTheAntennaBelongs()
{
    EntityFixture f;
    auto *network = f.ctx->insertNewObject<ZQWSNetwork>();
    ZQWSAntenna *a = antenna(*f.ctx, "2");
    // The spy is attached before either antenna is added, and each addition is expected to emit
    // once.
    QSignalSpy multiple(network, &ZQWSNetwork::hasMultipleAntennasChanged);
    network->addNewAntenna(a);
    network->addNewAntenna(antenna(*f.ctx, "2"));
    QCOMPARE(multiple.size(), 2);
    QVERIFY(network->hasMultipleAntennas());

    QSignalSpy signal(network, &ZQWSNetwork::strongestSignalChanged);
    QSignalSpy active(network, &ZQWSNetwork::isActiveChanged);
    QSignalSpy age(network, &ZQWSNetwork::measurementAgeChanged);
    QSignalSpy antennaAge(a, &ZQWSAntenna::measurementAgeChanged);
    // A passes-ago value of -1 dates the new not-seen entry after the measured one, so the
    // antenna's age moves from 0 to 1 and each network value is announced once.
    addEntry(*f.ctx, a, -1, ZQWSAntenna::kNotSeen);
    QCOMPARE(signal.size(), 1);
    QCOMPARE(active.size(), 1);
    QCOMPARE(age.size(), 1);
    QCOMPARE(antennaAge.size(), 1);
    QCOMPARE(a->measurementAge(), 1);

    // Once the antenna has left the network (or is gone), the network hears nothing of it.
    network->removeAntennasObject(a);
    signal.clear();
    addEntry(*f.ctx, a, -2, ZQWSAntenna::kMeasured);
    QCOMPARE(signal.size(), 0);
    QVERIFY(f.ctx->save());
    f.ctx->deleteObject(network);
    // Adding an entry after the network has been deleted, and then saving, must still succeed.
    addEntry(*f.ctx, a, -3, ZQWSAntenna::kMeasured);
    QVERIFY(f.ctx->save());
}

void TestZQWSNetwork::bssidVendorOnTheScannersThread()
{
    EntityFixture f;
    // The Wi-Fi scanner's own context, on its own thread.
    ManagedObjectContext background(ManagedObjectContext::ConcurrencyType::PrivateQueue, f.store);
    QString vendor;
    Qt::HANDLE thread = nullptr;
    qsizetype announced = 0;
    std::atomic_bool done = false;
    // perform runs the block on the context's own thread. Results come back through captured
    // locals, which outlive the block because the test waits for done below.
    background.perform([&] {
        auto *a = background.insertNewObject<ZQWSAntenna>();
        QSignalSpy bssidChanges(a, &ZQWSAntenna::bssidChanged);
        a->setBssid("00:00:0c:9f:f0:01");
        vendor = a->vendor();
        announced = bssidChanges.size();
        thread = QThread::currentThreadId();
        // Saving from the background context lets the main context fetch the antenna from the
        // shared store afterwards.
        background.save();
        done = true;
    });
    // The vendor table is read on first use, on that thread: slow under the sanitizers.
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    QVERIFY(thread != QThread::currentThreadId());
    QCOMPARE(announced, 1);
    // The vendor must be derived from the BSSID alone, since nothing else was set on the antenna.
    QCOMPARE(vendor, "Cisco Systems, Inc");
    QCOMPARE(f.ctx->fetch<ZQWSAntenna>().value(0)->vendor(), "Cisco Systems, Inc");
}

QTEST_GUILESS_MAIN(TestZQWSNetwork)
#include "TestZQWSNetwork.moc"
