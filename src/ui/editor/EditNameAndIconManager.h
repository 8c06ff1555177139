#pragma once

#include "model/entities/ZQNetHost.h"
#include "ui/editor/DragAndDropCollectionViewDelegate.h"
#include "ui/editor/DragDropImageViewDelegate.h"
#include "ui/editor/EditNameAndIconViewControllerDelegate.h"
#include "ui/editor/EditedObject.h"
#include "ui/editor/ZQIconPickerDataCategory.h"

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QUrl>

class APBSClient;
class EditNameAndIconPopover;
class EditNameAndIconViewController;
class EditNameAndIconWindowControllerDelegate;
class QAction;
class QMenu;
class ZQFavoriteContainer;
class ZQHostDisplayFormatter;

namespace platform {
struct Notification;
}
namespace platform::store {
class ManagedObjectContext;
}

// The one name-and-icon editor of the program. It names a scanned host (found again by its
// object-ID URI in the editor's scratch context), a favourite or a base station's client and
// gives it an icon; a confirmation writes both where that kind of object keeps them, saves the
// scratch context (merged into the main context) and tells the opener. Main thread only.
class EditNameAndIconManager : public QObject,
                               public EditNameAndIconViewControllerDelegate,
                               public DragDropImageViewDelegate,
                               public DragAndDropCollectionViewDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(EditNameAndIconManager)

public:
    static EditNameAndIconManager *sharedManager();

    // Each opens the editor below the anchor (or centred without one) and answers whether it
    // opened: a host URI that no longer resolves opens nothing.
    static bool showEditingPopoverWithNetHostID(
        const QUrl &netHostID, QWidget *view, EditNameAndIconWindowControllerDelegate *delegate);
    static bool showEditingPopoverForZQFavoriteContainer(ZQFavoriteContainer *favorite,
        QWidget *view, EditNameAndIconWindowControllerDelegate *delegate);
    // Told the name and icon each Undo or Redo of a client's rename leaves, for whoever shows
    // that name other than the client object itself (a station named by its address).
    using NamingShown = std::function<void(const QString &name, const QString &iconName)>;
    static bool showEditingPopoverForAPBSClient(const std::shared_ptr<APBSClient> &client,
        QWidget *view, EditNameAndIconWindowControllerDelegate *delegate,
        NamingShown alsoShown = {});
    // Exactly one of the first three is set; the first responder is not used.
    bool showEditingPopoverForNetHostCDID(const QUrl &netHostID,
        const std::shared_ptr<APBSClient> &apbsClient, ZQFavoriteContainer *zqFavoriteContainer,
        QWidget *view, EditNameAndIconWindowControllerDelegate *delegate,
        QWidget *firstResponder = nullptr);

    // Adds a user icon from an image file; a file that is refused is reported in the editor.
    bool addDraggedImageWithURL(const QString &filePath);
    void imageViewDidReceiveNewImageAtURL(
        DragDropImageView *view, const QString &filePath) override;
    void collectionViewDidReceiveNewImageAtURL(
        DragAndDropCollectionView *view, const QString &filePath) override;

    ZQHostDisplayFormatter *displayFormatterForMACAddress(const QString &mac);

    // The icon sets, built on first use: the bundled sets, then "Own".
    QList<ZQIconPickerDataCategoryPtr> iconCategorys();

    // The menu of one grid icon: "Delete Icon", enabled only while "Own" is shown.
    QMenu *iconMenuForItem(const ZQIconPickerDataItemPtr &item, QWidget *parent);
    bool validateMenuItem(QAction *item) const;
    void deleteSelectedIconMenuItemPressed(QAction *item);

    const editor::EditedObject &currentObjectBeeingEdited() const
    {
        return m_currentObjectBeeingEdited;
    }
    EditNameAndIconViewController *editViewContentViewController();
    // The open editor's frame, or nil when it is closed.
    EditNameAndIconPopover *popover() const;
    void closePopover();

    // EditNameAndIconViewControllerDelegate
    void editNameIconVCDidSelectNewIconDeviceName(EditNameAndIconViewController *vc,
        const QString &iconName, const QString &deviceName) override;
    void userDidCancelEditing(EditNameAndIconViewController *vc) override;
    void resetIconAndNameToDefaultValues(EditNameAndIconViewController *vc) override;
    bool shouldShowResetIconAndNameButton(EditNameAndIconViewController *vc) override;

private:
    EditNameAndIconManager();
    ~EditNameAndIconManager() override;
    platform::store::ManagedObjectContext *saveToContext() const;
    void userAddedNewIconToSet(const platform::Notification &notification);
    void popoverDidClose();

    QList<ZQIconPickerDataCategoryPtr> m_iconCategorys;
    bool m_iconCategorysBuilt = false;
    EditNameAndIconWindowControllerDelegate *m_delegate = nullptr; // not owned
    editor::EditedObject m_currentObjectBeeingEdited;
    // A host's naming as the editor opened on it: what taking its rename back puts back.
    std::optional<ZQHostNaming> m_namingBefore;
    struct ClientShown
    {
        QString name;
        QString iconName;
    };
    ClientShown m_clientShownBefore; // a client's name and icon as the editor opened on it
    NamingShown m_clientAlsoShown; // who else shows the client's name, told of Undo and Redo
    std::unique_ptr<EditNameAndIconViewController> m_editViewContentViewController;
    QPointer<EditNameAndIconPopover> m_popover;
    quint64 m_iconObserver = 0;
};
