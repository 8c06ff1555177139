#pragma once

#include <QHashFunctions>
#include <QMetaType>

namespace platform::store {

struct EntityDescription;

// The identity of a stored object: its entity and its row. The row is given when the object
// is inserted, so an ID never changes; it is *temporary* until a save has written the row to
// the store file. Two IDs are equal when entity and row are, whatever their temporary flag.
// Safe to copy between threads. The URI form comes from the coordinator (it names the store).
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const EntityDescription *entity, qint64 row, bool temporary = false)
        : m_entity(entity)
        , m_row(row)
        , m_temporary(temporary)
    { }

    bool isNull() const { return !m_entity; }
    const EntityDescription *entity() const { return m_entity; }
    qint64 row() const { return m_row; }
    bool isTemporaryID() const { return m_temporary; }

    friend bool operator==(const ObjectID &a, const ObjectID &b)
    {
        return a.m_entity == b.m_entity && a.m_row == b.m_row;
    }
    friend bool operator!=(const ObjectID &a, const ObjectID &b) { return !(a == b); }
    friend size_t qHash(const ObjectID &id, size_t seed = 0)
    {
        return qHashMulti(seed, id.m_entity, id.m_row);
    }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_row = 0;
    bool m_temporary = false;
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::ObjectID)
