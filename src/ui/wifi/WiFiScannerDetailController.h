#pragma once

#include "model/entities/ZQWSNetwork.h"

#include <QPointer>
#include <QWidget>

class APWGraphBox;
class QLabel;
class QTableView;
class WiFiAntennaTableModel;
class WiFiNetworksOnSameChannelArrayController;
class ZQVoltmeterView;
class ZQWSSignalStrengthPlotView;

namespace platform::store {
class ManagedObjectContext;
}

// The detail pane of the Wi-Fi list: the shown network's access points, a gauge and a signal
// chart for the selected one, and the access points on the same channels.
class WiFiScannerDetailController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiScannerDetailController)

public:
    explicit WiFiScannerDetailController(QWidget *parent = nullptr);

    // Where the same-channel list fetches its access points.
    void setContext(platform::store::ManagedObjectContext *context);

    ZQWSNetwork *wsNetwork() const { return m_wsNetwork; }
    // When it differs: keeps the network, lists its access points (the first selected) and
    // hands it to the same-channel list.
    void setWsNetwork(ZQWSNetwork *network);
    ZQWSAntenna *selectedAntenna() const { return m_selectedAntenna; }
    // When it differs: stops following the previous access point, follows this one's new
    // measurements with the gauge and chart, and updates the gauge.
    void setSelectedAntenna(ZQWSAntenna *antenna);
    // The gauge to the selected access point's newest signal, animated.
    void updateVoltmeter();
    // Reads the shown network's access points and the same-channel list again (after a round).
    void refresh();

    WiFiNetworksOnSameChannelArrayController *networksOnSameChannelArrayController() const
    {
        return m_networksOnSameChannelArrayController;
    }
    WiFiAntennaTableModel *antennasOfNetworkArrayController() const
    {
        return m_antennasOfNetworkArrayController;
    }
    ZQWSSignalStrengthPlotView *signalStrenghtPlot() const { return m_signalStrenghtPlot; }
    APWGraphBox *signalStrenghtGraphBox() const { return m_signalStrenghtGraphBox; }
    ZQVoltmeterView *voltmeterView() const { return m_voltmeterView; }
    QTableView *antennaTable() const { return m_antennaTable; }
    QTableView *sameChannelTable() const { return m_sameChannelTable; }

signals:
    void wsNetworkChanged();
    void selectedAntennaChanged();

private:
    void listAntennas();

    QPointer<ZQWSNetwork> m_wsNetwork;
    QPointer<ZQWSAntenna> m_selectedAntenna;
    QMetaObject::Connection m_antennaObservation;
    WiFiNetworksOnSameChannelArrayController *m_networksOnSameChannelArrayController;
    ZQWSSignalStrengthPlotView *m_signalStrenghtPlot;
    APWGraphBox *m_signalStrenghtGraphBox;
    WiFiAntennaTableModel *m_antennasOfNetworkArrayController;
    ZQVoltmeterView *m_voltmeterView;
    QLabel *m_title;
    QTableView *m_antennaTable;
    QTableView *m_sameChannelTable;
};
