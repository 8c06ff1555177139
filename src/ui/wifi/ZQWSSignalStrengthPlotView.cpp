/*
 * Draws signal history as Qt charts. ZQWSPlotViewBase puts a QChart in a transparent, frameless
 * QChartView with no legend. It has a hidden, reversed x axis from 0 to kRecords, a y axis over
 * the given range with dashed grid lines every 30, and a colour cycle. ZQWSSignalStrengthPlotView
 * follows one antenna: on each change of its scanEntrys it rebuilds a filled line from the sorted
 * entries, moving dBm up by 100 so they fit its 0 to 80 range. ZQWSSignalStrengthOverviewPlotView
 * uses a -100 to -20 range and provides only x values.
 */
#include "ui/wifi/ZQWSSignalStrengthPlotView.h"

#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSScanResultEntry.h"

#include <QAreaSeries>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

const QString ZQWSSignalStrengthPlotView::PlotIdentifier = QStringLiteral("I");

ZQWSPlotViewBase::ZQWSPlotViewBase(double yMin, double yMax, QWidget *parent)
    : QWidget(parent)
    , m_graph(new QChart)
    , m_hostView(new QChartView(m_graph, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_hostView);
    m_hostView->setRenderHint(QPainter::Antialiasing);
    m_hostView->setFrameShape(QFrame::NoFrame);
    // Both the style sheet and the attribute are set so the window shows through behind the chart.
    m_hostView->setStyleSheet(QStringLiteral("background: transparent"));
    m_hostView->setAttribute(Qt::WA_TranslucentBackground);

    m_graph->setBackgroundVisible(false);
    m_graph->setPlotAreaBackgroundVisible(false);
    m_graph->legend()->hide();
    m_graph->layout()->setContentsMargins(0, 0, 0, 0);
    m_graph->setBackgroundRoundness(0);
    // Padding: left 0, top 7, right 8, bottom 0.
    m_graph->setMargins(QMargins(0, 7, 8, 0));

    auto *x = new QValueAxis;
    x->setRange(0, kRecords);
    // Reversed, so record 0 sits at the right end and older indices run to the left.
    x->setReverse(true);
    x->setGridLineVisible(false);
    x->setLabelsVisible(false);
    x->setTickCount(2);
    x->setLinePen(QPen(QColor(255, 255, 255, 90), 1));
    m_graph->addAxis(x, Qt::AlignBottom);

    auto *y = new QValueAxis;
    y->setRange(yMin, yMax);
    y->setTickType(QValueAxis::TicksDynamic);
    // Anchored at yMin every 30: grid lines at 0, 30 and 60 for the 0 to 80 range, and at -100,
    // -70 and -40 for -100 to -20.
    y->setTickAnchor(yMin);
    y->setTickInterval(30);
    QPen grid(QColor::fromRgbF(1, 1, 1, 0.2), 0.75);
    // Qt counts dash lengths in pen widths, so at width 0.75 this gives 5 px dashes and 3 px gaps.
    grid.setDashPattern({ 5 / 0.75, 3 / 0.75 });
    y->setGridLinePen(grid);
    y->setLineVisible(false);
    y->setLabelsVisible(false);
    y->setMinorGridLineVisible(false);
    m_graph->addAxis(y, Qt::AlignLeft);
}

const QList<QColor> &ZQWSPlotViewBase::plotColorsArray()
{
    // Filled on first use; the five entries start and end with the same green.
    if (m_plotColorsArray.isEmpty()) {
        m_plotColorsArray = { QColor::fromRgbF(0.251, 0.502, 0.0),
            QColor::fromRgbF(0.0, 0.502, 1.0), QColor::fromRgbF(0.96, 0.764, 0.044),
            QColor::fromRgbF(0.79, 0.166, 0.044), QColor::fromRgbF(0.251, 0.502, 0.0) };
    }
    return m_plotColorsArray;
}

QColor ZQWSPlotViewBase::nextColor()
{
    const QList<QColor> &colors = plotColorsArray();
    // The index resets once it reaches size - 1, so with five colours the cycle returns entries 0
    // to 3 and starts again.
    if (m_nextColorIndex >= colors.size() - 1)
        m_nextColorIndex = 0;
    return colors.at(m_nextColorIndex++);
}

