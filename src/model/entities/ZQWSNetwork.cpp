#include "model/entities/ZQWSNetwork.h"

#include "model/entities/ZQWSAntenna.h"

QList<ZQWSAntenna *> ZQWSNetwork::antennas() const
{
    return toManyAs<ZQWSAntenna>(QStringLiteral("antennas"));
}

void ZQWSNetwork::addAntennasObject(ZQWSAntenna *v)
{
    addToMany(QStringLiteral("antennas"), v);
}

void ZQWSNetwork::removeAntennasObject(ZQWSAntenna *v)
{
    removeFromMany(QStringLiteral("antennas"), v);
}
