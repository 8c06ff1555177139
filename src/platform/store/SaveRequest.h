#pragma once

#include "platform/store/ObjectID.h"

#include <vector>

#include <QVariant>

namespace platform::store {

struct RelationshipDescription;

// The changes of one root-context save, as the coordinator writes them in one transaction.
struct SaveRequest
{
    // The values stay in the saving context's objects, which outlive the save.
    struct Row
    {
        ObjectID id;
        const std::vector<QVariant> *attributes = nullptr; // by attribute index
        const std::vector<ObjectID> *toOne = nullptr; // by relationship index
        const std::vector<bool> *changed = nullptr; // updates: which keys (attributes, then
                                                    // relationships)
    };
    struct JoinChange
    {
        const RelationshipDescription *relationship = nullptr; // the owning side
        qint64 owner = 0;
        qint64 member = 0;
        bool added = true;
    };

    // Position of a member of an ordered to-many relationship.
    struct OrderChange
    {
        const RelationshipDescription *relationship = nullptr; // the ordered to-many side
        qint64 member = 0;
        qint64 position = 0;
    };

    std::vector<Row> inserts;
    std::vector<Row> updates;
    std::vector<ObjectID> deletes;
    std::vector<JoinChange> joins;
    std::vector<OrderChange> orders;
};

} // namespace platform::store
