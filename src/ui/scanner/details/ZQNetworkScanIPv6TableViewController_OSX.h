#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class IPv6TableCellView;
class QListWidget;
class ZQIPAddress;

// A host's IPv6 addresses, one row each, in a cell the address can be copied from.
class ZQNetworkScanIPv6TableViewController_OSX : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQNetworkScanIPv6TableViewController_OSX)

public:
    explicit ZQNetworkScanIPv6TableViewController_OSX(QWidget *parent = nullptr);
    void setAddresses(const QList<ZQIPAddress *> &addresses);
    void reload();
    QListWidget *tableView() const { return m_tableView; }
    // The cell of a row ("IPCell"), or none.
    IPv6TableCellView *cellAt(int row) const;

private:
    QList<QPointer<ZQIPAddress>> m_addresses;
    QListWidget *m_tableView;
};
