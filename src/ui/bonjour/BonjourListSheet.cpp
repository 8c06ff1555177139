/*
 * Helpers shared by the two list sheets: one sets up the table's keys and selection, one lays out
 * the four buttons in a row, and one handles "-".
 */
#include "ui/bonjour/BonjourListSheet.h"

#include "ui/widgets/ZQTableView.h"

#include <QHBoxLayout>
#include <QHeaderView>

namespace ui {

void setUpListSheetTable(ZQTableView *table, std::function<void()> removeSelection)
{
    // The sheet's handler is moved into the key handler; the item view argument that comes with
    // the key press is ignored.
    table->keyHandlers().deleteSelection
        = [remove = std::move(removeSelection)](QAbstractItemView *) { remove(); };
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

QHBoxLayout *listSheetButtonRow(const ListSheetButtons &buttons)
{
    // Making Save the default button means Return, when the table does not take it, presses Save.
    buttons.save->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(buttons.add);
    row->addWidget(buttons.remove);
    row->addStretch(1);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.save);
    return row;
}

void removeSelectedListSheetRow(QTableView *table)
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        ui::beep(); // as Delete does: "-" stays enabled with no row selected
    else
        table->model()->removeRows(rows.first().row(), 1);
}

} // namespace ui
