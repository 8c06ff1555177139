#include "ui/widgets/ZQAutosizeFontTextField.h"

#include <QFontMetricsF>
#include <QPainter>

ZQAutosizeFontTextField::ZQAutosizeFontTextField(QWidget *parent)
    : QLabel(parent)
{ }

ZQAutosizeFontTextField::Fit ZQAutosizeFontTextField::fitText(
    const QString &text, const QFont &font, int width)
{
    const qreal available = width - 20;
    QFont fitted = font;
    qreal size = fitted.pointSizeF() > 0 ? fitted.pointSizeF() : 12;
    while (QFontMetricsF(fitted).horizontalAdvance(text) > available && size > smallestPointSize) {
        size = qMax(smallestPointSize, size - 0.5);
        fitted.setPointSizeF(size);
    }
    const QFontMetricsF metrics(fitted);
    if (metrics.horizontalAdvance(text) <= available)
        return { fitted, text };
    return { fitted, metrics.elidedText(text, Qt::ElideRight, qMax<qreal>(0, available)) };
}

void ZQAutosizeFontTextField::paintEvent(QPaintEvent *)
{
    const Fit fit = fitText(text(), font(), width());
    const qreal textHeight = QFontMetricsF(fit.font).height();
    const QRectF area(0, (height() - textHeight) / 2, width(), textHeight);
    QPainter painter(this);
    painter.setFont(fit.font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(
        area, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, fit.text);
}
