#pragma once

#include "ui/widgets/DesktopLinks.h"

class QMessageBox;
class QString;
class QUrl;
class QWidget;

namespace ui {

// Tells, as a sheet on `window`, that `url` did not open (naming the link, wrapped where it is
// longer than the alert is wide): that nothing on this computer opens it, with `setUpText`
// saying what to set up, or that the application for it could not open it. Without it, a click
// that opens nothing would look as if it had never been made. Closes itself when dismissed.
QMessageBox *showLinkNotOpenedAlert(QWidget *window, const QString &title, const QUrl &url,
    LinkNotOpened why, const QString &setUpText);

} // namespace ui
