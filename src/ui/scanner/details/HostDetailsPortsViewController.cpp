#include "ui/scanner/details/HostDetailsPortsViewController.h"

#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQPortScan.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scan/details/HostDetailsData.h"
#include "scan/portscan/ZQLaunchURLInterface.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/portscan/ZQPortscanPresets.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

HostDetailsPortsViewHeaderCell::HostDetailsPortsViewHeaderCell(QWidget *parent)
    : QWidget(parent)
    , mainTextField(new QLabel(this))
    , detailTextField(new QLabel(this))
    , progressIndicator(new QProgressBar(this))
    , rescanButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("headerCell"));
    mainTextField->setObjectName(QStringLiteral("mainTextField"));
    detailTextField->setObjectName(QStringLiteral("detailTextField"));
    rescanButton->setObjectName(QStringLiteral("rescanButton"));
    mainTextField->setTextFormat(Qt::PlainText);
    detailTextField->setTextFormat(Qt::PlainText);
    QFont bold = mainTextField->font();
    bold.setBold(true);
    mainTextField->setFont(bold);
    progressIndicator->setRange(0, 100);
    progressIndicator->setTextVisible(false);
    progressIndicator->setMaximumHeight(8);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    grid->addWidget(mainTextField, 0, 0);
    grid->addWidget(detailTextField, 1, 0);
    grid->addWidget(progressIndicator, 2, 0);
    grid->addWidget(rescanButton, 0, 1, 3, 1, Qt::AlignVCenter);
}

HostDetailsPortsViewController::HostDetailsPortsViewController(QWidget *parent)
    : HostDetailsAbstractViewController(parent)
{
    setObjectName(QStringLiteral("hostDetailsPorts"));
    m_tableView->setObjectName(QStringLiteral("portsTable"));
    m_tableView->setColumnCount(3);
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setStretchLastSection(false);
    m_tableView->setToolTip(tr("Adjust Portscan Settings via Preferences"));
    connect(
        m_tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    syncUI();
}

HostDetailsPortsViewController::~HostDetailsPortsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void HostDetailsPortsViewController::setNetworkHost(ZQNetHost *host)
{
    if (host == m_networkHost)
        return;
    HostDetailsAbstractViewController::setNetworkHost(host);
    syncUI();
}

QList<ZQNetworkPort *> HostDetailsPortsViewController::tableData() const
{
    const ZQPortScan *record = m_networkHost ? m_networkHost->portScan() : nullptr;
    return record ? record->sortedPorts() : QList<ZQNetworkPort *>();
}

void HostDetailsPortsViewController::syncUI()
{
    const QList<ZQNetworkPort *> ports = tableData();
    m_tableView->clearSpans();
    m_tableView->setRowCount(ports.size() + 1);
    m_headerCell = new HostDetailsPortsViewHeaderCell;
    connect(m_headerCell->rescanButton, &QPushButton::clicked, this,
        &HostDetailsPortsViewController::rescanButtonPressed);
    m_tableView->setSpan(0, 0, 1, 3);
    m_tableView->setCellWidget(0, 0, m_headerCell);
    m_tableView->setRowHeight(0, HeaderRowHeight);
    for (int row = 1; row <= ports.size(); ++row) {
        const ZQNetworkPort *port = ports.at(row - 1);
        m_tableView->setItem(row, 0, new QTableWidgetItem(QString::number(port->number())));
        m_tableView->setItem(row, 1, new QTableWidgetItem(port->userfriendlyName()));
        auto *connectable = new QTableWidgetItem;
        if (ZQLaunchURLInterface::canOpenPort(int(port->number())))
            connectable->setIcon(ui::ImageStore::icon(QStringLiteral("connectArrow")));
        connectable->setData(Qt::UserRole, ZQLaunchURLInterface::canOpenPort(int(port->number())));
        m_tableView->setItem(row, 2, connectable);
        m_tableView->setRowHeight(row, PortRowHeight);
    }
    fillHeader();
}

void HostDetailsPortsViewController::fillHeader()
{
    const ZQPortScan *record = m_networkHost ? m_networkHost->portScan() : nullptr;
    if (!record) {
        m_headerCell->progressIndicator->hide();
        m_headerCell->rescanButton->hide();
        if (m_networkHost && !isWarningShown()) {
            ZQWarningViewController *banner = warningViewController();
            banner->warningLabel()->setText(tr("Host was not scanned, yet."));
            banner->actionButton()->show();
            banner->actionButton()->setText(tr("Scan for open ports ..."));
            banner->actionButton()->setToolTip(tr("Adjust Portscan Settings via Preferences"));
            QPointer<HostDetailsPortsViewController> self(this);
            banner->setActionBlock([self] {
                if (self)
                    self->coordinatePortscan();
            });
            banner->autoresizeAndAddToView(this);
        } else if (!m_networkHost) {
            removeWarning();
        }
        return;
    }
    removeWarning();
    m_headerCell->rescanButton->show();
    if (record->isScanning()) {
        m_headerCell->progressIndicator->show();
        m_headerCell->progressIndicator->setValue(int(record->progress() * 100));
        m_headerCell->mainTextField->setText(tr("Scanning ..."));
        m_headerCell->detailTextField->setText(hostdetails::portsScanningDetailText(
            record->numberOfScannedPorts(), record->totalNumberOfPortsToScan()));
        m_headerCell->rescanButton->setText(tr("Stop"));
        return;
    }
    m_headerCell->progressIndicator->hide();
    m_headerCell->rescanButton->setText(tr("Rescan"));
    m_headerCell->mainTextField->setText(tr("Open Ports"));
    m_headerCell->detailTextField->setText(
        hostdetails::portsResultDetailText(record->ports().size(), record->numberOfScannedPorts()));
}

void HostDetailsPortsViewController::updateHeader()
{
    const ZQPortScan *record = m_networkHost ? m_networkHost->portScan() : nullptr;
    if (!record || !m_headerCell)
        return;
    m_headerCell->detailTextField->setText(hostdetails::portsScanningDetailText(
        record->numberOfScannedPorts(), record->totalNumberOfPortsToScan()));
    m_headerCell->progressIndicator->setValue(int(record->progress() * 100));
    m_headerCell->rescanButton->setText(tr("Stop"));
}

void HostDetailsPortsViewController::rescanButtonPressed()
{
    const ZQPortScan *record = m_networkHost ? m_networkHost->portScan() : nullptr;
    if (record && record->isScanning())
        ZQPortScanManager::sharedInstance()->stopScansOfRecord(m_networkHost->portScan());
    else
        coordinatePortscan();
}

void HostDetailsPortsViewController::coordinatePortscan()
{
    removeWarning();
    if (!m_networkHost || m_networkHost->interfaces().isEmpty())
        return;
    const ZQNetworkInterface *interface = m_networkHost->interfaces().first();
    const QString ip = interface->ipAddress() ? interface->ipAddress()->ip() : QString();
    ZQPortScanManager *queue = ZQPortScanManager::sharedInstance();
    queue->setPreselectedPorts(ZQPortscanPresets::selectedPorts());
    queue->portScanIPOfNetHost(ip, m_networkHost);
    if (ZQPortScan *record = m_networkHost->portScan())
        watch(record);
    if (!m_stopObserved) {
        platform::NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("stopPortscan"),
            [this](const platform::Notification &) { stopAllPortscans(); }, this);
        m_stopObserved = true;
    }
    syncUI();
}

