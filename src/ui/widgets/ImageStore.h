#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QColor;
class QPainter;
class QRect;

// Images the shell's own controls name (mode-bar buttons, toolbar images). A name maps onto
// an icon of the installed theme; the variants "_selected", "_highlighted" and "_hover" of a
// base name are drawn from the base image, so every name the controls use has an image.
// A theme image drawn in the desktop's text colour keeps it where it shows on the
// application's window, else takes the palette's text colour; an icon follows the
// application's palette as it changes.
namespace ui::ImageStore {

QPixmap pixmap(const QString &name, const QSize &size);
QIcon icon(const QString &name);

// A template image (one shape in one colour, such as the lock) drawn into `rect` in `colour`.
// The theme gives it its own text colour, which need not read on the row it lies on; drawn in
// the colour of the row's text, it reads wherever that text does.
void paintTemplate(QPainter *painter, const QString &name, const QRect &rect, const QColor &colour);

} // namespace ui::ImageStore
