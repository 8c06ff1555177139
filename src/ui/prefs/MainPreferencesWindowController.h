#pragma once

#include "ui/prefs/ZQPreferencesWindowController.h"

// The program's one preferences window: General, Advanced and Port scan.
class MainPreferencesWindowController : public ZQPreferencesWindowController
{
    Q_OBJECT
    Q_DISABLE_COPY(MainPreferencesWindowController)

public:
    static MainPreferencesWindowController *sharedPreferencesWindowController();
    // Whatever window is asked for, the answer is the one preferences window.
    static QWidget *restoreWindowWithIdentifier(const QString &identifier);

private:
    MainPreferencesWindowController();
};
