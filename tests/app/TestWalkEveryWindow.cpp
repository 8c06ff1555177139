// The program as a user meets it, in the lab: every window, popover, sheet and alert of every
// mode opened once (each alert closed by Escape), then Ctrl+Q. The program must end with status 0,
// with no sanitizer report and no Qt warning, whatever was opened before and whatever is still open
// at the quit.
//
// Each walk runs in a child process (this binary started again with the walk's name in its
// environment) that starts as the program does and ends through the program's own end, so the
// parent sees what a user sees: the exit status and what the program wrote on its way out.
#include "app/ChildProgram.h"
#include "app/ProgramStart.h"
#include "lab/Lab.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/keychain/MemoryKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "ui/basestation/APWDebugWindow.h"
#include "ui/basestation/APWDeviceSettingsViewController.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/bonjour/BonjourBrowserDomainEditor.h"
#include "ui/bonjour/BonjourBrowserInteractionController.h"
#include "ui/bonjour/BonjourServicePublisherViewController.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/prefs/MainPreferencesWindowController.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/details/HostDetailsPortsViewController.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQSegmentedButton.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

using namespace childprogram;

namespace {

// Set in a child's environment: "every window" walks through all of them, closing each;
// an item's name opens that item alone and leaves it open for the quit.
constexpr const char *kWalkVariable = "TARVIK_WALK";
const QString kEveryWindow = QStringLiteral("every window");
// The base station the lab's router plays, by the name it announces.
const QString kStation = QStringLiteral("Test Base A");
// The walk and the program's end together; a hang at the quit shows as this time-out.
constexpr int kChildPatienceMs = 90000;

// ----- the child: the program, driven as a user drives it -----

TarvikX_AppDelegate *delegate()
{
    return TarvikX_AppDelegate::instance();
}

// The keyboard goes to the window the user last clicked.
void activate(const QString &step, QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        giveUp(step, QStringLiteral("active window"));
}

// A click on the mode bar's button, as the user changes mode.
void chooseMode(const QString &step, int mode)
{
    MainWindowController *w = firstWindow();
    if (w->currentMode() == mode)
        return;
    auto *button = w->findChild<QAbstractButton *>(QStringLiteral("modeButton%1").arg(mode));
    if (!button)
        giveUp(step, QStringLiteral("mode button %1").arg(mode));
    QTest::mouseClick(button, Qt::LeftButton);
    waitOrGiveUp(
        step, QStringLiteral("mode %1").arg(mode), [&] { return w->currentMode() == mode; });
}

QAbstractButton *toolbarButton(QAction *item)
{
    auto *action = qobject_cast<QWidgetAction *>(item);
    return action ? qobject_cast<QAbstractButton *>(action->defaultWidget()) : nullptr;
}

// The scanner mode with the lab scanned (the first start scans at once).
ScanInteractionController *scannedLab(const QString &step)
{
    chooseMode(step, 0);
    ScanInteractionController *mode = firstWindow()->scanInteractionController();
    waitOrGiveUp(step, QStringLiteral("first scan"),
        [mode] { return !mode->isInScanMode() && mode->currentScan(); });
    return mode;
}

QWidget *shownTopLevel(const std::function<bool(QWidget *)> &is)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && is(w))
            return w;
    }
    return nullptr;
}

QMessageBox *shownAlert(const QString &name)
{
    return qobject_cast<QMessageBox *>(shownTopLevel(
        [&](QWidget *w) { return qobject_cast<QMessageBox *>(w) && w->objectName() == name; }));
}

// Each item opens as a user opens it and answers what is now on screen for it; the walk closes
// that again, unless the item is the one left open. An item reached inside a mode's pane (no
// window of its own) answers null: there is nothing to close.
struct Item
{
    QString name;
    std::function<QWidget *(const QString &)> open;
};

QWidget *networkPopover(const QString &step)
{
    ScanInteractionController *mode = scannedLab(step);
    QAbstractButton *button = toolbarButton(mode->networkScannerNetworkInfoToolbarItem());
    if (!button)
        giveUp(step, QStringLiteral("Network item"));
    QTest::mouseClick(button, Qt::LeftButton);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    waitOrGiveUp(step, QStringLiteral("popover"),
        [&] { return details->popover() && details->popover()->isVisible(); });
    return details->popover();
}

