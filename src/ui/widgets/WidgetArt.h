#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace ui {

// One of the shared views' own drawings (resources/ui/widgets/<name>.svg) rendered at `size`;
// a null pixmap for a name that has no drawing.
QPixmap widgetArt(const QString &name, const QSize &size);

} // namespace ui
