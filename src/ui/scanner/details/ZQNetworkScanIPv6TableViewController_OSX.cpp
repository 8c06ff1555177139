#include "ui/scanner/details/ZQNetworkScanIPv6TableViewController_OSX.h"

#include "model/entities/ZQIPAddress.h"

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
    m_addresses.clear();
    for (ZQIPAddress *address : addresses)
        m_addresses << address;
}

void ZQNetworkScanIPv6TableViewController_OSX::reload()
{
    m_tableView->clear();
    for (const auto &address : m_addresses)
        if (address)
            m_tableView->addItem(address->ip());
}
