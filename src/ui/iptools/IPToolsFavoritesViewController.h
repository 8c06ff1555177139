#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

class IPToolsFavoritesTreeController;
class IPToolsFavoritesViewController;
class QMenu;
class QToolButton;
class ZQFavoriteContainer;
class ZQOutlineView;

class IPToolsFavoritesViewControllerDelegate
{
public:
    virtual ~IPToolsFavoritesViewControllerDelegate() = default;
    virtual void favoritesViewControllerNewFavoriteCreated(
        IPToolsFavoritesViewController *, ZQFavoriteContainer *)
    { }
};

// The left pane of the IP tools: the outline of favourites over the tree controller, with
// adding, renaming, dragging and removing.
class IPToolsFavoritesViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(IPToolsFavoritesViewController)

public:
    explicit IPToolsFavoritesViewController(QWidget *parent = nullptr);
    ~IPToolsFavoritesViewController() override;

    IPToolsFavoritesTreeController *treeController() const { return m_treeController.get(); }
    ZQOutlineView *outlineView() const { return m_outlineView; }
    QMenu *addFavoriteMenu() const { return m_addFavoriteMenu; }
    QMenu *contextMenu() const { return m_contextMenu; }
    // The "+" under the outline that opens the add menu.
    QToolButton *addButton() const { return m_addButton; }
    IPToolsFavoritesViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(IPToolsFavoritesViewControllerDelegate *delegate) { m_delegate = delegate; }

    void zqViewWillAppear(bool animated);
    void zqViewWillDisappear(bool animated);
    QWidget *zqInitialFirstResponder();
    void goLeftFromTableView();

    void addNewFavorite();
    void addNewFavoriteGroup();
    void showAddMenu(QWidget *sender);
    // Deletes the selected group or favourite (never a fixed container).
    void removeSelectedFavorites();
    bool isAFavoriteSelected() const;
    ZQFavoriteContainer *selectedContainer() const;
    void selectContainer(ZQFavoriteContainer *container);

signals:
    // The selection changed: the selected record, or nil.
    void selectionChanged(ZQFavoriteContainer *selected);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The tree shows the main context of the store as it is now, with its "Last Scan".
    void followTheMainContext();
    void showCopiedWithKeychainTrouble(const QStringList &troubles);
    void modelAboutToReset();
    void modelWasReset();

    std::unique_ptr<IPToolsFavoritesTreeController> m_treeController;
    ZQOutlineView *m_outlineView;
    QMenu *m_addFavoriteMenu;
    QMenu *m_contextMenu;
    QToolButton *m_addButton;
    IPToolsFavoritesViewControllerDelegate *m_delegate = nullptr; // non-owning
    QPointer<ZQFavoriteContainer> m_selectionBeforeReset;
    ZQFavoriteContainer *m_lastSelected = nullptr;
};
