/*
 * Builds the hosts of a scan from what the probes gathered and enriches them in the scan's
 * context. processInitialPingAndBonjourData runs state 9. First, mergePingAndARPDataInContext
 * makes one host per in-range neighbour entry or leftover ping reply through
 * createNewNetHostInContext, which creates the interface, the address and the shared MAC record
 * with its device, and picks a name. Then come the own device, Bonjour services, gateway and
 * router flags, and vendor, model and type. The machine's own facts come from environment(), read
 * once and cached unless setEnvironment supplied them. Inputs must be set before state 9, which
 * consumes the service list.
 */
#include "scan/scanner/NetworkScanMerger.h"

#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/ident/ZQHostTypeDetector.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "model/net/ZQIPStringTools.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ZQNetbiosScanner.h"

#include <algorithm>

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSet>

using platform::store::Key;
using platform::store::ManagedObjectContext;

namespace {

// Uses the same translation context as the finishing file's helper, so both files look up one set
// of strings.
QString tr(const char *text)
{
    return QCoreApplication::translate("NetworkScanner", text);
}

} // namespace

NetworkScanMerger::NetworkScanMerger(ManagedObjectContext *scanMOC, ZQNetworkScan *scan)
    : m_scanMOC(scanMOC)
    , m_scan(scan)
{ }

NetworkScanMerger::~NetworkScanMerger() = default;

// Filled on the first call only. A value given through setEnvironment is never replaced, so later
// changes on the system are not seen.
const NetworkScanMerger::Environment &NetworkScanMerger::environment()
{
    if (!m_environment) {
        Environment e;
        e.localAddresses = ZQNetTools::getAllLocalIPs();
        e.deviceName = ZQDeviceInfoAggregator().deviceName();
        e.wifiInterface = ZQNetTools::wifiInterface();
        // localMACs maps each non-loopback local address to its interface's lowercased hardware
        // address; interfaces whose hardware address is empty or the hidden one are left out.
        for (const ZQLocalAddress &local : std::as_const(e.localAddresses)) {
            const QString mac
                = QNetworkInterface::interfaceFromName(local.name).hardwareAddress().toLower();
            if (!local.loopback && !isMissingMACAddress(mac))
                e.localMACs.insert(local.address, mac);
        }
        m_environment = std::move(e);
    }
    return *m_environment;
}

bool NetworkScanMerger::isMissingMACAddress(const QString &macAddress)
{
    return macAddress.isEmpty()
        || macAddress.compare(QLatin1String(kHiddenMACAddress), Qt::CaseInsensitive) == 0;
}

void NetworkScanMerger::processInitialPingAndBonjourData()
{
    if (!m_scanMOC || !m_scan)
        return;
    // Hosts must exist before the own-device test and the per-host loop below, which both read
    // m_scan->hosts().
    mergePingAndARPDataInContext(m_scanMOC, m_inputs.arpTable, m_inputs.pingResults,
        m_inputs.networkScanContainer.get(), m_scan);
    detectOwnDevice(m_scan);

    // A working copy: each service is removed once a host claims it, so a later host with the same
    // address gets nothing.
    QList<ZQNetService *> unclaimed = m_inputs.services;
    const QString gatewayIP = m_inputs.gatewayIP;
    for (ZQNetHost *host : m_scan->hosts()) {
        ZQNetworkInterface *interface = host->primaryNetworkInterface();
        if (!interface)
            continue;
        // A host without an address claims no service and gets neither the gateway nor the router
        // flag.
        const QString ip = interface->ipAddress() ? interface->ipAddress()->ip() : QString();
        // A service belongs to the first host that holds one of its addresses.
        const auto matches = [&ip](ZQNetService *service) {
            const QList<ZQIPAddress *> addresses = service->addresses();
            return std::any_of(addresses.begin(), addresses.end(),
                [&ip](ZQIPAddress *a) { return a->ip() == ip; });
        };
        for (auto it = unclaimed.begin(); it != unclaimed.end();) {
            if (!ip.isEmpty() && matches(*it)) {
                host->addBonjourServicesObject(*it);
                it = unclaimed.erase(it);
            } else {
                ++it;
            }
        }
        // When several hosts hold the gateway's address, each is flagged and the last one becomes
        // the scan's gateway.
        if (!gatewayIP.isEmpty() && gatewayIP == ip) {
            host->setIsGateway(true);
            m_scan->setGateway(host);
        }
        if (!ip.isEmpty() && m_inputs.routerReplies.contains(ip))
            host->setIsRouter(true);
    }
    // Services no host claimed are deleted from the context, and the list is cleared so none of
    // its pointers is used again.
    for (ZQNetService *service : unclaimed)
        m_scanMOC->deleteObject(service);
    m_inputs.services.clear();

    lookupVendorAndModelForScan(m_scan);
}

