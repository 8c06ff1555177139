/*
 * Turns a base station's recorded history into numbers for two kinds of chart, and leaves the
 * drawing to the widgets. The throughput model follows one network interface. On each history
 * change it picks which of the in and out series goes in front, recomputes the y maximum and
 * scale, and then emits reloaded so the widget re-reads the points. The client-strength model
 * follows a representation and whichever Wi-Fi status that representation currently holds. It
 * gives each newly seen client a plot and a palette colour, which last until the representation
 * changes.
 */
#include "basestation/APWChartModels.h"

#include "basestation/APBSClient.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"

#include <algorithm>
#include <limits>

APWChartLineStyle apwChartGridLineStyle()
{
    QColor white(Qt::white);
    white.setAlphaF(0.2f);
    return APWChartLineStyle { 0.75, white, { 5.0, 3.0 }, false };
}

APWTypeViewKind apwTypeViewKindForSyAP(qint64 modelCode)
{
    // Codes 102 and 107 share the two-box layout; any code not listed here, including an unknown
    // one, gets the full three-chart layout.
    switch (modelCode) {
    case 102:
    case 107:
        return APWTypeViewKind::Express;
    case 115:
        return APWTypeViewKind::ExpressInThreeBoxes;
    case 119:
        return APWTypeViewKind::None;
    default:
        return APWTypeViewKind::TimeCapsule;
    }
}

// ---- throughput ----

APWThroughputChartModel::APWThroughputChartModel(QObject *parent)
    : QObject(parent)
{ }

void APWThroughputChartModel::setInterface(APBSNetworkInterface *interface)
{
    if (m_interface == interface)
        return;
    // The old connection goes first, so a history change on the previous interface no longer
    // reaches this chart.
    QObject::disconnect(m_observation);
    m_interface = interface;
    if (interface) {
        m_observation = connect(interface, &APBSNetworkInterface::calculatedSpeedArrayChanged, this,
            &APWThroughputChartModel::historyChanged);
    }
    // This only reloads: the maximum, scale and front series keep their values until the next
    // historyChanged.
    emit reloaded();
}

int APWThroughputChartModel::numberOfRecords() const
{
    return m_interface ? int(m_interface->calculatedSpeedArray().size()) : 0;
}

double APWThroughputChartModel::yValue(const QString &plot, int index) const
{
    // An index out of range, or a missing or deleted interface, gives 0.
    if (!m_interface || index < 0 || index >= numberOfRecords())
        return 0.0;
    const auto &interval = m_interface->calculatedSpeedArray().at(index);
    const qint64 speed = plot == kInPlot ? interval->inSpeed : interval->outSpeed;
    // The maximum is never below kMinimumMaximum, so this never divides by zero.
    return float(double(speed) / (double(m_currentMaxYValue) / 100.0));
}

QList<QPointF> APWThroughputChartModel::points(const QString &plot) const
{
    QList<QPointF> out;
    const int n = numberOfRecords();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(QPointF(i, yValue(plot, i)));
    return out;
}

QColor APWThroughputChartModel::seriesColor(const QString &plot)
{
    return plot == kInPlot ? QColor::fromRgbF(0.274f, 0.576f, 0.223f, 1.0f)
                           : QColor::fromRgbF(0.429f, 0.124f, 0.131f, 1.0f);
}

APWChartLineStyle APWThroughputChartModel::seriesLineStyle(const QString &plot)
{
    return APWChartLineStyle { 2.0, seriesColor(plot), {}, true };
}

void APWThroughputChartModel::historyChanged()
{
    // The front series and the scale must both be set before reloaded, because the widget answers
    // reloaded by reading the new values.
    adjustFrontmostGraphIfNeeded();
    adjustGraphScaleIfNeccessary();
    emit reloaded();
}

void APWThroughputChartModel::adjustFrontmostGraphIfNeeded()
{
    if (!m_interface)
        return;
    const qint64 totalIn = m_interface->totalInSpeedOfAllSnapshots();
    const qint64 totalOut = m_interface->totalOutSpeedOfAllSnapshots();
    // m_plotOrder starts with both names, and each change removes one and appends one, so it
    // always holds two.
    const QString backmost = m_plotOrder.first();
    // The smaller series goes in front so the larger one's area does not hide it.
    QString wanted;
    if (totalIn <= totalOut && backmost != kOutPlot)
        wanted = kInPlot;
    else if (totalIn > totalOut && backmost != kInPlot)
        wanted = kOutPlot;
    if (wanted.isEmpty())
        return;
    m_plotOrder.removeFirst();
    m_plotOrder.append(wanted);
    emit plotOrderChanged();
}

