// The finishing steps of a scan: host-list rows, icons, the known network, alive proofs, the
// subnet and port scans carried over.

#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/entities/ZQWiFiNetwork.h"
#include "model/env/ZQIconInterface.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/location/ZQWiFiInfoGatherer.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanMerger.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>

using platform::store::FetchRequest;
using platform::store::Key;
using platform::store::ManagedObjectContext;

namespace {

// Uses the same translation context as the merger file's helper, so both files look up one set of
// strings.
QString tr(const char *text)
{
    return QCoreApplication::translate("NetworkScanner", text);
}

// One table row: a name containing any of the patterns, ignoring case, gets the icon.
struct NamePattern
{
    QStringList patterns;
    const char *icon; // nullptr: the name is known and has no icon of its own
};

// Tried in order; the first pattern a name contains decides.
const NamePattern kBonjourNamePatterns[] = {
    { { "iPhone-5", "iPhone 5" }, "com.apple.iphone-5-black" },
    { { "iPhone-6", "iPhone 6", "iPhone-6-Plus" }, "com.apple.iphone6silver" },
    { { "iPhone-X", "iPhone X" }, "com.apple.iphone-x" },
    { { "iPhone" }, "com.apple.iphone-5-black" },
    { { "iPad Air", "iPad-Air", "iPad" }, "com.apple.ipad" },
    { { "iPod-Touch", "iPod Touch" }, "com.apple.ipod-touch-4-black" },
    // An Apple TV's name alone does not say which generation: its services will.
    { { "Apple-TV", "Apple TV" }, nullptr },
    { { "MacBook-Pro", "MacBook Pro" }, "com.apple.macbookpro-15-unibody" },
    { { "MacBook-Air", "MacBook Air" }, "com.apple.macbookair" },
    { { "iMac" }, "com.apple.imac-unibody-27" },
};

// Read like the Bonjour table, with the first match deciding. Short fragments such as "iPhon" and
// "-mbp" catch host names like "iphone.local" or "office-mbp".
const NamePattern kDNSNamePatterns[] = {
    { { "iPad" }, "com.apple.ipad" },
    { { "iPhon" }, "com.apple.iphone-5-black" },
    { { "applewa" }, "com.apple.apple-watch" },
    { { "-mbp" }, "com.apple.macbookpro-15-unibody" },
    { { "-imac" }, "com.apple.imac-unibody-27" },
    { { "appletv" }, "com.apple.apple-tv" },
};

// Walks rows in order, and each row's patterns in order, returning at the first case-insensitive
// substring hit. A row without an icon stops the search with an empty answer, so "Apple TV" never
// falls through to a later row. For example, "Kitchen iPhone-6" misses the first row and hits
// "iPhone-6" in the second.
template<std::size_t N> QString iconForName(const NamePattern (&table)[N], const QString &name)
{
    for (const NamePattern &entry : table)
        for (const QString &pattern : entry.patterns)
            if (name.contains(pattern, Qt::CaseInsensitive))
                return entry.icon ? QString::fromLatin1(entry.icon) : QString();
    return {};
}

// Rewrites the existing record in place when there is one, so a network keeps the same address
// objects across scans; otherwise a new record is inserted.
ZQIPAddress *addressRecord(ManagedObjectContext *context, ZQIPAddress *existing, const QString &ip)
{
    ZQIPAddress *record = existing ? existing : context->insertNewObject<ZQIPAddress>();
    record->setIsV6(false);
    record->setIp(ip);
    return record;
}

} // namespace

// The internet flag needs both the container's request for the check and a positive answer. Rows
// and icons are made first. The alive proofs then read the flags set in state 9, and the subnet
// and port-scan steps run whether or not the known-network check ran.
void NetworkScanMerger::scanFinished()
{
    if (!m_scanMOC || !m_scan)
        return;
    const NetworkScanContainer *container = m_inputs.networkScanContainer.get();
    if (container && container->checkForInternet() && m_inputs.hasInternetAccess)
        m_scan->setHasInternetAccess(true);
    createDisplayDummysForNetworkScan(m_scan, m_scanMOC);
    if (container && container->checkIfNetworkKnown())
        checkIfNetworkIsKnown(m_scan);
    for (ZQNetHost *host : m_scan->hosts())
        host->setGotAliveProof(checkIfHostStatusInfoIsSecured(host));
    updateSubnetOfNetwork(m_scan);
    moveNewestPortScansToScan(m_scan);
}

