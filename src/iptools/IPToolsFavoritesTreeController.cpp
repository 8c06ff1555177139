/*
 * A Qt item model that shows the store's tree of ZQFavoriteContainer records under fixed roots
 * ("Favorites", "Recent", "Last Scan"), mirrored in a tree of Node objects that rearrangeObjects
 * rebuilds from the context after each change. Edits arrive as index paths into that Node tree,
 * change the records' parent links and sortIndex, and are then saved. "Last Scan" is rebuilt from
 * the last saved scan on a worker thread in its own private-queue context, and the main context
 * merges the result; a table shared by all controllers allows one rebuild per context. Drags carry
 * record URIs as JSON: nodes dragged within the first root move, and all others are copied later,
 * because a copy reads the keychain.
 */
#include "iptools/IPToolsFavoritesTreeController.h"

#include "iptools/FavoritePassword.h"
#include "iptools/IpToolsLogging.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/Dispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"

#include <algorithm>

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSet>
#include <QTextDocument>
#include <QUuid>

using platform::store::Key;
using platform::store::ManagedObjectContext;
using platform::store::SaveChanges;
using platform::store::SortDescriptor;
using platform::store::StoreError;

namespace {

// Writes the store's error description and message to the IP tools log category.
void logSaveFailure(const StoreError &error)
{
    qCWarning(lcIpTools).noquote()
        << QStringLiteral("Core Data Unresolved error %1, %2 in saveScan")
               .arg(error.description(), error.message);
}

// Saves the context and logs any failure; answers false for a null context as well as for a failed
// save.
bool saveLogged(ManagedObjectContext *context)
{
    if (!context)
        return false;
    StoreError error;
    if (context->save(&error))
        return true;
    logSaveFailure(error);
    return false;
}

// True when any inserted, updated or deleted object of the change set is a favourite container or
// its settings record. An ID without an entity counts as an empty name and never matches.
bool touchesFavourites(const SaveChanges &changes)
{
    for (const QList<platform::store::ObjectID> *list :
        { &changes.inserted, &changes.updated, &changes.deleted }) {
        for (const platform::store::ObjectID &id : *list) {
            const QString name = id.entity() ? id.entity()->name : QString();
            if (name == QLatin1String("ZQFavoriteContainer")
                || name == QLatin1String("ZQFavoriteWOL"))
                return true;
        }
    }
    return false;
}

// The same test for host records and their overview rows. It only drives hostRowsChanged, so host
// views can refresh without rebuilding the tree.
bool touchesHostRows(const SaveChanges &changes)
{
    for (const QList<platform::store::ObjectID> *list :
        { &changes.inserted, &changes.updated, &changes.deleted }) {
        for (const platform::store::ObjectID &id : *list) {
            const QString name = id.entity() ? id.entity()->name : QString();
            if (name == QLatin1String("ZQNetHost")
                || name == QLatin1String("ZQNetworkOverviewHostDisplayContainer"))
                return true;
        }
    }
    return false;
}

// One rebuild of "Last Scan" at a time per context, whichever tree of it asked: two at once
// would each make the root and its favourites. Main thread only.
QHash<const ManagedObjectContext *, QPointer<IPToolsFavoritesTreeController>> &lastScanRebuilds()
{
    // Function-local static, made on first use. QPointer entries read null once their controller
    // is destroyed, so a stale entry never counts as a running rebuild.
    static QHash<const ManagedObjectContext *, QPointer<IPToolsFavoritesTreeController>> running;
    return running;
}

} // namespace

IPToolsFavoritesTreeController::IPToolsFavoritesTreeController(
    ManagedObjectContext *context, QObject *parent)
    : QAbstractItemModel(parent)
{
    setManagedObjectContext(context);
}

// The tree is rebuilt at the end, so setting a null context leaves the model empty.
void IPToolsFavoritesTreeController::setManagedObjectContext(ManagedObjectContext *context)
{
    // Drops every connection from the old context to this controller, so its signals no longer
    // reach the tree.
    if (m_context)
        m_context->disconnect(this);
    m_context = context;
    if (m_context) {
        // Saves of other contexts (the editor, the rebuild) reach the tree through merges.
        connect(m_context, &ManagedObjectContext::objectsDidChange, this,
            [this](const SaveChanges &changes) {
                // Host-only changes emit hostRowsChanged and skip the rebuild, because the tree
                // itself shows no hosts.
                if (touchesFavourites(changes))
                    rearrangeObjects();
                if (touchesHostRows(changes))
                    emit hostRowsChanged();
            });
        // The context's own saves too: a host deleted or renamed in the window.
        connect(
            m_context, &ManagedObjectContext::didSave, this, [this](const SaveChanges &changes) {
                if (touchesHostRows(changes))
                    emit hostRowsChanged();
            });
        // The records go with their context (the store deleted): the tree must not keep them.
        connect(m_context, &QObject::destroyed, this, [this] {
            // The records are already gone: nothing may reach them while the views reset.
            std::function<void(Node *)> forget = [&](Node *n) {
                // Nulls each node's record before the reset, so a view that reads data() during it
                // gets an empty QVariant rather than a destroyed object.
                n->object = nullptr;
                for (auto &c : n->children)
                    forget(c.get());
            };
            forget(&m_root);
            beginResetModel();
            m_root.children.clear();
            endResetModel();
        });
    }
    // Runs whether or not a context was set, so the Node tree always matches the current context.
    rearrangeObjects();
}

// Marks the controller dead for the worker's weak_ptr check. It leaves the shared table only if it
// still holds this controller's entry, so another controller's later rebuild stays registered.
IPToolsFavoritesTreeController::~IPToolsFavoritesTreeController()
{
    *m_alive = false;
    if (m_rebuilding && lastScanRebuilds().value(m_rebuildingIn) == this)
        lastScanRebuilds().remove(m_rebuildingIn);
}