void NetworkScanMerger::mergePingAndARPDataInContext(ManagedObjectContext *context,
    const ARPTableInterface::Table &arpTable, const NetworkScanInputs::PingTable &pingData,
    const NetworkScanContainer *networkScanContainer, ZQNetworkScan *parentNetworkScan)
{
    if (!context || !networkScanContainer || !parentNetworkScan)
        return;
    // Only entries inside the scanned range, minus the broadcast address, become hosts in the
    // first loop.
    const QList<ARPEntry> inRange = filterScanOfNetwork(*networkScanContainer, arpTable.values());

    // Replies matched to a neighbour entry are removed, so the second loop sees only addresses the
    // neighbour table lacked.
    NetworkScanInputs::PingTable remaining = pingData;
    QSet<QString> localAddresses;
    for (const ZQLocalAddress &local : environment().localAddresses)
        localAddresses.insert(local.address);

    for (const ARPEntry &entry : inRange) {
        // A null pointer when this address did not answer. The host is then made from the
        // neighbour entry alone, without being marked visible or getting a round-trip time.
        const std::shared_ptr<ZQPingScanReplyItem> reply = remaining.value(entry.hostIP);
        ZQNetHost *host = createNewNetHostInContext(context, entry, reply);
        if (reply) {
            // An answer from one of the machine's own addresses marks and names the own device
            // straight away.
            if (localAddresses.contains(reply->hostIP)) {
                host->setIsOwnDevice(true);
                nameOwnDevice(host);
            }
            remaining.remove(entry.hostIP);
        }
        parentNetworkScan->addHostsObject(host);
    }

    // Devices that answered the sweep without an in-range neighbour entry. The kernel keeps
    // none for this machine itself: its own echo gets its name and its interface's hardware
    // address as a neighbour entry would have given them; the own-device test follows later.
    for (const std::shared_ptr<ZQPingScanReplyItem> &reply : std::as_const(remaining)) {
        if (!reply)
            continue;
        const bool own = localAddresses.contains(reply->hostIP);
        std::optional<ARPEntry> entry;
        // The per-address cache comes first; the own interface's MAC fills in only when the cache
        // has none.
        QString mac = m_inputs.arpResultsCache.value(reply->hostIP);
        if (mac.isEmpty() && own)
            mac = environment().localMACs.value(reply->hostIP);
        // Without any MAC the entry stays empty, and the host gets an interface with no MAC
        // record.
        if (!mac.isEmpty())
            entry = ARPEntry { reply->hostIP, mac };
        ZQNetHost *host = createNewNetHostInContext(context, entry, reply);
        if (own)
            nameOwnDevice(host);
        parentNetworkScan->addHostsObject(host);
    }
}

// An empty device name leaves the name that findNamesForHostInScanData chose.
void NetworkScanMerger::nameOwnDevice(ZQNetHost *host)
{
    if (!environment().deviceName.isEmpty())
        host->setPlainName(environment().deviceName);
}

QList<ARPEntry> NetworkScanMerger::filterScanOfNetwork(
    const NetworkScanContainer &networkScanContainer, const QList<ARPEntry> &scanData)
{
    // Unparsable text compares as equal; on a link-local network, whose broadcast address is
    // empty, every entry thus counts as the broadcast address and the hosts come from the
    // ping replies alone.
    QList<ARPEntry> kept;
    for (const ARPEntry &entry : scanData) {
        const QString &ip = entry.hostIP;
        if (ZQIPStringTools::compareIPAddress(ip, networkScanContainer.startIP()) >= 0
            && ZQIPStringTools::compareIPAddress(ip, networkScanContainer.endIP()) <= 0
            && ZQIPStringTools::compareIPAddress(ip, networkScanContainer.broadcastAddress()) != 0)
            kept << entry;
    }
    return kept;
}

