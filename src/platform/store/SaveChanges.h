#pragma once

#include "platform/store/ObjectID.h"

#include <QList>
#include <QMetaType>

namespace platform::store {

// What one save changed, by object ID: the content of a did-save notice, and what another
// context merges.
struct SaveChanges
{
    QList<ObjectID> inserted;
    QList<ObjectID> updated;
    QList<ObjectID> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::SaveChanges)
