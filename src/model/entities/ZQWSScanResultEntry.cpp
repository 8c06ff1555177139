/*
 * To-one accessors for the two owners of a scan entry, its pass and its access point, each read
 * and written under its relation key.
 */
#include "model/entities/ZQWSScanResultEntry.h"

#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSScanResult.h"

ZQWSScanResult *ZQWSScanResultEntry::parentScan() const
{
    return toOneAs<ZQWSScanResult>(QStringLiteral("parentScan"));
}

void ZQWSScanResultEntry::setParentScan(ZQWSScanResult *v)
{
    setToOne(QStringLiteral("parentScan"), v);
}

ZQWSAntenna *ZQWSScanResultEntry::parentAntenna() const
{
    return toOneAs<ZQWSAntenna>(QStringLiteral("parentAntenna"));
}

void ZQWSScanResultEntry::setParentAntenna(ZQWSAntenna *v)
{
    setToOne(QStringLiteral("parentAntenna"), v);
}
