/*
 * Checks the Wi-Fi signal widgets against entities built in an in-memory store. The widgets are
 * the needle gauge, the bar icons and list cell, and the signal-history charts. Each test builds
 * antennas through antennaWith and addMeasurement, which stamp entries one second apart from a
 * shared clock. The tests then read the widgets' state, animation values or rendered pixels.
 * Palette tests grab screenshots and measure contrast between sampled regions. Chart tests compare
 * the points derived from the newest measurements. Timed animations are awaited with QTRY_*
 * polling rather than fixed waits.
 */
#include "model/entities/EntityFixture.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResult.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/net/ZQWiFiHelpers.h"
#include "ui/UiTestSupport.h"
#include "ui/wifi/WiFiScanEntryCells.h"
#include "ui/wifi/ZQVoltmeterView.h"
#include "ui/wifi/ZQWSSignalStrengthPlotView.h"
#include "ui/wifi/ZQWiFiBarsView.h"
#include "wifi/WiFiNetworkListModel.h"
#include "wifi/WiFiSignal.h"

#include <cmath>
#include <numbers>

#include <QAreaSeries>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QtTest>

using namespace platform::store;

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Returning false lets every event, paints included, go on to the watched widget, so counting
    // does not change what it draws.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestWiFiSignalViews : public QObject
{
    Q_OBJECT

private slots:
    void gaugeAngles_data();
    void gaugeAngles();
    void gaugeAnimatesFromItsLastRotation();
    void gaugeWithoutAnimationKeepsTheNeedle();
    void gaugeWithoutReadingRests();
    void gaugeFollowsThePalette_data();
    void gaugeFollowsThePalette();
    void barImages();
    void barsRedrawOnlyOnChange();
    void barsFollowThePalette_data();
    void barsFollowThePalette();
    void barsOfANetwork_data();
    void barsOfANetwork();
    void signalChart_data();
    void signalChart();
    void signalChartFollowsOneAntenna();
    void chartAxes();

private:
    // Measurements oldest first, one second apart.
    ZQWSAntenna *antennaWith(
        const QList<qint64> &signalsOldestFirst, std::optional<qint64> noise = std::nullopt);
    // Each call advances m_clock by one second before stamping the entry, so entries on any
    // antenna carry strictly increasing dates in call order.
    void addMeasurement(ZQWSAntenna *antenna, qint64 signal, std::optional<qint64> noise = {});

    EntityFixture m_store;
    // Shared by every antenna a test builds, so measurements added later to any antenna are always
    // newer than all earlier ones.
    QDateTime m_clock = QDateTime(QDate(2026, 12, 13), QTime(4, 0));
};

ZQWSAntenna *TestWiFiSignalViews::antennaWith(
    const QList<qint64> &signalsOldestFirst, std::optional<qint64> noise)
{
    auto *antenna = m_store.ctx->insertNewObject<ZQWSAntenna>();
    for (qint64 signal : signalsOldestFirst)
        addMeasurement(antenna, signal, noise);
    return antenna;
}

void TestWiFiSignalViews::addMeasurement(
    ZQWSAntenna *antenna, qint64 signal, std::optional<qint64> noise)
{
    m_clock = m_clock.addSecs(1);
    auto *entry = m_store.ctx->insertNewObject<ZQWSScanResultEntry>();
    entry->setDate(m_clock);
    entry->setSignalStrength(signal);
    // Only the not-seen signal value is marked kNotSeen; every other value, however weak, counts
    // as measured.
    entry->setResultType(
        signal == ZQWSAntenna::kNoSignal ? ZQWSAntenna::kNotSeen : ZQWSAntenna::kMeasured);
    if (noise)
        entry->setNoiseStrength(*noise);
    antenna->addScanEntrysObject(entry);
}

