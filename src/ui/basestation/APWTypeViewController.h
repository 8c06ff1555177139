#pragma once

#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APWChartModels.h"
#include "ui/basestation/APWPlotViews.h"

#include <memory>

#include <QPointer>
#include <QWidget>

class APWGraphBox;
class Badger;
class QLabel;

// The throughput tab of a base station: one framed chart per interface role (Wi-Fi, LAN and,
// for the larger models, WAN) with its legend and the current in and out speeds. Made anew for
// every display of a station; the charts follow the interfaces of the station it was given.
class APWTypeViewController : public QWidget, public APWThroughputPlotViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(APWTypeViewController)

public:
    // The view for the station's model; null for a model without throughput charts.
    static std::unique_ptr<APWTypeViewController> viewControllerForSyAP(
        APBSRepresentation *representation, QWidget *parent = nullptr);
    ~APWTypeViewController() override;

    APWTypeViewKind kind() const { return m_kind; }
    // The three-box layout's tile badge; null in the two-box layout.
    Badger *badger() const { return m_badger.get(); }
    APBSRepresentation *apbsRepresentation() const { return m_representation; }

    std::optional<qint64> largestTroughputOfAllInterfaces() override;

    // Null where the layout has no such box or chart (the WAN ones of the small models).
    APWGraphBox *graphBoxWifi() const { return m_wifi.box; }
    APWGraphBox *graphBoxLan() const { return m_lan.box; }
    APWGraphBox *graphBoxWan() const { return m_wan.box; }
    APWThroughputPlotView *wifiPlotView() const { return m_wifi.plot; }
    APWThroughputPlotView *lanPlotView() const { return m_lan.plot; }
    APWThroughputPlotView *wanPlotView() const { return m_wan.plot; }
    APWThroughputPlotViewLegend *wifiPlotLegend() const { return m_wifi.legend; }
    APWThroughputPlotViewLegend *lanPlotLegend() const { return m_lan.legend; }
    APWThroughputPlotViewLegend *wanPlotLegend() const { return m_wan.legend; }
    QLabel *wifiInSpeedTextField() const { return m_wifi.inSpeed; }
    QLabel *wifiOutSpeedTextField() const { return m_wifi.outSpeed; }
    QLabel *lanInSpeedTextField() const { return m_lan.inSpeed; }
    QLabel *lanOutSpeedTextField() const { return m_lan.outSpeed; }
    QLabel *wanInSpeedTextField() const { return m_wan.inSpeed; }
    QLabel *wanOutSpeedTextField() const { return m_wan.outSpeed; }

    // The colour a speed label takes: white above 0, dark grey otherwise.
    static QColor speedTextColor(std::optional<qint64> speed);

private:
    struct Role
    {
        APWGraphBox *box = nullptr;
        APWThroughputPlotView *plot = nullptr;
        APWThroughputPlotViewLegend *legend = nullptr;
        QWidget *speeds = nullptr; // holds the two speed labels over the chart
        QLabel *inSpeed = nullptr;
        QLabel *outSpeed = nullptr;
        QPointer<APBSNetworkInterface> interface;
        QMetaObject::Connection observation;
    };

    APWTypeViewController(
        APWTypeViewKind kind, APBSRepresentation *representation, QWidget *parent);
    QWidget *makeBox(Role &role, const QString &title);
    void follow(Role &role, APBSNetworkInterface *interface);
    static void showSpeeds(Role &role);

    APWTypeViewKind m_kind;
    QPointer<APBSRepresentation> m_representation;
    Role m_wifi;
    Role m_lan;
    Role m_wan;
    std::unique_ptr<Badger> m_badger;
};
