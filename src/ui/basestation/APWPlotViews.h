#pragma once

#include "basestation/APWChartModels.h"

#include <QChart>
#include <QChartView>
#include <QHash>
#include <QLabel>
#include <QPen>
#include <QPointer>
#include <QWidget>

class QAreaSeries;
class QLineSeries;
class APBSNetworkInterface;
class APBSRepresentation;
class APBSClient;

// The pen of a chart line style (Qt counts dashes in pen widths).
QPen apwPenForLineStyle(const APWChartLineStyle &style);

class APWThroughputPlotViewDelegate
{
public:
    virtual ~APWThroughputPlotViewDelegate() = default;
    virtual std::optional<qint64> largestTroughputOfAllInterfaces() { return std::nullopt; }
};

// One interface's throughput: the in series "I" and the out series "O" as lines with their
// areas filled down to 0, the newest interval at the right edge, the smaller total in front.
class APWThroughputPlotView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWThroughputPlotView)

public:
    explicit APWThroughputPlotView(QWidget *parent = nullptr);
    ~APWThroughputPlotView() override;

    APBSNetworkInterface *interface() const { return m_model.interface(); }
    void setInterface(APBSNetworkInterface *interface);
    // Not owned; cleared by its owner before it goes.
    void setDelegate(APWThroughputPlotViewDelegate *delegate) { m_delegate = delegate; }
    APWThroughputPlotViewDelegate *delegate() const { return m_delegate; }

    const APWThroughputChartModel &chartModel() const { return m_model; }
    QChart *graph() const { return m_graph; }
    // The area series of "I" or "O": the fill only.
    QAreaSeries *plot(const QString &identifier) const;
    // The line over that area.
    QLineSeries *line(const QString &identifier) const;
    // The series identifiers in the chart's drawing order, back to front.
    QStringList drawnOrder() const;
    void update();

private:
    struct Plot
    {
        QAreaSeries *area = nullptr;
        QLineSeries *line = nullptr;
    };
    Plot makePlot(const QString &identifier);
    void reorder();

    APWThroughputChartModel m_model;
    APWThroughputPlotViewDelegate *m_delegate = nullptr;
    QChart *m_graph;
    QChartView *m_hostView;
    QHash<QString, Plot> m_plots;
};

// The octets counted on an interface: "In: …" and "Out: …" at the right of the chart's top.
class APWThroughputPlotViewLegend : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWThroughputPlotViewLegend)

public:
    explicit APWThroughputPlotViewLegend(QWidget *parent = nullptr);

    APBSNetworkInterface *interface() const { return m_interface; }
    void setInterface(APBSNetworkInterface *interface);
    QLabel *inLabel() const { return m_in; }
    QLabel *outLabel() const { return m_out; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // "Out" at the right end, 10 points in, and "In" just left of it, each as wide as its text.
    void placeLabels();

    QPointer<APBSNetworkInterface> m_interface;
    QMetaObject::Connection m_observation;
    QLabel *m_in;
    QLabel *m_out;
};

// The signal of every client of a station over its last 50 polls, one line per client ever
// seen, in its palette colour; the selected client's line is dashed and in front.
class APWWiFiClientStrengthPlotView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWWiFiClientStrengthPlotView)

public:
    explicit APWWiFiClientStrengthPlotView(QWidget *parent = nullptr);

    APBSRepresentation *apbsRepresentation() const { return m_model.apbsRepresentation(); }
    void setApbsRepresentation(APBSRepresentation *representation);
    void markClientAsSelected(const APBSClient *client) { m_model.markClientAsSelected(client); }
    void update();

    const APWClientStrengthChartModel &chartModel() const { return m_model; }
    QChart *graph() const { return m_graph; }
    // The series of the client's newest run of samples (empty while it has none).
    QLineSeries *plot(const QString &mac) const { return m_plots.value(mac).value(0); }
    // One series per run of samples, newest first: the line breaks where the client was away.
    QList<QLineSeries *> plotRuns(const QString &mac) const { return m_plots.value(mac); }
    // Client addresses in drawing order, back to front.
    QStringList drawnOrder() const;

private:
    void rebuild();
    void restyle(const QString &mac);

    APWClientStrengthChartModel m_model;
    QChart *m_graph;
    QChartView *m_hostView;
    QHash<QString, QList<QLineSeries *>> m_plots;
};