void TestWiFiSignalViews::gaugeAngles_data()
{
    QTest::addColumn<double>("percent");
    // The rows fit rotation = 90 × (1 − percent / 100), clamped at 0: for example 80 % gives 90 −
    // 72 = 18 degrees.
    QTest::addColumn<double>("rotation");

    QTest::newRow("0 %") << 0.0 << 90.0;
    QTest::newRow("50 %") << 50.0 << 45.0;
    QTest::newRow("100 %") << 100.0 << 0.0;
    QTest::newRow("80 %") << 80.0 << 18.0;
    QTest::newRow("20 %") << 20.0 << 72.0;
    // A not-seen access point's -1000 dBm, as the mode hands it over.
    QTest::newRow("not seen") << double(ZQWiFiHelpers::signalDBIAsPercentage(-1000)) << 90.0;
    // Above 100 % the needle stops at 0 degrees rather than swinging past the full end.
    QTest::newRow("above 100 %") << 250.0 << 0.0;
}

void TestWiFiSignalViews::gaugeAngles()
{
    QFETCH(double, percent);
    QFETCH(double, rotation);

    ZQVoltmeterView gauge;
    gauge.setPointerPosition(percent, true);
    QCOMPARE(gauge.pointerPosition(), percent);
    // currentPointerRotation is the target at once; displayedRotation follows the animation and is
    // polled until it arrives.
    QCOMPARE(gauge.currentPointerRotation(), rotation);
    QTRY_COMPARE(gauge.displayedRotation(), rotation);
}

void TestWiFiSignalViews::gaugeAnimatesFromItsLastRotation()
{
    ZQVoltmeterView gauge;
    gauge.setPointerPosition(80, true);
    QTRY_COMPARE(gauge.displayedRotation(), 18.0);
    gauge.setPointerPosition(20, true);
    const QVariantAnimation *needle = gauge.pointer();
    // The new animation starts from the 18 degrees already shown, not from the rest position, so
    // the needle does not jump back before moving.
    QCOMPARE(needle->startValue().toDouble(), 18.0);
    QCOMPARE(needle->endValue().toDouble(), 72.0);
    QCOMPARE(needle->duration(), 500);
    // Eases out: most of the way is covered in the first half.
    QVERIFY(needle->easingCurve().valueForProgress(0.5) > 0.6);
    QTRY_COMPARE(gauge.displayedRotation(), 72.0);
}

void TestWiFiSignalViews::gaugeWithoutAnimationKeepsTheNeedle()
{
    ZQVoltmeterView gauge;
    gauge.setPointerPosition(50, true);
    QTRY_COMPARE(gauge.displayedRotation(), 45.0);
    // Without animation the position is stored, yet both the target rotation and the drawn needle
    // stay at 45 degrees.
    gauge.setPointerPosition(90, false);
    QCOMPARE(gauge.pointerPosition(), 90.0);
    QCOMPARE(gauge.currentPointerRotation(), 45.0);
    QCOMPARE(gauge.displayedRotation(), 45.0);
}

// A gauge with nothing to show must not read as full signal: its needle rests at the 0 % end
// and no value is written, before the first reading and after one is dropped.
void TestWiFiSignalViews::gaugeWithoutReadingRests()
{
    ZQVoltmeterView gauge;
    gauge.resize(gauge.sizeHint());
    QVERIFY(!gauge.hasReading());
    QCOMPARE(gauge.displayedRotation(), 90.0);
    QCOMPARE(gauge.readingText(), QString());
    // The image of the reading-less gauge, used later to prove that clearing restores exactly this
    // look.
    const QImage empty = gauge.grab().toImage();

    gauge.setPointerPosition(75, true);
    QCOMPARE(gauge.readingText(), QStringLiteral("75 %"));
    // 75 % is 90 × 0.25 = 22.5 degrees.
    QTRY_COMPARE(gauge.displayedRotation(), 22.5);
    QVERIFY(gauge.grab().toImage() != empty);

    gauge.clearReading(true);
    QVERIFY(!gauge.hasReading());
    QCOMPARE(gauge.readingText(), QString());
    // Clearing with animation starts from the 22.5 degrees shown and runs the needle back to the
    // 90-degree rest.
    QCOMPARE(gauge.pointer()->startValue().toDouble(), 22.5);
    QTRY_COMPARE(gauge.displayedRotation(), 90.0);
    QCOMPARE(gauge.grab().toImage(), empty);
}

