#pragma once

#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QPointer>

class ZQFavoriteContainer;

namespace platform::store {
class ManagedObjectContext;
}

// The favourites tree of a context as an item model: the roots ("Favorites", "Recent",
// "Last Scan") and below them groups and favourites, each level in sortIndex order. Every
// insert, remove and move through it numbers the siblings' sortIndex 0, 1, 2, ... again.
// It also keeps the fixed roots, rebuilds "Last Scan" from the newest stored scan, and takes
// drags of favourites (moves inside "Favorites", copies from elsewhere). Main thread only.
class IPToolsFavoritesTreeController : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY(IPToolsFavoritesTreeController)

public:
    static inline const QString PasteboardType
        = QStringLiteral("com.quillmoss.mac.tarvik.iptoolsfavorites.pasteboardIdentifier");

    enum Role
    {
        ContainerRole = Qt::UserRole + 1, // ZQFavoriteContainer* as QObject*
        DetailRole, // second line of a row
        IconNameRole,
        SshEnabledRole,
        FavoritesTypeRole,
        IsExpandedRole, // "isExpanded": the outline opens what the record says
    };
    enum class DropOperation
    {
        Refused,
        Move,
        Copy
    };
    using IndexPath = QList<int>;

    explicit IPToolsFavoritesTreeController(
        platform::store::ManagedObjectContext *context, QObject *parent = nullptr);
    ~IPToolsFavoritesTreeController() override;

    platform::store::ManagedObjectContext *managedObjectContext() const;
    // A new main context after the store was deleted and made again; the tree is read anew.
    void setManagedObjectContext(platform::store::ManagedObjectContext *context);

    // Fixed roots, found by type 0 and their subtype or made on the spot (not saved).
    static ZQFavoriteContainer *fixedContainer(
        platform::store::ManagedObjectContext *context, int subtype);
    ZQFavoriteContainer *favoritesFavoriteContainer();
    ZQFavoriteContainer *recentFavoriteContainer();
    static ZQFavoriteContainer *lastScanFavoriteContainerInContext(
        platform::store::ManagedObjectContext *context);

    // What the pane does when it appears: the two roots exist and are saved, and "Last Scan"
    // is rebuilt unless it is up to date. While a rebuild runs, nothing of "Last Scan" is
    // made or started again (two at once would make two roots and twice the favourites).
    void prepareForAppearance();
    // Saves the context (a failure is logged).
    bool saveContext();
    bool isLastScanFavoriteDataUpToDate(ZQFavoriteContainer *lastScan);
    void createLastScanFavoritesContainers();
    // A newer scan may have been remembered: "Last Scan" is rebuilt unless it is up to date,
    // after a rebuild that runs now.
    void followLastScan();
    // True while a rebuild of this context's "Last Scan" runs, asked for by this tree or
    // another on the same context.
    bool isRebuildingLastScan() const;
    // The text kept in each "Last Scan" favourite's identifier: the scan date in ISO 8601,
    // UTC, with milliseconds.
    static QString scanDateIdentifier(const QDateTime &date);
    // Why the name, icon or addresses of `entry` are not the user's to change: an entry of
    // "Last Scan" shows what the last scan found, and the next scan makes it anew. Empty for
    // any other favourite.
    static QString lastScanChangeRefusal(const ZQFavoriteContainer *entry);

    // A new favourite / group inside `selected` when that is a group, else in "Favorites";
    // saved. Answers the new record.
    ZQFavoriteContainer *addNewFavorite(ZQFavoriteContainer *selected);
    ZQFavoriteContainer *addNewFavoriteGroup(ZQFavoriteContainer *selected);
    // Deletes the groups and favourites among `containers` (with everything below them) and
    // saves; fixed roots are never removed. Answers how many were removed.
    int removeFavorites(const QList<ZQFavoriteContainer *> &containers);

    // The tree as it is arranged.
    void rearrangeObjects();
    ZQFavoriteContainer *containerForIndex(const QModelIndex &index) const;
    QModelIndex indexForContainer(const ZQFavoriteContainer *container) const;
    IndexPath indexPathForIndex(const QModelIndex &index) const;
    QModelIndex indexForIndexPath(const IndexPath &path) const;
    QList<ZQFavoriteContainer *> rootNodes() const;
    QList<ZQFavoriteContainer *> flattenedNodes() const;
    void setExpanded(const QModelIndex &index, bool expanded);

    // Operations at arranged index paths; each numbers sortIndex again afterwards. A
    // removed record is deleted from the context (its children and settings with it).
    void insertObjectAtArrangedObjectIndexPath(
        ZQFavoriteContainer *object, const IndexPath &indexPath);
    void insertObjectsAtArrangedObjectIndexPaths(
        const QList<ZQFavoriteContainer *> &objects, const QList<IndexPath> &indexPaths);
    void removeObjectAtArrangedObjectIndexPath(const IndexPath &indexPath);
    void removeObjectsAtArrangedObjectIndexPaths(const QList<IndexPath> &indexPaths);
    void moveNode(ZQFavoriteContainer *node, const IndexPath &indexPath);
    // The nodes end side by side, in the given order, at the index path's position as it
    // was before they left their places.
    void moveNodes(const QList<ZQFavoriteContainer *> &nodes, const IndexPath &indexPath);

    // Drag and drop. The data names the nodes by their object URIs, so a tree that changed
    // under the drag never moves or copies another node; a URI that no longer resolves
    // refuses the drop.
    DropOperation validateDrop(const QMimeData *data, int row, const QModelIndex &parent) const;
    // A copy of a favourite for "Favorites": its own settings and its own keychain key (the
    // password carried over), never the original's. When the keychain could not read the
    // original's password or would not keep the copy's, *trouble says which and why.
    ZQFavoriteContainer *copyOfFavorite(ZQFavoriteContainer *original, QString *trouble = nullptr);
    // Copies of those originals still there, into `into` at `row` (-1: first) if it is still
    // in the tree, all as one step, then saved; a keychain that failed a copy's password is
    // reported through copiedWithKeychainTrouble. A drop of favourites from outside
    // "Favorites" queues it.
    void insertCopiesOfFavorites(const QList<QPointer<ZQFavoriteContainer>> &originals,
        const QPointer<ZQFavoriteContainer> &into, int row);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renames a group or favourite (saved); roots keep their names.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // The rebuilt "Last Scan" reached this context (or the rebuild found nothing to do).
    void lastScanRebuildFinished();
    // Hosts or their rows changed in the context (a scan merged, a host deleted or renamed,
    // Undo or Redo of that): "Last Scan" may list what its scan no longer holds.
    void hostRowsChanged();
    // Copies were made, but the keychain failed their passwords: what the user must be told,
    // one text per copy.
    void copiedWithKeychainTrouble(const QStringList &troubles);

private:
    struct Node
    {
        ZQFavoriteContainer *object = nullptr;
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *nodeForIndex(const QModelIndex &index) const;
    Node *nodeForObject(const ZQFavoriteContainer *object) const;
    Node *nodeAtPath(const IndexPath &path) const;
    IndexPath pathOfNode(const Node *node) const;
    int rowOf(const Node *node) const;
    void fill(Node *node, int depth);
    // Writes each record's position among its siblings into its sortIndex (only changes).
    void renumber();
    QList<ZQFavoriteContainer *> draggedNodes(const QMimeData *data, bool *allResolved) const;
    ZQFavoriteContainer *firstRoot() const;
    ZQFavoriteContainer *targetFor(int row, const QModelIndex &parent) const;
    void mergeRebuild(const QVariant &changes);
    // The tree whose rebuild of this context's "Last Scan" runs now, if any.
    IPToolsFavoritesTreeController *runningRebuild() const;

    QPointer<platform::store::ManagedObjectContext> m_context;
    Node m_root;
    bool m_rebuilding = false;
    const platform::store::ManagedObjectContext *m_rebuildingIn = nullptr; // key only
    bool m_rebuildAgain = false;
    QMetaObject::Connection m_mergeConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
