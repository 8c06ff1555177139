#include "basestation/APBSClient.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/scanner/NetworkScanMerger.h"
#include "ui/IsolatedTestMain.h"
#include "ui/NoLinkHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/prefs/MainPreferencesWindowController.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWidgetAction>
#include <QtTest>

// The commands of a main window's menu bar, driven as the user does: a menu item triggered.
class TestShellMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void helpMenuOpensTheOutsideAddresses_data();
    void helpMenuOpensTheOutsideAddresses();
    void feedbackSubjectArrivesWhole();
    void fileSaveKeepsWhatIsBeingTyped();
    void editsOfTheMainContextUndoAndRedoThroughTheEditMenu();
    void renameThroughTheEditorIsTheStepAPortScanIsNot();
    void deletedHostComesBackWithUndo();
    void undoAndRedoNameTheirStep();
    void hostNameRecordFollowsEveryStep();
    void renameTakenBackAcrossANewerScan_data();
    void renameTakenBackAcrossANewerScan();
    void scanKeepsTheUserStepsAfterAReset();
    void renameOfOneOfTwoHostsOnOneAddressTakesBackThatHostOnly();
    void aStepThatCanBringNothingBackIsNeverNamed();
    void clientsNameRecordStaysWhenAScanUsesIt();
    // Quits: last.
    void applicationCommandsWorkFromAnyWindow_data();
    void applicationCommandsWorkFromAnyWindow();

private:
    // The item of that object name in the window's menu called `menuTitle`.
    static QAction *menuItem(MainWindowController *w, const QString &menuTitle, const char *name);
    static QAction *menuItemTitled(
        MainWindowController *w, const QString &menuTitle, const QString &title);
    // Triggers the item and answers the addresses handed to the URL opener meanwhile; the
    // opener answers whether something opened them.
    static QList<QUrl> urlsOpenedBy(QAction *item, bool opens = true);
    // The names the store file holds.
    static QStringList storedNames();
    // The names the store's name records hold (what the next scan names the hosts by).
    static QStringList storedNameRecords();
    // Renames the clicked row through the name editor (nothing typed: Reset), then OK.
    static void renameThroughTheEditor(MainWindowController *w, const QString &name);
    // Another context saves a scan of one host of that name and the main context merges the
    // save, as it does a finished network scan's. Answers the scan's address.
    static QUrl saveScanElsewhere(const QStringList &hostNames);
    // The same as the scanner leaves it: the hosts' address records are the stored ones of
    // their addresses, and the rows are named by the scanner's finishing pass (the name
    // records' names, or new records of the hosts' own names). The window shows the scan.
    // `macs`, where given, are the hosts' hardware addresses (empty: none known).
    static QUrl scanLikeTheScanner(
        MainWindowController *w, const QStringList &hostNames, const QStringList &macs = {});
    // The name the host list of the window shows in that row.
    static QString shownName(MainWindowController *w, int row = 0);
    // Clicks the window's menu called `menuTitle` open, as the user does before choosing an
    // item, and closes it again.
    static void openMenu(MainWindowController *w, const QString &menuTitle);
};

void TestShellMenus::initTestCase()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
}

void TestShellMenus::cleanup()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

QAction *TestShellMenus::menuItem(
    MainWindowController *w, const QString &menuTitle, const char *name)
{
    for (QAction *top : w->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != menuTitle)
            continue;
        for (QAction *item : top->menu()->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
    }
    return nullptr;
}

QAction *TestShellMenus::menuItemTitled(
    MainWindowController *w, const QString &menuTitle, const QString &title)
{
    for (QAction *top : w->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != menuTitle)
            continue;
        for (QAction *item : top->menu()->actions())
            if (item->text() == title)
                return item;
    }
    return nullptr;
}

QList<QUrl> TestShellMenus::urlsOpenedBy(QAction *item, bool opens)
{
    QList<QUrl> opened;
    TarvikX_AppDelegate::instance()->setUrlOpener([&opened, opens](const QUrl &url) {
        opened << url;
        return opens;
    });
    item->trigger();
    TarvikX_AppDelegate::instance()->setUrlOpener([](const QUrl &) { return false; });
    return opened;
}

