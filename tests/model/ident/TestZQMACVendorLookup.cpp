/*
 * Checks ZQMACVendorLookup, which takes vendor names for MAC addresses and image, description and
 * detail texts for model identifiers from macVendors.plist and macModels.plist in one folder. Most
 * rows use tablesFolder to write small tables into a temporary folder and build an object over it.
 * Other rows use the shared instance and static forms over the bundled tables. The remaining tests
 * cover missing files, many threads making a first look-up at once, and look-ups made while
 * startLoading reads the tables in the background. They also cover destroying an object before its
 * load ends.
 */
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/PropertyList.h"

#include <thread>

#include <QTemporaryDir>
#include <QtTest>

class TestZQMACVendorLookup : public QObject
{
    Q_OBJECT

private slots:
    void vendor_data();
    void vendor();
    void registryBlocks_data();
    void registryBlocks();
    void models();
    void missingTables();
    void concurrentFirstUse();
    void backgroundLoadAnswersAsAlways();
    void builtInTablesAreShared();
};

namespace {

// A folder holding the given vendor and model tables.
std::unique_ptr<QTemporaryDir> tablesFolder(const QVariantMap &vendors, const QVariantMap &models)
{
    // The file names are the ones the lookup reads from the folder it is given; the folder goes
    // away when the returned pointer is destroyed.
    auto dir = std::make_unique<QTemporaryDir>();
    platform::PropertyList::writeFile(dir->filePath("macVendors.plist"), vendors);
    platform::PropertyList::writeFile(dir->filePath("macModels.plist"), models);
    return dir;
}

} // namespace

void TestZQMACVendorLookup::vendor_data()
{
    QTest::addColumn<QVariantMap>("table");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("vendor");

    // Keys of several lengths show the matching rule, longest first and ignoring letter case.
    // "00:1b:63:…" takes the 8-character key over the 7-character one, "00:1b:64:…" takes the
    // 7-character key, "00:1d:99:…" the 6-character key, and a whole address takes its
    // 17-character key.
    const QVariantMap table {
        { "00:1B:63", "Eight" },
        { "00:1B:6", "Seven" },
        { "00:1C", "Five only" },
        { "00:1D:", "Six" },
        { "AA:BB:CC:DD:EE:FF", "Whole" },
    };
    QTest::newRow("lower case") << table << "00:1b:63:aa:bb:cc"
                                << "Eight";
    QTest::newRow("upper case") << table << "00:1B:63:AA:BB:CC"
                                << "Eight";
    QTest::newRow("longer key before shorter") << table << "00:1b:63:00:00:01"
                                               << "Eight";
    QTest::newRow("seven characters") << table << "00:1b:64:00:00:01"
                                      << "Seven";
    QTest::newRow("six characters") << table << "00:1d:99:00:00:01"
                                    << "Six";
    QTest::newRow("whole address") << table << "aa:bb:cc:dd:ee:ff"
                                   << "Whole";
    // A 5-character key is never consulted, so "00:1c:…" stays unknown.
    QTest::newRow("five-character key alone") << table << "00:1c:00:00:00:01"
                                              << "Vendor unknown";
    QTest::newRow("unknown") << table << "12:34:56:78:9a:bc"
                             << "Vendor unknown";
    // Each part needs two digits; a one-digit first part makes the address invalid even though its
    // other parts match a key.
    QTest::newRow("one-digit parts") << table << "0:1b:63:aa:bb:cc"
                                     << "Invalid MAC address...";
    QTest::newRow("too short") << table << "00:1"
                               << "Invalid MAC address...";
    QTest::newRow("null") << table << QString() << "Invalid MAC address...";

    // The address some systems show instead of the real one.
    QTest::newRow("hidden address") << QVariantMap() << "02:00:00:00:00:00"
                                    << "Apple Inc.";
    // A table entry for the first 8 characters overrides the fixed name given with an empty table.
    QTest::newRow("hidden address with an entry")
        << QVariantMap { { "02:00:00", "Listed" } } << "02:00:00:00:00:00"
        << "Listed";
    // With only a 5-character entry, the answer is neither that entry nor the fixed name.
    QTest::newRow("hidden address, five-character entry")
        << QVariantMap { { "02:00", "Short" } } << "02:00:00:00:00:00"
        << "Vendor unknown";
    // Only the exact hidden address gets the fixed name.
    QTest::newRow("near the hidden address") << QVariantMap() << "02:00:00:00:00:01"
                                             << "Vendor unknown";
}

