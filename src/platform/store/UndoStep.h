#pragma once

#include "platform/store/SaveChanges.h"

#include <functional>

namespace platform::store {

class ManagedObjectContext;

// A step that takes itself back (`undo` true) and does itself again (false) through the path the
// user's edit took, rather than by replaying the rows that edit changed: what it must reach may
// have been made only since (a newer scan's rows). It works in `context`, the history's, and
// answers what it changed there, for the views. Asked to `tryOnly`, it changes nothing and
// answers what it would change: nothing means the step can no longer apply.
using UndoStep = std::function<SaveChanges(ManagedObjectContext *context, bool undo, bool tryOnly)>;

} // namespace platform::store
