#pragma once

#include "platform/store/ManagedObject.h"

class ZQIPAddress;
class ZQLocation;
class ZQNetHost;
class ZQNetHostNote;
class ZQNetworkScan;
class ZQUniqueHostInstance;
class ZQWiFiNetwork;

// A known network: every scan of it, its devices and the newest host of each.
class ZQNetwork : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(
        QDateTime lastScanned READ lastScanned WRITE setLastScanned NOTIFY lastScannedChanged)
    Q_PROPERTY(qint64 uniqueHosts READ uniqueHosts WRITE setUniqueHosts NOTIFY uniqueHostsChanged)
    Q_PROPERTY(qint64 sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(QDateTime firstSeen READ firstSeen WRITE setFirstSeen NOTIFY firstSeenChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)
    Q_PROPERTY(QString subnet READ subnet WRITE setSubnet NOTIFY subnetChanged)
    Q_PROPERTY(QByteArray image READ image WRITE setImage NOTIFY imageChanged)

public:
    QDateTime lastScanned() const { return dateValue(QStringLiteral("lastScanned")); }
    void setLastScanned(const QDateTime &v) { setValue(QStringLiteral("lastScanned"), v); }
    qint64 uniqueHosts() const { return integerValue(QStringLiteral("uniqueHosts")); }
    void setUniqueHosts(qint64 v) { setValue(QStringLiteral("uniqueHosts"), v); }
    qint64 sortKey() const { return integerValue(QStringLiteral("sortKey")); }
    void setSortKey(qint64 v) { setValue(QStringLiteral("sortKey"), v); }
    QDateTime firstSeen() const { return dateValue(QStringLiteral("firstSeen")); }
    void setFirstSeen(const QDateTime &v) { setValue(QStringLiteral("firstSeen"), v); }
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    QString iconName() const { return stringValue(QStringLiteral("iconName")); }
    void setIconName(const QString &v) { setValue(QStringLiteral("iconName"), v); }
    QString subnet() const { return stringValue(QStringLiteral("subnet")); }
    void setSubnet(const QString &v) { setValue(QStringLiteral("subnet"), v); }
    QByteArray image() const { return dataValue(QStringLiteral("image")); }
    void setImage(const QByteArray &v) { setValue(QStringLiteral("image"), v); }

    QList<ZQNetworkScan *> scans() const;
    void addScansObject(ZQNetworkScan *v);
    void removeScansObject(ZQNetworkScan *v);
    ZQLocation *calculatedLocation() const;
    void setCalculatedLocation(ZQLocation *v);
    ZQLocation *userAssignedLocation() const;
    void setUserAssignedLocation(ZQLocation *v);
    ZQUniqueHostInstance *gatewayHost() const;
    void setGatewayHost(ZQUniqueHostInstance *v);
    QList<ZQUniqueHostInstance *> uniqueHostsInNetwork() const;
    void addUniqueHostsInNetworkObject(ZQUniqueHostInstance *v);
    void removeUniqueHostsInNetworkObject(ZQUniqueHostInstance *v);
    QList<ZQNetHost *> netHostsInNetwork() const;
    void addNetHostsInNetworkObject(ZQNetHost *v);
    void removeNetHostsInNetworkObject(ZQNetHost *v);
    QList<ZQUniqueHostInstance *> uniqueHostsInLastScan() const;
    void addUniqueHostsInLastScanObject(ZQUniqueHostInstance *v);
    void removeUniqueHostsInLastScanObject(ZQUniqueHostInstance *v);
    ZQWiFiNetwork *wifiNetwork() const;
    void setWifiNetwork(ZQWiFiNetwork *v);
    ZQNetHostNote *note() const;
    void setNote(ZQNetHostNote *v);
    ZQIPAddress *startIP() const;
    void setStartIP(ZQIPAddress *v);
    ZQIPAddress *endIP() const;
    void setEndIP(ZQIPAddress *v);

signals:
    void lastScannedChanged();
    void uniqueHostsChanged();
    void sortKeyChanged();
    void firstSeenChanged();
    void nameChanged();
    void iconNameChanged();
    void subnetChanged();
    void imageChanged();
};
