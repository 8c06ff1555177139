#pragma once

#include "platform/store/ObjectID.h"

#include <vector>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform::store {
class ManagedObject;
class ManagedObjectContext;
} // namespace platform::store

// What a context could not save, taken out of it as plain values so that it can be made again
// in another store (a new one in place of a damaged file) after the context and its store are
// gone: the new objects, with every object they lead to through to-one relationships (a new
// scan's network, a host's device and its name), and the many-to-many pairs among them.
// Changes to objects that only the old file holds, and deletions, stay behind: the other
// store has no such objects.
class UnsavedChanges
{
public:
    // Reads the objects while the context's store is still open: one not loaded yet is loaded
    // now, and one that cannot be read comes without values.
    static UnsavedChanges takeFrom(platform::store::ManagedObjectContext *context);

    bool isEmpty() const { return m_objects.empty(); }
    int size() const { return int(m_objects.size()); }

    // Makes the objects anew in `target`, not saved; answers each by the ID it had in the
    // context it was taken from.
    QHash<platform::store::ObjectID, platform::store::ManagedObject *> insertInto(
        platform::store::ManagedObjectContext *target) const;

private:
    struct Object
    {
        QString entity;
        platform::store::ObjectID id;
        QList<QPair<QString, QVariant>> values;
        QList<QPair<QString, int>> toOne; // relationship, index of the destination
        QList<QPair<QString, int>> members; // many-to-many: relationship, index of a member
    };
    std::vector<Object> m_objects;
};