QWidget *hostDetailsWithPortScan(const QString &step)
{
    ScanInteractionController *mode = scannedLab(step);
    clickPortsHost(step, mode);
    HostDetailViewController *details = mode->hostDetailViewController();
    QAbstractButton *ports = details->servicesAndPortsSegmentedControl()->button(1);
    if (!ports)
        giveUp(step, QStringLiteral("ports segment"));
    QTest::mouseClick(ports, Qt::LeftButton);
    HostDetailsPortsViewController *portsView
        = details->scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    waitOrGiveUp(step, QStringLiteral("ports view"), [&] { return portsView->isVisible(); });
    return nullptr;
}

QWidget *nameAndIconEditor(const QString &step)
{
    ScanInteractionController *mode = scannedLab(step);
    mode->setClickedRow(clickPortsHost(step, mode));
    QMenu *menu = mode->hostMenu();
    if (menu->actions().isEmpty())
        giveUp(step, QStringLiteral("host menu"));
    menu->actions().first()->trigger(); // "Edit Name and Icon..."
    EditNameAndIconManager *manager = EditNameAndIconManager::sharedManager();
    waitOrGiveUp(step, QStringLiteral("editor"),
        [&] { return manager->popover() && manager->popover()->isVisible(); });
    return manager->popover();
}

// A menu item of the first window whose command opens a top-level window of its own.
QWidget *fromMenuItem(const QString &step, QAction *item, const std::function<bool(QWidget *)> &is)
{
    scannedLab(step);
    waitOrGiveUp(step, QStringLiteral("enabled menu item"), [&] { return item->isEnabled(); });
    item->trigger();
    QWidget *shown = nullptr;
    waitOrGiveUp(step, QStringLiteral("window"), [&] { return (shown = shownTopLevel(is)); });
    return shown;
}

QWidget *csvExport(const QString &step)
{
    return fromMenuItem(step, firstWindow()->exportMenuItem(),
        [](QWidget *w) { return w->inherits("NetworkScanCSVExportController"); });
}

QWidget *reportExport(const QString &step)
{
    return fromMenuItem(step, firstWindow()->exportPdfMenuItem(),
        [](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; });
}

QWidget *pageSetup(const QString &step)
{
    return fromMenuItem(step, firstWindow()->pageSetupMenuItem(),
        [](QWidget *w) { return w->objectName() == QLatin1String("pageSetupDialog"); });
}

QWidget *preferences(const QString &step)
{
    MainPreferencesWindowController *window
        = MainPreferencesWindowController::sharedPreferencesWindowController();
    activate(step, firstWindow());
    QTest::keyClick(firstWindow(), Qt::Key_Comma, Qt::ControlModifier);
    waitOrGiveUp(step, QStringLiteral("preferences window"), [&] { return window->isVisible(); });
    return window;
}

QWidget *preferencesAlert(const QString &step)
{
    QWidget *window = preferences(step);
    auto *prefs = static_cast<MainPreferencesWindowController *>(window);
    QAction *advanced = prefs->toolbarItemForIdentifier(QStringLiteral("AdvancedPreferences"));
    if (!advanced)
        giveUp(step, QStringLiteral("Advanced pane"));
    advanced->trigger();
    auto *remove
        = window->findChild<QAbstractButton *>(QStringLiteral("deleteCoreDataStoreButton"));
    waitOrGiveUp(
        step, QStringLiteral("delete button"), [&] { return remove && remove->isVisible(); });
    QTest::mouseClick(remove, Qt::LeftButton);
    QMessageBox *alert = nullptr;
    waitOrGiveUp(step, QStringLiteral("alert"),
        [&] { return (alert = shownAlert(QStringLiteral("deleteCoreDataStoreAlert"))); });
    return alert;
}

// An alert the step opened, once on screen.
QMessageBox *alertShown(const QString &step, const QString &name)
{
    QMessageBox *alert = nullptr;
    waitOrGiveUp(step, name, [&] { return (alert = shownAlert(name)); });
    return alert;
}

