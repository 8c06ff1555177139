#pragma once

#include "model/entities/ZQWSAntenna.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QPen>
#include <QPointer>
#include <QWidget>

class QAreaSeries;
class QLineSeries;

// What the two Wi-Fi signal charts share: a chart host filling the view, the x axis running
// from 40 at the left to 0 at the right (the newest measurement at the right edge), a y range,
// dashed white grid lines every 30 along y, and the colour list for plots.
class ZQWSPlotViewBase : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWSPlotViewBase)

public:
    static constexpr int kRecords = 40;

    QChart *graph() const { return m_graph; }
    QChartView *hostView() const { return m_hostView; }

    // Five opaque colours; the fifth repeats the first and is never handed out.
    const QList<QColor> &plotColorsArray();
    // The colours in turn, back to the first after the fourth.
    QColor nextColor();
    static QPen normalPlotLineStyleWithColor(const QColor &color);
    static QPen selectedPlotLineStyleWithColor(const QColor &color);

protected:
    ZQWSPlotViewBase(double yMin, double yMax, QWidget *parent);

    QChart *m_graph;
    QChartView *m_hostView;
    QList<QColor> m_plotColorsArray;
    int m_nextColorIndex = 0;
};

// The signal history of one access point: its newest 40 measurements, signal + 100 over a
// y range of 0 to 80, drawn as a green line with its area filled down to 0. Record i is the
// i-th newest measurement at x = i. A not-seen measurement (-1000 dBm) lies far below the
// range. The chart follows the access point's new measurements.
class ZQWSSignalStrengthPlotView : public ZQWSPlotViewBase
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWSSignalStrengthPlotView)

public:
    static const QString PlotIdentifier; // "I"

    explicit ZQWSSignalStrengthPlotView(QWidget *parent = nullptr);

    ZQWSAntenna *antenna() const { return m_antenna; }
    void setAntenna(ZQWSAntenna *antenna);
    // Reloads the plot from the access point's measurements.
    void update();

    int numberOfRecordsForPlot() const;
    // Field 0 is x, field 1 is y.
    double numberForPlot(int field, int recordIndex) const;
    QList<QPointF> points() const;
    QAreaSeries *plot() const { return m_area; }

private:
    QLineSeries *m_line;
    QAreaSeries *m_area;
    QPointer<ZQWSAntenna> m_antenna;
    QMetaObject::Connection m_observation;
};

// The axes and grid of the signal chart over a y range of -100 to -20 dBm, without a plot.
class ZQWSSignalStrengthOverviewPlotView : public ZQWSPlotViewBase
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWSSignalStrengthOverviewPlotView)

public:
    explicit ZQWSSignalStrengthOverviewPlotView(QWidget *parent = nullptr);

    void update();
    int numberOfRecordsForPlot() const { return kRecords; }
    // x is the index; there are no y values.
    std::optional<double> numberForPlot(int field, int recordIndex) const;
};
