#pragma once

#include <vector>

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform::store {
class ManagedObject;
class ManagedObjectContext;
} // namespace platform::store

// What a context holds unsaved at one moment: its new, changed and deleted objects, with the
// values of what is new or changed. Two readings of one context are equal when nothing was
// changed in it between them, so what a failed save held can be told from what came after.
class PendingChanges
{
public:
    // Reads only what the context holds in memory: nothing is loaded from its store.
    static PendingChanges readFrom(const platform::store::ManagedObjectContext *context);

    bool isEmpty() const { return m_objects.empty(); }
    bool operator==(const PendingChanges &other) const = default;

private:
    enum class State
    {
        Inserted,
        Updated,
        Deleted,
    };
    struct Object
    {
        const platform::store::ManagedObject *object = nullptr;
        State state = State::Updated;
        // A new object: every stored key; a changed one: the keys changed.
        QList<QPair<QString, QVariant>> values;
        QList<QPair<QString, QList<const platform::store::ManagedObject *>>> destinations;
        bool operator==(const Object &other) const = default;
    };
    std::vector<Object> m_objects; // by address
};