void NetworkScanMerger::createDisplayDummysForNetworkScan(
    ZQNetworkScan *scan, ManagedObjectContext *context)
{
    if (!scan || !context)
        return;
    // Each row field a host cannot supply shows this text.
    const QString unknown = tr("(Unknown)");
    for (ZQNetHost *host : scan->hosts()) {
        auto *row = context->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        QString ip = unknown;
        QString mac = unknown;
        QString vendor = unknown;
        const QList<ZQNetworkInterface *> interfaces = host->interfaces();
        if (!interfaces.isEmpty()) {
            if (interfaces.size() > 1)
                qCWarning(lcScan)
                    << "Multiple interfaces for one hosts... the developer probably screwed up.";
            // The row describes the primary interface only.
            ZQNetworkInterface *first = host->primaryNetworkInterface();
            const QString ipText = first->ipAddress() ? first->ipAddress()->ip() : QString();
            if (!ipText.isEmpty())
                ip = ipText;
            if (ZQMACAddress *macRecord = first->macAddress()) {
                if (!macRecord->addressString().isEmpty())
                    mac = macRecord->addressString();
                if (!macRecord->vendor().isEmpty())
                    vendor = macRecord->vendor();
            }
        }
        row->setHostIP(ip);
        row->setVendor(vendor);
        row->setMacAddress(mac);
        row->setSortKey(ZQNetTools::getIPAsNumber(ip));
        row->setNumberOfServices(host->bonjourServices().size());

        // The fallback icon is set before the row reads it, but a formatter's own icon still takes
        // precedence.
        assignCorrectFallbackIconToHost(host);
        if (ZQHostDisplayFormatter *formatter = displayFormatterForHost(host)) {
            row->setIcon(formatter->hasIcon() ? formatter->iconString() : host->fallbackIcon());
            // A stored display name wins. Otherwise the row shows the plain name, and a plain name
            // other than the address is saved into the formatter so it names the MAC in later
            // scans.
            if (formatter->hasDisplayName()) {
                row->setName(formatter->displayName());
            } else {
                row->setName(host->plainName());
                if (host->plainName() != row->hostIP())
                    formatter->setDisplayName(host->plainName());
            }
        } else {
            row->setIcon(host->fallbackIcon());
            row->setName(host->plainName());
            // The first name other than the address a MAC shows names it in later scans.
            if (host->plainName() != row->hostIP() && host->macAddressIsKnown()) {
                auto *created = m_scanMOC->insertNewObject<ZQHostDisplayFormatter>();
                created->setDisplayName(host->plainName());
                host->primaryMACAddress()->setUserFormatter(created);
            }
        }
        row->setParentNetHost(host);
    }
}

ZQHostDisplayFormatter *NetworkScanMerger::displayFormatterForHost(ZQNetHost *host)
{
    // A host without MAC has no formatter: names given to it last for its own row only.
    if (!host || !host->macAddressIsKnown() || !m_scanMOC)
        return nullptr;
    // Found through the text of the formatter's anchor MAC record; with several matches, the first
    // fetched is used.
    return m_scanMOC
        ->fetch<ZQHostDisplayFormatter>(Key(QStringLiteral("anchorMACAddress.addressString"))
            == host->primaryMACAddressString())
        .value(0);
}

// An icon already on the formatter is kept. A host with a MAC but no formatter gets a new
// formatter holding the icon. The fallback icon is always set, so a host without a MAC keeps the
// icon for this scan only.
void NetworkScanMerger::rememberIconForHost(ZQNetHost *host, const QString &iconName)
{
    if (ZQHostDisplayFormatter *formatter = displayFormatterForHost(host)) {
        if (!formatter->hasIcon())
            formatter->setIconString(iconName);
    } else if (host->macAddressIsKnown()) {
        auto *created = m_scanMOC->insertNewObject<ZQHostDisplayFormatter>();
        created->setIconString(iconName);
        host->primaryMACAddress()->setUserFormatter(created);
    }
    host->setFallbackIcon(iconName);
}

