#pragma once

#include "ui/scanner/details/HostDetailsAbstractViewController.h"

#include <QHash>

class QLabel;
class QProgressBar;
class QPushButton;
class ZQNetworkPort;
class ZQPortScan;

// The header row of the ports tab: status texts, progress and Rescan/Stop.
class HostDetailsPortsViewHeaderCell : public QWidget
{
    Q_OBJECT

public:
    explicit HostDetailsPortsViewHeaderCell(QWidget *parent = nullptr);
    QLabel *mainTextField;
    QLabel *detailTextField;
    QProgressBar *progressIndicator;
    QPushButton *rescanButton;
};

// The open ports of the host: a header row, then one row per open port. Scans go through the
// shared port-scan queue with the ports chosen in the preferences.
class HostDetailsPortsViewController : public HostDetailsAbstractViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailsPortsViewController)

public:
    static constexpr int HeaderRowHeight = 44;
    static constexpr int PortRowHeight = 38;

    explicit HostDetailsPortsViewController(QWidget *parent = nullptr);
    ~HostDetailsPortsViewController() override;

    void setNetworkHost(ZQNetHost *host) override;
    void syncUI();
    void updateHeader();
    void coordinatePortscan();
    void stopAllPortscans();
    void rescanButtonPressed();
    void openPortInExternalApp(const ZQNetworkPort *port);
    void selectRow(int row);
    HostDetailsPortsViewHeaderCell *headerCell() const { return m_headerCell; }
    QList<ZQNetworkPort *> tableData() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void scannerDidFinish(ZQPortScan *record);
    void watch(ZQPortScan *record);
    void unwatch(ZQPortScan *record);
    void fillHeader();

    HostDetailsPortsViewHeaderCell *m_headerCell = nullptr;
    // The notices this tab follows, by the record that posts them: each record's are removed
    // by that record's own finish, never by another's. A request stopped before it ran never
    // finishes; its record stays followed, which a later scan of it reuses.
    QHash<const ZQPortScan *, QList<quint64>> m_watched;
    bool m_stopObserved = false;
};
