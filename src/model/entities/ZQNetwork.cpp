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
#include "platform/store/UndoManager.h"

#include <optional>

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
    ZQUniqueHostInstance *device = host->uniqueHostInstance();
    ZQMACAddress *mac = host->primaryMACAddress();
    if (platform::store::UndoManager *undo = context->undoManager()) {
        // Recorded before the host's rows, so that Undo runs it once the row is back and Redo
        // runs it before the row goes again.
        const ZQHostNaming named = host->naming();
        std::optional<QString> note;
        if (const ZQNetHostNote *kept = mac ? mac->note() : nullptr)
            note = kept->text();
        ZQHostNaming unnamed;
        unnamed.mac = named.mac;
        unnamed.since = named.since;
        const QUrl networkURI = context->uriForObject(this);
        const QUrl deviceURI = device ? context->uriForObject(device) : QUrl();
        const QUrl hostURI = named.host;
        const platform::store::ObjectID hostID = host->objectID();
        const QUrl scanURI
            = host->parentScan() ? context->uriForObject(host->parentScan()) : QUrl();
        undo->recordAlongside(
            [named, unnamed, note, networkURI, deviceURI, hostURI, hostID, scanURI](
                platform::store::ManagedObjectContext *context, bool undo, bool tryOnly) {
                platform::store::SaveChanges changed
                    = ZQNetHost::applyNaming(context, undo ? named : unnamed, tryOnly);
                const platform::store::SaveChanges noted
                    = ZQNetHost::applyNote(context, named.mac, undo ? note : std::nullopt, tryOnly);
                changed.inserted += noted.inserted;
                changed.updated += noted.updated;
                changed.deleted += noted.deleted;
                auto *network = qobject_cast<ZQNetwork *>(context->objectWithURI(networkURI));
                auto *device = qobject_cast<ZQUniqueHostInstance *>(
                    deviceURI.isEmpty() ? nullptr : context->objectWithURI(deviceURI));
                const bool placed
                    = network && device && !network->isDeleted() && !device->isDeleted();
                // The row itself counts where the user sees it: as the device's row in the
                // network's overview, which a newer scan that found the device takes over. A row
                // that would come back or go only in an older scan's list changes nothing shown.
                auto *scan = qobject_cast<ZQNetworkScan *>(
                    scanURI.isEmpty() ? nullptr : context->objectWithURI(scanURI));
                auto *now = qobject_cast<ZQNetHost *>(context->objectWithURI(hostURI));
                if (scan && !scan->isDeleted() && (undo ? !now : now && !now->isDeleted())) {
                    // A host without a device is in no overview: its row is listed with its
                    // scan alone, which the window shows while it is the network's newest.
                    const ZQNetwork *own = scan->parentNetwork();
                    bool shown
                        = placed || !own || own->isDeleted() || own->lastScanOfNetwork() == scan;
                    if (placed)
                        for (const ZQNetHost *other : device->netHostInstances())
                            if (other != now && !other->isDeleted() && other->parentScan()
                                && other->parentScan()->parentNetwork() == network
                                && other->parentScan()->scanDate() > named.since)
                                shown = false;
                    if (shown)
                        changed.updated << hostID;
                }
                if (tryOnly || !placed)
                    return changed;
                const ZQNetHost *leaving = undo ? nullptr : now;
                // Undone: one of the network's devices again. Done again: out of it, unless a scan
                // made since found it (it counts as new to the network then).
                bool member = undo;
                if (!undo)
                    for (const ZQNetHost *other : device->netHostInstances())
                        if (other != leaving && !other->isDeleted() && other->parentScan()
                            && other->parentScan()->parentNetwork() == network
                            && other->parentScan()->scanDate() > named.since)
                            member = true;
                network->placeDevice(device, member, leaving);
                changed.updated << network->objectID();
                return changed;
            },
            true);
    }
    {
        // The sets are the network's own, kept by each scan; the name and note go with the
        // step above, by the address.
        const platform::store::UnrecordedChanges quiet(context);
        if (device) {
            removeUniqueHostsInLastScanObject(device);
            // The device's row goes with it even when the host came from an older scan; a row
            // left behind would keep showing the deleted device and come back twice later.
            for (ZQNetHost *row : device->netHostInstances())
                if (row->parentNetwork() == this)
                    removeNetHostsInNetworkObject(row);
            removeUniqueHostsInNetworkObject(device);
        }
        removeNetHostsInNetworkObject(host);
        if (mac) {
            if (ZQHostDisplayFormatter *formatter = mac->userFormatter())
                context->deleteObject(formatter);
            if (ZQNetHostNote *note = mac->note())
                context->deleteObject(note);
        }
    }
    context->deleteObject(host);
}

void ZQNetwork::placeDevice(ZQUniqueHostInstance *device, bool member, const ZQNetHost *leaving)
{
    if (!device)
        return;
    ZQNetHost *newest = nullptr;
    bool seenLast = false;
    if (member) {
        const ZQNetworkScan *last = lastScanOfNetwork();
        for (ZQNetHost *host : device->netHostInstances()) {
            const ZQNetworkScan *scan = host->parentScan();
            if (host == leaving || host->isDeleted() || !scan || scan->parentNetwork() != this)
                continue;
            if (!newest || scan->scanDate() > newest->parentScan()->scanDate())
                newest = host;
            seenLast = seenLast || scan == last;
        }
    }
    if (member && !toManyContains(QStringLiteral("uniqueHostsInNetwork"), device))
        addUniqueHostsInNetworkObject(device);
    else if (!member && toManyContains(QStringLiteral("uniqueHostsInNetwork"), device))
        removeUniqueHostsInNetworkObject(device);
    for (ZQNetHost *row : device->netHostInstances())
        if (row->parentNetwork() == this && row != newest)
            removeNetHostsInNetworkObject(row);
    if (newest && newest->parentNetwork() != this)
        addNetHostsInNetworkObject(newest);
    const bool listed = toManyContains(QStringLiteral("uniqueHostsInLastScan"), device);
    if (seenLast && !listed)
        addUniqueHostsInLastScanObject(device);
    else if (!seenLast && listed)
        removeUniqueHostsInLastScanObject(device);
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
