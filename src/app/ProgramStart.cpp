/*
 * Gives the application object its names and icon theme, then runs the program's life. The
 * delegate's launch and an optional after-launch hook are queued as zero-delay timers, so both run
 * only once the event loop has started, and endProgram runs after the loop returns.
 */
#include "app/ProgramStart.h"

#include "app/ProgramEnd.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

void app::nameApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationName(QStringLiteral("TarvikX"));
    QApplication::setApplicationDisplayName(QStringLiteral("TarvikX"));
    // The fallback theme is set only when no theme is chosen or only the base theme is, so a theme
    // the desktop set is kept.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Papirus"));
}

int app::runProgram(QApplication &application, const std::function<void()> &afterLaunch)
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QTimer::singleShot(0, delegate, &TarvikX_AppDelegate::applicationDidFinishLaunching);
    if (afterLaunch)
        QTimer::singleShot(0, &application, afterLaunch);
    const int status = application.exec();
    endProgram(delegate);
    return status;
}
