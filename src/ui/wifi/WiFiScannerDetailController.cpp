/*
 * Shows one Wi-Fi network in detail: its SSID as a title, a table of its access points, a
 * voltmeter and signal plot for the chosen access point, and a table of other networks on the same
 * channel. setWsNetwork and refresh both run listAntennas, which refills the access-point model
 * and picks a row. The chosen row passes through setSelectedAntenna to the plot and voltmeter.
 * While an access point is chosen, a connection to its valueChanged keeps the voltmeter current as
 * scan entries change. The same-channel list runs through its own controller, which gets its
 * context from setContext.
 */
#include "ui/wifi/WiFiScannerDetailController.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/net/ZQWiFiHelpers.h"
#include "ui/widgets/APWGraphBox.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/wifi/ZQVoltmeterView.h"
#include "ui/wifi/ZQWSSignalStrengthPlotView.h"
#include "wifi/WiFiAntennaTableModel.h"
#include "wifi/WiFiNetworksOnSameChannelArrayController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QTableView *makeTable(QAbstractItemModel *model, const QList<int> &hiddenColumns, QWidget *parent)
{
    // Both tables are read-only, select whole rows one at a time, and stretch their last column.
    auto *table = new ZQTableView(parent);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setTextElideMode(Qt::ElideRight);
    for (int column : hiddenColumns)
        table->setColumnHidden(column, true);
    // The BSSID and channel columns, numbered as in WiFiAntennaTableModel, are sized to their
    // contents in both tables.
    for (int column : { WiFiAntennaTableModel::BssidColumn, WiFiAntennaTableModel::ChannelColumn })
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    return table;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so the heading is shown literally.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

WiFiScannerDetailController::WiFiScannerDetailController(QWidget *parent)
    : QWidget(parent)
    , m_networksOnSameChannelArrayController(new WiFiNetworksOnSameChannelArrayController(this))
    , m_signalStrenghtPlot(new ZQWSSignalStrengthPlotView)
    , m_signalStrenghtGraphBox(new APWGraphBox(this))
    , m_antennasOfNetworkArrayController(new WiFiAntennaTableModel(this))
    , m_voltmeterView(new ZQVoltmeterView(this))
    , m_title(new ElidedLabel(this))
{
    setObjectName(QStringLiteral("wifiScannerDetailController"));
    // The plot starts at 100 by 100 before it goes into the graph box.
    m_signalStrenghtPlot->setGeometry(0, 0, 100, 100);
    m_signalStrenghtGraphBox->addViewToContentView(m_signalStrenghtPlot);
    m_signalStrenghtGraphBox->setMinimumHeight(130);

    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    // Four points above the label's default size, in bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() + 4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_antennaTable = makeTable(
        m_antennasOfNetworkArrayController, { WiFiAntennaTableModel::SsidColumn }, this);
    m_antennaTable->setObjectName(QStringLiteral("antennaTable"));
    m_sameChannelTable = makeTable(
        m_networksOnSameChannelArrayController, { WiFiAntennaTableModel::VendorColumn }, this);
    m_sameChannelTable->setObjectName(QStringLiteral("sameChannelTable"));
    // Rows of the same-channel table cannot be selected; only the access-point table drives the
    // meters.
    m_sameChannelTable->setSelectionMode(QAbstractItemView::NoSelection);

    auto *meters = new QHBoxLayout;
    meters->addWidget(m_voltmeterView);
    // The graph box takes the spare width, and the voltmeter keeps its own size.
    meters->addWidget(m_signalStrenghtGraphBox, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(m_title);
    layout->addWidget(heading(tr("Access Points"), this));
    // The two tables share the spare height equally, each with stretch 1.
    layout->addWidget(m_antennaTable, 1);
    layout->addLayout(meters);
    layout->addWidget(heading(tr("On the Same Channel"), this));
    layout->addWidget(m_sameChannelTable, 1);

    // selectionModel() is read after makeTable has set the model, since a view only has its
    // selection model from then on. Every change of current row, made by the user or by selectRow,
    // passes that row's access point on.
    connect(m_antennaTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            setSelectedAntenna(m_antennasOfNetworkArrayController->antennaAt(current.row()));
        });
}