QString NetworkScanMerger::iconNameForBonjourName(const QString &bonjourName)
{
    return iconForName(kBonjourNamePatterns, bonjourName);
}

QString NetworkScanMerger::iconNameForDNSName(const QString &dnsName)
{
    return iconForName(kDNSNamePatterns, dnsName);
}

// Sources are tried in order and the first that gives an icon wins: own-device icon, model image,
// gateway, Bonjour name or services, DNS name, then vendor. Only the model and Bonjour paths are
// remembered on the MAC's formatter; the others set the fallback icon alone. A host without an
// interface that matched nothing earlier keeps its fallback icon unchanged.
void NetworkScanMerger::assignCorrectFallbackIconToHost(ZQNetHost *host)
{
    if (!host)
        return;
    if (host->isOwnDevice()) {
        const QString own = ZQIconInterface::iconNameForOwnDevice();
        if (!own.isEmpty()) {
            host->setFallbackIcon(own);
            return;
        }
    }
    if (!host->macModelIdentifier().isEmpty()) {
        const QString image
            = ZQMACVendorLookup::sharedInstance()->imageForIdentifier(host->macModelIdentifier());
        // A model identifier with no image falls through to the gateway test.
        if (!image.isEmpty()) {
            rememberIconForHost(host, image);
            return;
        }
    }
    if (host->isGateway()) {
        host->setFallbackIcon(QStringLiteral("cibw_Gateway"));
        return;
    }
    if (!host->bonjourName().isEmpty()) {
        // Services are read only when the name matches no pattern, or matches a row without an
        // icon such as Apple TV.
        QString icon = iconNameForBonjourName(host->bonjourName());
        if (icon.isEmpty() && !host->bonjourServices().isEmpty())
            icon = iconNameBasedOnAnnouncedServices(host);
        if (!icon.isEmpty()) {
            rememberIconForHost(host, icon);
            return;
        }
    }
    if (!host->plainDNSName().isEmpty()) {
        const QString icon = iconNameForDNSName(host->plainDNSName());
        if (!icon.isEmpty()) {
            host->setFallbackIcon(icon);
            return;
        }
    }
    // Hosts without MAC count as an empty address text here, as they always did.
    if (host->primaryNetworkInterface()) {
        const QString vendor
            = ZQMACVendorLookup::sharedInstance()->vendorForMAC(host->primaryMACAddressString());
        // Any vendor text containing "Apple" picks the search icon; every other vendor, and an
        // empty answer, picks the generic PC.
        host->setFallbackIcon(vendor.contains(QLatin1String("Apple"), Qt::CaseInsensitive)
                ? QStringLiteral("ci_computer_search")
                : QStringLiteral("pc_default_type"));
    }
}

// Tests run in priority order, so a device announcing both _raop and _appletv-v3 gets the black
// Apple TV. The mobile-device test matches a substring; the others need the exact type text, with
// or without the "._tcp." suffix.
QString NetworkScanMerger::iconNameBasedOnAnnouncedServices(ZQNetHost *host)
{
    if (!host)
        return {};
    const QList<ZQNetService *> services = host->bonjourServices();
    const auto any = [&services](auto &&test) {
        return std::any_of(
            services.begin(), services.end(), [&test](ZQNetService *s) { return test(s->type()); });
    };
    // Builds a predicate that owns its list of exact type names.
    const auto isOneOf = [](QStringList types) {
        return [types = std::move(types)](const QString &type) { return types.contains(type); };
    };
    if (any([](const QString &type) { return type.contains(QLatin1String("_apple-mobdev")); }))
        return QStringLiteral("cibw_GenericIPhone");
    if (any(isOneOf({ "_appletv-v2", "_appletv-v2._tcp." }))
        || any(isOneOf({ "_appletv-v3", "_appletv-v3._tcp." })))
        return QStringLiteral("com.apple.apple-tv-black");
    if (any(isOneOf({ "_appletv-v1", "_appletv-v1._tcp." })))
        return QStringLiteral("com.apple.apple-tv");
    if (any(isOneOf({ "_raop" })))
        return QStringLiteral("cibw_Radio");
    return {};
}