void TestShellMenus::helpMenuOpensTheOutsideAddresses_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("shown"); // as the alert names it
    QTest::newRow("web site") << QByteArray("visitWebsiteMenuItem")
                              << QByteArray("https://www.quillmoss.com/tarvik/")
                              << QString("https://www.quillmoss.com/tarvik/");
    QTest::newRow("feedback")
        << QByteArray("bugReportMenuItem")
        << QByteArray("mailto:tarvik-feedback@quillmoss.com?subject=TarvikX%20%E2%80%93%20Bug%"
                      "20Report%20%26%20Feature%20Request")
        << QString("mailto:tarvik-feedback@quillmoss.com?subject=TarvikX \u2013 Bug Report & "
                   "Feature Request");
    QTest::newRow("phone edition") << QByteArray("getTarvikForIOSMenuItem")
                                   << QByteArray("https://www.quillmoss.com/tarvik/ios/")
                                   << QString("https://www.quillmoss.com/tarvik/ios/");
}

// Every main window, whatever its mode, offers the three addresses in its Help menu; each item
// opens its own address once, through the opener. When nothing on the computer opens it, the
// window says so, naming the address, as the base-station pane does for its link.
void TestShellMenus::helpMenuOpensTheOutsideAddresses()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, address);
    QFETCH(QString, shown);
    for (int mode : { 0, 3 }) {
        MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(mode);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QAction *action = menuItem(w, QStringLiteral("Help"), item.constData());
        QVERIFY2(action, "no such item in the Help menu");
        const QList<QUrl> opened = urlsOpenedBy(action);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toEncoded(), address);
        QVERIFY(opened.first().isValid());
        QVERIFY(uitest::visibleAlerts().isEmpty());

        // On a desktop whose link opener finds no application for the scheme.
        uitest::NoLinkHandler none;
        TarvikX_AppDelegate::instance()->setUrlOpener({});
        action->trigger();
        TarvikX_AppDelegate::instance()->setUrlOpener([](const QUrl &) { return false; });
        QTRY_COMPARE(none.calls(), "xdg-open " + address + '\n');
        QMessageBox *said = nullptr;
        QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
        QCOMPARE(uitest::shownText(said),
            QStringLiteral("No application on this computer opens the link \u201c%1\u201d.")
                .arg(shown));
        QCOMPARE(said->parentWidget(), w);
        QCOMPARE(uitest::visibleAlerts().size(), 1);
        said->close();
    }
}

// The mail program reads the subject back as it was written, dash and ampersand included,
// and finds no other field in it.
void TestShellMenus::feedbackSubjectArrivesWhole()
{
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QAction *action = menuItem(w, QStringLiteral("Help"), "bugReportMenuItem");
    QVERIFY(action);
    const QList<QUrl> opened = urlsOpenedBy(action);
    QCOMPARE(opened.size(), 1);
    const QUrlQuery query(opened.first());
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        QStringLiteral("TarvikX \u2013 Bug Report & Feature Request"));
    QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened.first().path(), QStringLiteral("tarvik-feedback@quillmoss.com"));
}

QStringList TestShellMenus::storedNames()
{
    platform::store::ManagedObjectContext reader(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        TarvikX_AppDelegate::instance()->persistentStoreCoordinator());
    QStringList names;
    for (const auto *record : reader.fetch<ZQNetworkOverviewHostDisplayContainer>())
        names << record->name();
    return names;
}

// File > Save (Ctrl+S) writes the main context's changes to the store, the one still being
// typed into a field that stores its text when editing finishes included.
void TestShellMenus::fileSaveKeepsWhatIsBeingTyped()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *main = delegate->managedObjectContext();
    QVERIFY(main);
    auto *record = main->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    record->setName(QStringLiteral("nas"));
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QAction *save = menuItem(w, QStringLiteral("File"), "saveMenuItem");
    QVERIFY(save);
    QCOMPARE(save->shortcut(), QKeySequence(QKeySequence::Save));
    save->trigger();
    QCOMPARE(storedNames(), QStringList { "nas" });
    QVERIFY(!main->hasChanges());

    auto *field = new QLineEdit(w);
    field->show();
    connect(field, &QLineEdit::editingFinished, record,
        [record, field] { record->setName(field->text()); });
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("nas-2"));
    save->trigger();
    QCOMPARE(storedNames(), QStringList { "nas-2" });
    QVERIFY(field->hasFocus());
}

