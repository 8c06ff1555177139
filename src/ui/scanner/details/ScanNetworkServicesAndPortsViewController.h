/*
 * Declares the container that cross-fades a host's services and ports tables. The children are
 * created on demand and owned through Qt parenting. The host and the current tab are held by
 * guarded pointers, so they read as null once deleted.
 */
#pragma once

#include "model/entities/ZQNetHost.h"

#include <functional>

#include <QPointer>
#include <QWidget>

class HostDetailsAbstractViewController;
class HostDetailsPortsViewController;
class HostDetailsServicesViewController;
class ZQNetHost;

// The lower half of the host details: the services or the ports of the host, cross-faded.
class ScanNetworkServicesAndPortsViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanNetworkServicesAndPortsViewController)

public:
    // Length of each fade in milliseconds; the fade-in and fade-out run in parallel, so one switch
    // takes 800 ms.
    static constexpr int CrossFadeMs = 800;

    explicit ScanNetworkServicesAndPortsViewController(QWidget *parent = nullptr);

    ZQNetHost *networkHost() const { return m_networkHost; }
    void setNetworkHost(ZQNetHost *host);
    void presentServicesTableView();
    void presentPortsTableView();
    void setUrlOpener(const std::function<void(const QString &)> &opener);

    // Not const: the first call creates the child.
    HostDetailsServicesViewController *hostDetailsServicesViewController();
    HostDetailsPortsViewController *hostDetailsPortsViewController();

private:
    void present(
        HostDetailsAbstractViewController *shown, HostDetailsAbstractViewController *hidden);

    // Becomes null when the host object is deleted.
    QPointer<ZQNetHost> m_networkHost;
    HostDetailsServicesViewController *m_services = nullptr;
    HostDetailsPortsViewController *m_ports = nullptr;
    std::function<void(const QString &)> m_urlOpener;
    QPointer<QWidget> m_current; // the tab shown, or fading in
};