// The rebuild registered for this context by any controller, this one included; null when none
// runs or when that controller is gone.
IPToolsFavoritesTreeController *IPToolsFavoritesTreeController::runningRebuild() const
{
    return m_context ? lastScanRebuilds().value(m_context).data() : nullptr;
}

// m_rebuilding covers this controller's own rebuild even after its table entry has been removed or
// replaced.
bool IPToolsFavoritesTreeController::isRebuildingLastScan() const
{
    return m_rebuilding || runningRebuild();
}

ManagedObjectContext *IPToolsFavoritesTreeController::managedObjectContext() const
{
    return m_context;
}

// ---------------------------------------------------------------------------------------
// Fixed roots

ZQFavoriteContainer *IPToolsFavoritesTreeController::fixedContainer(
    ManagedObjectContext *context, int subtype)
{
    // Finds the root of the given subtype, or makes it. Without a context there is nothing to
    // find.
    if (!context)
        return nullptr;
    // Matches only RootType containers, so a group or favourite that happens to carry the subtype
    // is never taken for the root.
    const QList<ZQFavoriteContainer *> found = context->fetch<ZQFavoriteContainer>(
        (Key("favoritesType") == int(ZQFavoriteContainer::RootType))
        && (Key("favoritesSubtype") == subtype));
    if (found.size() > 1)
        qCWarning(lcIpTools) << "Found more than ZQFavoriteContainer entity for a mac recents "
                                "container...";
    // When there are duplicates the first fetched wins; the others are left in the store.
    if (!found.isEmpty())
        return found.first();
    // The tree's own housekeeping, no step of the user's.
    const platform::store::UnrecordedChanges quiet(context);
    // The new root is inserted but not saved here; callers such as prepareForAppearance and
    // addNewFavorite save afterwards.
    auto *root = context->insertNewObject<ZQFavoriteContainer>();
    root->setFavoritesType(ZQFavoriteContainer::RootType);
    root->setFavoritesSubtype(subtype);
    root->setIsExpanded(true);
    // The sortIndex values 0, 1 and 2 order the roots, because rearrangeObjects fetches roots
    // sorted by sortIndex. Any subtype other than Favorites and Recent becomes "Last Scan".
    switch (subtype) {
    case ZQFavoriteContainer::FavoritesSubtype:
        root->setName(QStringLiteral("Favorites"));
        root->setSortIndex(0);
        break;
    case ZQFavoriteContainer::RecentSubtype:
        root->setName(QStringLiteral("Recent"));
        root->setSortIndex(1);
        break;
    default:
        root->setName(QStringLiteral("Last Scan"));
        root->setSortIndex(2);
        break;
    }
    return root;
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::favoritesFavoriteContainer()
{
    return fixedContainer(m_context, ZQFavoriteContainer::FavoritesSubtype);
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::recentFavoriteContainer()
{
    return fixedContainer(m_context, ZQFavoriteContainer::RecentSubtype);
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::lastScanFavoriteContainerInContext(
    ManagedObjectContext *context)
{
    return fixedContainer(context, ZQFavoriteContainer::LastScanSubtype);
}

bool IPToolsFavoritesTreeController::saveContext()
{
    return saveLogged(m_context);
}

// ---------------------------------------------------------------------------------------
// "Last Scan"

QString IPToolsFavoritesTreeController::scanDateIdentifier(const QDateTime &date)
{
    // The scan date in UTC, in ISO form with milliseconds. It is stamped on each "Last Scan" entry
    // so entries can be matched to the scan they came from.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QString IPToolsFavoritesTreeController::lastScanChangeRefusal(const ZQFavoriteContainer *entry)
{
    // Empty (no refusal) for null and for anything outside "Last Scan"; otherwise a message naming
    // the entry.
    if (!entry || !entry->isChildOfLastScanContainer())
        return {};
    return tr("\"%1\" is an entry of Last Scan, which each scan makes anew from what it finds: "
              "a name or an address given to it would be gone after the next scan. Drag it to "
              "Favorites and change the favorite there.")
        .arg(entry->name());
}

void IPToolsFavoritesTreeController::prepareForAppearance()
{
    // Makes sure "Favorites" exists, then "Last Scan" when no rebuild is running, saves, rebuilds
    // the tree, and starts a rebuild when "Last Scan" does not match the last scan.
    if (!m_context)
        return;
    // Called only for its side effect of creating the root when it is missing.
    favoritesFavoriteContainer();
    if (isRebuildingLastScan()) {
        // The rebuild makes "Last Scan" itself; one made here as well would be a second root.
        saveContext();
        rearrangeObjects();
        return;
    }
    // Creates the root when missing. If it was just made it has no children, so the check below
    // finds it stale and a rebuild follows.
    ZQFavoriteContainer *lastScan = lastScanFavoriteContainerInContext(m_context);
    saveContext();
    rearrangeObjects();
    // The root created above is saved before the rebuild starts, and the rebuild then deletes it
    // and makes a new one.
    if (!isLastScanFavoriteDataUpToDate(lastScan))
        createLastScanFavoritesContainers();
}

bool IPToolsFavoritesTreeController::isLastScanFavoriteDataUpToDate(ZQFavoriteContainer *lastScan)
{
    // True means no rebuild is needed. Example: hosts named "b" and "a", and entries "a" and "b"
    // stamped with that scan's date, both sort to [a, b], so the data is up to date.
    ZQNetworkScan *scan = GlobalData::sharedInstance()->lastSavedNetworkScanInContex(m_context);
    // No saved scan leaves nothing to build, so whatever "Last Scan" holds is accepted.
    if (!scan)
        return true;
    // A missing root or an empty root counts as stale whenever a scan exists.
    if (!lastScan)
        return false;
    const QList<ZQFavoriteContainer *> children = lastScan->children();
    if (children.isEmpty())
        return false;
    const QString wanted = scanDateIdentifier(scan->scanDate());
    // Built from that scan, and from its hosts as they are now: Undo and Redo of a host's
    // deletion or name change what the scan lists.
    QStringList listed;
    // Entries stamped with another scan's date are left out. If none carry this scan's date, the
    // data is stale.
    for (ZQFavoriteContainer *child : children)
        if (child->identifier() == wanted)
            listed << child->name();
    if (listed.isEmpty())
        return false;
    // A host without an overview row counts as an empty name, so its entry, named from that row,
    // must match an empty name too.
    QStringList hosts;
    for (ZQNetHost *host : scan->hosts()) {
        const ZQNetworkOverviewHostDisplayContainer *row = host->networkOverViewDisplayContainer();
        hosts << (row ? row->name() : QString());
    }
    // The comparison ignores order but keeps duplicates: two hosts named "x" need two entries
    // named "x".
    listed.sort();
    hosts.sort();
    return listed == hosts;
}

void IPToolsFavoritesTreeController::createLastScanFavoritesContainers()
{
    if (!m_context)
        return;
    // If any controller is already rebuilding this context, it is asked to check again when it
    // finishes, and no second rebuild starts.
    if (IPToolsFavoritesTreeController *running = runningRebuild()) {
        running->m_rebuildAgain = true;
        return;
    }
    // This controller's own rebuild may have lost its table entry to another controller, yet it is
    // still running.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    // The scan is chosen here, on the main thread (where the remembered scan is read), and
    // found again by its URI in the worker's context.
    ZQNetworkScan *scan = GlobalData::sharedInstance()->lastSavedNetworkScanInContex(m_context);
    // An empty URI when there is no scan. The worker then builds an empty "Last Scan" root.
    const QUrl scanURI = scan ? m_context->uriForObject(scan) : QUrl();

    // The old root goes quietly, outside the undo history, and is saved before the worker starts,
    // so the worker's context does not find it and makes a fresh one.
    if (ZQFavoriteContainer *old = lastScanFavoriteContainerInContext(m_context)) {
        const platform::store::UnrecordedChanges quiet(m_context);
        m_context->deleteObject(old);
    }
    saveContext();
    rearrangeObjects();

    auto coordinator = m_context->persistentStoreCoordinator();
    // Without a coordinator no worker context can be made; the rebuild is over at once and
    // listeners are told.
    if (!coordinator) {
        emit lastScanRebuildFinished();
        return;
    }
    // These three are set before the worker is queued, so any rebuild request made meanwhile sees
    // the rebuild running.
    m_rebuilding = true;
    m_rebuildingIn = m_context;
    lastScanRebuilds().insert(m_context, this);
    // The worker holds only weak references: if the controller dies meanwhile, the result is
    // dropped on the main thread.
    std::weak_ptr<bool> alive = m_alive;
    QPointer<IPToolsFavoritesTreeController> self(this);
    platform::runOnPool([coordinator, scanURI, alive, self] {
        auto context = std::make_unique<ManagedObjectContext>(
            ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
        SaveChanges saved;
        bool didSave = false;
        context->performAndWait([&] {
            // Runs in the worker's own context. Because the old root was deleted and saved,
            // fixedContainer inserts a new one here.
            ZQFavoriteContainer *container = lastScanFavoriteContainerInContext(context.get());
            auto *scanHere = qobject_cast<ZQNetworkScan *>(
                scanURI.isEmpty() ? nullptr : context->objectWithURI(scanURI));
            if (scanHere) {
                const QString identifier = scanDateIdentifier(scanHere->scanDate());
                for (ZQNetHost *host : scanHere->hosts()) {
                    ZQFavoriteContainer *favorite
                        = ZQFavoriteContainer::favoriteContainerFromNetHost(host);
                    // Hosts from which no favourite could be made are skipped; the rest are
                    // stamped with the scan's date.
                    if (!favorite)
                        continue;
                    favorite->setIdentifier(identifier);
                    container->addChildrenObject(favorite);
                }
            }
            QList<ZQFavoriteContainer *> children = container->children();
            // Entries are ordered by name, and stable_sort keeps equal names in the scan's host
            // order. sortIndex then numbers them 0, 1, 2 in that order.
            std::stable_sort(children.begin(), children.end(),
                [](ZQFavoriteContainer *a, ZQFavoriteContainer *b) {
                    return a->name().compare(b->name()) < 0;
                });
            for (int i = 0; i < children.size(); ++i)
                children[i]->setSortIndex(i);
            // A direct connection captures the change set synchronously inside save(), so it can
            // be handed to the main thread for merging.
            QObject::connect(
                context.get(), &ManagedObjectContext::didSave, context.get(),
                [&](const SaveChanges &changes) {
                    saved = changes;
                    didSave = true;
                },
                Qt::DirectConnection);
            StoreError error;
            // On failure saved stays empty and didSave stays false, so the main thread merges
            // nothing but still ends the rebuild.
            if (!context->save(&error))
                logSaveFailure(error); // the rebuild goes on without it
        });
        // The worker context is destroyed on its own thread before the result is posted.
        context.reset();
        platform::runOnMain([self, alive, saved, didSave] {
            // Both checks are needed: expired means the destructor ran, and self is null once the
            // QObject is gone.
            if (alive.expired() || !self)
                return;
            // An invalid QVariant tells mergeRebuild that nothing was saved.
            self->mergeRebuild(didSave ? QVariant::fromValue(saved) : QVariant());
        });
    });
}

void IPToolsFavoritesTreeController::followLastScan()
{
    if (!m_context)
        return;
    if (IPToolsFavoritesTreeController *running = runningRebuild()) {
        running->m_rebuildAgain = true;
        return;
    }
    if (!isLastScanFavoriteDataUpToDate(lastScanFavoriteContainerInContext(m_context)))
        createLastScanFavoritesContainers();
}

void IPToolsFavoritesTreeController::mergeRebuild(const QVariant &changes)
{
    // Brings the worker's saved changes into the main context, which fires objectsDidChange and so
    // rebuilds the tree.
    if (m_context && changes.isValid())
        m_context->mergeChangesFromContextDidSave(changes.value<SaveChanges>());
    // The rebuild is marked over and its table entry dropped, but only if this controller still
    // owns the entry.
    m_rebuilding = false;
    if (lastScanRebuilds().value(m_rebuildingIn) == this)
        lastScanRebuilds().remove(m_rebuildingIn);
    rearrangeObjects();
    // A rebuild requested during this one is started now, and only if the data is still stale.
    // Listeners then hear lastScanRebuildFinished only when that later rebuild ends.
    if (m_rebuildAgain) {
        m_rebuildAgain = false;
        if (!isLastScanFavoriteDataUpToDate(lastScanFavoriteContainerInContext(m_context))) {
            createLastScanFavoritesContainers();
            return;
        }
    }
    emit lastScanRebuildFinished();
}

// ---------------------------------------------------------------------------------------
// Adding and removing

ZQFavoriteContainer *IPToolsFavoritesTreeController::addNewFavorite(ZQFavoriteContainer *selected)
{
    if (!m_context)
        return nullptr;
    // The new favourite goes into the selected group. For no selection, or a selection that is not
    // a group, it goes into "Favorites".
    ZQFavoriteContainer *favorite = ZQFavoriteContainer::favoriteContainerInContext(m_context);
    ZQFavoriteContainer *parent
        = (selected && selected->favoritesType() == ZQFavoriteContainer::GroupType)
        ? selected
        : favoritesFavoriteContainer();
    // Saved at once, and the tree is rebuilt so the new favourite shows.
    parent->addChildrenObject(favorite);
    saveContext();
    rearrangeObjects();
    return favorite;
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::addNewFavoriteGroup(
    ZQFavoriteContainer *selected)
{
    if (!m_context)
        return nullptr;
    // Made the same way as a favourite, then turned into a group with a translated default name.
    ZQFavoriteContainer *group = ZQFavoriteContainer::favoriteContainerInContext(m_context);
    group->setFavoritesType(ZQFavoriteContainer::GroupType);
    group->setName(tr("Group"));
    ZQFavoriteContainer *parent
        = (selected && selected->favoritesType() == ZQFavoriteContainer::GroupType)
        ? selected
        : favoritesFavoriteContainer();
    parent->addChildrenObject(group);
    saveContext();
    rearrangeObjects();
    return group;
}

int IPToolsFavoritesTreeController::removeFavorites(const QList<ZQFavoriteContainer *> &containers)
{
    // Roots and containers not shown in the tree are skipped. The answer counts the paths handed
    // on: one per remaining container found in the tree.
    QList<IndexPath> paths;
    for (ZQFavoriteContainer *container : containers) {
        if (!container || container->favoritesType() == ZQFavoriteContainer::RootType)
            continue;
        if (Node *node = nodeForObject(container))
            paths << pathOfNode(node);
    }
    if (paths.isEmpty())
        return 0;
    // Deletes the records from the context; the save follows right after.
    removeObjectsAtArrangedObjectIndexPaths(paths);
    saveContext();
    return int(paths.size());
}

// ---------------------------------------------------------------------------------------
// The arranged tree

void IPToolsFavoritesTreeController::fill(Node *node, int depth)
{
    // A parent chain edited into a loop would never end; the depth bound stops it.
    if (depth > 64)
        return;
    // Children in their stored order. Records already deleted in the context are left out, with
    // all of their subtree.
    const QList<ZQFavoriteContainer *> children = node->object->sortedChildren();
    for (ZQFavoriteContainer *child : children) {
        if (child->isDeleted())
            continue;
        auto n = std::make_unique<Node>();
        n->object = child;
        n->parent = node;
        fill(n.get(), depth + 1);
        node->children.push_back(std::move(n));
    }
}

void IPToolsFavoritesTreeController::rearrangeObjects()
{
    // The whole model is reset, not updated row by row, so views lose any index they hold.
    beginResetModel();
    m_root.children.clear();
    if (m_context) {
        // Top-level containers are those without a parent; sorting by sortIndex puts the fixed
        // roots in the order fixedContainer gave them.
        QList<ZQFavoriteContainer *> roots = m_context->fetch<ZQFavoriteContainer>(
            Key("parent").isNil(), { SortDescriptor::asc(QStringLiteral("sortIndex")) });
        for (ZQFavoriteContainer *root : roots) {
            if (root->isDeleted())
                continue;
            auto n = std::make_unique<Node>();
            n->object = root;
            n->parent = &m_root;
            fill(n.get(), 1);
            m_root.children.push_back(std::move(n));
        }
    }
    endResetModel();
}

IPToolsFavoritesTreeController::Node *IPToolsFavoritesTreeController::nodeForIndex(
    const QModelIndex &index) const
{
    // Invalid indexes and indexes of other models map to the invisible root, which holds no
    // record.
    if (!index.isValid() || index.model() != this)
        return const_cast<Node *>(&m_root);
    return static_cast<Node *>(index.internalPointer());
}

IPToolsFavoritesTreeController::Node *IPToolsFavoritesTreeController::nodeForObject(
    const ZQFavoriteContainer *object) const
{
    if (!object)
        return nullptr;
    // A depth-first search through the whole tree, one pass per lookup. The invisible root is
    // checked too, but its object is null and object is non-null here.
    std::vector<const Node *> stack { &m_root };
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        if (n->object == object)
            return const_cast<Node *>(n);
        for (const auto &c : n->children)
            stack.push_back(c.get());
    }
    return nullptr;
}

IPToolsFavoritesTreeController::Node *IPToolsFavoritesTreeController::nodeAtPath(
    const IndexPath &path) const
{
    const Node *n = &m_root;
    for (int i : path) {
        if (i < 0 || size_t(i) >= n->children.size())
            return nullptr;
        n = n->children[size_t(i)].get();
    }
    return const_cast<Node *>(n);
}

int IPToolsFavoritesTreeController::rowOf(const Node *node) const
{
    // -1 for the invisible root and for a node missing from its parent's list.
    if (!node || !node->parent)
        return -1;
    const auto &siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    return -1;
}

IPToolsFavoritesTreeController::IndexPath IPToolsFavoritesTreeController::pathOfNode(
    const Node *node) const
{
    IndexPath path;
    // Climbs to the invisible root, putting each row in front. Example: the second child of the
    // first root gives [0, 1]. The invisible root itself gives an empty path.
    while (node && node->parent) {
        path.prepend(rowOf(node));
        node = node->parent;
    }
    return path;
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::containerForIndex(
    const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return nodeForIndex(index)->object;
}

QModelIndex IPToolsFavoritesTreeController::indexForContainer(
    const ZQFavoriteContainer *container) const
{
    Node *n = nodeForObject(container);
    // The invisible root has no index; it stands for the top level.
    if (!n || n == &m_root)
        return {};
    return createIndex(rowOf(n), 0, n);
}

IPToolsFavoritesTreeController::IndexPath IPToolsFavoritesTreeController::indexPathForIndex(
    const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    return pathOfNode(nodeForIndex(index));
}

QModelIndex IPToolsFavoritesTreeController::indexForIndexPath(const IndexPath &path) const
{
    Node *n = nodeAtPath(path);
    if (!n || n == &m_root)
        return {};
    return createIndex(rowOf(n), 0, n);
}

QList<ZQFavoriteContainer *> IPToolsFavoritesTreeController::rootNodes() const
{
    QList<ZQFavoriteContainer *> out;
    for (const auto &c : m_root.children)
        out << c->object;
    return out;
}

QList<ZQFavoriteContainer *> IPToolsFavoritesTreeController::flattenedNodes() const
{
    QList<ZQFavoriteContainer *> out;
    std::function<void(const Node *)> walk = [&](const Node *n) {
        for (const auto &c : n->children) {
            out << c->object;
            walk(c.get());
        }
    };
    walk(&m_root);
    return out;
}

void IPToolsFavoritesTreeController::setExpanded(const QModelIndex &index, bool expanded)
{
    if (ZQFavoriteContainer *c = containerForIndex(index)) {
        // Writes only when the state differs, so an unchanged node does not dirty its record.
        if (c->isExpanded() != expanded)
            c->setIsExpanded(expanded);
    }
}

void IPToolsFavoritesTreeController::renumber()
{
    std::function<void(const Node *)> walk = [&](const Node *n) {
        for (size_t i = 0; i < n->children.size(); ++i) {
            ZQFavoriteContainer *o = n->children[i]->object;
            // Each record's sortIndex becomes its row among its siblings; records already in place
            // are not touched.
            if (o->sortIndex() != qint64(i))
                o->setSortIndex(qint64(i));
            walk(n->children[i].get());
        }
    };
    walk(&m_root);
}

// ---------------------------------------------------------------------------------------
// Tree operations

void IPToolsFavoritesTreeController::insertObjectAtArrangedObjectIndexPath(
    ZQFavoriteContainer *object, const IndexPath &indexPath)
{
    insertObjectsAtArrangedObjectIndexPaths({ object }, { indexPath });
}

void IPToolsFavoritesTreeController::insertObjectsAtArrangedObjectIndexPaths(
    const QList<ZQFavoriteContainer *> &objects, const QList<IndexPath> &indexPaths)
{
    beginResetModel();
    // Objects and paths pair up by position; any left over in the longer list are ignored.
    for (qsizetype i = 0; i < objects.size() && i < indexPaths.size(); ++i) {
        ZQFavoriteContainer *object = objects[i];
        const IndexPath &path = indexPaths[i];
        if (!object || path.isEmpty())
            continue;
        // All but the last entry of the path name the parent; the last one is the row.
        Node *parent = nodeAtPath(path.mid(0, path.size() - 1));
        if (!parent)
            continue;
        // A negative row becomes 0, and a row past the end appends.
        const size_t at = std::min(size_t(std::max(0, path.last())), parent->children.size());
        // Its old Node is discarded, and a fresh subtree is built below from the store.
        if (Node *old = nodeForObject(object)) {
            // Already in the tree: take it out first.
            auto &from = old->parent->children;
            for (auto it = from.begin(); it != from.end(); ++it) {
                if (it->get() == old) {
                    from.erase(it);
                    break;
                }
            }
        }
        // A parent without a record is the invisible root, so the object becomes a top-level
        // container.
        if (parent->object)
            object->setParentContainer(parent->object);
        else
            object->setParentContainer(nullptr);
        auto n = std::make_unique<Node>();
        n->object = object;
        n->parent = parent;
        // The depth bound in fill starts from the new node's depth.
        fill(n.get(), int(path.size()));
        // The row is clamped again because removing the old node from this same parent can shorten
        // the list.
        parent->children.insert(
            parent->children.begin() + std::ptrdiff_t(std::min(at, parent->children.size())),
            std::move(n));
    }
    // Every sibling list is renumbered, so sortIndex matches the new order before the caller
    // saves.
    renumber();
    endResetModel();
}

void IPToolsFavoritesTreeController::removeObjectAtArrangedObjectIndexPath(
    const IndexPath &indexPath)
{
    removeObjectsAtArrangedObjectIndexPaths({ indexPath });
}

void IPToolsFavoritesTreeController::removeObjectsAtArrangedObjectIndexPaths(
    const QList<IndexPath> &indexPaths)
{
    QList<Node *> nodes;
    for (const IndexPath &path : indexPaths) {
        // Empty paths, unknown paths and repeats are dropped.
        Node *n = path.isEmpty() ? nullptr : nodeAtPath(path);
        if (n && !nodes.contains(n))
            nodes << n;
    }
    beginResetModel();
    // Nodes below another removed node go with it.
    QSet<ZQFavoriteContainer *> removed;
    for (Node *n : nodes) {
        bool below = false;
        for (Node *p = n->parent; p; p = p->parent)
            below = below || nodes.contains(p);
        if (!below)
            removed.insert(n->object);
    }
    // Each removed record is taken out of the tree, then deleted from the context; saving is left
    // to the caller.
    for (ZQFavoriteContainer *object : std::as_const(removed)) {
        Node *n = nodeForObject(object);
        auto &siblings = n->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == n) {
                siblings.erase(it);
                break;
            }
        }
        if (m_context)
            m_context->deleteObject(object);
    }
    // Closes the gaps the removals left in sortIndex.
    renumber();
    endResetModel();
}

void IPToolsFavoritesTreeController::moveNode(ZQFavoriteContainer *node, const IndexPath &indexPath)
{
    moveNodes({ node }, indexPath);
}

void IPToolsFavoritesTreeController::moveNodes(
    const QList<ZQFavoriteContainer *> &objects, const IndexPath &indexPath)
{
    // The path names the target parent followed by the row to insert at.
    if (indexPath.isEmpty())
        return;
    Node *target = nodeAtPath(indexPath.mid(0, indexPath.size() - 1));
    if (!target)
        return;
    // The row is clamped to the target's current child count.
    int at = std::clamp(indexPath.last(), 0, int(target->children.size()));
    beginResetModel();
    std::vector<std::unique_ptr<Node>> taken;
    // Nodes are taken out in the order given and put back together, in that order, starting at the
    // row.
    for (ZQFavoriteContainer *object : objects) {
        Node *n = nodeForObject(object);
        if (!n || n == &m_root)
            continue;
        // A node dragged with a group that holds it goes along inside that group, whichever
        // of the two the drag named first.
        bool insideAMovedGroup = false;
        for (Node *p = n->parent; p && !insideAMovedGroup; p = p->parent)
            insideAMovedGroup = p->object && objects.contains(p->object);
        if (insideAMovedGroup)
            continue;
        // A node never moves into itself or below itself.
        bool intoItself = false;
        for (Node *p = target; p; p = p->parent)
            intoItself = intoItself || p == n;
        if (intoItself)
            continue;
        auto &siblings = n->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == n) {
                // Taking out a sibling above the row moves the row up by one. Example: the target
                // holds [A, B, C, D], the row is 3 and A moves; the row becomes 2, and the result
                // is [B, C, A, D].
                if (n->parent == target && it - siblings.begin() < at)
                    --at;
                taken.push_back(std::move(*it));
                siblings.erase(it);
                break;
            }
        }
    }
    // Clamped again, since the removals shrink the list.
    at = std::clamp(at, 0, int(target->children.size()));
    // The records' parent links follow the tree; a target without a record makes them top-level.
    for (auto &n : taken) {
        n->parent = target;
        n->object->setParentContainer(target->object);
        target->children.insert(target->children.begin() + at, std::move(n));
        ++at;
    }
    renumber();
    endResetModel();
}

// ---------------------------------------------------------------------------------------
// Drag and drop

ZQFavoriteContainer *IPToolsFavoritesTreeController::firstRoot() const
{
    // The root with the lowest sortIndex; drops decide between move and copy against it.
    return m_root.children.empty() ? nullptr : m_root.children.front()->object;
}

QList<ZQFavoriteContainer *> IPToolsFavoritesTreeController::draggedNodes(
    const QMimeData *data, bool *allResolved) const
{
    *allResolved = false;
    QList<ZQFavoriteContainer *> nodes;
    // All or nothing: a missing format, an empty or malformed array, or any URI not naming a
    // shown, non-root record gives an empty list with allResolved false.
    if (!data || !m_context || !data->hasFormat(PasteboardType))
        return nodes;
    const QJsonDocument doc = QJsonDocument::fromJson(data->data(PasteboardType));
    if (!doc.isArray() || doc.array().isEmpty())
        return nodes;
    for (const QJsonValue &v : doc.array()) {
        const QUrl uri(v.toString());
        auto *object = qobject_cast<ZQFavoriteContainer *>(
            uri.isValid() ? m_context->objectWithURI(uri) : nullptr);
        // The roots are headings: never dragged anywhere.
        if (!object || object->isDeleted() || !nodeForObject(object)
            || object->favoritesType() == ZQFavoriteContainer::RootType)
            return {};
        // A URI given twice adds its record once.
        if (!nodes.contains(object))
            nodes << object;
    }
    *allResolved = true;
    return nodes;
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::targetFor(
    int row, const QModelIndex &parent) const
{
    // The drop target is the parent item; the row only places the drop within it.
    Q_UNUSED(row)
    return containerForIndex(parent);
}

IPToolsFavoritesTreeController::DropOperation IPToolsFavoritesTreeController::validateDrop(
    const QMimeData *data, int row, const QModelIndex &parent) const
{
    ZQFavoriteContainer *target = targetFor(row, parent);
    // A row within the top level (no parent record) is refused.
    if (row != -1 && !target)
        return DropOperation::Refused;
    // Row -1 is a drop onto an item. It needs an item that is not a single favourite, so only
    // roots and groups take it.
    if (row == -1 && (!target || target->favoritesType() == ZQFavoriteContainer::FavoriteType))
        return DropOperation::Refused;
    // Nothing may be dropped into a target whose subtype marks it as Recent or Last Scan.
    if (target->favoritesSubtype() == ZQFavoriteContainer::RecentSubtype
        || target->favoritesSubtype() == ZQFavoriteContainer::LastScanSubtype)
        return DropOperation::Refused;
    bool resolved = false;
    const QList<ZQFavoriteContainer *> nodes = draggedNodes(data, &resolved);
    if (!resolved)
        return DropOperation::Refused;
    // A group may not be dropped into itself or anything below it. Leaves cannot hold the target,
    // so they are skipped.
    for (ZQFavoriteContainer *node : nodes) {
        if (node->isLeaf())
            continue;
        for (const Node *t = nodeForObject(target); t; t = t->parent) {
            if (t->object == node)
                return DropOperation::Refused;
        }
    }
    // Move only when every dragged node lies below the first root. One node from anywhere else
    // turns the whole drop into a copy.
    ZQFavoriteContainer *first = firstRoot();
    for (ZQFavoriteContainer *node : nodes) {
        const Node *n = nodeForObject(node);
        const Node *top = n;
        // Climbs to the node's top-level ancestor.
        while (top && top->parent && top->parent != &m_root)
            top = top->parent;
        if (!top || top->object != first || n == top)
            return DropOperation::Copy;
    }
    return DropOperation::Move;
}

ZQFavoriteContainer *IPToolsFavoritesTreeController::copyOfFavorite(
    ZQFavoriteContainer *original, QString *trouble)
{
    if (!original || !m_context)
        return nullptr;
    // Relationships are not cloned, so the copy gets no parent, no children and no shared settings
    // record.
    const QStringList exclude { QStringLiteral("parent"), QStringLiteral("children"),
        QStringLiteral("wolFavorite"), QStringLiteral("container") };
    // The clone lives in this controller's context.
    auto *clone = qobject_cast<ZQFavoriteContainer *>(original->cloneInContext(m_context, exclude));
    if (!clone)
        return nullptr;
    if (ZQFavoriteWOL *settings = original->wolFavorite()) {
        auto *settingsClone
            = qobject_cast<ZQFavoriteWOL *>(settings->cloneInContext(m_context, exclude));
        if (settingsClone) {
            clone->setWolFavorite(settingsClone);
            // Its own keychain item: with the original's key, switching the keychain off in
            // one copy would delete the other's password.
            const QString key = settings->sshPasswordKey();
            // Reading may wait on the keychain. An unreadable password leaves the copy without
            // one, and the reason is kept in unread.
            QString unread;
            const QString password
                = iptools::readSshPassword(settings, &unread).value_or(QString());
            // An original without an entry yet leaves the copy to name its own.
            if (!key.isEmpty())
                settingsClone->setSshPasswordKey(
                    key + QLatin1Char('#') + QUuid::createUuid().toString(QUuid::WithoutBraces));
            // An empty or unread password is not stored on the copy.
            if (!password.isEmpty())
                settingsClone->setSshPassword(password);
            // The copy is made all the same; the user learns what it lacks.
            if (trouble && !unread.isEmpty())
                *trouble = unread + QLatin1Char(' ')
                    + tr("The copy was made without it: enter it in the copy's settings.");
            else if (trouble)
                *trouble = iptools::refusedPasswordTrouble(settingsClone);
        }
    }
    return clone;
}

QModelIndex IPToolsFavoritesTreeController::index(
    int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists; negative rows have no index.
    if (column != 0 || row < 0)
        return {};
    // An invalid parent means the invisible root, so rows at the top level are the fixed roots.
    Node *p = nodeForIndex(parent);
    if (!p || size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex IPToolsFavoritesTreeController::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *n = nodeForIndex(child);
    // Top-level items have an invalid parent index, as Qt expects.
    if (!n->parent || n->parent == &m_root)
        return {};
    return createIndex(rowOf(n->parent), 0, n->parent);
}

int IPToolsFavoritesTreeController::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    Node *n = nodeForIndex(parent);
    return n ? int(n->children.size()) : 0;
}

int IPToolsFavoritesTreeController::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant IPToolsFavoritesTreeController::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and nodes whose record was cleared show nothing.
    ZQFavoriteContainer *c = containerForIndex(index);
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The last scan's names come from the network: one line that reads as it is.
        return model::escapedForDisplay(c->name());
    case Qt::EditRole:
        // The field holds what a rename keeps.
        return model::cleanedName(c->name());
    case Qt::ToolTipRole:
        // Plain text: a tip would take a name that starts with a tag for markup.
        return Qt::convertFromPlainText(model::escapedForDisplay(c->name()));
    // Hands views the record itself, as a QObject.
    case ContainerRole:
        return QVariant::fromValue<QObject *>(c);
    case DetailRole:
        // Favourites show their IP address, or a translated placeholder when none is set; roots
        // and groups show what they contain.
        if (c->favoritesType() == ZQFavoriteContainer::FavoriteType) {
            ZQFavoriteWOL *settings = c->wolFavorite();
            const QString ip = settings ? settings->ipAddress() : QString();
            return ip.isEmpty() ? tr("No IP address") : ip;
        }
        return c->containerContentDescription();
    case IconNameRole:
        return c->iconName();
    case SshEnabledRole:
        return c->wolFavorite() && c->wolFavorite()->sshEnabled();
    case FavoritesTypeRole:
        return c->favoritesType();
    case IsExpandedRole:
        return c->isExpanded();
    default:
        return {};
    }
}

Qt::ItemFlags IPToolsFavoritesTreeController::flags(const QModelIndex &index) const
{
    ZQFavoriteContainer *c = containerForIndex(index);
    if (!c)
        return Qt::ItemIsDropEnabled;
    // Every item takes drops here; validateDrop decides which drops are refused.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // Only groups and favourites are selected and dragged; the roots are headings. An entry
    // of "Last Scan" keeps the name the scan found.
    if (c->favoritesType() != ZQFavoriteContainer::RootType)
        f |= Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (c->favoritesType() != ZQFavoriteContainer::RootType && !c->isChildOfLastScanContainer())
        f |= Qt::ItemIsEditable;
    return f;
}

bool IPToolsFavoritesTreeController::setData(
    const QModelIndex &index, const QVariant &value, int role)
{
    ZQFavoriteContainer *c = containerForIndex(index);
    if (!c || role != Qt::EditRole || c->favoritesType() == ZQFavoriteContainer::RootType
        || c->isChildOfLastScanContainer())
        return false;
    // The cleaned, trimmed name is kept. A name empty after cleaning is refused, and the old name
    // stays.
    const QString name = model::cleanedName(value.toString()).trimmed();
    if (name.isEmpty())
        return false;
    c->setName(name);
    saveContext();
    emit dataChanged(index, index);
    return true;
}

QHash<int, QByteArray> IPToolsFavoritesTreeController::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    // Only IsExpandedRole gets a role name here; the other custom roles are reached only by
    // number.
    names.insert(IsExpandedRole, QByteArrayLiteral("isExpanded"));
    return names;
}