// Wi-Fi details are refreshed first when the platform allows it. The network is found or made
// through the gateway, and Wi-Fi data then only relabels it when a network name is known, creating
// its Wi-Fi record if missing. The Wi-Fi name replaces any name set through the gateway, a
// hotspot's included.
void NetworkScanMerger::checkIfNetworkIsKnown(ZQNetworkScan *scan)
{
    ZQWiFiInfoGatherer *gatherer = m_inputs.wifiInfoGatherer;
    if (gatherer && ZQWiFiInfoGatherer::canGatherWiFiInfo())
        gatherer->getCurrentWiFiInfo();
    ZQNetwork *network = checkIfNetworkIsKnownViaGateway(scan);
    if (!network || !gatherer || gatherer->networkName().isEmpty())
        return;
    ZQWiFiNetwork *wifi = network->wifiNetwork();
    if (!wifi) {
        wifi = m_scanMOC->insertNewObject<ZQWiFiNetwork>();
        network->setWifiNetwork(wifi);
    }
    wifi->setSsid(gatherer->networkName());
    wifi->setBssid(gatherer->bssid());
    network->setName(gatherer->networkName());
}

// A new network starts with equal first-seen and last-scanned times and the generic network icon.
ZQNetwork *NetworkScanMerger::insertNewNetwork(ZQNetworkScan *scan)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto *network = m_scanMOC->insertNewObject<ZQNetwork>();
    network->setFirstSeen(now);
    network->setLastScanned(now);
    network->addNewScanToNetworkData(scan);
    network->setIconName(QStringLiteral("cibw_Network"));
    // Creation order; the count already holds the new network.
    network->setSortKey(
        m_scanMOC->countForFetchRequest(FetchRequest(QStringLiteral("ZQNetwork"))) + 1);
    return network;
}

// Networks are keyed by the gateway's device, and without a gateway or device the fetch compares
// with null. A match gets this scan and a new scan time. Otherwise a network is made and named
// after the gateway's display name, or given an empty name when there is no gateway.
ZQNetwork *NetworkScanMerger::checkIfNetworkIsKnownViaGateway(ZQNetworkScan *scan)
{
    if (!scan || !m_scanMOC)
        return nullptr;
    ZQNetHost *gateway = scan->gateway();
    ZQUniqueHostInstance *device = gateway ? gateway->uniqueHostInstance() : nullptr;
    const QList<ZQNetwork *> known
        = m_scanMOC->fetch<ZQNetwork>(Key(QStringLiteral("gatewayHost")) == device);
    if (ZQNetwork *network = known.value(0)) {
        network->addNewScanToNetworkData(scan);
        network->setLastScanned(QDateTime::currentDateTime());
        return network;
    }
    ZQNetwork *network = insertNewNetwork(scan);
    network->setGatewayHost(device);
    network->setName(gateway ? gateway->getDisplayName() : QString());
    const NetworkScanContainer *container = m_inputs.networkScanContainer.get();
    // On a personal hotspot, the SSID and BSSID both get the fixed name, and the scan is linked to
    // the network here directly.
    if (container && container->isPersonalHotspot()) {
        const QString hotspot = QStringLiteral("Personal Hotspot");
        auto *wifi = m_scanMOC->insertNewObject<ZQWiFiNetwork>();
        wifi->setSsid(hotspot);
        wifi->setBssid(hotspot);
        network->setWifiNetwork(wifi);
        scan->setParentNetwork(network);
        network->setName(hotspot);
    }
    return network;
}

// Keyed by the current BSSID instead of the gateway. A match gets the scan and a new scan time and
// is returned. Otherwise a network with the gateway's device and a Wi-Fi record of the current
// name and BSSID is inserted.
ZQNetwork *NetworkScanMerger::checkIfNetworkIsKnownViaWiFiInfo(
    ZQNetworkScan *scan, ZQWiFiInfoGatherer *wifiInfoGatherer)
{
    if (!scan || !m_scanMOC || !wifiInfoGatherer)
        return nullptr;
    const QList<ZQNetwork *> known = m_scanMOC->fetch<ZQNetwork>(
        Key(QStringLiteral("wifiNetwork.bssid")) == wifiInfoGatherer->bssid());
    if (ZQNetwork *network = known.value(0)) {
        network->addNewScanToNetworkData(scan);
        network->setLastScanned(QDateTime::currentDateTime());
        return network;
    }
    ZQNetwork *network = insertNewNetwork(scan);
    if (ZQNetHost *gateway = scan->gateway())
        network->setGatewayHost(gateway->uniqueHostInstance());
    auto *wifi = m_scanMOC->insertNewObject<ZQWiFiNetwork>();
    wifi->setSsid(wifiInfoGatherer->networkName());
    wifi->setBssid(wifiInfoGatherer->bssid());
    network->setWifiNetwork(wifi);
    network->setName(wifiInfoGatherer->networkName());
    return nullptr;
}

