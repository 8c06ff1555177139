/*
 * Starts a separate writer process that saves scans into a store in a temporary directory and
 * prints one line per committed save, then kills it mid-stream. A slot gathers those lines while
 * the writer runs, and any output still buffered is drained after the kill. The store is then
 * reopened, and the test checks that the number of scans fits the reported saves and that each
 * scan is whole.
 */
#include "StoreTestModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::store;

class TestStoreCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLeavesEveryCommittedScanIntact();
};

void TestStoreCrash::killedWriterLeavesEveryCommittedScanIntact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("storedata");
    constexpr int hostsPerScan = 25;
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList committed;
    QByteArray pending;
    // Output can arrive split mid-line, so only text up to each '\n' is consumed and the rest
    // waits in pending for the next read.
    connect(&writer, &QProcess::readyReadStandardOutput, this, [&] {
        pending += writer.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            // section(' ', 1) keeps everything after the first space, e.g. "a b c" gives "b c";
            // only the count of these entries is checked later.
            committed << QString::fromLatin1(pending.left(nl)).section(' ', 1);
            pending.remove(0, nl + 1);
        }
    });
    writer.start(QStringLiteral(STORE_CRASH_WRITER), { path, QString::number(hostsPerScan) });
    QVERIFY(writer.waitForStarted());
    // Let it commit a good number of scans, then kill it without warning mid-stream.
    QTRY_VERIFY_WITH_TIMEOUT(committed.size() >= 40, 30000);
    writer.kill();
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    // Output the writer flushed before dying may not have reached the slot yet.
    pending += writer.readAllStandardOutput(); // saves reported before the kill
    while (pending.contains('\n')) {
        const qsizetype nl = pending.indexOf('\n');
        committed << QString::fromLatin1(pending.left(nl)).section(' ', 1);
        pending.remove(0, nl + 1);
    }

    StoreError error;
    auto store = StoreCoordinator::open(makeStoreTestModel(), path, &error);
    QVERIFY2(store, qPrintable(error.description()));
    ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    const QList<Scan *> scans = ctx.fetch<Scan>({}, { SortDescriptor::asc("sortKey") });
    // Every reported save is there; at most the one in flight at the kill may be too.
    QVERIFY(scans.size() >= committed.size());
    QVERIFY(scans.size() <= committed.size() + 1);
    for (int i = 0; i < scans.size(); ++i) {
        Scan *scan = scans[i];
        // Sorting by sortKey must reproduce save order, so index i names scan-i.
        QCOMPARE(scan->name(), QStringLiteral("scan-%1").arg(i));
        const QList<ManagedObject *> hosts = scan->toMany("hosts");
        QCOMPARE(hosts.size(), hostsPerScan);
        for (ManagedObject *h : hosts)
            QCOMPARE(h->valueForKeyPath("addresses.ip").toList().size(), 1);
    }
    // Matching the total against scans times 25 shows that no hosts from an unfinished save were
    // left behind, e.g. 41 scans need 1025 hosts.
    QCOMPARE(ctx.countForFetchRequest(FetchRequest("Host")), int(scans.size()) * hostsPerScan);
    // And the store takes new saves after the crash.
    auto *next = ctx.insertNewObject<Scan>();
    next->setName("after");
    QVERIFY(ctx.save());
}

QTEST_MAIN(TestStoreCrash)
#include "TestStoreCrash.moc"