void TestZQMACVendorLookup::vendor()
{
    QFETCH(QVariantMap, table);
    QFETCH(QString, mac);
    QFETCH(QString, vendor);
    const auto dir = tablesFolder(table, {});
    const ZQMACVendorLookup lookup(dir->path());
    QCOMPARE(lookup.vendorForMAC(mac), vendor);
}

void TestZQMACVendorLookup::registryBlocks_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("vendor");

    QTest::newRow("24-bit block") << "00:1b:63:aa:bb:cc"
                                  << "Apple, Inc.";
    // Blocks of 28 and 36 bits inside the registry's own 24-bit ranges are named after the
    // maker they were assigned to, not after the registry.
    QTest::newRow("28-bit block") << "20:85:93:b1:22:33"
                                  << "IOG Products LLC";
    QTest::newRow("36-bit block") << "70:b3:d5:f2:f0:01"
                                  << "TELEPLATFORMS";
    QTest::newRow("36-bit legacy block") << "00:50:c2:7d:50:00"
                                         << "DEUTA-WERKE GmbH";
    QTest::newRow("range outside its blocks") << "20:85:93:00:00:01"
                                              << "Hemina Spa";
}

void TestZQMACVendorLookup::registryBlocks()
{
    QFETCH(QString, mac);
    QFETCH(QString, vendor);
    // Uses the bundled tables through the shared instance, not a written folder.
    QCOMPARE(ZQMACVendorLookup::sharedInstance()->vendorForMAC(mac), vendor);
}

void TestZQMACVendorLookup::models()
{
    const QVariantMap entry { { "ImageName", "com.apple.macmini" },
        { "Description", "Mac mini (2018)" }, { "Detail", "Intel" } };
    const auto dir = tablesFolder({}, { { "Macmini8,1", entry } });
    const ZQMACVendorLookup lookup(dir->path());
    QCOMPARE(lookup.imageForIdentifier("Macmini8,1"), "com.apple.macmini");
    QCOMPARE(lookup.modelDescriptionForIdentifier("Macmini8,1"), "Mac mini (2018)");
    QCOMPARE(lookup.modelDetailForIdentifier("Macmini8,1"), "Intel");
    QVERIFY(lookup.imageForIdentifier("Unknown1,1").isEmpty());
    // For an unknown identifier, the object's forms fall back to the identifier itself and to
    // "Identifier: " plus the identifier; the image stays empty.
    QCOMPARE(lookup.modelDescriptionForIdentifier("Unknown1,1"), "Unknown1,1");
    QCOMPARE(lookup.modelDetailForIdentifier("Unknown1,1"), "Identifier: Unknown1,1");

    // The class forms over the bundled table: no fall-back texts.
    QCOMPARE(ZQMACVendorLookup::sharedModelDescriptionForIdentifier("MacBookPro11,1"),
        "MacBook Pro (Retina, 13-inch, Late 2013 and Mid 2014)");
    QVERIFY(!ZQMACVendorLookup::sharedImageForIdentifier("iMac21,1").isEmpty());
    QVERIFY(!ZQMACVendorLookup::sharedModelDetailForIdentifier("MacBookAir10,1").isEmpty());
    // The shared static forms return null where the object's forms give fall-back text.
    QVERIFY(ZQMACVendorLookup::sharedModelDescriptionForIdentifier("Unknown1,1").isNull());
    QVERIFY(ZQMACVendorLookup::sharedModelDetailForIdentifier("Unknown1,1").isNull());
}

void TestZQMACVendorLookup::missingTables()
{
    QTemporaryDir empty;
    const ZQMACVendorLookup lookup(empty.path());
    // Each warning is expected before the call that prints it; only the first model call gets one.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read .*macVendors.plist"));
    // A vendor table that cannot be read gives "error" rather than "Vendor unknown".
    QCOMPARE(lookup.vendorForMAC("00:1b:63:aa:bb:cc"), "error");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read .*macModels.plist"));
    QCOMPARE(lookup.modelDescriptionForIdentifier("Macmini8,1"), "error");
    QCOMPARE(lookup.modelDetailForIdentifier("Macmini8,1"), "error");
    QVERIFY(lookup.imageForIdentifier("Macmini8,1").isEmpty());
}

