#include "ui/scanner/details/HostDetailsServicesViewController.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "ui/scanner/details/HostDetailsServicesBonjourDetailsViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

HostDetailsServicesViewController::HostDetailsServicesViewController(QWidget *parent)
    : HostDetailsAbstractViewController(parent)
{
    setObjectName(QStringLiteral("hostDetailsServices"));
    m_tableView->setColumnCount(1);
    m_tableView->setObjectName(QStringLiteral("servicesTable"));
    connect(
        m_tableView, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });
    syncUI();
}

void HostDetailsServicesViewController::setNetworkHost(ZQNetHost *host)
{
    if (host == m_networkHost)
        return;
    HostDetailsAbstractViewController::setNetworkHost(host);
    m_tableData.clear();
    m_tableDataLoaded = false;
    syncUI();
}

QList<ZQNetService *> HostDetailsServicesViewController::tableData()
{
    if (!m_tableDataLoaded) {
        m_tableData.clear();
        if (m_networkHost) {
            for (ZQNetService *service : m_networkHost->sortedBonjourServices())
                m_tableData << service;
        }
        m_tableDataLoaded = true;
    }
    QList<ZQNetService *> out;
    for (const auto &service : m_tableData)
        if (service)
            out << service;
    return out;
}

void HostDetailsServicesViewController::syncUI()
{
    const QList<ZQNetService *> services = tableData();
    m_tableView->setRowCount(services.size());
    for (int row = 0; row < services.size(); ++row) {
        // Names and types come from the network: plain text in an item, never markup, on one
        // line that reads as it is.
        auto *item = new QTableWidgetItem(
            model::escapedForDisplay(services.at(row)->userfriendlyType()));
        // A tip takes a text that starts with a tag for markup: the name goes in as text.
        item->setToolTip(
            Qt::convertFromPlainText(model::escapedForDisplay(services.at(row)->name())));
        m_tableView->setItem(row, 0, item);
    }
    if (!services.isEmpty()) {
        removeWarning();
    } else if (!isWarningShown()) {
        ZQWarningViewController *banner = warningViewController();
        banner->warningLabel()->setText(tr("No Bonjour Services Found"));
        banner->actionButton()->hide();
        banner->autoresizeAndAddToView(this);
    }
}

HostDetailsServicesBonjourDetailsViewController *
HostDetailsServicesViewController::detailsController()
{
    detailsPopover();
    return m_detailsController;
}

Popover *HostDetailsServicesViewController::detailsPopover()
{
    // Made together: the popover, a child of this view, is the details' only owner.
    if (!m_detailsPopover) {
        m_detailsController = new HostDetailsServicesBonjourDetailsViewController;
        m_detailsController->setUrlOpener([this](const QString &url) { openUrl(url); });
        m_detailsController->setFixedSize(364, 424);
        m_detailsPopover = new Popover(m_detailsController, this);
        m_detailsPopover->setObjectName(QStringLiteral("bonjourDetailsPopover"));
    }
    return m_detailsPopover;
}

void HostDetailsServicesViewController::selectRow(int row)
{
    const QList<ZQNetService *> services = tableData();
    if (row < 0 || row >= services.size())
        return;
    detailsController()->setServiceToWatch(services.at(row));
    const QRect cell = m_tableView->visualRect(m_tableView->model()->index(row, 0));
    detailsPopover()->showRelativeTo(m_tableView->viewport(), cell, Popover::Edge::Right);
    m_tableView->clearSelection();
}
