/*
 * Lays out the IP tools mode as a horizontal splitter: the favourites pane on the left, and on the
 * right the heading strip above a container holding the wake view controller, which is created
 * lazily. A selection change in the favourites pane goes to the wake view and then revalidates the
 * toolbar, so selection-dependent items follow it. As toolbar delegate it builds its own button
 * items once, caches them, and passes any identifier it does not build to the window controller
 * when one is set. The notification that moves the keyboard left is observed only between the
 * will-appear and will-disappear hooks.
 */
#include "ui/iptools/IPToolsViewController.h"

#include "platform/NotificationCenter.h"
#include "ui/iptools/IPToolsModeSelectorViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QApplication>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These strings are both the identifiers the toolbar asks for and the keys compared in
// toolbarItemForItemIdentifier. validateToolbarItem compares kSSH and kSettings against an item's
// objectName instead, so changing one of these two strings also changes which items validation
// disables.
const QString kAddFolder = QStringLiteral("MyAddFolderToolbarItemIdentifier");
const QString kAddFavorite = QStringLiteral("MyAddFavoriteToolbarItemIdentifier");
const QString kSpacer = QStringLiteral("MyFlexibleSplitViewSpacerToolbarItemIdentifer");
const QString kWOLStatus = QStringLiteral("MyWOLMachineStatusToolbarItem");
const QString kSSH = QStringLiteral("MySSHToolbarItem");
const QString kSettings = QStringLiteral("MySettingsToolbarItem");
const QString kSearch = QStringLiteral("MySearchToolbarItem");
const QString kLeftOffset = QStringLiteral("LeftOffsetSpaceToolbarItem");
} // namespace

// The child widgets are created without parents and get one when added to the splitter or to a
// layout below, so Qt deletes them together with this widget.
IPToolsViewController::IPToolsViewController(QWidget *parent)
    : ZQViewController(parent)
    , m_splitView(new QSplitter(Qt::Horizontal))
    , m_leftSplitView(new QWidget)
    , m_rightSplitView(new QWidget)
    , m_containerView(new QWidget)
    , m_favorites(new IPToolsFavoritesViewController)
    , m_modeSelector(new IPToolsModeSelectorViewController)
{
    setObjectName(QStringLiteral("IPToolsViewController"));
    m_leftSplitView->setObjectName(QStringLiteral("leftSplitView"));
    m_rightSplitView->setObjectName(QStringLiteral("rightSplitView"));
    m_containerView->setObjectName(QStringLiteral("containerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView);
    m_splitView->addWidget(m_leftSplitView);
    m_splitView->addWidget(m_rightSplitView);
    // With stretch factors 0 and 1, a resized window gives all extra width to the right pane. The
    // left pane keeps its width and cannot shrink below 180 pixels; the split starts at 240 and
    // 560.
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setSizes({ 240, 560 });
    m_leftSplitView->setMinimumWidth(180);

    // As delegate, this controller receives favoritesViewControllerNewFavoriteCreated, which opens
    // the editing view for each favourite the pane creates.
    m_favorites->setDelegate(this);
    auto *right = new QVBoxLayout(m_rightSplitView);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_modeSelector);
    right->addWidget(m_containerView, 1);
    auto *container = new QVBoxLayout(m_containerView);
    container->setContentsMargins(0, 0, 0, 0);
    // This is the first call to wolViewController, so the wake controller is created here and
    // reparented into the container. From then on the pointer is not null.
    container->addWidget(wolViewController());
    auto *left = new QVBoxLayout(m_leftSplitView);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_favorites);

    // Tab goes from the outline to the shown favourite's controls, then to the pane's add
    // button; in the order the panes are built, Wake lay behind the window's own controls.
    QWidget *previous = m_favorites->outlineView();
    // Each control is chained after the previous one, starting from the outline. If
    // keyboardControls is empty, the outline links straight to the add button.
    for (QWidget *control : wolViewController()->keyboardControls()) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    QWidget::setTabOrder(previous, m_favorites->addButton());

    // The selection of the outline is the favourite on the right.
    connect(m_favorites, &IPToolsFavoritesViewController::selectionChanged, this,
        [this](ZQFavoriteContainer *selected) {
            // A null selection is passed on as it is. The revalidation that follows disables the
            // SSH and settings items when no favourite is selected.
            wolViewController()->setActiveFavorite(selected);
            revalidateToolbar();
        });
}

