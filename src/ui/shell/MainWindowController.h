#pragma once

#include "ui/scanner/ScanInteractionControllerDelegate.h"
#include "ui/shell/MainModeSelectorViewController.h"
#include "ui/widgets/ZQToolbar.h"

#include <QMainWindow>
#include <QPointer>

class BonjourBrowserInteractionController;
class IPToolsViewController;
class QAction;
class QLabel;
class QLineEdit;
class QStackedLayout;
class ScanInteractionController;
class WiFiScannerInteractionController;
class ZedAdedIzuvuInteractionController;
class ZQToolbarItem;
class ZQViewController;

namespace platform::store {
class ManagedObjectContext;
}

// One main window: the mode bar, the active mode's view in the container, one toolbar per
// mode, the count under the list. Modes: 0 network scanner, 1 Bonjour browser, 2 base-station
// monitor, 3 IP tools, 4 Wi-Fi scanner; each mode's controller is made on first use and kept.
class MainWindowController : public QMainWindow,
                             public MainModeSelectorViewControllerDelegate,
                             public ZQToolbarDelegate,
                             public ScanInteractionControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(MainWindowController)

public:
    static constexpr int ModeCount = 5;
    static const QString RestorationIdentifier; // "MainAppWindow"
    static const QString SelectedModeRestoreKey; // "wrZQSelectedMainWindowMode"
    static const QString WindowIdentifierRestoreKey; // the window's identifier in its state

    // A new window on screen showing `mode`, listed with the application delegate.
    static MainWindowController *spawnNewMainWindowWithMode(int mode);
    // Reopens a window saved by encodeRestorableState(); a state without a usable mode (missing,
    // or outside 0..4) opens mode 0. Another identifier opens nothing.
    static MainWindowController *restoreWindowWithIdentifier(
        const QString &identifier, const QVariantMap &state);
    static int numberOfMainWindows();

    MainWindowController();
    ~MainWindowController() override;

    QVariantMap encodeRestorableState();
    // The main context of the store.
    platform::store::ManagedObjectContext *windowMOC() const;

    // Modes
    ScanInteractionController *scanInteractionController() const
    {
        return m_scanInteractionController;
    }
    BonjourBrowserInteractionController *bonjourBrowserInteractionController();
    ZedAdedIzuvuInteractionController *zedAdedIzuvuInteractionController();
    IPToolsViewController *ipToolsViewController();
    WiFiScannerInteractionController *wifiScannerInteractionController();
    ZQViewController *viewControllerForDisplayMode(int mode);
    ZQViewController *activeViewController() const { return m_activeViewController; }
    MainModeSelectorViewController *mainModeSelectorViewController() const { return m_modeBar; }
    int currentMode() const { return m_modeBar->mainWindowMode(); }
    void setWindowToDisplayMode(int mode);
    void showViewModeMenuItemSelected(int tag);
    void makeActiveModeViewControllerFirstResponder();
    void changeFirstResponderWithRightArrowKey();
    void changeFirstResponderWithLeftArrowKey();

    // Toolbars
    ZQToolbar *scanNetworkToolbar();
    ZQToolbar *bonjourBrowserToolbar();
    ZQToolbar *airportMonitorToolbar();
    ZQToolbar *wifiScannerToolbar();
    ZQToolbar *ipToolsToolbar();
    ZQToolbar *toolbarOfWindow() const { return m_currentToolbar; }
    QLineEdit *currentSearchField() const;
    ZQToolbarItem *settingsToolbarItem();
    ZQToolbarItem *scanToolbarItem();
    ZQToolbarItem *searchToolbarItem();
    ZQToolbarItem *leftOffsetSpaceToolbarItem();
    QAbstractButton *scanButton() const { return m_scanButton; }

    // Toolbar and menu actions
    void networkScannerScanSettingsButtonPressed();
    void scanButtonPressed();
    void networkScannerNetworkDetailsToolbarButtonPressed();
    void findMenuItemPressed();
    void printMenuItemPressed();
    void exportToCSVMenuItemPressed();
    void startPlainViewExport();
    void sshToolbarButtonPressed() { }
    void adjustPrintMenuItems(bool enabled);
    QAction *printMenuItem() const { return m_printAction; }
    QAction *pageSetupMenuItem() const { return m_pageSetupAction; }
    QAction *exportMenuItem() const { return m_exportAction; }
    QAction *exportPdfMenuItem() const { return m_exportPdfAction; }
    void pageSetupMenuItemPressed();
    // Edit > Undo and Redo: the text field that has the keyboard takes them itself; anywhere
    // else they step through the changes made in the store's main context.
    void undoOrRedo(bool undo);
    void updateUndoMenuItems();
    QAction *undoMenuItem() const { return m_undoAction; }
    QAction *redoMenuItem() const { return m_redoAction; }

    // Count under the list
    void setMainTableCountString(const QString &text);
    void showMainTableCountString();
    void hideMainTableCountString();
    QLabel *mainTableViewCountLabel() const { return m_countLabel; }

    void prepareNetworkScannerToolbarForScanMode();
    void prepareNetworkScannerToolbarForDisplayMode();

    // MainModeSelectorViewControllerDelegate
    void mainModeSelectorViewControllerDidSelectNewMode(
        MainModeSelectorViewController *, int mode) override;
    void mainModeSelectorViewControllerModeShouldGetFirstResponder(
        MainModeSelectorViewController *, int mode) override;

    // ZQToolbarDelegate (the toolbars of modes 1, 2 and 4, and the items the others borrow)
    QStringList toolbarAllowedItemIdentifiers(ZQToolbar *toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *toolbar) override;
    QAction *toolbarItemForItemIdentifier(
        ZQToolbar *toolbar, const QString &identifier, bool insert) override;
    std::optional<bool> validateToolbarItem(QAction *item) override;

    // ScanInteractionControllerDelegate
    void scanInteractionControllerDidStartScan(ScanInteractionController *controller) override;
    void scanInteractionControllerDidEndScan(ScanInteractionController *controller) override;

