/*
 * Implements the per-object half of the store: reading and writing values by key, keeping both
 * sides of every relationship in step, and recording changes for undo, saving and observers. Reads
 * first call ensureKeys, ensureLoaded or ensureToMany, which ask the owning context to fill in
 * column values or member lists this object does not hold yet. Writes follow one path: coerce the
 * value, skip it if nothing changes, record the old value with the context's undo manager, store
 * it, then call markChanged and emitChange. Relationship setters also change the inverse side on
 * the other object in the same call, so both objects agree before either is saved.
 */
#include "platform/store/ManagedObject.h"

#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/UndoManager.h"

#include <algorithm>

namespace platform::store {

namespace {

// Where the changes made to an object are recorded; null when nowhere.
UndoManager *undoOf(const ManagedObject *object)
{
    // Null when the object has no context or the context has no undo manager, so every write has
    // to tolerate no recording.
    const ManagedObjectContext *context = object->managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

// An invalid variant and a variant holding a null value both count as nil, so they compare equal
// in sameValue.
bool isNil(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Turns any incoming value into the attribute's stored type, and nil into an invalid QVariant. For
// example, QVariant("42") for an Integer attribute becomes the qint64 42. For a Boolean attribute,
// any value goes through toBool.
QVariant coerce(const QVariant &v, AttributeType type)
{
    if (isNil(v))
        return {};
    switch (type) {
    case AttributeType::Integer:
        return v.toLongLong();
    case AttributeType::Double:
        return v.toDouble();
    case AttributeType::Boolean:
        return v.toBool();
    // A null QString, QByteArray or QDateTime is how C++ callers say nil. A value of the
    // attribute's own type is kept as it is (no converted copy).
    case AttributeType::String: {
        if (v.metaType() == QMetaType::fromType<QString>())
            return static_cast<const QString *>(v.constData())->isNull() ? QVariant() : v;
        QString s = v.toString();
        return s.isNull() ? QVariant() : QVariant(std::move(s));
    }
    // A date that does not convert to a valid QDateTime is stored as nil, never as an invalid
    // date.
    case AttributeType::Date: {
        QDateTime d = v.toDateTime();
        return d.isValid() ? QVariant(std::move(d)) : QVariant();
    }
    case AttributeType::Binary: {
        if (v.metaType() == QMetaType::fromType<QByteArray>())
            return static_cast<const QByteArray *>(v.constData())->isNull() ? QVariant() : v;
        QByteArray b = v.toByteArray();
        return b.isNull() ? QVariant() : QVariant(std::move(b));
    }
    }
    // Reached only for a type value outside the enum. The input comes back unchanged.
    return v;
}

// Two nils are the same, and a nil and a non-nil value differ. Anything else uses QVariant
// equality. setAttribute uses this to drop writes that change nothing, so those writes leave no
// undo step, change mark or signal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNil(a) || isNil(b))
        return isNil(a) == isNil(b);
    return a == b;
}

// A QObject that is not a ManagedObject becomes null through qobject_cast.
ManagedObject *objectFromVariant(const QVariant &v)
{
    if (isNil(v))
        return nullptr;
    return qobject_cast<ManagedObject *>(v.value<QObject *>());
}

// A variant already holding exactly QList<ManagedObject *> is returned as it is. Any other variant
// is read as a list, and nil and non-ManagedObject items are dropped.
QList<ManagedObject *> objectsFromVariant(const QVariant &v)
{
    if (v.canConvert<QList<ManagedObject *>>()
        && v.metaType() == QMetaType::fromType<QList<ManagedObject *>>())
        return v.value<QList<ManagedObject *>>();
    QList<ManagedObject *> out;
    for (const QVariant &item : v.toList())
        if (ManagedObject *o = objectFromVariant(item))
            out << o;
    return out;
}

// Unordered to-many lists are kept sorted by row, and lower_bound and binary_search in this file
// use this ordering.
bool rowLess(const ObjectID &a, const ObjectID &b)
{
    return a.row() < b.row();
}

} // namespace

ManagedObject::ManagedObject() = default;

ManagedObject::~ManagedObject() = default;

QString ManagedObject::entityName() const
{
    return m_entity ? m_entity->name : QString();
}

// m_changed holds the attributes first, then the relationships offset by the attribute count. With
// 3 attributes, relationship 1 sits at slot 4. The vector stays empty until markChanged sizes it,
// so a new object reports no changed keys.
QStringList ManagedObject::changedKeys() const
{
    QStringList keys;
    if (!m_entity)
        return keys;
    for (size_t k = 0; k < m_changed.size(); ++k) {
        if (!m_changed[k])
            continue;
        keys << (k < m_entity->attributes.size()
                ? m_entity->attributes[k].name
                : m_entity->relationships[k - m_entity->attributes.size()].name);
    }
    return keys;
}

// An object with no context stays a fault, and its reads see whatever it already holds.
void ManagedObject::ensureLoaded() const
{
    if (m_fault && m_context)
        m_context->fulfillFault(const_cast<ManagedObject *>(this));
}

// Asks the context to load the columns only when the object is a fault or lacks at least one of
// the requested keys. Which columns actually load is up to the context.
void ManagedObject::ensureKeys(const ColumnSet &keys) const
{
    if ((m_fault || !m_columns.contains(keys)) && m_context)
        m_context->loadColumns(const_cast<ManagedObject *>(this), keys);
}

// Asks for every attribute and to-one column. markChanged calls this, so an updated object holds
// its whole row, not only the columns read so far.
void ManagedObject::ensureComplete() const
{
    if ((m_fault || !m_columns.contains(m_entity->allColumns)) && m_context)
        m_context->completeObjects({ const_cast<ManagedObject *>(this) });
}

// Fulfils the fault before the member list is read, and loads the list only while its slot is not
// yet marked as loaded.
void ManagedObject::ensureToMany(const RelationshipDescription &r) const
{
    ensureLoaded();
    if (!m_toMany[size_t(r.toManySlot)].loaded && m_context)
        m_context->loadToMany(const_cast<ManagedObject *>(this), r);
}

// A relationship's slot in m_changed. With 3 attributes, relationship index 2 maps to 5.
int ManagedObject::keyIndex(const RelationshipDescription &r) const
{
    return int(m_entity->attributes.size()) + r.index;
}

// The context's change count rises for every change, even on inserted or deleted objects.
// Changed-key bits and objectDidChange apply only to a live object that is neither inserted nor
// deleted. objectDidChange is called only while m_updated is still false.
void ManagedObject::markChanged(int keyIndex)
{
    if (m_context)
        ++m_context->m_changeCount; // new objects too, which record no changed keys
    if (m_deleted || !m_context || m_inserted)
        return;
    ensureComplete();
    if (m_changed.empty())
        m_changed.resize(m_entity->attributes.size() + m_entity->relationships.size());
    m_changed[size_t(keyIndex)] = true;
    if (!m_updated) {
        m_updated = true;
        m_context->objectDidChange(this);
    }
}

// Relationships pass -1 as attributeIndex, so they emit only valueChanged and never a per-property
// notify signal.
void ManagedObject::emitChange(const QString &key, int attributeIndex)
{
    // Most objects have no receivers (rows being filled by a scan, say); asking first is much
    // cheaper than an emission through the meta-object system, and an object that was never
    // connected to needs no asking at all.
    if (!m_hasReceivers.load(std::memory_order_relaxed))
        return;
    // Looked up once, on first use, and then shared by every object.
    static const QMetaMethod valueChangedSignal
        = QMetaMethod::fromSignal(&ManagedObject::valueChanged);
    if (isSignalConnected(valueChangedSignal))
        emit valueChanged(key);
    if (attributeIndex >= 0) {
        const QMetaMethod &signal = m_entity->attributes[size_t(attributeIndex)].notifySignal;
        if (signal.isValid() && isSignalConnected(signal))
            signal.invoke(this, Qt::DirectConnection);
    }
}

// INT_MIN marks an unknown key, which is logged. A value of zero or more is an attribute index. A
// negative value encodes a relationship, for example -3 is relationship 2. Relationships return
// the object or the object list.
QVariant ManagedObject::value(const QString &key) const
{
    if (!m_entity)
        return {};
    const int k = m_entity->keys.value(key, INT_MIN);
    if (k == INT_MIN) {
        qCWarning(lcStore) << m_entity->name << "has no key" << key;
        return {};
    }
    if (k >= 0) {
        ensureKeys(ColumnSet::attribute(k));
        return m_attributes[size_t(k)];
    }
    const RelationshipDescription &r = m_entity->relationships[size_t(-k - 1)];
    if (!r.toMany)
        return QVariant::fromValue(toOne(r.name));
    return QVariant::fromValue(toMany(r.name));
}

// Uses -1 as the missing value, so both unknown keys and relationship keys (which are negative)
// give null. It also gives null for an object with no entity.
const QVariant *ManagedObject::attributeValue(const QString &key) const
{
    const int k = m_entity ? m_entity->keys.value(key, -1) : -1;
    if (k < 0)
        return nullptr;
    ensureKeys(ColumnSet::attribute(k));
    return &m_attributes[size_t(k)];
}

QString ManagedObject::stringValue(const QString &key) const
{
    return typedValue<QString>(key, [](const QVariant &v) { return v.toString(); });
}

qint64 ManagedObject::integerValue(const QString &key) const
{
    return typedValue<qint64>(key, [](const QVariant &v) { return v.toLongLong(); });
}

double ManagedObject::doubleValue(const QString &key) const
{
    return typedValue<double>(key, [](const QVariant &v) { return v.toDouble(); });
}

bool ManagedObject::boolValue(const QString &key) const
{
    return typedValue<bool>(key, [](const QVariant &v) { return v.toBool(); });
}

QDateTime ManagedObject::dateValue(const QString &key) const
{
    return typedValue<QDateTime>(key, [](const QVariant &v) { return v.toDateTime(); });
}

QByteArray ManagedObject::dataValue(const QString &key) const
{
    return typedValue<QByteArray>(key, [](const QVariant &v) { return v.toByteArray(); });
}

// Attributes go through the non-silent path. A to-many key replaces the whole member list through
// setToMany. Unknown keys are logged and ignored.
void ManagedObject::setValue(const QString &key, const QVariant &v)
{
    if (!m_entity)
        return;
    if (const AttributeDescription *a = m_entity->attribute(key)) {
        setAttribute(*a, v, false);
        return;
    }
    const RelationshipDescription *r = m_entity->relationship(key);
    if (!r) {
        qCWarning(lcStore) << m_entity->name << "has no key" << key;
        return;
    }
    if (r->toMany)
        setToMany(*r, objectsFromVariant(v));
    else
        setToOne(*r, objectFromVariant(v));
}

// Walks to-one steps one object at a time, and returns an invalid value at a missing relationship
// or a null destination. At a to-many step it evaluates the rest of the path on each member and
// flattens nested lists. So "interfaces.ipAddress" over two interfaces gives a list of two values.
QVariant ManagedObject::valueForKeyPath(const QString &keyPath) const
{
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    const ManagedObject *o = this;
    for (int i = 0; i < steps.size() - 1; ++i) {
        const RelationshipDescription *r = o->m_entity->relationship(steps[i]);
        if (!r)
            return {};
        if (r->toMany) {
            const QString rest = steps.mid(i + 1).join(QLatin1Char('.'));
            QVariantList values;
            for (const ManagedObject *m : o->toMany(r->name)) {
                const QVariant v = m->valueForKeyPath(rest);
                if (v.typeId() == QMetaType::QVariantList)
                    values += v.toList();
                else
                    values << v;
            }
            return values;
        }
        o = o->toOne(r->name);
        if (!o)
            return {};
    }
    return o->value(steps.last());
}

// Only to-one steps are followed. It returns false at a to-many step, a missing step, a null
// destination, or an unknown last key. It returns true even when the value was already equal.
bool ManagedObject::setValueForKeyPath(const QString &keyPath, const QVariant &v)
{
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    ManagedObject *o = this;
    for (int i = 0; i < steps.size() - 1; ++i) {
        const RelationshipDescription *r = o->m_entity->relationship(steps[i]);
        if (!r || r->toMany)
            return false;
        o = o->toOne(r->name);
        if (!o)
            return false;
    }
    if (!o->m_entity->hasKey(steps.last()))
        return false;
    o->setValue(steps.last(), v);
    return true;
}

// Reads exactly as value() does, loading included.
QVariant ManagedObject::primitiveValue(const QString &key) const
{
    return value(key);
}

// Silent: the coerced value is stored without an undo step, a change mark or a signal.
// Relationships are refused with a warning.
void ManagedObject::setPrimitiveValue(const QString &key, const QVariant &v)
{
    if (const AttributeDescription *a = m_entity ? m_entity->attribute(key) : nullptr)
        setAttribute(*a, v, true);
    else
        qCWarning(lcStore) << "setPrimitiveValue takes attributes only:" << key;
}

// Loads the column first, so the comparison and the recorded old value are the real stored value,
// not an unloaded slot. A transient attribute is never recorded or marked but still signals. A
// non-undoable attribute is marked changed without an undo step.
void ManagedObject::setAttribute(const AttributeDescription &a, const QVariant &v, bool silent)
{
    ensureKeys(ColumnSet::attribute(a.index));
    QVariant value = coerce(v, a.type);
    QVariant &slot = m_attributes[size_t(a.index)];
    if (sameValue(slot, value))
        return;
    if (!silent && !a.transient && a.undoable)
        if (UndoManager *undo = undoOf(this))
            undo->record({ UndoManager::Change::Kind::Attribute, this, a.name, slot });
    slot = std::move(value);
    if (silent)
        return;
    if (!a.transient)
        markChanged(a.index);
    emitChange(a.name, a.index);
}

// Both objects need the same context, and it must not be null. Anything else is logged and
// refused.
bool ManagedObject::sameContext(const ManagedObject *other, const QString &key) const
{
    if (other->m_context == m_context && m_context)
        return true;
    qCWarning(lcStore) << "cannot relate objects of different contexts:" << entityName() << key;
    return false;
}

// A destination already registered in the context is returned straight away. registerToOneSiblings
// runs only on a miss and only while the context reports batch loading, before objectWithID.
ManagedObject *ManagedObject::toOne(const QString &key) const
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-one" << key;
        return nullptr;
    }
    ensureKeys(ColumnSet::relationship(r->index));
    const ObjectID id = m_toOne[size_t(r->index)];
    if (id.isNull() || !m_context)
        return nullptr;
    if (ManagedObject *known = m_context->registeredObject(id))
        return known;
    if (m_context->batchLoading())
        m_context->registerToOneSiblings(this, *r);
    return m_context->objectWithID(id);
}