void TestZQMACVendorLookup::concurrentFirstUse()
{
    // Many threads asking a fresh object at once load its table once and all see it whole.
    const auto dir = tablesFolder({ { "00:1B:63", "Eight" } }, {});
    const ZQMACVendorLookup lookup(dir->path());
    // Presized so that each thread writes only its own slot and the vector never reallocates while
    // they run.
    std::vector<QString> answers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] { answers[i] = lookup.vendorForMAC("00:1b:63:00:00:01"); });
    for (auto &t : threads)
        t.join();
    for (const QString &answer : answers)
        QCOMPARE(answer, "Eight");
}

void TestZQMACVendorLookup::backgroundLoadAnswersAsAlways()
{
    // The real tables, so that the load takes long enough for the look-ups below to come
    // while it runs.
    QTemporaryDir dir;
    // Copies the bundled tables out of the resources so each object here does its own load from a
    // folder.
    for (const QString name : { "macVendors.plist", "macModels.plist" })
        QVERIFY(QFile::copy(":/" + name, dir.filePath(name)));
    const QStringList macs { "00:1b:63:aa:bb:cc", "20:85:93:b1:22:33", "70:b3:d5:f2:f0:01",
        "00:50:c2:7d:50:00", "20:85:93:00:00:01", "02:00:00:00:00:00", "0e:ee:ee:00:00:01",
        "not a mac" };
    QStringList expected;
    {
        // The reference never calls startLoading, so its answers come from first use; it is
        // destroyed at the end of the block.
        const ZQMACVendorLookup reference(dir.path());
        for (const QString &mac : macs)
            expected << reference.vendorForMAC(mac);
        expected << reference.modelDescriptionForIdentifier("MacBookPro11,1");
    }
    // Shows the copied vendor table was really read.
    QVERIFY(expected.contains("Apple, Inc."));

    auto answersOf = [&](const ZQMACVendorLookup &lookup) {
        QStringList answers;
        for (const QString &mac : macs)
            answers << lookup.vendorForMAC(mac);
        answers << lookup.modelDescriptionForIdentifier("MacBookPro11,1");
        return answers;
    };
    ZQMACVendorLookup lookup(dir.path());
    lookup.startLoading();
    // A second call while the first load runs must change no answer.
    lookup.startLoading();
    // Asked at once, from here and from other threads, while the load runs: every answer is
    // the one a first use would give, none comes from a half-read table.
    std::vector<QStringList> fromThreads(3);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < fromThreads.size(); ++i)
        threads.emplace_back([&, i] { fromThreads[i] = answersOf(lookup); });
    // The main thread asks while the worker threads may be asking too.
    QCOMPARE(answersOf(lookup), expected);
    for (auto &t : threads)
        t.join();
    for (const QStringList &answers : fromThreads)
        QCOMPARE(answers, expected);

    // An object that goes while its load still runs waits for it instead of leaving a thread
    // behind on freed memory.
    for (int i = 0; i < 3; ++i) {
        ZQMACVendorLookup gone(dir.path());
        // The object is destroyed right after its load starts; three rounds give the overlap more
        // than one chance.
        gone.startLoading();
    }
}

void TestZQMACVendorLookup::builtInTablesAreShared()
{
    // Another object over the built-in tables answers as the shared one does, from the same
    // tables (loaded in the background here).
    ZQMACVendorLookup::startLoadingShared();
    // A default-constructed object reads the built-in tables, so it is compared against the shared
    // instance.
    const ZQMACVendorLookup own;
    QCOMPARE(own.vendorForMAC("00:1b:63:aa:bb:cc"), "Apple, Inc.");
    for (const QString mac : { "00:1b:63:aa:bb:cc", "20:85:93:b1:22:33", "not a mac" })
        QCOMPARE(own.vendorForMAC(mac), ZQMACVendorLookup::sharedInstance()->vendorForMAC(mac));
    // Unlike the shared static forms, the object's method keeps its fall-back text.
    QCOMPARE(own.modelDetailForIdentifier("Unknown1,1"), "Identifier: Unknown1,1");
    QCOMPARE(own.modelDescriptionForIdentifier("MacBookPro11,1"),
        ZQMACVendorLookup::sharedModelDescriptionForIdentifier("MacBookPro11,1"));
}

QTEST_GUILESS_MAIN(TestZQMACVendorLookup)
#include "TestZQMACVendorLookup.moc"