QPen ZQWSPlotViewBase::normalPlotLineStyleWithColor(const QColor &color)
{
    QPen pen(color, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPen ZQWSPlotViewBase::selectedPlotLineStyleWithColor(const QColor &color)
{
    QPen pen(color, 2.5);
    pen.setJoinStyle(Qt::RoundJoin);
    // Qt counts dashes in pen widths.
    pen.setDashPattern({ 7 / 2.5, 3 / 2.5 });
    return pen;
}

ZQWSSignalStrengthPlotView::ZQWSSignalStrengthPlotView(QWidget *parent)
    : ZQWSPlotViewBase(0, 80, parent)
    , m_line(new QLineSeries(this))
    , m_area(new QAreaSeries(m_line))
{
    setObjectName(QStringLiteral("signalStrenghtPlot"));
    const QColor green = QColor::fromRgbF(0.274, 0.576, 0.223);
    m_area->setName(PlotIdentifier);
    QPen line(green, 2);
    line.setJoinStyle(Qt::RoundJoin);
    m_area->setPen(line);
    QLinearGradient fill(0, 0, 0, 1);
    // In bounding mode, 0 to 1 spans the area's own box, fading from alpha 0.8 at the top to 0.7
    // at the bottom.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = green, bottom = green;
    top.setAlphaF(0.8);
    bottom.setAlphaF(0.7);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    m_area->setBrush(fill);
    m_graph->addSeries(m_area);
    // The area series must be attached to both axes, or its points are not mapped to the plot.
    for (QAbstractAxis *axis : m_graph->axes())
        m_area->attachAxis(axis);
}

void ZQWSSignalStrengthPlotView::setAntenna(ZQWSAntenna *antenna)
{
    // The same antenna keeps its existing observation and drawn points.
    if (m_antenna == antenna)
        return;
    // Disconnected first, so the previous antenna's changes no longer redraw this plot.
    disconnect(m_observation);
    m_antenna = antenna;
    if (antenna) {
        m_observation = connect(antenna, &platform::store::ManagedObject::valueChanged, this,
            [this](const QString &key) {
                // Only a change of the entries list redraws; other keys are ignored.
                if (key == QLatin1String("scanEntrys"))
                    update();
            });
    }
    update();
}

int ZQWSSignalStrengthPlotView::numberOfRecordsForPlot() const
{
    // Capped at kRecords; zero without an antenna.
    return m_antenna ? int(std::min<qsizetype>(m_antenna->scanEntrys().size(), kRecords)) : 0;
}

double ZQWSSignalStrengthPlotView::numberForPlot(int field, int recordIndex) const
{
    // Field 0 is the x value, the record index itself; any other field gives the shifted signal,
    // or 0 when out of range or without an antenna.
    if (field == 0)
        return recordIndex;
    if (!m_antenna)
        return 0;
    const QList<ZQWSScanResultEntry *> entries = m_antenna->sortedScanEntrys();
    if (recordIndex < 0 || recordIndex >= entries.size())
        return 0;
    // Example: -55 dBm plots at 45 on the 0 to 80 axis.
    return double(entries.at(recordIndex)->signalStrength() + 100);
}

void ZQWSSignalStrengthPlotView::update()
{
    QList<QPointF> points;
    if (m_antenna) {
        const QList<ZQWSScanResultEntry *> entries = m_antenna->sortedScanEntrys();
        // Entries past kRecords are dropped, matching the x axis range.
        for (int i = 0; i < entries.size() && i < kRecords; ++i)
            points << QPointF(i, double(entries.at(i)->signalStrength() + 100));
    }
    // replace swaps in the whole point list at once; with no antenna the plot goes empty.
    m_line->replace(points);
}

QList<QPointF> ZQWSSignalStrengthPlotView::points() const
{
    return m_line->points();
}

ZQWSSignalStrengthOverviewPlotView::ZQWSSignalStrengthOverviewPlotView(QWidget *parent)
    : ZQWSPlotViewBase(-100, -20, parent)
{
    setObjectName(QStringLiteral("signalStrengthOverviewPlot"));
}

void ZQWSSignalStrengthOverviewPlotView::update()
{
    // This view holds no series of its own, so updating only repaints the chart.
    m_graph->update();
}

std::optional<double> ZQWSSignalStrengthOverviewPlotView::numberForPlot(
    int field, int recordIndex) const
{
    // Only x values inside 0 to kRecords - 1 exist; every other request gives no value.
    if (field == 0 && recordIndex >= 0 && recordIndex < kRecords)
        return recordIndex;
    return std::nullopt;
}