// Returns null for a wrong key or a missing context. Otherwise it returns a pointer to the
// object's own loaded list, not a copy.
const QList<ObjectID> *ManagedObject::memberIDs(const QString &key) const
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-many" << key;
        return nullptr;
    }
    if (!m_context)
        return nullptr;
    ensureToMany(*r);
    return &m_toMany[size_t(r->toManySlot)].ids;
}

QList<ObjectID> ManagedObject::toManyIDs(const QString &key) const
{
    const QList<ObjectID> *ids = memberIDs(key);
    return ids ? *ids : QList<ObjectID>();
}

ObjectID ManagedObject::firstToManyID(const QString &key) const
{
    const QList<ObjectID> *ids = memberIDs(key);
    return ids && !ids->isEmpty() ? ids->first() : ObjectID();
}

ManagedObject *ManagedObject::memberWithID(const ObjectID &id) const
{
    return m_context ? m_context->objectWithID(id) : nullptr;
}

// One entry per member ID, in list order, each resolved through the context.
QList<ManagedObject *> ManagedObject::toMany(const QString &key) const
{
    const QList<ObjectID> ids = toManyIDs(key);
    QList<ManagedObject *> out;
    out.reserve(ids.size());
    for (const ObjectID &id : ids)
        out << memberWithID(id);
    return out;
}

