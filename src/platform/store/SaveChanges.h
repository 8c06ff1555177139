#pragma once

#include "platform/store/ObjectID.h"
#include "platform/store/RowSnapshot.h"

#include <QHash>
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
    // From a context that saves the user's edits (ManagedObjectContext::setSavesUserEdits):
    // the stored rows of the updated and deleted objects as they were before this save. A
    // context merging the edit as an undo step takes back with them what it had not loaded.
    QHash<ObjectID, RowSnapshot> before;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::SaveChanges)
