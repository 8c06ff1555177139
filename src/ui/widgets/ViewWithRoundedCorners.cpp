#include "ui/widgets/ViewWithRoundedCorners.h"

#include <QPainter>

ViewWithRoundedCorners::ViewWithRoundedCorners(QWidget *parent)
    : QWidget(parent)
{ }

void ViewWithRoundedCorners::setBoxColor(const QColor &color)
{
    m_boxColor = color;
    update();
}

void ViewWithRoundedCorners::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(0.85f, 0.85f, 0.85f), 1));
    painter.setBrush(m_boxColor.isValid() ? QBrush(m_boxColor) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