QWidget *scanSettingsSheet(const QString &step)
{
    ScanInteractionController *mode = scannedLab(step);
    QAbstractButton *settings = toolbarButton(firstWindow()->settingsToolbarItem());
    if (!settings)
        giveUp(step, QStringLiteral("Settings item"));
    QTest::mouseClick(settings, Qt::LeftButton);
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    waitOrGiveUp(step, QStringLiteral("scan settings sheet"), [&] { return sheet->isVisible(); });
    return sheet;
}

QWidget *deleteSavedScansAlert(const QString &step)
{
    auto *sheet = static_cast<NetworkScannerSettingsViewController *>(scanSettingsSheet(step));
    QTest::mouseClick(sheet->deleteScanCacheButton(), Qt::LeftButton);
    return alertShown(step, QStringLiteral("deleteScanCacheAlert"));
}

QWidget *deleteHostAlert(const QString &step)
{
    ScanInteractionController *mode = scannedLab(step);
    clickPortsHost(step, mode);
    QTest::keyClick(mode->scanEntrysTable(), Qt::Key_Delete);
    return alertShown(step, QStringLiteral("deleteHostAlert"));
}

// The lab's desktop opens no links (runWalk): the window says so.
QWidget *linkNotOpenedAlert(const QString &step)
{
    QAction *website = nullptr;
    for (QAction *top : firstWindow()->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *item : top->menu()->actions())
            if (item->objectName() == QLatin1String("visitWebsiteMenuItem"))
                website = item;
    }
    if (!website)
        giveUp(step, QStringLiteral("Help > TarvikX Website"));
    website->trigger();
    return alertShown(step, QStringLiteral("linkNotOpenedAlert"));
}

QWidget *secondMainWindow(const QString &step)
{
    const int before = MainWindowController::numberOfMainWindows();
    delegate()->newWindowAction(1)->trigger(); // File > New Window > Network Scanner
    QWidget *second = nullptr;
    waitOrGiveUp(step, QStringLiteral("second window"), [&] {
        if (MainWindowController::numberOfMainWindows() <= before)
            return false;
        second = delegate()->allWindowControllers().last();
        return second->isVisible();
    });
    return second;
}

IPToolsViewController *ipToolsWithFavourite(const QString &step)
{
    chooseMode(step, 3);
    IPToolsViewController *mode = firstWindow()->ipToolsViewController();
    mode->favoritesViewController()->addNewFavorite();
    return mode;
}

QWidget *ipToolsEditor(const QString &step)
{
    WakeOnLanViewControllerOSX *view = ipToolsWithFavourite(step)->wolViewController();
    // A new favourite opens its editor by itself.
    waitOrGiveUp(step, QStringLiteral("editor"), [&] {
        return view->favoritesEditingPanel() && view->favoritesEditingPanel()->isVisible();
    });
    return view->favoritesEditingPanel();
}

QWidget *ipToolsLoginSheet(const QString &step)
{
    IPToolsViewController *mode = ipToolsWithFavourite(step);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    waitOrGiveUp(step, QStringLiteral("editor"), [&] {
        return view->favoritesEditingPanel() && view->favoritesEditingPanel()->isVisible();
    });
    view->favoritesEditingPanel()->reject();
    ZQFavoriteContainer *favourite = view->activeFavorite();
    if (!favourite)
        giveUp(step, QStringLiteral("favourite"));
    favourite->wolFavorite()->setSshEnabled(true);
    favourite->wolFavorite()->setSshUsername(QStringLiteral("admin"));
    view->sleepButtonPressed(view->sleepButton());
    waitOrGiveUp(step, QStringLiteral("login sheet"), [&] {
        return view->enterSSHPasswordPanel() && view->enterSSHPasswordPanel()->isVisible();
    });
    return view->enterSSHPasswordPanel();
}

QWidget *ipToolsCapabilityPopover(const QString &step)
{
    IPToolsViewController *mode = ipToolsWithFavourite(step);
    WakeOnLanViewControllerOSX *view = mode->wolViewController();
    waitOrGiveUp(step, QStringLiteral("editor"), [&] {
        return view->favoritesEditingPanel() && view->favoritesEditingPanel()->isVisible();
    });
    view->favoritesEditingPanel()->reject();
    view->showWOLMachineStatusPopover(view->iconView());
    WakeOnLanMachineStatusViewControllerViewController *status
        = view->wolMachineStatusViewController();
    waitOrGiveUp(step, QStringLiteral("popover"),
        [&] { return status->popover() && status->popover()->isVisible(); });
    return status->popover();
}

