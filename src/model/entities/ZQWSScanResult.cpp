/*
 * Relation accessors that connect a Wi-Fi pass to its per-access-point entries under the
 * "scanEntrys" key.
 */
#include "model/entities/ZQWSScanResult.h"

#include "model/entities/ZQWSScanResultEntry.h"

QList<ZQWSScanResultEntry *> ZQWSScanResult::scanEntrys() const
{
    return toManyAs<ZQWSScanResultEntry>(QStringLiteral("scanEntrys"));
}

void ZQWSScanResult::addScanEntrysObject(ZQWSScanResultEntry *v)
{
    addToMany(QStringLiteral("scanEntrys"), v);
}

void ZQWSScanResult::removeScanEntrysObject(ZQWSScanResultEntry *v)
{
    removeFromMany(QStringLiteral("scanEntrys"), v);
}
