#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetService;
class ZQNetwork;
class ZQNetworkInterface;
class ZQNetworkScan;

// One IPv4 or IPv6 address in text form, owned by the record that points to it.
class ZQIPAddress : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(bool isV6 READ isV6 WRITE setIsV6 NOTIFY isV6Changed)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)

public:
    bool isV6() const { return boolValue(QStringLiteral("isV6")); }
    void setIsV6(bool v) { setValue(QStringLiteral("isV6"), v); }
    QString ip() const { return stringValue(QStringLiteral("ip")); }
    void setIp(const QString &v) { setValue(QStringLiteral("ip"), v); }

    ZQNetworkInterface *parentInterface() const;
    void setParentInterface(ZQNetworkInterface *v);
    ZQNetService *parentNetService() const;
    void setParentNetService(ZQNetService *v);
    ZQNetwork *parentNetworkStartIP() const;
    void setParentNetworkStartIP(ZQNetwork *v);
    ZQNetwork *parentNetworkEndIP() const;
    void setParentNetworkEndIP(ZQNetwork *v);
    ZQNetworkScan *parentNetworkScanBroadcastAddress() const;
    void setParentNetworkScanBroadcastAddress(ZQNetworkScan *v);
    ZQNetworkScan *parentNetworkScanEndIP() const;
    void setParentNetworkScanEndIP(ZQNetworkScan *v);
    ZQNetworkScan *parentNetworkScanNetworkAddress() const;
    void setParentNetworkScanNetworkAddress(ZQNetworkScan *v);
    ZQNetworkScan *parentNetworkScanOwnIP() const;
    void setParentNetworkScanOwnIP(ZQNetworkScan *v);
    ZQNetworkScan *parentNetworkScanStartIP() const;
    void setParentNetworkScanStartIP(ZQNetworkScan *v);

    // Sets ip and isV6 from a socket address (sockaddr_in or sockaddr_in6 bytes); any other
    // family, or data too short for its family, is logged and changes nothing.
    void fillWithAddressData(const QByteArray &socketAddress);

signals:
    void isV6Changed();
    void ipChanged();
};
