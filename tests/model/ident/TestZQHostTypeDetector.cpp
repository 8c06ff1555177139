/*
 * Checks how ZQHostTypeDetector turns a vendor string into a host type. It does this first with a
 * table the test writes to a temporary folder, then with the bundled table through the static
 * detectHostType. A last check shows that a table missing at first use is read once it appears.
 * The written table is a list of three fragment lists, and the fixture rows show their roles. They
 * stand for Mac, printer and router in that order, and matching ignores letter case. An earlier
 * list wins when a vendor holds fragments of several, and no match, even for an empty vendor,
 * gives PC.
 */
#include "model/ident/ZQHostTypeDetector.h"
#include "platform/PropertyList.h"

#include <QTemporaryDir>
#include <QtTest>

class TestZQHostTypeDetector : public QObject
{
    Q_OBJECT

private slots:
    void fixtureTable_data();
    void fixtureTable();
    void bundledTable_data();
    void bundledTable();
    void missingTableIsRetried();
};

void TestZQHostTypeDetector::fixtureTable_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<int>("type");

    QTest::newRow("mac") << "Fruit Computers" << int(ZQHostTypeDetector::Mac);
    QTest::newRow("printer, other letter case")
        << "INKJET WORKS Ltd." << int(ZQHostTypeDetector::Printer);
    QTest::newRow("router") << "Gateway Makers" << int(ZQHostTypeDetector::Router);
    // Holds both a Mac fragment and a router fragment; Mac wins because its list comes first.
    QTest::newRow("mac before router") << "Fruit Gateway" << int(ZQHostTypeDetector::Mac);
    QTest::newRow("printer before router") << "Inkjet Gateway" << int(ZQHostTypeDetector::Printer);
    QTest::newRow("nothing matches") << "Anyone Else" << int(ZQHostTypeDetector::PC);
    QTest::newRow("empty") << "" << int(ZQHostTypeDetector::PC);
}

void TestZQHostTypeDetector::fixtureTable()
{
    QFETCH(QString, vendor);
    QFETCH(int, type);
    QTemporaryDir dir;
    const QString path = dir.filePath("hostTypes.plist");
    // Each row builds a fresh detector over its own freshly written file.
    QVERIFY(platform::PropertyList::writeFile(path,
        QVariantList {
            QVariantList { "fruit" }, QVariantList { "Inkjet" }, QVariantList { "gateway" } }));
    ZQHostTypeDetector detector(path);
    QCOMPARE(detector.hostTypeForVendor(vendor), type);
}

void TestZQHostTypeDetector::bundledTable_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<int>("type");

    QTest::newRow("Apple") << "Apple, Inc." << int(ZQHostTypeDetector::Mac);
    QTest::newRow("hidden address vendor") << "Apple Inc." << int(ZQHostTypeDetector::Mac);
    QTest::newRow("Epson") << "Seiko Epson Corporation" << int(ZQHostTypeDetector::Printer);
    QTest::newRow("Brother") << "Brother Industries, LTD." << int(ZQHostTypeDetector::Printer);
    QTest::newRow("AVM") << "AVM Audiovisuelles Marketing und Computersysteme GmbH"
                         << int(ZQHostTypeDetector::Router);
    QTest::newRow("TP-Link") << "TP-LINK TECHNOLOGIES CO.,LTD." << int(ZQHostTypeDetector::Router);
    QTest::newRow("Intel") << "Intel Corporate" << int(ZQHostTypeDetector::PC);
    QTest::newRow("unknown text") << "Vendor unknown" << int(ZQHostTypeDetector::PC);
}

void TestZQHostTypeDetector::bundledTable()
{
    QFETCH(QString, vendor);
    QFETCH(int, type);
    // The static form reads the bundled table instead of a given path.
    QCOMPARE(ZQHostTypeDetector::detectHostType(vendor), type);
}

void TestZQHostTypeDetector::missingTableIsRetried()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hostTypes.plist");
    ZQHostTypeDetector detector(path);
    QTest::ignoreMessage(QtWarningMsg, "No Host Types Database found!");
    // With no file yet, the look-up warns and falls back to PC.
    QCOMPARE(detector.hostTypeForVendor("Fruit"), int(ZQHostTypeDetector::PC));
    QVERIFY(platform::PropertyList::writeFile(
        path, QVariantList { QVariantList { "fruit" }, QVariantList(), QVariantList() }));
    // The same detector now finds the file, so the first miss was not kept as an empty table.
    QCOMPARE(detector.hostTypeForVendor("Fruit"), int(ZQHostTypeDetector::Mac));
}

QTEST_GUILESS_MAIN(TestZQHostTypeDetector)
#include "TestZQHostTypeDetector.moc"
