/*
 * Declares the SSID and BSSID of a known network, stored by key with change signals, and a link to
 * that network.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetwork;

// The Wi-Fi identity of a known network.
class ZQWiFiNetwork : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid NOTIFY bssidChanged)

public:
    QString ssid() const { return stringValue(QStringLiteral("ssid")); }
    void setSsid(const QString &v) { setValue(QStringLiteral("ssid"), v); }
    QString bssid() const { return stringValue(QStringLiteral("bssid")); }
    // The BSSID is stored as given; unlike ZQWSAntenna, setting it looks up no vendor.
    void setBssid(const QString &v) { setValue(QStringLiteral("bssid"), v); }

    ZQNetwork *parentNetwork() const;
    void setParentNetwork(ZQNetwork *v);

signals:
    void ssidChanged();
    void bssidChanged();
};
