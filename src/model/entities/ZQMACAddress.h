/*
 * Declares a stored hardware-address record with its text form and vendor. The formatter and note
 * for the address hang off this record instead of any host. As a result, the name, icon and note a
 * user sets are reached from every interface linked here.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQHostDisplayFormatter;
class ZQNetHostNote;
class ZQNetworkInterface;
class ZQUniqueHostInstance;

// One hardware address, shared by every interface (of every scan) that carries it.
class ZQMACAddress : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString addressString READ addressString WRITE setAddressString NOTIFY addressStringChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)

public:
    // applyNaming and applyNote find records by equality on this string, so two spellings of one
    // address count as different records.
    QString addressString() const { return stringValue(QStringLiteral("addressString")); }
    void setAddressString(const QString &v) { setValue(QStringLiteral("addressString"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }

    ZQUniqueHostInstance *parentUniqueHostInstance() const;
    void setParentUniqueHostInstance(ZQUniqueHostInstance *v);
    ZQHostDisplayFormatter *userFormatter() const;
    void setUserFormatter(ZQHostDisplayFormatter *v);
    ZQNetHostNote *note() const;
    void setNote(ZQNetHostNote *v);
    QList<ZQNetworkInterface *> parentInterface() const;
    void addParentInterfaceObject(ZQNetworkInterface *v);
    void removeParentInterfaceObject(ZQNetworkInterface *v);

signals:
    void addressStringChanged();
    void vendorChanged();
};
