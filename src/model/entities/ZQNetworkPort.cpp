/*
 * Links a port record to its port scan and resolves its service name from the shared port table,
 * caching the result in the record itself.
 */
#include "model/entities/ZQNetworkPort.h"

#include "model/entities/GlobalData.h"
#include "model/entities/ZQPortScan.h"

ZQPortScan *ZQNetworkPort::parentScan() const
{
    return toOneAs<ZQPortScan>(QStringLiteral("parentScan"));
}

void ZQNetworkPort::setParentScan(ZQPortScan *v)
{
    setToOne(QStringLiteral("parentScan"), v);
}

QString ZQNetworkPort::userfriendlyName() const
{
    // Any stored value that is valid and not null is returned without a lookup.
    const QVariant stored = primitiveValue(QStringLiteral("userfriendlyName"));
    if (stored.isValid() && !stored.isNull())
        return stored.toString();
    // The table is keyed by the port number as decimal text, so port 80 looks up "80".
    const QVariant found
        = GlobalData::sharedInstance()->portTypesData().value(QString::number(quint64(number())));
    // const_cast lets the const getter write the cache through setPrimitiveValue rather than
    // through the setter.
    const_cast<ZQNetworkPort *>(this)->setPrimitiveValue(QStringLiteral("userfriendlyName"), found);
    return found.toString();
}
