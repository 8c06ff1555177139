/*
 * Shows one content widget in a popup frame, placed beside an anchor on the chosen edge with a
 * 4-pixel gap and kept inside the screen's free area. Qt::Popup closes it on a click elsewhere. It
 * is hidden rather than deleted, so it can be shown again, and every hide emits closed().
 */
#include "ui/widgets/Popover.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

Popover::Popover(QWidget *content, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_content(content)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    if (content)
        layout->addWidget(content);
}

void Popover::showRelativeTo(QWidget *anchor, Edge edge)
{
    showRelativeTo(anchor, anchor ? anchor->rect() : QRect(), edge);
}

void Popover::showRelativeTo(QWidget *anchor, const QRect &anchorRect, Edge edge)
{
    // Size comes first, because the placement below uses width() and height().
    adjustSize();
    QPoint at;
    if (anchor) {
        const QRect r(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
        switch (edge) {
        case Edge::Below:
            at = QPoint(r.center().x() - width() / 2, r.bottom() + 4);
            break;
        case Edge::Above:
            at = QPoint(r.center().x() - width() / 2, r.top() - height() - 4);
            break;
        case Edge::Right:
            at = QPoint(r.right() + 4, r.center().y() - height() / 2);
            break;
        case Edge::Left:
            at = QPoint(r.left() - width() - 4, r.center().y() - height() / 2);
            break;
        }
        if (QScreen *screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            // std::max keeps the clamp range valid when the popover is wider than the area, which
            // pins it to the left edge.
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
    }
    // Without an anchor, the popover appears at the screen origin.
    move(at);
    show();
}

void Popover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}
