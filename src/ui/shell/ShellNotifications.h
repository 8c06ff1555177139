/*
 * Notification names shared by posters and observers, held as inline constants so that every
 * translation unit uses one definition of each.
 */
#pragma once

#include <QString>

// Names of the notifications the shell posts and observes.
namespace ui {

// Each string equals its constant's name, so a name seen at run time matches the code directly.
inline const QString kNotificationMoveFirstResponderToModeSelector
    = QStringLiteral("kNotificationMoveFirstResponderToModeSelector");
inline const QString kNotificationMoveFirstResponderToLeft
    = QStringLiteral("kNotificationMoveFirstResponderToLeft");
inline const QString kNotificationMoveFirstResponderToRight
    = QStringLiteral("kNotificationMoveFirstResponderToRight");
inline const QString TarvikNotificationWillDeleteCoreDataStore
    = QStringLiteral("TarvikNotificationWillDeleteCoreDataStore");
inline const QString TarvikNotificationDidDeleteCoreDataStore
    = QStringLiteral("TarvikNotificationDidDeleteCoreDataStore");

} // namespace ui
