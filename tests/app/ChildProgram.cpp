#include "app/ChildProgram.h"

#include "lab/Lab.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace childprogram {

void giveUp(const QString &step, const QString &why)
{
    std::fprintf(stderr, "child: %s: %s\n", qPrintable(step), qPrintable(why));
    // What was on screen then, to tell where the child stood.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        auto *box = qobject_cast<QMessageBox *>(w);
        std::fprintf(stderr, "child: shown: %s \"%s\" %s\n", w->metaObject()->className(),
            qPrintable(w->objectName()), qPrintable(box ? box->text() : w->windowTitle()));
    }
    std::fflush(stderr);
    ::_exit(kStepFailed);
}

void waitOrGiveUp(
    const QString &step, const QString &what, const std::function<bool()> &done, int ms)
{
    if (!QTest::qWaitFor(done, ms))
        giveUp(step, QStringLiteral("no ") + what);
}

MainWindowController *firstWindow()
{
    const QList<MainWindowController *> windows
        = TarvikX_AppDelegate::instance()->allWindowControllers();
    return windows.isEmpty() ? nullptr : windows.first();
}

int clickPortsHost(const QString &step, ScanInteractionController *mode)
{
    const QString ip = lab::Lab::hostWithRole(QStringLiteral("ports")).ip;
    CurrentScanArrayController *list = mode->currentScanArrayController();
    int row = -1;
    waitOrGiveUp(step, QStringLiteral("row of ") + ip, [&] {
        for (row = 0; row < list->rowCount(); ++row) {
            if (list->recordAtRow(row)->hostIP() == ip)
                return true;
        }
        return false;
    });
    QTableView *table = mode->scanEntrysTable();
    const QModelIndex index = table->model()->index(row, 0);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    waitOrGiveUp(step, QStringLiteral("selected host"), [&] { return mode->selectedRow() == row; });
    return row;
}

QProcessEnvironment newUserEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(".local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(".cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

const QRegularExpression &sanitizerReport()
{
    static const QRegularExpression report(
        QStringLiteral("ERROR: AddressSanitizer|runtime error:|^SUMMARY: \\w+Sanitizer"),
        QRegularExpression::MultilineOption);
    return report;
}

} // namespace childprogram
