/*
 * Takes the keyboard focus from whatever control of the view's window holds it; a null view does
 * nothing.
 */
#include "ui/prefs/PreferencesPaneHelpers.h"

#include <QWidget>

namespace prefs {

void makeWindowFirstResponder(QWidget *view)
{
    if (!view)
        return;
    if (QWidget *focused = view->window()->focusWidget())
        focused->clearFocus();
}

} // namespace prefs