qsizetype ManagedObject::toManyCount(const QString &key) const
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany || !m_context)
        return 0;
    ensureToMany(*r);
    return m_toMany[size_t(r->toManySlot)].ids.size();
}

// Ordered lists are searched linearly. Unordered lists are sorted by row, so a binary search is
// enough.
bool ManagedObject::toManyContains(const QString &key, const ManagedObject *member) const
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany || !member || !m_context)
        return false;
    ensureToMany(*r);
    const QList<ObjectID> &ids = m_toMany[size_t(r->toManySlot)].ids;
    const ObjectID id = member->objectID();
    if (r->ordered)
        return ids.contains(id);
    return std::binary_search(ids.begin(), ids.end(), id, rowLess);
}

void ManagedObject::setToOne(const QString &key, ManagedObject *destination)
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-one" << key;
        return;
    }
    setToOne(*r, destination);
}

void ManagedObject::addToMany(const QString &key, ManagedObject *member)
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-many" << key;
        return;
    }
    addToMany(*r, member);
}

void ManagedObject::removeFromMany(const QString &key, ManagedObject *member)
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-many" << key;
        return;
    }
    removeFromMany(*r, member);
}

void ManagedObject::setToMany(const QString &key, const QList<ManagedObject *> &members)
{
    const RelationshipDescription *r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r || !r->toMany) {
        qCWarning(lcStore) << entityName() << "has no to-many" << key;
        return;
    }
    setToMany(*r, members);
}

