#include "ui/prefs/MainPreferencesWindowController.h"

#include "ui/prefs/PreferencesAdvancedViewController.h"
#include "ui/prefs/PreferencesGeneralViewController.h"
#include "ui/prefs/PreferencesPortscanViewController.h"

#include <QCoreApplication>
#include <QPointer>

MainPreferencesWindowController::MainPreferencesWindowController()
    : ZQPreferencesWindowController(
        { new PreferencesGeneralViewController, new PreferencesAdvancedViewController,
            new PreferencesPortscanViewController },
        tr("Preferences"))
{ }

MainPreferencesWindowController *
MainPreferencesWindowController::sharedPreferencesWindowController()
{
    // Made once and kept for the rest of the process; a widget must not outlive the
    // application object, so it goes first thing when that object is destroyed.
    static QPointer<MainPreferencesWindowController> shared;
    if (!shared) {
        shared = new MainPreferencesWindowController;
        qAddPostRoutine([] { delete shared.data(); });
    }
    return shared;
}

QWidget *MainPreferencesWindowController::restoreWindowWithIdentifier(const QString &identifier)
{
    Q_UNUSED(identifier)
    return sharedPreferencesWindowController();
}