void WiFiScannerDetailController::setContext(platform::store::ManagedObjectContext *context)
{
    m_networksOnSameChannelArrayController->setContext(context);
}

void WiFiScannerDetailController::setWsNetwork(ZQWSNetwork *network)
{
    // The same network again changes nothing and sends no signal; refresh is the way to re-read
    // it.
    if (m_wsNetwork == network)
        return;
    m_wsNetwork = network;
    // A null network leaves an empty title and an empty access-point list.
    m_title->setText(network ? model::escapedForDisplay(network->ssid()) : QString());
    listAntennas();
    m_networksOnSameChannelArrayController->setWsNetwork(network);
    emit wsNetworkChanged();
}

void WiFiScannerDetailController::listAntennas()
{
    // The chosen access point is noted before the list is replaced, so it can be looked for in the
    // new one.
    ZQWSAntenna *keep = m_selectedAntenna;
    m_antennasOfNetworkArrayController->setAntennas(
        m_wsNetwork ? m_wsNetwork->antennas() : QList<ZQWSAntenna *>());
    // The selection stays on its access point while it belongs to the network, else the first.
    int row = m_antennasOfNetworkArrayController->rowOfAntenna(keep);
    if (row < 0 && m_antennasOfNetworkArrayController->rowCount() > 0)
        row = 0;
    if (row >= 0)
        m_antennaTable->selectRow(row);
    // selectRow may already have reported the row through the currentRowChanged connection; in
    // that case this call finds the same antenna and returns early.
    setSelectedAntenna(m_antennasOfNetworkArrayController->antennaAt(row));
}

void WiFiScannerDetailController::refresh()
{
    // The title is set again because the SSID may have changed since it was last shown.
    if (m_wsNetwork)
        m_title->setText(model::escapedForDisplay(m_wsNetwork->ssid()));
    listAntennas();
    // Unlike setWsNetwork, which hands over a new network, this asks the same-channel controller
    // to fetch again for the network it already has.
    m_networksOnSameChannelArrayController->fetch();
}

void WiFiScannerDetailController::setSelectedAntenna(ZQWSAntenna *antenna)
{
    // Returning on an unchanged antenna keeps a single observation and sends no repeated signal.
    if (m_selectedAntenna == antenna)
        return;
    // The previous antenna's observation is dropped first, so changes to that antenna no longer
    // move the voltmeter.
    disconnect(m_antennaObservation);
    m_selectedAntenna = antenna;
    if (antenna) {
        m_antennaObservation = connect(antenna, &platform::store::ManagedObject::valueChanged, this,
            [this](const QString &key) {
                // Only changes to the scanEntrys key move the needle.
                if (key == QLatin1String("scanEntrys"))
                    updateVoltmeter();
            });
    }
    // The plot follows the choice, a null antenna included.
    m_signalStrenghtPlot->setAntenna(antenna);
    updateVoltmeter();
    emit selectedAntennaChanged();
}

void WiFiScannerDetailController::updateVoltmeter()
{
    const ZQWSScanResultEntry *newest
        = m_selectedAntenna ? m_selectedAntenna->newestScanEntry() : nullptr;
    // No access point (none selected, or the list emptied for a new scan) is no reading, not
    // a signal of 0 dBm.
    if (!newest) {
        m_voltmeterView->clearReading(true);
        return;
    }
    // The newest entry's signal strength is converted to int and turned into a percentage for the
    // pointer.
    m_voltmeterView->setPointerPosition(
        ZQWiFiHelpers::signalDBIAsPercentage(int(newest->signalStrength())), true);
}
