#include "ui/widgets/ZQTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace ui {

namespace {

int selectedRow(QAbstractItemView *view)
{
    auto *selection = view->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndexList cells = selection->selectedIndexes();
    return cells.isEmpty() ? -1 : cells.first().row();
}

} // namespace

bool performKeyPressFromKeyDown(
    QAbstractItemView *view, const ZQTableKeyHandlers &handlers, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const auto &handler = event->key() == Qt::Key_Left ? handlers.goLeft : handlers.goRight;
        if (!handler)
            return false;
        handler(view);
        return true;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!handlers.deleteSelection)
            return false;
        if (selectedRow(view) < 0)
            QApplication::beep();
        else
            handlers.deleteSelection(view);
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        if (handlers.preventEnterEditing && handlers.preventEnterEditing(view))
            return false;
        const int row = selectedRow(view);
        if (row < 0) {
            QApplication::beep();
            return true;
        }
        auto *model = view->model();
        if (!model)
            return false;
        auto *table = qobject_cast<QTableView *>(view);
        for (int visual = 0; visual < model->columnCount(); ++visual) {
            const int column = table ? table->horizontalHeader()->logicalIndex(visual) : visual;
            const QModelIndex index = model->index(row, column);
            if (index.flags() & Qt::ItemIsEditable) {
                view->setCurrentIndex(index);
                view->edit(index);
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

void makeEditableSelectedCellOfColumn(QTableView *view, int column)
{
    if (!view->model() || column < 0 || column >= view->model()->columnCount()
        || view->isColumnHidden(column) || !view->selectionModel())
        return;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const QModelIndex index = view->model()->index(rows.first().row(), column);
    view->setCurrentIndex(index);
    view->edit(index);
}

} // namespace ui

ZQTableView::ZQTableView(QWidget *parent)
    : QTableView(parent)
{ }

void ZQTableView::keyPressEvent(QKeyEvent *event)
{
    if (ui::performKeyPressFromKeyDown(this, m_handlers, event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
