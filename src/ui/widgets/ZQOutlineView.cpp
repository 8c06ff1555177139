#include "ui/widgets/ZQOutlineView.h"

#include <QHeaderView>
#include <QKeyEvent>

ZQOutlineView::ZQOutlineView(QWidget *parent)
    : QTreeView(parent)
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

void ZQOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (ui::performKeyPressFromKeyDown(this, m_handlers, event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
