#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QListWidget;
class ZQIPAddress;

// A host's IPv6 addresses, one row each.
class ZQNetworkScanIPv6TableViewController_OSX : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQNetworkScanIPv6TableViewController_OSX)

public:
    explicit ZQNetworkScanIPv6TableViewController_OSX(QWidget *parent = nullptr);
    void setAddresses(const QList<ZQIPAddress *> &addresses);
    void reload();
    QListWidget *tableView() const { return m_tableView; }

private:
    QList<QPointer<ZQIPAddress>> m_addresses;
    QListWidget *m_tableView;
};
