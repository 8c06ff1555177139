/*
 * Builds a store's schema in two phases. entity() and entityWithFactory() append an entity
 * description and return a builder that appends attributes and relationships to it. finish() then
 * resolves the whole model in one pass: it looks up each destination entity and inverse
 * relationship by name, checks that each pair points back, assigns row-query columns and to-many
 * slots, and names a join table for each many-to-many pair. Builders hold references into
 * m_entities, which stay valid because a deque never moves existing elements on emplace_back.
 */
#include "platform/store/ManagedObjectModel.h"

#include "platform/store/ManagedObject.h"

#include <QMetaProperty>

namespace platform::store {

ManagedObjectModel::ManagedObjectModel(int version)
    : m_version(version)
{ }

ManagedObjectModel::~ManagedObjectModel() = default;

ManagedObjectModel::EntityBuilder ManagedObjectModel::entity(const QString &name)
{
    // Plain entities use ManagedObject's own meta-object, so finish() can bind only change signals
    // that ManagedObject itself declares under an attribute's name.
    return entityWithFactory(
        name, [] { return new ManagedObject; }, &ManagedObject::staticMetaObject);
}

ManagedObjectModel::EntityBuilder ManagedObjectModel::entityWithFactory(
    const QString &name, EntityDescription::Factory factory, const QMetaObject *metaObject)
{
    Q_ASSERT(!m_finished);
    Q_ASSERT(!m_byName.contains(name));
    EntityDescription &e = m_entities.emplace_back();
    e.name = name;
    // The index equals the entry's position in m_entities, which is what entityNamed() and
    // entityAt() rely on.
    e.index = int(m_entities.size()) - 1;
    e.factory = std::move(factory);
    e.metaObject = metaObject;
    e.model = this;
    m_byName.insert(name, e.index);
    // The builder keeps a reference to e; further emplace_back calls on the deque leave it valid.
    return EntityBuilder(e);
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::attribute(
    const QString &name, AttributeType type, const QVariant &defaultValue)
{
    Q_ASSERT(!m_entity.keys.contains(name));
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.defaultValue = defaultValue;
    // Attributes are keyed by their non-negative index, while relationships use -index-1
    // (relationship 0 gives -1, relationship 2 gives -3), so one hash gives both the kind and the
    // position of any name.
    a.index = int(m_entity.attributes.size());
    m_entity.keys.insert(name, a.index);
    m_entity.attributes.push_back(std::move(a));
    // This tells notUndoable() which list's last entry to mark.
    m_lastIsRelationship = false;
    return *this;
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::transient(
    const QString &name, AttributeType type, const QVariant &defaultValue)
{
    attribute(name, type, defaultValue);
    // A transient attribute gets no column in finish(), but it still enters allColumns and
    // transientColumns.
    m_entity.attributes.back().transient = true;
    return *this;
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::notUndoable()
{
    // This marks only the one relationship side; finish() later extends the flag to the inverse
    // side.
    if (m_lastIsRelationship) {
        m_entity.relationships.back().undoable = false;
        return *this;
    }
    Q_ASSERT(!m_entity.attributes.empty());
    m_entity.attributes.back().undoable = false;
    return *this;
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::toOne(
    const QString &name, const QString &destination, const QString &inverse, DeleteRule rule)
{
    return relationship(name, destination, inverse, false, false, rule);
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::toMany(
    const QString &name, const QString &destination, const QString &inverse, DeleteRule rule)
{
    return relationship(name, destination, inverse, true, false, rule);
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::orderedToMany(
    const QString &name, const QString &destination, const QString &inverse, DeleteRule rule)
{
    return relationship(name, destination, inverse, true, true, rule);
}

ManagedObjectModel::EntityBuilder &ManagedObjectModel::EntityBuilder::relationship(
    const QString &name, const QString &destination, const QString &inverse, bool toMany,
    bool ordered, DeleteRule rule)
{
    Q_ASSERT(!m_entity.keys.contains(name));
    RelationshipDescription r;
    r.name = name;
    r.destinationName = destination;
    r.inverseName = inverse;
    r.toMany = toMany;
    r.ordered = ordered;
    r.deleteRule = rule;
    r.index = int(m_entity.relationships.size());
    // The name is shared with attributes, so the assert at the top of this method also rejects a
    // relationship named like an attribute.
    m_entity.keys.insert(name, -r.index - 1);
    m_entity.relationships.push_back(std::move(r));
    m_lastIsRelationship = true;
    return *this;
}

bool ManagedObjectModel::finish(QString *error)
{
    // The lambda writes the reason only when a pointer was passed, and it always yields false, so
    // `return fail(...)` ends finish().
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A second call on a finished model does nothing and reports success.
    if (m_finished)
        return true;
    for (EntityDescription &e : m_entities) {
        if (e.attributes.size() > 64 || e.relationships.size() > 64)
            return fail(QStringLiteral("%1: more than 64 attributes or relationships").arg(e.name));
        int column = 1; // column 0 of a row query is the primary key
        // Resetting these sets means a retry after a failed finish() starts from empty sets.
        e.allColumns = {};
        e.transientColumns = {};
        for (const AttributeDescription &a : e.attributes) {
            e.allColumns |= ColumnSet::attribute(a.index);
            if (a.transient)
                e.transientColumns |= ColumnSet::attribute(a.index);
        }
        // Only to-one relationships occupy a column of the entity's own row, so to-many
        // relationships stay out of allColumns.
        for (const RelationshipDescription &r : e.relationships)
            if (!r.toMany)
                e.allColumns |= ColumnSet::relationship(r.index);
        e.defaultValues.clear();
        for (const AttributeDescription &a : e.attributes)
            e.defaultValues.push_back(a.defaultValue);
        // Stored attributes take consecutive columns from 1 in declaration order, and to-one
        // relationships continue the count below. For example, attributes name, hidden (transient)
        // and size plus a to-one parent give name=1, size=2 and parent=3.
        for (AttributeDescription &a : e.attributes) {
            if (!a.transient)
                a.column = column++;
            if (e.metaObject) {
                const int p = e.metaObject->indexOfProperty(a.name.toUtf8().constData());
                // A signal is bound only when a property of the same name exists and its notify
                // signal takes no parameters.
                if (p >= 0 && e.metaObject->property(p).hasNotifySignal()
                    && e.metaObject->property(p).notifySignal().parameterCount() == 0)
                    a.notifySignal = e.metaObject->property(p).notifySignal();
            }
        }
        for (RelationshipDescription &r : e.relationships) {
            r.entity = &e;
            // This works before finish() completes, because entityWithFactory() already filled
            // m_byName.
            r.destination = entityNamed(r.destinationName);
            if (!r.destination)
                return fail(
                    QStringLiteral("%1.%2: no entity %3").arg(e.name, r.name, r.destinationName));
            r.inverse = r.destination->relationship(r.inverseName);
            if (!r.inverse)
                return fail(QStringLiteral("%1.%2: no inverse %3.%4")
                                .arg(e.name, r.name, r.destinationName, r.inverseName));
            // Both names must match exactly. For Scan.hosts with inverse Host.parentScan,
            // Host.parentScan must have destination "Scan" and inverse "hosts".
            if (r.inverse->destinationName != e.name || r.inverse->inverseName != r.name)
                return fail(QStringLiteral("%1.%2: inverse %3.%4 does not point back")
                                .arg(e.name, r.name, r.destinationName, r.inverseName));
            if (!r.toMany)
                r.column = column++;
            else
                r.toManySlot = e.toManyCount++;
            // Only the side of a one-to-one pair that cascades while its inverse does not counts
            // as owner. A relationship that is its own inverse never counts as owner. Every other
            // to-one relationship is indexed.
            const bool ownsOneToOne = !r.toMany && !r.inverse->toMany && r.inverse != &r
                && r.deleteRule == DeleteRule::Cascade
                && r.inverse->deleteRule != DeleteRule::Cascade;
            r.indexed = !r.toMany && !ownsOneToOne;
            // The undoable flags were set when the relationships were declared, so marking either
            // side with notUndoable() clears the flag on both sides here.
            if (!r.inverse->undoable)
                r.undoable = false;
            if (r.ordered && r.inverse->toMany)
                return fail(QStringLiteral("%1.%2: ordered many-to-many is not supported")
                                .arg(e.name, r.name));
        }
    }
    // Many-to-many pairs share one table, named after the side that sorts first.
    for (EntityDescription &e : m_entities) {
        for (RelationshipDescription &r : e.relationships) {
            if (!r.isManyToMany())
                continue;
            // For Scan.tags with inverse Tag.scans, "Scan.tags" sorts first, so both sides name
            // the table j_Scan_tags and only Scan.tags is the owner. A self-inverse pair compares
            // equal and owns its table.
            const QString mine = e.name + QLatin1Char('.') + r.name;
            const QString theirs = r.destinationName + QLatin1Char('.') + r.inverseName;
            r.joinOwner = mine < theirs || (mine == theirs);
            const QString owner = r.joinOwner ? mine : theirs;
            r.joinTable
                = QStringLiteral("j_") + QString(owner).replace(QLatin1Char('.'), QLatin1Char('_'));
        }
    }
    m_finished = true;
    return true;
}

const EntityDescription *ManagedObjectModel::entityNamed(const QString &name) const
{
    const auto it = m_byName.constFind(name);
    // An unknown name yields nullptr.
    return it == m_byName.cend() ? nullptr : &m_entities[size_t(*it)];
}

QStringList ManagedObjectModel::entityNames() const
{
    QStringList names;
    // Names come in declaration order, which matches entity indices.
    for (const EntityDescription &e : m_entities)
        names << e.name;
    return names;
}

} // namespace platform::store
