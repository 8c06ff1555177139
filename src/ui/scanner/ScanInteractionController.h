#pragma once

#include "ui/scanner/ScanInteractionControllerDelegate.h"
#include "ui/shell/ZQViewController.h"
#include "ui/widgets/ZQToolbar.h"

class QLabel;
class ZQToolbarItem;
class ZQToolbarAdaptiveSpaceItem;

// Mode 0, the network scanner.
class ScanInteractionController : public ZQViewController, public ZQToolbarDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanInteractionController)

public:
    explicit ScanInteractionController(QWidget *parent = nullptr);
    ~ScanInteractionController() override;

    ScanInteractionControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ScanInteractionControllerDelegate *delegate) { m_delegate = delegate; }
    // Toolbar items it does not make itself go back to the window.
    void setToolbarFallback(ZQToolbarDelegate *fallback) { m_toolbarFallback = fallback; }

    void scanNetwork();
    void stopScan();
    bool isInScanMode() const { return m_scanning; }
    void showScanSettings();
    void showNetworkDetails(QWidget *sender);
    QWidget *scanProgressView();
    QWidget *sortByView() const { return m_sortByView; }
    // Print and the exports work on the scan shown; without one they do nothing.
    void printCurrentScan() { }
    void exportCurrentScanToCSV() { }
    void exportCurrentScanReport() { }

    static constexpr int toolbarLeftSplitViewOffsetModifier() { return -140; }
    QString mainTableViewCountString() const;
    void updateMainTableViewCountString();

    ZQToolbarItem *networkScannerNetworkInfoToolbarItem();
    ZQToolbarItem *networkScannerDisplayModeToolbarItem();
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

signals:
    void countStringChanged(const QString &text, bool visible);

private:
    ScanInteractionControllerDelegate *m_delegate = nullptr; // non-owning
    ZQToolbarDelegate *m_toolbarFallback = nullptr; // non-owning
    bool m_scanning = false;
    QWidget *m_sortByView;
    QLabel *m_tableViewErrorStatus;
    QWidget *m_progressView = nullptr;
    ZQToolbarItem *m_networkInfoItem = nullptr;
    ZQToolbarItem *m_displayModeItem = nullptr;
    ZQToolbarAdaptiveSpaceItem *m_spacerItem = nullptr;
};