QUrl TestShellMenus::saveScanElsewhere(const QStringList &hostNames)
{
    using platform::store::ManagedObjectContext;
    auto *delegate = TarvikX_AppDelegate::instance();
    ManagedObjectContext scanContext(
        ManagedObjectContext::ConcurrencyType::MainQueue, delegate->persistentStoreCoordinator());
    connect(&scanContext, &ManagedObjectContext::didSave, delegate->managedObjectContext(),
        &ManagedObjectContext::mergeChangesFromContextDidSave);
    auto *scan = scanContext.insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    for (int i = 0; i < hostNames.size(); ++i) {
        auto *host = scanContext.insertNewObject<ZQNetHost>();
        // What Reset in the name editor goes back to, as a scan leaves them.
        host->setPlainName(hostNames[i]);
        host->setFallbackIcon(QStringLiteral("pc_default_type"));
        scan->addHostsObject(host);
        auto *display = scanContext.insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        display->setName(hostNames[i]);
        display->setIcon(host->fallbackIcon());
        display->setHostIP(QStringLiteral("10.0.0.%1").arg(21 + i));
        display->setSortKey(21 + i);
        host->setNetworkOverViewDisplayContainer(display);
        // The name editor takes hosts with a hardware address only.
        auto *interface = scanContext.insertNewObject<ZQNetworkInterface>();
        host->addInterfacesObject(interface);
        auto *hardware = scanContext.insertNewObject<ZQMACAddress>();
        hardware->setAddressString(QStringLiteral("00:11:32:aa:bb:%1").arg(21 + i));
        interface->setMacAddress(hardware);
    }
    if (!scanContext.save())
        return {};
    return scanContext.uriForObject(scan);
}

QUrl TestShellMenus::scanLikeTheScanner(
    MainWindowController *w, const QStringList &hostNames, const QStringList &macs)
{
    using platform::store::ManagedObjectContext;
    auto *delegate = TarvikX_AppDelegate::instance();
    ManagedObjectContext scanContext(
        ManagedObjectContext::ConcurrencyType::MainQueue, delegate->persistentStoreCoordinator());
    connect(&scanContext, &ManagedObjectContext::didSave, delegate->managedObjectContext(),
        &ManagedObjectContext::mergeChangesFromContextDidSave);
    auto *scan = scanContext.insertNewObject<ZQNetworkScan>();
    // Each scan newer than the one before, also within one second.
    static QDateTime clock = QDateTime::currentDateTime();
    clock = clock.addSecs(10);
    scan->setScanDate(clock);
    NetworkScanMerger merger(&scanContext, scan);
    for (int i = 0; i < hostNames.size(); ++i) {
        auto *host = scanContext.insertNewObject<ZQNetHost>();
        host->setPlainName(hostNames[i]);
        scan->addHostsObject(host);
        auto *interface = scanContext.insertNewObject<ZQNetworkInterface>();
        host->addInterfacesObject(interface);
        auto *ip = scanContext.insertNewObject<ZQIPAddress>();
        ip->setIp(QStringLiteral("10.0.0.%1").arg(21 + i));
        interface->setIpAddress(ip);
        const QString mac
            = i < macs.size() ? macs[i] : QStringLiteral("00:11:32:aa:bb:%1").arg(21 + i);
        if (!mac.isEmpty())
            interface->setMacAddress(
                merger.zqMACAddressEntityForMACAddressString(mac, &scanContext));
    }
    merger.createDisplayDummysForNetworkScan(scan, &scanContext);
    if (!scanContext.save())
        return {};
    const QUrl uri = scanContext.uriForObject(scan);
    if (w) {
        ScanInteractionController *mode = w->scanInteractionController();
        mode->displayScan(
            qobject_cast<ZQNetworkScan *>(delegate->managedObjectContext()->objectWithURI(uri)));
    }
    return uri;
}

QString TestShellMenus::shownName(MainWindowController *w, int row)
{
    const CurrentScanArrayController *list
        = w->scanInteractionController()->currentScanArrayController();
    return list->data(list->index(row, 0), Qt::DisplayRole).toString();
}

void TestShellMenus::openMenu(MainWindowController *w, const QString &menuTitle)
{
    QMenuBar *bar = w->menuBar();
    for (QAction *top : bar->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != menuTitle)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QTRY_VERIFY(top->menu()->isVisible());
        top->menu()->close();
        return;
    }
    QFAIL("no such menu");
}

