/*
 * Checks which location fix ZQGeoLocationScanner keeps as its best effort when it is fed hand-made
 * fixes, and that starting it without location services leaves it idle and empty. Each data row
 * holds parallel lists of accuracies and ages. They are passed in order through locationUpdated,
 * all with one shared arrival time.
 */
#include "scan/location/ZQGeoLocationScanner.h"

#include <QtTest>

class TestZQGeoLocationScanner : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheBestRecentFix_data();
    void keepsTheBestRecentFix();
    void noLocationServiceLeavesNothingRunning();
};

void TestZQGeoLocationScanner::keepsTheBestRecentFix_data()
{
    QTest::addColumn<QList<double>>("accuracies");
    QTest::addColumn<QList<int>>("ages"); // seconds before arrival
    QTest::addColumn<double>("best"); // -1: none kept

    // All three fixes arrive fresh. 50 replaces 100, and 80 is worse than 50, so 50 stays.
    QTest::newRow("better, then worse")
        << QList<double> { 100, 50, 80 } << QList<int> { 0, 0, 0 } << 50.0;
    QTest::newRow("a fix 10 s old is ignored") << QList<double> { 30 } << QList<int> { 10 } << -1.0;
    QTest::newRow("negative accuracy is ignored")
        << QList<double> { -1 } << QList<int> { 0 } << -1.0;
    QTest::newRow("equal accuracy keeps the first")
        << QList<double> { 40, 40 } << QList<int> { 0, 0 } << 40.0;
}

void TestZQGeoLocationScanner::keepsTheBestRecentFix()
{
    QFETCH(QList<double>, accuracies);
    QFETCH(QList<int>, ages);
    QFETCH(double, best);

    ZQGeoLocationScanner scanner;
    scanner.setDesiredAccuracy(10);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The loop index becomes the latitude, so the kept fix can be traced back to the list entry
    // that produced it.
    for (qsizetype i = 0; i < accuracies.size(); ++i) {
        ZQLocationFix fix;
        fix.latitude = double(i);
        fix.horizontalAccuracy = accuracies[i];
        // Every timestamp is the same now minus the row's age. An age of 10 gives a fix exactly
        // ten seconds older than the arrival time passed in.
        fix.timestamp = now.addSecs(-ages[i]);
        scanner.locationUpdated(fix, now);
    }
    if (best < 0) {
        QVERIFY(!scanner.bestEffortAtLocation());
    } else {
        QVERIFY(scanner.bestEffortAtLocation());
        QCOMPARE(scanner.bestEffortAtLocation()->horizontalAccuracy, best);
        QCOMPARE(scanner.bestEffortAtLocation()->latitude,
            double(accuracies.indexOf(best))); // the first fix of that accuracy
    }
}

void TestZQGeoLocationScanner::noLocationServiceLeavesNothingRunning()
{
    ZQGeoLocationScanner scanner;
    // The remaining checks only mean something when the environment reports location services as
    // disabled.
    QVERIFY(!ZQGeoLocationScanner::locationServicesEnabled());
    scanner.startLocating();
    QVERIFY(!scanner.isLocating());
    QVERIFY(!scanner.bestEffortAtLocation());
}

QTEST_GUILESS_MAIN(TestZQGeoLocationScanner)
#include "TestZQGeoLocationScanner.moc"