// A ping answer is proof enough. A host known only from the neighbour table counts as alive when
// it showed any name, flag or service, such as a hidden host with a NetBIOS name.
bool NetworkScanMerger::checkIfHostStatusInfoIsSecured(ZQNetHost *host)
{
    if (!host)
        return false;
    if (!host->hidden())
        return true;
    return !host->bonjourName().isEmpty() || !host->netbiosName().isEmpty() || host->isRouter()
        || host->isGateway() || host->isOwnDevice() || !host->bonjourServices().isEmpty();
}

void NetworkScanMerger::updateSubnetOfNetwork(ZQNetworkScan *scan)
{
    ZQNetwork *network = scan ? scan->parentNetwork() : nullptr;
    if (!network)
        return;
    // Nothing changes without a Wi-Fi link, or when its address and mask give no subnet.
    const QVariantMap wifi = environment().wifiInterface;
    if (wifi.isEmpty())
        return;
    const QString netmask = wifi.value(QLatin1String(ZQNetTools::kNetmask)).toString();
    const std::optional<ZQSubnetInfo> subnet = ZQNetTools::networkInformationForIP(
        wifi.value(QLatin1String(ZQNetTools::kIP)).toString(), netmask);
    if (!subnet)
        return;
    const QString startIP = scan->startIP() ? scan->startIP()->ip() : QString();
    const QString endIP = scan->endIP() ? scan->endIP()->ip() : QString();
    // The Wi-Fi link's range describes this network only when the scan swept inside it; the
    // pair is rewritten, so a network keeps one range however often it is scanned.
    if (!ZQNetTools::ipIsInScanRange(startIP, subnet->startIP, subnet->endIP)
        || !ZQNetTools::ipIsInScanRange(endIP, subnet->startIP, subnet->endIP))
        return;
    // The stored mask is the Wi-Fi link's, and the stored range is the one its subnet information
    // gives.
    network->setSubnet(netmask);
    network->setStartIP(addressRecord(m_scanMOC, network->startIP(), subnet->startIP));
    network->setEndIP(addressRecord(m_scanMOC, network->endIP(), subnet->endIP));
}

// For each host with a device, the newest port scan among all of that device's hosts, judged by
// their scans' dates, moves onto this scan's host. It is taken off its old host so a port scan
// belongs to one host only.
void NetworkScanMerger::moveNewestPortScansToScan(ZQNetworkScan *scan)
{
    if (!scan)
        return;
    for (ZQNetHost *host : scan->hosts()) {
        ZQUniqueHostInstance *device = host->uniqueHostInstance();
        qCDebug(lcScan) << "Unique device of host" << host->primaryIPAddressString() << ":"
                        << (device ? host->primaryMACAddressString() : QStringLiteral("none"));
        if (!device)
            continue;
        QList<ZQNetHost *> scanned;
        for (ZQNetHost *other : device->netHostInstances())
            if (other->portScan())
                scanned << other;
        if (scanned.isEmpty())
            continue;
        const auto scanDate = [](ZQNetHost *h) {
            return h->parentScan() ? h->parentScan()->scanDate() : QDateTime();
        };
        // A stable sort, so with equal dates the later host in the device's list counts as newest.
        std::stable_sort(scanned.begin(), scanned.end(),
            [&scanDate](ZQNetHost *a, ZQNetHost *b) { return scanDate(a) < scanDate(b); });
        ZQNetHost *newest = scanned.last();
        // The newest port scan is already on this host, so nothing moves.
        if (newest == host)
            continue;
        ZQPortScan *portScan = newest->portScan();
        newest->setPortScan(nullptr);
        host->setPortScan(portScan);
    }
}
