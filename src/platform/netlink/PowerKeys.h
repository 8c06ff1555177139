#pragma once

#include <QString>
#include <QVariant>

namespace platform::PowerKeys {

// The dynamic-store keys of the energy settings and the power adapter.
inline const QString kCurrentSettingsKey
    = QStringLiteral("State:/IOKit/PowerManagement/CurrentSettings");
inline const QString kPowerAdapterKey = QStringLiteral("State:/IOKit/PowerAdapter");

// The energy settings: "Wake On LAN" (bool: a physical Ethernet link wakes on a magic packet,
// as ethtool reports it, or as the device's sysfs wakeup switch says when ethtool does not
// answer) and, only on a machine with a system battery, "Wake On Clamshell Open".
QVariantMap currentSettings();

// The power adapter ({"Online": true, "Name": <supply>}) while mains power is reported;
// empty when there is none (on battery, or a machine that reports no supplies at all).
QVariantMap powerAdapter();

} // namespace platform::PowerKeys
