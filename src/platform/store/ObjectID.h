#pragma once

#include <QHashFunctions>
#include <QtGlobal>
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
        : m_entity(quintptr(entity) | (temporary && entity ? kTemporary : 0))
        , m_row(row)
    { }

    bool isNull() const { return !m_entity; }
    const EntityDescription *entity() const
    {
        return reinterpret_cast<const EntityDescription *>(m_entity & ~kTemporary);
    }
    qint64 row() const { return m_row; }
    bool isTemporaryID() const { return m_entity & kTemporary; }

    friend bool operator==(const ObjectID &a, const ObjectID &b)
    {
        return ((a.m_entity ^ b.m_entity) & ~kTemporary) == 0 && a.m_row == b.m_row;
    }
    friend bool operator!=(const ObjectID &a, const ObjectID &b) { return !(a == b); }
    // Every registered object is found through this hash, several times while it loads, so it
    // is one multiply: rows of an entity are small dense numbers, which the golden-ratio
    // constant spreads over the table; the fold brings the high bits down to the low ones a
    // table of any size uses.
    friend size_t qHash(const ObjectID &id, size_t seed = 0)
    {
        const quint64 k = (quint64(id.m_row) ^ (quint64(id.m_entity & ~kTemporary) << 24))
            * 0x9E3779B97F4A7C15ull;
        return size_t(k ^ (k >> 29)) ^ seed;
    }

private:
    // The temporary flag lives in the entity pointer's lowest bit (descriptions are aligned),
    // so an ID is two words: to-one keys, member lists and the context's tables hold many.
    static constexpr quintptr kTemporary = 1;
    quintptr m_entity = 0;
    qint64 m_row = 0;
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::ObjectID)
