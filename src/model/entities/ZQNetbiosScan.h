/*
 * Declares a record holding a name and an IP text for one host, each read and written under its
 * own key.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetHost;

// Declared by the model; no operation fills it.
class ZQNetbiosScan : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)

public:
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    // The address is kept as plain text, not as an address record.
    QString ip() const { return stringValue(QStringLiteral("ip")); }
    void setIp(const QString &v) { setValue(QStringLiteral("ip"), v); }

    ZQNetHost *parentHost() const;
    void setParentHost(ZQNetHost *v);

signals:
    void nameChanged();
    void ipChanged();
};