void HostDetailsPortsViewController::watch(ZQPortScan *record)
{
    // Rescan of the same record: its notices are followed once.
    if (m_watched.contains(record))
        return;
    auto &center = platform::NotificationCenter::defaultCenter();
    QPointer<ZQPortScan> guard(record);
    auto ifShown = [this, guard](auto step) {
        return [this, guard, step](const platform::Notification &) {
            if (guard && m_networkHost && m_networkHost->portScan() == guard)
                step();
        };
    };
    QList<quint64> tokens;
    tokens << center.addObserver(
        ZQPortScanManagerDidFindPortNotification, record, ifShown([this] { syncUI(); }), this);
    // After a stop the worker still reports the probe it had in hand, so the notices are
    // followed until the finish: the header then shows the scan as it ended, not as it stood
    // at the stop.
    tokens << center.addObserver(ZQPortScanManagerDidUpdateScanningNotification, record,
        ifShown([this, guard] {
            if (guard->isScanning())
                updateHeader();
            else
                syncUI();
        }),
        this);
    tokens << center.addObserver(
        ZQPortScanManagerDidStopScanningNotification, record, ifShown([this] { syncUI(); }), this);
    tokens << center.addObserver(
        ZQPortScanManagerDidFinishScanningNotification, record,
        [this, record](const platform::Notification &) { scannerDidFinish(record); }, this);
    m_watched.insert(record, tokens);
}

void HostDetailsPortsViewController::unwatch(ZQPortScan *record)
{
    for (quint64 token : m_watched.take(record))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void HostDetailsPortsViewController::scannerDidFinish(ZQPortScan *record)
{
    unwatch(record);
    if (m_networkHost && m_networkHost->portScan() == record) {
        syncUI();
        m_headerCell->progressIndicator->hide();
    }
    // The queue has saved the record when its scanner ended.
}

void HostDetailsPortsViewController::stopAllPortscans()
{
    ZQPortScanManager::sharedInstance()->stopAllScans();
}

void HostDetailsPortsViewController::selectRow(int row)
{
    const QList<ZQNetworkPort *> ports = tableData();
    m_tableView->clearSelection();
    if (row >= 1 && row <= ports.size() && m_networkHost && m_networkHost->portScan())
        openPortInExternalApp(ports.at(row - 1));
}

void HostDetailsPortsViewController::openPortInExternalApp(const ZQNetworkPort *port)
{
    if (!port)
        return;
    const int number = int(port->number());
    auto &defaults = platform::UserDefaults::standard();
    if (ZQLaunchURLInterface::canOpenPort(number)
        && !defaults.boolValue(QStringLiteral("kAllPortsSearchViaInternetChosen"))) {
        const ZQNetworkOverviewHostDisplayContainer *row
            = m_networkHost ? m_networkHost->networkOverViewDisplayContainer() : nullptr;
        openUrl(ZQLaunchURLInterface::launchURLForPort(number, row ? row->hostIP() : QString()));
        return;
    }
    if (defaults.boolValue(QStringLiteral("kInternetPortSearchChosen")))
        openUrl(
            hostdetails::portInformationPage(number, QLocale::system().uiLanguages()).toString());
}

void HostDetailsPortsViewController::hideEvent(QHideEvent *event)
{
    HostDetailsAbstractViewController::hideEvent(event);
    // Leaving the tab stops the port scan it shows (another window's goes on); hiding with the
    // whole window does not count.
    if (!isVisibleTo(window()) && window()->isVisible() && m_networkHost)
        ZQPortScanManager::sharedInstance()->stopScansOfRecord(m_networkHost->portScan());
}
