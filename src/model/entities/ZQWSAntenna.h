#pragma once

#include "platform/store/ManagedObject.h"

class ZQWSNetwork;
class ZQWSScanResultEntry;

// One access point, by BSSID.
class ZQWSAntenna : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(bool isIBSS READ isIBSS WRITE setIsIBSS NOTIFY isIBSSChanged)
    Q_PROPERTY(qint64 channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString bssid READ bssid WRITE setBssid NOTIFY bssidChanged)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(qint64 phyMode READ phyMode WRITE setPhyMode NOTIFY phyModeChanged)
    Q_PROPERTY(
        qint64 securityMode READ securityMode WRITE setSecurityMode NOTIFY securityModeChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(
        qint64 frequencyMode READ frequencyMode WRITE setFrequencyMode NOTIFY frequencyModeChanged)

public:
    bool isIBSS() const { return boolValue(QStringLiteral("isIBSS")); }
    void setIsIBSS(bool v) { setValue(QStringLiteral("isIBSS"), v); }
    qint64 channel() const { return integerValue(QStringLiteral("channel")); }
    void setChannel(qint64 v) { setValue(QStringLiteral("channel"), v); }
    QString bssid() const { return stringValue(QStringLiteral("bssid")); }
    void setBssid(const QString &v) { setValue(QStringLiteral("bssid"), v); }
    QString ssid() const { return stringValue(QStringLiteral("ssid")); }
    void setSsid(const QString &v) { setValue(QStringLiteral("ssid"), v); }
    qint64 phyMode() const { return integerValue(QStringLiteral("phyMode")); }
    void setPhyMode(qint64 v) { setValue(QStringLiteral("phyMode"), v); }
    qint64 securityMode() const { return integerValue(QStringLiteral("securityMode")); }
    void setSecurityMode(qint64 v) { setValue(QStringLiteral("securityMode"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 frequencyMode() const { return integerValue(QStringLiteral("frequencyMode")); }
    void setFrequencyMode(qint64 v) { setValue(QStringLiteral("frequencyMode"), v); }

    QList<ZQWSScanResultEntry *> scanEntrys() const;
    void addScanEntrysObject(ZQWSScanResultEntry *v);
    void removeScanEntrysObject(ZQWSScanResultEntry *v);
    ZQWSNetwork *parentWSNetwork() const;
    void setParentWSNetwork(ZQWSNetwork *v);

signals:
    void isIBSSChanged();
    void channelChanged();
    void bssidChanged();
    void ssidChanged();
    void phyModeChanged();
    void securityModeChanged();
    void vendorChanged();
    void frequencyModeChanged();
};
