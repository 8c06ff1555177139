#pragma once

#include <functional>

#include <QModelIndexList>
#include <QStringList>

class QMimeData;

// Dragging rows out of the browser's lists: what goes out is the shown text of the topmost
// dragged row, as plain text. The models answer their mimeTypes() and mimeData() with these.
namespace bonjour {

QStringList rowDragMimeTypes();
// Nothing for an empty drag; `rowText` gives the text of a row.
QMimeData *rowDragMimeData(
    const QModelIndexList &indexes, const std::function<QString(int row)> &rowText);

} // namespace bonjour
