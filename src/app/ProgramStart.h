#pragma once

#include <functional>

class QApplication;

namespace app {

// The names and icon theme every start of the program gives its application object: its
// settings file and store folder follow from the names.
void nameApplication();

// The program's life once its application object stands, as main() runs it: the delegate's
// launch, then `afterLaunch` when given (what a test or a benchmark drives), the event loop,
// and the program's own end (endProgram). Returns the event loop's status.
int runProgram(QApplication &application, const std::function<void()> &afterLaunch = {});

} // namespace app
