#pragma once

#include "platform/store/ManagedObject.h"

#include <optional>

#include <QDateTime>
#include <QPointer>
#include <QUrl>

class ZQHostDisplayFormatter;
class ZQIPAddress;
class ZQMACAddress;
class ZQNetHostNote;
class ZQNetService;
class ZQNetbiosScan;
class ZQNetwork;
class ZQNetworkInterface;
class ZQNetworkOverviewHostDisplayContainer;
class ZQNetworkScan;
class ZQPortScan;
class ZQUniqueHostInstance;

namespace platform::store {
struct SaveChanges;
}

// How the name editor leaves a device named: its name record (none: no record) and what the
// rows showing it, in the scan it was named in and in every newer one, show. Taking a rename
// back or doing it again puts one of these back.
struct ZQHostNaming
{
    QString mac; // empty: a host without an address, whose own row alone is named
    QUrl host; // the host named
    QDateTime since; // its scan's date
    bool hasRecord = false;
    QString recordName;
    QString recordIcon;
    QString rowName;
    QString rowIcon;
};

// One host as one scan saw it.
class ZQNetHost : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool gotAliveProof READ gotAliveProof WRITE setGotAliveProof NOTIFY gotAliveProofChanged)
    Q_PROPERTY(QString rtt READ rtt WRITE setRtt NOTIFY rttChanged)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)
    Q_PROPERTY(QString macModelIdentifier READ macModelIdentifier WRITE setMacModelIdentifier NOTIFY
            macModelIdentifierChanged)
    Q_PROPERTY(
        QString fallbackIcon READ fallbackIcon WRITE setFallbackIcon NOTIFY fallbackIconChanged)
    Q_PROPERTY(QString bonjourName READ bonjourName WRITE setBonjourName NOTIFY bonjourNameChanged)
    Q_PROPERTY(qint64 hostType READ hostType WRITE setHostType NOTIFY hostTypeChanged)
    Q_PROPERTY(QString netbiosName READ netbiosName WRITE setNetbiosName NOTIFY netbiosNameChanged)
    Q_PROPERTY(QString plainName READ plainName WRITE setPlainName NOTIFY plainNameChanged)
    Q_PROPERTY(bool isGateway READ isGateway WRITE setIsGateway NOTIFY isGatewayChanged)
    Q_PROPERTY(bool isOwnDevice READ isOwnDevice WRITE setIsOwnDevice NOTIFY isOwnDeviceChanged)
    Q_PROPERTY(bool isRouter READ isRouter WRITE setIsRouter NOTIFY isRouterChanged)
    Q_PROPERTY(
        QString plainDNSName READ plainDNSName WRITE setPlainDNSName NOTIFY plainDNSNameChanged)

