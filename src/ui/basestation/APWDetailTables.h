#pragma once

#include "ui/widgets/ZQTableView.h"

#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QTableWidget>

// The read-only tables of the detail popovers and the debug window.
namespace apwdetail {

inline QTableWidget *makeTable(QWidget *parent)
{
    auto *table = new ZQTableWidget(parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Texts from the station and its tool go into items as plain text, never as markup.
inline void fillTable(
    QTableWidget *table, const QStringList &titles, const QList<QStringList> &rows)
{
    table->clear();
    table->setColumnCount(int(titles.size()));
    table->setHorizontalHeaderLabels(titles);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size() && c < titles.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    }
    table->resizeColumnsToContents();
}

} // namespace apwdetail
