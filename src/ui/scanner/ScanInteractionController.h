#pragma once

#include "scan/scanner/NetworkScannerDelegate.h"
#include "ui/scanner/NetworkScannerSettingsViewControllerDelegate.h"
#include "ui/scanner/ScanInteractionControllerDelegate.h"
#include "ui/shell/ZQViewController.h"
#include "ui/widgets/ZQToolbar.h"

#include <functional>
#include <memory>

#include <QPointer>

class CurrentScanArrayController;
class HostDetailViewController;
class NetworkScanContainer;
class NetworkScanner;
class NetworkScannerNetworkDetailsViewController;
class NetworkScannerSettingsViewController;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedLayout;
class ScanEntryCell;
class ScanEntrysTableView;
class ScanProgressViewController;
class ZQNetHost;
class ZQNetworkScan;
class ZQToolbarAdaptiveSpaceItem;
class ZQToolbarItem;

// Mode 0, the network scanner: starts and stops scans, takes the finished scan into the main
// store, remembers it under "pLastNetworkScanID" and shows it again after a relaunch; the host
// list (the scan's hosts, or every host seen in its network), its filter and sort, the host
// menu, and the count text under the list.
class ScanInteractionController : public ZQViewController,
                                  public ZQToolbarDelegate,
                                  public NetworkScannerDelegate,
                                  public NetworkScannerSettingsViewControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanInteractionController)

public:
    // Tags of the "Connect via" items: scheme and the port whose openness ticks the item.
    struct ConnectScheme
    {
        const char *scheme;
        int port;
    };
    static ConnectScheme connectSchemeForTag(int tag);

    explicit ScanInteractionController(QWidget *parent = nullptr);
    ~ScanInteractionController() override;

    ScanInteractionControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ScanInteractionControllerDelegate *delegate) { m_delegate = delegate; }
    // Toolbar items it does not make itself go back to the window.
    void setToolbarFallback(ZQToolbarDelegate *fallback) { m_toolbarFallback = fallback; }

    // Scanning
    void scanNetwork();
    void startNetworkScanWithScanContainer(std::shared_ptr<NetworkScanContainer> container);
    // Cancels a running scan; does nothing (and reports nothing) when none runs.
    void stopScan();
    bool isInScanMode() const;
    NetworkScanner *networkScanner() const { return m_networkScanner.get(); }
    ScanProgressViewController *scanProgressViewController();
    QWidget *scanProgressView();
    NetworkScannerSettingsViewController *scannerSettingsViewController();
    void showScanSettings();
    // The shown scan's network in a popover at sender; without a scan, a scan starts.
    void showNetworkDetails(QWidget *sender);
    NetworkScannerNetworkDetailsViewController *networkDetailsViewController();
    void showNoProperNetworkInterfaceForScanAlert();
    // The scan runs without ping: what it still finds, and how to allow ping.
    void showNoPingPermissionAlert(const platform::Error &failure);

    // The displayed scan
    ZQNetworkScan *currentScan() const;
    CurrentScanArrayController *currentScanArrayController() const
    {
        return m_currentScanArrayController;
    }
    void displayScan(ZQNetworkScan *scan);
    ZQNetworkScan *getLastSavedScan() const;
    // Saves the main context and, when that worked, remembers the scan; answers the save.
    bool saveNewScanIDInDefaults(ZQNetworkScan *scan);
    void coreDataStoreWasDeleted();
    bool networkOverviewMode() const { return m_networkOverviewMode; }
    void setNetworkOverviewMode(bool on);

    // The host list
    ScanEntrysTableView *scanEntrysTable() const { return m_scanEntrysTable; }
    ScanEntryCell *scanEntryCell() const { return m_scanEntryCell; }
    HostDetailViewController *hostDetailViewController() const
    {
        return m_hostDetailViewController;
    }
    QWidget *sortByView() const { return m_sortByView; }
    QButtonGroup *sortButton() const { return m_sortButton; }
    QLabel *tableViewErrorStatus() const { return m_tableViewErrorStatus; }
    void sortTableButtonPressed(int segment);
    ZQNetHost *hostForRow(int row) const;
    ZQNetHost *hostForSelectedRow() const;
    ZQNetHost *hostForClickedRow() const;
    int selectedRow() const;
    // Host menu (the row it was opened on, -1 for none, is the clicked row)
    QMenu *hostMenu();
    void setClickedRow(int row) { m_clickedRow = row; }
    void editNameIconMenuSelected();
    void connectViaMenuItemSelected(QAction *item);
    void validateMenuItem(QAction *item);
    void wakeUpHostButtonPressed();
    void deleteSelectedHost();
    // The Delete key: asks first, then deletes the host selected when the answer comes.
    void deleteSelectionFromTableView();
    void deleteZQNetHostFromScanHistory(ZQNetHost *host);
    void deleteHostFromDatabase(ZQNetHost *host);
    void goLeftFromTableView();
    // Replaces how addresses are opened (tests); an empty opener gives back the desktop's, which
    // says so in this window when nothing opens the address.
    void setUrlOpener(std::function<void(const QString &)> opener);

    // Print and the exports work on the scan shown; without one they do nothing.
    void printCurrentScan();
    void exportCurrentScanToCSV();
    void exportCurrentScanReport();

    static constexpr int toolbarLeftSplitViewOffsetModifier() { return -140; }
    QString mainTableViewCountString() const;
    void updateMainTableViewCountString();

    ZQToolbarItem *networkScannerNetworkInfoToolbarItem();
    ZQToolbarItem *networkScannerDisplayModeToolbarItem();
    QButtonGroup *displayModeControl() const { return m_displayModeControl; }
    ZQToolbarAdaptiveSpaceItem *flexibleSplitViewSpacerToolbarItem();

    // ZQToolbarDelegate
    QStringList toolbarAllowedItemIdentifiers(ZQToolbar *toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *toolbar) override;
    QAction *toolbarItemForItemIdentifier(
        ZQToolbar *toolbar, const QString &identifier, bool insert) override;
    std::optional<bool> validateToolbarItem(QAction *item) override;

    // Mode hooks
    void zqViewDidAppear(bool animated) override;
    void zqViewWillDisappear(bool animated) override;
    QWidget *zqInitialFirstResponder() override;
    QVariantList zqStateDataToSaveForWindowRestore() override;

    // NetworkScannerDelegate
    void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *scan) override;
    void networkScannerCannotPing(NetworkScanner *scanner, const platform::Error &failure) override;

    // NetworkScannerSettingsViewControllerDelegate
    void networkScannerSettingsViewControllerStartScanWithScanContainer(
        NetworkScannerSettingsViewController *,
        std::shared_ptr<NetworkScanContainer> container) override;

