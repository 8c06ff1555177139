#pragma once

#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"

#include <functional>
#include <optional>

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

class APBSClient;

// How a chart draws one series: the widgets copy these numbers, tests read them.
struct APWChartLineStyle
{
    double width = 2.0;
    QColor color;
    QList<double> dashPattern; // on, off, ... in points; empty draws a solid line
    bool roundJoins = true;

    bool operator==(const APWChartLineStyle &) const = default;
};

// The grid both kinds of chart draw: 0.75 points, white at 20 %, dashed 5 on 3 off.
APWChartLineStyle apwChartGridLineStyle();

// The black shadow under a chart's series: offset downwards in points, opacity, blur radius.
struct APWChartShadow
{
    double offsetDown = 1.0;
    double opacity = 0.2;
    double radius = 2.0;
};

// Which throughput layout a base-station model gets.
enum class APWTypeViewKind
{
    None, // no throughput charts at all
    Express, // Wi-Fi and LAN charts in the two-box layout
    ExpressInThreeBoxes, // Wi-Fi and LAN charts in the three-box layout; the WAN box stays empty
    TimeCapsule, // Wi-Fi, WAN and LAN charts in the three-box layout
};
APWTypeViewKind apwTypeViewKindForSyAP(qint64 modelCode);

// The numbers of one interface's throughput chart: the in series "I" and the out series "O" as
// percentages of the current maximum, newest interval at x = 0 (the right edge, since the x
// axis runs from 40 down to 0), which series is in front, and the y range.
class APWThroughputChartModel : public QObject
{
    Q_OBJECT

public:
    static inline const QString kInPlot = QStringLiteral("I");
    static inline const QString kOutPlot = QStringLiteral("O");
    static inline const QString kUseGlobalScaleKey = QStringLiteral("pAPWTroughputUseGlobalScale");
    static constexpr double kXRangeLocation = 40.0;
    static constexpr double kXRangeLength = -40.0;
    // The smallest maximum; also the maximum before the history first changes, so the y values
    // never divide by an unset one.
    static constexpr qint64 kMinimumMaximum = 40;

    explicit APWThroughputChartModel(QObject *parent = nullptr);

    // Reads the global-scale switch (kUseGlobalScaleKey) from the settings; off when unset.
    void setUseGlobalScale(std::function<bool()> setting) { m_useGlobalScale = std::move(setting); }
    // Answers the largest speed of all the station's interfaces (kByte/s), when there is one.
    using LargestOfAllInterfaces = std::function<std::optional<qint64>()>;
    void setLargestOfAllInterfaces(LargestOfAllInterfaces provider)
    {
        m_largestOfAll = std::move(provider);
    }

    APBSNetworkInterface *interface() const { return m_interface; }
    // Follows the interface's history from now on, and no longer the previous one's.
    void setInterface(APBSNetworkInterface *interface);

    int numberOfRecords() const;
    // The y value of record index of "I" or "O": the speed as a percentage of the maximum.
    double yValue(const QString &plot, int index) const;
    QList<QPointF> points(const QString &plot) const;

    // Back to front; the last one is drawn in front.
    QStringList plotOrder() const { return m_plotOrder; }
    QString frontmostPlot() const { return m_plotOrder.last(); }
    qint64 currentMaxYValue() const { return m_currentMaxYValue; }
    double yRangeLocation() const { return 0.0; }
    double yRangeLength() const { return m_yRangeLength; }
    qint32 currentScale() const { return m_currentScale; }

    static QColor seriesColor(const QString &plot);
    static APWChartLineStyle seriesLineStyle(const QString &plot);
    static constexpr APWChartShadow kSeriesShadow { 1.0, 0.2, 2.0 };

    // What a change of the history does: front series, scale, reload.
    void historyChanged();

signals:
    // The order of the series changed: the widget removes the back one and adds it again.
    void plotOrderChanged();
    // The values or the y range changed.
    void reloaded();

private:
    void adjustFrontmostGraphIfNeeded();
    void adjustGraphScaleIfNeccessary();

