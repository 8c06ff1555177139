#pragma once

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QList>

// A table whose rows are objects of their own (a station, a client). It is brought up to date
// row by row: the rows that went are removed and the new ones inserted where they belong, so a
// view keeps its selection and current row on every row that stays. A reset would drop them,
// and with them what the selection drives: the polling of the station shown, the highlight of
// a client in the chart.
class RowKeepingModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Makes `rows` equal to `wanted` (no object twice in either), telling the views each step.
    template<typename T> void updateRows(QList<T> &rows, const QList<T> &wanted)
    {
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            if (!wanted.contains(rows.at(row))) {
                beginRemoveRows({}, int(row), int(row));
                rows.removeAt(row);
                endRemoveRows();
            }
        }
        QList<T> staying;
        for (const T &item : wanted) {
            if (rows.contains(item))
                staying.append(item);
        }
        // Rows that stay but changed places (a client's new address sorts it elsewhere) move
        // with their selection.
        if (staying != rows) {
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList from = persistentIndexList();
            QModelIndexList to;
            for (const QModelIndex &index : from)
                to.append(index.isValid()
                        ? this->index(int(staying.indexOf(rows.at(index.row()))), index.column())
                        : QModelIndex());
            rows = staying;
            changePersistentIndexList(from, to);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }
        for (qsizetype row = 0; row < wanted.size(); ++row) {
            if (row < rows.size() && rows.at(row) == wanted.at(row))
                continue;
            beginInsertRows({}, int(row), int(row));
            rows.insert(row, wanted.at(row));
            endInsertRows();
        }
    }
};

// Gives `view` (one row selected at a time) its `model` so that the selected row going clears
// the selection. The view itself would select the next row instead, and start what the
// selection drives for a row the user never chose (polling another station). This is
// connected before the view has the model, so it runs before the view's own handler: slots
// run in the order they were connected.
inline void setModelClearingSelectionOfGoneRows(QAbstractItemView *view, QAbstractItemModel *model)
{
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view,
        [view, model](const QModelIndex &parent, int first, int last) {
            const QModelIndex current = view->currentIndex();
            if (view->model() == model && current.isValid() && current.parent() == parent
                && current.row() >= first && current.row() <= last)
                view->selectionModel()->clear();
        });
    view->setModel(model);
}
