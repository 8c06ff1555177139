/*
 * Copies a context's unsaved new objects out as plain values and builds them again in another
 * context. takeFrom() puts the inserted objects in a fixed order and adds every live object they
 * reach through to-one relationships, followed transitively. It records each object's attributes
 * and relationships, with relationships stored as positions in that one list. insertInto() walks
 * the list twice: the first pass makes each object and sets its values, and the second links them,
 * since a destination may stand later in the list than the object pointing to it.
 */
#include "ui/shell/UnsavedChanges.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

using platform::store::AttributeDescription;
using platform::store::ManagedObject;
using platform::store::ManagedObjectContext;
using platform::store::ObjectID;
using platform::store::RelationshipDescription;

UnsavedChanges UnsavedChanges::takeFrom(ManagedObjectContext *context)
{
    UnsavedChanges taken;
    if (!context)
        return taken;
    QList<ManagedObject *> objects = context->insertedObjects();
    // In the order they were made, so the new rows keep it.
    std::sort(objects.begin(), objects.end(), [](ManagedObject *a, ManagedObject *b) {
        // Sorted by entity, then by row within an entity: an inserted object of row 1 comes before
        // one of row 3 of the same entity, whatever order the context listed them in.
        return std::pair(a->entity()->index, a->objectID().row())
            < std::pair(b->entity()->index, b->objectID().row());
    });
    QHash<const ManagedObject *, int> index;
    for (ManagedObject *o : std::as_const(objects))
        index.insert(o, int(index.size()));
    auto indexOf = [&](ManagedObject *o) {
        // A null or deleted destination gives -1, so that relationship is left out.
        if (!o || o->isDeleted())
            return -1;
        if (const auto found = index.constFind(o); found != index.cend())
            return *found;
        // A destination not in the list yet, one the store already held, takes the next position
        // and is read by the loop below like the others, so its own to-one destinations come along
        // too.
        index.insert(o, int(objects.size()));
        objects.append(o);
        return int(objects.size() - 1);
    };
    // The list grows while it is read: what a to-one relationship leads to joins at its end.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        ManagedObject *o = objects.at(i);
        Object item;
        item.entity = o->entityName();
        item.id = o->objectID();
        for (const AttributeDescription &a : o->entity()->attributes)
            if (!a.transient)
                item.values.append({ a.name, o->value(a.name) });
        for (const RelationshipDescription &r : o->entity()->relationships)
            if (!r.toMany)
                if (const int d = indexOf(o->toOne(r.name)); d >= 0)
                    item.toOne.append({ r.name, d });
        // Pushed in list order, so m_objects[i] always describes objects[i]; the member pass below
        // relies on that.
        taken.m_objects.push_back(std::move(item));
    }
    // A one-to-many pair is made again from its to-one side; a many-to-many pair needs its
    // members named, those that come along.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        ManagedObject *o = objects.at(i);
        for (const RelationshipDescription &r : o->entity()->relationships) {
            if (!r.isManyToMany())
                continue;
            for (ManagedObject *member : o->toMany(r.name))
                if (const auto found = index.constFind(member); found != index.cend())
                    taken.m_objects[size_t(i)].members.append({ r.name, *found });
        }
    }
    return taken;
}

QHash<ObjectID, ManagedObject *> UnsavedChanges::insertInto(ManagedObjectContext *target) const
{
    QHash<ObjectID, ManagedObject *> made;
    if (!target)
        return made;
    std::vector<ManagedObject *> objects;
    objects.reserve(m_objects.size());
    for (const Object &item : m_objects) {
        ManagedObject *o = target->insertNewObject(item.entity);
        // A null result stays in the vector so the positions recorded by takeFrom() still line up.
        objects.push_back(o);
        if (!o)
            continue;
        made.insert(item.id, o);
        for (const auto &[key, value] : item.values)
            o->setValue(key, value);
    }
    for (size_t i = 0; i < m_objects.size(); ++i) {
        ManagedObject *o = objects[i];
        if (!o)
            continue;
        for (const auto &[key, d] : m_objects[i].toOne)
            if (objects[size_t(d)])
                o->setToOne(key, objects[size_t(d)]);
        // Each pair was named from both of its sides.
        for (const auto &[key, m] : m_objects[i].members)
            if (ManagedObject *member = objects[size_t(m)];
                member && !o->toManyContains(key, member))
                o->addToMany(key, member);
    }
    return made;
}
