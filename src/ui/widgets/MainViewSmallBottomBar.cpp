/*
 * Draws only a border round the bar and leaves its inside unpainted, so the parent's ground shows
 * through.
 */
#include "ui/widgets/MainViewSmallBottomBar.h"

#include <QPainter>

MainViewSmallBottomBar::MainViewSmallBottomBar(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

QColor MainViewSmallBottomBar::borderColor()
{
    return QColor::fromRgbF(0.671f, 0.698f, 0.737f, 1.0f);
}

void MainViewSmallBottomBar::paintEvent(QPaintEvent *)
{
    // The border lies inside the bounds, as a layer's border does.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen exactly on the outermost pixel row, so the line
    // stays sharp instead of blurring across two rows.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
