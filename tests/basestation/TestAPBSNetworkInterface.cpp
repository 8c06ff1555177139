#include "basestation/APBSNetworkInterface.h"

#include <QtTest>

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// One sample arriving at kStart + seconds.
void feed(APBSNetworkInterface &i, double seconds, qint64 ticks, quint64 in, quint64 out)
{
    i.addThroughputSnapshot({ ticks, in, out, {} }, kStart.addMSecs(qint64(seconds * 1000)));
}

// Two samples a second apart and one computation right after the second.
void interval(APBSNetworkInterface &i, quint64 inBytes, quint64 outBytes = 0)
{
    feed(i, 0, 0, 0, 0);
    feed(i, 1, 100, inBytes, outBytes);
    i.calculateSpeedSnapshot(kStart.addSecs(1));
}

} // namespace

// Speeds from counter samples: scaling, texts, wrapping, restarts, stale samples and the
// bounded history with its totals and largest interval.
class TestAPBSNetworkInterface : public QObject
{
    Q_OBJECT

private slots:
    void speedAndTextOfOneInterval_data()
    {
        QTest::addColumn<double>("modifier");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<qint64>("speed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::newRow("2000 kByte/s") << 1.0 << quint64(2048000) << qint64(2000) << "1.95"
                                      << "MByte/s";
        QTest::newRow("halved") << 0.5 << quint64(2048000) << qint64(1000) << "1000"
                                << "kByte/s";
        QTest::newRow("10 kByte/s") << 1.0 << quint64(10240) << qint64(10) << "10.0"
                                    << "kByte/s";
        QTest::newRow("11 kByte/s") << 1.0 << quint64(11264) << qint64(11) << "11"
                                    << "kByte/s";
        QTest::newRow("nothing") << 1.0 << quint64(0) << qint64(0) << "0.0"
                                 << "kByte/s";
    }
    void speedAndTextOfOneInterval()
    {
        QFETCH(double, modifier);
        QFETCH(quint64, bytes);
        QFETCH(qint64, speed);
        QFETCH(QString, text);
        QFETCH(QString, unit);
        APBSNetworkInterface i;
        i.setSpeedModifier(modifier);
        feed(i, 0, 0, 0, 0);
        i.calculateSpeedSnapshot(kStart);
        QVERIFY(i.calculatedSpeedArray().isEmpty()); // one sample gives no speed
        QVERIFY(i.inSpeed().isNull());
        feed(i, 1, 100, bytes, 0);
        i.calculateSpeedSnapshot(kStart.addSecs(1));
        QCOMPARE(i.calculatedSpeedArray().size(), 1);
        QCOMPARE(i.inSpeedAsNumber(), speed);
        QCOMPARE(i.inSpeed(), text);
        QCOMPARE(i.inSpeedUnit(), unit);
        QCOMPARE(i.sumInOctets(), qint64(double(bytes) * modifier));
        QCOMPARE(i.isActive(), speed != 0);
    }

    // Counters are 32 bits: a wrap is a difference modulo 2^32 as long as the station's clock
    // went on; a clock that went back is an agent restart and counts nothing.
    void wrapsAndRestarts_data()
    {
        QTest::addColumn<qint64>("olderTicks");
        QTest::addColumn<quint64>("olderIn");
        QTest::addColumn<qint64>("newerTicks");
        QTest::addColumn<quint64>("newerIn");
        QTest::addColumn<qint64>("speed");
        QTest::newRow("wrapped") << qint64(1000) << quint64(4294967296ULL - 1024000) << qint64(1100)
                                 << quint64(1024000) << qint64(2000);
        QTest::newRow("restarted")
            << qint64(500000) << quint64(900000000) << qint64(100) << quint64(2048) << qint64(0);
        QTest::newRow("same tick divides by a second")
            << qint64(700) << quint64(0) << qint64(700) << quint64(1024) << qint64(1);
    }
    void wrapsAndRestarts()
    {
        QFETCH(qint64, olderTicks);
        QFETCH(quint64, olderIn);
        QFETCH(qint64, newerTicks);
        QFETCH(quint64, newerIn);
        QFETCH(qint64, speed);
        APBSNetworkInterface i;
        feed(i, 0, olderTicks, olderIn, 0);
        feed(i, 1, newerTicks, newerIn, 0);
        i.calculateSpeedSnapshot(kStart.addSecs(1));
        QCOMPARE(i.inSpeedAsNumber(), speed);
        QVERIFY(i.sumInOctets() >= 0);
    }

    void staleSamplesGiveZero()
    {
        APBSNetworkInterface i;
        feed(i, 0, 0, 0, 0);
        feed(i, 1, 100, 2048000, 2048000);
        // 2.1 s after the older sample it still counts; later it does not.
        i.calculateSpeedSnapshot(kStart.addMSecs(2100));
        QCOMPARE(i.inSpeedAsNumber(), qint64(2000));
        i.calculateSpeedSnapshot(kStart.addMSecs(2101));
        QCOMPARE(i.inSpeedAsNumber(), qint64(0));
        QCOMPARE(i.outSpeedAsNumber(), qint64(0));
        QCOMPARE(i.sumInOctets(), qint64(2048000));
    }

    void sampleHistoryKeepsTen()
    {
        APBSNetworkInterface i;
        for (int k = 0; k < 12; ++k)
            feed(i, k, k * 100, quint64(k), 0);
        QCOMPARE(i.speedSnaphotsArray().size(), APBSNetworkInterface::kMaxSamples);
        QCOMPARE(i.speedSnaphotsArray().first().inOctets, quint64(11));
    }

    // 44 computations leave 43 intervals whose totals match; the largest interval leaving
    // hands over to the next largest, the newest of equals.
    void historyTotalsAndLargest()
    {
        APBSNetworkInterface i;
        // Speeds in kByte/s per interval, oldest first: the largest (90) is the first.
        QList<qint64> speeds { 90 };
        for (int k = 1; k < 44; ++k)
            speeds << (k == 10 || k == 20 ? 70 : k % 7);
        quint64 counter = 0;
        qint64 ticks = 0;
        feed(i, 0, ticks, counter, 0);
        for (int k = 0; k < speeds.size(); ++k) {
            counter += quint64(speeds.at(k) * 1024);
            ticks += 100;
            feed(i, k + 1, ticks, counter, 0);
            i.calculateSpeedSnapshot(kStart.addSecs(k + 1));
            if (k == 42)
                QCOMPARE(i.largestSpeedSnapshot()->inSpeed, qint64(90));
        }
        QCOMPARE(i.calculatedSpeedArray().size(), APBSNetworkInterface::kMaxIntervals);
        qint64 sum = 0;
        for (const auto &interval : i.calculatedSpeedArray())
            sum += interval->inSpeed;
        QCOMPARE(i.totalInSpeedOfAllSnapshots(), sum);
        QCOMPARE(i.largestSpeedSnapshot()->inSpeed, qint64(70));
        // Of the two 70s, the newer one (index 20 in the feed, nearer the front) holds it.
        QCOMPARE(i.largestSpeedSnapshot(), i.calculatedSpeedArray().at(43 - 20));
    }

    void combinedSumsItsMembers()
    {
        APBSNetworkInterface a;
        APBSNetworkInterface b;
        APBSNetworkCombinedInterface combined;
        combined.addInterface(&a);
        combined.addInterface(&b);
        combined.addInterface(&a);
        QCOMPARE(combined.memberInterfaces().size(), 2);

        interval(a, 102400, 51200);
        combined.calculateSpeedSnapshot();
        QVERIFY(combined.calculatedSpeedArray().isEmpty()); // b has no interval yet
        QCOMPARE(combined.sumInOctets(), qint64(0));

        interval(b, 204800, 0);
        combined.calculateSpeedSnapshot();
        QCOMPARE(combined.inSpeedAsNumber(), qint64(300));
        QCOMPARE(combined.outSpeedAsNumber(), qint64(50));
        QCOMPARE(combined.sumInOctets(), qint64(102400 + 204800));
        QCOMPARE(combined.inSpeed(), QStringLiteral("300"));
    }

    void totalDataIsUnsigned64Bit()
    {
        APBSNetworkInterface i;
        i.setInOctets(4294967295ULL);
        QCOMPARE(i.totalDataInString(), QStringLiteral("4294967295"));
    }
};

QTEST_GUILESS_MAIN(TestAPBSNetworkInterface)
#include "TestAPBSNetworkInterface.moc"
