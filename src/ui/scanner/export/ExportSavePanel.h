#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace ui {

// The save dialog of an export, modal on the window (on the whole program without one): its
// title and prompt, one file type with its suffix ("report" becomes "report.pdf"), the proposed
// file name, directories may be made. It opens in the folder the user last saved an export
// into (else documents, else home). It deletes itself when closed; the caller connects to
// `finished` and opens it.
QFileDialog *exportSavePanel(QWidget *window, const QString &title, const QString &prompt,
    const QString &nameFilter, const QString &suffix, const QString &proposedName);

// The folder of an export just written, where the next save panel opens. Called only once the
// file is there: a folder where the write failed is no place to offer again.
void rememberExportFolder(const QString &writtenFile);

} // namespace ui
