/*
 * Declares the scan record. Its settings and results are stored scalar properties, each with a
 * typed getter, a setter that writes through setValue under the same name, and a change signal. It
 * also holds links to addresses, its network, a gateway host, a location, two defaults lists and
 * its hosts. Two lookups go from a device to this scan's hosts; both read only the hosts relation.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQCoreDataDefaults;
class ZQIPAddress;
class ZQLocation;
class ZQNetHost;
class ZQNetwork;
class ZQUniqueHostInstance;

// One finished or running network scan.
class ZQNetworkScan : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 sortKey READ sortKey WRITE setSortKey NOTIFY sortKeyChanged)
    Q_PROPERTY(double timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)
    Q_PROPERTY(bool includeSelfToScan READ includeSelfToScan WRITE setIncludeSelfToScan NOTIFY
            includeSelfToScanChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QDateTime scanDate READ scanDate WRITE setScanDate NOTIFY scanDateChanged)
    Q_PROPERTY(bool isAdHocNetwork READ isAdHocNetwork WRITE setIsAdHocNetwork NOTIFY
            isAdHocNetworkChanged)
    Q_PROPERTY(bool resolveHostsViaDNS READ resolveHostsViaDNS WRITE setResolveHostsViaDNS NOTIFY
            resolveHostsViaDNSChanged)
    Q_PROPERTY(bool broadcastPingOnly READ broadcastPingOnly WRITE setBroadcastPingOnly NOTIFY
            broadcastPingOnlyChanged)
    Q_PROPERTY(bool hasInternetAccess READ hasInternetAccess WRITE setHasInternetAccess NOTIFY
            hasInternetAccessChanged)

public:
    // Scalar accessors: each getter reads the stored value under its property name, and each
    // setter writes under that same name, so renaming one side alone breaks the pairing.
    qint64 sortKey() const { return integerValue(QStringLiteral("sortKey")); }
    void setSortKey(qint64 v) { setValue(QStringLiteral("sortKey"), v); }
    double timeout() const { return doubleValue(QStringLiteral("timeout")); }
    void setTimeout(double v) { setValue(QStringLiteral("timeout"), v); }
    bool includeSelfToScan() const { return boolValue(QStringLiteral("includeSelfToScan")); }
    void setIncludeSelfToScan(bool v) { setValue(QStringLiteral("includeSelfToScan"), v); }
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    // scanDate is the value ZQNetwork compares to pick its newest scan, so an unset date affects
    // which scan counts as the last.
    QDateTime scanDate() const { return dateValue(QStringLiteral("scanDate")); }
    void setScanDate(const QDateTime &v) { setValue(QStringLiteral("scanDate"), v); }
    bool isAdHocNetwork() const { return boolValue(QStringLiteral("isAdHocNetwork")); }
    void setIsAdHocNetwork(bool v) { setValue(QStringLiteral("isAdHocNetwork"), v); }
    bool resolveHostsViaDNS() const { return boolValue(QStringLiteral("resolveHostsViaDNS")); }
    void setResolveHostsViaDNS(bool v) { setValue(QStringLiteral("resolveHostsViaDNS"), v); }
    bool broadcastPingOnly() const { return boolValue(QStringLiteral("broadcastPingOnly")); }
    void setBroadcastPingOnly(bool v) { setValue(QStringLiteral("broadcastPingOnly"), v); }
    bool hasInternetAccess() const { return boolValue(QStringLiteral("hasInternetAccess")); }
    void setHasInternetAccess(bool v) { setValue(QStringLiteral("hasInternetAccess"), v); }

    ZQIPAddress *startIP() const;
    void setStartIP(ZQIPAddress *v);
    // parentNetwork is the network this scan is filed under, a single to-one link.
    ZQNetwork *parentNetwork() const;
    void setParentNetwork(ZQNetwork *v);
    ZQIPAddress *endIP() const;
    void setEndIP(ZQIPAddress *v);
    // A scan has two separate links to defaults records, one under the recent key and one under
    // the saved key, each set on its own.
    ZQCoreDataDefaults *parentCDDefaultsRecentScans() const;
    void setParentCDDefaultsRecentScans(ZQCoreDataDefaults *v);
    ZQIPAddress *broadcastAddress() const;
    void setBroadcastAddress(ZQIPAddress *v);
    ZQCoreDataDefaults *parentCDDefaultsSavedScans() const;
    void setParentCDDefaultsSavedScans(ZQCoreDataDefaults *v);
    // gateway links a host record, while gatewayForScan links another scan record.
    ZQNetHost *gateway() const;
    void setGateway(ZQNetHost *v);
    ZQNetworkScan *gatewayForScan() const;
    void setGatewayForScan(ZQNetworkScan *v);
    // locationOfScan is the link ZQNetwork's geoposition query looks for on each scan.
    ZQLocation *locationOfScan() const;
    void setLocationOfScan(ZQLocation *v);
    ZQIPAddress *networkAddress() const;
    void setNetworkAddress(ZQIPAddress *v);
    // hosts is the to-many list both lookups walk; adding or removing a host here changes what
    // they return.
    QList<ZQNetHost *> hosts() const;
    void addHostsObject(ZQNetHost *v);
    void removeHostsObject(ZQNetHost *v);
    // ownIP is a link to an address record, like startIP, endIP, broadcastAddress and
    // networkAddress.
    ZQIPAddress *ownIP() const;
    void setOwnIP(ZQIPAddress *v);

    // This scan's host of a device, or null when the scan did not see it.
    ZQNetHost *netHostForUniqueHost(const ZQUniqueHostInstance *device) const;
    // The devices this scan saw, once each; hosts without a hardware address have none.
    QList<ZQUniqueHostInstance *> allUniqueHostsInScan() const;

signals:
    // One change signal per scalar property, named after it and declared as that property's notify
    // signal.
    void sortKeyChanged();
    void timeoutChanged();
    void includeSelfToScanChanged();
    void nameChanged();
    void scanDateChanged();
    void isAdHocNetworkChanged();
    void resolveHostsViaDNSChanged();
    void broadcastPingOnlyChanged();
    void hasInternetAccessChanged();
};
