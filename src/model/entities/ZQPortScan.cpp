/*
 * Holds a port scan's ports and its link to a host. It returns the ports sorted by number, resets
 * the scan by clearing its date and deleting its ports, and reports progress as a fraction of
 * ports scanned.
 */
#include "model/entities/ZQPortScan.h"

#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkPort.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

QList<ZQNetworkPort *> ZQPortScan::ports() const
{
    return toManyAs<ZQNetworkPort>(QStringLiteral("ports"));
}

void ZQPortScan::addPortsObject(ZQNetworkPort *v)
{
    addToMany(QStringLiteral("ports"), v);
}

void ZQPortScan::removePortsObject(ZQNetworkPort *v)
{
    removeFromMany(QStringLiteral("ports"), v);
}

ZQNetHost *ZQPortScan::parentNetHostPortScan() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentNetHostPortScan"));
}

void ZQPortScan::setParentNetHostPortScan(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentNetHostPortScan"), v);
}

QList<ZQNetworkPort *> ZQPortScan::sortedPorts() const
{
    QList<ZQNetworkPort *> all = ports();
    // stable_sort keeps ports with equal numbers in relation order; only the copy is sorted, and
    // the stored relation is untouched.
    std::stable_sort(all.begin(), all.end(),
        [](ZQNetworkPort *a, ZQNetworkPort *b) { return a->number() < b->number(); });
    return all;
}

void ZQPortScan::reset()
{
    // The date is cleared to an empty QVariant before the ports are deleted.
    setValue(QStringLiteral("date"), QVariant());
    // A port without its scan belongs to nothing and would stay in the store for good.
    for (ZQNetworkPort *port : ports())
        managedObjectContext()->deleteObject(port);
}

double ZQPortScan::progress() const
{
    const qint64 total = totalNumberOfPortsToScan();
    // A total of zero or less gives 0.0 instead of dividing by it; for example, 25 scanned of 100
    // gives 0.25.
    return total > 0 ? double(numberOfScannedPorts()) / double(total) : 0.0;
}