public:
    bool gotAliveProof() const { return boolValue(QStringLiteral("gotAliveProof")); }
    void setGotAliveProof(bool v) { setValue(QStringLiteral("gotAliveProof"), v); }
    QString rtt() const { return stringValue(QStringLiteral("rtt")); }
    void setRtt(const QString &v) { setValue(QStringLiteral("rtt"), v); }
    bool hidden() const { return boolValue(QStringLiteral("hidden")); }
    void setHidden(bool v) { setValue(QStringLiteral("hidden"), v); }
    QString macModelIdentifier() const { return stringValue(QStringLiteral("macModelIdentifier")); }
    void setMacModelIdentifier(const QString &v)
    {
        setValue(QStringLiteral("macModelIdentifier"), v);
    }
    QString fallbackIcon() const { return stringValue(QStringLiteral("fallbackIcon")); }
    void setFallbackIcon(const QString &v) { setValue(QStringLiteral("fallbackIcon"), v); }
    QString bonjourName() const { return stringValue(QStringLiteral("bonjourName")); }
    void setBonjourName(const QString &v) { setValue(QStringLiteral("bonjourName"), v); }
    qint64 hostType() const { return integerValue(QStringLiteral("hostType")); }
    void setHostType(qint64 v) { setValue(QStringLiteral("hostType"), v); }
    QString netbiosName() const { return stringValue(QStringLiteral("netbiosName")); }
    void setNetbiosName(const QString &v) { setValue(QStringLiteral("netbiosName"), v); }
    QString plainName() const { return stringValue(QStringLiteral("plainName")); }
    // Stores the name cut to 29 characters when it has 30 or more (never inside a character).
    void setPlainName(const QString &v);
    bool isGateway() const { return boolValue(QStringLiteral("isGateway")); }
    void setIsGateway(bool v) { setValue(QStringLiteral("isGateway"), v); }
    bool isOwnDevice() const { return boolValue(QStringLiteral("isOwnDevice")); }
    void setIsOwnDevice(bool v) { setValue(QStringLiteral("isOwnDevice"), v); }
    bool isRouter() const { return boolValue(QStringLiteral("isRouter")); }
    void setIsRouter(bool v) { setValue(QStringLiteral("isRouter"), v); }
    QString plainDNSName() const { return stringValue(QStringLiteral("plainDNSName")); }
    void setPlainDNSName(const QString &v) { setValue(QStringLiteral("plainDNSName"), v); }

    ZQNetworkScan *parentScan() const;
    void setParentScan(ZQNetworkScan *v);
    ZQNetworkScan *gatewayForScan() const;
    void setGatewayForScan(ZQNetworkScan *v);
    ZQNetbiosScan *netbiosScan() const;
    void setNetbiosScan(ZQNetbiosScan *v);
    ZQNetworkOverviewHostDisplayContainer *networkOverViewDisplayContainer() const;
    void setNetworkOverViewDisplayContainer(ZQNetworkOverviewHostDisplayContainer *v);
    QList<ZQNetService *> bonjourServices() const;
    void addBonjourServicesObject(ZQNetService *v);
    void removeBonjourServicesObject(ZQNetService *v);
    QList<ZQNetworkInterface *> interfaces() const;
    void addInterfacesObject(ZQNetworkInterface *v);
    void removeInterfacesObject(ZQNetworkInterface *v);
    ZQPortScan *portScan() const;
    void setPortScan(ZQPortScan *v);
    ZQUniqueHostInstance *uniqueHostInstance() const;
    void setUniqueHostInstance(ZQUniqueHostInstance *v);
    ZQNetwork *parentNetwork() const;
    void setParentNetwork(ZQNetwork *v);

    // The interface with the lowest row (a host has one in practice); nil without interfaces.
    ZQNetworkInterface *primaryNetworkInterface() const;
    ZQMACAddress *primaryMACAddress() const;
    QString primaryIPAddressString() const;
    QString primaryMACAddressString() const;
    bool macAddressIsKnown() const;
    bool hasDisplayFormatter() const;
    // The note of the primary MAC address. setNote only keeps a reference that note() does not
    // read (the note belongs to the MAC record).
    ZQNetHostNote *note() const;
    void setNote(ZQNetHostNote *note);
    QString getDisplayName() const;
    QString macModelYearIdentifier() const;

    // Names the host for this scan's row and, through the MAC record's display formatter, for
    // every scan of that MAC address; see setIcon and resetTag. A null name does nothing.
    void setDisplayName(const QString &name);
    void setIcon(const QString &iconName);
    // The row shows the scanner's name and icon again; the MAC's formatter is deleted.
    void resetTag();
    // How this host is named now, as the name editor leaves it.
    ZQHostNaming naming() const;
    // How the device of that MAC address is named now by its record, as a base station
    // client's rename leaves it (no host of its own; the rows of scans made after it).
    static ZQHostNaming namingOfAddress(
        platform::store::ManagedObjectContext *context, const QString &mac);
    // Names the device as `naming` says, in `context`: its name record, the named host's row,
    // and the rows that show the device in newer scans (which name their rows from the
    // record). Answers what changed; with `tryOnly`, what would change, changing nothing.
    static platform::store::SaveChanges applyNaming(platform::store::ManagedObjectContext *context,
        const ZQHostNaming &naming, bool tryOnly = false);
    // Gives the device of that MAC address the note `text`, or none (nullopt), in `context`:
    // the note lives on the address's record, whichever scan found the device. Answers what
    // changed; with `tryOnly`, what would change, changing nothing.
    static platform::store::SaveChanges applyNote(platform::store::ManagedObjectContext *context,
        const QString &mac, const std::optional<QString> &text, bool tryOnly = false);

    // The IPv6 addresses of all Bonjour services, sorted by text, equal ones once.
    QList<ZQIPAddress *> sortedIPv6AddressesGrabbedFromBonjour() const;
    bool hasIPv6Addresses() const;
    bool hasOpenPort(qint64 port) const;
    QList<ZQNetService *> sortedBonjourServices() const;
    // How many of the ports a user connects to (AFP, SMB, FTP, VNC, RDP, SSH, Telnet, HTTP,
    // HTTPS) the last port scan found open.
    int numberOfOpenPortsWeMightWantToConnectTo() const;
    QString getHostTypeString() const;
    // The round-trip time in milliseconds: the leading number of the stored text (which the
    // sweep writes as "%f.0", so it holds two points); none without one.
    std::optional<double> rttMilliseconds() const;
    // The round-trip time for display: "<n> ms", empty without one.
    QString userfriendlyRTTString() const;
    bool supportsAirPlay() const;
    bool supportsAirTunes() const;
    // The host announces an AirPort base station (it sends a Wi-Fi network).
    bool transmitsWiFiNetwork() const;

    // The longest plain or display name a host keeps.
    static constexpr int kMaxNameLength = 29;
    // The name cut to kMaxNameLength UTF-16 units when it has 30 or more, one less when the
    // cut would split a surrogate pair.
    static QString cutName(const QString &name);

signals:
    void gotAliveProofChanged();
    void rttChanged();
    void hiddenChanged();
    void macModelIdentifierChanged();
    void fallbackIconChanged();
    void bonjourNameChanged();
    void hostTypeChanged();
    void netbiosNameChanged();
    void plainNameChanged();
    void isGatewayChanged();
    void isOwnDeviceChanged();
    void isRouterChanged();
    void plainDNSNameChanged();

private:
    ZQHostDisplayFormatter *displayFormatter() const;
    bool hasServiceOfType(const QString &type) const;

    QPointer<ZQNetHostNote> m_noteReference;
};
