#pragma once

#include "model/net/ZQNetTools.h"
#include "scan/probes/ARPTableInterface.h"
#include "scan/probes/ZQNetbiosScannerDelegate.h"
#include "scan/probes/ZQPingScanReplyItem.h"

#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class NetworkScanContainer;
class ZQHostDisplayFormatter;
class ZQMACAddress;
class ZQNetHost;
class ZQNetService;
class ZQNetwork;
class ZQNetworkInterface;
class ZQNetworkScan;
class ZQWiFiInfoGatherer;

namespace platform::store {
class ManagedObjectContext;
}

// Everything the probes of one scan gathered, as the scanner hands it over once the sweep and
// the waits are over. Service records already live in the scan's context.
struct NetworkScanInputs
{
    using PingTable = QMap<QString, std::shared_ptr<ZQPingScanReplyItem>>; // <IP, reply>

    static constexpr const char *kMDNSQueryIP = "mDNSQueryIP";
    static constexpr const char *kMDNSQueryName = "mDNSQueryName";

    ARPTableInterface::Table arpTable; // the whole neighbour table, read after the sweep
    PingTable pingResults; // the sweep's (or, broadcast-only, the broadcast ping's) replies
    QMap<QString, QString> arpResultsCache; // <IP, MAC> asked right after each swept address
    QMap<QString, QString> dnsReplyDict; // <IP, reverse-DNS name>
    QMap<QString, ZQNetbiosScannerReplyItem> netbiosReplyDict; // <IP, NetBIOS reply>
    QMap<QString, QVariantMap> mDNSReplyDict; // <IP, {kMDNSQueryIP, kMDNSQueryName}>
    PingTable routerReplies; // answers to the ping of the network address
    QString gatewayIP; // empty when no gateway was found
    QList<ZQNetService *> services; // the Bonjour sweep's records in the scan's context
    QMap<QString, QString> foundModels; // <IP, model identifier>
    bool hasInternetAccess = false; // the internet check's answer (read only when it ran)
    std::shared_ptr<NetworkScanContainer> networkScanContainer;
    ZQWiFiInfoGatherer *wifiInfoGatherer = nullptr; // not owned; may be null
};

// States 9 to 11 of a network scan: turns what the probes gathered into hosts, interfaces,
// addresses, MAC records and devices of the scan's own context, then names the rows of the
// host list, picks icons, attaches the scan to its known network and carries port scans
// over. Works on the main thread, in the context the scan record lives in.
class NetworkScanMerger
{
    Q_DISABLE_COPY(NetworkScanMerger)

public:
    // The machine's own facts the merge compares against, read from the system by default.
    struct Environment
    {
        QList<ZQLocalAddress> localAddresses; // getAllLocalIPs()
        QString deviceName; // the own device's name for its host
        QVariantMap wifiInterface; // {"IP", "Netmask"} of the Wi-Fi link; empty without one
        QHash<QString, QString> localMACs; // own address -> its interface's hardware address
    };

    // The hidden address the kernel and the sweep give for a device whose MAC they do not
    // know; it names no device.
    static constexpr const char *kHiddenMACAddress = "02:00:00:00:00:00";

    NetworkScanMerger(platform::store::ManagedObjectContext *scanMOC, ZQNetworkScan *scan);
    ~NetworkScanMerger();

    void setInputs(NetworkScanInputs inputs) { m_inputs = std::move(inputs); }
    const NetworkScanInputs &inputs() const { return m_inputs; }
    NetworkScanInputs &inputs() { return m_inputs; }
    // Tests pin the machine's own facts; without this the system is asked once.
    void setEnvironment(Environment environment) { m_environment = std::move(environment); }
    const Environment &environment();

    platform::store::ManagedObjectContext *scanMOC() const { return m_scanMOC; }
    ZQNetworkScan *currentNetworkScan() const { return m_scan; }

    // State 9: hosts from the neighbour table and the ping replies, own device, services,
    // gateway and router flags, vendor, model and type.
    void processInitialPingAndBonjourData();
    // State 10: Apple TV models from AirPlay TXT records.
    void gatherAdditionalVariousBonjourData();
    // State 11: internet flag, host-list rows, known network, alive proofs, subnet, port scans.
    void scanFinished();

    // Host creation (state 9).
    void mergePingAndARPDataInContext(platform::store::ManagedObjectContext *context,
        const ARPTableInterface::Table &arpTable, const NetworkScanInputs::PingTable &pingData,
        const NetworkScanContainer *networkScanContainer, ZQNetworkScan *parentNetworkScan);
    // The machine's own name on its host.
    void nameOwnDevice(ZQNetHost *host);
    static QList<ARPEntry> filterScanOfNetwork(
        const NetworkScanContainer &networkScanContainer, const QList<ARPEntry> &scanData);
    ZQNetHost *createNewNetHostInContext(platform::store::ManagedObjectContext *context,
        const std::optional<ARPEntry> &arpEntry,
        const std::shared_ptr<ZQPingScanReplyItem> &pingReply);
    // A null or hidden MAC gives an interface without MAC record: such a host belongs to its
    // scan only.
    ZQNetworkInterface *createNetworkInterfaceEntityInContext(
        platform::store::ManagedObjectContext *context, const QString &macAddress,
        const QString &ip);
    // The one record of that MAC text, made with its device when missing; nil for no MAC.
    ZQMACAddress *zqMACAddressEntityForMACAddressString(
        const QString &macAddress, platform::store::ManagedObjectContext *context);
    QString findNamesForHostInScanData(ZQNetHost *host);
    static QString reformatBonjourName(const QString &name);
    void detectOwnDevice(ZQNetworkScan *scan);
    void lookupVendorAndModelForScan(ZQNetworkScan *scan);
    // True for a null, empty or hidden MAC text.
    static bool isMissingMACAddress(const QString &macAddress);

    // Finishing (state 11).
    void createDisplayDummysForNetworkScan(
        ZQNetworkScan *scan, platform::store::ManagedObjectContext *context);
    ZQHostDisplayFormatter *displayFormatterForHost(ZQNetHost *host);
    void assignCorrectFallbackIconToHost(ZQNetHost *host);
    QString iconNameBasedOnAnnouncedServices(ZQNetHost *host);
    // The icon a Bonjour or DNS name suggests; "" when the name suggests none.
    static QString iconNameForBonjourName(const QString &bonjourName);
    static QString iconNameForDNSName(const QString &dnsName);
    void checkIfNetworkIsKnown(ZQNetworkScan *scan);
    ZQNetwork *checkIfNetworkIsKnownViaGateway(ZQNetworkScan *scan);
    ZQNetwork *checkIfNetworkIsKnownViaWiFiInfo(
        ZQNetworkScan *scan, ZQWiFiInfoGatherer *wifiInfoGatherer);
    bool checkIfHostStatusInfoIsSecured(ZQNetHost *host);
    // The network's subnet and range from the Wi-Fi interface, when the scan's range lies in it.
    void updateSubnetOfNetwork(ZQNetworkScan *scan);
    void moveNewestPortScansToScan(ZQNetworkScan *scan);

private:
    void rememberIconForHost(ZQNetHost *host, const QString &iconName);
    ZQNetwork *insertNewNetwork(ZQNetworkScan *scan);

    platform::store::ManagedObjectContext *m_scanMOC; // not owned
    ZQNetworkScan *m_scan; // not owned; lives in m_scanMOC
    NetworkScanInputs m_inputs;
    std::optional<Environment> m_environment; // read from the system on first use
};
