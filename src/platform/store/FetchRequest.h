#pragma once

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>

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
};

} // namespace platform::store