void TestWiFiSignalViews::gaugeFollowsThePalette_data()
{
    uitest::addPaletteRows();
}

// The gauge follows the palette as the lists do: its plate lies close to the window's ground,
// light in a light window and dark in a dark one, and its labels, ticks, coloured bands and
// needle stand out from the plate under either.
void TestWiFiSignalViews::gaugeFollowsThePalette()
{
    QFETCH(QPalette, palette);
    ZQVoltmeterView gauge;
    gauge.setPalette(palette);
    gauge.resize(gauge.sizeHint());
    gauge.setPointerPosition(25, true);
    // Waits until the needle settles so the screenshot catches it at its final place, not
    // mid-swing.
    QTRY_COMPARE(gauge.displayedRotation(), ZQVoltmeterView::rotationForPercent(25));
    const QImage shot = gauge.grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/wifi-gauge-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));

    // The plate, down its left edge, clear of the dial, the frame and the rounded corners.
    constexpr int plateX = 12;
    const QColor window = palette.color(QPalette::Window);
    // Every row from 8 in from the top to 8 from the bottom must stay within 1.5:1 of the window
    // colour, so the plate tracks the palette along its whole height.
    for (int y = 8; y < shot.height() - 8; ++y) {
        const QColor plate = shot.pixelColor(plateX, y);
        QVERIFY2(ui::contrastRatio(plate, window) <= 1.5,
            qPrintable(QStringLiteral("row %1: %2 in %3")
                           .arg(y)
                           .arg(uitest::describe(plate.rgb()), uitest::describe(window.rgb()))));
    }

    // Where each part is drawn: the dial turns about a pivot 18 points in from the right and 14
    // up from the bottom; labels sit 27 points inside its radius, ticks end 6 inside it, and
    // the bands run 4 inside it.
    const QPointF pivot(shot.width() - 18.0, shot.height() - 14.0);
    // The radius equals twice the pivot's margins, so the dial fits inside the widget whichever
    // dimension is tighter.
    const double radius = std::min(shot.width() - 36.0, shot.height() - 24.0);
    // Maps a percent and a distance from the pivot to a point. At 100 % the rotation is 0 and the
    // offset is straight up. At 0 % it is 90 degrees and the offset points left, so the dial
    // sweeps from left to top.
    const auto at = [&](double percent, double distance) {
        const double turn = ZQVoltmeterView::rotationForPercent(percent) * std::numbers::pi / 180.0;
        return pivot + QPointF(-std::sin(turn), -std::cos(turn)) * distance;
    };
    // Builds a rectangle of odd width and height centred on the rounded point, to tolerate
    // antialiasing and rounding of the drawn parts.
    const auto around = [](QPointF centre, int halfWidth, int halfHeight) {
        return QRect(qRound(centre.x()) - halfWidth, qRound(centre.y()) - halfHeight,
            2 * halfWidth + 1, 2 * halfHeight + 1);
    };
    struct Part
    {
        QString name;
        QRect area;
        double contrast; // what it needs against the plate
    };
    // Text reads at 4.5:1, a mark is made out at 3:1.
    constexpr double textContrast = 4.5;
    constexpr double markContrast = 3.0;
    QList<Part> parts;
    for (const int label : { 0, 50, 100 })
        parts.append({ QStringLiteral("label %1").arg(label), around(at(label, radius - 27), 13, 6),
            textContrast });
    // 0, 50 and 100 carry labels, so ticks are checked only at the other tens.
    for (const int tick : { 10, 20, 30, 40, 60, 70, 80, 90 })
        parts.append({ QStringLiteral("tick %1").arg(tick), around(at(tick, radius - 9.5), 1, 1),
            markContrast });
    for (const auto &[band, percent] :
        { std::pair { "weak", 15 }, std::pair { "fair", 45 }, std::pair { "good", 80 } })
        parts.append({ QStringLiteral("%1 band").arg(QLatin1String(band)),
            around(at(percent, radius - 4), 1, 1), markContrast });
    parts.append({ QStringLiteral("needle"), around(at(25, radius / 2), 1, 1), markContrast });
    for (const Part &part : parts) {
        // The plate is sampled at the part's own row, so each part is judged against the plate
        // right beside it.
        const QColor plate = shot.pixelColor(plateX, part.area.center().y());
        const double contrast = uitest::strongestContrast(shot, part.area, plate);
        QVERIFY2(contrast >= part.contrast,
            qPrintable(QStringLiteral("%1 on %2: %3")
                           .arg(part.name, uitest::describe(plate.rgb()))
                           .arg(contrast)));
    }
}

