#include "app/ProgramEnd.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "lab/Lab.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/basestation/APWTypeViewController.h"
#include "ui/basestation/Badger.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/bonjour/BonjourBrowserInteractionController.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QAbstractButton>
#include <QSortFilterProxyModel>
#include <QWidgetAction>
#include <QtTest>

namespace {

constexpr int kScanTimeoutMs = 120000;
constexpr int kStationTimeoutMs = 20000;
// The order in which leftover windows were once deleted changed from run to run, and so did
// whether a widget with two owners was deleted twice: each case quits a few times over.
constexpr int kQuitsPerCase = 4;
const QString kStation = QStringLiteral("Test Base A");

QAbstractButton *toolbarButton(ZQToolbar *toolbar, const char *identifier)
{
    return qobject_cast<QAbstractButton *>(
        toolbar->widgetForAction(toolbar->itemWithIdentifier(QString::fromLatin1(identifier))));
}

} // namespace

// The end of the program after a user's ordinary steps: the delegate opens its window as at a
// start, the step is taken, Ctrl+Q quits, and the program's own end deletes what is left. A
// widget deleted by two owners is reported by AddressSanitizer, which ends the test.
class TestProgramEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quitEndsCleanly_data();
    void quitEndsCleanly();

private:
    // The first window of a start; its scanner has a scan shown.
    MainWindowController *start();
    void openNetworkPopover(MainWindowController *window, bool closeAgain);
    void showStation(MainWindowController *window);
    void openCapabilityPopover(MainWindowController *window, bool closeAgain);
    // A sheet over the window, opened by the menu item or toolbar button `command` names.
    void openSheet(MainWindowController *window, const QString &command);
    void quitAndEnd(MainWindowController *window);
};

void TestProgramEnd::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    QString error;
    QVERIFY2(lab::Lab::useVariant(QStringLiteral("second-station"), &error), qPrintable(error));
}

MainWindowController *TestProgramEnd::start()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    TarvikX_AppDelegate *delegate = TarvikX_AppDelegate::instance();
    delegate->applicationDidFinishLaunching();
    MainWindowController *window = delegate->windowController();
    if (!window)
        return nullptr;
    ScanInteractionController *scanner = window->scanInteractionController();
    // The first start scans at once; later ones show that scan again.
    if (!QTest::qWaitFor([scanner] { return !scanner->isInScanMode(); }, kScanTimeoutMs)
        || !scanner->currentScan())
        return nullptr;
    return window;
}

void TestProgramEnd::openNetworkPopover(MainWindowController *window, bool closeAgain)
{
    ScanInteractionController *scanner = window->scanInteractionController();
    auto *item = qobject_cast<QWidgetAction *>(scanner->networkScannerNetworkInfoToolbarItem());
    QVERIFY(item);
    auto *button = qobject_cast<QAbstractButton *>(item->defaultWidget());
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    Popover *popover = scanner->networkDetailsViewController()->popover();
    QVERIFY(popover && popover->isVisible());
    if (closeAgain) {
        popover->close();
        QTRY_VERIFY(!scanner->networkDetailsViewController()->popover()
            || !scanner->networkDetailsViewController()->popover()->isVisible());
    }
}

void TestProgramEnd::showStation(MainWindowController *window)
{
    window->findChild<QAction *>(QStringLiteral("showMode3"))->trigger();
    QCOMPARE(window->currentMode(), 2);
    ZedAdedIzuvuInteractionController *mode = window->zedAdedIzuvuInteractionController();
    QSortFilterProxyModel *rows = mode->apwRoutersArrayController();
    int row = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (row = 0; row < rows->rowCount(); ++row) {
                if (rows->index(row, 0).data().toString() == kStation)
                    return true;
            }
            return false;
        },
        kStationTimeoutMs));
    ZedAdedIzuvuDevice *device
        = mode->discovery()->apwDeviceForNetServiceName(kStation, QStringLiteral("local."));
    QVERIFY(device);
    QTRY_VERIFY_WITH_TIMEOUT(device->isResolved(), kStationTimeoutMs);
    // As the community sheet leaves it once the user has typed it.
    device->setSnmpCommunityString(lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
    mode->routerWatchEntrysTable()->setCurrentIndex(rows->index(row, 0));
    ZedAdedIzuvuDetailController *pane = mode->zedAdedIzuvuDetailController();
    QTRY_VERIFY_WITH_TIMEOUT(
        pane->typeViewController() && pane->typeViewController()->badger(), kStationTimeoutMs);
}

