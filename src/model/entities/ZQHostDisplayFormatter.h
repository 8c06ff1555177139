/*
 * Declares a stored record with a user-chosen display name and icon string and a link back to the
 * MAC address it belongs to. Each accessor reads or writes one named attribute of the managed
 * object, and each property has its own change signal.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQMACAddress;

// The name and icon that the user gave to one MAC address.
class ZQHostDisplayFormatter : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString iconString READ iconString WRITE setIconString NOTIFY iconStringChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)

public:
    QString iconString() const { return stringValue(QStringLiteral("iconString")); }
    void setIconString(const QString &v) { setValue(QStringLiteral("iconString"), v); }
    QString displayName() const { return stringValue(QStringLiteral("displayName")); }
    void setDisplayName(const QString &v) { setValue(QStringLiteral("displayName"), v); }
    // Any empty icon string counts as no icon, so writing an empty string makes this false again.
    bool hasIcon() const { return !iconString().isEmpty(); }
    bool hasDisplayName() const { return !displayName().isEmpty(); }

    ZQMACAddress *anchorMACAddress() const;
    void setAnchorMACAddress(ZQMACAddress *v);

signals:
    void iconStringChanged();
    void displayNameChanged();
};
