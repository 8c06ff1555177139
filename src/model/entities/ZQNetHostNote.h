#pragma once

#include "platform/store/ManagedObject.h"

class ZQMACAddress;
class ZQNetwork;

// Free text the user wrote about a MAC address (or, by the model, a known network).
class ZQNetHostNote : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    QString text() const { return stringValue(QStringLiteral("text")); }
    void setText(const QString &v) { setValue(QStringLiteral("text"), v); }

    ZQMACAddress *parentMacAddress() const;
    void setParentMacAddress(ZQMACAddress *v);
    ZQNetwork *parentNetwork() const;
    void setParentNetwork(ZQNetwork *v);

signals:
    void textChanged();
};
