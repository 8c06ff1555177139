/*
 * Drives APWThroughputChartModel and APWClientStrengthChartModel from real model objects and
 * checks the numbers they hand to the charts. History turns a list of per-second speeds into
 * cumulative counter snapshots on an APBSNetworkInterface, which the throughput chart follows
 * through setInterface. The client charts follow an APBSRepresentation whose APBSWiFiStatus
 * receives polls built by client. Each chart reads the global-scale switch through a callback into
 * a UserDefaults object that init creates for each test, and setLargestOfAllInterfaces supplies
 * the maximum across interfaces.
 */
#include "basestation/APBSClient.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "basestation/APWChartModels.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed start time makes every History step land exactly one second after the previous snapshot.
const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Feeds one-second intervals of the given speeds (kByte/s), oldest first.
class History
{
public:
    explicit History(APBSNetworkInterface &i)
        : m_i(i)
    {
        // A zero snapshot at the start time gives the first add a baseline, and it yields no speed
        // record of its own.
        m_i.addThroughputSnapshot({ 0, 0, 0, {} }, kStart);
    }
    void add(qint64 inKB, qint64 outKB)
    {
        // The counters are cumulative. Adding 12 and then 10 kByte/s gives 12288 and then 22528
        // bytes, one second apart, so each difference is the speed that was given. The first field
        // grows by 100 per step.
        ++m_t;
        m_in += quint64(inKB) * 1024;
        m_out += quint64(outKB) * 1024;
        const QDateTime at = kStart.addSecs(m_t);
        m_i.addThroughputSnapshot({ m_t * 100, m_in, m_out, {} }, at);
        // This runs right after each snapshot with the same timestamp, so the new interval's speed
        // exists before the next add.
        m_i.calculateSpeedSnapshot(at);
    }

private:
    APBSNetworkInterface &m_i;
    qint64 m_t = 0;
    quint64 m_in = 0;
    quint64 m_out = 0;
};

// Builds a client with one sample, a noise floor of -95 and no timestamp.
APBSClientRef client(const QString &mac, int strength)
{
    auto c = std::make_shared<APBSClient>();
    c->setMacAddress(mac);
    c->addWifiStrengthSnapshot({ QDateTime(), strength, -95 });
    return c;
}

// These naming callbacks know nothing, so the client charts get no saved names or icons.
APBSClientNaming noNaming()
{
    APBSClientNaming n;
    n.savedNameAndIcon = [](const QString &) { return std::nullopt; };
    n.ownMacAddresses = [] { return QStringList(); };
    n.deviceName = [] { return QString(); };
    n.ownIconName = [] { return QString(); };
    n.vendorForMAC = [](const QString &) { return QString(); };
    return n;
}

} // namespace

