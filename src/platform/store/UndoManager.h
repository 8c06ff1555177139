#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/store/SaveChanges.h"
#include "platform/store/UndoStep.h"

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

namespace platform::store {

class ManagedObjectContext;

// Undo and redo of the user's changes in one context: values and relationships set, objects
// inserted and deleted. What reaches the context from elsewhere (merges of other contexts'
// saves, faults filling, refreshes) is not recorded, except a merge of an edit the user made
// in another context (ManagedObjectContext::mergeUserEditFromContextDidSave), which is one
// step of its own. Nor is what the program writes by itself while an UnrecordedChanges lives.
// The changes of one event-loop turn (one user action) form one group, undone and redone as a
// whole. Undoing replays each change's opposite through the context, and what that replay
// changes becomes the group to redo; the context then tells its views, as after a merge.
//
// A merge that sets a value or a to-one destination a step holds (or its one-to-one inverse),
// joins or takes out a member a step added or took out (seen from either side of the link), or
// changes an object a step inserted, takes that step out of both stacks: replaying old values
// over what another context saved since would silently undo that context's work, or list a
// thing twice. Objects are judged by identity, loaded or not: one the merge changed before
// this context read it may have changed in any key. The user's other steps stay. A rollback
// or a reset empties both stacks. A user edit merged in records what it deletes instead, so
// that it comes back with the step.
//
// An object a step would bring back into a container (any to-one destination) that is gone
// since (deleted by work outside the history, such as a rebuilt list) stays gone, with what
// would hang from it (what it, or what it hangs from, deleted by a cascade): it would come
// back as an orphan nobody placed there. A step that can then bring nothing back is taken out
// before Undo or Redo names it (after a merge, after changes made outside the history, when
// the Edit menu asks), so a press takes back exactly the step the menu named; a press that
// finds its step void since applies nothing and only renews the names.
class UndoManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UndoManager)

public:
    // How many steps are kept; the oldest go first.
    static constexpr int kLevels = 100;

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Ends the group that collects changes now (otherwise it ends with the event-loop turn).
    void endGroup();
    // Records `step`, already done, as one step of its own (named as NamedUndoStep says).
    void recordStep(UndoStep step);
    // Adds `call`, already done, to the step being recorded: it is taken back and done again
    // with that step's rows, for what follows them outside the store. A call that `decides`
    // alone says whether the step can still bring something back (what the user would see of
    // it): the rows it goes with may come back where nobody sees them.
    void recordAlongside(UndoStep call, bool decides = false);
    void removeAllActions();
    // For a step's call while Undo or Redo replays it: what the step takes along outside the
    // store cannot go along now. The press then leaves everything as it was (what the step
    // changed so far is taken back), the step stays offered, and stepTrouble says why.
    void refuseStep(const QString &why);
    // For a step's call while it is replayed: the step was applied, but something it takes
    // along outside the store did not follow; stepTrouble says what.
    void noteStepTrouble(const QString &what);
    // Takes out the steps on top of either stack that could bring nothing back any more, so
    // that what the menu names next is a step a press applies.
    void dropStepsThatCannotApply();
    // The name of the step that undo or redo would take back ("Rename"); empty when that step
    // has none or there is no step.
    QString undoActionName() const;
    QString redoActionName() const;
    // Every object that a step on either stack (or the step being recorded) would bring back
    // or set a value in: what lives outside the store for such an object (a keychain entry
    // that one of its former values names) must stay while the object can come back so.
    QList<ManagedObject *> objectsStepsCanRestore() const;
    // The values `key` of `object` held before each step that changed it, as those steps
    // would set them again.
    QVariantList formerValues(const ManagedObject *object, const QString &key) const;

signals:
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void actionNamesChanged();
    // After an undo or a redo changed the context: its changes are not saved yet, and whoever
    // reads the store (another context, an editor, an action on a worker) would still find the
    // state before the step until they are.
    void didUndoOrRedo();
    // After an Undo or Redo press whose step refused (`applied` false) or noted trouble: what
    // the user must be told where they pressed.
    void stepTrouble(const QString &why, bool applied);

