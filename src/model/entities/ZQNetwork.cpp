#include "model/entities/ZQNetwork.h"

#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQLocation.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/entities/ZQWiFiNetwork.h"
#include "platform/store/ManagedObjectContext.h"

QList<ZQNetworkScan *> ZQNetwork::scans() const
{
    return toManyAs<ZQNetworkScan>(QStringLiteral("scans"));
}

void ZQNetwork::addScansObject(ZQNetworkScan *v)
{
    addToMany(QStringLiteral("scans"), v);
}

void ZQNetwork::removeScansObject(ZQNetworkScan *v)
{
    removeFromMany(QStringLiteral("scans"), v);
}

ZQLocation *ZQNetwork::calculatedLocation() const
{
    return toOneAs<ZQLocation>(QStringLiteral("calculatedLocation"));
}

void ZQNetwork::setCalculatedLocation(ZQLocation *v)
{
    setToOne(QStringLiteral("calculatedLocation"), v);
}

ZQLocation *ZQNetwork::userAssignedLocation() const
{
    return toOneAs<ZQLocation>(QStringLiteral("userAssignedLocation"));
}

void ZQNetwork::setUserAssignedLocation(ZQLocation *v)
{
    setToOne(QStringLiteral("userAssignedLocation"), v);
}

ZQUniqueHostInstance *ZQNetwork::gatewayHost() const
{
    return toOneAs<ZQUniqueHostInstance>(QStringLiteral("gatewayHost"));
}

void ZQNetwork::setGatewayHost(ZQUniqueHostInstance *v)
{
    setToOne(QStringLiteral("gatewayHost"), v);
}

QList<ZQUniqueHostInstance *> ZQNetwork::uniqueHostsInNetwork() const
{
    return toManyAs<ZQUniqueHostInstance>(QStringLiteral("uniqueHostsInNetwork"));
}

void ZQNetwork::addUniqueHostsInNetworkObject(ZQUniqueHostInstance *v)
{
    addToMany(QStringLiteral("uniqueHostsInNetwork"), v);
}

void ZQNetwork::removeUniqueHostsInNetworkObject(ZQUniqueHostInstance *v)
{
    removeFromMany(QStringLiteral("uniqueHostsInNetwork"), v);
}

QList<ZQNetHost *> ZQNetwork::netHostsInNetwork() const
{
    return toManyAs<ZQNetHost>(QStringLiteral("netHostsInNetwork"));
}

void ZQNetwork::addNetHostsInNetworkObject(ZQNetHost *v)
{
    addToMany(QStringLiteral("netHostsInNetwork"), v);
}

void ZQNetwork::removeNetHostsInNetworkObject(ZQNetHost *v)
{
    removeFromMany(QStringLiteral("netHostsInNetwork"), v);
}

QList<ZQUniqueHostInstance *> ZQNetwork::uniqueHostsInLastScan() const
{
    return toManyAs<ZQUniqueHostInstance>(QStringLiteral("uniqueHostsInLastScan"));
}

void ZQNetwork::addUniqueHostsInLastScanObject(ZQUniqueHostInstance *v)
{
    addToMany(QStringLiteral("uniqueHostsInLastScan"), v);
}

void ZQNetwork::removeUniqueHostsInLastScanObject(ZQUniqueHostInstance *v)
{
    removeFromMany(QStringLiteral("uniqueHostsInLastScan"), v);
}

ZQWiFiNetwork *ZQNetwork::wifiNetwork() const
{
    return toOneAs<ZQWiFiNetwork>(QStringLiteral("wifiNetwork"));
}

void ZQNetwork::setWifiNetwork(ZQWiFiNetwork *v)
{
    setToOne(QStringLiteral("wifiNetwork"), v);
}

ZQNetHostNote *ZQNetwork::note() const
{
    return toOneAs<ZQNetHostNote>(QStringLiteral("note"));
}

void ZQNetwork::setNote(ZQNetHostNote *v)
{
    setToOne(QStringLiteral("note"), v);
}

ZQIPAddress *ZQNetwork::startIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("startIP"));
}

void ZQNetwork::setStartIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("startIP"), v);
}

ZQIPAddress *ZQNetwork::endIP() const
{
    return toOneAs<ZQIPAddress>(QStringLiteral("endIP"));
}

void ZQNetwork::setEndIP(ZQIPAddress *v)
{
    setToOne(QStringLiteral("endIP"), v);
}

