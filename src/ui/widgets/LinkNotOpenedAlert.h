#pragma once

class QMessageBox;
class QString;
class QUrl;
class QWidget;

namespace ui {

// Tells, as a sheet on `window`, that no application on this computer opens `url` (naming the
// link), with `informativeText` saying what to set up: without it, a click that opens nothing
// would look as if it had never been made. Closes itself when dismissed.
QMessageBox *showLinkNotOpenedAlert(
    QWidget *window, const QString &title, const QUrl &url, const QString &informativeText);

} // namespace ui
