#include "platform/UserDefaults.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainModeSelectorViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstWindowToolbarsEndInOne();
    void modeBarButtonsAndArrows();
    void controlClickOpensAnotherWindow();
    void printMenuFollowsTheModes();
    void restoredModes_data();
    void restoredModes();
    void restorationRoundTrip();
    void scanModeHidesToolbarItems();
    void searchFieldOfTheToolbar();
    void countLabel();

private:
    void closeAll();
};

void TestMainWindow::init()
{
    platform::UserDefaults::standard().remove(
        QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
}

void TestMainWindow::cleanup()
{
    closeAll();
}

void TestMainWindow::closeAll()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

void TestMainWindow::firstWindowToolbarsEndInOne()
{
    if (MainWindowController::numberOfMainWindows() != 0)
        QSKIP("needs to run first");
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QCOMPARE(w->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.scanNetworkToolbar1"));
    QCOMPARE(w->toolbarOfWindow()->itemIdentifiers(),
        QStringList({ "LeftOffsetSpaceToolbarItem", "MyScanToolbarItem", "MySettingsToolbarItem",
            "MyFlexibleSplitViewSpacerToolbarItemIdentifer",
            "MyNetworkScannerNetworkDetailsToolbarItemIdentifier",
            "MyNetworkScannerDisplayModeToolbarItemIdentifer", "NSToolbarFlexibleSpaceItem",
            "MySearchToolbarItem" }));
    w->setWindowToDisplayMode(1);
    QCOMPARE(w->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.bonjourBrowserToolbar1"));
    QCOMPARE(w->toolbarOfWindow()->itemIdentifiers(),
        QStringList({ "LeftOffsetSpaceToolbarItem", "MySettingsToolbarItem",
            "NSToolbarFlexibleSpaceItem", "MySearchToolbarItem" }));
    MainWindowController *second = MainWindowController::spawnNewMainWindowWithMode(0);
    QCOMPARE(second->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.scanNetworkToolbar2"));
    QVERIFY(second->toolbarOfWindow() != w->scanNetworkToolbar());
}

void TestMainWindow::modeBarButtonsAndArrows()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    MainModeSelectorViewController *bar = w->mainModeSelectorViewController();
    QCOMPARE(bar->buttons().size(), 4);
    QCOMPARE(bar->buttons().at(0)->buttonState(), 1);
    QCOMPARE(bar->buttons().at(3)->toolTip(), QString("Wake on Lan, Sleep, Send Command via SSH"));
    // Top to bottom in mode order.
    for (int i = 1; i < 4; ++i)
        QVERIFY(bar->buttons().at(i)->y() > bar->buttons().at(i - 1)->y());

    bar->upButtonPressed(bar->buttons().at(0));
    QCOMPARE(w->currentMode(), 0);
    bar->downButtonPressed(bar->buttons().at(0));
    QCOMPARE(w->currentMode(), 1);
    QCOMPARE(bar->buttons().at(0)->buttonState(), 0);
    QCOMPARE(bar->buttons().at(1)->buttonState(), 1);
    bar->setMainWindowMode(3);
    bar->downButtonPressed(bar->buttons().at(3)); // the last button: nothing
    QCOMPARE(w->currentMode(), 3);
    QTest::mouseClick(bar->buttons().at(2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(w->currentMode(), 2);
    QCOMPARE(w->activeViewController(), w->viewControllerForDisplayMode(2));
    QVERIFY(w->viewControllerForDisplayMode(5) == nullptr);
}

void TestMainWindow::controlClickOpensAnotherWindow()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    const int before = TarvikX_AppDelegate::instance()->allWindowControllers().size();
    QTest::mouseClick(w->mainModeSelectorViewController()->buttons().at(3), Qt::LeftButton,
        Qt::ControlModifier, QPoint(5, 5));
    const auto all = TarvikX_AppDelegate::instance()->allWindowControllers();
    QCOMPARE(all.size(), before + 1);
    QCOMPARE(all.last()->currentMode(), 3);
    QCOMPARE(w->currentMode(), 0);
}

void TestMainWindow::printMenuFollowsTheModes()
{
    // With no scan stored there is nothing to print (the modes with a scan are tested with
    // the network scanner's mode).
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(!w->printMenuItem()->isEnabled());
    QVERIFY(!w->exportMenuItem()->isEnabled());
    w->setWindowToDisplayMode(1);
    QVERIFY(!w->printMenuItem()->isEnabled());
    w->setWindowToDisplayMode(2);
    QVERIFY(!w->printMenuItem()->isEnabled()); // 1 -> 2 leaves it disabled
    w->setWindowToDisplayMode(4);
    QCOMPARE(w->toolbarOfWindow()->toolButtonStyle(), Qt::ToolButtonTextOnly);
    QCOMPARE(w->toolbarOfWindow()->itemIdentifiers().first(), QString("MyScanToolbarItem"));
}

void TestMainWindow::restoredModes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");
    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("bonjour") << QVariant(1) << 1;
    QTest::newRow("wifi") << QVariant(4) << 4;
    QTest::newRow("out of range") << QVariant(7) << 0;
    QTest::newRow("negative") << QVariant(-1) << 0;
    QTest::newRow("garbage") << QVariant(QString("x")) << 0;
}

void TestMainWindow::restoredModes()
{
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    QVariantMap state;
    if (stored.isValid())
        state.insert(MainWindowController::SelectedModeRestoreKey, stored);
    MainWindowController *w
        = MainWindowController::restoreWindowWithIdentifier("MainAppWindow", state);
    QVERIFY(w);
    QCOMPARE(w->currentMode(), mode);
    QVERIFY(!MainWindowController::restoreWindowWithIdentifier("OtherWindow", state));
}

void TestMainWindow::restorationRoundTrip()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(3);
    Q_UNUSED(w)
    auto *delegate = TarvikX_AppDelegate::instance();
    delegate->saveRestorableStateNow();
    const int before = delegate->allWindowControllers().size();
    QVERIFY(delegate->restoreWindows() >= 1);
    QCOMPARE(delegate->allWindowControllers().last()->currentMode(), 3);
    QVERIFY(delegate->allWindowControllers().size() > before);
}

void TestMainWindow::scanModeHidesToolbarItems()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->prepareNetworkScannerToolbarForScanMode();
    for (QAction *item : w->toolbarOfWindow()->items()) {
        const bool keep = item->objectName() == "MyScanToolbarItem"
            || item->objectName() == "MySearchToolbarItem";
        QCOMPARE(item->isVisible(), keep);
    }
    w->prepareNetworkScannerToolbarForDisplayMode();
    for (QAction *item : w->toolbarOfWindow()->items())
        QVERIFY(item->isVisible());
    w->scanInteractionControllerDidStartScan(w->scanInteractionController());
    QCOMPARE(w->scanButton()->text(), QString("Stop"));
    w->scanInteractionControllerDidEndScan(w->scanInteractionController());
    QCOMPARE(w->scanButton()->text(), QString("Scan"));
}

void TestMainWindow::searchFieldOfTheToolbar()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(w->currentSearchField());
    w->setWindowToDisplayMode(3); // the IP tools' toolbar ends in no search field
    QVERIFY(!w->currentSearchField());
    w->setWindowToDisplayMode(1);
    QVERIFY(w->currentSearchField());
    w->findMenuItemPressed();
}

void TestMainWindow::countLabel()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->setMainTableCountString("2 hosts found");
    w->showMainTableCountString();
    QVERIFY(w->mainTableViewCountLabel()->isVisible());
    QCOMPARE(w->mainTableViewCountLabel()->text(), QString("2 hosts found"));
    w->hideMainTableCountString();
    QVERIFY(!w->mainTableViewCountLabel()->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
