#include "ui/widgets/ZQOutlineView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionViewItem>

ZQOutlineView::ZQOutlineView(QWidget *parent)
    : SharedTableKeys(parent)
{
    setIndentation(15);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
    // A clear ground: the source list shows what lies behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void ZQOutlineView::reset()
{
    QTreeView::reset();
    QAbstractItemModel *source = model();
    if (!source)
        return;
    const int role = source->roleNames().key(QByteArrayLiteral("isExpanded"), -1);
    if (role >= 0)
        expandFromModel(rootIndex(), role);
}

// Only rows that are shown are looked at: the children of a closed group stay as they are.
void ZQOutlineView::expandFromModel(const QModelIndex &parent, int role)
{
    QAbstractItemModel *source = model();
    for (int row = 0; row < source->rowCount(parent); ++row) {
        const QModelIndex node = source->index(row, 0, parent);
        if (!source->hasChildren(node))
            continue;
        if (node.data(role).toBool())
            expand(node);
        if (isExpanded(node))
            expandFromModel(node, role);
    }
}

QColor ZQOutlineView::rowGround(const QStyleOptionViewItem &option)
{
    return option.palette.color(QPalette::Window);
}

ui::SelectedRowColors ZQOutlineView::selectedRowColors(const QStyleOptionViewItem &option)
{
    return ui::selectedRowColors(option, rowGround(option));
}

void ZQOutlineView::drawBranches(
    QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (selectionModel() && selectionModel()->isSelected(index)) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.state |= QStyle::State_Selected;
        painter->fillRect(rect, selectedRowColors(option).fill);
    }
    QTreeView::drawBranches(painter, rect, index);
}

// Headings (rows that cannot be selected) are passed over: the cursor goes on in the
// direction of the key to the next row that can be selected, and stays where it was when
// there is none that way (Up at the first row). A jump to an end or a page away that finds
// headings alone looks back the other way, as does a first key with no row current yet.
QModelIndex ZQOutlineView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    auto selectable = [](const QModelIndex &index) {
        const Qt::ItemFlags flags = index.flags();
        return flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled);
    };
    const QModelIndex target = QTreeView::moveCursor(action, modifiers);
    if (!target.isValid() || selectable(target))
        return target;
    const QModelIndex current = currentIndex();
    auto search = [&](const QModelIndex &from, bool down) {
        QModelIndex at = from;
        do
            at = down ? indexBelow(at) : indexAbove(at);
        while (at.isValid() && !selectable(at));
        return at;
    };
    bool down = true;
    bool turnBack = false;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        down = false;
        break;
    case MoveDown:
    case MoveNext:
        break;
    case MovePageUp:
    case MoveHome:
        down = false;
        turnBack = true;
        break;
    case MovePageDown:
    case MoveEnd:
        turnBack = true;
        break;
    default: // left and right: to a parent or a child that is a heading
        return current.isValid() && selectable(current) ? current : search(target, true);
    }
    QModelIndex found = search(target, down);
    const bool stay = current.isValid() && selectable(current);
    if (!found.isValid() && (turnBack || !stay))
        found = search(target, !down);
    if (found.isValid())
        return found;
    return stay ? current : QModelIndex();
}
