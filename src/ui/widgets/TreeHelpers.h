#pragma once

#include <QList>
#include <QModelIndex>

class QAbstractItemModel;
class QItemSelectionModel;
class QObject;

// Helpers over trees held in item models, shared by the outline-based views. A node is the
// index of column 0 of a row; a path is the list of rows from the top level down. A node is a
// leaf when the model flags it Qt::ItemNeverHasChildren (a group stays a group while empty).
namespace ui::tree {

using IndexPath = QList<int>;

// Paths. Each asks for a non-empty path; replacing needs a position inside it.
int firstIndex(const IndexPath &path);
int lastIndex(const IndexPath &path);
IndexPath indexPathByIncrementingLastIndex(const IndexPath &path);
IndexPath indexPathByReplacingIndexAtPosition(const IndexPath &path, int position, int index);

IndexPath indexPathOfNode(const QModelIndex &node);
bool isLeaf(const QModelIndex &node);

// The whole tree.
QList<QModelIndex> rootNodes(const QAbstractItemModel *model);
// An invalid index when nothing stands at that path.
QModelIndex nodeAtIndexPath(const QAbstractItemModel *model, const IndexPath &path);
// Every node, parents before their children.
QList<QModelIndex> flattenedNodes(const QAbstractItemModel *model);
// The objects the nodes stand for (their value for `role`), in the same order.
QList<QObject *> flattenedContent(const QAbstractItemModel *model, int role = Qt::UserRole);
// The first node that stands for this very object (not an equal one); invalid when none.
QModelIndex treeNodeForObject(
    const QAbstractItemModel *model, const QObject *object, int role = Qt::UserRole);
QModelIndex nextSiblingOfNodeAtIndexPath(const QAbstractItemModel *model, const IndexPath &path);
QModelIndex nextSiblingOfNode(const QModelIndex &node);

// Selections (rows, by their column-0 node, in tree order).
QList<QModelIndex> selectedNodes(const QItemSelectionModel *selection);
void selectNone(QItemSelectionModel *selection);
// Where a new item goes: at the end of the top level with nothing selected; just after the
// last selected node with several; the first child of a selected group; after a selected leaf.
IndexPath indexPathForInsertion(const QItemSelectionModel *selection);
// Selects the parent of the first selected node alone, or nothing for a top-level node.
void selectParentFromSelection(QItemSelectionModel *selection);

// One node's relatives.
QList<QModelIndex> descendants(const QModelIndex &node);
QList<QModelIndex> groupDescendants(const QModelIndex &node);
QList<QModelIndex> leafDescendants(const QModelIndex &node);
QList<QModelIndex> siblings(const QModelIndex &node); // itself included
bool isDescendantOfNode(const QModelIndex &node, const QModelIndex &ancestor);
bool isSiblingOfNode(const QModelIndex &node, const QModelIndex &other);
bool isSiblingOfOrDescendantOfNode(const QModelIndex &node, const QModelIndex &other);
IndexPath adjacentIndexPath(const QModelIndex &node);
// The end of the node's sibling list.
IndexPath nextSiblingIndexPath(const QModelIndex &node);
// The end of a group's children; for a leaf, the end of its sibling list.
IndexPath nextChildIndexPath(const QModelIndex &node);

} // namespace ui::tree
