#include "LiveObjects.h"
#include "bonjour/BonjourDomains.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "ui/IsolatedTestMain.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainModeSelectorViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/shell/ZQViewController.h"
#include "ui/widgets/ZQToolbar.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <algorithm>
#include <sqlite3.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolbarsAreNumberedByTheWindowCount();
    void modeBarButtonsAndArrows();
    void controlClickOpensAnotherWindow();
    void printMenuFollowsTheModes();
    void restoredModes_data();
    void restoredModes();
    void restorationRoundTrip();
    void scanModeHidesToolbarItems();
    void searchFieldOfTheToolbar();
    void countLabel();
    void printAndCountFollowTheScanInOtherModes();
    void closedWindowTellsItsModeAndTellsItAgainWhenBack();
    void toolbarTipsShowOverTheItems_data();
    void toolbarTipsShowOverTheItems();
    void settingsOnlyWhereTheyOpenSomething_data();
    void settingsOnlyWhereTheyOpenSomething();
    void unknownModeLeavesTheWindowAlone();
    void keyboardThroughTheModeBar();
    void modeButtonKeepsItsStateImage();
    void toolbarCannotBeHiddenByTheUser();
    void calledOffQuitBringsBackTheLastClosedWindow();
    void windowsOpenWithinTheirScreen();
    void closedWindowsLeaveNothingBehind_data();
    void closedWindowsLeaveNothingBehind();
    void viewMenuSwitchTakesTheKeyboardAlong();
    void tabMeetsTheActiveModeButtonOnlyAndShowsIt();
    void hostListTakesTheKeyboardWhenItFirstShows_data();
    void hostListTakesTheKeyboardWhenItFirstShows();
    void switchFromAToolbarItemTakesTheKeyboardAlong();

private:
    void closeAll();
    // One stored scan with one host, remembered as the last one.
    void storeOneScan();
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

// A toolbar carries the number of main windows at the moment it is made: the first window's
// end in 1. Windows of earlier tests stay alive, so the count starts from theirs.
void TestMainWindow::toolbarsAreNumberedByTheWindowCount()
{
    const int before = MainWindowController::numberOfMainWindows();
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QCOMPARE(w->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.scanNetworkToolbar%1").arg(before + 1));
    QCOMPARE(w->toolbarOfWindow()->itemIdentifiers(),
        QStringList({ "LeftOffsetSpaceToolbarItem", "MyScanToolbarItem", "MySettingsToolbarItem",
            "MyFlexibleSplitViewSpacerToolbarItemIdentifer",
            "MyNetworkScannerNetworkDetailsToolbarItemIdentifier",
            "MyNetworkScannerDisplayModeToolbarItemIdentifer", "NSToolbarFlexibleSpaceItem",
            "MySearchToolbarItem" }));
    w->setWindowToDisplayMode(1);
    QCOMPARE(w->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.bonjourBrowserToolbar%1").arg(before + 1));
    QCOMPARE(w->toolbarOfWindow()->itemIdentifiers(),
        QStringList({ "LeftOffsetSpaceToolbarItem", "MySettingsToolbarItem",
            "NSToolbarFlexibleSpaceItem", "MySearchToolbarItem" }));
    MainWindowController *second = MainWindowController::spawnNewMainWindowWithMode(0);
    QCOMPARE(second->toolbarOfWindow()->identifier(),
        QString("com.quillmoss.mac.tarvik.scanNetworkToolbar%1").arg(before + 2));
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
    w->setWindowToDisplayMode(3); // the IP tools' toolbar ends in the shared search field too
    QVERIFY(w->currentSearchField());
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

void TestMainWindow::storeOneScan()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *ctx = delegate->managedObjectContext();
    QVERIFY(ctx);
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    auto *host = ctx->insertNewObject<ZQNetHost>();
    scan->addHostsObject(host);
    auto *display = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    display->setName("<b>nas</b>");
    display->setHostIP("10.0.0.21");
    display->setIcon("pc_default_type");
    host->setNetworkOverViewDisplayContainer(display);
    QVERIFY(ctx->save());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", ctx->uriForObject(scan));
}

void TestMainWindow::printAndCountFollowTheScanInOtherModes()
{
    storeOneScan();
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QLabel *count = w->mainTableViewCountLabel();
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QString("1 host found"));
    QVERIFY(w->printMenuItem()->isEnabled() && w->exportMenuItem()->isEnabled());

    w->setWindowToDisplayMode(2); // Print stays as the network scanner left it
    QVERIFY(w->printMenuItem()->isEnabled());
    QVERIFY(!count->isVisible());
    // The network scanner shows its scan anew while another mode is on screen: its count
    // stays away until it is back.
    w->scanInteractionController()->setNetworkOverviewMode(false);
    QVERIFY(!count->isVisible());

    // The scan goes while mode 2 is shown: nothing is left to print or export.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QVERIFY(!w->printMenuItem()->isEnabled());
    QVERIFY(!w->pageSetupMenuItem()->isEnabled());
    QVERIFY(!w->exportMenuItem()->isEnabled());
    w->setWindowToDisplayMode(0);
    QVERIFY(!w->printMenuItem()->isEnabled());
    QVERIFY(!count->isVisible());
}

void TestMainWindow::closedWindowTellsItsModeAndTellsItAgainWhenBack()
{
    storeOneScan();
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QLabel *count = w->mainTableViewCountLabel();
    QVERIFY(count->isVisible());
    w->close();
    // The mode heard that its view went: it took its count away.
    QCOMPARE(count->text(), QString());
    // A quit called off brings the window back: the mode shows its scan again.
    w->show();
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QString("1 host found"));
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
}

