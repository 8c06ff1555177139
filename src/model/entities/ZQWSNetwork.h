#pragma once

#include "platform/store/ManagedObject.h"

class ZQWSAntenna;

// The access points that share one SSID.
class ZQWSNetwork : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(bool isIBSS READ isIBSS WRITE setIsIBSS NOTIFY isIBSSChanged)
    Q_PROPERTY(qint64 phyMode READ phyMode WRITE setPhyMode NOTIFY phyModeChanged)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY ssidChanged)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY vendorChanged)
    Q_PROPERTY(
        qint64 securityMode READ securityMode WRITE setSecurityMode NOTIFY securityModeChanged)
    Q_PROPERTY(qint64 channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(
        qint64 frequencyMode READ frequencyMode WRITE setFrequencyMode NOTIFY frequencyModeChanged)

public:
    bool isIBSS() const { return boolValue(QStringLiteral("isIBSS")); }
    void setIsIBSS(bool v) { setValue(QStringLiteral("isIBSS"), v); }
    qint64 phyMode() const { return integerValue(QStringLiteral("phyMode")); }
    void setPhyMode(qint64 v) { setValue(QStringLiteral("phyMode"), v); }
    QString ssid() const { return stringValue(QStringLiteral("ssid")); }
    void setSsid(const QString &v) { setValue(QStringLiteral("ssid"), v); }
    QString vendor() const { return stringValue(QStringLiteral("vendor")); }
    void setVendor(const QString &v) { setValue(QStringLiteral("vendor"), v); }
    qint64 securityMode() const { return integerValue(QStringLiteral("securityMode")); }
    void setSecurityMode(qint64 v) { setValue(QStringLiteral("securityMode"), v); }
    qint64 channel() const { return integerValue(QStringLiteral("channel")); }
    void setChannel(qint64 v) { setValue(QStringLiteral("channel"), v); }
    qint64 frequencyMode() const { return integerValue(QStringLiteral("frequencyMode")); }
    void setFrequencyMode(qint64 v) { setValue(QStringLiteral("frequencyMode"), v); }

    QList<ZQWSAntenna *> antennas() const;
    void addAntennasObject(ZQWSAntenna *v);
    void removeAntennasObject(ZQWSAntenna *v);

signals:
    void isIBSSChanged();
    void phyModeChanged();
    void ssidChanged();
    void vendorChanged();
    void securityModeChanged();
    void channelChanged();
    void frequencyModeChanged();
};
