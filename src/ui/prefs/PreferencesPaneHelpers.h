#pragma once

class QWidget;

namespace prefs {

// No control of the window keeps the keyboard focus.
void makeWindowFirstResponder(QWidget *view);

} // namespace prefs
