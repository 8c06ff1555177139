#pragma once

#include "platform/store/EntityDescription.h"

#include <deque>
#include <memory>

#include <QStringList>

namespace platform::store {

// The schema of a store, declared in code: entities with typed attributes (with defaults,
// optionally transient) and relationships (to-one, to-many, ordered, with an inverse and a
// delete rule). Declare every entity, then call finish(); a finished model is immutable and
// shared read-only between threads.
//
//     ManagedObjectModel model(1);
//     model.entity<Scan>("Scan")
//         .attribute("name", AttributeType::String)
//         .attribute("hidden", AttributeType::Boolean, true)
//         .toMany("hosts", "Host", "parentScan", DeleteRule::Cascade);
//     model.entity<Host>("Host").toOne("parentScan", "Scan", "hosts");
//     QString error;
//     model.finish(&error);
class ManagedObjectModel
{
    Q_DISABLE_COPY(ManagedObjectModel)

public:
    // Builder of one entity.
    class EntityBuilder
    {
    public:
        explicit EntityBuilder(EntityDescription &entity)
            : m_entity(entity)
        { }
        EntityBuilder &attribute(
            const QString &name, AttributeType type, const QVariant &defaultValue = {});
        EntityBuilder &transient(
            const QString &name, AttributeType type, const QVariant &defaultValue = {});
        // The attribute or relationship added last is left alone by undo and redo. A
        // relationship so marked (both its sides) is one that others keep up to date from
        // what they own (a network's device sets, kept by each scan): no step records it, and
        // a merge that changes it takes no step out.
        EntityBuilder &notUndoable();
        EntityBuilder &toOne(const QString &name, const QString &destination,
            const QString &inverse, DeleteRule rule = DeleteRule::Nullify);
        EntityBuilder &toMany(const QString &name, const QString &destination,
            const QString &inverse, DeleteRule rule = DeleteRule::Nullify);
        EntityBuilder &orderedToMany(const QString &name, const QString &destination,
            const QString &inverse, DeleteRule rule = DeleteRule::Nullify);

    private:
        EntityBuilder &relationship(const QString &name, const QString &destination,
            const QString &inverse, bool toMany, bool ordered, DeleteRule rule);
        EntityDescription &m_entity;
        bool m_lastIsRelationship = false;
    };

    // `version` goes into the store file; a store written by a newer version is not opened.
    explicit ManagedObjectModel(int version);
    ~ManagedObjectModel();

    // An entity whose objects are plain ManagedObject instances.
    EntityBuilder entity(const QString &name);
    // An entity whose objects are instances of T (a ManagedObject subclass).
    template<class T> EntityBuilder entity(const QString &name)
    {
        return entityWithFactory(
            name, [] { return new T; }, &T::staticMetaObject);
    }
    EntityBuilder entityWithFactory(
        const QString &name, EntityDescription::Factory factory, const QMetaObject *metaObject);

    // Resolves destinations and inverses, checks that every inverse points back, lays out
    // columns and join tables and binds each attribute to its class's change signal.
    bool finish(QString *error = nullptr);
    bool isFinished() const { return m_finished; }

    int version() const { return m_version; }
    const EntityDescription *entityNamed(const QString &name) const;
    const EntityDescription *entityAt(int index) const { return &m_entities.at(size_t(index)); }
    int entityCount() const { return int(m_entities.size()); }
    QStringList entityNames() const;

private:
    int m_version;
    bool m_finished = false;
    std::deque<EntityDescription> m_entities; // deque: descriptions never move
    QHash<QString, int> m_byName;
};

} // namespace platform::store