// A host renamed in the main context is one step back and forth with Edit > Undo and Redo (menu
// and keys), in the list and in the store after File > Save. Scans that another context saved
// and the main context merged are no such step: not the one shown at the start, and not one
// merged after the rename, which Undo then still takes back alone. While a text field has the
// keyboard, the same items step through its typing instead.
void TestShellMenus::editsOfTheMainContextUndoAndRedoThroughTheEditMenu()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *main = delegate->managedObjectContext();
    QVERIFY(main);
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas") });
    QVERIFY(shown.isValid());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(shownName(w), QStringLiteral("nas"));
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QAction *redo = menuItem(w, QStringLiteral("Edit"), "redoMenuItem");
    QAction *save = menuItem(w, QStringLiteral("File"), "saveMenuItem");
    QVERIFY(undo && redo && save);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    auto *record = main->fetch<ZQNetworkOverviewHostDisplayContainer>().value(0);
    QVERIFY(record);
    record->setName(QStringLiteral("renamed"));
    QCOMPARE(shownName(w), QStringLiteral("renamed"));
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(shownName(w), QStringLiteral("nas"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(shownName(w), QStringLiteral("renamed"));
    save->trigger();
    QCOMPARE(storedNames(), QStringList { "renamed" });
    QWidget *list = w->scanInteractionController()->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownName(w), QStringLiteral("nas"));
    save->trigger();
    QCOMPARE(storedNames(), QStringList { "nas" });
    QVERIFY(!main->hasChanges());

    QLineEdit *search = w->currentSearchField();
    QVERIFY(search);
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("zz"));
    openMenu(w, QStringLiteral("Edit"));
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    undo->trigger();
    QCOMPARE(search->text(), QString());
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(search->text(), QStringLiteral("zz"));
    QCOMPARE(record->name(), QStringLiteral("nas"));
    search->clear();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(redo->isEnabled());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shownName(w), QStringLiteral("renamed"));

    QVERIFY(saveScanElsewhere({ QStringLiteral("printer") }).isValid());
    QCOMPARE(main->fetch<ZQNetworkScan>().size(), 2);
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(shownName(w), QStringLiteral("nas"));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(main->fetch<ZQNetworkScan>().size(), 2);
    save->trigger();
    QStringList names = storedNames();
    names.sort();
    QCOMPARE(names, QStringList({ "nas", "printer" }));
}

// A host renamed through the name editor (its own context's save, merged) is the step Edit >
// Undo takes back, in the list and in the store after File > Save. The port scan of another
// host that ran after the rename, writing straight into the main context, is no step: its
// ports stay.
void TestShellMenus::renameThroughTheEditorIsTheStepAPortScanIsNot()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *main = delegate->managedObjectContext();
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas"), QStringLiteral("printer") });
    QVERIFY(shown.isValid());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_COMPARE(mode->currentScanArrayController()->rowCount(), 2);
    QCOMPARE(shownName(w, 0), QStringLiteral("nas"));
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QAction *save = menuItem(w, QStringLiteral("File"), "saveMenuItem");
    QVERIFY(undo && save);
    QVERIFY(!undo->isEnabled());

    mode->setClickedRow(0);
    mode->editNameIconMenuSelected();
    QVERIFY(EditNameAndIconManager::sharedManager()->popover());
    EditNameAndIconViewController *editor
        = EditNameAndIconManager::sharedManager()->editViewContentViewController();
    editor->nameTextField()->setText(QStringLiteral("Family NAS"));
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(shownName(w, 0), QStringLiteral("Family NAS"));
    QTRY_VERIFY(undo->isEnabled());

    // The port scanner on a port that answers.
    QTcpServer open;
    QVERIFY(open.listen(QHostAddress::LocalHost));
    ZQNetHost *printer = mode->currentScanArrayController()->recordAtRow(1)->parentNetHost();
    QVERIFY(printer);
    ZQPortScanManager::sharedInstance()->setPreselectedPorts({ int(open.serverPort()) });
    ZQPortScanManager::sharedInstance()->portScanIPOfNetHost(QStringLiteral("127.0.0.1"), printer);
    QTRY_VERIFY(printer->portScan() && printer->portScan()->isFinished());
    QCOMPARE(printer->portScan()->ports().size(), 1);

    // Back in the window (the editor's popover had the keyboard), Ctrl+Z in the host list.
    QTRY_VERIFY(!EditNameAndIconManager::sharedManager()->popover()
        || !EditNameAndIconManager::sharedManager()->popover()->isVisible());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *list = mode->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownName(w, 0), QStringLiteral("nas"));
    QVERIFY(printer->portScan());
    QCOMPARE(printer->portScan()->ports().size(), 1);
    QVERIFY(!undo->isEnabled());
    save->trigger();
    QStringList names = storedNames();
    names.sort();
    QCOMPARE(names, QStringList({ "nas", "printer" }));
    platform::store::ManagedObjectContext fresh(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        delegate->persistentStoreCoordinator());
    QCOMPARE(fresh.fetch<ZQNetworkPort>().size(), 1);
    QCOMPARE(main->fetch<ZQNetworkPort>().size(), 1);
}

