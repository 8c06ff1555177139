/*
 * Leaves a new scan unsaved with two windows open, raises SIGTERM through the same signal wiring
 * as main(), and checks that the end saved the scan, recorded both windows for restoring and
 * showed no alert. The terminator only sets a flag, so the process lives on for the checks, and
 * storedScansNamed reads the file itself to see what reached the disk.
 */
#include "UiTestSupport.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <csignal>
#include <sqlite3.h>

#include <QtTest>

// The program asked to end from outside (SIGTERM at a logout or shutdown): it keeps what was
// unsaved and its windows, without an alert that nobody would answer. One end per process.
class TestShellEndRequest : public QObject
{
    Q_OBJECT

private slots:
    void endRequestKeepsUnsavedWorkAndWindows();

private:
    static int storedScansNamed(const QString &storePath, const QString &name);
};

// Reads the file through its own read-only SQLite connection, so it counts only rows a save wrote,
// never the context's pending objects. It returns -1 if the file will not open, the query will not
// prepare or no row comes back, so a compare with 0 or 1 then fails.
int TestShellEndRequest::storedScansNamed(const QString &storePath, const QString &name)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(storePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM e_ZQNetworkScan WHERE c_name = ?", -1,
                &s, nullptr)
            == SQLITE_OK) {
            const QByteArray utf8 = name.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, as utf8 goes out of scope with this
            // block.
            sqlite3_bind_text(s, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                count = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    // Called even when the open failed, because SQLite may hand back a handle that still has to be
    // closed.
    sqlite3_close(db);
    return count;
}

void TestShellEndRequest::endRequestKeepsUnsavedWorkAndWindows()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    auto *delegate = TarvikX_AppDelegate::instance();
    delegate->applicationDidFinishLaunching();
    MainWindowController::spawnNewMainWindowWithMode(3);
    // Wired as the program's main() wires it.
    platform::TerminationSignals requests;
    connect(&requests, &platform::TerminationSignals::terminationRequested, delegate,
        &TarvikX_AppDelegate::terminateOnRequest);
    bool terminated = false;
    // Stands in for the real exit, so the test can inspect the state after the end request.
    delegate->setTerminator([&] { terminated = true; });

    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    auto *scan = context->insertNewObject<ZQNetworkScan>();
    scan->setName(QStringLiteral("unsaved at the end"));
    QVERIFY(context->hasChanges());
    const QString store = delegate->storeStack()->storePath();
    // 0 and not -1: the file is readable and the scan is not in it yet.
    QCOMPARE(storedScansNamed(store, "unsaved at the end"), 0);

    QCOMPARE(::raise(SIGTERM), 0);
    // Polls while processing events until the terminator runs.
    QTRY_VERIFY(terminated);
    QVERIFY(delegate->isQuitting());
    QVERIFY(!context->hasChanges());
    QCOMPARE(storedScansNamed(store, "unsaved at the end"), 1);
    // Both windows come back at the next start.
    const QVariantList windows = platform::UserDefaults::standard()
                                     .value(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey))
                                     .toList();
    // The launch's window and the one opened in mode 3; the second entry holds that mode.
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows.at(1).toMap().value(MainWindowController::SelectedModeRestoreKey).toInt(), 3);
    QVERIFY2(uitest::visibleAlerts().isEmpty(), "an alert was shown");
}

TARVIK_ISOLATED_TEST_MAIN(TestShellEndRequest)

#include "TestShellEndRequest.moc"
