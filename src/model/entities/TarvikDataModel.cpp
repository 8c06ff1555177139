/*
 * Builds the store's entity model by chaining declarations on one ManagedObjectModel. Each block
 * binds a class to an entity name, then lists typed attributes and relationships, each with its
 * target entity, the name of its inverse on that target and an optional delete rule. Every
 * relationship pair is written twice, once from each side, so a rename must touch both blocks and
 * any accessor that uses the same string, as ZQCoreDataDefaults.cpp does. Cascade rules form
 * ownership trees: a network scan owns its hosts, a host owns its services, interfaces and port
 * scan, and a favourite group owns its children.
 */
#include "model/entities/TarvikDataModel.h"

#include "model/entities/IconForModelStore.h"
#include "model/entities/ZQCoreDataDefaults.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQLocation.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetbiosScan.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResult.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/entities/ZQWiFiNetwork.h"

namespace model::entities {

// Builds a new model on every call and returns it as a shared pointer so the caller can finish it
// and pass it on. Nothing here checks that a named target or inverse exists, and several blocks
// name entities declared further down: ZQNetworkScan names ZQIPAddress, ZQNetHost and ZQLocation
// before their own blocks.
std::shared_ptr<platform::store::ManagedObjectModel> tarvikDataModel()
{
    using namespace platform::store;
    using T = AttributeType;
    // Relationships without this argument get the builder's default rule. In each pair below, at
    // most one side passes Cascade.
    constexpr DeleteRule Cascade = DeleteRule::Cascade;
    // The model carries kTarvikDataModelVersion, so any edit to an entity block below goes
    // together with raising that constant.
    auto model = std::make_shared<ManagedObjectModel>(kTarvikDataModelVersion);

    // A scan owns, by Cascade, every address it refers to (start, end, broadcast, network and own
    // address), its location and all its hosts, so deleting a scan removes its whole host tree.
    // Its parent network, its place in the recent and saved lists and its gateway host are
    // declared without Cascade on both sides. Each address role has its own inverse on
    // ZQIPAddress; for example, startIP pairs with parentNetworkScanStartIP.
    model->entity<ZQNetworkScan>(QStringLiteral("ZQNetworkScan"))
        .attribute(QStringLiteral("sortKey"), T::Integer)
        .attribute(QStringLiteral("timeout"), T::Double)
        .attribute(QStringLiteral("includeSelfToScan"), T::Boolean)
        .attribute(QStringLiteral("name"), T::String)
        .attribute(QStringLiteral("scanDate"), T::Date)
        .attribute(QStringLiteral("isAdHocNetwork"), T::Boolean)
        .attribute(QStringLiteral("resolveHostsViaDNS"), T::Boolean)
        .attribute(QStringLiteral("broadcastPingOnly"), T::Boolean)
        .attribute(QStringLiteral("hasInternetAccess"), T::Boolean)
        .toOne(QStringLiteral("startIP"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkScanStartIP"), Cascade)
        .toOne(
            QStringLiteral("parentNetwork"), QStringLiteral("ZQNetwork"), QStringLiteral("scans"))
        .toOne(QStringLiteral("endIP"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkScanEndIP"), Cascade)
        .toOne(QStringLiteral("parentCDDefaultsRecentScans"), QStringLiteral("ZQCoreDataDefaults"),
            QStringLiteral("recentScans"))
        .toOne(QStringLiteral("broadcastAddress"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkScanBroadcastAddress"), Cascade)
        .toOne(QStringLiteral("parentCDDefaultsSavedScans"), QStringLiteral("ZQCoreDataDefaults"),
            QStringLiteral("savedScans"))
        .toOne(QStringLiteral("gateway"), QStringLiteral("ZQNetHost"),
            QStringLiteral("gatewayForScan"))
        .toOne(QStringLiteral("gatewayForScan"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("gatewayForScan"))
        .toOne(QStringLiteral("locationOfScan"), QStringLiteral("ZQLocation"),
            QStringLiteral("parentScan"), Cascade)
        .toOne(QStringLiteral("networkAddress"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkScanNetworkAddress"), Cascade)
        .toMany(QStringLiteral("hosts"), QStringLiteral("ZQNetHost"), QStringLiteral("parentScan"),
            Cascade)
        .toOne(QStringLiteral("ownIP"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkScanOwnIP"), Cascade);
    // hidden is the one attribute in this block given a default, true, so a new host object starts
    // hidden. The host owns its NetBIOS result, its overview container, its services, its
    // interfaces and its port scan. Its scan, network, gateway role and unique host instance are
    // links without Cascade. Deleting a scan deletes each host; each host then deletes its
    // interfaces, each interface its ZQIPAddress, and each service its addresses.
    model->entity<ZQNetHost>(QStringLiteral("ZQNetHost"))
        .attribute(QStringLiteral("gotAliveProof"), T::Boolean)
        .attribute(QStringLiteral("rtt"), T::String)
        .attribute(QStringLiteral("hidden"), T::Boolean, true)
        .attribute(QStringLiteral("macModelIdentifier"), T::String)
        .attribute(QStringLiteral("fallbackIcon"), T::String)
        .attribute(QStringLiteral("bonjourName"), T::String)
        .attribute(QStringLiteral("hostType"), T::Integer)
        .attribute(QStringLiteral("netbiosName"), T::String)
        .attribute(QStringLiteral("plainName"), T::String)
        .attribute(QStringLiteral("isGateway"), T::Boolean)
        .attribute(QStringLiteral("isOwnDevice"), T::Boolean)
        .attribute(QStringLiteral("isRouter"), T::Boolean)
        .attribute(QStringLiteral("plainDNSName"), T::String)
        .toOne(
            QStringLiteral("parentScan"), QStringLiteral("ZQNetworkScan"), QStringLiteral("hosts"))
        .toOne(QStringLiteral("gatewayForScan"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("gateway"))
        .toOne(QStringLiteral("netbiosScan"), QStringLiteral("ZQNetbiosScan"),
            QStringLiteral("parentHost"), Cascade)
        .toOne(QStringLiteral("networkOverViewDisplayContainer"),
            QStringLiteral("ZQNetworkOverviewHostDisplayContainer"),
            QStringLiteral("parentNetHost"), Cascade)
        .toMany(QStringLiteral("bonjourServices"), QStringLiteral("ZQNetService"),
            QStringLiteral("parentHost"), Cascade)
        .toMany(QStringLiteral("interfaces"), QStringLiteral("ZQNetworkInterface"),
            QStringLiteral("parentHost"), Cascade)
        .toOne(QStringLiteral("portScan"), QStringLiteral("ZQPortScan"),
            QStringLiteral("parentNetHostPortScan"), Cascade)
        .toOne(QStringLiteral("uniqueHostInstance"), QStringLiteral("ZQUniqueHostInstance"),
            QStringLiteral("netHostInstances"))
        .toOne(QStringLiteral("parentNetwork"), QStringLiteral("ZQNetwork"),
            QStringLiteral("netHostsInNetwork"));
    // An interface owns its IP address but only links to its MAC address.
    // ZQMACAddress.parentInterface is to-many, so several interfaces can point at one MAC object,
    // and deleting them does not reach the MAC or its formatter and note.
    model->entity<ZQNetworkInterface>(QStringLiteral("ZQNetworkInterface"))
        .toOne(
            QStringLiteral("parentHost"), QStringLiteral("ZQNetHost"), QStringLiteral("interfaces"))
        .toOne(QStringLiteral("macAddress"), QStringLiteral("ZQMACAddress"),
            QStringLiteral("parentInterface"))
        .toOne(QStringLiteral("ipAddress"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentInterface"), Cascade);
    // One entity serves nine address roles, and each role has its own inverse, so an address is
    // tied back to the one relationship that holds it. All nine owning relationships on the other
    // side pass Cascade, so an address goes with whatever holds it. None of its own relationships
    // passes Cascade.
    model->entity<ZQIPAddress>(QStringLiteral("ZQIPAddress"))
        .attribute(QStringLiteral("isV6"), T::Boolean)
        .attribute(QStringLiteral("ip"), T::String)
        .toOne(QStringLiteral("parentInterface"), QStringLiteral("ZQNetworkInterface"),
            QStringLiteral("ipAddress"))
        .toOne(QStringLiteral("parentNetService"), QStringLiteral("ZQNetService"),
            QStringLiteral("addresses"))
        .toOne(QStringLiteral("parentNetworkStartIP"), QStringLiteral("ZQNetwork"),
            QStringLiteral("startIP"))
        .toOne(QStringLiteral("parentNetworkEndIP"), QStringLiteral("ZQNetwork"),
            QStringLiteral("endIP"))
        .toOne(QStringLiteral("parentNetworkScanBroadcastAddress"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("broadcastAddress"))
        .toOne(QStringLiteral("parentNetworkScanEndIP"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("endIP"))
        .toOne(QStringLiteral("parentNetworkScanNetworkAddress"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("networkAddress"))
        .toOne(QStringLiteral("parentNetworkScanOwnIP"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("ownIP"))
        .toOne(QStringLiteral("parentNetworkScanStartIP"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("startIP"));
    // The user's display formatter and note hang from the MAC address and are owned here by
    // Cascade, so they outlive any scan's host and interface records. The unique host instance
    // links here without owning it.
    model->entity<ZQMACAddress>(QStringLiteral("ZQMACAddress"))
        .attribute(QStringLiteral("addressString"), T::String)
        .attribute(QStringLiteral("vendor"), T::String)
        .toOne(QStringLiteral("parentUniqueHostInstance"), QStringLiteral("ZQUniqueHostInstance"),
            QStringLiteral("macAddress"))
        .toOne(QStringLiteral("userFormatter"), QStringLiteral("ZQHostDisplayFormatter"),
            QStringLiteral("anchorMACAddress"), Cascade)
        .toOne(QStringLiteral("note"), QStringLiteral("ZQNetHostNote"),
            QStringLiteral("parentMacAddress"), Cascade)
        .toMany(QStringLiteral("parentInterface"), QStringLiteral("ZQNetworkInterface"),
            QStringLiteral("macAddress"));
    // Holds a display name and icon string for the device anchored by one MAC address. That MAC
    // address deletes it by Cascade, and it has no other relationship.
    model->entity<ZQHostDisplayFormatter>(QStringLiteral("ZQHostDisplayFormatter"))
        .attribute(QStringLiteral("iconString"), T::String)
        .attribute(QStringLiteral("displayName"), T::String)
        .toOne(QStringLiteral("anchorMACAddress"), QStringLiteral("ZQMACAddress"),
            QStringLiteral("userFormatter"));
    // A note has two possible holders, a MAC address or a network, and both pass Cascade, so the
    // note goes with whichever holds it.
    model->entity<ZQNetHostNote>(QStringLiteral("ZQNetHostNote"))
        .attribute(QStringLiteral("text"), T::String)
        .toOne(QStringLiteral("parentMacAddress"), QStringLiteral("ZQMACAddress"),
            QStringLiteral("note"))
        .toOne(
            QStringLiteral("parentNetwork"), QStringLiteral("ZQNetwork"), QStringLiteral("note"));
    // Holds a host's overview row as plain strings and integers (IP, vendor, MAC, icon, name,
    // service count) rather than as relationships. The owning ZQNetHost deletes it by Cascade.
    model
        ->entity<ZQNetworkOverviewHostDisplayContainer>(
            QStringLiteral("ZQNetworkOverviewHostDisplayContainer"))
        .attribute(QStringLiteral("hostIP"), T::String)
        .attribute(QStringLiteral("vendor"), T::String)
        .attribute(QStringLiteral("sortKey"), T::Integer)
        .attribute(QStringLiteral("numberOfServices"), T::Integer)
        .attribute(QStringLiteral("macAddress"), T::String)
        .attribute(QStringLiteral("icon"), T::String)
        .attribute(QStringLiteral("name"), T::String)
        .toOne(QStringLiteral("parentNetHost"), QStringLiteral("ZQNetHost"),
            QStringLiteral("networkOverViewDisplayContainer"));
    // A NetBIOS name and IP string for one host, which owns it by Cascade.
    model->entity<ZQNetbiosScan>(QStringLiteral("ZQNetbiosScan"))
        .attribute(QStringLiteral("name"), T::String)
        .attribute(QStringLiteral("ip"), T::String)
        .toOne(QStringLiteral("parentHost"), QStringLiteral("ZQNetHost"),
            QStringLiteral("netbiosScan"));
    // Coordinates with their accuracy in one of three roles: a network's user-assigned location, a
    // network's calculated location, or the place of a scan. Each holder passes Cascade, so a
    // location lives as long as its holder.
    model->entity<ZQLocation>(QStringLiteral("ZQLocation"))
        .attribute(QStringLiteral("horizontalAccuracy"), T::Double)
        .attribute(QStringLiteral("latitude"), T::Double)
        .attribute(QStringLiteral("longitude"), T::Double)
        .toOne(QStringLiteral("parentNetworkUserAssigned"), QStringLiteral("ZQNetwork"),
            QStringLiteral("userAssignedLocation"))
        .toOne(QStringLiteral("parentNetworkCalculatedLocation"), QStringLiteral("ZQNetwork"),
            QStringLiteral("calculatedLocation"))
        .toOne(QStringLiteral("parentScan"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("locationOfScan"));
    // The only entity with no relationships: it pairs a model identifier with an icon path and a
    // description, and stands alone in the store.
    model->entity<IconForModelStore>(QStringLiteral("IconForModelStore"))
        .attribute(QStringLiteral("iconPath"), T::String)
        .attribute(QStringLiteral("modelDescription"), T::String)
        .attribute(QStringLiteral("modelIdentifier"), T::String);
    // scans is declared without Cascade, so deleting a network does not reach its scans. Its two
    // locations, Wi-Fi record, note and start and end address do go with it. Each notUndoable
    // applies to the relationship just before it, so the three host lists (unique hosts, host
    // records, unique hosts of the last scan) are left out of undo. image is stored as raw binary.
    model->entity<ZQNetwork>(QStringLiteral("ZQNetwork"))
        .attribute(QStringLiteral("lastScanned"), T::Date)
        .attribute(QStringLiteral("uniqueHosts"), T::Integer)
        .attribute(QStringLiteral("sortKey"), T::Integer)
        .attribute(QStringLiteral("firstSeen"), T::Date)
        .attribute(QStringLiteral("name"), T::String)
        .attribute(QStringLiteral("iconName"), T::String)
        .attribute(QStringLiteral("subnet"), T::String)
        .attribute(QStringLiteral("image"), T::Binary)
        .toMany(QStringLiteral("scans"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("parentNetwork"))
        .toOne(QStringLiteral("calculatedLocation"), QStringLiteral("ZQLocation"),
            QStringLiteral("parentNetworkCalculatedLocation"), Cascade)
        .toOne(QStringLiteral("userAssignedLocation"), QStringLiteral("ZQLocation"),
            QStringLiteral("parentNetworkUserAssigned"), Cascade)
        .toOne(QStringLiteral("gatewayHost"), QStringLiteral("ZQUniqueHostInstance"),
            QStringLiteral("gatewayForNetwork"))
        .toMany(QStringLiteral("uniqueHostsInNetwork"), QStringLiteral("ZQUniqueHostInstance"),
            QStringLiteral("parentNetworks"))
        .notUndoable()
        .toMany(QStringLiteral("netHostsInNetwork"), QStringLiteral("ZQNetHost"),
            QStringLiteral("parentNetwork"))
        .notUndoable()
        .toMany(QStringLiteral("uniqueHostsInLastScan"), QStringLiteral("ZQUniqueHostInstance"),
            QStringLiteral("parentNetHostsInLastScan"))
        .notUndoable()
        .toOne(QStringLiteral("wifiNetwork"), QStringLiteral("ZQWiFiNetwork"),
            QStringLiteral("parentNetwork"), Cascade)
        .toOne(QStringLiteral("note"), QStringLiteral("ZQNetHostNote"),
            QStringLiteral("parentNetwork"), Cascade)
        .toOne(QStringLiteral("startIP"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkStartIP"), Cascade)
        .toOne(QStringLiteral("endIP"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetworkEndIP"), Cascade);
    // netHostInstances gathers the ZQNetHost objects that name this as their uniqueHostInstance.
    // The instance also links to the networks it belongs to, the networks whose last scan holds
    // it, the network it is gateway for and one MAC address. No relationship here passes Cascade.
    model->entity<ZQUniqueHostInstance>(QStringLiteral("ZQUniqueHostInstance"))
        .toOne(QStringLiteral("gatewayForNetwork"), QStringLiteral("ZQNetwork"),
            QStringLiteral("gatewayHost"))
        .toMany(QStringLiteral("netHostInstances"), QStringLiteral("ZQNetHost"),
            QStringLiteral("uniqueHostInstance"))
        .toMany(QStringLiteral("parentNetworks"), QStringLiteral("ZQNetwork"),
            QStringLiteral("uniqueHostsInNetwork"))
        .toMany(QStringLiteral("parentNetHostsInLastScan"), QStringLiteral("ZQNetwork"),
            QStringLiteral("uniqueHostsInLastScan"))
        .toOne(QStringLiteral("macAddress"), QStringLiteral("ZQMACAddress"),
            QStringLiteral("parentUniqueHostInstance"));
    // SSID and BSSID strings held for one ZQNetwork, which owns this record by Cascade.
    model->entity<ZQWiFiNetwork>(QStringLiteral("ZQWiFiNetwork"))
        .attribute(QStringLiteral("ssid"), T::String)
        .attribute(QStringLiteral("bssid"), T::String)
        .toOne(QStringLiteral("parentNetwork"), QStringLiteral("ZQNetwork"),
            QStringLiteral("wifiNetwork"));
    // Two lists of scans, recent and saved, as to-many links without Cascade. Each list has its
    // own inverse on ZQNetworkScan, so one scan can sit in both. These relationship names must
    // match the strings used in ZQCoreDataDefaults.cpp.
    model->entity<ZQCoreDataDefaults>(QStringLiteral("ZQCoreDataDefaults"))
        .toMany(QStringLiteral("recentScans"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("parentCDDefaultsRecentScans"))
        .toMany(QStringLiteral("savedScans"), QStringLiteral("ZQNetworkScan"),
            QStringLiteral("parentCDDefaultsSavedScans"));
    // Favourites form a tree through parent and children on the same entity. children passes
    // Cascade, so deleting a group deletes every container below it, level by level, together with
    // each one's wolFavorite.
    model->entity<ZQFavoriteContainer>(QStringLiteral("ZQFavoriteContainer"))
        .attribute(QStringLiteral("name"), T::String)
        .attribute(QStringLiteral("identifier"), T::String)
        .attribute(QStringLiteral("iconName"), T::String)
        .attribute(QStringLiteral("vendor"), T::String)
        .attribute(QStringLiteral("sortIndex"), T::Integer)
        .attribute(QStringLiteral("favoritesSubtype"), T::Integer)
        .attribute(QStringLiteral("favoritesType"), T::Integer)
        // Opening or closing a group is no edit of the user's favourites: undo passes it by,
        // and the outline opening a selection's parents again records nothing either.
        .attribute(QStringLiteral("isExpanded"), T::Boolean)
        .notUndoable()
        .toOne(QStringLiteral("parent"), QStringLiteral("ZQFavoriteContainer"),
            QStringLiteral("children"))
        .toMany(QStringLiteral("children"), QStringLiteral("ZQFavoriteContainer"),
            QStringLiteral("parent"), Cascade)
        .toOne(QStringLiteral("wolFavorite"), QStringLiteral("ZQFavoriteWOL"),
            QStringLiteral("container"), Cascade);
    // Connection settings for one favourite, with ports stored as integers and addresses as
    // strings. The isPerforming flags and remoteLoginActivity are declared with transient instead
    // of attribute, and remoteLoginActivity is the only one given a default. The record belongs to
    // one container, which deletes it by Cascade.
    model->entity<ZQFavoriteWOL>(QStringLiteral("ZQFavoriteWOL"))
        .attribute(QStringLiteral("ipAddress"), T::String)
        .attribute(QStringLiteral("subnet"), T::String)
        .attribute(QStringLiteral("connectViaInternetEnabled"), T::Boolean)
        .attribute(QStringLiteral("host"), T::String)
        .attribute(QStringLiteral("internetPortWOL"), T::Integer)
        .attribute(QStringLiteral("internetPortSSH"), T::Integer)
        .attribute(QStringLiteral("macAddress"), T::String)
        .attribute(QStringLiteral("wolEnabled"), T::Boolean)
        .attribute(QStringLiteral("sshEnabled"), T::Boolean)
        // A user name taken back takes the keychain entry named after it along (the editors
        // add that to their step). The entry's key and whether it is kept are left out of
        // Undo: setting them back would leave the entry behind.
        .attribute(QStringLiteral("sshUsername"), T::String)
        .attribute(QStringLiteral("sshPasswordKey"), T::String)
        .notUndoable()
        .attribute(QStringLiteral("storePasswordInKeychain"), T::Boolean)
        .notUndoable()
        .attribute(QStringLiteral("connectViaInternet"), T::Boolean)
        .transient(QStringLiteral("isPerformingWOL"), T::Boolean)
        .transient(QStringLiteral("isPerformingSleep"), T::Boolean)
        .transient(QStringLiteral("isPerformingRestart"), T::Boolean)
        .transient(QStringLiteral("isPerformingCustomCommand"), T::Boolean)
        .transient(QStringLiteral("isPerformingShutdown"), T::Boolean)
        .transient(QStringLiteral("remoteLoginActivity"), T::String, QStringLiteral(""))
        .toOne(QStringLiteral("container"), QStringLiteral("ZQFavoriteContainer"),
            QStringLiteral("wolFavorite"));
    // A result with its date and location text owns its entries by Cascade. The relationship is
    // spelled scanEntrys here and in the inverse names, and every reference must use that
    // spelling.
    model->entity<ZQWSScanResult>(QStringLiteral("ZQWSScanResult"))
        .attribute(QStringLiteral("date"), T::Date)
        .attribute(QStringLiteral("location"), T::String)
        .toMany(QStringLiteral("scanEntrys"), QStringLiteral("ZQWSScanResultEntry"),
            QStringLiteral("parentScan"), Cascade);
    // Each entry has two parents, its scan result and its antenna, and both pass Cascade, so
    // deleting either one removes the entry. Signal and noise strengths are integers.
    model->entity<ZQWSScanResultEntry>(QStringLiteral("ZQWSScanResultEntry"))
        .attribute(QStringLiteral("resultType"), T::Integer)
        .attribute(QStringLiteral("date"), T::Date)
        .attribute(QStringLiteral("noiseStrength"), T::Integer)
        .attribute(QStringLiteral("signalStrength"), T::Integer)
        .toOne(QStringLiteral("parentScan"), QStringLiteral("ZQWSScanResult"),
            QStringLiteral("scanEntrys"))
        .toOne(QStringLiteral("parentAntenna"), QStringLiteral("ZQWSAntenna"),
            QStringLiteral("scanEntrys"));
    // Radio settings are kept as integers. The antenna owns its entries, and its ZQWSNetwork owns
    // it, so deleting that network removes its antennas and then their entries.
    model->entity<ZQWSAntenna>(QStringLiteral("ZQWSAntenna"))
        .attribute(QStringLiteral("isIBSS"), T::Boolean)
        .attribute(QStringLiteral("channel"), T::Integer)
        .attribute(QStringLiteral("bssid"), T::String)
        .attribute(QStringLiteral("ssid"), T::String)
        .attribute(QStringLiteral("phyMode"), T::Integer)
        .attribute(QStringLiteral("securityMode"), T::Integer)
        .attribute(QStringLiteral("vendor"), T::String)
        .attribute(QStringLiteral("frequencyMode"), T::Integer)
        .toMany(QStringLiteral("scanEntrys"), QStringLiteral("ZQWSScanResultEntry"),
            QStringLiteral("parentAntenna"), Cascade)
        .toOne(QStringLiteral("parentWSNetwork"), QStringLiteral("ZQWSNetwork"),
            QStringLiteral("antennas"));
    // Top of the second Wi-Fi tree: it has no parent, keeps SSID, vendor, channel and modes as its
    // own attributes, and owns its antennas by Cascade.
    model->entity<ZQWSNetwork>(QStringLiteral("ZQWSNetwork"))
        .attribute(QStringLiteral("isIBSS"), T::Boolean)
        .attribute(QStringLiteral("phyMode"), T::Integer)
        .attribute(QStringLiteral("ssid"), T::String)
        .attribute(QStringLiteral("vendor"), T::String)
        .attribute(QStringLiteral("securityMode"), T::Integer)
        .attribute(QStringLiteral("channel"), T::Integer)
        .attribute(QStringLiteral("frequencyMode"), T::Integer)
        .toMany(QStringLiteral("antennas"), QStringLiteral("ZQWSAntenna"),
            QStringLiteral("parentWSNetwork"), Cascade);
    // A service belongs to one host through bonjourServices and owns its addresses by Cascade.
    // TXTRecordData is raw binary; the names, domain and types are plain strings.
    model->entity<ZQNetService>(QStringLiteral("ZQNetService"))
        .attribute(QStringLiteral("port"), T::Integer)
        .attribute(QStringLiteral("type"), T::String)
        .attribute(QStringLiteral("TXTRecordData"), T::Binary)
        .attribute(QStringLiteral("name"), T::String)
        .attribute(QStringLiteral("hostName"), T::String)
        .attribute(QStringLiteral("domain"), T::String)
        .attribute(QStringLiteral("dnssdName"), T::String)
        .attribute(QStringLiteral("transportType"), T::String)
        .attribute(QStringLiteral("userfriendlyServiceName"), T::String)
        .attribute(QStringLiteral("userfriendlyType"), T::String)
        .toOne(QStringLiteral("parentHost"), QStringLiteral("ZQNetHost"),
            QStringLiteral("bonjourServices"))
        .toMany(QStringLiteral("addresses"), QStringLiteral("ZQIPAddress"),
            QStringLiteral("parentNetService"), Cascade);
    // Progress counts and duration of a port scan. It owns each ZQNetworkPort by Cascade and is
    // owned by its host through portScan, so deleting a scan's hosts also removes their port scans
    // and ports.
    model->entity<ZQPortScan>(QStringLiteral("ZQPortScan"))
        .attribute(QStringLiteral("date"), T::Date)
        .attribute(QStringLiteral("isFinished"), T::Boolean)
        .attribute(QStringLiteral("isScanning"), T::Boolean)
        .attribute(QStringLiteral("numberOfResponses"), T::Integer)
        .attribute(QStringLiteral("numberOfScannedPorts"), T::Integer)
        .attribute(QStringLiteral("scanDuration"), T::Double)
        .attribute(QStringLiteral("totalNumberOfPortsToScan"), T::Integer)
        .attribute(QStringLiteral("portscanPresetType"), T::Integer)
        .toMany(QStringLiteral("ports"), QStringLiteral("ZQNetworkPort"),
            QStringLiteral("parentScan"), Cascade)
        .toOne(QStringLiteral("parentNetHostPortScan"), QStringLiteral("ZQNetHost"),
            QStringLiteral("portScan"));
    // A port number with a readable name; its only relationship is back to the port scan that owns
    // it.
    model->entity<ZQNetworkPort>(QStringLiteral("ZQNetworkPort"))
        .attribute(QStringLiteral("number"), T::Integer)
        .attribute(QStringLiteral("userfriendlyName"), T::String)
        .toOne(QStringLiteral("parentScan"), QStringLiteral("ZQPortScan"), QStringLiteral("ports"));
    return model;
}

} // namespace model::entities
