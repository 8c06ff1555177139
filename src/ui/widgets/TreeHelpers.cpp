#include "ui/widgets/TreeHelpers.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace ui::tree {

namespace {

QList<QModelIndex> childNodes(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QList<QModelIndex> nodes;
    if (!model)
        return nodes;
    const int rows = model->rowCount(parent);
    nodes.reserve(rows);
    for (int row = 0; row < rows; ++row)
        nodes.append(model->index(row, 0, parent));
    return nodes;
}

void appendDescendants(const QModelIndex &node, QList<QModelIndex> &out)
{
    for (const QModelIndex &child : childNodes(node.model(), node)) {
        out.append(child);
        if (!isLeaf(child))
            appendDescendants(child, out);
    }
}

bool pathLess(const QModelIndex &a, const QModelIndex &b)
{
    return indexPathOfNode(a) < indexPathOfNode(b);
}

} // namespace

int firstIndex(const IndexPath &path)
{
    Q_ASSERT(!path.isEmpty());
    return path.first();
}

int lastIndex(const IndexPath &path)
{
    Q_ASSERT(!path.isEmpty());
    return path.last();
}

IndexPath indexPathByIncrementingLastIndex(const IndexPath &path)
{
    Q_ASSERT(!path.isEmpty());
    IndexPath next = path;
    ++next.last();
    return next;
}

IndexPath indexPathByReplacingIndexAtPosition(const IndexPath &path, int position, int index)
{
    Q_ASSERT(position >= 0 && position < path.size());
    IndexPath replaced = path;
    replaced[position] = index;
    return replaced;
}

IndexPath indexPathOfNode(const QModelIndex &node)
{
    IndexPath path;
    for (QModelIndex i = node; i.isValid(); i = i.parent())
        path.prepend(i.row());
    return path;
}

bool isLeaf(const QModelIndex &node)
{
    return node.isValid() && (node.flags() & Qt::ItemNeverHasChildren);
}

QList<QModelIndex> rootNodes(const QAbstractItemModel *model)
{
    return childNodes(model, QModelIndex());
}

QModelIndex nodeAtIndexPath(const QAbstractItemModel *model, const IndexPath &path)
{
    if (!model || path.isEmpty())
        return {};
    QModelIndex node;
    for (int row : path) {
        if (row < 0 || row >= model->rowCount(node))
            return {};
        node = model->index(row, 0, node);
    }
    return node;
}

QList<QModelIndex> flattenedNodes(const QAbstractItemModel *model)
{
    QList<QModelIndex> nodes;
    for (const QModelIndex &root : rootNodes(model)) {
        nodes.append(root);
        if (!isLeaf(root))
            appendDescendants(root, nodes);
    }
    return nodes;
}

QList<QObject *> flattenedContent(const QAbstractItemModel *model, int role)
{
    QList<QObject *> objects;
    for (const QModelIndex &node : flattenedNodes(model))
        objects.append(node.data(role).value<QObject *>());
    return objects;
}

QModelIndex treeNodeForObject(const QAbstractItemModel *model, const QObject *object, int role)
{
    if (!object)
        return {};
    for (const QModelIndex &node : flattenedNodes(model)) {
        if (node.data(role).value<QObject *>() == object)
            return node;
    }
    return {};
}

QModelIndex nextSiblingOfNodeAtIndexPath(const QAbstractItemModel *model, const IndexPath &path)
{
    if (path.isEmpty())
        return {};
    return nodeAtIndexPath(model, indexPathByIncrementingLastIndex(path));
}

QModelIndex nextSiblingOfNode(const QModelIndex &node)
{
    if (!node.isValid())
        return {};
    return nextSiblingOfNodeAtIndexPath(node.model(), indexPathOfNode(node));
}

QList<QModelIndex> selectedNodes(const QItemSelectionModel *selection)
{
    QList<QModelIndex> nodes;
    if (!selection)
        return nodes;
    for (const QModelIndex &cell : selection->selectedIndexes()) {
        const QModelIndex node = cell.siblingAtColumn(0);
        if (!nodes.contains(node))
            nodes.append(node);
    }
    std::sort(nodes.begin(), nodes.end(), pathLess);
    return nodes;
}

void selectNone(QItemSelectionModel *selection)
{
    if (selection)
        selection->clearSelection();
}

IndexPath indexPathForInsertion(const QItemSelectionModel *selection)
{
    const QAbstractItemModel *model = selection ? selection->model() : nullptr;
    const QList<QModelIndex> selected = selectedNodes(selection);
    if (selected.isEmpty())
        return { model ? model->rowCount() : 0 };
    if (selected.size() > 1)
        return adjacentIndexPath(selected.last());
    const QModelIndex node = selected.first();
    if (!isLeaf(node))
        return indexPathOfNode(node) << 0;
    // Every node has a parent node here: the top level hangs from the tree's root.
    return adjacentIndexPath(node);
}

void selectParentFromSelection(QItemSelectionModel *selection)
{
    const QList<QModelIndex> selected = selectedNodes(selection);
    if (selected.isEmpty())
        return;
    const QModelIndex parent = selected.first().parent();
    if (!parent.isValid()) {
        selection->clearSelection();
        return;
    }
    selection->select(parent, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<QModelIndex> descendants(const QModelIndex &node)
{
    QList<QModelIndex> nodes;
    if (node.isValid())
        appendDescendants(node, nodes);
    return nodes;
}

QList<QModelIndex> groupDescendants(const QModelIndex &node)
{
    QList<QModelIndex> nodes = descendants(node);
    nodes.removeIf([](const QModelIndex &n) { return isLeaf(n); });
    return nodes;
}

QList<QModelIndex> leafDescendants(const QModelIndex &node)
{
    QList<QModelIndex> nodes = descendants(node);
    nodes.removeIf([](const QModelIndex &n) { return !isLeaf(n); });
    return nodes;
}

QList<QModelIndex> siblings(const QModelIndex &node)
{
    if (!node.isValid())
        return {};
    return childNodes(node.model(), node.parent());
}

bool isDescendantOfNode(const QModelIndex &node, const QModelIndex &ancestor)
{
    return node.isValid() && descendants(ancestor).contains(node.siblingAtColumn(0));
}

bool isSiblingOfNode(const QModelIndex &node, const QModelIndex &other)
{
    return node.isValid() && other.isValid() && node.model() == other.model()
        && node.parent() == other.parent();
}

bool isSiblingOfOrDescendantOfNode(const QModelIndex &node, const QModelIndex &other)
{
    return isSiblingOfNode(node, other) || isDescendantOfNode(node, other);
}

IndexPath adjacentIndexPath(const QModelIndex &node)
{
    return indexPathByIncrementingLastIndex(indexPathOfNode(node));
}

IndexPath nextSiblingIndexPath(const QModelIndex &node)
{
    const QModelIndex parent = node.parent();
    return indexPathOfNode(parent) << node.model()->rowCount(parent);
}

IndexPath nextChildIndexPath(const QModelIndex &node)
{
    if (isLeaf(node))
        return nextSiblingIndexPath(node);
    return indexPathOfNode(node) << node.model()->rowCount(node);
}

} // namespace ui::tree
