/*
 * Keeps one editor for the process, coordinated by a single object. Each static entry point goes
 * through sharedManager into showEditingPopoverForNetHostCDID. That method clears the scratch
 * context, finds the target, records its naming as it was, fills the view controller (built once
 * and reused) and opens a new popover. The view controller reports back through the delegate
 * methods. A confirmation stages the change, attaches an Undo/Redo step to the save when a naming
 * exists both before and after, saves, and tells the opener. Closing the popover rolls back
 * whatever was not saved. Dropped images become user icons, which a notification adds to the last
 * icon set; the icon menu deletes them from that set.
 */
#include "ui/editor/EditNameAndIconManager.h"

#include "basestation/APBSClient.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQScanDataInterface.h"
#include "model/env/ZQUserAddedIconManager.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreError.h"
#include "ui/editor/DragAndDropCollectionView.h"
#include "ui/editor/DragDropImageView.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

namespace {

// Marks the menus built by iconMenuForItem; validateMenuItem enables the items of any other menu
// unconditionally.
const QString kIconMenuTitle = QStringLiteral("Icon Menu");

EditNameAndIconManager *s_manager = nullptr;

} // namespace

EditNameAndIconManager *EditNameAndIconManager::sharedManager()
{
    // Kept for the rest of the process; its editor view must not outlive the application
    // object, so it goes first thing when that object is destroyed.
    if (!s_manager) {
        s_manager = new EditNameAndIconManager;
        // std::exchange clears the pointer before the delete, so the destructor runs with
        // s_manager already null, and a later sharedManager call would build a new manager.
        qAddPostRoutine([] { delete std::exchange(s_manager, nullptr); });
    }
    return s_manager;
}

EditNameAndIconManager::EditNameAndIconManager()
{
    // Nothing is being edited until an editor opens.
    m_currentObjectBeeingEdited = std::monostate {};
    // The token is kept so the destructor can remove this observer, whose callback captures this.
    m_iconObserver
        = platform::NotificationCenter::defaultCenter().addObserver(kZQUserAddedNewIconToSet,
            nullptr, [this](const platform::Notification &n) { userAddedNewIconToSet(n); });
}

EditNameAndIconManager::~EditNameAndIconManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_iconObserver);
    delete m_popover;
}

// This may answer null; callers check it, and a confirmation without a context counts as saved.
platform::store::ManagedObjectContext *EditNameAndIconManager::saveToContext() const
{
    // Asked each time: deleting the scan database replaces the scratch context.
    return GlobalData::sharedInstance()->editNameIconTemporaryContext();
}

QList<ZQIconPickerDataCategoryPtr> EditNameAndIconManager::iconCategorys()
{
    // A separate flag rather than an emptiness test, so an empty result is not rebuilt on every
    // call.
    if (!m_iconCategorysBuilt) {
        m_iconCategorysBuilt = true;
        // The user's set comes last; the icon notice, the menu check and deletion all take it as
        // the last element.
        m_iconCategorys = ZQIconPickerDataCategory::buildCategories(
            GlobalData::sharedInstance()->iconPickerData(),
            ZQUserAddedIconManager::sharedInstance().allUserSavedIconDescriptions());
    }
    return m_iconCategorys;
}

EditNameAndIconViewController *EditNameAndIconManager::editViewContentViewController()
{
    if (!m_editViewContentViewController) {
        // Created on first use and kept; the image-view and grid delegates are wired here once.
        m_editViewContentViewController = std::make_unique<EditNameAndIconViewController>();
        m_editViewContentViewController->setIconCategorys(iconCategorys());
        m_editViewContentViewController->mainIconImageView()->setDelegate(this);
        m_editViewContentViewController->iconsCollectionView()->setDropDelegate(this);
    }
    return m_editViewContentViewController.get();
}

bool EditNameAndIconManager::showEditingPopoverWithNetHostID(
    const QUrl &netHostID, QWidget *view, EditNameAndIconWindowControllerDelegate *delegate)
{
    return sharedManager()->showEditingPopoverForNetHostCDID(
        netHostID, nullptr, nullptr, view, delegate);
}

bool EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
    ZQFavoriteContainer *favorite, QWidget *view, EditNameAndIconWindowControllerDelegate *delegate)
{
    return sharedManager()->showEditingPopoverForNetHostCDID(
        QUrl(), nullptr, favorite, view, delegate);
}