// Sets only this side: no inverse, undo or change mark. The key joins m_columns, so a later
// ensureKeys does not reload over it.
void ManagedObject::rawSetToOne(const RelationshipDescription &r, const ObjectID &id)
{
    m_toOne[size_t(r.index)] = id;
    m_columns |= ColumnSet::relationship(r.index);
}

// Returns false for a member already present. In an unordered list, rows [2,5,9] plus row 7 gives
// [2,5,7,9] through lower_bound, and adding row 5 again returns false.
bool ManagedObject::rawInsertMember(const RelationshipDescription &r, const ObjectID &id)
{
    QList<ObjectID> &ids = m_toMany[size_t(r.toManySlot)].ids;
    if (r.ordered) {
        if (ids.contains(id))
            return false;
        ids.append(id);
        return true;
    }
    // New objects get rising rows, so appending is the common case.
    if (ids.isEmpty() || ids.last().row() < id.row()) {
        ids.append(id);
        return true;
    }
    const auto it = std::lower_bound(ids.begin(), ids.end(), id, rowLess);
    if (it != ids.end() && *it == id)
        return false;
    ids.insert(it, id);
    return true;
}

// Returns false when the ID is not in the list. Unordered lists find it by row search.
bool ManagedObject::rawRemoveMember(const RelationshipDescription &r, const ObjectID &id)
{
    QList<ObjectID> &ids = m_toMany[size_t(r.toManySlot)].ids;
    if (r.ordered)
        return ids.removeOne(id);
    const auto it = std::lower_bound(ids.begin(), ids.end(), id, rowLess);
    if (it == ids.end() || *it != id)
        return false;
    ids.erase(it);
    return true;
}