// A host deleted from the list (what the alert's Delete does), then Edit > Undo and Redo: the
// list and its count follow each at once.
void TestShellMenus::deletedHostComesBackWithUndo()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas"), QStringLiteral("printer") });
    QVERIFY(shown.isValid());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    CurrentScanArrayController *list = mode->currentScanArrayController();
    QTRY_COMPARE(list->rowCount(), 2);
    const QString count = mode->mainTableViewCountString();
    mode->deleteHostFromDatabase(list->recordAtRow(1)->parentNetHost());
    QCOMPARE(list->rowCount(), 1);
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QAction *redo = menuItem(w, QStringLiteral("Edit"), "redoMenuItem");
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(shownName(w, 1), QStringLiteral("printer"));
    QCOMPARE(mode->mainTableViewCountString(), count);
    QVERIFY(redo && redo->isEnabled());
    redo->trigger();
    QCOMPARE(list->rowCount(), 1);
}

// Edit > Undo and Redo say which step they take back, by the name the user's edit gave it: a
// host deleted, a host renamed through the name editor. With nothing to take back they say
// only "Undo" and "Redo"; in a text field they take back its typing.
void TestShellMenus::undoAndRedoNameTheirStep()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas"), QStringLiteral("printer") });
    QVERIFY(shown.isValid());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    CurrentScanArrayController *list = mode->currentScanArrayController();
    QTRY_COMPARE(list->rowCount(), 2);
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QAction *redo = menuItem(w, QStringLiteral("Edit"), "redoMenuItem");
    QVERIFY(undo && redo);
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QCOMPARE(redo->text(), QStringLiteral("Redo"));

    mode->deleteHostFromDatabase(list->recordAtRow(1)->parentNetHost());
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete Host"));
    QCoreApplication::processEvents();
    mode->setClickedRow(0);
    mode->editNameIconMenuSelected();
    EditNameAndIconViewController *editor
        = EditNameAndIconManager::sharedManager()->editViewContentViewController();
    editor->nameTextField()->setText(QStringLiteral("Family NAS"));
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(shownName(w, 0), QStringLiteral("Family NAS"));
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));

    QTRY_VERIFY(!EditNameAndIconManager::sharedManager()->popover()
        || !EditNameAndIconManager::sharedManager()->popover()->isVisible());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *table = mode->zqInitialFirstResponder();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownName(w, 0), QStringLiteral("nas"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete Host"));
    QCOMPARE(redo->text(), QStringLiteral("Redo Edit Name and Icon"));
    undo->trigger();
    QCOMPARE(list->rowCount(), 2);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QCOMPARE(redo->text(), QStringLiteral("Redo Delete Host"));

    QLineEdit *search = w->currentSearchField();
    QVERIFY(search);
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("zz"));
    openMenu(w, QStringLiteral("Edit"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Typing"));
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
    search->clear();
}

QStringList TestShellMenus::storedNameRecords()
{
    platform::store::ManagedObjectContext reader(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        TarvikX_AppDelegate::instance()->persistentStoreCoordinator());
    QStringList names;
    for (const auto *record : reader.fetch<ZQHostDisplayFormatter>())
        names << record->displayName();
    return names;
}

void TestShellMenus::renameThroughTheEditor(MainWindowController *w, const QString &name)
{
    ScanInteractionController *mode = w->scanInteractionController();
    mode->setClickedRow(0);
    mode->editNameIconMenuSelected();
    QVERIFY(EditNameAndIconManager::sharedManager()->popover());
    EditNameAndIconViewController *editor
        = EditNameAndIconManager::sharedManager()->editViewContentViewController();
    if (name.isNull())
        QTest::mouseClick(editor->resetButton(), Qt::LeftButton);
    else
        editor->nameTextField()->setText(name);
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!EditNameAndIconManager::sharedManager()->popover()
        || !EditNameAndIconManager::sharedManager()->popover()->isVisible());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *list = mode->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
}

