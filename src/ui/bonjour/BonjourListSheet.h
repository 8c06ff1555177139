#pragma once

#include <functional>

#include <QObject>
#include <QPushButton>

class QHBoxLayout;
class QTableView;
class ZQTableView;

// What the Bonjour browser's two list sheets (the user's domains, the services to publish)
// share: a table edited in place, with "+" and "-" under it beside Cancel and Save.
namespace ui {

struct ListSheetButtons
{
    QPushButton *add;
    QPushButton *remove;
    QPushButton *cancel;
    QPushButton *save;
};

// Whole rows, one at a time, no row numbers, the last column out to the edge. The table is the
// program's own, so its keys are those of every other table: Tab goes on to the buttons,
// Return edits the selected row, and Delete or Backspace calls `removeSelection`, the sheet's
// handler of "-" (a beep with no row selected; an open cell editor keeps those keys).
void setUpListSheetTable(ZQTableView *table, std::function<void()> removeSelection);

// The buttons in a row: "+" and "-" at the left, Cancel and Save (the default) at the right.
QHBoxLayout *listSheetButtonRow(const ListSheetButtons &buttons);

// The row of buttons, each pressed button calling the sheet's handler of it.
template<typename Sheet>
QHBoxLayout *listSheetButtonRow(Sheet *sheet, const ListSheetButtons &buttons, void (Sheet::*add)(),
    void (Sheet::*remove)(), void (Sheet::*cancel)(), void (Sheet::*save)())
{
    QObject::connect(buttons.add, &QPushButton::clicked, sheet, add);
    QObject::connect(buttons.remove, &QPushButton::clicked, sheet, remove);
    QObject::connect(buttons.cancel, &QPushButton::clicked, sheet, cancel);
    QObject::connect(buttons.save, &QPushButton::clicked, sheet, save);
    return listSheetButtonRow(buttons);
}

// What "-" does: removes the first selected row from the table's model; with no row selected
// it only beeps, as Delete does.
void removeSelectedListSheetRow(QTableView *table);

} // namespace ui