void TestMainWindow::toolbarTipsShowOverTheItems_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<int>("mode");
    QTest::newRow("settings") << "MySettingsToolbarItem" << 1;
    QTest::newRow("scan") << "MyScanToolbarItem" << 0;
    QTest::newRow("search") << "MySearchToolbarItem" << 2;
}

// The pointer rests on an item's own view, not on the item: the item's tip must be there.
void TestMainWindow::toolbarTipsShowOverTheItems()
{
    QFETCH(QString, identifier);
    QFETCH(int, mode);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(mode);
    auto *item
        = qobject_cast<ZQToolbarItem *>(w->toolbarOfWindow()->itemWithIdentifier(identifier));
    QVERIFY(item);
    QWidget *view = w->toolbarOfWindow()->widgetForAction(item);
    QVERIFY(view);
    QVERIFY(!item->toolTip().isEmpty());
    QCOMPARE(view->toolTip(), item->toolTip());
}

void TestMainWindow::settingsOnlyWhereTheyOpenSomething_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("network scanner: the scan settings") << 0 << true;
    QTest::newRow("Bonjour browser: the domains") << 1 << true;
    // Without a network no station is found, so none is selected.
    QTest::newRow("base stations, none selected") << 2 << false;
    QTest::newRow("IP tools, no favourite selected") << 3 << false;
    // The Wi-Fi scanner has no settings of its own to open.
    QTest::newRow("Wi-Fi scanner") << 4 << false;
}

// The window's Settings button is on only where a press opens something: the base-station
// mode's edits the selected station, and the Wi-Fi scanner's has nothing to open. Each mode
// reached from another answers for itself.
void TestMainWindow::settingsOnlyWhereTheyOpenSomething()
{
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(mode);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto settingsButton = [w] {
        QAction *item = w->toolbarOfWindow()->itemWithIdentifier("MySettingsToolbarItem");
        return item ? w->toolbarOfWindow()->widgetForAction(item) : nullptr;
    };
    QVERIFY(settingsButton());
    QCOMPARE(settingsButton()->isEnabled(), enabled);
    for (int other = 0; other < MainWindowController::ModeCount; ++other) {
        w->setWindowToDisplayMode(other);
        w->setWindowToDisplayMode(mode);
        QVERIFY(settingsButton());
        QVERIFY2(settingsButton()->isEnabled() == enabled, qPrintable(QString::number(other)));
    }
}

