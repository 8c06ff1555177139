#pragma once

#include "platform/store/ManagedObject.h"

class ZQFavoriteWOL;
class ZQNetHost;

namespace platform::store {
class ManagedObjectContext;
}

// One node of the favourites tree: a root ("Recent", "Favorites", "Last Scan"), a group, or a
// favourite (a leaf with its wake and SSH settings).
class ZQFavoriteContainer : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY identifierChanged)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(qint64 sortIndex READ sortIndex WRITE setSortIndex NOTIFY sortIndexChanged)
    Q_PROPERTY(qint64 favoritesSubtype READ favoritesSubtype WRITE setFavoritesSubtype NOTIFY
            favoritesSubtypeChanged)
    Q_PROPERTY(
        qint64 favoritesType READ favoritesType WRITE setFavoritesType NOTIFY favoritesTypeChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setIsExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(bool isLeaf READ isLeaf WRITE setIsLeaf NOTIFY favoritesTypeChanged)
    Q_PROPERTY(QString smallImageName READ smallImageName WRITE setSmallImageName NOTIFY
            smallImageNameChanged)
    Q_PROPERTY(QString containerContentDescription READ containerContentDescription WRITE
            setContainerContentDescription NOTIFY containerContentDescriptionChanged)

public:
    enum FavoritesType
    {
        RootType = 0,
        GroupType = 1,
        FavoriteType = 2
    };
    enum FavoritesSubtype
    {
        RecentSubtype = 1,
        FavoritesSubtype = 2,
        LastScanSubtype = 3
    };

    ZQFavoriteContainer();

    // A new favourite "New Favorite" with the computer icon and empty settings; not saved.
    static ZQFavoriteContainer *favoriteContainerInContext(
        platform::store::ManagedObjectContext *context);
    // A new favourite in the host's context, named, drawn and labelled like the host's row,
    // with the host's addresses as settings; not saved.
    static ZQFavoriteContainer *favoriteContainerFromNetHost(ZQNetHost *host);

    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    QString identifier() const { return stringValue(QStringLiteral("identifier")); }
    void setIdentifier(const QString &v) { setValue(QStringLiteral("identifier"), v); }
    QString iconName() const { return stringValue(QStringLiteral("iconName")); }
    void setIconName(const QString &v) { setValue(QStringLiteral("iconName"), v); }
    // The stored vendor (the one a scan found, which a new MAC address clears); else the
    // vendor of the favourite's MAC address, looked up and kept with that address in memory
    // (never stored, so never shown beside another address, however the address changed:
    // the editor's save merged in, Undo, Redo, a restart); else its IP address, or "No MAC
    // Address".
    QString vendor();
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 sortIndex() const { return integerValue(QStringLiteral("sortIndex")); }
    void setSortIndex(qint64 v) { setValue(QStringLiteral("sortIndex"), v); }
    qint64 favoritesSubtype() const { return integerValue(QStringLiteral("favoritesSubtype")); }
    void setFavoritesSubtype(qint64 v) { setValue(QStringLiteral("favoritesSubtype"), v); }
    qint64 favoritesType() const { return integerValue(QStringLiteral("favoritesType")); }
    void setFavoritesType(qint64 v) { setValue(QStringLiteral("favoritesType"), v); }
    bool isExpanded() const { return boolValue(QStringLiteral("isExpanded")); }
    void setIsExpanded(bool v) { setValue(QStringLiteral("isExpanded"), v); }

    ZQFavoriteContainer *parentContainer() const;
    void setParentContainer(ZQFavoriteContainer *v);
    QList<ZQFavoriteContainer *> children() const;
    void addChildrenObject(ZQFavoriteContainer *v);
    void removeChildrenObject(ZQFavoriteContainer *v);
    ZQFavoriteWOL *wolFavorite() const;
    void setWolFavorite(ZQFavoriteWOL *v);

    // The three below are derived from the node's type, icon and children. What a view writes
    // into them is kept aside and never read back, so no edit can make a group look like a leaf
    // or a node show another icon or count than its own.
    bool isLeaf() const;
    void setIsLeaf(bool v) { m_isLeaf = v; }
    QString smallImageName() const { return iconName(); }
    void setSmallImageName(const QString &v) { m_smallImageName = v; }
    // "No content", "1 item" or "<n> items".
    QString containerContentDescription() const;
    void setContainerContentDescription(const QString &v) { m_containerContentDescription = v; }
    // By sortIndex, then by name.
    QList<ZQFavoriteContainer *> sortedChildren() const;
    void increaseSortIndex();
    // Never below 0.
    void decreaseSortIndex();
    // Whether the node's root is the "Favorites" root / the "Last Scan" root.
    bool isChildOfFavoriteContainer() const;
    bool isChildOfLastScanContainer() const;

signals:
    void nameChanged();
    void identifierChanged();
    void iconNameChanged();
    void vendorChanged();
    void sortIndexChanged();
    void favoritesSubtypeChanged();
    void favoritesTypeChanged();
    void isExpandedChanged();
    void smallImageNameChanged();
    void containerContentDescriptionChanged();

private:
    const ZQFavoriteContainer *root() const;

    bool m_isLeaf = false;
    struct
    {
        QString mac;
        QString vendor;
    } m_vendorLookedUp; // the vendor this object last looked up, and for which address
    QString m_smallImageName;
    QString m_containerContentDescription;
};