signals:
    // The window's restorable state changed (mode, geometry).
    void restorableStateChanged();
    void modeSwitched(int mode);
    // Each step of a mode switch as it happens (the hooks sent, the view put in place).
    void modeHookSent(ZQViewController *controller, const QString &hook);

protected:
    // The toolbars are the modes' own: the window offers no menu to hide or show them.
    QMenu *createPopupMenu() override { return nullptr; }
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Focus for a mode switched to while the keyboard was in the mode left.
    void keepKeyboardInMode(int mode);
    ZQToolbar *makeToolbar(const char *format, ZQToolbarDelegate *delegate,
        Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly);
    void installToolbar(ZQToolbar *toolbar);
    void replaceContainerView(QWidget *view);
    void buildMenus();
    // Shrinks the window, frame included, to its screen's free area: it never opens larger than
    // its screen, whatever size its content asks for or was saved with. It moves it into that
    // area only when the program placed it (a restored frame) outside every screen's.
    void fitIntoScreen();

    MainModeSelectorViewController *m_modeBar;
    QWidget *m_containerView;
    QStackedLayout *m_containerLayout;
    QLabel *m_countLabel;
    ScanInteractionController *m_scanInteractionController;
    BonjourBrowserInteractionController *m_bonjour = nullptr;
    ZedAdedIzuvuInteractionController *m_baseStation = nullptr;
    IPToolsViewController *m_ipTools = nullptr;
    WiFiScannerInteractionController *m_wifi = nullptr;
    ZQViewController *m_activeViewController = nullptr; // non-owning
    ZQToolbar *m_currentToolbar = nullptr; // non-owning
    ZQToolbar *m_toolbars[ModeCount] = {};
    ZQToolbarItem *m_settingsItem = nullptr;
    ZQToolbarItem *m_scanItem = nullptr;
    ZQToolbarItem *m_searchItem = nullptr;
    ZQToolbarItem *m_leftOffsetItem = nullptr;
    QAbstractButton *m_scanButton = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_pageSetupAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_exportPdfAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    // The launch's keyboard target when it was not on screen yet, and the widget that held
    // the keyboard instead; the target takes it when it first shows and the holder still has it.
    QPointer<QWidget> m_keyboardAwaitingTarget;
    QPointer<QWidget> m_keyboardHolder;
    bool m_printWanted = false; // the shown mode's wish for Print and Page Setup
    bool m_closed = false;
};
