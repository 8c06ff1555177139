#include "app/ProgramEnd.h"

#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

void app::endProgram(TarvikX_AppDelegate *delegate)
{
    // Each window is the only owner of what it holds, popovers included, and no window holds
    // another, so deleting one leaves the others whole.
    for (MainWindowController *window : delegate->allWindowControllers())
        delete window;
    delete delegate;
}
