#pragma once

#include "platform/store/ManagedObject.h"

class ZQPortScan;

// One open TCP port.
class ZQNetworkPort : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(QString userfriendlyName READ userfriendlyName WRITE setUserfriendlyName NOTIFY
            userfriendlyNameChanged)

public:
    qint64 number() const { return integerValue(QStringLiteral("number")); }
    void setNumber(qint64 v) { setValue(QStringLiteral("number"), v); }
    // The port table's service name, looked up on first read and kept (nil is looked up again).
    QString userfriendlyName() const;
    void setUserfriendlyName(const QString &v) { setValue(QStringLiteral("userfriendlyName"), v); }

    ZQPortScan *parentScan() const;
    void setParentScan(ZQPortScan *v);

signals:
    void numberChanged();
    void userfriendlyNameChanged();
};
