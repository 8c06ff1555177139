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

    // Adds a scan and merges its hosts: each host with a MAC address gets the device of that
    // address (made when missing), the device joins the network, its host becomes the
    // device's row in the network, and the scan's devices become the last scan's.
    void addNewScanToNetworkData(ZQNetworkScan *scan);
    // The devices of the scan's hosts become the devices seen in the last scan.
    void updateNetHostsInLastScanWithScan(ZQNetworkScan *scan);
    // Whether the host's device was seen in the newest merged scan.
    bool isHostOnline(const ZQNetHost *host) const;
    // The scan with the latest date; nil without scans.
    ZQNetworkScan *lastScanOfNetwork() const;
    // Deletes the host from the scan history: its device leaves the network's sets (so a
    // later scan counts it as new), the MAC address loses the user's name, icon and note, and
    // the host is deleted. The device and MAC records stay.
    //
    // With an undo manager on the context, it is one step of the user's, taken back by what
    // the user acted on: the host's row comes back in its scan, the name, icon and note come
    // back onto the device of that address (also onto a host of it a newer scan found), and
    // the device is placed in the network's sets as its scans say. Redo deletes the row,
    // name and note again. A scan in between takes nothing of it out.
    void deleteNetHostFromNetwork(ZQNetHost *host);
    // Puts the device in the network's sets as the scans say: with `member`, it is one of the
    // network's devices, its row is its newest host, and it was seen by the last scan when
    // the newest scan holds a host of it; without, it is in none of the sets. `leaving` (a
    // host about to be deleted) counts as gone already.
    void placeDevice(ZQUniqueHostInstance *device, bool member, const ZQNetHost *leaving = nullptr);
    // The row of the device in this network; nil when it has none.
    ZQNetHost *newestNetHostForUniqueHost(const ZQUniqueHostInstance *device) const;
    // The scans that carry a location (empty when none does).
    QList<ZQNetworkScan *> allScansWithGeopositions() const;

signals:
    void lastScannedChanged();
    void uniqueHostsChanged();
    void sortKeyChanged();
    void firstSeenChanged();
    void nameChanged();
    void iconNameChanged();
    void subnetChanged();
    void imageChanged();

protected:
    void prepareForDeletion() override;
};
