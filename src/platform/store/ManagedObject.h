#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"

#include <atomic>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>

namespace platform::store {

class ManagedObjectContext;

// One object of the store, living in exactly one context and used only on that context's
// thread. Entity classes derive from it and expose their attributes as Q_PROPERTYs whose
// getters and setters go through value()/setValue(); the store keeps the values (classes hold
// no storage of their own for modelled properties).
//
// Values: an attribute is an invalid QVariant when nil, otherwise qlonglong (Integer), double,
// bool, QString, QDateTime or QByteArray. A to-one relationship is a ManagedObject* (nullptr
// when empty), a to-many one a QList<ManagedObject*>: unordered sets come in row order (the
// oldest row first), ordered ones in their own order.
//
// Setting one side of a relationship updates the inverse side. Every change emits
// valueChanged(key) and the property's own NOTIFY signal, and marks the object as updated
// for the next save; setPrimitiveValue() changes a value silently (for caches derived from
// other values, which are recomputed when missing).
class ManagedObject : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ManagedObject)

public:
    ManagedObject();
    ~ManagedObject() override;

    const EntityDescription *entity() const { return m_entity; }
    QString entityName() const;
    // Null once the object was deleted and that deletion saved, or its context was reset.
    ManagedObjectContext *managedObjectContext() const { return m_context; }
    ObjectID objectID() const { return ObjectID(m_entity, m_row, m_temporary); }

    bool isFault() const { return m_fault; }
    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return m_updated; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_updated || m_deleted; }
    // Keys changed since the last save (or fetch).
    QStringList changedKeys() const;

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    // Through to-one relationships ("macAddress.addressString"); a to-many step yields a
    // QVariantList of the values reached through each member; nil when a step is empty.
    QVariant valueForKeyPath(const QString &keyPath) const;
    bool setValueForKeyPath(const QString &keyPath, const QVariant &value);

    // Without change signals and without marking the object changed.
    QVariant primitiveValue(const QString &key) const;
    void setPrimitiveValue(const QString &key, const QVariant &value);

    ManagedObject *toOne(const QString &key) const;
    void setToOne(const QString &key, ManagedObject *destination);
    QList<ManagedObject *> toMany(const QString &key) const;
    qsizetype toManyCount(const QString &key) const;
    bool toManyContains(const QString &key, const ManagedObject *member) const;
    void addToMany(const QString &key, ManagedObject *member);
    void removeFromMany(const QString &key, ManagedObject *member);
    void setToMany(const QString &key, const QList<ManagedObject *> &members);

    template<class T> T *toOneAs(const QString &key) const { return static_cast<T *>(toOne(key)); }
    template<class T> QList<T *> toManyAs(const QString &key) const
    {
        const QList<ObjectID> ids = toManyIDs(key);
        QList<T *> out;
        out.reserve(ids.size());
        for (const ObjectID &id : ids)
            out << static_cast<T *>(memberWithID(id));
        return out;
    }
    // The first member of a to-many relationship (nil when empty), without the whole list.
    template<class T> T *firstOfToManyAs(const QString &key) const
    {
        const ObjectID id = firstToManyID(key);
        return id.isNull() ? nullptr : static_cast<T *>(memberWithID(id));
    }

    // Deep copy into another context, driven by the model: attributes by key, to-one and
    // to-many destinations cloned the same way. `exclude` names entities, attributes and
    // relationships to leave out (an excluded entity is not cloned at all). Each source object
    // is cloned once (the cache maps source IDs to clones), so cycles end. Nil when the target
    // is null or this object's entity is excluded.
    ManagedObject *cloneInContext(ManagedObjectContext *target, const QStringList &exclude) const;
    ManagedObject *cloneInContext(ManagedObjectContext *target,
        QHash<ObjectID, ManagedObject *> *cache, const QStringList &exclude) const;

signals:
    void valueChanged(const QString &key);