// Renames through the name editor, a Reset among them, each taken back with Ctrl+Z: after each
// step the list, the store (without File > Save), the host's name record that the next scan
// names it by, and the editor opened again all show the same name. A record the window never
// loaded comes back as it was; one the Reset deleted comes back, and the steps before stay.
void TestShellMenus::hostNameRecordFollowsEveryStep()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas") });
    QVERIFY(shown.isValid());
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QVERIFY(undo);
    QWidget *list = w->scanInteractionController()->zqInitialFirstResponder();
    auto ctrlZ = [&] { QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier); };
    auto agree = [&](const QString &name, const QStringList &records) {
        // The name editor's save reaches the window through a queued merge.
        QTRY_COMPARE(shownName(w), name);
        QCOMPARE(storedNames(), QStringList { name });
        QCOMPARE(storedNameRecords(), records);
    };

    renameThroughTheEditor(w, QStringLiteral("Family NAS"));
    agree(QStringLiteral("Family NAS"), { "Family NAS" });
    ctrlZ();
    agree(QStringLiteral("nas"), {});
    // The editor opens on what the list shows, and its rename is what the list then shows.
    w->scanInteractionController()->setClickedRow(0);
    w->scanInteractionController()->editNameIconMenuSelected();
    QCOMPARE(EditNameAndIconManager::sharedManager()
                 ->editViewContentViewController()
                 ->nameTextField()
                 ->text(),
        QStringLiteral("nas"));
    EditNameAndIconManager::sharedManager()->closePopover();
    renameThroughTheEditor(w, QStringLiteral("Home NAS"));
    agree(QStringLiteral("Home NAS"), { "Home NAS" });

    // The record exists now and the window never read it: its rename still comes back.
    renameThroughTheEditor(w, QStringLiteral("Office NAS"));
    agree(QStringLiteral("Office NAS"), { "Office NAS" });
    ctrlZ();
    agree(QStringLiteral("Home NAS"), { "Home NAS" });

    // Reset deletes the record; Ctrl+Z brings it back, then takes back the rename before.
    renameThroughTheEditor(w, QString());
    agree(QStringLiteral("nas"), {});
    ctrlZ();
    agree(QStringLiteral("Home NAS"), { "Home NAS" });
    QVERIFY(undo->isEnabled());
    ctrlZ();
    agree(QStringLiteral("nas"), {});
}

void TestShellMenus::renameTakenBackAcrossANewerScan_data()
{
    QTest::addColumn<bool>("undoBeforeScan");
    QTest::addColumn<QString>("keys"); // after the scan: z Ctrl+Z, Z Ctrl+Shift+Z
    QTest::addColumn<QString>("name");
    QTest::newRow("undo") << false << "z"
                          << "nas";
    QTest::newRow("redo") << true << "Z"
                          << "Family NAS";
    QTest::newRow("undo then redo") << false << "zZ"
                                    << "Family NAS";
}

// A host renamed through the name editor, a newer scan of it (named, as scans are, by its name
// record), then Ctrl+Z and Ctrl+Shift+Z in the host list: the newer scan's row that the list
// shows, the row of the scan the rename was made in, the name record, the editor opened again
// and the scan after that all show the name the last step left.
void TestShellMenus::renameTakenBackAcrossANewerScan()
{
    QFETCH(bool, undoBeforeScan);
    QFETCH(QString, keys);
    QFETCH(QString, name);
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas") }).isValid());
    QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    QWidget *list = w->scanInteractionController()->zqInitialFirstResponder();
    auto press = [&](QChar key) {
        const Qt::KeyboardModifiers shift
            = key == QLatin1Char('Z') ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | shift);
    };

    renameThroughTheEditor(w, QStringLiteral("Family NAS"));
    QTRY_COMPARE(shownName(w), QStringLiteral("Family NAS"));
    if (undoBeforeScan) {
        press(QLatin1Char('z'));
        QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    }
    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas") }).isValid());
    QTRY_COMPARE(w->scanInteractionController()->currentScanArrayController()->rowCount(), 1);
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    for (QChar key : keys)
        press(key);

    QTRY_COMPARE(shownName(w), name);
    QCOMPARE(storedNames(), QStringList({ name, name }));
    QCOMPARE(storedNameRecords(), QStringList { name });
    w->scanInteractionController()->setClickedRow(0);
    w->scanInteractionController()->editNameIconMenuSelected();
    QCOMPARE(EditNameAndIconManager::sharedManager()
                 ->editViewContentViewController()
                 ->nameTextField()
                 ->text(),
        name);
    EditNameAndIconManager::sharedManager()->closePopover();
    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas") }).isValid());
    QTRY_COMPARE(shownName(w), name);
    QCOMPARE(storedNames(), QStringList({ name, name, name }));
}

