/*
 * Reads and writes this record's one link, to its host, by relationship name.
 */
#include "model/entities/ZQNetbiosScan.h"

#include "model/entities/ZQNetHost.h"

ZQNetHost *ZQNetbiosScan::parentHost() const
{
    return toOneAs<ZQNetHost>(QStringLiteral("parentHost"));
}

void ZQNetbiosScan::setParentHost(ZQNetHost *v)
{
    setToOne(QStringLiteral("parentHost"), v);
}