    QPointer<APBSNetworkInterface> m_interface;
    QMetaObject::Connection m_observation;
    std::function<bool()> m_useGlobalScale;
    LargestOfAllInterfaces m_largestOfAll;
    QStringList m_plotOrder { kInPlot, kOutPlot };
    qint64 m_currentMaxYValue = kMinimumMaximum;
    double m_yRangeLength = 100.0;
    qint32 m_currentScale = 0;
};

// The numbers of the client-signal chart: one series per client ever seen under a model, in
// its palette colour, the selected client's dashed and in front.
class APWClientStrengthChartModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kNumberOfRecords = 50;
    static constexpr double kXRangeLocation = 45.0;
    static constexpr double kXRangeLength = -45.0;
    static constexpr double kYRangeLocation = -100.0;
    static constexpr double kYRangeLength = 80.0;
    // The y value of a plot whose client is no longer known.
    static constexpr double kUnknownClient = -200.0;
    // The strength of a sample in which the client was not associated.
    static constexpr int kNotAssociated = -200;

    explicit APWClientStrengthChartModel(QObject *parent = nullptr);

    // Key ("1_red" ...) -> colour.
    static const QMap<QString, QColor> &palette();

    APBSRepresentation *apbsRepresentation() const { return m_representation; }
    // A new model starts afresh: no plots, no colours handed out, nothing highlighted.
    void setApbsRepresentation(APBSRepresentation *representation);

    // Plots for clients without one; plots of clients that left stay.
    void checkForNewDevices();
    // The next palette key to hand out, counted as handed out.
    QString nextColor();

    // Back to front, by client hardware address.
    QStringList plotOrder() const { return m_plotOrder; }
    bool hasPlot(const QString &mac) const { return m_plots.contains(mac); }
    QString colorKeyOfPlot(const QString &mac) const { return m_plots.value(mac).colorKey; }
    APWChartLineStyle lineStyleOfPlot(const QString &mac) const { return m_plots.value(mac).style; }
    QMap<QString, int> assignedColors() const { return m_assignedColors; }
    QString selectedClientMAC() const { return m_selectedClientMAC; }

    int numberOfRecords() const { return kNumberOfRecords; }
    double yValue(const QString &mac, int index) const;
    QList<QPointF> points(const QString &mac) const;
    // What a client's line is drawn through: the runs of samples in which it was associated,
    // newest first, each newest at its smallest x. Samples marking it absent (-200, also the
    // history a new client starts with), records without a sample and a client no longer
    // known lie outside the range; joined to the line they would draw strokes from the floor
    // to its first sample and down again wherever it was away.
    QList<QList<QPointF>> sampledRuns(const QString &mac) const;

    // Highlights the client's plot and brings it to the front; nullptr removes the highlight.
    void markClientAsSelected(const APBSClient *client);

    static constexpr APWChartShadow kPlotShadow { 1.0, 0.6, 4.0 };
    static APWChartLineStyle normalLineStyle(const QColor &color);
    static APWChartLineStyle highlightedLineStyle(const QColor &color);

signals:
    // Plots were added, removed or reordered: the widget rebuilds its series.
    void plotsChanged();
    // A plot's style changed.
    void plotStyleChanged(const QString &mac);
    void reloaded();

private:
    struct Plot
    {
        QString colorKey;
        QColor color;
        APWChartLineStyle style;
    };
    APBSClient *clientForMAC(const QString &mac) const;
    void bringToFront(const QString &mac);
    // Observes the model's current Wi-Fi status (the model drops it at stop and makes another).
    void followWiFiStatus();

    QPointer<APBSRepresentation> m_representation;
    QPointer<APBSWiFiStatus> m_wifiStatus;
    QMetaObject::Connection m_observation;
    QMetaObject::Connection m_statusReplaced;
    QHash<QString, Plot> m_plots;
    QStringList m_plotOrder;
    QMap<QString, int> m_assignedColors;
    QString m_selectedClientMAC;
};