// Pending many-to-many pairs are kept only on the joinOwner side, so the other side forwards the
// note with the inverse relationship. An add followed by a remove of the same pair cancels out: X
// is taken out of the added set and never reaches the removed set.
void ManagedObject::noteJoinChange(
    const RelationshipDescription &r, const ObjectID &other, bool added)
{
    if (!r.joinOwner) {
        if (ManagedObject *owner = m_context->objectWithID(other))
            owner->noteJoinChange(*r.inverse, objectID(), added);
        return;
    }
    if (!m_joinChanges)
        m_joinChanges = std::make_unique<JoinChanges>();
    QSet<ObjectID> &same = added ? m_joinChanges->added[r.index] : m_joinChanges->removed[r.index];
    QSet<ObjectID> &opposite
        = added ? m_joinChanges->removed[r.index] : m_joinChanges->added[r.index];
    if (!opposite.remove(other))
        same.insert(other);
}

// Order of work: check the context and entity, load the current key, and stop if nothing changes.
// Then the old destination drops this object from its inverse, the new destination takes it in,
// the undo step is recorded, and this side is set.
void ManagedObject::setToOne(const RelationshipDescription &r, ManagedObject *dest)
{
    if (!m_context || (dest && !sameContext(dest, r.name)))
        return;
    if (dest && dest->m_entity != r.destination) {
        qCWarning(lcStore) << entityName() << r.name << "takes" << r.destinationName << "not"
                           << dest->entityName();
        return;
    }
    ensureKeys(ColumnSet::relationship(r.index));
    const ObjectID self = objectID();
    const ObjectID newId = dest ? dest->objectID() : ObjectID();
    const ObjectID oldId = m_toOne[size_t(r.index)];
    // Setting the same destination again records and signals nothing.
    if (oldId == newId)
        return;
    const RelationshipDescription &inv = *r.inverse;
    if (!oldId.isNull()) {
        ManagedObject *old = m_context->objectWithID(oldId);
        if (inv.toMany) {
            old->ensureToMany(inv);
            // An object being deleted is already hidden from a list read only now, yet the
            // owner still loses it: its save must say so, or contexts showing that list keep
            // listing the deleted object.
            if (old->rawRemoveMember(inv, self) || m_deleted) {
                old->markChanged(old->keyIndex(inv));
                old->emitChange(inv.name, -1);
            }
        } else {
            // A one-to-one inverse is cleared only while it still points back at this object.
            old->ensureKeys(ColumnSet::relationship(inv.index));
            if (old->m_toOne[size_t(inv.index)] == self) {
                old->rawSetToOne(inv, {});
                old->markChanged(old->keyIndex(inv));
                old->emitChange(inv.name, -1);
            }
        }
    }
    if (dest) {
        if (inv.toMany) {
            dest->ensureToMany(inv);
            if (dest->rawInsertMember(inv, self)) {
                dest->markChanged(dest->keyIndex(inv));
                dest->emitChange(inv.name, -1);
            }
        } else {
            dest->ensureKeys(ColumnSet::relationship(inv.index));
            const ObjectID previous = dest->m_toOne[size_t(inv.index)];
            // The former partner loses its link only if its own side still points at dest, and
            // that loss is recorded as a separate undo step on the partner.
            if (!previous.isNull() && previous != self) {
                // One-to-one: the destination leaves its former partner.
                ManagedObject *other = m_context->objectWithID(previous);
                other->ensureKeys(ColumnSet::relationship(r.index));
                if (other->m_toOne[size_t(r.index)] == newId) {
                    if (UndoManager *undo = r.undoable ? undoOf(this) : nullptr)
                        undo->record({ UndoManager::Change::Kind::ToOne, other, r.name, {}, dest });
                    other->rawSetToOne(r, {});
                    other->markChanged(other->keyIndex(r));
                    other->emitChange(r.name, -1);
                }
            }
            dest->rawSetToOne(inv, self);
            dest->markChanged(dest->keyIndex(inv));
            dest->emitChange(inv.name, -1);
        }
    }
    // Recorded with both the old and the new destination, after the inverse side has been updated.
    if (UndoManager *undo = r.undoable ? undoOf(this) : nullptr)
        undo->record({ UndoManager::Change::Kind::ToOne, this, r.name, {},
            oldId.isNull() ? nullptr : m_context->objectWithID(oldId), dest });
    rawSetToOne(r, newId);
    markChanged(keyIndex(r));
    emitChange(r.name, -1);
}