void TestWiFiSignalViews::barImages()
{
    QList<QImage> images;
    // Counts 0 to 4 must each give a distinct, non-null image; a duplicate would make two
    // strengths look alike.
    for (int count = 0; count <= 4; ++count) {
        const QImage image = ZQWiFiBarsView::imageForBarCount(count);
        QVERIFY(!image.isNull());
        for (const QImage &other : images)
            QVERIFY(image != other);
        images << image;
    }
    QVERIFY(ZQWiFiBarsView::imageForBarCount(5).isNull());
    QVERIFY(ZQWiFiBarsView::imageForBarCount(-1).isNull());

    // A count outside 0 to 4 draws nothing at all.
    for (int count : { -1, 5 }) {
        ZQWiFiBarsView view;
        view.resize(22, 16);
        view.setNumberOfBars(count);
        QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // Rendering into a fully transparent image and comparing it with a second one proves the
        // view paints not a single pixel for an out-of-range count.
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage empty(view.size(), QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(shot, empty);
    }
}

void TestWiFiSignalViews::barsRedrawOnlyOnChange()
{
    ZQWiFiBarsView view;
    view.resize(22, 16);
    view.setNumberOfBars(2);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    PaintCounter counter;
    // Installed after the window is exposed, so the paints of first showing are not counted.
    view.installEventFilter(&counter);

    view.setNumberOfBars(2);
    // Flushes any update the repeated call might have scheduled, so a zero count really means no
    // repaint was queued.
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    view.setNumberOfBars(3);
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(view.numberOfBars(), 3);
}

void TestWiFiSignalViews::barsFollowThePalette_data()
{
    uitest::addPaletteRows({ "plain row", "selected row", "signal in dBm" });
}

// A strong network's bars in the Wi-Fi list are made out on their row under either palette,
// on a plain row and on the selection; shown as a figure instead, its quieter text reads.
void TestWiFiSignalViews::barsFollowThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    // The "signal in dBm" row switches the cell to display mode 0, which shows the value as text
    // instead of bars.
    const bool figure = view == QLatin1String("signal in dBm");
    QStandardItemModel rows;
    for (int i = 0; i < 2; ++i) {
        auto *network = m_store.ctx->insertNewObject<ZQWSNetwork>();
        network->addNewAntenna(antennaWith({ -50 }));
        // A −50 dBm measurement gives the full four bars, so the test checks the strongest and
        // most visible drawing.
        QCOMPARE(wifi::barsForNetwork(network), 4);
        auto *row = new QStandardItem;
        row->setData(QVariant::fromValue<QObject *>(network), WiFiNetworkListModel::NetworkRole);
        rows.appendRow(row);
    }
    QTableView table;
    table.setPalette(palette);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(WiFiScanEntryTableRowView::RowHeight);
    table.horizontalHeader()->setStretchLastSection(true);
    auto *cell = new WiFiScanEntrySignalCell(&table);
    if (figure)
        cell->setDisplayMode(0);
    table.setItemDelegate(cell);
    table.setModel(&rows);
    table.resize(120, 3 * WiFiScanEntryTableRowView::RowHeight);
    if (view == QLatin1String("selected row"))
        table.selectRow(0);
    table.show();
    table.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&table));
    const QImage shot = table.viewport()->grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/wifi-bars-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QLatin1String(", "), "-")
                       .replace(u' ', u'-')));
    const QRect row = table.visualRect(rows.index(0, 0));
    // The row's background is taken 2 pixels in from its left edge, left of the right-aligned
    // content.
    const QColor ground = shot.pixelColor(row.left() + 2, row.center().y());
    // Across the bars just above the row's middle: through the bodies of the two tallest, clear
    // of the shadow at their feet.
    const QRect across(row.right() - 40, row.center().y() - 1, 40, 1);
    const double contrast = uitest::strongestContrast(shot, figure ? row : across, ground);
    QVERIFY2(contrast >= (figure ? ui::kTextContrast : ui::kMarkContrast),
        qPrintable(QStringLiteral("%1 on %2").arg(contrast).arg(uitest::describe(ground.rgb()))));
}

