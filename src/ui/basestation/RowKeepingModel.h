#pragma once

#include <QAbstractTableModel>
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
