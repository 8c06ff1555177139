#include "ui/prefs/MainPreferencesWindowController.h"

#include "ui/prefs/PreferencesAdvancedViewController.h"
#include "ui/prefs/PreferencesGeneralViewController.h"
#include "ui/prefs/PreferencesPortscanViewController.h"

MainPreferencesWindowController::MainPreferencesWindowController()
    : ZQPreferencesWindowController(
        { new PreferencesGeneralViewController, new PreferencesAdvancedViewController,
            new PreferencesPortscanViewController },
        tr("Preferences"))
{ }

MainPreferencesWindowController *
MainPreferencesWindowController::sharedPreferencesWindowController()
{
    // Lives until the process ends, like the application's windows.
    static MainPreferencesWindowController *shared = new MainPreferencesWindowController;
    return shared;
}

QWidget *MainPreferencesWindowController::restoreWindowWithIdentifier(const QString &identifier)
{
    Q_UNUSED(identifier)
    return sharedPreferencesWindowController();
}