void TestMainWindow::unknownModeLeavesTheWindowAlone()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(1);
    ZQViewController *shown = w->activeViewController();
    ZQToolbar *toolbar = w->toolbarOfWindow();
    QSignalSpy hooks(w, &MainWindowController::modeHookSent);
    w->setWindowToDisplayMode(7);
    QCOMPARE(hooks.size(), 0);
    QCOMPARE(w->activeViewController(), shown);
    QCOMPARE(w->toolbarOfWindow(), toolbar);
    QVERIFY(shown->isVisible());
}

void TestMainWindow::keyboardThroughTheModeBar()
{
    MainWindowController *a = MainWindowController::spawnNewMainWindowWithMode(0);
    MainWindowController *b = MainWindowController::spawnNewMainWindowWithMode(1);
    const auto buttonsA = a->mainModeSelectorViewController()->buttons();
    const auto buttonsB = b->mainModeSelectorViewController()->buttons();

    // The focus notice names no window: every window's bar takes it in its own window.
    platform::NotificationCenter::defaultCenter().post(
        ui::kNotificationMoveFirstResponderToModeSelector);
    QCOMPARE(a->focusWidget(), buttonsA.at(0));
    QCOMPARE(b->focusWidget(), buttonsB.at(1));

    QTest::keyClick(buttonsA.at(0), Qt::Key_Up); // the top: nothing
    QCOMPARE(a->currentMode(), 0);
    QTest::keyClick(buttonsB.at(1), Qt::Key_Down);
    QCOMPARE(b->currentMode(), 2);
    QCOMPARE(b->focusWidget(), buttonsB.at(2));
    QTest::keyClick(buttonsB.at(2), Qt::Key_Left); // never anything
    QCOMPARE(b->currentMode(), 2);
    QCOMPARE(b->focusWidget(), buttonsB.at(2));
    QTest::keyClick(buttonsB.at(2), Qt::Key_Right); // over into the mode
    QCOMPARE(b->focusWidget(), b->activeViewController()->zqInitialFirstResponder());
    QCOMPARE(a->currentMode(), 0);

    // A click on the active mode's button runs the whole switch again.
    QStringList hooks;
    QObject scope;
    connect(b, &MainWindowController::modeHookSent, &scope,
        [&](ZQViewController *c, const QString &hook) {
            QCOMPARE(c, b->activeViewController());
            hooks << hook;
        });
    QTest::mouseClick(buttonsB.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(hooks,
        QStringList(
            { "zqViewWillDisappear", "zqViewWillAppear", "viewInstalled", "zqViewDidAppear" }));
    QCOMPARE(b->focusWidget(), b->activeViewController()->zqInitialFirstResponder());
}

void TestMainWindow::modeButtonKeepsItsStateImage()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    ZQLayerBackedButton *button = w->mainModeSelectorViewController()->buttons().at(0);
    QCOMPARE(button->shownImageName(), QString("modeBarScanNetwork_58x58_selected"));
    // A new base name keeps the state: the selected button shows the new selected image.
    button->setImageName("modeBarWOL_58x58");
    QCOMPARE(button->shownImageName(), QString("modeBarWOL_58x58_selected"));
    button->setButtonState(0);
    QCOMPARE(button->shownImageName(), QString("modeBarWOL_58x58"));
}

void TestMainWindow::toolbarCannotBeHiddenByTheUser()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    // A right click beside the menus, where a window usually lists its toolbars to hide.
    QWidget *bar = w->menuBar();
    const QPoint where(bar->width() - 4, bar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, bar->mapToGlobal(where));
    QApplication::sendEvent(bar, &event);
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QMenu *>(top) && top->isVisible()));
    QVERIFY(w->toolbarOfWindow()->isVisible());
}

