/*
 * Fills the whole toolbar with one flat dark grey.
 */
#include "ui/widgets/MainToolBarView.h"

#include <QPainter>

MainToolBarView::MainToolBarView(QWidget *parent)
    : QWidget(parent)
{
    // Every pixel is painted, so Qt need not clear behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor MainToolBarView::backgroundColor()
{
    return QColor::fromRgbF(0.208f, 0.208f, 0.208f, 1.0f);
}

void MainToolBarView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), backgroundColor());
}
