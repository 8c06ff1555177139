/*
 * Starts the program: names the application, lets only one copy run, connects reopen requests and
 * termination signals to the delegate, then hands over to runProgram.
 */
#include "app/ProgramStart.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app::nameApplication();

    // A second start shows the running copy instead of opening the same scans twice.
    platform::SingleInstance guard;
    // HandedOver and NoAnswer end this start before any window opens; First and Unguarded go on to
    // launch.
    switch (guard.start()) {
    case platform::SingleInstance::Outcome::HandedOver:
        return 0;
    case platform::SingleInstance::Outcome::NoAnswer: {
        // A holder pid of zero or less is shown as "?".
        const QString pid
            = guard.holderPid() > 0 ? QString::number(guard.holderPid()) : QStringLiteral("?");
        const QString text = QApplication::translate("main",
            "Another copy of TarvikX (process %1) is using your scans and settings but does not "
            "answer. Only one copy can run at a time, so this one closes. If that copy hangs, "
            "end it and start TarvikX again.")
                                 .arg(pid);
        // The text goes to standard error as well as the dialog, so a start from a terminal also
        // shows it.
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox::warning(
            nullptr, QApplication::translate("main", "TarvikX Is Already Running"), text);
        return 1;
    }
    case platform::SingleInstance::Outcome::First:
    case platform::SingleInstance::Outcome::Unguarded:
        break;
    }

    // guard and endRequests live on main's stack until runProgram returns, so their connections to
    // the delegate hold for the whole event loop.
    auto *delegate = TarvikX_AppDelegate::instance();
    QObject::connect(&guard, &platform::SingleInstance::activationRequested, delegate,
        &TarvikX_AppDelegate::applicationShouldHandleReopen);
    platform::TerminationSignals endRequests;
    QObject::connect(&endRequests, &platform::TerminationSignals::terminationRequested, delegate,
        &TarvikX_AppDelegate::terminateOnRequest);
    return app::runProgram(app);
}