void TestMainWindow::calledOffQuitBringsBackTheLastClosedWindow()
{
    storeOneScan();
    auto *delegate = TarvikX_AppDelegate::instance();
    closeAll();
    MainWindowController *first = MainWindowController::spawnNewMainWindowWithMode(2);
    QPointer<MainWindowController> last = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(last->mainTableViewCountLabel()->isVisible());
    // An unsaved change that cannot be saved: another connection holds the write lock.
    delegate->storeStack()->setBusyTimeoutForTests(50);
    platform::store::ManagedObjectContext *ctx = delegate->managedObjectContext();
    ctx->insertNewObject<ZQNetworkScan>()->setName("unsaved");
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(delegate->storeStack()->storePath()), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool terminated = false;
    delegate->setTerminator([&] { terminated = true; });

    // The user closes the later window, then the earlier one, the last on screen: the quit
    // asks, and Cancel brings back the window closed last, not the one opened last. Return
    // answers Cancel: losing the changes is never what a key alone does.
    last->close();
    first->close();
    QVERIFY(QMetaObject::invokeMethod(qApp, "lastWindowClosed"));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
    QCOMPARE(box->objectName(), QString("quitAnywayAlert"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!box->isVisible());
    QVERIFY(!terminated);
    QVERIFY(first->isVisible());
    // Closed while another window was on screen: gone, it cannot come back.
    QVERIFY(last.isNull());

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ctx->rollback();
    delegate->setTerminator([] {});
    delegate->storeStack()->setBusyTimeoutForTests(10000);
    QVERIFY(delegate->deleteCoreDataStore());
}

// A browse domain of 300 characters, as a user may add one, is one elided entry of the Bonjour
// browser's domain pop-up (the whole name in its tip): the window still opens within its
// screen's free area, and so it is saved. A saved frame larger than the screen (as an earlier
// run may have left) opens within it too, in every mode.
void TestMainWindow::windowsOpenWithinTheirScreen()
{
    auto &defaults = platform::UserDefaults::standard();
    const QString domain = QString(296, QLatin1Char('x')) + QStringLiteral(".lan.");
    bonjour::storeUserDomains(defaults, { { domain, true } });
    // Within the screen's free area, or, on a screen smaller than the mode's controls need
    // (the test screen is 800 points wide), no larger than those controls.
    auto fits = [](QWidget *w) {
        const QRect area = w->screen()->availableGeometry();
        const QSize least = w->minimumSizeHint() + (w->frameGeometry().size() - w->size());
        return w->frameGeometry().width() <= std::max(area.width(), least.width())
            && w->frameGeometry().height() <= std::max(area.height(), least.height());
    };
    auto describe = [](QWidget *w) {
        return QString("%1 x %2 on %3 x %4")
            .arg(w->frameGeometry().width())
            .arg(w->frameGeometry().height())
            .arg(w->screen()->availableGeometry().width())
            .arg(w->screen()->availableGeometry().height())
            .toUtf8();
    };

    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(1);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *popUp = w->findChild<QComboBox *>(QStringLiteral("domainsPopUpButton"));
    QVERIFY(popUp);
    int entry = -1;
    for (int i = 0; i < popUp->count(); ++i)
        if (popUp->itemData(i, Qt::UserRole + 1).toString() == domain)
            entry = i;
    QVERIFY(entry >= 0);
    QVERIFY(popUp->itemText(entry).contains(QChar(0x2026)));
    QVERIFY(popUp->itemText(entry).size() < domain.size());
    // The tip has the whole name in lines that fit the screen, not one line three times wider.
    const QStringList tipLines
        = popUp->itemData(entry, Qt::ToolTipRole).toString().split(QLatin1Char('\n'));
    QCOMPARE(tipLines.join(QString()), domain);
    for (const QString &line : tipLines)
        QVERIFY2(QFontMetrics(QToolTip::font()).horizontalAdvance(line)
                <= w->screen()->availableGeometry().width(),
            qPrintable(line));
    QVERIFY2(fits(w), describe(w));
    // The domain widens nothing: the pop-up is no wider than its longest shortened entry.
    QVERIFY2(popUp->sizeHint().width() < 60 * popUp->fontMetrics().averageCharWidth(),
        QByteArray::number(popUp->sizeHint().width()));

    w->resize(2796, 1900);
    const QVariantMap saved = w->encodeRestorableState();
    w->close();
    for (int mode : { 0, 1, 3 }) {
        QVariantMap state = saved;
        state.insert(MainWindowController::SelectedModeRestoreKey, mode);
        MainWindowController *restored
            = MainWindowController::restoreWindowWithIdentifier("MainAppWindow", state);
        QVERIFY(restored);
        QVERIFY(QTest::qWaitForWindowExposed(restored));
        QVERIFY2(fits(restored), describe(restored));
        restored->close();
    }
    defaults.remove(bonjour::kUserStoredBonjourDomainsKey);
}

void TestMainWindow::closedWindowsLeaveNothingBehind_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("network scanner") << 0;
    QTest::newRow("Bonjour browser") << 1;
    QTest::newRow("base stations") << 2;
    QTest::newRow("IP tools") << 3;
}