void TestWiFiSignalViews::barsOfANetwork_data()
{
    QTest::addColumn<qint64>("signal");
    QTest::addColumn<int>("noise"); // 0: the driver gave none
    QTest::addColumn<int>("bars");

    // Without a noise reading a floor is assumed: −70 dBm gives 25 dB, which is four bars, and −85
    // dBm gives 10 dB, which is two.
    QTest::newRow("no noise: the assumed floor, 25 dB") << qint64(-70) << 0 << 4;
    QTest::newRow("no noise, weak: 10 dB") << qint64(-85) << 0 << 2;
    // With noise given, the margin is signal minus noise: −86 over −92 is 6 dB and one bar, and
    // −70 over −73 is 3 dB and none.
    QTest::newRow("noise given, 6 dB") << qint64(-86) << -92 << 1;
    QTest::newRow("noise given, 3 dB") << qint64(-70) << -73 << 0;
    QTest::newRow("not seen") << qint64(ZQWSAntenna::kNoSignal) << 0 << 0;
}

void TestWiFiSignalViews::barsOfANetwork()
{
    QFETCH(qint64, signal);
    QFETCH(int, noise);
    QFETCH(int, bars);

    auto *network = m_store.ctx->insertNewObject<ZQWSNetwork>();
    // A network with no antenna shows no bars.
    QCOMPARE(wifi::barsForNetwork(network), 0);
    network->addNewAntenna(
        antennaWith({ -50, signal }, noise ? std::optional<qint64>(noise) : std::nullopt));
    QCOMPARE(wifi::barsForNetwork(network), bars);
}

void TestWiFiSignalViews::signalChart_data()
{
    QTest::addColumn<int>("measurements");
    QTest::addColumn<int>("points");

    QTest::newRow("none") << 0 << 0;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("forty") << 40 << 40;
    QTest::newRow("fifty-five: the newest forty") << 55 << 40;
}

void TestWiFiSignalViews::signalChart()
{
    QFETCH(int, measurements);
    QFETCH(int, points);

    // Signals -10, -11, ... oldest first, so the newest is the weakest.
    QList<qint64> signals_;
    for (int i = 0; i < measurements; ++i)
        signals_ << -10 - i;
    ZQWSSignalStrengthPlotView chart;
    chart.setAntenna(antennaWith(signals_));
    // The chart keeps at most the newest 40 records and drops older ones.
    QCOMPARE(chart.numberOfRecordsForPlot(), points);
    const QList<QPointF> drawn = chart.points();
    QCOMPARE(drawn.size(), points);
    for (int i = 0; i < points; ++i) {
        // Record i is the i-th newest, at x = i (0 at the right edge).
        QCOMPARE(drawn[i].x(), double(i));
        QCOMPARE(drawn[i].y(), double(-10 - (measurements - 1 - i) + 100));
        QCOMPARE(chart.numberForPlot(1, i), drawn[i].y());
    }
}

