#include "ui/widgets/ZQMonochromeProgressView.h"

#include <cmath>

#include <QPainter>

ZQMonochromeProgressView::ZQMonochromeProgressView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQMonochromeProgressView::setProgress(double progress)
{
    if (progress == m_progress || (std::isnan(progress) && std::isnan(m_progress)))
        return;
    m_progress = progress;
    emit progressChanged(m_progress);
    update();
}

QPainterPath ZQMonochromeProgressView::addCapsToPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (radius == 0) {
        path.addRect(rect);
        return path;
    }
    const QPointF middleLeft(rect.left(), rect.center().y());
    path.moveTo(middleLeft);
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    path.arcTo(
        QRectF(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270,
        90);
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.top(), 2 * radius, 2 * radius), 0, 90);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 90, 90);
    path.closeSubpath();
    return path;
}

void ZQMonochromeProgressView::paintEvent(QPaintEvent *)
{
    // NaN counts as nothing done; the rest is held to the bar.
    const double done = std::isnan(m_progress) ? 0.0 : std::clamp(m_progress, 0.0, 1.0);
    const QColor ink(0, 0, 0, 153);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(ink, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(addCapsToPath(outer, qMin<qreal>(8, outer.height() / 2)));
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    painter.setClipPath(addCapsToPath(inner, qMin<qreal>(6, inner.height() / 2)));
    painter.fillRect(QRectF(outer.left(), outer.top(), done * outer.width(), outer.height()), ink);
}