// A window opened and closed, again and again over days, while another stays on screen: each
// goes with its modes, and nothing of it stays in memory.
void TestMainWindow::closedWindowsLeaveNothingBehind()
{
    QFETCH(int, mode);
    storeOneScan();
    closeAll();
    MainWindowController *stays = MainWindowController::spawnNewMainWindowWithMode(0);
    const auto openAndClose = [mode] {
        QPointer<MainWindowController> w = MainWindowController::spawnNewMainWindowWithMode(mode);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->currentMode(), mode);
        w->close();
        QTRY_VERIFY(w.isNull());
    };
    // The first window of a mode makes what the modes share.
    openAndClose();
    const int windows = TarvikX_AppDelegate::instance()->allWindowControllers().size();
    LiveObjects live;
    for (int i = 0; i < 3; ++i)
        openAndClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Not the window's: the store's objects belong to its context (one per row); a pool's
    // workers come and go on their own; Qt frees the gesture states of destroyed widgets at
    // the next event it checks for gestures.
    const auto notTheWindows = [](QObject *object) {
        return object->inherits("platform::store::ManagedObject")
            || object->inherits("QThreadPoolThread") || object->inherits("QEventDispatcherGlib")
            || object->inherits("QPanGesture");
    };
    const QStringList left = live.classNames(notTheWindows);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    QVERIFY(stays->isVisible());
    QCOMPARE(TarvikX_AppDelegate::instance()->allWindowControllers().size(), windows);
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
}

// Ctrl+1..4 while the keyboard is in a mode: it goes along into the mode shown, not to a
// control that happens to follow in the tab order (the Bonjour domain pop-up, where the
// next arrow key would change the domain).
void TestMainWindow::viewMenuSwitchTakesTheKeyboardAlong()
{
    storeOneScan();
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->makeActiveModeViewControllerFirstResponder();
    QCOMPARE(w->focusWidget(), w->scanInteractionController()->zqInitialFirstResponder());
    for (int tag : { 2, 4, 1 }) {
        w->findChild<QAction *>(QString("showMode%1").arg(tag))->trigger();
        QCOMPARE(w->currentMode(), tag - 1);
        QWidget *target = w->activeViewController()->zqInitialFirstResponder();
        QVERIFY(target && target->isVisible());
        QCOMPARE(w->focusWidget(), target);
    }
    // With no scan there is no list to take it: the bar's button does, and the arrows work.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    w->findChild<QAction *>("showMode2")->trigger();
    w->activeViewController()->zqInitialFirstResponder()->setFocus();
    w->findChild<QAction *>("showMode1")->trigger();
    ZQLayerBackedButton *first = w->mainModeSelectorViewController()->buttons().at(0);
    QCOMPARE(w->focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Down);
    QCOMPARE(w->currentMode(), 1);
}