bool EditNameAndIconManager::showEditingPopoverForAPBSClient(
    const std::shared_ptr<APBSClient> &client, QWidget *view,
    EditNameAndIconWindowControllerDelegate *delegate, NamingShown alsoShown)
{
    EditNameAndIconManager *manager = sharedManager();
    if (!manager->showEditingPopoverForNetHostCDID(QUrl(), client, nullptr, view, delegate))
        return false;
    // Stored only after a successful opening, because opening clears it; a failed opening keeps no
    // callback.
    manager->m_clientAlsoShown = std::move(alsoShown);
    return true;
}

bool EditNameAndIconManager::showEditingPopoverForNetHostCDID(const QUrl &netHostID,
    const std::shared_ptr<APBSClient> &apbsClient, ZQFavoriteContainer *zqFavoriteContainer,
    QWidget *view, EditNameAndIconWindowControllerDelegate *delegate, QWidget *firstResponder)
{
    Q_UNUSED(firstResponder)
    platform::store::ManagedObjectContext *scratch = saveToContext();
    // Per-opening state is cleared so a previous target's naming or callback cannot carry over.
    editor::EditedObject target;
    m_namingBefore.reset();
    m_clientAlsoShown = {};
    // The host URI is tried first, then the favourite, then the client; with none of them nothing
    // opens.
    if (!netHostID.isEmpty()) {
        if (!scratch) {
            qCWarning(lcUi) << "name editor: no store to find the host in";
            return false;
        }
        // Start from the store: an edit left unconfirmed must not come back, and a host
        // deleted meanwhile must not be found in what the context still holds.
        scratch->rollback();
        scratch->reset();
        // The lookup runs on the freshly reset context, so a host removed from the store is not
        // found here.
        auto *host = qobject_cast<ZQNetHost *>(scratch->objectWithURI(netHostID));
        if (!host) {
            qCWarning(lcUi) << "name editor: the host is no longer stored";
            return false;
        }
        // Held by QPointer, so a host deleted while the editor is open reads as null at
        // confirmation.
        target = QPointer<ZQNetHost>(host);
        // This naming is what Undo puts back.
        m_namingBefore = host->naming();
    } else if (zqFavoriteContainer) {
        target = QPointer<ZQFavoriteContainer>(zqFavoriteContainer);
    } else if (apbsClient) {
        // Without a context, or when the client has no address, no prior naming is recorded, so a
        // confirmation registers no Undo step.
        if (scratch) {
            scratch->rollback();
            scratch->reset();
            if (!apbsClient->macAddress().isEmpty())
                m_namingBefore = ZQNetHost::namingOfAddress(scratch, apbsClient->macAddress());
        }
        // These values are what Undo shows again on the client.
        m_clientShownBefore = { apbsClient->name(), apbsClient->iconName() };
        target = apbsClient;
    } else {
        return false;
    }

    // Any editor still open is asked to close before the delegate and target are replaced.
    closePopover();
    m_delegate = delegate;
    EditNameAndIconViewController *content = editViewContentViewController();
    content->setDelegate(this);
    m_currentObjectBeeingEdited = target;
    const editor::ShownNameAndIcon shown = editor::shownNameAndIcon(target, scratch);
    content->setAlternativeNames(
        shown.alternativeNamesVisible, shown.bonjourName, shown.netbiosName);
    content->updateUIWithNameAndIcon(shown.name, shown.iconName);

    // A new frame is made for each opening around the reused content, which popoverDidClose takes
    // back.
    m_popover = new EditNameAndIconPopover(content);
    connect(
        m_popover, &EditNameAndIconPopover::closed, this, &EditNameAndIconManager::popoverDidClose);
    // The opener's view going away takes the editor along: nobody would hear of a change.
    if (view)
        connect(view, &QObject::destroyed, m_popover, &QWidget::close);
    // The name field gets focus only after the popover is shown.
    content->viewWillAppear();
    m_popover->showRelativeTo(view);
    content->nameTextField()->setFocus();
    return true;
}

EditNameAndIconPopover *EditNameAndIconManager::popover() const
{
    return m_popover;
}

void EditNameAndIconManager::closePopover()
{
    if (m_popover)
        m_popover->close();
}

void EditNameAndIconManager::popoverDidClose()
{
    // The pointer is cleared first, so popover() already reports the editor as closed, and a
    // second close notice finds nothing left to do.
    EditNameAndIconPopover *closing = m_popover;
    m_popover.clear();
    // The delegate is heard only while the editor is open; it may be gone after that.
    m_delegate = nullptr;
    if (!closing)
        return;
    // Whatever was not confirmed (a reset, or a failed save) stays out of the store.
    if (platform::store::ManagedObjectContext *scratch = saveToContext())
        scratch->rollback();
    // The content is taken back so that deleting the frame leaves the reused view controller
    // alive.
    closing->takeContent();
    closing->deleteLater();
}

