/*
 * Implements the MAC address record's relationships. It has to-one links to its unique host
 * instance, its user formatter and its note. It also has a to-many link to every network interface
 * carrying the address, read as a list and changed one object at a time.
 */
#include "model/entities/ZQMACAddress.h"

#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQUniqueHostInstance.h"

ZQUniqueHostInstance *ZQMACAddress::parentUniqueHostInstance() const
{
    return toOneAs<ZQUniqueHostInstance>(QStringLiteral("parentUniqueHostInstance"));
}

void ZQMACAddress::setParentUniqueHostInstance(ZQUniqueHostInstance *v)
{
    setToOne(QStringLiteral("parentUniqueHostInstance"), v);
}

ZQHostDisplayFormatter *ZQMACAddress::userFormatter() const
{
    return toOneAs<ZQHostDisplayFormatter>(QStringLiteral("userFormatter"));
}

void ZQMACAddress::setUserFormatter(ZQHostDisplayFormatter *v)
{
    setToOne(QStringLiteral("userFormatter"), v);
}

ZQNetHostNote *ZQMACAddress::note() const
{
    return toOneAs<ZQNetHostNote>(QStringLiteral("note"));
}

void ZQMACAddress::setNote(ZQNetHostNote *v)
{
    setToOne(QStringLiteral("note"), v);
}

QList<ZQNetworkInterface *> ZQMACAddress::parentInterface() const
{
    return toManyAs<ZQNetworkInterface>(QStringLiteral("parentInterface"));
}

// ZQNetHost::applyNaming walks this list from each matching MAC record to reach the hosts of other
// scans that carry the same address.
void ZQMACAddress::addParentInterfaceObject(ZQNetworkInterface *v)
{
    addToMany(QStringLiteral("parentInterface"), v);
}

void ZQMACAddress::removeParentInterfaceObject(ZQNetworkInterface *v)
{
    removeFromMany(QStringLiteral("parentInterface"), v);
}
