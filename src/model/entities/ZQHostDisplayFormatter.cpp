/*
 * Reads and writes the formatter's to-one link to its MAC address record, stored under the key
 * anchorMACAddress.
 */
#include "model/entities/ZQHostDisplayFormatter.h"

#include "model/entities/ZQMACAddress.h"

ZQMACAddress *ZQHostDisplayFormatter::anchorMACAddress() const
{
    return toOneAs<ZQMACAddress>(QStringLiteral("anchorMACAddress"));
}

void ZQHostDisplayFormatter::setAnchorMACAddress(ZQMACAddress *v)
{
    setToOne(QStringLiteral("anchorMACAddress"), v);
}
