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
    // Every registered object is found through this hash, several times while it loads, so it
    // is one multiply: rows of an entity are small dense numbers, which the golden-ratio
    // constant spreads over the table; the fold brings the high bits down to the low ones a
    // table of any size uses.
    friend size_t qHash(const ObjectID &id, size_t seed = 0)
    {
        const quint64 k = (quint64(id.m_row) ^ (quint64(quintptr(id.m_entity)) << 24))
            * 0x9E3779B97F4A7C15ull;
        return size_t(k ^ (k >> 29)) ^ seed;
    }

private:
    const EntityDescription *m_entity = nullptr;
    qint64 m_row = 0;
    bool m_temporary = false;
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::ObjectID)
