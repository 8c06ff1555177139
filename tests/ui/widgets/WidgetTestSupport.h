#pragma once

#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace widgettest {

// What the widget shows, children included, over a white ground.
inline QImage shown(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Written beside the build for a reader to look at; never committed.
inline bool saveImage(const QImage &image, const QString &name)
{
    return image.save(uitest::screenshotFolder() + QLatin1Char('/') + name);
}

inline bool saveScreenshot(QWidget &widget, const QString &name)
{
    return saveImage(shown(widget), name);
}

// A mouse event straight to the widget, also at points outside it (where the window system
// would still deliver it to the widget that holds the press).
inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos,
    Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(
        type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline bool sameBlock(const QImage &a, const QRect &inA, const QImage &b, const QRect &inB)
{
    return a.copy(inA) == b.copy(inB);
}

} // namespace widgettest
