/*
 * Typed accessors for the defaults record's two to-many scan lists: reads go through toManyAs and
 * changes through addToMany or removeFromMany, each keyed by the relationship's name as declared
 * in tarvikDataModel.
 */
#include "model/entities/ZQCoreDataDefaults.h"

#include "model/entities/ZQNetworkScan.h"

// A mismatch between this string and the model's relationship name would not be caught here at
// compile time.
QList<ZQNetworkScan *> ZQCoreDataDefaults::recentScans() const
{
    return toManyAs<ZQNetworkScan>(QStringLiteral("recentScans"));
}

void ZQCoreDataDefaults::addRecentScansObject(ZQNetworkScan *v)
{
    addToMany(QStringLiteral("recentScans"), v);
}

void ZQCoreDataDefaults::removeRecentScansObject(ZQNetworkScan *v)
{
    removeFromMany(QStringLiteral("recentScans"), v);
}

QList<ZQNetworkScan *> ZQCoreDataDefaults::savedScans() const
{
    return toManyAs<ZQNetworkScan>(QStringLiteral("savedScans"));
}

void ZQCoreDataDefaults::addSavedScansObject(ZQNetworkScan *v)
{
    addToMany(QStringLiteral("savedScans"), v);
}

void ZQCoreDataDefaults::removeSavedScansObject(ZQNetworkScan *v)
{
    removeFromMany(QStringLiteral("savedScans"), v);
}
