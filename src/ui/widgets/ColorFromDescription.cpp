/*
 * Parses a four-part description into a QColor, scaling each channel from 0-255 to 0-1, so 255
 * becomes 1.0.
 */
#include "ui/widgets/ColorFromDescription.h"

#include <QStringList>

namespace ui {

QColor colorFromStringDescription(const QString &description)
{
    const QStringList parts = description.split(QLatin1Char(';'));
    if (parts.size() != 4)
        return {};
    float channels[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double value = parts.at(i).trimmed().toDouble(&ok);
        // The negated range test also rejects NaN.
        if (!ok || !(value >= 0 && value <= 255))
            return {};
        channels[i] = float(value / 255);
    }
    return QColor::fromRgbF(channels[0], channels[1], channels[2], channels[3]);
}

} // namespace ui