// A host deleted, then another host's name Reset in the name editor, then a scan that names
// that host anew: both steps stay, and Ctrl+Z takes back the Reset, then brings the host back.
void TestShellMenus::scanKeepsTheUserStepsAfterAReset()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas"), QStringLiteral("printer") }).isValid());
    ScanInteractionController *mode = w->scanInteractionController();
    CurrentScanArrayController *rows = mode->currentScanArrayController();
    QTRY_COMPARE(rows->rowCount(), 2);
    renameThroughTheEditor(w, QStringLiteral("Family NAS"));
    QTRY_COMPARE(shownName(w), QStringLiteral("Family NAS"));
    const QUrl first = delegate->managedObjectContext()->uriForObject(mode->currentScan());
    mode->deleteHostFromDatabase(rows->recordAtRow(1)->parentNetHost());
    QCOMPARE(rows->rowCount(), 1);
    QCoreApplication::processEvents();
    renameThroughTheEditor(w, QString());
    QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));

    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas") }).isValid());
    QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    QVERIFY(undo->isEnabled());
    QWidget *list = mode->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(shownName(w), QStringLiteral("Family NAS"));
    QStringList records = storedNameRecords();
    records.sort();
    QCOMPARE(records, QStringList({ "Family NAS", "printer" }));
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete Host"));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    mode->displayScan(
        qobject_cast<ZQNetworkScan *>(delegate->managedObjectContext()->objectWithURI(first)));
    QTRY_COMPARE(rows->rowCount(), 2);
    QCOMPARE(shownName(w, 1), QStringLiteral("printer"));
}

// One network card with two addresses (or a router answering for another by proxy ARP): two
// hosts of one scan share a MAC, each shown by its address. Renaming the first through the
// name editor, then Ctrl+Z and Ctrl+Shift+Z: the second host keeps its own name throughout.
void TestShellMenus::renameOfOneOfTwoHostsOnOneAddressTakesBackThatHostOnly()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QString mac = QStringLiteral("00:11:32:aa:bb:01");
    QVERIFY(scanLikeTheScanner(
        w, { QStringLiteral("10.0.0.21"), QStringLiteral("10.0.0.22") }, { mac, mac })
                .isValid());
    QTRY_COMPARE(shownName(w, 1), QStringLiteral("10.0.0.22"));
    QCOMPARE(shownName(w, 0), QStringLiteral("10.0.0.21"));
    renameThroughTheEditor(w, QStringLiteral("Router"));
    QTRY_COMPARE(shownName(w, 0), QStringLiteral("Router"));
    QCOMPARE(shownName(w, 1), QStringLiteral("10.0.0.22"));
    QWidget *list = w->scanInteractionController()->zqInitialFirstResponder();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(shownName(w, 0), QStringLiteral("10.0.0.21"));
    QCOMPARE(shownName(w, 1), QStringLiteral("10.0.0.22"));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(shownName(w, 0), QStringLiteral("Router"));
    QCOMPARE(shownName(w, 1), QStringLiteral("10.0.0.22"));
    QStringList stored = storedNames();
    stored.sort();
    QCOMPARE(stored, QStringList({ "10.0.0.22", "Router" }));
}

// A host renamed, then a host without MAC deleted from a newer scan, then that scan deleted
// elsewhere (as the scan history drops it): the deletion can bring nothing back. The Edit menu
// names the rename at once, and one Ctrl+Z takes back exactly the rename.
void TestShellMenus::aStepThatCanBringNothingBackIsNeverNamed()
{
    using platform::store::ManagedObjectContext;
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("nas") }).isValid());
    QTRY_COMPARE(shownName(w), QStringLiteral("nas"));
    renameThroughTheEditor(w, QStringLiteral("Family NAS"));
    QTRY_COMPARE(shownName(w), QStringLiteral("Family NAS"));
    const QUrl newer = scanLikeTheScanner(w, { QStringLiteral("printer") }, { QString() });
    QVERIFY(newer.isValid());
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_COMPARE(mode->currentScanArrayController()->rowCount(), 1);
    mode->deleteHostFromDatabase(
        mode->currentScanArrayController()->recordAtRow(0)->parentNetHost());
    QCoreApplication::processEvents();
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QAction *redo = menuItem(w, QStringLiteral("Edit"), "redoMenuItem");
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete Host"));

    ManagedObjectContext history(
        ManagedObjectContext::ConcurrencyType::MainQueue, delegate->persistentStoreCoordinator());
    connect(&history, &ManagedObjectContext::didSave, delegate->managedObjectContext(),
        &ManagedObjectContext::mergeChangesFromContextDidSave);
    history.deleteObject(history.objectWithURI(newer));
    QVERIFY(history.save());
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));
    openMenu(w, QStringLiteral("Edit"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));
    QWidget *list = mode->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(storedNameRecords(), QStringList { "nas" });
    QCOMPARE(storedNames(), QStringList { "nas" });
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo Edit Name and Icon"));
}