// A to-one inverse makes this one-to-many, so the change goes through the member's setToOne, which
// also removes the member from its previous owner. Many-to-many changes both lists, notes the join
// change, and marks and signals both objects.
void ManagedObject::addToMany(const RelationshipDescription &r, ManagedObject *member)
{
    if (!member || !m_context || !sameContext(member, r.name))
        return;
    if (member->m_entity != r.destination) {
        qCWarning(lcStore) << entityName() << r.name << "takes" << r.destinationName << "not"
                           << member->entityName();
        return;
    }
    const RelationshipDescription &inv = *r.inverse;
    if (!inv.toMany) {
        member->setToOne(inv, this);
        return;
    }
    ensureToMany(r);
    member->ensureToMany(inv);
    // A member already present stops here, after both lists are loaded, with nothing recorded.
    if (!rawInsertMember(r, member->objectID()))
        return;
    member->rawInsertMember(inv, objectID());
    noteJoinChange(r, member->objectID(), true);
    if (UndoManager *undo = r.undoable ? undoOf(this) : nullptr)
        undo->record({ UndoManager::Change::Kind::Member, this, r.name, {}, {}, member, true });
    markChanged(keyIndex(r));
    member->markChanged(member->keyIndex(inv));
    emitChange(r.name, -1);
    member->emitChange(inv.name, -1);
}

void ManagedObject::removeFromMany(const RelationshipDescription &r, ManagedObject *member)
{
    if (!member || !m_context || !sameContext(member, r.name))
        return;
    const RelationshipDescription &inv = *r.inverse;
    // With a to-one inverse, the member is detached only when it currently points at this object.
    // Otherwise the call does nothing.
    if (!inv.toMany) {
        member->ensureKeys(ColumnSet::relationship(inv.index));
        if (member->m_toOne[size_t(inv.index)] == objectID())
            member->setToOne(inv, nullptr);
        return;
    }
    ensureToMany(r);
    member->ensureToMany(inv);
    if (!rawRemoveMember(r, member->objectID()))
        return;
    member->rawRemoveMember(inv, objectID());
    noteJoinChange(r, member->objectID(), false);
    if (UndoManager *undo = r.undoable ? undoOf(this) : nullptr)
        undo->record({ UndoManager::Change::Kind::Member, this, r.name, {}, {}, member, false });
    markChanged(keyIndex(r));
    member->markChanged(member->keyIndex(inv));
    emitChange(r.name, -1);
    member->emitChange(inv.name, -1);
}

