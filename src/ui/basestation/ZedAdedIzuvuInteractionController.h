#pragma once

#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/keychain/ZQKeychain.h"
#include "ui/basestation/APWDeviceSettingsViewController.h"
#include "ui/shell/ZQViewController.h"

#include <deque>
#include <optional>

#include <QPointer>

class NoSelectionInfoViewController;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class ScanEntrysTableView;
class ZedAdedIzuvuDetailController;
class ZedAdedIzuvuDiscovery;
class ZedAdedIzuvuRoutersModel;

// Mode 2, the base-station monitor: lists the stations DNS-SD finds, shows the selected one on
// the right and polls only that one. A station whose connection is given up opens the
// community sheet with "Retry".
class ZedAdedIzuvuInteractionController : public ZQViewController,
                                          public ZedAdedIzuvuDeviceDelegate,
                                          public APWDeviceSettingsViewControllerDelegate
{
    Q_OBJECT

public:
    // From this width of the list pane on, the sort buttons are shown.
    static constexpr int kSortButtonsMinimumWidth = 205;

    explicit ZedAdedIzuvuInteractionController(QWidget *parent = nullptr);
    ~ZedAdedIzuvuInteractionController() override;

    void zqViewWillAppear(bool animated) override;
    void zqViewDidAppear(bool animated) override;
    void zqViewWillDisappear(bool animated) override;
    QWidget *zqInitialFirstResponder() override;

    // The window's Settings item in this mode: the selected station's community.
    virtual void showDeviceSettingsPanel();
    void showDeviceSettingsPanelForDevice(ZedAdedIzuvuDevice *device, bool alertMode);
    void routerTableEditConfigForAPWDevice(int row);
    // 0 address, 1 name, 2 model; any other tag does nothing.
    void sortTableButtonPressed(int tag);
    void showNoSelectionViewWithMessage(const QString &message);
    // The same with the spinner running, framed to the mode's bounds (called by nothing yet).
    void showNoSelectionActivityViewWithMessage(const QString &message);
    void hideNoSelectionView();

    ZedAdedIzuvuDevice *selectedAPWDevice() const;
    ZedAdedIzuvuDevice *selectedDevice() const { return m_selectedDevice; }
    int indexOfRowForAPWDevice(const ZedAdedIzuvuDevice *device) const;

    // For tests and the window.
    ZedAdedIzuvuDiscovery *discovery() const { return m_discovery; }
    ScanEntrysTableView *routerWatchEntrysTable() const { return m_table; }
    QSortFilterProxyModel *apwRoutersArrayController() const { return m_proxy; }
    ZedAdedIzuvuDetailController *zedAdedIzuvuDetailController() const { return m_detail; }
    QWidget *warningView() const { return m_warningView; }
    QWidget *sortByView() const { return m_sortByView; }
    QList<QPushButton *> sortButtons() const { return m_sortButtons; }
    QSplitter *splitView() const { return m_splitter; }
    NoSelectionInfoViewController *noInteractionInfoViewController() const { return m_noSelection; }
    APWDeviceSettingsViewController *deviceSettingsViewController();
    // Filters as the window's search field does.
    void setFilterText(const QString &text);

    // ZedAdedIzuvuDeviceDelegate
    void zedAdedIzuvuDeviceDidVerifySNMPConnection(ZedAdedIzuvuDevice *device) override;
    void zedAdedIzuvuDeviceGaveUpVerifingSNMPConnection(ZedAdedIzuvuDevice *device) override;
    void zedAdedIzuvuDeviceCouldNotReadCommunity(
        ZedAdedIzuvuDevice *device, const ZQKeychainError &error) override;
    // APWDeviceSettingsViewControllerDelegate
    void deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
        APWDeviceSettingsViewController *sheet, ZedAdedIzuvuDevice *device) override;

signals:
    // The list's selection changed: the window's Settings item edits the selected station.
    void stationSelectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void tableViewSelectionDidChange();
    void deviceResolved(ZedAdedIzuvuDevice *device);
    // Starts polling the device from the event loop, if it is still the one selected then.
    void startGatheringSoon(ZedAdedIzuvuDevice *device);
    // What the community sheet was asked to show: by the user, or by the station for its
    // trouble (a connection given up, a community the keychain could not give, with why).
    struct SheetRequest
    {
        QPointer<ZedAdedIzuvuDevice> device;
        bool userAsked = false;
        bool forTrouble = false; // shown only while the station's trouble lasts
        std::optional<ZQKeychainError> unreadCommunity;
    };
    void requestSheet(SheetRequest request);
    // The station was tried again: what it asked for its trouble is no longer asked.
    void withdrawTroubleSheet(const ZedAdedIzuvuDevice *device);
    void presentSheetSoon();
    void presentNextSheet();
    void showAirportTypeUnsupportedView();
    void hideAirportTypeUnsupportedView();
    void updateSortButtonsVisibility();
    // The grounds of the sort bar and of the warning, from the palette.
    void shadeGrounds();

    ZedAdedIzuvuDiscovery *m_discovery;
    ZedAdedIzuvuRoutersModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QSplitter *m_splitter;
    QWidget *m_listPane;
    QWidget *m_sortByView;
    QList<QPushButton *> m_sortButtons;
    ScanEntrysTableView *m_table;
    QWidget *m_detailView;
    ZedAdedIzuvuDetailController *m_detail;
    QWidget *m_warningView;
    NoSelectionInfoViewController *m_noSelection;
    APWDeviceSettingsViewController *m_settings = nullptr;
    std::deque<SheetRequest> m_sheetRequests; // waiting while the sheet is open, oldest first
    bool m_sheetScheduled = false; // a presentation is queued
    bool m_presentingSheet = false; // a presentation waits on the keychain
    QPointer<ZedAdedIzuvuDevice> m_selectedDevice;
    QPointer<QLineEdit> m_searchField;
    std::optional<QString> m_searchFieldPlaceholder; // the field's own, while this mode has it
    QMetaObject::Connection m_searchConnection;
};
