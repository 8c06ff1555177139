#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"

#include <vector>

#include <QVariant>

namespace platform::store {

// The stored state of one object as its store (a file or a parent context) hands it to a
// context: attribute values by attribute index (transient ones left nil) and to-one
// destinations by relationship index (null for to-many relationships). A row read in part
// holds only the keys in `columns` (the others are nil here, not in the store), and its
// vectors reach only as far as the last of them.
struct RowSnapshot
{
    std::vector<QVariant> attributes;
    std::vector<ObjectID> toOne;
    ColumnSet columns;
};

struct FetchedRow
{
    ObjectID id;
    RowSnapshot row;
};

} // namespace platform::store