// Removes current members not in the list, then adds each given member, and addToMany skips nulls
// and members already present. For an ordered list, current [A,B] with members [B,A] makes no adds
// or removes, then records the old order [A,B] and stores [B,A].
void ManagedObject::setToMany(
    const RelationshipDescription &r, const QList<ManagedObject *> &members)
{
    if (!m_context)
        return;
    const QList<ManagedObject *> current = toMany(r.name);
    for (ManagedObject *o : current)
        if (!members.contains(o))
            removeFromMany(r, o);
    for (ManagedObject *o : members)
        addToMany(r, o);
    if (r.ordered) {
        // Members keep the order given.
        QList<ObjectID> order;
        for (ManagedObject *o : members)
            if (o && !order.contains(o->objectID()))
                order << o->objectID();
        QList<ObjectID> &ids = m_toMany[size_t(r.toManySlot)].ids;
        // The reorder applies only when the sizes agree. If an add was refused, for example for a
        // wrong entity, the order the adds produced is kept.
        if (ids != order && ids.size() == order.size()) {
            if (UndoManager *undo = r.undoable ? undoOf(this) : nullptr) {
                UndoManager::Change change { UndoManager::Change::Kind::Order, this, r.name };
                for (const ObjectID &id : std::as_const(ids))
                    change.order << m_context->objectWithID(id);
                undo->record(std::move(change));
            }
            ids = order;
            markChanged(keyIndex(r));
            emitChange(r.name, -1);
        }
    }
}

// One cache covers the whole recursive copy, so each source object is cloned at most once.
ManagedObject *ManagedObject::cloneInContext(
    ManagedObjectContext *target, const QStringList &exclude) const
{
    QHash<ObjectID, ManagedObject *> cache;
    return cloneInContext(target, &cache, exclude);
}

// Attributes and relationships are matched by name and must exist on both entities. Values go
// through the normal setters, so the target records undo steps and change marks. Excluded names
// cover both entities and keys.
ManagedObject *ManagedObject::cloneInContext(ManagedObjectContext *target,
    QHash<ObjectID, ManagedObject *> *cache, const QStringList &exclude) const
{
    if (!target || !m_entity || exclude.contains(m_entity->name))
        return nullptr;
    if (ManagedObject *done = cache->value(objectID()))
        return done;
    ManagedObject *clone = target->insertNewObject(m_entity->name);
    if (!clone)
        return nullptr;
    // Recorded before anything is copied, so a cycle back to this object ends here.
    cache->insert(objectID(), clone);
    const EntityDescription *targetEntity = clone->entity();
    for (const AttributeDescription &a : targetEntity->attributes)
        if (!exclude.contains(a.name) && m_entity->attribute(a.name))
            clone->setValue(a.name, value(a.name));
    for (const RelationshipDescription &r : targetEntity->relationships) {
        if (exclude.contains(r.name) || !m_entity->relationship(r.name))
            continue;
        if (!r.toMany) {
            if (const ManagedObject *d = toOne(r.name))
                if (ManagedObject *c = d->cloneInContext(target, cache, exclude))
                    clone->setToOne(r.name, c);
            continue;
        }
        for (const ManagedObject *m : toMany(r.name))
            if (ManagedObject *c = m->cloneInContext(target, cache, exclude))
                clone->addToMany(r.name, c);
    }
    return clone;
}

// Any connection to any signal sets the flag, and nothing in this file clears it again.
void ManagedObject::connectNotify(const QMetaMethod &signal)
{
    Q_UNUSED(signal);
    m_hasReceivers.store(true, std::memory_order_relaxed);
}

// Empty default hooks.
void ManagedObject::awakeFromInsert() { }

void ManagedObject::awakeFromFetch() { }

void ManagedObject::prepareForDeletion() { }

void ManagedObject::didTurnIntoFault() { }

} // namespace platform::store
