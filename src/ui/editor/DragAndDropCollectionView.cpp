#include "ui/editor/DragAndDropCollectionView.h"

#include "ui/editor/DragAndDropCollectionViewDelegate.h"
#include "ui/editor/DragDropImageView.h"
#include "ui/widgets/LeftButtonClicks.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

DragAndDropCollectionView::DragAndDropCollectionView(QWidget *parent)
    : QListView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // A right-click on an icon only reaches its menu: the icon chosen stays the one OK applies.
    ui::selectWithLeftButtonOnly(this);
}

bool DragAndDropCollectionView::answerDrag(QDropEvent *event)
{
    // Items are not moved about by dragging; a drag of our own is nothing to take.
    if (event->source() == this || event->source() == viewport()) {
        event->ignore();
        return false;
    }
    const QString refusal = DragDropImageView::refusalForDrop(event);
    if (!refusal.isEmpty()) {
        event->ignore();
        emit dropRefused(refusal);
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void DragAndDropCollectionView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    viewport()->update();
}

void DragAndDropCollectionView::dragEnterEvent(QDragEnterEvent *event)
{
    setDropTargeted(answerDrag(event));
}

void DragAndDropCollectionView::dragMoveEvent(QDragMoveEvent *event)
{
    // Whether a drop is taken does not depend on the item under the pointer.
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(m_dropTargeted);
    viewport()->update();
}

void DragAndDropCollectionView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void DragAndDropCollectionView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    // Checked again: a drop need not follow an entry this view saw.
    if (!answerDrag(event))
        return;
    const QString path = event->mimeData()->urls().constFirst().toLocalFile();
    if (m_delegate)
        m_delegate->collectionViewDidReceiveNewImageAtURL(this, path);
}

bool DragAndDropCollectionView::viewportEvent(QEvent *event)
{
    // The list switches drops on its viewport off together with moving items about (a grid
    // of fixed items); this view takes drops whatever its items do.
    if (event->type() == QEvent::AcceptDropsChange && !viewport()->acceptDrops())
        viewport()->setAcceptDrops(true);
    return QListView::viewportEvent(event);
}

void DragAndDropCollectionView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!m_dropTargeted)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}
