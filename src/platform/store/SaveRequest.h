#pragma once

#include "platform/store/ObjectID.h"

#include <vector>

#include <QVariant>

namespace platform::store {

struct RelationshipDescription;

// The changes of one root-context save, as the coordinator writes them in one transaction.
struct SaveRequest
{
    struct Row
    {
        ObjectID id;
        std::vector<QVariant> attributes; // by attribute index
        std::vector<ObjectID> toOne; // by relationship index
        std::vector<bool> changed; // updates: which keys (attributes, then relationships)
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
