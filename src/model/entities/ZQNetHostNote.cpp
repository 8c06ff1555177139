/*
 * Reads and writes the note's two to-one links by relationship name: the MAC address record it
 * belongs to, and the network it may describe instead.
 */
#include "model/entities/ZQNetHostNote.h"

#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetwork.h"

ZQMACAddress *ZQNetHostNote::parentMacAddress() const
{
    return toOneAs<ZQMACAddress>(QStringLiteral("parentMacAddress"));
}

void ZQNetHostNote::setParentMacAddress(ZQMACAddress *v)
{
    setToOne(QStringLiteral("parentMacAddress"), v);
}

ZQNetwork *ZQNetHostNote::parentNetwork() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetwork"));
}

void ZQNetHostNote::setParentNetwork(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetwork"), v);
}