// The observer added in zqViewWillAppear captures this. Removing it here also covers a controller
// that is destroyed while still shown, with no will-disappear call first.
IPToolsViewController::~IPToolsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Creates the wake controller without a parent on the first call; the constructor then gives it
// one. Later calls return the same instance.
WakeOnLanViewControllerOSX *IPToolsViewController::wolViewController()
{
    if (!m_wolViewController)
        m_wolViewController = new WakeOnLanViewControllerOSX;
    return m_wolViewController;
}

// Both child panes are told first. The flag makes a second will-appear without a will-disappear in
// between register no second observer, so one notification runs the handler only once.
void IPToolsViewController::zqViewWillAppear(bool animated)
{
    m_favorites->zqViewWillAppear(animated);
    wolViewController()->zqViewWillAppear(animated);
    if (!m_observingLeft) {
        m_observingLeft = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            ui::kNotificationMoveFirstResponderToLeft,
            [this](const platform::Notification &) { zqSwitchFirstResponderToTheLeft(); }, this);
    }
}

// Removes every observer registered with this as owner and clears the flag, so the next appearance
// subscribes again.
void IPToolsViewController::zqViewWillDisappear(bool animated)
{
    m_favorites->zqViewWillDisappear(animated);
    wolViewController()->zqViewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_observingLeft = false;
}

QWidget *IPToolsViewController::zqInitialFirstResponder()
{
    return m_favorites->zqInitialFirstResponder();
}

// The request is passed on to the mode selector only while the keyboard is in the outline view.
// With the focus anywhere else, for example in the wake view's fields, the request is ignored.
void IPToolsViewController::zqSwitchFirstResponderToTheLeft()
{
    if (QApplication::focusWidget() == m_favorites->outlineView())
        platform::NotificationCenter::defaultCenter().post(
            ui::kNotificationMoveFirstResponderToModeSelector, this);
}

// Both add items are allowed but left out of the default set that toolbarDefaultItemIdentifiers
// returns.
QStringList IPToolsViewController::toolbarAllowedItemIdentifiers(ZQToolbar *)
{
    return { kLeftOffset, kAddFavorite, kAddFolder, kSpacer, ZQToolbar::SpaceIdentifier, kWOLStatus,
        kSettings, kSSH, ZQToolbar::FlexibleSpaceIdentifier, kSearch };
}

QStringList IPToolsViewController::toolbarDefaultItemIdentifiers(ZQToolbar *)
{
    return { kLeftOffset, kWOLStatus, kSpacer, kSettings, kSSH, ZQToolbar::FlexibleSpaceIdentifier,
        kSearch };
}

// Fills in the labels, sets up an icon button as the item's widget, and returns the same item so
// that callers can build and cache it in one expression. A click on the button and a trigger of
// the item both run the action with the button as sender, so a menu or popover anchors on the
// button either way.
ZQToolbarItem *IPToolsViewController::makeButtonItem(ZQToolbarItem *item, const QString &label,
    const QString &toolTip, const QString &image, QSize size, std::function<void(QWidget *)> action)
{
    item->setLabel(label);
    item->setPaletteLabel(label);
    item->setToolTip(toolTip);
    auto *button = new QToolButton;
    button->setObjectName(item->identifier() + QStringLiteral("Button"));
    button->setFixedSize(size);
    button->setIcon(ui::ImageStore::icon(image));
    button->setToolTip(toolTip);
    connect(button, &QToolButton::clicked, this, [button, action] { action(button); });
    connect(item, &QAction::triggered, this, [button, action] { action(button); });
    item->setDefaultWidget(button);
    return item;
}

// Each item getter builds its item once, parented to this controller, and caches it in a QPointer.
// If the item is deleted, the pointer becomes null and the next call builds a fresh one.
ZQToolbarItem *IPToolsViewController::addFolderToolbarItem()
{
    if (!m_addFolderItem)
        m_addFolderItem = makeButtonItem(new ZQToolbarItem(kAddFolder, this), tr("Add Group"),
            tr("Adds a group to the outline view."), QStringLiteral("toolbarIcon_AddFolder"),
            QSize(40, 32), [this](QWidget *) { m_favorites->addNewFavoriteGroup(); });
    return m_addFolderItem;
}

// The pressed button is passed on as sender, so the add menu opens at the button.
ZQToolbarItem *IPToolsViewController::addFavoriteToolbarItem()
{
    if (!m_addFavoriteItem)
        m_addFavoriteItem
            = makeButtonItem(new ZQToolbarItem(kAddFavorite, this), tr("Add Favorite"),
                tr("Adds a favorite to the outline view."), QStringLiteral("NSAddTemplate"),
                QSize(40, 32), [this](QWidget *sender) { addFavoriteButtonPressed(sender); });
    return m_addFavoriteItem;
}

