#include "platform/store/UndoManager.h"

#include "platform/Logging.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <QSet>
#include <QTimer>

namespace platform::store {

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{ }

UndoManager::~UndoManager()
{
    attach(nullptr);
}

void UndoManager::attach(ManagedObjectContext *context)
{
    if (m_context == context)
        return;
    if (m_context && m_context->m_undoManager == this)
        m_context->m_undoManager = nullptr;
    removeAllActions();
    m_context = context;
}

bool UndoManager::canUndo() const
{
    return !m_open.empty() || !m_undo.empty();
}

bool UndoManager::canRedo() const
{
    return !m_redo.empty();
}

QString UndoManager::undoActionName() const
{
    if (!m_open.empty())
        return m_open.name;
    return m_undo.empty() ? QString() : m_undo.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redo.empty() ? QString() : m_redo.back().name;
}

void UndoManager::announce(bool undoBefore, bool redoBefore)
{
    if (canUndo() != undoBefore)
        emit canUndoChanged(canUndo());
    if (canRedo() != redoBefore)
        emit canRedoChanged(canRedo());
    if (undoActionName() != m_announcedUndoName || redoActionName() != m_announcedRedoName) {
        m_announcedUndoName = undoActionName();
        m_announcedRedoName = redoActionName();
        emit actionNamesChanged();
    }
}

void UndoManager::record(Change change)
{
    if (m_unrecorded > 0)
        return;
    if (m_replayInto) {
        m_replayInto->push_back(std::move(change));
        return;
    }
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    // A new action: what was undone before it can no longer be redone on top of it.
    if (m_open.empty())
        m_redo.clear();
    m_open.push_back(std::move(change));
    if (m_open.name.isEmpty())
        m_open.name = m_stepName;
    if (!m_closeQueued) {
        m_closeQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_closeQueued = false;
            endGroup();
        });
    }
    announce(undoBefore, redoBefore);
}

void UndoManager::endGroup()
{
    if (m_open.empty())
        return;
    m_undo.push_back(std::move(m_open));
    m_open = {};
    // Undoing moves a step to the redo list and redoing moves it back, so the two lists
    // together never hold more than this either.
    if (m_undo.size() > size_t(kLevels))
        m_undo.erase(m_undo.begin(), m_undo.end() - kLevels);
}

void UndoManager::removeAllActions()
{
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    m_open = {};
    m_undo.clear();
    m_redo.clear();
    announce(undoBefore, redoBefore);
}

void UndoManager::undo()
{
    endGroup();
    if (!m_undo.empty() && !m_replayInto)
        replay(m_undo, m_redo);
}

void UndoManager::redo()
{
    endGroup();
    if (!m_redo.empty() && !m_replayInto)
        replay(m_redo, m_undo);
}

void UndoManager::replay(std::vector<Group> &from, std::vector<Group> &to)
{
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    Group group = std::move(from.back());
    from.pop_back();
    const QSet<const ManagedObject *> back = broughtBack(group);
    // A change of an object that stays gone, or that would join one, is not replayed.
    auto placeable = [&](const QPointer<ManagedObject> &o) { return !o || !isGone(o, back); };
    Group opposite;
    // Redo takes back what undo did, under the same name.
    opposite.name = group.name;
    m_replayInto = &opposite;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (!placeable(it->object) || !placeable(it->from)
            || (it->kind == Change::Kind::Member && !placeable(it->to)))
            continue;
        if (it->kind != Change::Kind::Order) {
            revert(*it);
            continue;
        }
        Change order = *it;
        order.order.removeIf([&](const QPointer<ManagedObject> &m) { return !m || !placeable(m); });
        revert(order);
    }
    m_replayInto = nullptr;
    // Views that list objects (not only show one) learn of the replay as of a merge.
    SaveChanges affected;
    for (const Change &c : opposite) {
        if (!c.object)
            continue;
        QList<ObjectID> &list = c.kind == Change::Kind::Insert ? affected.inserted
            : c.kind == Change::Kind::Delete                   ? affected.deleted
                                                               : affected.updated;
        if (!list.contains(c.object->objectID()))
            list << c.object->objectID();
    }
    if (!opposite.empty())
        to.push_back(std::move(opposite));
    announce(undoBefore, redoBefore);
    if (m_context && !affected.isEmpty())
        emit m_context->objectsDidChange(affected);
    emit didUndoOrRedo();
}

