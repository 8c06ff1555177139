#include "platform/store/UndoManager.h"

#include "platform/Logging.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"

#include <algorithm>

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

QList<ManagedObject *> UndoManager::objectsStepsCanRestore() const
{
    QList<ManagedObject *> objects;
    auto collect = [&objects](const Group &group) {
        for (const Change &c : group)
            if (c.object && (c.kind == Change::Kind::Delete || c.kind == Change::Kind::Attribute)
                && !objects.contains(c.object.data()))
                objects << c.object.data();
    };
    collect(m_open);
    for (const Group &group : m_undo)
        collect(group);
    for (const Group &group : m_redo)
        collect(group);
    return objects;
}

QVariantList UndoManager::formerValues(const ManagedObject *object, const QString &key) const
{
    QVariantList values;
    auto collect = [&](const Group &group) {
        for (const Change &c : group)
            if (c.kind == Change::Kind::Attribute && c.object == object && c.key == key
                && !values.contains(c.before))
                values << c.before;
    };
    collect(m_open);
    for (const Group &group : m_undo)
        collect(group);
    for (const Group &group : m_redo)
        collect(group);
    return values;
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
    if (m_unrecorded > 0) {
        // Work outside the history (a rebuilt list deleting what a step would bring back)
        // may leave the step the menu names nothing to apply: the menu is renewed as soon as
        // that work is done, not only when it is next opened.
        if (!m_replayInto && !m_judging)
            queueJudging();
        return;
    }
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
            if (m_heldOpen == 0)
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
    press(m_undo, m_redo);
}

void UndoManager::redo()
{
    endGroup();
    press(m_redo, m_undo);
}

void UndoManager::press(std::vector<Group> &from, std::vector<Group> &to)
{
    if (from.empty() || m_replayInto || !m_context)
        return;
    // The step the menu named, or nothing: one that lost what it could bring back since is
    // not the user's to replace by the next one down, which the menu never showed. The press
    // then only renews the menu.
    if (!canApply(from.back())) {
        dropStepsThatCannotApply();
        return;
    }
    replay(from, to);
}

void UndoManager::replay(std::vector<Group> &from, std::vector<Group> &to)
{
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    SaveChanges affected;
    // One press, one step: the one named.
    Group group = std::move(from.back());
    from.pop_back();
    Group opposite;
    // Redo takes back what undo did, under the same name.
    opposite.name = group.name;
    m_refused = false;
    m_stepTrouble.clear();
    if (!replayGroup(group, opposite, affected)) {
        // Nothing was done: the step stays where the menu offers it.
        from.push_back(std::move(group));
        const QString why = m_stepTrouble.join(QLatin1Char(' '));
        m_refused = false;
        m_stepTrouble.clear();
        announce(undoBefore, redoBefore);
        emit stepTrouble(why, false);
        return;
    }
    const QString trouble = m_stepTrouble.join(QLatin1Char(' '));
    m_stepTrouble.clear();
    if (!opposite.empty())
        to.push_back(std::move(opposite));
    dropStepsThatCannotApply();
    announce(undoBefore, redoBefore);
    if (m_context && !affected.isEmpty())
        emit m_context->objectsDidChange(affected);
    emit didUndoOrRedo();
    if (!trouble.isEmpty())
        emit stepTrouble(trouble, true);
}

void UndoManager::refuseStep(const QString &why)
{
    if (!m_replayInto)
        return;
    m_refused = true;
    m_stepTrouble << why;
}

void UndoManager::noteStepTrouble(const QString &what)
{
    if (m_replayInto)
        m_stepTrouble << what;
}

bool UndoManager::replayGroup(const Group &group, Group &opposite, SaveChanges &affected)
{
    const QSet<const ManagedObject *> back = broughtBack(group);
    // A change of an object that stays gone, or that would join one, is not replayed.
    auto placeable = [&](const QPointer<ManagedObject> &o) { return !o || !isGone(o, back); };
    auto note = [](QList<ObjectID> &list, const ObjectID &id) {
        if (!list.contains(id))
            list << id;
    };
    m_replayInto = &opposite;
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (it->kind == Change::Kind::Call) {
            if (!it->call || !m_context)
                continue;
            // What the step does through the user's path is its own business, not rows to
            // record: the step stays the same call, facing the other way.
            SaveChanges done;
            ++m_unrecorded;
            done = (*it->call)(m_context, !it->undone, false);
            --m_unrecorded;
            if (m_refused) {
                takeBackPartOfReplay(opposite);
                affected = {};
                return false;
            }
            Change turned = *it;
            turned.undone = !it->undone;
            opposite.push_back(std::move(turned));
            for (const ObjectID &id : std::as_const(done.inserted))
                note(affected.inserted, id);
            for (const ObjectID &id : std::as_const(done.updated))
                note(affected.updated, id);
            for (const ObjectID &id : std::as_const(done.deleted))
                note(affected.deleted, id);
            continue;
        }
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
    for (const Change &c : opposite) {
        if (!c.object)
            continue;
        QList<ObjectID> &list = c.kind == Change::Kind::Insert ? affected.inserted
            : c.kind == Change::Kind::Delete                   ? affected.deleted
                                                               : affected.updated;
        note(list, c.object->objectID());
    }
    return true;
}

