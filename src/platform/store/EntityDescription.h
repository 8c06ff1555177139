#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <QMetaMethod>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace platform::store {

class ManagedObject;
class ManagedObjectModel;
struct EntityDescription;

enum class AttributeType
{
    Integer,
    Double,
    Boolean,
    String,
    Date,
    Binary
};

// What goes with an object when it is deleted: Cascade deletes the destinations (the object
// owns them); Nullify only removes the object from the destinations' inverse.
enum class DeleteRule
{
    Nullify,
    Cascade
};

// A set of an entity's stored keys: attributes by index and to-one relationships by index
// (at most 64 of each, which the model checks). An object's row may be held in part: the keys
// in its set have their values, the others load when first read.
struct ColumnSet
{
    quint64 attributes = 0;
    quint64 toOne = 0;

    static ColumnSet attribute(int index) { return { quint64(1) << index, 0 }; }
    static ColumnSet relationship(int index) { return { 0, quint64(1) << index }; }
    bool isEmpty() const { return !attributes && !toOne; }
    bool contains(const ColumnSet &o) const
    {
        return !(o.attributes & ~attributes) && !(o.toOne & ~toOne);
    }
    bool hasAttribute(int index) const { return attributes >> index & 1; }
    bool hasRelationship(int index) const { return toOne >> index & 1; }
    // How many values by index hold every key of the set.
    size_t attributeSpan() const { return size_t(std::bit_width(attributes)); }
    size_t relationshipSpan() const { return size_t(std::bit_width(toOne)); }
    ColumnSet operator|(const ColumnSet &o) const
    {
        return { attributes | o.attributes, toOne | o.toOne };
    }
    ColumnSet &operator|=(const ColumnSet &o) { return *this = *this | o; }
    // What this set has that `o` has not.
    ColumnSet minus(const ColumnSet &o) const
    {
        return { attributes & ~o.attributes, toOne & ~o.toOne };
    }
    friend bool operator==(const ColumnSet &a, const ColumnSet &b)
    {
        return a.attributes == b.attributes && a.toOne == b.toOne;
    }
    friend bool operator!=(const ColumnSet &a, const ColumnSet &b) { return !(a == b); }
};

struct AttributeDescription
{
    QString name;
    AttributeType type = AttributeType::String;
    QVariant defaultValue; // invalid: nil
    bool transient = false; // kept in memory only; reset to its default on every fetch
    // Undo and redo leave it alone: a value that stands for something outside the store
    // (a keychain entry), which replaying the bare value would contradict.
    bool undoable = true;
    int index = -1; // position among the entity's attributes
    int column = -1; // result column in a row query; -1 for transient attributes
    // The entity class's `<name>Changed` signal, when it has one and it takes no arguments.
    QMetaMethod notifySignal;
};

struct RelationshipDescription
{
    QString name;
    QString destinationName;
    QString inverseName;
    bool toMany = false;
    bool ordered = false; // to-many only: members keep the order they were added in
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Kept up to date by whoever owns what it is derived from: never recorded for undo, and
    // a merge that changes it overrules no step (set with its inverse).
    bool undoable = true;
    int index = -1; // position among the entity's relationships
    int toManySlot = -1; // to-many: position among the entity's to-many relationships

    // Resolved when the model is finished.
    const EntityDescription *entity = nullptr;
    const EntityDescription *destination = nullptr;
    const RelationshipDescription *inverse = nullptr;
    int column = -1; // to-one: result column of the foreign key in a row query
    // To-one: its column has an index. The side of a one-to-one pair that owns its
    // destination (deletes it in a cascade) has none: the owned side's column, indexed,
    // answers the same look-ups, and each new pair then writes one index entry, not two.
    bool indexed = true;
    QString joinTable; // many-to-many: the table of pairs
    bool joinOwner = false; // many-to-many: the side whose rows are the table's first column

    bool isManyToMany() const { return toMany && inverse && inverse->toMany; }
    QString columnName() const { return QStringLiteral("r_") + name; }
};

// An entity's key names and their indexes. Every property read looks its key up here, so it
// is a small open table whose hash takes a few characters of the name, not all of them: the
// names of one entity are few, and a clash only costs a second comparison.
class KeyTable
{
public:
    void insert(const QString &key, int value)
    {
        if (2 * (m_count + 1) > qsizetype(m_slots.size()))
            grow();
        place(key, value);
    }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    int value(QStringView key, int missing) const
    {
        const Slot *s = find(key);
        return s ? s->value : missing;
    }

private:
    struct Slot
    {
        QString key;
        int value = 0;
        bool used = false;
    };
    static size_t hash(QStringView key)
    {
        const size_t n = size_t(key.size());
        if (n == 0)
            return 0;
        const char16_t *c = key.utf16();
        return (n * 0x9e3779b1u) ^ (size_t(c[0]) * 0x85ebca77u) ^ (size_t(c[n / 2]) * 0xc2b2ae3du)
            ^ (size_t(c[n - 1]) * 0x27d4eb2fu);
    }
    const Slot *find(QStringView key) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (!s.used)
                return nullptr;
            if (s.key.size() == key.size()
                && (key.isEmpty()
                    || std::memcmp(s.key.constData(), key.data(), size_t(key.size()) * 2) == 0))
                return &s;
        }
    }
    void place(const QString &key, int value)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash(key) & mask;
        while (m_slots[i].used && m_slots[i].key != key)
            i = (i + 1) & mask;
        if (!m_slots[i].used) {
            m_slots[i].key = key;
            m_slots[i].used = true;
            ++m_count;
        }
        m_slots[i].value = value;
    }
    void grow()
    {
        std::vector<Slot> old
            = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(16, 2 * m_slots.size())));
        m_count = 0;
        for (const Slot &s : old)
            if (s.used)
                place(s.key, s.value);
    }

    std::vector<Slot> m_slots; // a power of two, at most half of them taken
    qsizetype m_count = 0;
};

// One entity of the model: its attributes, relationships and the class that stands for it.
// Entity name and class name are the same.
struct EntityDescription
{
    using Factory = std::function<ManagedObject *()>;

    QString name;
    int index = -1;
    Factory factory;
    const QMetaObject *metaObject = nullptr; // the class's, for property change signals
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;
    const ManagedObjectModel *model = nullptr;
    // Set when the model is finished: an object keeps a member list for each to-many
    // relationship of its entity, none for the to-one ones.
    int toManyCount = 0;
    // The attributes' default values by index: a new object's values start as a copy.
    std::vector<QVariant> defaultValues;
    // Every attribute and every to-one relationship: a whole row.
    ColumnSet allColumns;
    // The transient attributes, which never come from a row (they start at their defaults).
    ColumnSet transientColumns;

    // Key lookup: attribute index >= 0, relationship index encoded as -(index + 1).
    KeyTable keys;

    const AttributeDescription *attribute(const QString &key) const
    {
        const int k = keys.value(key, INT_MIN);
        return k >= 0 ? &attributes[size_t(k)] : nullptr;
    }
    const RelationshipDescription *relationship(const QString &key) const
    {
        const int k = keys.value(key, 0);
        return k < 0 && k != INT_MIN ? &relationships[size_t(-k - 1)] : nullptr;
    }
    bool hasKey(const QString &key) const { return keys.contains(key); }
    QString tableName() const { return QStringLiteral("e_") + name; }
};
static_assert(alignof(EntityDescription) > 1, "an object ID keeps a flag in the lowest bit");

} // namespace platform::store
