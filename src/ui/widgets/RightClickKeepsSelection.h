#pragma once

class QAbstractItemView;

namespace ui {

// A right click on the view only asks for its context menu: the selection stays as it is. A
// row menu acts on the row it was opened on, so selecting that row first would only switch
// what the selection shows (a details pane, a running scan, a polled station).
void keepSelectionOnRightClick(QAbstractItemView *view);

} // namespace ui