void APWThroughputChartModel::adjustGraphScaleIfNeccessary()
{
    qint64 largest = 0;
    bool fromAll = false;
    // The global maximum is used only when the switch exists and returns true and the provider
    // answers a value. Otherwise the interface's largest snapshot is used, and with neither the
    // largest stays 0.
    if (m_useGlobalScale && m_useGlobalScale() && m_largestOfAll) {
        if (const auto all = m_largestOfAll()) {
            largest = *all;
            fromAll = true;
        }
    }
    if (!fromAll && m_interface) {
        if (const auto snap = m_interface->largestSpeedSnapshot())
            largest = snap->largestValue();
    }
    // For example, a largest of 5000 gives a maximum of 5000 and a scale of 10240, the first step
    // above it; a largest of 10 becomes 40 with scale 100.
    m_currentMaxYValue = std::max(largest, kMinimumMaximum);
    m_yRangeLength = 120.0;
    // At 122880 or more no step is larger, so m_currentScale keeps its earlier value.
    if (m_currentMaxYValue < 122880) {
        for (const qint32 step : { 100, 1024, 10240, 122880 }) {
            if (step > m_currentMaxYValue) {
                m_currentScale = step;
                break;
            }
        }
    }
}

// ---- client signal ----

APWClientStrengthChartModel::APWClientStrengthChartModel(QObject *parent)
    : QObject(parent)
{ }

const QMap<QString, QColor> &APWClientStrengthChartModel::palette()
{
    // Built on the first call and shared by every instance; QMap keeps the keys sorted, which
    // nextColor relies on.
    static const QMap<QString, QColor> colours {
        { QStringLiteral("1_red"), QColor::fromRgbF(0.79f, 0.166f, 0.044f, 1.0f) },
        { QStringLiteral("2_yellow"), QColor::fromRgbF(0.96f, 0.764f, 0.044f, 1.0f) },
        { QStringLiteral("3_green"), QColor::fromRgbF(0.251f, 0.502f, 0.0f, 1.0f) },
        { QStringLiteral("4_blue"), QColor::fromRgbF(0.0f, 0.502f, 1.0f, 1.0f) },
    };
    return colours;
}

APWChartLineStyle APWClientStrengthChartModel::normalLineStyle(const QColor &color)
{
    return APWChartLineStyle { 2.0, color, {}, true };
}

APWChartLineStyle APWClientStrengthChartModel::highlightedLineStyle(const QColor &color)
{
    return APWChartLineStyle { 2.5, color, { 7.0, 3.0 }, true };
}

void APWClientStrengthChartModel::setApbsRepresentation(APBSRepresentation *representation)
{
    if (m_representation == representation)
        return;
    // Both connections are dropped before the state is cleared, so neither the old representation
    // nor its status can add plots to the emptied maps.
    QObject::disconnect(m_observation);
    m_representation = representation;
    m_plots.clear();
    m_plotOrder.clear();
    m_assignedColors.clear();
    m_selectedClientMAC.clear();
    QObject::disconnect(m_statusReplaced);
    if (representation) {
        m_statusReplaced = connect(representation, &APBSRepresentation::wifiStatusChanged, this,
            &APWClientStrengthChartModel::followWiFiStatus);
    }
    // The widget first sees no plots, then a second plotsChanged if followWiFiStatus adds any.
    emit plotsChanged();
    followWiFiStatus();
}

void APWClientStrengthChartModel::followWiFiStatus()
{
    QObject::disconnect(m_observation);
    // This runs both for a new representation and whenever it replaces its status; plots already
    // made persist across the swap.
    m_wifiStatus = m_representation ? m_representation->wifiStatus() : nullptr;
    if (m_wifiStatus) {
        m_observation = connect(m_wifiStatus, &APBSWiFiStatus::connectedClientsChanged, this,
            &APWClientStrengthChartModel::checkForNewDevices);
    }
    checkForNewDevices();
}

QString APWClientStrengthChartModel::nextColor()
{
    // Keys are compared as text: "1_red" < "2_yellow" < ...
    const QStringList keys = palette().keys();
    QString chosen;
    for (const QString &key : keys) {
        if (!m_assignedColors.contains(key)) {
            chosen = key;
            break;
        }
    }
    // When all four keys are taken, the least-used key is chosen, and ties go to the earliest key
    // because the test is strict. For example, with four clients at count 1, the fifth client gets
    // 1_red and the sixth gets 2_yellow.
    if (chosen.isEmpty()) {
        int least = std::numeric_limits<int>::max();
        for (auto it = m_assignedColors.cbegin(); it != m_assignedColors.cend(); ++it) {
            if (it.value() < least) {
                least = it.value();
                chosen = it.key();
            }
        }
    }
    // The count is raised here, so every call hands out a key.
    m_assignedColors[chosen] += 1;
    return chosen;
}

