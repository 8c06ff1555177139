/*
 * Declares the IP tools mode controller, which answers both the toolbar's delegate calls and the
 * favourites pane's notice of a new favourite, so both kinds of request arrive in one object. The
 * window controller reference is non-owning and set from outside. Until it is set, any toolbar
 * identifier this controller does not build itself resolves to null, and the window's settings
 * item is not revalidated. Child widgets are plain pointers kept alive by Qt parenting. The cached
 * toolbar items are held in QPointer, so a deleted item reads as null and is rebuilt on the next
 * request.
 */
#pragma once

#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/shell/ZQViewController.h"
#include "ui/widgets/ZQToolbar.h"

#include <QPointer>

class IPToolsModeSelectorViewController;
class MainWindowController;
class QSplitter;
class QToolButton;
class WakeOnLanViewControllerOSX;
class ZQToolbarAdaptiveSpaceItem;
class ZQToolbarItem;

// Mode 3, the IP tools: the favourites outline on the left and the wake and SSH view of the
// selected favourite on the right. It is the delegate of its own toolbar.
class IPToolsViewController : public ZQViewController,
                              public ZQToolbarDelegate,
                              public IPToolsFavoritesViewControllerDelegate
{
    Q_OBJECT

public:
    explicit IPToolsViewController(QWidget *parent = nullptr);
    ~IPToolsViewController() override;

    // Set this before the toolbar asks for items: until then, identifiers handled by the window
    // resolve to null.
    void setWindowControllerReference(MainWindowController *controller)
    {
        m_windowController = controller;
    }
    MainWindowController *windowControllerReference() const { return m_windowController; }

    QSplitter *splitView() const { return m_splitView; }
    QWidget *leftSplitView() const { return m_leftSplitView; }
    QWidget *rightSplitView() const { return m_rightSplitView; }
    QWidget *containerView() const { return m_containerView; }
    IPToolsFavoritesViewController *favoritesViewController() const { return m_favorites; }
    IPToolsModeSelectorViewController *favoritesModeSelectorViewController() const
    {
        return m_modeSelector;
    }
    // Not const, because the first call creates the controller.
    WakeOnLanViewControllerOSX *wolViewController();

    // Mode hooks.
    void zqViewWillAppear(bool animated) override;
    void zqViewWillDisappear(bool animated) override;
    QWidget *zqInitialFirstResponder() override;
    void zqSwitchFirstResponderToTheLeft() override;

    // Toolbar.
    QStringList toolbarAllowedItemIdentifiers(ZQToolbar *) override;
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *) override;
    QAction *toolbarItemForItemIdentifier(
        ZQToolbar *toolbar, const QString &identifier, bool willBeInserted) override;
    std::optional<bool> validateToolbarItem(QAction *item) override;

    ZQToolbarItem *addFolderToolbarItem();
    ZQToolbarItem *addFavoriteToolbarItem();
    ZQToolbarItem *sshToolbarItem();
    ZQToolbarItem *wolMachineStatusToolbarItem();
    ZQToolbarAdaptiveSpaceItem *flexibleSplitViewSpacerToolbarItem();

    // Toolbar actions; the window's Settings item in this mode opens the favourite editor.
    virtual void settingsToolbarButtonPressed();
    void wolMachineStatusButtonPressed(QWidget *sender);
    void sshCommandStatusButtonPressed(QWidget *sender);
    void addFavoriteButtonPressed(QWidget *sender);

    void favoritesViewControllerNewFavoriteCreated(
        IPToolsFavoritesViewController *controller, ZQFavoriteContainer *favorite) override;

private:
    ZQToolbarItem *makeButtonItem(ZQToolbarItem *item, const QString &label, const QString &toolTip,
        const QString &image, QSize size, std::function<void(QWidget *)> action);
    void revalidateToolbar();

    MainWindowController *m_windowController = nullptr; // non-owning
    QSplitter *m_splitView;
    QWidget *m_leftSplitView;
    QWidget *m_rightSplitView;
    QWidget *m_containerView;
    IPToolsFavoritesViewController *m_favorites;
    IPToolsModeSelectorViewController *m_modeSelector;
    // Null only until the constructor's first wolViewController call; after that it is owned
    // through the container widget.
    WakeOnLanViewControllerOSX *m_wolViewController = nullptr;
    // Each of these pointers is null before its getter first runs, and again after the item is
    // deleted.
    QPointer<ZQToolbarItem> m_addFolderItem;
    QPointer<ZQToolbarItem> m_addFavoriteItem;
    QPointer<ZQToolbarItem> m_sshItem;
    QPointer<ZQToolbarItem> m_wolMachineStatusItem;
    QPointer<ZQToolbarAdaptiveSpaceItem> m_flexibleSpacerItem;
    int m_ipToolsDisplayMode = 0; // kept, never read
    // True from zqViewWillAppear until zqViewWillDisappear, and keeps the notification observer
    // from being registered twice.
    bool m_observingLeft = false;
};