void TestProgramEnd::openCapabilityPopover(MainWindowController *window, bool closeAgain)
{
    window->findChild<QAction *>(QStringLiteral("showMode4"))->trigger();
    QCOMPARE(window->currentMode(), 3);
    QAbstractButton *button
        = toolbarButton(window->ipToolsToolbar(), "MyWOLMachineStatusToolbarItem");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    WakeOnLanMachineStatusViewControllerViewController *status
        = window->ipToolsViewController()->wolViewController()->wolMachineStatusViewController();
    QVERIFY(status->popover() && status->popover()->isVisible());
    if (closeAgain) {
        status->popover()->close();
        QTRY_VERIFY(!status->popover() || !status->popover()->isVisible());
    }
}

void TestProgramEnd::openSheet(MainWindowController *window, const QString &command)
{
    if (command == QLatin1String("settings in Bonjour")) {
        window->findChild<QAction *>(QStringLiteral("showMode2"))->trigger();
        QCOMPARE(window->currentMode(), 1);
    }
    if (command.startsWith(QLatin1String("settings"))) {
        window->networkScannerScanSettingsButtonPressed();
    } else if (command == QLatin1String("publish in Bonjour")) {
        window->findChild<QAction *>(QStringLiteral("showMode2"))->trigger();
        window->bonjourBrowserInteractionController()->managePublishedServicesButtonPressed();
    } else if (command == QLatin1String("login in IP tools")) {
        // A favourite with SSH and no stored password asks for the login before it sleeps.
        window->findChild<QAction *>(QStringLiteral("showMode4"))->trigger();
        IPToolsViewController *mode = window->ipToolsViewController();
        WakeOnLanViewControllerOSX *view = mode->wolViewController();
        mode->favoritesViewController()->addNewFavorite();
        QTRY_VERIFY(view->favoritesEditingPanel() && view->favoritesEditingPanel()->isVisible());
        view->favoritesEditingPanel()->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(view->activeFavorite());
        view->activeFavorite()->wolFavorite()->setSshEnabled(true);
        view->activeFavorite()->wolFavorite()->setSshUsername(QStringLiteral("admin"));
        view->sleepButtonPressed(view->sleepButton());
    } else {
        window->findChild<QAction *>(command)->trigger();
    }
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget *sheet = QApplication::activeModalWidget();
    QVERIFY(sheet->isWindow() && sheet->parentWidget());
    QCOMPARE(sheet->parentWidget()->window(), window);
}

void TestProgramEnd::quitAndEnd(MainWindowController *window)
{
    TarvikX_AppDelegate *delegate = TarvikX_AppDelegate::instance();
    const QPointer<MainWindowController> kept(window);
    bool quit = false;
    delegate->setTerminator([&quit] { quit = true; });
    // The key goes where the keyboard is: into the popover when one is open, into the sheet
    // that holds the window, else into the window, active again once a popover closed.
    QWidget *keyboard = QApplication::activePopupWidget();
    if (!keyboard) {
        QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : static_cast<QWidget *>(window);
        front->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(front));
        keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : front;
    }
    QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(quit);
    // What the event loop of the program does on its way out, before main() goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app::endProgram(delegate);
    QVERIFY(!kept);
}

void TestProgramEnd::quitEndsCleanly_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("network popover open") << "network open";
    QTest::newRow("network popover closed again") << "network closed";
    QTest::newRow("station shown") << "station";
    QTest::newRow("capability popover open") << "capability open";
    QTest::newRow("capability popover closed again") << "capability closed";
    // A sheet blocks its window, and so every key the window holds: Quit works there too, and
    // the end deletes the window with the sheet still open.
    QTest::newRow("CSV export sheet open") << "sheet exportCSV";
    QTest::newRow("page setup sheet open") << "sheet pageSetup";
    QTest::newRow("scan settings sheet open") << "sheet settings in Scanner";
    QTest::newRow("Bonjour domain sheet open") << "sheet settings in Bonjour";
    QTest::newRow("Bonjour publish sheet open") << "sheet publish in Bonjour";
    QTest::newRow("IP tools login sheet open") << "sheet login in IP tools";
}

void TestProgramEnd::quitEndsCleanly()
{
    QFETCH(QString, step);
    for (int quit = 0; quit < kQuitsPerCase; ++quit) {
        MainWindowController *window = start();
        QVERIFY(window);
        if (step.startsWith(QLatin1String("network")))
            openNetworkPopover(window, step.endsWith(QLatin1String("closed")));
        else if (step == QLatin1String("station"))
            showStation(window);
        else if (step.startsWith(QLatin1String("sheet ")))
            openSheet(window, step.mid(6));
        else
            openCapabilityPopover(window, step.endsWith(QLatin1String("closed")));
        if (QTest::currentTestFailed())
            return;
        quitAndEnd(window);
        if (QTest::currentTestFailed())
            return;
    }
}

TARVIK_ISOLATED_TEST_MAIN(TestProgramEnd)
#include "TestProgramEnd.moc"