void EditNameAndIconManager::editNameIconVCDidSelectNewIconDeviceName(
    EditNameAndIconViewController *vc, const QString &iconName, const QString &deviceName)
{
    Q_UNUSED(vc)
    platform::store::ManagedObjectContext *scratch = saveToContext();
    const editor::EditedObject object = m_currentObjectBeeingEdited;
    // Staged into the scratch context only; nothing reaches the store until the save below.
    const editor::StagedChange change
        = editor::stageNameAndIcon(object, deviceName, iconName, scratch);
    // A host's rename is taken back and done again as a naming of its device, which reaches
    // the rows of scans made since as well; rows replayed would miss those.
    // A client's rename is the naming of its address alike: a scan may take up the address's
    // record meanwhile, which Undo must not delete.
    const auto *host = std::get_if<QPointer<ZQNetHost>>(&object);
    const auto *client = std::get_if<std::shared_ptr<APBSClient>>(&object);
    std::optional<ZQHostNaming> after;
    if (host && *host)
        after = (*host)->naming();
    else if (client && *client && scratch)
        after = ZQNetHost::namingOfAddress(scratch, (*client)->macAddress());
    // The client object the editor named is the one its station lists: it shows what each
    // step leaves, whoever lists it then.
    std::weak_ptr<APBSClient> shownClient;
    ClientShown shownAfter;
    NamingShown alsoShown;
    // Values the change leaves unset fall back to the client's current ones: if only the icon
    // changed, the name shown after is the client's present name.
    if (client && *client) {
        shownClient = *client;
        alsoShown = m_clientAlsoShown;
        shownAfter = { change.clientName.value_or((*client)->name()),
            change.clientIconName.value_or((*client)->iconName()) };
    }
    // The step is attached only when a naming exists both before and after; otherwise the save
    // carries no naming step.
    if (after && m_namingBefore) {
        // The step holds copies of the values and a weak pointer to the client. If the client is
        // gone by Undo time, only alsoShown is told.
        GlobalData::sharedInstance()->setStepOfNextScratchSave(
            [before = *m_namingBefore, after = *after, shownClient,
                shownBefore = m_clientShownBefore, shownAfter, alsoShown](
                platform::store::ManagedObjectContext *context, bool undo, bool tryOnly) {
                // Undo applies the earlier naming and Redo the later one. A trial run answers the
                // changes without updating anything shown.
                const platform::store::SaveChanges changed
                    = ZQNetHost::applyNaming(context, undo ? before : after, tryOnly);
                if (tryOnly)
                    return changed;
                const ClientShown &now = undo ? shownBefore : shownAfter;
                if (const std::shared_ptr<APBSClient> shown = shownClient.lock()) {
                    shown->setName(now.name);
                    shown->setIconName(now.iconName);
                }
                if (alsoShown)
                    alsoShown(now.name, now.iconName);
                return changed;
            });
    }
    platform::store::StoreError error;
    const bool saved = !scratch || scratch->save(&error);
    // Cleared whether or not the save succeeded, so the step belongs to this save alone.
    GlobalData::sharedInstance()->setStepOfNextScratchSave({});
    if (!saved) {
        qCWarning(lcUi).noquote()
            << QStringLiteral("Unresolved error %1, %2").arg(error.description(), error.message);
        // After a failed save, the staged change is dropped, the editor closed and the error
        // shown; the opener is not told.
        scratch->rollback();
        closePopover();
        if (auto *app = TarvikX_AppDelegate::instance())
            app->presentError(error);
        return;
    }
    editor::finishNameAndIcon(object, change);
    // The opener hears the name as typed, before closePopover clears the delegate.
    if (m_delegate)
        m_delegate->confirmedNameIconChangeForObject(object, deviceName, change.iconAfterDefault);
    closePopover();
}

void EditNameAndIconManager::userDidCancelEditing(EditNameAndIconViewController *vc)
{
    Q_UNUSED(vc)
    closePopover();
}

void EditNameAndIconManager::resetIconAndNameToDefaultValues(EditNameAndIconViewController *vc)
{
    // Only the shown fields are refreshed from what the reset answers; the change still needs a
    // confirmation.
    const editor::ShownNameAndIcon shown
        = editor::resetToScannedValues(m_currentObjectBeeingEdited);
    if (vc)
        vc->updateUIWithNameAndIcon(shown.name, shown.iconName);
}

