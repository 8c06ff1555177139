#include "ui/editor/IconChooserEntryBackView.h"

#include <QPainter>
#include <QPainterPath>

void IconChooserEntryBackView::draw(QPainter *painter, const QRectF &bounds, bool selected)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        // The selection plate: a soft blue ground with a slightly darker rim.
        QPainterPath plate;
        plate.addRoundedRect(bounds.adjusted(2, 2, -2, -2), 6, 6);
        painter->fillPath(plate, QColor(60, 130, 230, 70));
        painter->setPen(QPen(QColor(60, 130, 230, 160), 1));
        painter->drawPath(plate);
    }
    const qreal bottom = bounds.bottom();
    painter->setPen(QPen(Qt::white, 0.5));
    painter->drawLine(QPointF(bounds.left(), bottom - 1), QPointF(bounds.right(), bottom - 1));
    painter->setPen(QPen(QColor(0, 0, 0, 51), 0.5));
    painter->drawLine(QPointF(bounds.left(), bottom), QPointF(bounds.right(), bottom));
    painter->drawLine(QPointF(bounds.right(), bounds.top()), QPointF(bounds.right(), bottom));
    painter->restore();
}
