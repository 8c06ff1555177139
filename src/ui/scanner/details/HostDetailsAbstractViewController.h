#pragma once

#include "model/entities/ZQNetHost.h"

#include <functional>

#include <QPointer>
#include <QVariantList>
#include <QWidget>

class QTableWidget;
class ZQNetHost;
class ZQWarningViewController;

// What the services and ports tabs share: the host, the rows, the table, the inline banner and
// the way addresses are opened.
class HostDetailsAbstractViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailsAbstractViewController)

public:
    using UrlOpener = std::function<void(const QString &)>;

    explicit HostDetailsAbstractViewController(QWidget *parent = nullptr);

    ZQNetHost *networkHost() const { return m_networkHost; }
    virtual void setNetworkHost(ZQNetHost *host) { m_networkHost = host; }
    QTableWidget *tableView() const { return m_tableView; }
    ZQWarningViewController *warningViewController();
    bool isWarningShown() const;
    void removeWarning();
    // How addresses are opened; an empty opener gives back the desktop's, which says so in
    // this window when nothing opens the address.
    void setUrlOpener(UrlOpener opener);

protected:
    void openUrl(const QString &url) const;

    QPointer<ZQNetHost> m_networkHost;
    QTableWidget *m_tableView;

private:
    ZQWarningViewController *m_warningViewController = nullptr;
    UrlOpener m_urlOpener;
};