void TestWiFiSignalViews::signalChartFollowsOneAntenna()
{
    ZQWSAntenna *first = antennaWith({ -70, -60 });
    ZQWSAntenna *second = antennaWith({ -80 });
    ZQWSSignalStrengthPlotView chart;
    chart.setAntenna(first);
    // −60 dBm becomes 40 and −70 becomes 30; the newest is at x = 0.
    QCOMPARE(chart.points(), (QList<QPointF> { { 0, 40 }, { 1, 30 } }));

    // A new measurement reloads the chart; a not-seen one lies far below the range.
    addMeasurement(first, ZQWSAntenna::kNoSignal);
    // The chart picks up the new entry without another setAntenna call. −900 is the not-seen
    // signal shifted by the same 100 and lies far below the 0 to 80 axis.
    QCOMPARE(chart.points(), (QList<QPointF> { { 0, -900 }, { 1, 40 }, { 2, 30 } }));

    chart.setAntenna(second);
    // After switching, entries on the first antenna no longer reach the chart; only the second's
    // −80, drawn at 20, shows.
    addMeasurement(first, -50);
    QCOMPARE(chart.points(), QList<QPointF> { QPointF(0, 20) });
    addMeasurement(second, -60);
    QCOMPARE(chart.points(), (QList<QPointF> { { 0, 40 }, { 1, 20 } }));
}

void TestWiFiSignalViews::chartAxes()
{
    auto range = [](QChart *chart, Qt::Orientation o) {
        // A missing or non-value axis yields zeros, which then fail the comparison instead of
        // crashing on a null pointer.
        auto *axis = qobject_cast<QValueAxis *>(chart->axes(o).value(0));
        return axis ? std::make_tuple(axis->min(), axis->max(), axis->isReverse())
                    : std::make_tuple(0.0, 0.0, false);
    };
    ZQWSSignalStrengthPlotView chart;
    // x runs from 40 at the left to 0 at the right.
    QCOMPARE(range(chart.graph(), Qt::Horizontal), std::make_tuple(0.0, 40.0, true));
    // The 0 to 80 range is the plotted scale of the +100 shift, that is −100 to −20 dBm, the range
    // the overview shows directly in dBm.
    QCOMPARE(range(chart.graph(), Qt::Vertical), std::make_tuple(0.0, 80.0, false));
    QCOMPARE(chart.graph()->series().size(), 1);
    QCOMPARE(chart.plot()->name(), QStringLiteral("I"));

    ZQWSSignalStrengthOverviewPlotView overview;
    QCOMPARE(range(overview.graph(), Qt::Horizontal), std::make_tuple(0.0, 40.0, true));
    QCOMPARE(range(overview.graph(), Qt::Vertical), std::make_tuple(-100.0, -20.0, false));
    QVERIFY(overview.graph()->series().isEmpty());
    QCOMPARE(overview.numberOfRecordsForPlot(), 40);
    // In the overview, field 0 gives the x index itself, so record 39 maps to 39, while field 1
    // holds no value.
    QCOMPARE(overview.numberForPlot(0, 39), std::optional<double>(39));
    QVERIFY(!overview.numberForPlot(1, 3));

    // The colours go round the first four.
    QList<QColor> handedOut;
    for (int i = 0; i < 5; ++i)
        handedOut << chart.nextColor();
    // A fifth request returns the first colour again, so colours repeat every four and match the
    // first four of the palette array.
    QCOMPARE(handedOut.at(4), handedOut.at(0));
    QCOMPARE(handedOut.mid(0, 4), chart.plotColorsArray().mid(0, 4));
}

QTEST_MAIN(TestWiFiSignalViews)
#include "TestWiFiSignalViews.moc"