QWidget *bonjourDomainsSheet(const QString &step)
{
    chooseMode(step, 1);
    BonjourBrowserInteractionController *mode
        = firstWindow()->bonjourBrowserInteractionController();
    QAbstractButton *settings = toolbarButton(firstWindow()->settingsToolbarItem());
    if (!settings)
        giveUp(step, QStringLiteral("Settings item"));
    QTest::mouseClick(settings, Qt::LeftButton);
    waitOrGiveUp(step, QStringLiteral("domains sheet"),
        [&] { return mode->bonjourBrowserDomainEditor()->isVisible(); });
    return mode->bonjourBrowserDomainEditor();
}

QWidget *bonjourPublishSheet(const QString &step)
{
    chooseMode(step, 1);
    BonjourBrowserInteractionController *mode
        = firstWindow()->bonjourBrowserInteractionController();
    mode->managePublishedServicesButtonPressed();
    waitOrGiveUp(step, QStringLiteral("publish sheet"),
        [&] { return mode->servicePublisherViewController()->isVisible(); });
    return mode->servicePublisherViewController();
}

// The station the router plays, selected in the list, its community given in the settings
// sheet the toolbar opens, and shown in the pane.
ZedAdedIzuvuInteractionController *stationShown(const QString &step)
{
    chooseMode(step, 2);
    ZedAdedIzuvuInteractionController *mode = firstWindow()->zedAdedIzuvuInteractionController();
    // A station shown by an earlier step stays shown: its row may be named by what the
    // station itself answered by now.
    if (!mode->noInteractionInfoViewController()->isVisible())
        return mode;
    QTableView *table = mode->routerWatchEntrysTable();
    QSortFilterProxyModel *list = mode->apwRoutersArrayController();
    QModelIndex station;
    const auto find = [&] {
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->index(row, 0).data().toString() == kStation)
                station = list->index(row, 0);
        }
        return station.isValid();
    };
    if (!QTest::qWaitFor(find, kPatienceMs)) {
        QStringList listed;
        for (int row = 0; row < list->rowCount(); ++row)
            listed << list->index(row, 0).data().toString();
        giveUp(step,
            QStringLiteral("no station %1 in the list; listed: %2")
                .arg(kStation, listed.join(QStringLiteral(", "))));
    }
    table->scrollTo(station);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(station).center());
    QAbstractButton *settings = toolbarButton(firstWindow()->settingsToolbarItem());
    if (!settings)
        giveUp(step, QStringLiteral("Settings item"));
    QTest::mouseClick(settings, Qt::LeftButton);
    APWDeviceSettingsViewController *sheet = mode->deviceSettingsViewController();
    waitOrGiveUp(step, QStringLiteral("settings sheet"), [&] { return sheet->isVisible(); });
    sheet->communityStringTF()->selectAll();
    QTest::keyClicks(
        sheet->communityStringTF(), lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [&] { return !mode->noInteractionInfoViewController()->isVisible(); }, kPatienceMs))
        giveUp(step,
            QStringLiteral("no station in the pane; the sheet says \"%1\"")
                .arg(sheet->isVisible() ? sheet->reasonTF()->text() : QString()));
    return mode;
}

QWidget *stationPane(const QString &step)
{
    stationShown(step);
    return nullptr;
}

QWidget *stationSettingsSheet(const QString &step)
{
    ZedAdedIzuvuInteractionController *mode = stationShown(step);
    QTest::mouseClick(toolbarButton(firstWindow()->settingsToolbarItem()), Qt::LeftButton);
    APWDeviceSettingsViewController *sheet = mode->deviceSettingsViewController();
    waitOrGiveUp(step, QStringLiteral("settings sheet"), [&] { return sheet->isVisible(); });
    return sheet;
}

