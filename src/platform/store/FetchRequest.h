#pragma once

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QStringList>

namespace platform::store {

// What to fetch: objects of one entity that match a predicate, sorted, optionally limited.
// A fetch sees the context's own unsaved inserts and changes and hides its unsaved deletes.
struct FetchRequest
{
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    int fetchLimit = 0; // 0: no limit
    int fetchOffset = 0;
    // Relationship key paths ("interfaces.ipAddress") whose objects load together with the
    // result, one query per step and batch, instead of one by one when first read.
    QStringList relationshipKeyPathsForPrefetching;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, Predicate p = {})
        : entityName(std::move(entity))
        , predicate(std::move(p))
    { }
    FetchRequest &where(Predicate p)
    {
        predicate = std::move(p);
        return *this;
    }
    FetchRequest &sortedBy(SortDescriptor s)
    {
        sortDescriptors << std::move(s);
        return *this;
    }
    FetchRequest &limit(int n)
    {
        fetchLimit = n;
        return *this;
    }
    FetchRequest &prefetching(QStringList keyPaths)
    {
        relationshipKeyPathsForPrefetching = std::move(keyPaths);
        return *this;
    }
};

} // namespace platform::store
