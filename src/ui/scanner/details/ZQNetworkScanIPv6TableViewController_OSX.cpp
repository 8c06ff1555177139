/*
 * Lists a host's IPv6 addresses, one QListWidget row per address, each row holding an
 * IPv6TableCellView. setAddresses only stores guarded pointers, and nothing is shown until
 * reload() rebuilds every row from them, skipping addresses deleted in between. cellAt reads a
 * row's cell back.
 */
#include "ui/scanner/details/ZQNetworkScanIPv6TableViewController_OSX.h"

#include "model/entities/ZQIPAddress.h"
#include "ui/widgets/IPv6TableCellView.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

ZQNetworkScanIPv6TableViewController_OSX::ZQNetworkScanIPv6TableViewController_OSX(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new QListWidget(this))
{
    setObjectName(QStringLiteral("ipv6Addresses"));
    m_tableView->setObjectName(QStringLiteral("ipv6Table"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tableView);
    resize(300, 160);
}

void ZQNetworkScanIPv6TableViewController_OSX::setAddresses(const QList<ZQIPAddress *> &addresses)
{
    // Replaces the stored list rather than adding to it.
    m_addresses.clear();
    for (ZQIPAddress *address : addresses)
        m_addresses << address;
}

void ZQNetworkScanIPv6TableViewController_OSX::reload()
{
    m_tableView->clear();
    for (const auto &address : m_addresses) {
        // A guarded pointer reads null once its address was deleted after setAddresses; such an
        // address gets no row.
        if (!address)
            continue;
        auto *cell = new IPv6TableCellView;
        cell->setObjectName(QStringLiteral("IPCell"));
        cell->mainTextField()->setText(address->ip());
        // Puts the start of a long address in view when it is wider than the cell.
        cell->mainTextField()->setCursorPosition(0);
        auto *row = new QListWidgetItem(m_tableView);
        // The row takes the cell's preferred size, so the cell is not clipped.
        row->setSizeHint(cell->sizeHint());
        m_tableView->setItemWidget(row, cell);
    }
}

IPv6TableCellView *ZQNetworkScanIPv6TableViewController_OSX::cellAt(int row) const
{
    // The cast yields null when the row holds no IPv6TableCellView.
    return qobject_cast<IPv6TableCellView *>(m_tableView->itemWidget(m_tableView->item(row)));
}