// The numbers the base-station charts draw: scale, series order, palette, highlight, layout.
class TestAPWChartModels : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Every chart's global-scale callback reads through this object, so it must exist before a
        // test builds a chart.
        m_defaults = std::make_unique<platform::UserDefaults>(m_dir.filePath("d.conf"));
    }

    void typeViewKindPerModel_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("102") << qint64(102) << int(APWTypeViewKind::Express);
        QTest::newRow("107") << qint64(107) << int(APWTypeViewKind::Express);
        QTest::newRow("115") << qint64(115) << int(APWTypeViewKind::ExpressInThreeBoxes);
        QTest::newRow("119") << qint64(119) << int(APWTypeViewKind::None);
        QTest::newRow("108") << qint64(108) << int(APWTypeViewKind::TimeCapsule);
        // A code missing from the table falls back to the same kind as 108.
        QTest::newRow("unknown") << qint64(-1) << int(APWTypeViewKind::TimeCapsule);
    }
    void typeViewKindPerModel()
    {
        QFETCH(qint64, code);
        QFETCH(int, kind);
        QCOMPARE(int(apwTypeViewKindForSyAP(code)), kind);
    }

    void scaleFollowsTheLargestInterval_data()
    {
        QTest::addColumn<QList<qint64>>("inSpeeds");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<double>("newestY");
        QTest::addColumn<qint32>("scale");
        // Largest 12 kByte/s: the maximum stays at 40 and the newest 10 plots at 25 %.
        QTest::newRow("below 40") << QList<qint64> { 12, 10 } << qint64(40) << 25.0 << 100;
        // Above 40 the maximum is the largest interval itself, 200, so the newest value of 50
        // plots at 50/200 = 25 %.
        QTest::newRow("200") << QList<qint64> { 200, 50 } << qint64(200) << 25.0 << 1024;
        // A single zero interval keeps the floor of 40 and plots at 0.
        QTest::newRow("nothing") << QList<qint64> { 0 } << qint64(40) << 0.0 << 100;
    }
    void scaleFollowsTheLargestInterval()
    {
        QFETCH(QList<qint64>, inSpeeds);
        QFETCH(qint64, max);
        QFETCH(double, newestY);
        QFETCH(qint32, scale);
        APBSNetworkInterface wan;
        APWThroughputChartModel chart;
        chart.setUseGlobalScale(
            [this] { return m_defaults->boolValue(APWThroughputChartModel::kUseGlobalScaleKey); });
        chart.setInterface(&wan);
        // Before any history the maximum is already set: no division by zero.
        QCOMPARE(chart.currentMaxYValue(), qint64(40));
        History h(wan);
        for (qint64 s : inSpeeds)
            h.add(s, 0);
        QCOMPARE(chart.currentMaxYValue(), max);
        // The y range stays at 120 whatever the maximum is, while y values are percentages of
        // currentMaxYValue with the newest at x = 0.
        QCOMPARE(chart.yRangeLength(), 120.0);
        // There is one record per add, because the baseline snapshot from History's constructor
        // contributes none.
        QCOMPARE(chart.numberOfRecords(), inSpeeds.size());
        QCOMPARE(chart.yValue(APWThroughputChartModel::kInPlot, 0), newestY);
        QCOMPARE(chart.points(APWThroughputChartModel::kInPlot).first(), QPointF(0, newestY));
        QCOMPARE(chart.currentScale(), scale);
    }

    void globalScaleUsesTheLargestOfAllInterfaces()
    {
        APBSNetworkInterface wan;
        APBSNetworkInterface lan;
        // Returns the largest interval over both interfaces, or 0 while neither has a speed
        // snapshot; both charts use it as the global maximum.
        auto largest = [&]() -> std::optional<qint64> {
            qint64 l = 0;
            for (auto *i : { &wan, &lan })
                if (i->largestSpeedSnapshot())
                    l = std::max(l, i->largestSpeedSnapshot()->largestValue());
            return l;
        };
        APWThroughputChartModel wanChart;
        APWThroughputChartModel lanChart;
        for (auto *c : { &wanChart, &lanChart }) {
            c->setUseGlobalScale([this] {
                return m_defaults->boolValue(APWThroughputChartModel::kUseGlobalScaleKey);
            });
            c->setLargestOfAllInterfaces(largest);
        }
        wanChart.setInterface(&wan);
        lanChart.setInterface(&lan);
        // The temporary History still leaves its snapshots in lan, so the lan chart's out plot
        // gets 80.
        History(lan).add(0, 80);
        History w(wan);
        w.add(400, 0);
        // Off: each chart keeps its own scale.
        QCOMPARE(wanChart.currentMaxYValue(), qint64(400));
        QCOMPARE(lanChart.currentMaxYValue(), qint64(80));

        m_defaults->setValue(APWThroughputChartModel::kUseGlobalScaleKey, true);
        w.add(100, 0);
        // The lan chart gets no new snapshot, so it is told of the change through historyChanged,
        // while the wan chart recalculates through its own add.
        lanChart.historyChanged();
        // The wan maximum stays at 400 although the newest interval is 100, because the earlier
        // 400 is still in its history.
        QCOMPARE(wanChart.currentMaxYValue(), qint64(400));
        QCOMPARE(lanChart.currentMaxYValue(), qint64(400));
        // The lan out speed of 80 is now drawn against 400, giving 80/400 = 20 %.
        QCOMPARE(lanChart.yValue(APWThroughputChartModel::kOutPlot, 0), 20.0);
    }

    void smallerTotalIsDrawnInFront_data()
    {
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("out");
        QTest::addColumn<QString>("front");
        QTest::addColumn<int>("swaps");
        // Both adds repeat the same speeds, so the totals compare the same way the speeds do, and
        // a tie puts in at the front.
        QTest::newRow("equal") << qint64(5) << qint64(5) << "I" << 1;
        QTest::newRow("in smaller") << qint64(1) << qint64(5) << "I" << 1;
        QTest::newRow("out smaller") << qint64(9) << qint64(5) << "O" << 0;
    }
    void smallerTotalIsDrawnInFront()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, out);
        QFETCH(QString, front);
        QFETCH(int, swaps);
        APBSNetworkInterface i;
        APWThroughputChartModel chart;
        chart.setUseGlobalScale(
            [this] { return m_defaults->boolValue(APWThroughputChartModel::kUseGlobalScaleKey); });
        chart.setInterface(&i);
        // Before any data the out plot is at the front, so a result with in at the front costs one
        // swap and a result with out at the front costs none.
        QCOMPARE(chart.frontmostPlot(), APWThroughputChartModel::kOutPlot);
        QSignalSpy reordered(&chart, &APWThroughputChartModel::plotOrderChanged);
        History h(i);
        h.add(in, out);
        h.add(in, out); // the same order again swaps nothing
        QCOMPARE(chart.frontmostPlot(), front);
        QCOMPARE(chart.plotOrder().size(), 2);
        QCOMPARE(reordered.size(), swaps);
        // Turning the other way swaps back.
        h.add(in > out ? 0 : 100, in > out ? 100 : 0);
        h.add(in > out ? 0 : 100, in > out ? 100 : 0);
        // Take in 1 and out 5: the totals after two steps are 2 and 10. Two steps of 100 in raise
        // in to 202, which makes out the smaller total and moves it to the front.
        QCOMPARE(chart.frontmostPlot(), front == "I" ? QString("O") : QString("I"));
    }

    void chartFollowsOnlyItsCurrentInterface()
    {
        APBSNetworkInterface first;
        APBSNetworkInterface second;
        APWThroughputChartModel chart;
        chart.setUseGlobalScale(
            [this] { return m_defaults->boolValue(APWThroughputChartModel::kUseGlobalScaleKey); });
        chart.setInterface(&first);
        // Switching to second must detach the chart from first, so later snapshots on first
        // neither reload this chart nor add records to it.
        chart.setInterface(&second);
        QSignalSpy reloads(&chart, &APWThroughputChartModel::reloaded);
        History(first).add(500, 0);
        QCOMPARE(reloads.size(), 0);
        QCOMPARE(chart.numberOfRecords(), 0);
        History(second).add(500, 0);
        // The single add on second gives exactly one reload.
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(chart.currentMaxYValue(), qint64(500));
    }

    void clientColoursAndPlots()
    {
        APBSRepresentation rep("198.51.100.1", "public", "Station");
        rep.setClientNaming(noNaming());
        APWClientStrengthChartModel chart;
        chart.setApbsRepresentation(&rep);
        QStringList macs;
        QList<APBSClientRef> clients;
        // Five clients at -51 to -55, in order of address.
        for (int n = 1; n <= 5; ++n) {
            macs << QStringLiteral("00:1b:63:00:00:0%1").arg(n);
            clients << client(macs.last(), -50 - n);
        }
        // The first four get red, yellow, green, blue in order.
        rep.wifiStatus()->addNewClients(clients.mid(0, 4));
        // Plots are listed in the order in which the clients were added.
        QCOMPARE(chart.plotOrder(), macs.mid(0, 4));
        const QStringList first4 { "1_red", "2_yellow", "3_green", "4_blue" };
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(chart.colorKeyOfPlot(macs[n]), first4[n]);
            // The chart also writes the chosen palette colour onto the client itself, and
            // highlightFollowsTheSelection relies on that.
            QCOMPARE(rep.wifiStatus()->connectedClientsDict().value(macs[n])->chartColor(),
                APWClientStrengthChartModel::palette().value(first4[n]));
        }
        // The fifth gets a colour handed out least often: all have one, so any of them once more.
        rep.wifiStatus()->addNewClients(clients.mid(0, 5));
        QVERIFY(chart.hasPlot(macs[4]));
        const QMap<QString, int> counts = chart.assignedColors();
        // With red, yellow, green and blue each used once, the fifth client takes one of them
        // again, so that colour's count becomes 2 and the counts sum to five.
        QCOMPARE(counts.value(chart.colorKeyOfPlot(macs[4])), 2);
        int total = 0;
        for (int c : counts)
            total += c;
        QCOMPARE(total, 5);

        // A sixth: the least used now are the three still at 1.
        QCOMPARE(chart.nextColor() == chart.colorKeyOfPlot(macs[4]), false);

        // Client data: the newest sample at x = 0, missing samples 0.
        QCOMPARE(chart.yValue(macs[0], 0), -51.0);
        QCOMPARE(chart.points(macs[0]).size(), 50);
        // An x past the end of the history reads 0, while an address with no plot reads the
        // absence value -200.
        QCOMPARE(chart.yValue(macs[0], 60), 0.0);
        QCOMPARE(chart.yValue("aa:bb:cc:dd:ee:ff", 0), -200.0);

        // A new model starts again at red with no plots.
        APBSRepresentation other("198.51.100.2", "public", "Other");
        other.setClientNaming(noNaming());
        // Switching representations drops all plots and colour counts, so a client seen before
        // starts over at red.
        chart.setApbsRepresentation(&other);
        QVERIFY(chart.plotOrder().isEmpty());
        QVERIFY(chart.assignedColors().isEmpty());
        other.wifiStatus()->addNewClients({ client(macs[3], -60) });
        QCOMPARE(chart.colorKeyOfPlot(macs[3]), QString("1_red"));
    }

    void clientThatLeftKeepsItsPlot()
    {
        APBSRepresentation rep("198.51.100.1", "public", "Station");
        rep.setClientNaming(noNaming());
        APWClientStrengthChartModel chart;
        chart.setApbsRepresentation(&rep);
        const QString gone = "00:1b:63:00:00:01";
        const QString stays = "00:1b:63:00:00:02";
        // Both clients appear in the first poll but only stays is in the second, so gone's newest
        // sample becomes an absence.
        rep.wifiStatus()->addNewClients({ client(gone, -60), client(stays, -40) });
        rep.wifiStatus()->addNewClients({ client(stays, -41) });
        QVERIFY(chart.hasPlot(gone));
        // Its newest value lies below the visible range.
        QVERIFY(chart.yValue(gone, 0) < APWClientStrengthChartModel::kYRangeLocation);
        QCOMPARE(chart.yValue(stays, 0), -41.0);
        // Lines run through the samples in which a client was there: each starts at its
        // first sample, not at the absent ones a new client begins with, and breaks where
        // the client was away.
        using Runs = QList<QList<QPointF>>;
        // x counts back from the newest poll. stays has -41 at 0 and -40 at 1 in a single run,
        // while gone's only present sample is -60 at x = 1.
        QCOMPARE(chart.sampledRuns(stays), (Runs { { { 0, -41 }, { 1, -40 } } }));
        QCOMPARE(chart.sampledRuns(gone), (Runs { { { 1, -60 } } }));
        rep.wifiStatus()->addNewClients({ client(gone, -61) });
        // After gone returns, its absent sample at x = 1 splits its line into two runs. stays is
        // absent from this third poll, so its run now starts at x = 1.
        QCOMPARE(chart.sampledRuns(gone), (Runs { { { 0, -61 } }, { { 2, -60 } } }));
        QCOMPARE(chart.sampledRuns(stays), (Runs { { { 1, -41 }, { 2, -40 } } }));
        // An unknown address has no runs at all.
        QVERIFY(chart.sampledRuns("aa:bb:cc:dd:ee:ff").isEmpty());
    }

    void highlightFollowsTheSelection()
    {
        APBSRepresentation rep("198.51.100.1", "public", "Station");
        rep.setClientNaming(noNaming());
        APWClientStrengthChartModel chart;
        chart.setApbsRepresentation(&rep);
        auto a = client("00:1b:63:00:00:01", -50);
        auto b = client("00:1b:63:00:00:02", -60);
        rep.wifiStatus()->addNewClients({ a, b });
        const auto dict = rep.wifiStatus()->connectedClientsDict();
        APBSClient *ca = dict.value(a->macAddress()).get();
        APBSClient *cb = dict.value(b->macAddress()).get();
        // The expected styles are built from the colour stored on each client, so the checks
        // follow whatever colour the chart assigned.
        const auto normal = [](APBSClient *c) {
            return APWClientStrengthChartModel::normalLineStyle(c->chartColor());
        };
        const auto highlighted = [](APBSClient *c) {
            return APWClientStrengthChartModel::highlightedLineStyle(c->chartColor());
        };

        chart.markClientAsSelected(ca);
        QCOMPARE(chart.lineStyleOfPlot(ca->macAddress()), highlighted(ca));
        // Selecting a client also moves its plot to the end of the order and gives its highlighted
        // style a 7-3 dash pattern.
        QCOMPARE(chart.plotOrder().last(), ca->macAddress());
        QCOMPARE(chart.lineStyleOfPlot(ca->macAddress()).dashPattern, (QList<double> { 7, 3 }));

        chart.markClientAsSelected(cb);
        // Selecting another client returns the previous one to its normal style, so only one plot
        // is highlighted at a time.
        QCOMPARE(chart.lineStyleOfPlot(ca->macAddress()), normal(ca));
        QCOMPARE(chart.lineStyleOfPlot(cb->macAddress()), highlighted(cb));
        QCOMPARE(chart.plotOrder().last(), cb->macAddress());

        chart.markClientAsSelected(nullptr);
        QCOMPARE(chart.lineStyleOfPlot(cb->macAddress()), normal(cb));
        // A null selection clears the stored address as well as the highlight.
        QVERIFY(chart.selectedClientMAC().isEmpty());
        // Selecting the same client again after a deselection highlights it again.
        chart.markClientAsSelected(cb);
        QCOMPARE(chart.lineStyleOfPlot(cb->macAddress()), highlighted(cb));
        QCOMPARE(chart.selectedClientMAC(), cb->macAddress());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::UserDefaults> m_defaults;
};

QTEST_GUILESS_MAIN(TestAPWChartModels)
#include "TestAPWChartModels.moc"
