#include "ui/widgets/ViewWithBackgroundColor.h"

#include <QPaintEvent>
#include <QPainter>

ViewWithBackgroundColor::ViewWithBackgroundColor(QWidget *parent)
    : QWidget(parent)
{ }

void ViewWithBackgroundColor::setDesiredBackgroundColor(const QColor &color)
{
    m_color = color;
    update();
}

void ViewWithBackgroundColor::paintEvent(QPaintEvent *event)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_color);
}
