#include "ui/basestation/APWPlotViews.h"

#include "basestation/APBSClient.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/ZQShortStringWithUnitForBytesValueTransformer.h"
#include "platform/UserDefaults.h"

#include <algorithm>

#include <QAreaSeries>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

QPen apwPenForLineStyle(const APWChartLineStyle &style)
{
    QPen pen(style.color, style.width);
    pen.setJoinStyle(style.roundJoins ? Qt::RoundJoin : Qt::MiterJoin);
    if (!style.dashPattern.isEmpty()) {
        QList<qreal> dashes;
        for (double d : style.dashPattern)
            dashes << d / style.width;
        pen.setDashPattern(dashes);
    }
    return pen;
}

namespace {

// A chart host filling the view; margins are the graph's padding (left, top, right, bottom).
// The chart has no shadow per series: one shadow under the whole graph gives each series
// its own (all series of a chart share the same shadow), and the faint grid's is too faint
// to see.
QChartView *hostChart(
    QWidget *view, QChart *graph, const QMargins &padding, const APWChartShadow &shadow)
{
    auto *host = new QChartView(graph, view);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host);
    host->setRenderHint(QPainter::Antialiasing);
    host->setFrameShape(QFrame::NoFrame);
    host->setStyleSheet(QStringLiteral("background: transparent"));
    host->setAttribute(Qt::WA_TranslucentBackground);
    graph->setBackgroundVisible(false);
    graph->setPlotAreaBackgroundVisible(false);
    graph->legend()->hide();
    graph->layout()->setContentsMargins(0, 0, 0, 0);
    graph->setBackgroundRoundness(0);
    graph->setMargins(padding);
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setColor(QColor::fromRgbF(0, 0, 0, float(shadow.opacity)));
    effect->setOffset(0, shadow.offsetDown);
    effect->setBlurRadius(shadow.radius);
    graph->setGraphicsEffect(effect);
    return host;
}

// x from location to location + length (a negative length runs right to left), no grid;
// y with dashed grid lines every yInterval from yAnchor.
void addAxes(QChart *graph, double xLocation, double xLength, double yMin, double yMax,
    double yAnchor, double yInterval)
{
    auto *x = new QValueAxis;
    x->setRange(std::min(xLocation, xLocation + xLength), std::max(xLocation, xLocation + xLength));
    x->setReverse(xLength < 0);
    x->setGridLineVisible(false);
    x->setMinorGridLineVisible(false);
    x->setLabelsVisible(false);
    x->setTickCount(2);
    x->setLineVisible(false);
    graph->addAxis(x, Qt::AlignBottom);

    auto *y = new QValueAxis;
    y->setRange(yMin, yMax);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(yAnchor);
    y->setTickInterval(yInterval);
    y->setGridLinePen(apwPenForLineStyle(apwChartGridLineStyle()));
    y->setLineVisible(false);
    y->setLabelsVisible(false);
    y->setMinorGridLineVisible(false);
    graph->addAxis(y, Qt::AlignLeft);
}

void attach(QChart *graph, QAbstractSeries *series)
{
    graph->addSeries(series);
    for (QAbstractAxis *axis : graph->axes())
        series->attachAxis(axis);
}

} // namespace

// ---- throughput ----

APWThroughputPlotView::APWThroughputPlotView(QWidget *parent)
    : QWidget(parent)
    , m_graph(new QChart)
{
    m_hostView
        = hostChart(this, m_graph, QMargins(6, 7, 7, 8), APWThroughputChartModel::kSeriesShadow);
    addAxes(m_graph, APWThroughputChartModel::kXRangeLocation,
        APWThroughputChartModel::kXRangeLength, 0.0, 100.0, 0.0, 26.0);
    m_model.setUseGlobalScale([] {
        return platform::UserDefaults::standard().boolValue(
            APWThroughputChartModel::kUseGlobalScaleKey);
    });
    m_model.setLargestOfAllInterfaces([this]() -> std::optional<qint64> {
        return m_delegate ? m_delegate->largestTroughputOfAllInterfaces() : std::nullopt;
    });
    for (const QString &id : m_model.plotOrder())
        m_plots.insert(id, makePlot(id));
    connect(&m_model, &APWThroughputChartModel::plotOrderChanged, this,
        &APWThroughputPlotView::reorder);
    connect(&m_model, &APWThroughputChartModel::reloaded, this, &APWThroughputPlotView::update);
    update();
}

APWThroughputPlotView::~APWThroughputPlotView()
{
    m_model.setInterface(nullptr);
    m_delegate = nullptr;
}