// Tab enters the bar at the active mode's button alone, where the arrows start from, and the
// button shows that it has the keyboard.
void TestMainWindow::tabMeetsTheActiveModeButtonOnlyAndShowsIt()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(1);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const auto buttons = w->mainModeSelectorViewController()->buttons();
    w->activeViewController()->zqInitialFirstResponder()->setFocus();
    QVERIFY(!buttons.at(1)->hasFocus());
    const QImage unfocused = buttons.at(1)->grab().toImage();
    auto buttonsMetByTab = [&] {
        QSet<QWidget *> met;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Tab);
            if (qobject_cast<ZQLayerBackedButton *>(w->focusWidget()))
                met << w->focusWidget();
        }
        return met;
    };
    QCOMPARE(buttonsMetByTab(), QSet<QWidget *>({ buttons.at(1) }));
    buttons.at(1)->setFocus();
    QVERIFY(buttons.at(1)->hasFocus());
    QVERIFY(buttons.at(1)->grab().toImage() != unfocused);
    QTest::keyClick(buttons.at(1), Qt::Key_Down);
    QCOMPARE(w->focusWidget(), buttons.at(2));
    QCOMPARE(buttonsMetByTab(), QSet<QWidget *>({ buttons.at(2) }));
}

void TestMainWindow::hostListTakesTheKeyboardWhenItFirstShows_data()
{
    QTest::addColumn<bool>("userMovedIt");
    QTest::newRow("left on the mode bar") << false;
    QTest::newRow("moved to the search field") << true;
}

// First use: the launch asks for the keyboard while the start-up scan runs and no host list
// is on screen yet. The bar's button holds it meanwhile (Down there would change the mode);
// the list takes it when it first shows, unless the user has put it elsewhere by then.
void TestMainWindow::hostListTakesTheKeyboardWhenItFirstShows()
{
    QFETCH(bool, userMovedIt);
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->makeActiveModeViewControllerFirstResponder(); // as the launch does
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    QWidget *list = mode->zqInitialFirstResponder();
    QVERIFY(!list->isVisible());
    ZQLayerBackedButton *button = w->mainModeSelectorViewController()->buttons().at(0);
    QCOMPARE(w->focusWidget(), button);
    if (userMovedIt)
        w->currentSearchField()->setFocus(Qt::MouseFocusReason);
    QWidget *before = w->focusWidget();

    auto showStoredScan = [&] {
        storeOneScan();
        mode->displayScan(
            GlobalData::sharedInstance()->lastSavedNetworkScanInContex(w->windowMOC()));
        QVERIFY(list->isVisible());
    };
    showStoredScan(); // what the end of the scan does
    if (userMovedIt) {
        QCOMPARE(w->focusWidget(), before);
        return;
    }
    QCOMPARE(w->focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(w->currentMode(), 0);

    // Once only: a list shown again later leaves the keyboard where it is.
    button->setFocus(Qt::OtherFocusReason);
    showStoredScan();
    QCOMPARE(w->focusWidget(), button);
}

// A switch while the keyboard is on a toolbar item of the mode left: the item goes with its
// toolbar, and the keyboard goes into the new mode, not into the Bonjour domain pop-up where
// the next arrow key would change the domain. The search field, on both toolbars, keeps it.
void TestMainWindow::switchFromAToolbarItemTakesTheKeyboardAlong()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(w));
    ZQToolbar *tools = w->ipToolsToolbar();
    QWidget *status
        = tools->widgetForAction(tools->itemWithIdentifier("MyWOLMachineStatusToolbarItem"));
    QVERIFY(status);
    status->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->focusWidget(), status);
    w->findChild<QAction *>("showMode2")->trigger();
    QCOMPARE(w->currentMode(), 1);
    QCOMPARE(w->focusWidget(), w->activeViewController()->zqInitialFirstResponder());

    w->currentSearchField()->setFocus(Qt::TabFocusReason);
    w->findChild<QAction *>("showMode4")->trigger();
    QCOMPARE(w->currentMode(), 3);
    QCOMPARE(w->focusWidget(), w->currentSearchField());
}

TARVIK_ISOLATED_TEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
