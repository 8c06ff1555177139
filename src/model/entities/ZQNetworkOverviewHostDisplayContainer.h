/*
 * Declares the row record of the host list: display fields, each stored under its own property
 * name through setValue and read back with a typed getter, plus a to-one link to the host the row
 * came from. localIconFilePath has no stored value and no setter; it is derived from icon on each
 * read. Because it declares iconChanged as its notify signal, bindings to it are told to re-read
 * whenever icon's change is announced.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetHost;

// The flattened row of the host list, one per host.
class ZQNetworkOverviewHostDisplayContainer : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString hostIP READ hostIP WRITE setHostIP NOTIFY hostIPChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(qint64 sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(qint64 numberOfServices READ numberOfServices WRITE setNumberOfServices NOTIFY
            numberOfServicesChanged)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress NOTIFY macAddressChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString localIconFilePath READ localIconFilePath NOTIFY iconChanged)

public:
    // hostIP and macAddress are plain strings copied into the row, not links to the address
    // records, so changing those records does not change the row.
    QString hostIP() const { return stringValue(QStringLiteral("hostIP")); }
    void setHostIP(const QString &v) { setValue(QStringLiteral("hostIP"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 sortKey() const { return integerValue(QStringLiteral("sortKey")); }
    void setSortKey(qint64 v) { setValue(QStringLiteral("sortKey"), v); }
    // numberOfServices is a stored count and is not computed from port records; it changes only
    // when set.
    qint64 numberOfServices() const { return integerValue(QStringLiteral("numberOfServices")); }
    void setNumberOfServices(qint64 v) { setValue(QStringLiteral("numberOfServices"), v); }
    QString macAddress() const { return stringValue(QStringLiteral("macAddress")); }
    void setMacAddress(const QString &v) { setValue(QStringLiteral("macAddress"), v); }
    QString icon() const { return stringValue(QStringLiteral("icon")); }
    void setIcon(const QString &v) { setValue(QStringLiteral("icon"), v); }
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    // Not stored: the 58-pixel file of the row's icon, following the icon as it changes.
    QString localIconFilePath() const;

    // The host this row shows; the row's fields are copies of that host's data.
    ZQNetHost *parentNetHost() const;
    void setParentNetHost(ZQNetHost *v);

signals:
    void hostIPChanged();
    void vendorChanged();
    void sortKeyChanged();
    void numberOfServicesChanged();
    void macAddressChanged();
    void iconChanged();
    void nameChanged();
};