protected:
    // Hooks for entity classes; the base versions do nothing.
    virtual void awakeFromInsert(); // after insertion with default values
    virtual void awakeFromFetch(); // after the stored values were loaded
    virtual void prepareForDeletion(); // before the delete rules run
    virtual void didTurnIntoFault(); // after the values were dropped (refresh, merge)

    // Notes that something listens to this object: until then a change has no one to tell.
    void connectNotify(const QMetaMethod &signal) override;

    // Typed reads for property getters (0 / false / empty when nil).
    // They read the stored value in place: a copy of a variant on the way costs a copy of what
    // it holds.
    QString stringValue(const QString &key) const;
    qint64 integerValue(const QString &key) const;
    double doubleValue(const QString &key) const;
    bool boolValue(const QString &key) const;
    QDateTime dateValue(const QString &key) const;
    QByteArray dataValue(const QString &key) const;

private:
    friend class ManagedObjectContext;

    // toManyAs() builds its list straight from the members' IDs (loaded first; empty when
    // there is no such to-many key or no context).
    QList<ObjectID> toManyIDs(const QString &key) const;
    ObjectID firstToManyID(const QString &key) const; // null when empty
    // The loaded members' IDs, read in place; null without such a key or a context.
    const QList<ObjectID> *memberIDs(const QString &key) const;
    // An attribute's stored value, loaded first; null for any other key.
    const QVariant *attributeValue(const QString &key) const;
    template<class T, class Convert>
    T typedValue(const QString &key, Convert convert) const
    {
        const QVariant *v = attributeValue(key);
        if (!v)
            return convert(value(key)); // a relationship, or no such key (value() warns)
        if (v->metaType() == QMetaType::fromType<T>())
            return *static_cast<const T *>(v->constData());
        return convert(*v);
    }
    ManagedObject *memberWithID(const ObjectID &id) const;

    struct ToMany
    {
        bool loaded = false;
        QList<ObjectID> ids; // row order, or insertion order when ordered
    };
    // Many-to-many changes since the last save, kept on the owning side of the pair.
    struct JoinChanges
    {
        QHash<int, QSet<ObjectID>> added, removed; // relationship index -> members
    };

    // The row, when the object is a fault (with the keys its context reads of the entity).
    void ensureLoaded() const;
    // The values of `keys` the object does not hold yet (its row first, when a fault).
    void ensureKeys(const ColumnSet &keys) const;
    // Every key: an object with unsaved changes holds its whole row.
    void ensureComplete() const;
    void ensureToMany(const RelationshipDescription &r) const;
    int keyIndex(const RelationshipDescription &r) const;
    void markChanged(int keyIndex);
    void emitChange(const QString &key, int attributeIndex);
    void setAttribute(const AttributeDescription &a, const QVariant &value, bool silent);
    void setToOne(const RelationshipDescription &r, ManagedObject *destination);
    void addToMany(const RelationshipDescription &r, ManagedObject *member);
    void removeFromMany(const RelationshipDescription &r, ManagedObject *member);
    void setToMany(const RelationshipDescription &r, const QList<ManagedObject *> &members);
    // One side only; the caller keeps the other side in step.
    void rawSetToOne(const RelationshipDescription &r, const ObjectID &id);
    bool rawInsertMember(const RelationshipDescription &r, const ObjectID &id);
    bool rawRemoveMember(const RelationshipDescription &r, const ObjectID &id);
    void noteJoinChange(const RelationshipDescription &r, const ObjectID &other, bool added);
    bool sameContext(const ManagedObject *other, const QString &key) const;

    ManagedObjectContext *m_context = nullptr;
    const EntityDescription *m_entity = nullptr;
    qint64 m_row = 0;
    bool m_temporary = false;
    bool m_fault = true;
    bool m_inserted = false;
    bool m_updated = false;
    bool m_deleted = false;
    std::vector<QVariant> m_attributes;
    std::vector<ObjectID> m_toOne; // per relationship; unused for to-many
    // The keys whose values are loaded (once not a fault). The vectors above reach as far as
    // the last of them: all the way once the object holds its whole row.
    ColumnSet m_columns;
    std::vector<ToMany> m_toMany; // per to-many relationship (its toManySlot)
    // Per key: attributes, then relationships. Empty until the first change is recorded (most
    // objects are only read, and new ones record none).
    std::vector<bool> m_changed;
    bool keyChanged(size_t keyIndex) const
    {
        return keyIndex < m_changed.size() && m_changed[keyIndex];
    }
    std::unique_ptr<JoinChanges> m_joinChanges;
    // Set on the first connection to any of the object's signals (from any thread).
    std::atomic<bool> m_hasReceivers = false;
};

} // namespace platform::store