// A base station's client renamed through the name editor gives its hardware address a name
// record, and an address record the window never read. A scan then finds a host of that address
// and uses both. Ctrl+Z takes back the name (the scan's host shows its own again) and leaves the
// address record the host uses.
void TestShellMenus::clientsNameRecordStaysWhenAScanUsesIt()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QString mac = QStringLiteral("00:11:32:aa:bb:21");
    auto client = std::make_shared<APBSClient>();
    client->setMacAddress(mac);
    client->setName(QStringLiteral("tv"));
    QVERIFY(EditNameAndIconManager::showEditingPopoverForAPBSClient(client, nullptr, nullptr));
    EditNameAndIconViewController *editor
        = EditNameAndIconManager::sharedManager()->editViewContentViewController();
    editor->nameTextField()->setText(QStringLiteral("Living Room TV"));
    QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
    QAction *undo = menuItem(w, QStringLiteral("Edit"), "undoMenuItem");
    QTRY_COMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));

    QVERIFY(scanLikeTheScanner(w, { QStringLiteral("tv") }, { mac }).isValid());
    QTRY_COMPARE(shownName(w), QStringLiteral("Living Room TV"));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *list = w->scanInteractionController()->zqInitialFirstResponder();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    openMenu(w, QStringLiteral("Edit"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Edit Name and Icon"));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    platform::store::ManagedObjectContext reader(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        delegate->persistentStoreCoordinator());
    const QList<ZQNetHost *> hosts = reader.fetch<ZQNetHost>();
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.first()->primaryMACAddressString(), mac);
    QCOMPARE(storedNameRecords(), QStringList());
    QCOMPARE(shownName(w), QStringLiteral("tv"));
    QCOMPARE(storedNames(), QStringList { "tv" });
}

void TestShellMenus::applicationCommandsWorkFromAnyWindow_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("quit");
    // Only the first quit quits; later ones find the program quitting already, so their rows
    // see the command run and nothing more.
    for (bool quit : { false, true }) {
        for (const char *where : { "main window", "Network popover", "preferences window" })
            QTest::addRow("%s, %s", quit ? "Ctrl+Q" : "Ctrl+,", where)
                << QString::fromLatin1(where) << quit;
    }
}

// Ctrl+Q quits and Ctrl+, opens the preferences from wherever the keyboard is: a main window,
// the Network popover over it (which holds the keyboard while open), the preferences window.
void TestShellMenus::applicationCommandsWorkFromAnyWindow()
{
    QFETCH(QString, where);
    QFETCH(bool, quit);
    auto *delegate = TarvikX_AppDelegate::instance();
    int terminated = 0;
    delegate->setTerminator([&terminated] { ++terminated; });
    const bool quitBefore = delegate->isQuitting();
    QVERIFY(delegate->deleteCoreDataStore());
    const QUrl shown = saveScanElsewhere({ QStringLiteral("nas") });
    platform::UserDefaults::standard().setValue("pLastNetworkScanID", shown);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    MainPreferencesWindowController *preferences
        = MainPreferencesWindowController::sharedPreferencesWindowController();
    preferences->hide();

    QWidget *keyboard = w;
    if (where == "Network popover") {
        auto *item = qobject_cast<QWidgetAction *>(
            w->scanInteractionController()->networkScannerNetworkInfoToolbarItem());
        QTest::mouseClick(item->defaultWidget(), Qt::LeftButton);
        QTRY_VERIFY((keyboard = qobject_cast<Popover *>(QApplication::activePopupWidget())));
    } else if (where == "preferences window") {
        delegate->showPreferencesWindow();
        QVERIFY(QTest::qWaitForWindowActive(preferences));
        keyboard = preferences;
    }
    int commandsRun = 0;
    QAction *command = quit
        ? menuItemTitled(w, QStringLiteral("File"), QStringLiteral("Quit TarvikX"))
        : menuItemTitled(w, QStringLiteral("Edit"), QStringLiteral("Preferences..."));
    QVERIFY2(command, "no such menu item");
    connect(command, &QAction::triggered, this, [&commandsRun] { ++commandsRun; });
    if (quit)
        QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
    else
        QTest::keyClick(keyboard, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(commandsRun, 1);
    if (quit) {
        QCOMPARE(terminated, quitBefore ? 0 : 1);
        QVERIFY(delegate->isQuitting());
    } else {
        QTRY_VERIFY(preferences->isVisible());
        QVERIFY(!delegate->isQuitting());
    }
    disconnect(command, nullptr, this, nullptr);
    preferences->hide();
}

TARVIK_ISOLATED_TEST_MAIN(TestShellMenus)
#include "TestShellMenus.moc"
