#pragma once

class QAbstractItemView;
class QMouseEvent;

namespace ui {

// Only the left button clicks: a view that acts as a button takes the left button's press and
// release and answers true; any other button's event is ignored and answers false, so it goes
// on to the views around this one (a right-click there opens a menu, a middle click does
// nothing) instead of running what the view stands for.
bool takeLeftButton(QMouseEvent *event);

// The same rule for the items of a list, table or grid: only the left button selects. A
// right-click only asks for the context menu (a row menu acts on the row it was opened on, so
// selecting that row first would only switch what the selection shows: a details pane, a
// running scan, the icon OK applies); a middle click does nothing.
void selectWithLeftButtonOnly(QAbstractItemView *view);

} // namespace ui