ZQNetHost *NetworkScanMerger::createNewNetHostInContext(ManagedObjectContext *context,
    const std::optional<ARPEntry> &arpEntry, const std::shared_ptr<ZQPingScanReplyItem> &pingReply)
{
    // The ping reply's address wins over the entry's. Only a reply marks the host visible and
    // gives its round-trip time.
    auto *host = context->insertNewObject<ZQNetHost>();
    QString ip;
    if (pingReply) {
        ip = pingReply->hostIP;
        host->setHidden(false);
        host->setRtt(pingReply->rtt);
    } else if (arpEntry) {
        ip = arpEntry->hostIP;
    }
    // The MAC comes from the neighbour entry only.
    const QString mac = arpEntry ? arpEntry->hostMAC : QString();

    ZQNetworkInterface *interface = createNetworkInterfaceEntityInContext(context, mac, ip);
    host->addInterfacesObject(interface);
    ZQMACAddress *macRecord = interface->macAddress();
    // Reusing the MAC record's device ties this host to the hosts of earlier scans with the same
    // MAC.
    if (ZQUniqueHostInstance *device = macRecord ? macRecord->parentUniqueHostInstance() : nullptr)
        host->setUniqueHostInstance(device);
    // Named last, because the name lookup reads the address of the interface added above.
    host->setPlainName(findNamesForHostInScanData(host));
    return host;
}

ZQNetworkInterface *NetworkScanMerger::createNetworkInterfaceEntityInContext(
    ManagedObjectContext *context, const QString &macAddress, const QString &ip)
{
    auto *interface = context->insertNewObject<ZQNetworkInterface>();
    if (ZQMACAddress *mac = zqMACAddressEntityForMACAddressString(macAddress, context))
        interface->setMacAddress(mac);
    // Each interface gets its own new IPv4 address record, even for an address seen before.
    auto *address = context->insertNewObject<ZQIPAddress>();
    address->setIsV6(false);
    address->setIp(ip);
    interface->setIpAddress(address);
    return interface;
}

ZQMACAddress *NetworkScanMerger::zqMACAddressEntityForMACAddressString(
    const QString &macAddress, ManagedObjectContext *context)
{
    // A host without a known MAC would otherwise share one empty record, and get a new device
    // every scan that no later scan can find again.
    if (!context || isMissingMACAddress(macAddress))
        return nullptr;
    const QList<ZQMACAddress *> found
        = context->fetch<ZQMACAddress>(Key(QStringLiteral("addressString")) == macAddress);
    // With duplicates, the first fetched record is used.
    if (found.size() > 1)
        qCWarning(lcScan) << "Found more than one MAC address entity for a mac string...";
    if (ZQMACAddress *mac = found.value(0)) {
        // Records of older stores may lack their device.
        if (!mac->parentUniqueHostInstance())
            context->insertNewObject<ZQUniqueHostInstance>()->setMacAddress(mac);
        return mac;
    }
    // A new MAC record always comes with a new device, so a freshly made record never lacks one.
    auto *mac = context->insertNewObject<ZQMACAddress>();
    mac->setAddressString(macAddress);
    context->insertNewObject<ZQUniqueHostInstance>()->setMacAddress(mac);
    return mac;
}

// Later sources override earlier ones: the address, then reverse DNS, then NetBIOS, then mDNS.
// Each name found is also stored raw on the host, and an mDNS name is returned at once,
// reformatted.
QString NetworkScanMerger::findNamesForHostInScanData(ZQNetHost *host)
{
    const QString ip = host->primaryIPAddressString();
    QString name = ip;
    if (m_inputs.dnsReplyDict.contains(ip)) {
        name = m_inputs.dnsReplyDict.value(ip);
        host->setPlainDNSName(name);
    }
    if (m_inputs.netbiosReplyDict.contains(ip)) {
        const QString netbios = m_inputs.netbiosReplyDict.value(ip).name;
        host->setNetbiosName(netbios);
        // With both a DNS and a NetBIOS reply, the reformatted NetBIOS name wins.
        name = ZQNetbiosScanner::reformatNetbiosName(netbios);
    }
    if (m_inputs.mDNSReplyDict.contains(ip)) {
        const QString bonjour
            = m_inputs.mDNSReplyDict.value(ip).value(NetworkScanInputs::kMDNSQueryName).toString();
        host->setBonjourName(bonjour);
        return reformatBonjourName(bonjour);
    }
    return name;
}

