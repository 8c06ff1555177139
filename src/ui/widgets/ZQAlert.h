#pragma once

#include <functional>

#include <QMessageBox>
#include <QStringList>

// Alerts shown window-modal on the window they concern, reporting the button pressed through
// their own completion: the other buttons report 1000, 1001, ... in list order; the cancel
// button (added last) runs the cancel block instead. Every alert keeps its own blocks, so a
// second alert never takes over the first one's result, and reports exactly once, however it
// ends: closed through its frame or Escape it counts as its escape button. Texts are shown as
// plain text.
namespace ZQAlert {

constexpr int FirstButtonReturn = 1000;

// The button Return presses: the first of the other buttons, or, for an alert whose action
// cannot be taken back (a delete, quitting without the changes), its cancel button.
enum class DefaultButton
{
    First,
    Cancel,
};

// Whether the alert ended through one of its buttons (clicked, or Return or Escape pressed), as
// against its frame or the program's end, which close it unanswered: its blocks still run, but
// only an answer given through a button is a choice to keep.
bool answeredByButton(const QMessageBox *alert);

QMessageBox *showSheetModalForWindow(QWidget *window, const QString &message,
    const QString &informativeText, QMessageBox::Icon style, const QString &cancelButtonTitle,
    const QStringList &otherButtonTitles, std::function<void(int)> onDismiss,
    std::function<void()> onCancel, DefaultButton defaultButton = DefaultButton::First);

// Gives every word of the alert's texts that is wider than its line (a link, a long name or
// path) a place to wrap after each character: Qt would cut it at the alert's edge. What is
// copied from the alert comes without those places. showSheetModalForWindow does it for its
// alerts; others call it once their texts are set.
void wrapLongWords(QMessageBox *box);

// Qt sizes an alert by its message alone and wraps the informative text into that width, word
// by word under a short message. This gives the informative text the width it needs, up to the
// width at which Qt wraps a long message. For alerts made without showSheetModalForWindow;
// call it before the alert is shown.
void fitInformativeText(QMessageBox *box);

} // namespace ZQAlert
