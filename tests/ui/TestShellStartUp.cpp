#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/shell/ZQViewController.h"

#include <QtTest>

// The application delegate's launch, its new-window command and quitting when the last
// window closes. The launch test needs a process without windows, so it runs first.
class TestShellStartUp : public QObject
{
    Q_OBJECT

private slots:
    void launchReopensTheSavedWindows();
    void newWindowMenuTags_data();
    void newWindowMenuTags();
    void anotherStartShowsThisCopy();
    void lastWindowClosedQuitsAndKeepsTheOpenWindows();

private:
    static QList<int> savedModes();
};

QList<int> TestShellStartUp::savedModes()
{
    QList<int> modes;
    const QVariantList windows
        = platform::UserDefaults::standard()
              .value(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey))
              .toList();
    for (const QVariant &state : windows)
        modes << state.toMap().value(MainWindowController::SelectedModeRestoreKey).toInt();
    return modes;
}

void TestShellStartUp::launchReopensTheSavedWindows()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->allWindowControllers().isEmpty());
    auto &defaults = platform::UserDefaults::standard();
    QVERIFY(!defaults.registeredValue("kCurrentScannerTimeoutOSX").isValid());
    defaults.setValue("pTarvikXFirstBoot", false); // no scan at the first window
    // Two main windows of the last run, the first with a mode this program does not have,
    // and a window that is not a main window.
    defaults.setValue(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey),
        QVariantList { QVariantMap { { MainWindowController::SelectedModeRestoreKey, 9 } },
            QVariantMap { { MainWindowController::WindowIdentifierRestoreKey, "OtherWindow" },
                { MainWindowController::SelectedModeRestoreKey, 2 } },
            QVariantMap { { MainWindowController::WindowIdentifierRestoreKey, "MainAppWindow" },
                { MainWindowController::SelectedModeRestoreKey, 1 } } });

    delegate->applicationDidFinishLaunching();

    // The defaults are registered before any window reads them.
    QVERIFY(defaults.registeredValue("kCurrentScannerTimeoutOSX").isValid());
    QVERIFY(defaults.boolValue("NSQuitAlwaysKeepsWindows"));
    QVERIFY(!QApplication::windowIcon().isNull()); // what the tray entry shows
    // The saved windows came back and no third one was opened.
    const auto all = delegate->allWindowControllers();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0)->currentMode(), 0);
    QCOMPARE(all.at(1)->currentMode(), 1);
    QVERIFY(all.at(0)->isVisible() && all.at(1)->isVisible());
    MainWindowController *front = delegate->windowController();
    QCOMPARE(front, delegate->frontmostMainWindowController());
    QVERIFY(all.contains(front));
    // The active mode of that window has the keyboard focus.
    QWidget *target = front->activeViewController()->zqInitialFirstResponder();
    QVERIFY(target);
    QTRY_COMPARE(front->focusWidget(), target);
}

void TestShellStartUp::newWindowMenuTags_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("mode"); // -1: no window opens
    QTest::newRow("0 opens nothing") << 0 << -1;
    QTest::newRow("1 network scanner") << 1 << 0;
    QTest::newRow("2 Bonjour browser") << 2 << 1;
    QTest::newRow("3 base-station monitor") << 3 << 2;
    QTest::newRow("4 IP tools") << 4 << 3;
    QTest::newRow("5 opens nothing") << 5 << -1;
}

void TestShellStartUp::newWindowMenuTags()
{
    QFETCH(int, tag);
    QFETCH(int, mode);
    auto *delegate = TarvikX_AppDelegate::instance();
    const int before = delegate->allWindowControllers().size();
    delegate->openNewWindowForModeMenuItemSelected(tag);
    const auto all = delegate->allWindowControllers();
    QCOMPARE(all.size(), before + (mode < 0 ? 0 : 1));
    if (mode >= 0) {
        QCOMPARE(all.last()->currentMode(), mode);
        QVERIFY(all.last()->isVisible());
    }
}

void TestShellStartUp::anotherStartShowsThisCopy()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    for (MainWindowController *w : delegate->allWindowControllers())
        w->close();
    // No window on screen: one opens in the network scanner.
    const int before = delegate->allWindowControllers().size();
    delegate->applicationShouldHandleReopen();
    auto all = delegate->allWindowControllers();
    QCOMPARE(all.size(), before + 1);
    MainWindowController *opened = all.last();
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->currentMode(), 0);
    // A minimised window comes back instead of a new one.
    opened->showMinimized();
    QTRY_VERIFY(opened->isMinimized());
    delegate->applicationShouldHandleReopen();
    QCOMPARE(delegate->allWindowControllers().size(), before + 1);
    QVERIFY(!opened->isMinimized());
    QVERIFY(opened->isVisible());
}

void TestShellStartUp::lastWindowClosedQuitsAndKeepsTheOpenWindows()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    for (MainWindowController *w : delegate->allWindowControllers())
        w->close();
    MainWindowController *kept = MainWindowController::spawnNewMainWindowWithMode(2);
    QPointer<MainWindowController> closed = MainWindowController::spawnNewMainWindowWithMode(1);
    closed->close();
    bool terminated = false;
    delegate->setTerminator([&] { terminated = true; });
    QSignalSpy willTerminate(delegate, &TarvikX_AppDelegate::willTerminate);

    // What the event loop sends when the last window goes.
    QVERIFY(QMetaObject::invokeMethod(qApp, "lastWindowClosed"));
    QTRY_VERIFY(terminated);
    QCOMPARE(willTerminate.size(), 1);
    // Nothing was changed in the store, so no alert asked. The window still open at the quit
    // comes back at the next start; the one the user closed does not, and is gone already.
    QCOMPARE(savedModes(), QList<int>({ 2 }));
    QVERIFY(!kept->isVisible());
    QVERIFY(closed.isNull());
}

TARVIK_ISOLATED_TEST_MAIN(TestShellStartUp)

#include "TestShellStartUp.moc"
