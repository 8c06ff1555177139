#pragma once

#include "ui/scanner/details/HostDetailsAbstractViewController.h"

#include <QList>

class HostDetailsServicesBonjourDetailsViewController;
class Popover;
class ZQNetService;

// The host's Bonjour services; choosing one shows its details in a popover.
class HostDetailsServicesViewController : public HostDetailsAbstractViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailsServicesViewController)

public:
    explicit HostDetailsServicesViewController(QWidget *parent = nullptr);

    void setNetworkHost(ZQNetHost *host) override;
    void syncUI();
    QList<ZQNetService *> tableData();
    HostDetailsServicesBonjourDetailsViewController *detailsController();
    Popover *detailsPopover();
    void selectRow(int row);

private:
    QList<QPointer<ZQNetService>> m_tableData;
    bool m_tableDataLoaded = false;
    HostDetailsServicesBonjourDetailsViewController *m_detailsController = nullptr;
    Popover *m_detailsPopover = nullptr;
};
