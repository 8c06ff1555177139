/*
 * Implements the favourites-tree node on top of ManagedObject's keyed storage: each relation
 * ("parent", "children", "wolFavorite") is read and written by name through the base class's
 * to-one and to-many helpers. The constructor wires notifications so that the derived properties
 * signal when the values they are computed from change. New favourites start in
 * favoriteContainerInContext, and favoriteContainerFromNetHost builds on it by swapping in
 * settings taken from the host. vendor() tries the stored text first, then a lookup cached in
 * memory for one MAC address, then the IP address text.
 */
#include "model/entities/ZQFavoriteContainer.h"

#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"

#include <algorithm>

#include <QCoreApplication>
#include <QSet>

ZQFavoriteContainer::ZQFavoriteContainer()
{
    // smallImageName() returns iconName(), so each icon change is also announced as a change of
    // the small image.
    connect(this, &ZQFavoriteContainer::iconNameChanged, this,
        &ZQFavoriteContainer::smallImageNameChanged);
    // The content description is computed from the child count, so any change to the "children"
    // relation announces it.
    connect(this, &ManagedObject::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("children"))
            emit containerContentDescriptionChanged();
    });
}

ZQFavoriteContainer *ZQFavoriteContainer::parentContainer() const
{
    return toOneAs<ZQFavoriteContainer>(QStringLiteral("parent"));
}

void ZQFavoriteContainer::setParentContainer(ZQFavoriteContainer *v)
{
    setToOne(QStringLiteral("parent"), v);
}

QList<ZQFavoriteContainer *> ZQFavoriteContainer::children() const
{
    return toManyAs<ZQFavoriteContainer>(QStringLiteral("children"));
}

void ZQFavoriteContainer::addChildrenObject(ZQFavoriteContainer *v)
{
    addToMany(QStringLiteral("children"), v);
}

void ZQFavoriteContainer::removeChildrenObject(ZQFavoriteContainer *v)
{
    removeFromMany(QStringLiteral("children"), v);
}

ZQFavoriteWOL *ZQFavoriteContainer::wolFavorite() const
{
    return toOneAs<ZQFavoriteWOL>(QStringLiteral("wolFavorite"));
}

void ZQFavoriteContainer::setWolFavorite(ZQFavoriteWOL *v)
{
    setToOne(QStringLiteral("wolFavorite"), v);
}

ZQFavoriteContainer *ZQFavoriteContainer::favoriteContainerInContext(
    platform::store::ManagedObjectContext *context)
{
    // A null context gives no node; otherwise the node and its settings are only inserted into the
    // context, not saved.
    if (!context)
        return nullptr;
    auto *container = context->insertNewObject<ZQFavoriteContainer>();
    container->setFavoritesType(FavoriteType);
    container->setName(tr("New Favorite"));
    container->setIconName(QStringLiteral("pc_default_type"));
    // Each new node gets its own empty settings record, so wolFavorite() is not null for a freshly
    // made favourite.
    container->setWolFavorite(context->insertNewObject<ZQFavoriteWOL>());
    return container;
}

ZQFavoriteContainer *ZQFavoriteContainer::favoriteContainerFromNetHost(ZQNetHost *host)
{
    if (!host)
        return nullptr;
    platform::store::ManagedObjectContext *context = host->managedObjectContext();
    ZQFavoriteContainer *container = favoriteContainerInContext(context);
    if (!container)
        return nullptr;
    // Without a display row, the name and icon stay the defaults set above and no vendor is
    // stored.
    if (ZQNetworkOverviewHostDisplayContainer *row = host->networkOverViewDisplayContainer()) {
        container->setName(row->name());
        container->setIconName(row->icon());
        container->setVendor(row->vendor());
    }
    container->setFavoritesType(FavoriteType);
    // The empty settings inserted by favoriteContainerInContext are deleted before they are
    // replaced, so no ownerless settings record stays in the context.
    context->deleteObject(container->wolFavorite());
    container->setWolFavorite(ZQFavoriteWOL::wolFavoriteFromNetHost(host));
    return container;
}

QString ZQFavoriteContainer::vendor()
{
    // What older versions stored for text that is no MAC address names no vendor.
    const QString invalid
        = QCoreApplication::translate("ZQMACVendorLookup", "Invalid MAC address...");
    ZQFavoriteWOL *settings = wolFavorite();
    const QString mac = settings ? settings->macAddress() : QString();
    const QString stored = stringValue(QStringLiteral("vendor"));
    // The stored "invalid" text counts as no vendor, so a lookup by the MAC address runs instead.
    if (!stored.isEmpty() && stored != invalid)
        return stored;
    if (!mac.isEmpty()) {
        // Kept with its address, in memory only: a stored one would outlast the address it
        // belongs to whenever that address goes back (Undo, a failed save), unrecorded.
        if (m_vendorLookedUp.mac != mac)
            m_vendorLookedUp = { mac, ZQMACVendorLookup::sharedInstance()->vendorForMAC(mac) };
        return m_vendorLookedUp.vendor;
    }
    const QString ip = settings ? settings->ipAddress() : QString();
    // With neither a MAC nor an IP address, the placeholder text is shown.
    return ip.isEmpty() ? tr("No MAC Address") : ip;
}

bool ZQFavoriteContainer::isLeaf() const
{
    const qint64 type = favoritesType();
    // Any type other than 0 and 1 counts as a leaf, including values outside the enum.
    return type != RootType && type != GroupType;
}

QString ZQFavoriteContainer::containerContentDescription() const
{
    const qsizetype count = toManyCount(QStringLiteral("children"));
    // The plural form is chosen here: 0 gives "No content", 1 gives "1 item", and 3 gives "3
    // items".
    if (count == 0)
        return tr("No content");
    if (count == 1)
        return tr("%1 item").arg(count);
    return tr("%1 items").arg(count);
}

QList<ZQFavoriteContainer *> ZQFavoriteContainer::sortedChildren() const
{
    QList<ZQFavoriteContainer *> sorted = children();
    // The stable sort keeps the relation's order for children with an equal index and an equal
    // name; the name comparison is case-sensitive.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ZQFavoriteContainer *a, const ZQFavoriteContainer *b) {
            if (a->sortIndex() != b->sortIndex())
                return a->sortIndex() < b->sortIndex();
            return a->name().compare(b->name()) < 0;
        });
    return sorted;
}

void ZQFavoriteContainer::increaseSortIndex()
{
    // No upper bound is applied.
    setSortIndex(sortIndex() + 1);
}

void ZQFavoriteContainer::decreaseSortIndex()
{
    // A stored negative index is left as it is.
    if (sortIndex() >= 1)
        setSortIndex(sortIndex() - 1);
}

const ZQFavoriteContainer *ZQFavoriteContainer::root() const
{
    // A parent chain that loops (a tree edited into a cycle) ends at the last new node
    // instead of walking forever.
    QSet<const ZQFavoriteContainer *> seen { this };
    const ZQFavoriteContainer *node = this;
    while (const ZQFavoriteContainer *parent = node->parentContainer()) {
        // For A→B→A starting at A: seen holds {A}, B is new and becomes the node, B's parent A is
        // already seen, so the walk stops and returns B.
        if (seen.contains(parent))
            break;
        seen.insert(parent);
        node = parent;
    }
    return node;
}

bool ZQFavoriteContainer::isChildOfFavoriteContainer() const
{
    // A node with no parent is its own root, so a root node checks its own subtype.
    return root()->favoritesSubtype() == FavoritesSubtype;
}

bool ZQFavoriteContainer::isChildOfLastScanContainer() const
{
    return root()->favoritesSubtype() == LastScanSubtype;
}
