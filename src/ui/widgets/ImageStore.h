#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Images the shell's own controls name (mode-bar buttons, toolbar images). A name maps onto
// an icon of the installed theme; the variants "_selected", "_highlighted" and "_hover" of a
// base name are drawn from the base image, so every name the controls use has an image.
namespace ui::ImageStore {

QPixmap pixmap(const QString &name, const QSize &size);
QIcon icon(const QString &name);

} // namespace ui::ImageStore
