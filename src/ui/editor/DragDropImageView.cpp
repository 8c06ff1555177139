/*
 * Shows an icon and takes image files dropped onto it. The static refusal functions give the
 * reason a drag is refused, or an empty string when it may be taken; DragAndDropCollectionView
 * applies the same rule. Entry and drop each check the drag fully and report a refusal. Moves
 * check again silently through acceptable. A drop shows the first file and then tells the
 * delegate.
 */
#include "ui/editor/DragDropImageView.h"

#include "ui/editor/DragDropImageViewDelegate.h"
#include "ui/widgets/ShadedIconView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

DragDropImageView::DragDropImageView(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    // With the 4-point margin used in paintEvent, the icon is never drawn smaller than 60 points.
    setMinimumSize(64, 64);
}

void DragDropImageView::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

QString DragDropImageView::refusalForMimeData(const QMimeData *data)
{
    // The same rule as every image drop of the program.
    if (ShadedIconView::carriesOnlyImageFiles(data))
        return {};
    return tr("Only image files from this computer can be used as icons.");
}

bool DragDropImageView::acceptable(QDropEvent *event) const
{
    // Unlike entry and drop, a move does not emit dropRefused, so a refused drag is not reported
    // again on every move.
    return event->source() != this && refusalForDrop(event).isEmpty();
}

QString DragDropImageView::refusalForDrop(const QDropEvent *event)
{
    // The copy rule is tested before the content, so a move-only drag gets this message even when
    // its files are images.
    if (!(event->possibleActions() & Qt::CopyAction))
        return tr("The image can only be copied here.");
    return refusalForMimeData(event->mimeData());
}

void DragDropImageView::dragEnterEvent(QDragEnterEvent *event)
{
    // The view's own drag is ignored without a refusal message.
    if (event->source() == this) {
        event->ignore();
        return;
    }
    const QString refusal = refusalForDrop(event);
    if (refusal.isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        // A refused drag never reaches a drop: say why while it hovers.
        event->ignore();
        emit dropRefused(refusal);
    }
}

void DragDropImageView::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptable(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDropImageView::dropEvent(QDropEvent *event)
{
    // The checks are repeated here because a drop need not follow an entry this view accepted.
    if (event->source() == this) {
        event->ignore();
        return;
    }
    const QString refusal = refusalForDrop(event);
    if (!refusal.isEmpty()) {
        event->ignore();
        emit dropRefused(refusal);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Only the first URL is used; any others are dropped.
    const QString path = event->mimeData()->urls().constFirst().toLocalFile();
    // The view shows the file whatever the delegate then does with it.
    setImage(QIcon(path));
    if (m_delegate)
        m_delegate->imageViewDidReceiveNewImageAtURL(this, path);
}

void DragDropImageView::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // The icon is drawn as a centred square 4 points smaller than the shorter side: for 200x100,
    // the side is 96 at (52, 2).
    const int side = qMin(width(), height()) - 4;
    m_image.paint(&painter, QRect((width() - side) / 2, (height() - side) / 2, side, side));
}