APWThroughputPlotView::Plot APWThroughputPlotView::makePlot(const QString &identifier)
{
    // The area is only filled: its outline would also run down the sides to 0, a vertical
    // stroke where the history begins. The line is a series of its own over it.
    auto *upper = new QLineSeries;
    auto *area = new QAreaSeries(upper);
    upper->setParent(area);
    area->setName(identifier);
    area->setPen(Qt::NoPen);
    const APWChartLineStyle style = APWThroughputChartModel::seriesLineStyle(identifier);
    // The fill fades from 80 % to 70 % of the series colour towards the bottom.
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = style.color;
    top.setAlphaF(0.8f);
    QColor bottom = style.color;
    bottom.setAlphaF(0.7f);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    area->setBrush(fill);
    attach(m_graph, area);
    auto *line = new QLineSeries;
    line->setName(identifier);
    line->setPen(apwPenForLineStyle(style));
    attach(m_graph, line);
    const QList<QPointF> points = m_model.points(identifier);
    area->upperSeries()->replace(points);
    line->replace(points);
    return Plot { area, line };
}

void APWThroughputPlotView::reorder()
{
    // Series are drawn in the order they were added: the back one goes and comes again.
    const QString front = m_model.frontmostPlot();
    const Plot old = m_plots.take(front);
    for (QAbstractSeries *series :
        { static_cast<QAbstractSeries *>(old.area), static_cast<QAbstractSeries *>(old.line) }) {
        if (series) {
            m_graph->removeSeries(series);
            delete series;
        }
    }
    m_plots.insert(front, makePlot(front));
}

QAreaSeries *APWThroughputPlotView::plot(const QString &identifier) const
{
    return m_plots.value(identifier).area;
}

QLineSeries *APWThroughputPlotView::line(const QString &identifier) const
{
    return m_plots.value(identifier).line;
}

QStringList APWThroughputPlotView::drawnOrder() const
{
    QStringList order;
    for (QAbstractSeries *s : m_graph->series()) {
        if (s->type() == QAbstractSeries::SeriesTypeLine)
            order << s->name();
    }
    return order;
}

void APWThroughputPlotView::setInterface(APBSNetworkInterface *interface)
{
    m_model.setInterface(interface);
}

void APWThroughputPlotView::update()
{
    if (auto *y = qobject_cast<QValueAxis *>(m_graph->axes(Qt::Vertical).value(0)))
        y->setRange(m_model.yRangeLocation(), m_model.yRangeLocation() + m_model.yRangeLength());
    for (auto it = m_plots.cbegin(); it != m_plots.cend(); ++it) {
        const QList<QPointF> points = m_model.points(it.key());
        it.value().area->upperSeries()->replace(points);
        it.value().line->replace(points);
    }
    QWidget::update();
}

// ---- legend ----

APWThroughputPlotViewLegend::APWThroughputPlotViewLegend(QWidget *parent)
    : QWidget(parent)
    , m_in(new QLabel(this))
    , m_out(new QLabel(this))
{
    // The totals keep the window's text colour: the shadow colour they took was a mid grey in a
    // light window and black in a dark one, where they vanished.
    for (QLabel *label : { m_in, m_out }) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    QFont inFont(QStringLiteral("Lucida Grande"), 11);
    QFont outFont(QStringLiteral("Lucida Grande"), 10);
    m_in->setFont(inFont);
    m_out->setFont(outFont);
    refresh();
}

void APWThroughputPlotViewLegend::setInterface(APBSNetworkInterface *interface)
{
    QObject::disconnect(m_observation);
    m_interface = interface;
    if (interface) {
        m_observation = connect(interface, &APBSNetworkInterface::calculatedSpeedArrayChanged, this,
            &APWThroughputPlotViewLegend::refresh);
    }
    refresh();
}

void APWThroughputPlotViewLegend::refresh()
{
    const qint64 in = m_interface ? m_interface->sumInOctets() : 0;
    const qint64 out = m_interface ? m_interface->sumOutOctets() : 0;
    m_in->setText(QStringLiteral("In: %1").arg(
        ZQShortStringWithUnitForBytesValueTransformer::transformedValue(in)));
    m_out->setText(QStringLiteral("Out: %1").arg(
        ZQShortStringWithUnitForBytesValueTransformer::transformedValue(out)));
    placeLabels();
}