bool EditNameAndIconManager::shouldShowResetIconAndNameButton(EditNameAndIconViewController *vc)
{
    Q_UNUSED(vc)
    return editor::canResetToScannedValues(m_currentObjectBeeingEdited);
}

ZQHostDisplayFormatter *EditNameAndIconManager::displayFormatterForMACAddress(const QString &mac)
{
    platform::store::ManagedObjectContext *scratch = saveToContext();
    // Answers null when there is no scratch context.
    return scratch ? ZQScanDataInterface::displayFormatterForMACAddress(mac, scratch) : nullptr;
}

bool EditNameAndIconManager::addDraggedImageWithURL(const QString &filePath)
{
    QString error;
    if (ZQUserAddedIconManager::sharedInstance().addDraggedIconWithURL(filePath, &error))
        return true;
    // The refusal is shown in the editor, creating its view controller if needed.
    editViewContentViewController()->showDropProblem(error);
    return false;
}

void EditNameAndIconManager::imageViewDidReceiveNewImageAtURL(
    DragDropImageView *view, const QString &filePath)
{
    Q_UNUSED(view)
    addDraggedImageWithURL(filePath);
}

void EditNameAndIconManager::collectionViewDidReceiveNewImageAtURL(
    DragAndDropCollectionView *view, const QString &filePath)
{
    Q_UNUSED(view)
    addDraggedImageWithURL(filePath);
}

void EditNameAndIconManager::userAddedNewIconToSet(const platform::Notification &notification)
{
    const QList<ZQIconPickerDataCategoryPtr> sets = iconCategorys();
    const ZQIconPickerDataCategoryPtr own = sets.constLast();
    ZQIconPickerDataItemPtr item
        = ZQIconPickerDataCategory::itemForUserIconEntry(notification.userInfo);
    // A notice whose entry yields no icon name is ignored.
    if (item->iconName.isEmpty())
        return;
    // A set built while this notice was on its way already lists the icon.
    if (ZQIconPickerDataItemPtr listed = own->itemWithIconName(item->iconName))
        item = listed;
    else
        own->items << item;
    // Without a view controller the set is still updated, ready for when the editor is built.
    if (!m_editViewContentViewController)
        return;
    m_editViewContentViewController->selectCategoryAndIconForIconName(item->iconName);
}

QMenu *EditNameAndIconManager::iconMenuForItem(const ZQIconPickerDataItemPtr &item, QWidget *parent)
{
    auto *menu = new QMenu(kIconMenuTitle, parent);
    menu->setObjectName(QStringLiteral("iconMenu"));
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(tr("Delete Icon"));
    // The icon name rides on the action and is read back by deleteSelectedIconMenuItemPressed.
    remove->setData(QVariant::fromValue(item->iconName));
    connect(remove, &QAction::triggered, this,
        [this, remove] { deleteSelectedIconMenuItemPressed(remove); });
    // Checked now and again each time the menu opens, since the set shown may have changed in
    // between.
    remove->setEnabled(validateMenuItem(remove));
    connect(menu, &QMenu::aboutToShow, this,
        [this, remove] { remove->setEnabled(validateMenuItem(remove)); });
    return menu;
}

bool EditNameAndIconManager::validateMenuItem(QAction *item) const
{
    // The action's parent is the menu that created it through addAction.
    auto *menu = item ? qobject_cast<QMenu *>(item->parent()) : nullptr;
    if (!menu || menu->title() != kIconMenuTitle)
        return true;
    // The sets are read without building them, so before first use the answer is false.
    const QList<ZQIconPickerDataCategoryPtr> sets = m_iconCategorys;
    return m_editViewContentViewController && !sets.isEmpty()
        && m_editViewContentViewController->selectedCategory() == sets.constLast();
}

void EditNameAndIconManager::deleteSelectedIconMenuItemPressed(QAction *item)
{
    // Checked again when the item is chosen.
    if (!item || !validateMenuItem(item))
        return;
    const QString iconName = item->data().toString();
    const QList<ZQIconPickerDataCategoryPtr> sets = iconCategorys();
    const ZQIconPickerDataCategoryPtr own = sets.constLast();
    const ZQIconPickerDataItemPtr listed = own->itemWithIconName(iconName);
    // An icon already gone from the set does nothing.
    if (!listed)
        return;
    // The icon is removed from the set and the grid rearranged before the stored icon is deleted.
    own->items.removeAll(listed);
    if (m_editViewContentViewController)
        m_editViewContentViewController->rearrangeShownSet();
    ZQUserAddedIconManager::sharedInstance().deleteIconWithName(iconName);
}