void APWClientStrengthChartModel::checkForNewDevices()
{
    if (m_wifiStatus) {
        bool added = false;
        for (const APBSClientRef &client : m_wifiStatus->connectedClients()) {
            const QString mac = client->macAddress();
            // A MAC that already has a plot keeps it; only the client object's stored colour is
            // synchronised.
            if (const auto plot = m_plots.constFind(mac); plot != m_plots.cend()) {
                // A client seen again under a new status (after a restart) is a new record:
                // it takes the colour its plot already has.
                if (client->chartColor() != plot->color)
                    client->setChartColor(plot->color);
                continue;
            }
            const QString key = nextColor();
            const QColor colour = palette().value(key);
            m_plots.insert(mac, Plot { key, colour, normalLineStyle(colour) });
            m_plotOrder.append(mac);
            client->setChartColor(colour);
            added = true;
        }
        // plotsChanged is emitted only when a plot was added, but reloaded is emitted on every
        // call, even without a status.
        if (added)
            emit plotsChanged();
    }
    emit reloaded();
}

APBSClient *APWClientStrengthChartModel::clientForMAC(const QString &mac) const
{
    if (!m_wifiStatus)
        return nullptr;
    // Only connected clients are found, so a client that left gives null although its plot
    // remains.
    const auto client = m_wifiStatus->connectedClientsDict().value(mac);
    return client.get();
}

double APWClientStrengthChartModel::yValue(const QString &mac, int index) const
{
    const APBSClient *client = clientForMAC(mac);
    // A known client with no sample at this index gives 0.
    if (!client)
        return kUnknownClient;
    const auto sample = client->strengthSnapshotForIndex(index);
    return sample ? double(sample->strength) : 0.0;
}

QList<QPointF> APWClientStrengthChartModel::points(const QString &mac) const
{
    QList<QPointF> out;
    out.reserve(kNumberOfRecords);
    for (int i = 0; i < kNumberOfRecords; ++i)
        out.append(QPointF(i, yValue(mac, i)));
    return out;
}

QList<QList<QPointF>> APWClientStrengthChartModel::sampledRuns(const QString &mac) const
{
    QList<QList<QPointF>> runs;
    const APBSClient *client = clientForMAC(mac);
    if (!client)
        return runs;
    bool inRun = false;
    for (int i = 0; i < kNumberOfRecords; ++i) {
        const auto sample = client->strengthSnapshotForIndex(i);
        // For example, samples at 0 and 1, -200 at 2, nothing at 3 and a sample at 4 give the runs
        // [0, 1] and [4].
        if (!sample || sample->strength == kNotAssociated) {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.append(QList<QPointF>());
        inRun = true;
        runs.last().append(QPointF(i, double(sample->strength)));
    }
    return runs;
}

void APWClientStrengthChartModel::bringToFront(const QString &mac)
{
    m_plotOrder.removeAll(mac);
    m_plotOrder.append(mac);
    emit plotsChanged();
}

void APWClientStrengthChartModel::markClientAsSelected(const APBSClient *client)
{
    if (!client) {
        // Clearing restores the previous plot's normal style, if it has a plot, without
        // reordering.
        if (m_plots.contains(m_selectedClientMAC)) {
            Plot &plot = m_plots[m_selectedClientMAC];
            plot.style = normalLineStyle(plot.color);
            emit plotStyleChanged(m_selectedClientMAC);
        }
        m_selectedClientMAC.clear();
        return;
    }
    const QString mac = client->macAddress();
    // Re-selecting the selected client does nothing; an empty MAC falls through and is recorded.
    if (mac == m_selectedClientMAC && !mac.isEmpty())
        return;
    if (m_plots.contains(m_selectedClientMAC)) {
        Plot &previous = m_plots[m_selectedClientMAC];
        previous.style = normalLineStyle(previous.color);
        emit plotStyleChanged(m_selectedClientMAC);
    }
    if (m_plots.contains(mac)) {
        // The client's own chart colour is used, which checkForNewDevices keeps equal to the
        // plot's colour.
        m_plots[mac].style = highlightedLineStyle(client->chartColor());
        emit plotStyleChanged(mac);
        bringToFront(mac);
    }
    m_selectedClientMAC = mac;
}
