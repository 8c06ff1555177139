#include "model/entities/ZQWSAntenna.h"

#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResultEntry.h"

QList<ZQWSScanResultEntry *> ZQWSAntenna::scanEntrys() const
{
    return toManyAs<ZQWSScanResultEntry>(QStringLiteral("scanEntrys"));
}

void ZQWSAntenna::addScanEntrysObject(ZQWSScanResultEntry *v)
{
    addToMany(QStringLiteral("scanEntrys"), v);
}

void ZQWSAntenna::removeScanEntrysObject(ZQWSScanResultEntry *v)
{
    removeFromMany(QStringLiteral("scanEntrys"), v);
}

ZQWSNetwork *ZQWSAntenna::parentWSNetwork() const
{
    return toOneAs<ZQWSNetwork>(QStringLiteral("parentWSNetwork"));
}

void ZQWSAntenna::setParentWSNetwork(ZQWSNetwork *v)
{
    setToOne(QStringLiteral("parentWSNetwork"), v);
}