QWidget *stationDebugWindow(const QString &step)
{
    ZedAdedIzuvuInteractionController *mode = stationShown(step);
    QTest::mouseClick(mode->zedAdedIzuvuDetailController()->debugInfoButton(), Qt::LeftButton);
    APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
    waitOrGiveUp(step, QStringLiteral("debug window"), [&] { return window->isVisible(); });
    return window;
}

const QList<Item> &items()
{
    static const QList<Item> all {
        { QStringLiteral("Network popover"), networkPopover },
        { QStringLiteral("host details with a port scan"), hostDetailsWithPortScan },
        { QStringLiteral("name and icon editor"), nameAndIconEditor },
        { QStringLiteral("CSV export"), csvExport },
        { QStringLiteral("report export"), reportExport },
        { QStringLiteral("page setup"), pageSetup },
        { QStringLiteral("Preferences"), preferences },
        { QStringLiteral("Preferences alert"), preferencesAlert },
        { QStringLiteral("scan settings sheet"), scanSettingsSheet },
        { QStringLiteral("Delete Saved Scans alert"), deleteSavedScansAlert },
        { QStringLiteral("delete host alert"), deleteHostAlert },
        { QStringLiteral("link not opened alert"), linkNotOpenedAlert },
        { QStringLiteral("second main window"), secondMainWindow },
        { QStringLiteral("IP tools editor"), ipToolsEditor },
        { QStringLiteral("IP tools login sheet"), ipToolsLoginSheet },
        { QStringLiteral("IP tools capability popover"), ipToolsCapabilityPopover },
        { QStringLiteral("Bonjour domains sheet"), bonjourDomainsSheet },
        { QStringLiteral("Bonjour publish sheet"), bonjourPublishSheet },
        { QStringLiteral("station shown"), stationPane },
        { QStringLiteral("station settings sheet"), stationSettingsSheet },
        { QStringLiteral("station debug window"), stationDebugWindow },
    };
    return all;
}

// As the user closes what is open: an alert by Escape (then the sheet it came from by its
// Cancel), a sheet or dialog by its Cancel, anything else by its close box (a popover by a click
// elsewhere).
void closeItem(const QString &step, QWidget *shown)
{
    QPointer<QWidget> guarded(shown);
    if (auto *alert = qobject_cast<QMessageBox *>(shown)) {
        QPointer<QDialog> sheet(alert->parentWidget()
                ? qobject_cast<QDialog *>(alert->parentWidget()->window())
                : nullptr);
        activate(step, alert);
        QTest::keyClick(alert, Qt::Key_Escape);
        waitOrGiveUp(step, QStringLiteral("alert closed by Escape"),
            [&] { return !guarded || !guarded->isVisible(); });
        if (sheet && sheet->isVisible())
            closeItem(step, sheet);
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(shown))
        dialog->reject();
    else
        shown->close();
    waitOrGiveUp(step, QStringLiteral("close"), [&] { return !guarded || !guarded->isVisible(); });
}

// Where Ctrl+Q goes now: an open pop-up takes the keyboard before any window; else the sheet
// or alert on top, or the active window, into its focus widget. A desktop gives the keyboard to
// a window only as it activates it, and Qt hands a key to no shortcut while no window is active:
// without a window manager a sheet's activation is still queued when it reports itself shown,
// and a window that closed left none active. So, as a user's key would, this one waits for its
// window to be active.
QWidget *keyboardNow(const QString &step)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow() ? QApplication::activeWindow() : firstWindow();
    activate(step, window);
    return QApplication::focusWidget() ? QApplication::focusWidget() : window;
}

void walk(const QString &which)
{
    waitOrGiveUp(which, QStringLiteral("first window"),
        [] { return firstWindow() && firstWindow()->isVisible(); });
    for (const Item &item : items()) {
        if (which != kEveryWindow && which != item.name)
            continue;
        QWidget *shown = item.open(item.name);
        if (shown && which == kEveryWindow)
            closeItem(item.name, shown);
    }
    std::fprintf(stderr, "walk: quitting\n");
    QWidget *keyboard = keyboardNow(which);
    QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
    if (!delegate()->isQuitting()) {
        const QWidget *modal = QApplication::activeModalWidget();
        giveUp(which,
            QStringLiteral("Ctrl+Q in %1 \"%2\" did not quit; shown modally: %3")
                .arg(QString::fromLatin1(keyboard->metaObject()->className()),
                    keyboard->objectName(),
                    modal ? QString::fromLatin1(modal->metaObject()->className()) + u' '
                            + modal->objectName()
                          : QStringLiteral("nothing")));
    }
}