QStringList IPToolsFavoritesTreeController::mimeTypes() const
{
    return { PasteboardType };
}

QMimeData *IPToolsFavoritesTreeController::mimeData(const QModelIndexList &indexes) const
{
    QJsonArray uris;
    for (const QModelIndex &index : indexes) {
        ZQFavoriteContainer *c = containerForIndex(index);
        if (!c || !m_context)
            continue;
        // Records travel as their URIs, each listed once; dataless indexes and a missing context
        // are skipped.
        const QString uri = m_context->uriForObject(c).toString();
        if (!uris.contains(uri))
            uris.append(uri);
    }
    // A new object, returned to the caller, as Qt's mimeData contract expects.
    auto *data = new QMimeData;
    data->setData(PasteboardType, QJsonDocument(uris).toJson(QJsonDocument::Compact));
    return data;
}

bool IPToolsFavoritesTreeController::canDropMimeData(
    const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    return validateDrop(data, row, parent) != DropOperation::Refused;
}

bool IPToolsFavoritesTreeController::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    // IgnoreAction counts as handled and changes nothing.
    if (action == Qt::IgnoreAction)
        return true;
    // Validated again, since the drop can differ from the check made while dragging.
    if (validateDrop(data, row, parent) == DropOperation::Refused)
        return false;
    bool resolved = false;
    const QList<ZQFavoriteContainer *> nodes = draggedNodes(data, &resolved);
    // Drops at the top level have no target node and fail here.
    ZQFavoriteContainer *target = containerForIndex(parent);
    const Node *targetNode = nodeForObject(target);
    if (!resolved || !targetNode)
        return false;
    IndexPath path = pathOfNode(targetNode);
    // A drop onto an item places the nodes first inside it.
    path << (row == -1 ? 0 : row);

    ZQFavoriteContainer *first = firstRoot();
    QList<ZQFavoriteContainer *> moved;
    QList<QPointer<ZQFavoriteContainer>> copied;
    for (ZQFavoriteContainer *node : nodes) {
        const Node *n = nodeForObject(node);
        const Node *top = n;
        while (top && top->parent && top->parent != &m_root)
            top = top->parent;
        // The same split as validateDrop, node by node: nodes under the first root move and the
        // rest are copied.
        if (top && top->object == first && n != top)
            moved << node;
        else
            copied << node;
    }
    // All moves form one undoable step named "Move Favorite".
    if (!moved.isEmpty()) {
        const platform::store::NamedUndoStep step(m_context, tr("Move Favorite"));
        moveNodes(moved, path);
    }
    saveContext();
    // Outside "Favorites": a copy goes in, the original stays where it is. A copy reads and
    // writes the keychain, which may keep the program waiting on an unlock prompt: never inside
    // the drop's own handler.
    if (!copied.isEmpty()) {
        // Queued, so the copies are made after the drop handler returns. The originals and the
        // target are guarded pointers, since either may be deleted before then.
        QMetaObject::invokeMethod(
            this,
            [this, copied, into = QPointer<ZQFavoriteContainer>(target), row] {
                insertCopiesOfFavorites(copied, into, row);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void IPToolsFavoritesTreeController::insertCopiesOfFavorites(
    const QList<QPointer<ZQFavoriteContainer>> &originals,
    const QPointer<ZQFavoriteContainer> &into, int row)
{
    // Guarded pointers, because the controller or the context may be destroyed while the keychain
    // is waiting.
    const QPointer<IPToolsFavoritesTreeController> self(this);
    const QPointer<platform::store::ManagedObjectContext> context(m_context);
    // The copy with its keychain entry and its place is one step, whatever the keychain's wait.
    const platform::store::OneUndoStep oneStep(context);
    QStringList troubles;
    for (const QPointer<ZQFavoriteContainer> &original : originals) {
        // An original or target deleted since the drop, or a target no longer in the tree, is
        // skipped.
        if (!original || !into || !nodeForObject(into) || !context)
            continue;
        // Each copy is its own named step inside the one combined step.
        const platform::store::NamedUndoStep step(context, tr("Add Favorite"));
        QString trouble;
        // Any keychain trouble for this copy is gathered and reported once after the loop.
        ZQFavoriteContainer *copy = copyOfFavorite(original, &trouble);
        if (!copy || !context)
            continue;
        // The place is looked up after the keychain's wait: the tree may have changed, or gone
        // with its window. A copy with no place to go leaves nothing behind in the store.
        const Node *target = self && into ? nodeForObject(into) : nullptr;
        // The copy and its settings are deleted again, so no stray record is left in the store.
        if (!target) {
            if (ZQFavoriteWOL *settings = copy->wolFavorite())
                context->deleteObject(settings);
            context->deleteObject(copy);
            // With the controller gone, the rest of the loop and the save cannot use its tree.
            if (!self)
                return;
            continue;
        }
        IndexPath path = pathOfNode(target);
        path << (row == -1 ? 0 : row);
        // Inserted through the tree, which sets the parent link and renumbers.
        insertObjectAtArrangedObjectIndexPath(copy, path);
        if (!trouble.isEmpty())
            troubles << trouble;
    }
    saveContext();
    // All the messages go out in one signal after the save.
    if (!troubles.isEmpty())
        emit copiedWithKeychainTrouble(troubles);
}

Qt::DropActions IPToolsFavoritesTreeController::supportedDropActions() const
{
    // Both move and copy are offered; dropMimeData chooses per node whatever action the view asked
    // for.
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions IPToolsFavoritesTreeController::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}