namespace {

// The device behind the host's MAC address, made when the address has none yet. Hosts
// without a MAC address (no interface, no MAC record, or the shared record of the empty
// text) have no device.
ZQUniqueHostInstance *deviceForHost(ZQNetHost *host)
{
    if (ZQUniqueHostInstance *device = host->uniqueHostInstance())
        return device;
    ZQMACAddress *mac = host->primaryMACAddress();
    if (!mac)
        return nullptr;
    ZQUniqueHostInstance *device = mac->parentUniqueHostInstance();
    if (!device) {
        if (mac->addressString().isEmpty())
            return nullptr;
        device = host->managedObjectContext()->insertNewObject<ZQUniqueHostInstance>();
        device->setMacAddress(mac);
    }
    host->setUniqueHostInstance(device);
    return device;
}

} // namespace

void ZQNetwork::addNewScanToNetworkData(ZQNetworkScan *scan)
{
    if (!scan)
        return;
    addScansObject(scan);
    for (ZQNetHost *host : scan->hosts()) {
        ZQUniqueHostInstance *device = deviceForHost(host);
        if (!device)
            continue;
        if (!toManyContains(QStringLiteral("uniqueHostsInNetwork"), device))
            addUniqueHostsInNetworkObject(device);
        // The host takes the place of the device's older row. A known device whose row went
        // with a deleted scan gets this host as its row again, so every device of the network
        // keeps one.
        if (ZQNetHost *older = newestNetHostForUniqueHost(device))
            removeNetHostsInNetworkObject(older);
        addNetHostsInNetworkObject(host);
    }
    updateNetHostsInLastScanWithScan(scan);
}

void ZQNetwork::updateNetHostsInLastScanWithScan(ZQNetworkScan *scan)
{
    QList<platform::store::ManagedObject *> devices;
    if (scan) {
        for (ZQNetHost *host : scan->hosts())
            if (ZQUniqueHostInstance *device = host->uniqueHostInstance())
                devices << device;
    }
    setToMany(QStringLiteral("uniqueHostsInLastScan"), devices);
}

bool ZQNetwork::isHostOnline(const ZQNetHost *host) const
{
    const ZQUniqueHostInstance *device = host ? host->uniqueHostInstance() : nullptr;
    return device && toManyContains(QStringLiteral("uniqueHostsInLastScan"), device);
}

ZQNetworkScan *ZQNetwork::lastScanOfNetwork() const
{
    ZQNetworkScan *newest = nullptr;
    for (ZQNetworkScan *scan : scans()) {
        // A scan without a date counts as older than any dated one; the first of equals stays.
        if (!newest
            || (scan->scanDate().isValid()
                && (!newest->scanDate().isValid() || scan->scanDate() > newest->scanDate())))
            newest = scan;
    }
    return newest;
}

ZQNetHost *ZQNetwork::newestNetHostForUniqueHost(const ZQUniqueHostInstance *device) const
{
    if (!device)
        return nullptr;
    // From the device's side: its few hosts instead of every row of the network. Both sets
    // come in row order, so the first match is the same.
    for (ZQNetHost *host : device->netHostInstances())
        if (host->parentNetwork() == this)
            return host;
    return nullptr;
}

void ZQNetwork::deleteNetHostFromNetwork(ZQNetHost *host)
{
    if (!host || host->managedObjectContext() != managedObjectContext())
        return;
    platform::store::ManagedObjectContext *context = managedObjectContext();
    if (ZQUniqueHostInstance *device = host->uniqueHostInstance()) {
        removeUniqueHostsInLastScanObject(device);
        // The device's row goes with it even when the host came from an older scan; a row
        // left behind would keep showing the deleted device and come back twice later.
        for (ZQNetHost *row : device->netHostInstances())
            if (row->parentNetwork() == this)
                removeNetHostsInNetworkObject(row);
        removeUniqueHostsInNetworkObject(device);
    }
    removeNetHostsInNetworkObject(host);
    if (ZQMACAddress *mac = host->primaryMACAddress()) {
        if (ZQHostDisplayFormatter *formatter = mac->userFormatter())
            context->deleteObject(formatter);
        if (ZQNetHostNote *note = mac->note())
            context->deleteObject(note);
    }
    context->deleteObject(host);
}

QList<ZQNetworkScan *> ZQNetwork::allScansWithGeopositions() const
{
    QList<ZQNetworkScan *> located;
    for (ZQNetworkScan *scan : scans())
        if (scan->locationOfScan())
            located << scan;
    return located;
}

void ZQNetwork::prepareForDeletion()
{
    // Scans in the saved or recent list of the app-wide record outlive their network. The
    // question is asked from the scan's side, which answers alike in every context and on
    // every thread (there is one such record).
    for (ZQNetworkScan *scan : scans()) {
        if (!scan->parentCDDefaultsSavedScans() && !scan->parentCDDefaultsRecentScans())
            managedObjectContext()->deleteObject(scan);
    }
}
