#pragma once

#include "platform/store/ManagedObject.h"

class ZQFavoriteWOL;

// One node of the favourites tree.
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

public:
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    QString identifier() const { return stringValue(QStringLiteral("identifier")); }
    void setIdentifier(const QString &v) { setValue(QStringLiteral("identifier"), v); }
    QString iconName() const { return stringValue(QStringLiteral("iconName")); }
    void setIconName(const QString &v) { setValue(QStringLiteral("iconName"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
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

signals:
    void nameChanged();
    void identifierChanged();
    void iconNameChanged();
    void vendorChanged();
    void sortIndexChanged();
    void favoritesSubtypeChanged();
    void favoritesTypeChanged();
    void isExpandedChanged();
};
