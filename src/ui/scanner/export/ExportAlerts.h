#pragma once

#include <QString>

class QWidget;

namespace ui {

// Tells the user that an export wrote nothing, and why.
void showExportFailure(QWidget *window, const QString &message, const QString &reason);

} // namespace ui