bool UndoManager::isGone(const ManagedObject *object, const QSet<const ManagedObject *> &back) const
{
    if (back.contains(object))
        return false;
    return object->managedObjectContext() != m_context || object->isDeleted();
}

QSet<const ManagedObject *> UndoManager::broughtBack(const Group &group) const
{
    QSet<const ManagedObject *> back;
    for (const Change &c : group)
        if (c.kind == Change::Kind::Delete && c.object)
            back.insert(c.object);
    // One that left a place that is gone stays gone, and so, in turn, does what hung from it.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const Change &c : group) {
            if (c.kind == Change::Kind::ToOne && c.from && back.contains(c.object)
                && isGone(c.from, back)) {
                back.remove(c.object);
                dropped = true;
            }
        }
    }
    return back;
}

void UndoManager::revert(const Change &change)
{
    ManagedObject *object = change.object;
    if (!m_context || !object)
        return;
    // Only a deletion brings an object back into the context; anything else needs it there.
    if (change.kind != Change::Kind::Delete && object->managedObjectContext() != m_context)
        return;
    switch (change.kind) {
    case Change::Kind::Attribute:
        object->setValue(change.key, change.before);
        break;
    case Change::Kind::ToOne:
        object->setToOne(change.key, change.from);
        break;
    case Change::Kind::Member:
        if (change.added)
            object->removeFromMany(change.key, change.to);
        else
            object->addToMany(change.key, change.to);
        break;
    case Change::Kind::Order: {
        QList<ManagedObject *> members;
        for (const QPointer<ManagedObject> &m : change.order)
            if (m)
                members << m;
        object->setToMany(change.key, members);
        break;
    }
    case Change::Kind::Insert:
        m_context->deleteObject(object);
        break;
    case Change::Kind::Delete:
        if (!m_context->undoDeletion(object)) {
            // Its row was taken since: nothing older can be replayed soundly either.
            qCWarning(lcStore) << "cannot bring back a deleted" << object->entityName()
                               << "- the undo history is dropped";
            m_undo.clear();
            m_redo.clear();
        }
        break;
    }
}

UnrecordedChanges::UnrecordedChanges(const ManagedObjectContext *context)
    : m_manager(context ? context->undoManager() : nullptr)
{
    if (m_manager)
        ++m_manager->m_unrecorded;
}

UnrecordedChanges::UnrecordedChanges(const ManagedObject *object)
    : UnrecordedChanges(object ? object->managedObjectContext() : nullptr)
{ }

UnrecordedChanges::~UnrecordedChanges()
{
    if (m_manager)
        --m_manager->m_unrecorded;
}

NamedUndoStep::NamedUndoStep(const ManagedObjectContext *context, const QString &name)
    : m_manager(context ? context->undoManager() : nullptr)
{
    if (!m_manager)
        return;
    m_outer = m_manager->m_stepName;
    m_manager->m_stepName = name;
}

NamedUndoStep::~NamedUndoStep()
{
    if (m_manager)
        m_manager->m_stepName = m_outer;
}

bool UndoManager::holdsAny(const QList<ManagedObject *> &objects) const
{
    if (!canUndo() && !canRedo())
        return false;
    QSet<const ManagedObject *> held;
    auto collect = [&held](const Group &group) {
        for (const Change &c : group) {
            held.insert(c.object.data());
            held.insert(c.from.data());
            held.insert(c.to.data());
            for (const QPointer<ManagedObject> &m : c.order)
                held.insert(m.data());
        }
    };
    for (const Group &g : m_undo)
        collect(g);
    for (const Group &g : m_redo)
        collect(g);
    collect(m_open);
    held.remove(nullptr);
    for (const ManagedObject *o : objects)
        if (held.contains(o))
            return true;
    return false;
}

} // namespace platform::store