// Names under two characters come back as given. Others are trimmed, and hyphens and underscores
// become spaces, so "Living-Room_TV" reads "Living Room TV".
QString NetworkScanMerger::reformatBonjourName(const QString &name)
{
    if (name.size() < 2)
        return name;
    QString out = name.trimmed();
    out.replace(QLatin1Char('-'), QLatin1Char(' '));
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    return out;
}

// The own flag is set only when exactly one host holds the container's own address. With none or
// several, flags stay as they are, including those set during the merge.
void NetworkScanMerger::detectOwnDevice(ZQNetworkScan *scan)
{
    const NetworkScanContainer *container = m_inputs.networkScanContainer.get();
    if (!scan || !container)
        return;
    const QString ownIP = container->ownIP();
    ZQNetHost *own = nullptr;
    int matches = 0;
    for (ZQNetHost *host : scan->hosts()) {
        const QList<ZQNetworkInterface *> interfaces = host->interfaces();
        const bool holdsOwnIP
            = std::any_of(interfaces.begin(), interfaces.end(), [&ownIP](ZQNetworkInterface *i) {
                  return i->ipAddress() && i->ipAddress()->ip() == ownIP;
              });
        if (holdsOwnIP) {
            own = host;
            ++matches;
        }
    }
    if (matches == 1)
        own->setIsOwnDevice(true);
}

void NetworkScanMerger::lookupVendorAndModelForScan(ZQNetworkScan *scan)
{
    if (!scan)
        return;
    const ZQMACVendorLookup &vendors = *ZQMACVendorLookup::sharedInstance();
    ZQHostTypeDetector types;
    // The lookup's own words for text that is no MAC address.
    const QString invalid
        = QCoreApplication::translate("ZQMACVendorLookup", "Invalid MAC address...");
    for (ZQNetHost *host : scan->hosts()) {
        const QList<ZQNetworkInterface *> interfaces = host->interfaces();
        if (interfaces.isEmpty())
            continue;
        for (ZQNetworkInterface *interface : interfaces) {
            if (ZQMACAddress *mac = interface->macAddress()) {
                const QString vendor = vendors.vendorForMAC(mac->addressString());
                mac->setVendor(vendor == invalid ? tr("MAC Address Unknown") : vendor);
            }
            const QString ip = interface->ipAddress() ? interface->ipAddress()->ip() : QString();
            // A model found for the interface's address wins. The own device otherwise takes the
            // model of the first local address, in environment order, that has one.
            if (m_inputs.foundModels.contains(ip)) {
                host->setMacModelIdentifier(m_inputs.foundModels.value(ip));
            } else if (host->isOwnDevice()) {
                for (const ZQLocalAddress &local : environment().localAddresses) {
                    if (m_inputs.foundModels.contains(local.address)) {
                        host->setMacModelIdentifier(m_inputs.foundModels.value(local.address));
                        break;
                    }
                }
            }
        }
        // first() always exists here because hosts without interfaces were skipped above. The type
        // follows the first interface's vendor, or an empty vendor when it has no MAC record.
        ZQMACAddress *firstMAC = interfaces.first()->macAddress();
        host->setHostType(types.hostTypeForVendor(firstMAC ? firstMAC->vendor() : QString()));
    }
}

// Only AirPlay services with a model entry in their TXT record count, and only models containing
// "AppleTV" are kept. With several such services on one host, the last one read wins.
void NetworkScanMerger::gatherAdditionalVariousBonjourData()
{
    if (!m_scan)
        return;
    for (ZQNetHost *host : m_scan->hosts()) {
        for (ZQNetService *service : host->bonjourServices()) {
            if (service->type() != QLatin1String("_airplay"))
                continue;
            const QVariantMap txt = service->TXTRecordDataDictionary();
            if (!txt.contains(QStringLiteral("model")))
                continue;
            const QString model
                = QString::fromUtf8(txt.value(QStringLiteral("model")).toByteArray());
            if (model.contains(QLatin1String("AppleTV")))
                host->setMacModelIdentifier(model);
        }
    }
}