// The program's start as main() runs it (a home of its own never meets a running copy), the
// walk queued behind the launch, and the program's own end.
int runWalk(int argc, char **argv)
{
    QApplication app(argc, argv);
    app::nameApplication();
    // The lab has no desktop keychain; the stations' communities stay in memory.
    ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    auto *delegate = TarvikX_AppDelegate::instance();
    // Nor any application that opens links: no browser is started from the walk.
    delegate->setUrlOpener([](const QUrl &) { return false; });
    const QString which = qEnvironmentVariable(kWalkVariable);
    return app::runProgram(app, [which] { walk(which); });
}

// ----- the parent: one child per walk, and what it said on its way out -----

// A Qt warning in a child's stderr (its message pattern starts every message with its type):
// Qt's own, or one of a widget, a connection or a timer misused. The program's own log lines
// (categories "tarvik.*") keep the texts they are written with and are not counted; neither is
// the offscreen platform saying what it cannot do on a screen that is not there.
const QRegularExpression kQtWarning(
    QStringLiteral("^(warning|critical|fatal): (?!tarvik\\.)(?!This plugin does not support )"),
    QRegularExpression::MultilineOption);

// What a failure message needs of a child's stderr: everything but its debug and info lines
// and the offscreen platform's notes, cut to a length a reader takes in.
QString essentials(const QString &said)
{
    QStringList kept;
    for (const QString &line : said.split(u'\n')) {
        if (line.startsWith(QLatin1String("debug: ")) || line.startsWith(QLatin1String("info: "))
            || line.contains(QLatin1String("This plugin does not support ")) || line.isEmpty())
            continue;
        kept << line;
        if (kept.size() == 80) {
            kept << QStringLiteral("...");
            break;
        }
    }
    return kept.join(u'\n');
}

} // namespace

class TestWalkEveryWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TARVIK_REQUIRE_LAB();
        // The lab in which the router's base station answers SNMP.
        QString error;
        QVERIFY2(lab::Lab::useVariant(QStringLiteral("second-station"), &error), qPrintable(error));
    }
    void walkThenQuit_data();
    void walkThenQuit();
};

void TestWalkEveryWindow::walkThenQuit_data()
{
    QTest::addColumn<QString>("walk");
    QTest::newRow("every window, each closed again") << kEveryWindow;
    for (const Item &item : items())
        QTest::addRow("%s left open", qPrintable(item.name)) << item.name;
}

void TestWalkEveryWindow::walkThenQuit()
{
    QFETCH(QString, walk);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A new user's home: the first start scans the lab at once.
    QProcessEnvironment environment = newUserEnvironment(home);
    environment.insert(QString::fromLatin1(kWalkVariable), walk);
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
        QStringLiteral("%{type}: %{if-category}%{category}: %{endif}%{message}"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(kChildPatienceMs);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    const QString whatItSaid = essentials(said);
    // Qt Test cuts a failure message short: the child's lines go to the log in full.
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0
        || kQtWarning.match(said).hasMatch() || sanitizerReport().match(said).hasMatch())
        std::fprintf(stdout, "--- the walk \"%s\" said:\n%s\n---\n", qPrintable(walk),
            qPrintable(whatItSaid));
    std::fflush(stdout);
    QVERIFY2(ended, "the program had not ended 90 seconds after the walk started");
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, "the program crashed");
    QVERIFY2(program.exitCode() != kStepFailed, "the walk could not go on");
    QVERIFY2(!sanitizerReport().match(said).hasMatch(), "a sanitizer reported a fault");
    QCOMPARE(program.exitCode(), 0);
    const QRegularExpressionMatch warning = kQtWarning.match(said);
    QVERIFY2(!warning.hasMatch(), "the program wrote a Qt warning");
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kWalkVariable))
        return runWalk(argc, argv);
    QCoreApplication app(argc, argv);
    TestWalkEveryWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestWalkEveryWindow.moc"
