/*
 * Builds the plain-text drag payload for the browser's list models from the lowest-numbered
 * dragged row.
 */
#include "bonjour/BonjourRowDrag.h"

#include <algorithm>

#include <QMimeData>

namespace bonjour {

QStringList rowDragMimeTypes()
{
    return { QStringLiteral("text/plain") };
}

QMimeData *rowDragMimeData(
    const QModelIndexList &indexes, const std::function<QString(int row)> &rowText)
{
    if (indexes.isEmpty())
        return nullptr;
    // Selection order is not row order: dragging rows 5 and 2 gives row 2's text.
    int first = indexes.first().row();
    for (const QModelIndex &index : indexes)
        first = std::min(first, index.row());
    auto *data = new QMimeData;
    data->setText(rowText(first));
    return data;
}

} // namespace bonjour