void UndoManager::takeBackPartOfReplay(Group &done)
{
    // Newest first, as any step is taken back; what this does is recorded nowhere.
    Group scratch;
    m_replayInto = &scratch;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (it->kind != Change::Kind::Call) {
            revert(*it);
            continue;
        }
        if (!it->call || !m_context)
            continue;
        ++m_unrecorded;
        (*it->call)(m_context, !it->undone, false);
        --m_unrecorded;
    }
    m_replayInto = nullptr;
    done.clear();
}

void UndoManager::recordStep(UndoStep step)
{
    if (!step)
        return;
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    endGroup();
    m_redo.clear();
    Change change(Change::Kind::Call, nullptr);
    change.call = std::make_shared<const UndoStep>(std::move(step));
    m_open.push_back(std::move(change));
    m_open.name = m_stepName;
    endGroup();
    announce(undoBefore, redoBefore);
}

void UndoManager::recordAlongside(UndoStep call, bool decides)
{
    if (!call)
        return;
    Change change(Change::Kind::Call, nullptr);
    change.call = std::make_shared<const UndoStep>(std::move(call));
    change.decides = decides;
    record(std::move(change));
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
    // One that left a place that is gone stays gone, and so, in turn, does what hung from it:
    // what it held by a cascade, which the same deletion took along. The link recorded may be
    // either side's (the cascading one records its own; its inverse is set with it).
    auto owns = [](const ManagedObject *owner, const QString &key) {
        const RelationshipDescription *r = owner->entity()->relationship(key);
        return r && r->deleteRule == DeleteRule::Cascade;
    };
    for (bool dropped = true; dropped;) {
        dropped = false;
        auto drop = [&](const ManagedObject *o) {
            if (o && back.remove(o))
                dropped = true;
        };
        for (const Change &c : group) {
            if (!c.object)
                continue;
            if (c.kind == Change::Kind::ToOne && c.from) {
                if (back.contains(c.object) && isGone(c.from, back))
                    drop(c.object);
                else if (back.contains(c.from) && isGone(c.object, back) && owns(c.object, c.key))
                    drop(c.from);
            } else if (c.kind == Change::Kind::Member && c.to && !c.added) {
                if (back.contains(c.to) && isGone(c.object, back) && owns(c.object, c.key))
                    drop(c.to);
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
    case Change::Kind::Call:
        // Replayed by its own call, never reverted row by row.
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

OneUndoStep::OneUndoStep(const ManagedObjectContext *context)
    : m_manager(context ? context->undoManager() : nullptr)
{
    if (m_manager)
        ++m_manager->m_heldOpen;
}

OneUndoStep::~OneUndoStep()
{
    if (m_manager && --m_manager->m_heldOpen == 0)
        m_manager->endGroup();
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

void UndoManager::dropStepsOverruledBy(const Merged &merged)
{
    if (!canUndo() && !canRedo())
        return;
    // Objects the group being judged deletes: the store no longer holds them, so no other
    // context can have linked them anywhere since, whatever it did to the other side.
    const QSet<const ManagedObject *> *deleted = nullptr;
    auto changedKey
        = [&](const ManagedObject *o, const QString &key, const ManagedObject *linked = nullptr) {
              if (merged.unread.contains(o) && !(linked && deleted->contains(linked)))
                  return true;
              const auto it = merged.keys.constFind(o);
              return it != merged.keys.cend() && it->contains(key);
          };
    // The merge took `member` into or out of `o`'s `key`.
    auto moved = [&](const ManagedObject *o, const QString &key, const ManagedObject *member) {
        if (!o || !member)
            return false;
        if (merged.unread.contains(o) && !deleted->contains(member))
            return true;
        const auto it = merged.members.constFind(o);
        if (it == merged.members.cend())
            return false;
        const auto set = it->constFind(key);
        return set != it->cend() && set->contains(member->objectID());
    };
    auto overruled = [&](const Change &c) {
        const ManagedObject *o = c.object.data();
        if (!o)
            return false;
        const RelationshipDescription *r
            = c.key.isEmpty() ? nullptr : o->entity()->relationship(c.key);
        switch (c.kind) {
        case Change::Kind::Attribute:
        case Change::Kind::Order:
            return changedKey(o, c.key);
        case Change::Kind::ToOne:
            if (changedKey(o, c.key))
                return true;
            // Setting it back would also take the former destination from whatever the merge
            // linked it to since, or put the object back into a list the merge changed it in.
            if (!c.from || !r || !r->inverse)
                return false;
            return r->inverse->toMany ? moved(c.from.data(), r->inverse->name, o)
                                      : changedKey(c.from.data(), r->inverse->name, o);
        case Change::Kind::Member:
            // The merge joined or took out this very member (the device found again by a
            // scan), seen from either side: replaying it would list it twice or drop it.
            return moved(o, c.key, c.to.data())
                || (r && r->inverse && moved(c.to.data(), r->inverse->name, o));
        case Change::Kind::Insert: {
            // Undoing it would delete what the merge wrote into it; links that others keep
            // from what they own (they take it out of theirs themselves) do not count.
            if (merged.unread.contains(o))
                return true;
            auto undoable = [o](const QString &key) {
                const RelationshipDescription *link = o->entity()->relationship(key);
                return !link || link->undoable;
            };
            const auto keys = merged.keys.constFind(o);
            if (keys != merged.keys.cend() && std::any_of(keys->begin(), keys->end(), undoable))
                return true;
            const auto members = merged.members.constFind(o);
            return members != merged.members.cend()
                && std::any_of(members->keyBegin(), members->keyEnd(), undoable);
        }
        case Change::Kind::Delete:
        case Change::Kind::Call:
            // A deleted object is no longer anyone's to change; a call goes the user's way
            // over what it finds.
            return false;
        }
        return false;
    };
    auto deletedBy = [](const Group &g) {
        QSet<const ManagedObject *> gone;
        for (const Change &c : g)
            if (c.kind == Change::Kind::Delete && c.object)
                gone.insert(c.object);
        return gone;
    };
    auto overrules = [&](const Group &g) {
        const QSet<const ManagedObject *> gone = deletedBy(g);
        deleted = &gone;
        const bool any = std::any_of(g.begin(), g.end(), overruled);
        deleted = nullptr;
        return any;
    };
    auto prune = [&](std::vector<Group> &groups) { std::erase_if(groups, overrules); };
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    if (!merged.isEmpty()) {
        prune(m_undo);
        prune(m_redo);
        if (overrules(m_open))
            m_open = {};
    }
    // What the merge deleted may have been all a step could bring back.
    dropStepsThatCannotApply();
    announce(undoBefore, redoBefore);
}

void UndoManager::queueJudging()
{
    if (m_judgingQueued || (m_undo.empty() && m_redo.empty()))
        return;
    m_judgingQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_judgingQueued = false;
        dropStepsThatCannotApply();
    });
}

void UndoManager::dropStepsThatCannotApply()
{
    if (m_replayInto || !m_context || m_judging)
        return;
    const bool undoBefore = canUndo();
    const bool redoBefore = canRedo();
    // Judging runs the steps' calls as a trial, which change nothing worth judging again.
    m_judging = true;
    // Only the tops: what lies below is judged once the steps above it were taken back.
    while (m_open.empty() && !m_undo.empty() && !canApply(m_undo.back()))
        m_undo.pop_back();
    while (!m_redo.empty() && !canApply(m_redo.back()))
        m_redo.pop_back();
    m_judging = false;
    announce(undoBefore, redoBefore);
}

bool UndoManager::canApply(const Group &group)
{
    const QSet<const ManagedObject *> back = broughtBack(group);
    const bool decided
        = std::any_of(group.begin(), group.end(), [](const Change &c) { return c.decides; });
    return std::any_of(group.begin(), group.end(),
        [&](const Change &c) { return (!decided || c.decides) && changeApplies(c, back); });
}

bool UndoManager::changeApplies(const Change &c, const QSet<const ManagedObject *> &back)
{
    if (c.kind == Change::Kind::Call) {
        if (!c.call || !m_context)
            return false;
        ++m_unrecorded;
        const SaveChanges would = (*c.call)(m_context, !c.undone, true);
        --m_unrecorded;
        return !would.isEmpty();
    }
    ManagedObject *o = c.object;
    if (!o || isGone(o, back) || (c.from && isGone(c.from, back))
        || (c.kind == Change::Kind::Member && (!c.to || isGone(c.to, back))))
        return false;
    // An object coming back brings its values and links back with it.
    if (back.contains(o))
        return true;
    switch (c.kind) {
    case Change::Kind::Delete:
        return false;
    case Change::Kind::Insert:
    case Change::Kind::Order:
        return true;
    case Change::Kind::Attribute: {
        const QVariant now = o->value(c.key);
        return now != c.before || now.isValid() != c.before.isValid();
    }
    case Change::Kind::ToOne:
        return o->toOne(c.key) != c.from.data();
    case Change::Kind::Member:
        return back.contains(c.to) || o->toManyContains(c.key, c.to) == c.added;
    case Change::Kind::Call:
        break;
    }
    return false;
}

} // namespace platform::store