private:
    friend class ManagedObject;
    friend class ManagedObjectContext;

    struct Change
    {
        enum class Kind
        {
            Attribute, // `key` held `before`
            ToOne, // destination `from` -> `to`
            Member, // `to` joined (`added`) or left a many-to-many relationship
            Order, // an ordered relationship's members were put in another order
            Insert,
            Delete,
            Call, // `call` takes itself back (`undone` false) or does itself again
        };
        Change(Kind kind, ManagedObject *object, QString key = {}, QVariant before = {},
            ManagedObject *from = nullptr, ManagedObject *to = nullptr, bool added = false)
            : kind(kind)
            , object(object)
            , key(std::move(key))
            , before(std::move(before))
            , from(from)
            , to(to)
            , added(added)
        { }

        Kind kind;
        QPointer<ManagedObject> object;
        QString key;
        QVariant before;
        QPointer<ManagedObject> from;
        QPointer<ManagedObject> to;
        bool added = false;
        QList<QPointer<ManagedObject>> order;
        std::shared_ptr<const UndoStep> call;
        bool undone = false;
        bool decides = false; // a call that alone says whether its group can apply
    };
    struct Group : std::vector<Change>
    {
        QString name;
    };

    // What a merge from another context changed in the objects this context holds.
    struct Merged
    {
        QHash<const ManagedObject *, QSet<QString>> keys; // values and to-one destinations
        // To-many keys, with the members that joined or left them.
        QHash<const ManagedObject *, QHash<QString, QSet<ObjectID>>> members;
        // Changed before this context read them: any key may differ.
        QSet<const ManagedObject *> unread;
        // Every object the merge changed, whatever it found changed in it.
        QSet<const ManagedObject *> updated;

        bool isEmpty() const { return updated.isEmpty(); }
    };

    // Called by the context and its objects as changes happen.
    void record(Change change);
    // After a merge: drops the steps that would replay over what it set.
    void dropStepsOverruledBy(const Merged &merged);
    void attach(ManagedObjectContext *context);

    // Undo or Redo pressed: replays the step on top of `from` when it still applies.
    void press(std::vector<Group> &from, std::vector<Group> &to);
    void replay(std::vector<Group> &from, std::vector<Group> &to);
    // Judges the tops of both stacks once the event loop turns (dropStepsThatCannotApply).
    void queueJudging();
    // Replays the group's opposite into `opposite`; what it changed goes into `affected`.
    // False, with nothing changed, when a call of the group refused.
    bool replayGroup(const Group &group, Group &opposite, SaveChanges &affected);
    // Takes back what a replay did before one of its calls refused.
    void takeBackPartOfReplay(Group &done);
    // The objects the group's deletions bring back: not those whose place is gone (above).
    QSet<const ManagedObject *> broughtBack(const Group &group) const;
    // Neither in the context nor among `back`.
    bool isGone(const ManagedObject *object, const QSet<const ManagedObject *> &back) const;
    void revert(const Change &change);
    // Whether replaying the group would change anything now.
    bool canApply(const Group &group);
    bool changeApplies(const Change &change, const QSet<const ManagedObject *> &back);
    void announce(bool undoBefore, bool redoBefore);

    friend class UnrecordedChanges;
    friend class NamedUndoStep;
    friend class OneUndoStep;

    QPointer<ManagedObjectContext> m_context;
    int m_unrecorded = 0; // UnrecordedChanges alive
    int m_heldOpen = 0; // OneUndoStep alive
    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_open; // the group collecting changes in this turn of the event loop
    bool m_closeQueued = false;
    bool m_judgingQueued = false;
    bool m_judging = false; // in dropStepsThatCannotApply
    Group *m_replayInto = nullptr; // while replaying: where the replay's own changes go
    QString m_stepName; // while a NamedUndoStep lives: the name the step being recorded takes
    bool m_refused = false; // a call of the step being replayed refused it
    QStringList m_stepTrouble; // what the calls of the step being replayed reported
    QString m_announcedUndoName;
    QString m_announcedRedoName;
};

// While one lives, what is changed in the context is not recorded for undo: scan results,
// housekeeping and values cached on read are no step of the user's, and undoing them would
// take back work the user never did (or push the user's own steps out of the history).
class UnrecordedChanges
{
    Q_DISABLE_COPY(UnrecordedChanges)

public:
    explicit UnrecordedChanges(const ManagedObjectContext *context);
    explicit UnrecordedChanges(const ManagedObject *object);
    ~UnrecordedChanges();

private:
    QPointer<UndoManager> m_manager;
};

// While one lives, the step that the changes recorded in the context form takes this name,
// which Edit > Undo and Redo show ("Undo Rename"). Nothing recorded, nothing named: the menu
// then still names the older step that Undo would take back.
class NamedUndoStep
{
    Q_DISABLE_COPY(NamedUndoStep)

public:
    NamedUndoStep(const ManagedObjectContext *context, const QString &name);
    ~NamedUndoStep();

private:
    QPointer<UndoManager> m_manager;
    QString m_outer; // the name of an enclosing step, back when this one ends
};

// While one lives, what is recorded in the context is one step, also where the event loop turns
// meanwhile (a keychain that waits on its answer would else end the step halfway, and Undo
// would take back half of one action). The step ends with the last one.
class OneUndoStep
{
    Q_DISABLE_COPY(OneUndoStep)

public:
    explicit OneUndoStep(const ManagedObjectContext *context);
    ~OneUndoStep();

private:
    QPointer<UndoManager> m_manager;
};

} // namespace platform::store