signals:
    void countStringChanged(const QString &text, bool visible);
    // A save the user was told about failed (tests and the log follow it).
    void saveFailureShown(const QString &message);

protected:
    void changeEvent(QEvent *event) override;

private:
    void shadeGrounds();
    void selectionDidChange();
    void showSaveFailure(const QString &where);
    // A scan that a failed save left was saved into a new store: it is remembered and shown.
    void showCarriedScan(ZQNetworkScan *scan);
    // A scan was asked for while the store cannot be opened.
    void showNoStoreForScanAlert(bool readOnly);
    QLineEdit *windowSearchField() const;
    bool isHostOnlineInNetwork(ZQNetHost *host) const;

    ScanInteractionControllerDelegate *m_delegate = nullptr; // non-owning
    ZQToolbarDelegate *m_toolbarFallback = nullptr; // non-owning
    std::unique_ptr<NetworkScanner> m_networkScanner;
    bool m_networkOverviewMode = false;
    int m_clickedRow = -1;
    CurrentScanArrayController *m_currentScanArrayController;
    QWidget *m_sortByView;
    QButtonGroup *m_sortButton;
    QStackedLayout *m_listStack;
    ScanEntrysTableView *m_scanEntrysTable;
    ScanEntryCell *m_scanEntryCell;
    QLabel *m_tableViewErrorStatus;
    HostDetailViewController *m_hostDetailViewController;
    ScanProgressViewController *m_scanProgressViewController = nullptr;
    NetworkScannerSettingsViewController *m_scannerSettingsViewController = nullptr;
    // In its popover, which is a child of this view.
    NetworkScannerNetworkDetailsViewController *m_networkDetailsViewController = nullptr;
    QMenu *m_hostMenu = nullptr;
    QMenu *m_connectViaSubMenu = nullptr;
    ZQToolbarItem *m_networkInfoItem = nullptr;
    ZQToolbarItem *m_displayModeItem = nullptr;
    QButtonGroup *m_displayModeControl = nullptr;
    ZQToolbarAdaptiveSpaceItem *m_spacerItem = nullptr;
    QPointer<QLineEdit> m_boundSearchField;
    QMetaObject::Connection m_searchBinding;
    quint64 m_storeDeletedObserver = 0;
    std::function<void(const QString &)> m_urlOpener;
};
