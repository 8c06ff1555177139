/*
 * Takes images dragged onto a plain widget. The entry check (acceptable, built on carriesImage) is
 * stored in m_dropTargeted, and both the move handler and the frame drawing rely on that stored
 * answer. A drop is checked again on its own and only sets the window title from its first URL.
 */
#include "ui/editor/DragAndDropReadyView.h"

#include "ui/widgets/ShadedIconView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

DragAndDropReadyView::DragAndDropReadyView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

// Null data is refused. When URLs are present, the file check decides even if raw image data rides
// along; only a drag without URLs falls back to raw image data.
bool DragAndDropReadyView::carriesImage(const QMimeData *data)
{
    if (!data)
        return false;
    // Files are judged by what they hold, as every image drop of the program is.
    if (data->hasUrls())
        return ShadedIconView::carriesOnlyImageFiles(data);
    return data->hasImage();
}

bool DragAndDropReadyView::acceptable(const QDropEvent *event)
{
    // The source must offer a copy: a move-only drag is refused even when it carries an image.
    return (event->possibleActions() & Qt::CopyAction) && carriesImage(event->mimeData());
}

void DragAndDropReadyView::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    update();
}

void DragAndDropReadyView::dragEnterEvent(QDragEnterEvent *event)
{
    const bool take = acceptable(event);
    if (take)
        event->setDropAction(Qt::CopyAction);
    event->setAccepted(take);
    setDropTargeted(take);
}

void DragAndDropReadyView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    // Moves reuse the answer given on entry; nothing is checked again while hovering.
    event->setAccepted(m_dropTargeted);
}

void DragAndDropReadyView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTargeted(false);
}

void DragAndDropReadyView::dropEvent(QDropEvent *event)
{
    // The frame is cleared first, so a drop that is then refused still leaves no frame behind.
    setDropTargeted(false);
    if (!acceptable(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // A drop of raw image data has no URLs, which gives "(no name)".
    const QList<QUrl> urls = event->mimeData()->urls();
    // Shown as text without any password the address may carry.
    window()->setWindowTitle(urls.isEmpty()
            ? tr("(no name)")
            : urls.constFirst().toDisplayString(QUrl::PreferLocalFile));
}

void DragAndDropReadyView::paintEvent(QPaintEvent *)
{
    if (!m_dropTargeted)
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is inset by half the 5-point pen so the whole line falls inside the widget:
    // for 100x50, the rectangle is 95x45 at (2.5, 2.5).
    painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}