void APWThroughputPlotViewLegend::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void APWThroughputPlotViewLegend::placeLabels()
{
    // Each label is at least 100 points wide, so short totals keep their places, and wider
    // when its text needs it: past 100 MB a fixed width cut the texts' beginnings off. The
    // right-aligned texts keep 10 points free before them, so "In" never runs into "Out".
    const auto widthFor
        = [](const QLabel *label) { return std::max(100, label->sizeHint().width() + 10); };
    const int outWidth = widthFor(m_out);
    const int inWidth = widthFor(m_in);
    m_out->setGeometry(width() - 10 - outWidth, 0, outWidth, 20);
    m_in->setGeometry(m_out->x() - inWidth, 0, inWidth, 20);
}

// ---- client signal ----

APWWiFiClientStrengthPlotView::APWWiFiClientStrengthPlotView(QWidget *parent)
    : QWidget(parent)
    , m_graph(new QChart)
{
    m_hostView
        = hostChart(this, m_graph, QMargins(6, 7, 9, 7), APWClientStrengthChartModel::kPlotShadow);
    addAxes(m_graph, APWClientStrengthChartModel::kXRangeLocation,
        APWClientStrengthChartModel::kXRangeLength, APWClientStrengthChartModel::kYRangeLocation,
        APWClientStrengthChartModel::kYRangeLocation + APWClientStrengthChartModel::kYRangeLength,
        -100.0, 30.0);
    connect(&m_model, &APWClientStrengthChartModel::plotsChanged, this,
        &APWWiFiClientStrengthPlotView::rebuild);
    connect(&m_model, &APWClientStrengthChartModel::plotStyleChanged, this,
        &APWWiFiClientStrengthPlotView::restyle);
    connect(&m_model, &APWClientStrengthChartModel::reloaded, this,
        &APWWiFiClientStrengthPlotView::update);
}

void APWWiFiClientStrengthPlotView::setApbsRepresentation(APBSRepresentation *representation)
{
    m_model.setApbsRepresentation(representation);
}

void APWWiFiClientStrengthPlotView::rebuild()
{
    const QStringList order = m_model.plotOrder();
    // Gone plots (a new model) leave; the rest are added again in the model's order, so the
    // last one is drawn in front.
    for (auto it = m_plots.begin(); it != m_plots.end();) {
        for (QLineSeries *series : std::as_const(it.value()))
            m_graph->removeSeries(series);
        if (!order.contains(it.key())) {
            qDeleteAll(it.value());
            it = m_plots.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &mac : order) {
        QList<QLineSeries *> &series = m_plots[mac];
        const QList<QList<QPointF>> runs = m_model.sampledRuns(mac);
        // A plot without samples keeps one empty series, so it keeps its place.
        const qsizetype wanted = std::max<qsizetype>(1, runs.size());
        while (series.size() < wanted) {
            series.append(new QLineSeries);
            series.last()->setName(mac);
        }
        while (series.size() > wanted)
            delete series.takeLast();
        const QPen pen = apwPenForLineStyle(m_model.lineStyleOfPlot(mac));
        for (qsizetype i = 0; i < series.size(); ++i) {
            attach(m_graph, series[i]);
            series[i]->setPen(pen);
            series[i]->replace(runs.value(i));
        }
    }
}

void APWWiFiClientStrengthPlotView::restyle(const QString &mac)
{
    const QPen pen = apwPenForLineStyle(m_model.lineStyleOfPlot(mac));
    for (QLineSeries *series : m_plots.value(mac))
        series->setPen(pen);
}

void APWWiFiClientStrengthPlotView::update()
{
    QHash<QString, QList<QList<QPointF>>> runs;
    bool sameRuns = true;
    for (auto it = m_plots.cbegin(); it != m_plots.cend(); ++it) {
        runs.insert(it.key(), m_model.sampledRuns(it.key()));
        sameRuns
            = sameRuns && it.value().size() == std::max<qsizetype>(1, runs.value(it.key()).size());
    }
    if (!sameRuns) {
        // A client left or came back: its line broke or a new piece began.
        rebuild();
    } else {
        for (auto it = m_plots.cbegin(); it != m_plots.cend(); ++it) {
            const QList<QList<QPointF>> &clientRuns = runs[it.key()];
            for (qsizetype i = 0; i < it.value().size(); ++i)
                it.value().at(i)->replace(clientRuns.value(i));
        }
    }
    QWidget::update();
}

QStringList APWWiFiClientStrengthPlotView::drawnOrder() const
{
    // A client's runs are added one after the other.
    QStringList order;
    for (QAbstractSeries *s : m_graph->series()) {
        if (order.isEmpty() || order.last() != s->name())
            order << s->name();
    }
    return order;
}
