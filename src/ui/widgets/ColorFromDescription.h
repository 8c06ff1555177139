#pragma once

#include <QColor>
#include <QString>

namespace ui {

// A colour written as four numbers from 0 to 255 (red, green, blue, alpha) separated by ";",
// as views take them from their settings: "232;236;241;255" is an opaque light grey-blue.
// Any other text gives an invalid colour.
QColor colorFromStringDescription(const QString &description);

} // namespace ui