ZQToolbarItem *IPToolsViewController::sshToolbarItem()
{
    if (!m_sshItem)
        m_sshItem = makeButtonItem(new ZQToolbarItem(kSSH, this), tr("Command"),
            tr("Send a custom command via SSH"), QStringLiteral("toolbarConsoleIcon"),
            QSize(40, 32), [this](QWidget *sender) { sshCommandStatusButtonPressed(sender); });
    return m_sshItem;
}

// This item's button is 42 pixels wide; the other button items use 40.
ZQToolbarItem *IPToolsViewController::wolMachineStatusToolbarItem()
{
    if (!m_wolMachineStatusItem)
        m_wolMachineStatusItem
            = makeButtonItem(new ZQToolbarItem(kWOLStatus, this), tr("WOL Status"),
                tr("Shows WOL Status for this MAC"), QStringLiteral("toolbarNetworkInfoIcon"),
                QSize(42, 32), [this](QWidget *sender) { wolMachineStatusButtonPressed(sender); });
    return m_wolMachineStatusItem;
}

// The spacer is built once with a left offset of −20 and the left pane as its linked view; the
// left pane exists from the constructor on.
ZQToolbarAdaptiveSpaceItem *IPToolsViewController::flexibleSplitViewSpacerToolbarItem()
{
    if (!m_flexibleSpacerItem) {
        m_flexibleSpacerItem = new ZQToolbarAdaptiveSpaceItem(kSpacer, this);
        m_flexibleSpacerItem->setLeftOffset(-20);
        m_flexibleSpacerItem->setLinkedView(m_leftSplitView);
    }
    return m_flexibleSpacerItem;
}

// Its own items come back as the same cached instance on every call, whatever willBeInserted says;
// only the window controller receives that flag. An unknown identifier with no window controller
// set yields null.
QAction *IPToolsViewController::toolbarItemForItemIdentifier(
    ZQToolbar *toolbar, const QString &identifier, bool willBeInserted)
{
    if (identifier == kAddFolder)
        return addFolderToolbarItem();
    if (identifier == kAddFavorite)
        return addFavoriteToolbarItem();
    if (identifier == kSSH)
        return sshToolbarItem();
    if (identifier == kWOLStatus)
        return wolMachineStatusToolbarItem();
    if (identifier == kSpacer)
        return flexibleSplitViewSpacerToolbarItem();
    // The shared items (left offset, settings, search) are the window's.
    if (m_windowController)
        return m_windowController->toolbarItemForItemIdentifier(
            toolbar, identifier, willBeInserted);
    return nullptr;
}

// Only the SSH and settings items depend on a favourite being selected; every other item, and a
// null item, which yields an empty id, is enabled. This override always returns a value and never
// an empty optional.
std::optional<bool> IPToolsViewController::validateToolbarItem(QAction *item)
{
    const QString id = item ? item->objectName() : QString();
    if (id == kSSH || id == kSettings)
        return m_favorites->isAFavoriteSelected();
    return true;
}

// Items not built yet are skipped through their null QPointers, and the spacer is never validated.
// The settings item belongs to the window controller, so it is revalidated only once a window
// controller is set.
void IPToolsViewController::revalidateToolbar()
{
    for (ZQToolbarItem *item : { m_sshItem.data(), m_addFolderItem.data(), m_addFavoriteItem.data(),
             m_wolMachineStatusItem.data() }) {
        if (item)
            item->validate();
    }
    if (m_windowController)
        m_windowController->settingsToolbarItem()->validate();
}

void IPToolsViewController::settingsToolbarButtonPressed()
{
    wolViewController()->showEditingView();
}

// The popover is anchored on the button that was pressed.
void IPToolsViewController::wolMachineStatusButtonPressed(QWidget *sender)
{
    wolViewController()->showWOLMachineStatusPopover(sender);
}

void IPToolsViewController::sshCommandStatusButtonPressed(QWidget *sender)
{
    wolViewController()->customCommandButtonPressed(sender);
}

void IPToolsViewController::addFavoriteButtonPressed(QWidget *sender)
{
    m_favorites->showAddMenu(sender);
}

// A new favourite goes straight into the editing view; both arguments are ignored.
void IPToolsViewController::favoritesViewControllerNewFavoriteCreated(
    IPToolsFavoritesViewController *, ZQFavoriteContainer *)
{
    wolViewController()->showEditingView();
}
