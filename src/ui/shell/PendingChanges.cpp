/*
 * Snapshots a context's unsaved inserts, updates and deletes so that two snapshots can be
 * compared. readFrom walks the three sets in turn. An inserted object records every non-transient
 * attribute and every relationship, an updated one only its changed keys, and a deleted one only
 * its address and state. readKey sorts each key into either a plain value or the list of objects
 * it reaches. Sorting the entries by object address lines two readings up object by object for the
 * defaulted equality.
 */
#include "ui/shell/PendingChanges.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

using platform::store::AttributeDescription;
using platform::store::ManagedObject;
using platform::store::ManagedObjectContext;
using platform::store::RelationshipDescription;

namespace {

// A key that names no relationship of the entity is read as a plain value. A relationship records
// the objects it reaches instead, and a to-one with no destination gives an empty list, so a
// cleared link still shows as a change.
void readKey(const ManagedObject *o, const QString &key, QList<QPair<QString, QVariant>> &values,
    QList<QPair<QString, QList<const ManagedObject *>>> &destinations)
{
    const RelationshipDescription *r = o->entity()->relationship(key);
    if (!r) {
        values.append({ key, o->value(key) });
        return;
    }
    QList<const ManagedObject *> reached;
    if (r->toMany) {
        for (const ManagedObject *member : o->toMany(key))
            reached << member;
    } else if (const ManagedObject *destination = o->toOne(key)) {
        reached << destination;
    }
    destinations.append({ key, reached });
}

} // namespace

PendingChanges PendingChanges::readFrom(const ManagedObjectContext *context)
{
    PendingChanges read;
    if (!context)
        return read;
    for (const ManagedObject *o : context->insertedObjects()) {
        Object item { o, State::Inserted, {}, {} };
        for (const AttributeDescription &a : o->entity()->attributes)
            if (!a.transient)
                readKey(o, a.name, item.values, item.destinations);
        for (const RelationshipDescription &r : o->entity()->relationships)
            readKey(o, r.name, item.values, item.destinations);
        read.m_objects.push_back(std::move(item));
    }
    for (const ManagedObject *o : context->updatedObjects()) {
        Object item { o, State::Updated, {}, {} };
        for (const QString &key : o->changedKeys())
            readKey(o, key, item.values, item.destinations);
        read.m_objects.push_back(std::move(item));
    }
    // Deleted objects carry no keys: only the fact that they go is kept.
    for (const ManagedObject *o : context->deletedObjects())
        read.m_objects.push_back({ o, State::Deleted, {}, {} });
    // std::less on pointers gives a total order even for unrelated addresses, which the plain <
    // operator does not promise.
    std::sort(read.m_objects.begin(), read.m_objects.end(),
        [](const Object &a, const Object &b) { return std::less<>()(a.object, b.object); });
    return read;
}
