/*
 * Drives the main window against the lab network to check host renaming end to end. The first test
 * opens the host list's menu on a lab host's row, types a name and picks an icon in the editor
 * popover, then checks that the list and the next scan keep both. The second test renames a host,
 * then undoes or redoes the rename with keyboard shortcuts around scans. It compares the list, the
 * reopened editor and the stored names read back through storedNamesOf. Each test spawns its own
 * window and waits for its scan mode to end before touching the list, and initTestCase sets the
 * shared defaults once.
 */
#include "lab/Lab.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/IsolatedTestMain.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/editor/IconSetItemsModel.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// A lab host named and drawn as a new user would: from the host list's menu, then kept by
// the next scan of the same device.
class TestEditNameAndIconLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void renameALabHostFromTheHostList();
    void renameTakenBackAcrossALabScan_data();
    void renameTakenBackAcrossALabScan();

private:
    // Two minutes, the longest any wait for a lab scan to end may take; used by scan() and by
    // every wait on isInScanMode in the tests.
    static constexpr int ScanTimeoutMs = 120000;
    // Scans the lab from the window and waits for the scan to end.
    static void scan(MainWindowController *w);
    // The name the store's name record of the device of that MAC address gives (empty without
    // one), then the names of the device's rows in the stored scans made at `since` or later.
    static QStringList storedNamesOf(const QString &mac, const QDateTime &since);
};

// Pressing the scan button must put the controller into scan mode at once; the helper then polls
// until it leaves scan mode or the timeout expires.
void TestEditNameAndIconLab::scan(MainWindowController *w)
{
    ScanInteractionController *mode = w->scanInteractionController();
    w->scanButtonPressed();
    QVERIFY(mode->isInScanMode());
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
}

QStringList TestEditNameAndIconLab::storedNamesOf(const QString &mac, const QDateTime &since)
{
    // A fresh main-queue context on the app delegate's store coordinator, so the fetch goes
    // through the coordinator rather than through any context the window uses.
    platform::store::ManagedObjectContext reader(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        TarvikX_AppDelegate::instance()->persistentStoreCoordinator());
    QStringList names;
    // Name records come first: one entry per address matching the MAC case-insensitively, empty
    // when that address has no user formatter. A caller taking value(0) gets that record's name,
    // or an empty string when no address matched.
    for (const ZQMACAddress *address : reader.fetch<ZQMACAddress>())
        if (address->addressString().compare(mac, Qt::CaseInsensitive) == 0)
            names << (address->userFormatter() ? address->userFormatter()->displayName()
                                               : QString());
    // Then one entry per stored display row of that MAC whose host's scan is dated at or after
    // since; rows without a host or a scan are skipped. With one address and two scans since that
    // date, the list has three entries.
    for (const ZQNetworkOverviewHostDisplayContainer *row :
        reader.fetch<ZQNetworkOverviewHostDisplayContainer>())
        if (row->macAddress().compare(mac, Qt::CaseInsensitive) == 0 && row->parentNetHost()
            && row->parentNetHost()->parentScan()
            && row->parentNetHost()->parentScan()->scanDate() >= since)
            names << row->name();
    return names;
}

void TestEditNameAndIconLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    auto &defaults = platform::UserDefaults::standard();
    // Bundled defaults are registered first, so the entries removed and overridden next are set on
    // top of them.
    defaults.registerBundledDefaults();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
    // The delegate's terminator becomes a lambda that does nothing, so whatever the delegate calls
    // it for has no effect while the tests run.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestEditNameAndIconLab::renameALabHostFromTheHostList()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().setValue(QStringLiteral("pTarvikXFirstBoot"), true);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    w->show();
    ScanInteractionController *mode = w->scanInteractionController();
    // Waits for any scan mode the new window is in to end before the list is read.
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    const lab::LabHost nas = lab::Lab::hostWithRole("netbios");
    CurrentScanArrayController *list = mode->currentScanArrayController();
    // Looked up by IP, and looked up again after the next scan instead of reusing the first row
    // number; returns -1 when no record has that IP.
    auto rowOf = [&](const QString &ip) {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->recordAtRow(row)->hostIP() == ip)
                return row;
        return -1;
    };
    const int row = rowOf(nas.ip);
    QVERIFY2(row >= 0, qPrintable(nas.ip + " not in the list"));

    // The host list's menu, opened on the host's row.
    mode->setClickedRow(row);
    // The test relies on the editor being the first action of the menu for the row set just
    // before; the text check makes a different first action fail here.
    QAction *edit = mode->hostMenu()->actions().first();
    QCOMPARE(edit->text(), QString("Edit Name and Icon..."));
    edit->trigger();
    EditNameAndIconManager *manager = EditNameAndIconManager::sharedManager();
    QVERIFY(manager->popover() && manager->popover()->isVisible());
    EditNameAndIconViewController *content = manager->editViewContentViewController();
    // The editor opens prefilled with the row's current name; keyClicks appends " in the hall" to
    // it, and typed keeps the whole result.
    QCOMPARE(content->nameTextField()->text(), list->recordAtRow(row)->name());
    QTest::keyClicks(content->nameTextField(), QStringLiteral(" in the hall"));
    const QString typed = content->nameTextField()->text();

    // A set picked from the pop-up, an icon clicked in the grid.
    QComboBox *sets = content->iconCategoryPopUpButton();
    const int network = sets->findText(QStringLiteral("Network devices"));
    QVERIFY(network >= 0);
    sets->setCurrentIndex(network);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand for the editor to react as to a picked set.
    emit sets->activated(network);
    QListView *grid = content->iconsCollectionView();
    QModelIndex disk;
    // Searches the grid's model by the icon-name role; if several items match, the last one is
    // kept.
    for (int i = 0; i < grid->model()->rowCount(); ++i)
        if (grid->model()->index(i, 0).data(IconSetItemsModel::IconNameRole)
            == QStringLiteral("com.apple.time-capsule"))
            disk = grid->model()->index(i, 0);
    QVERIFY(disk.isValid());
    // Scrolled into view first so the item's visual rect lies inside the viewport the click is
    // sent to.
    grid->scrollTo(disk);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(disk).center());
    QTest::mouseClick(content->confirmButton(), Qt::LeftButton);
    // Confirming closes the popover, after which the manager holds none.
    QVERIFY(!manager->popover());

    // Retried because the list may show the new name only after events are processed; the display
    // text must equal the full typed name.
    QTRY_COMPARE(list->data(list->index(row), Qt::DisplayRole).toString(), typed);
    QCOMPARE(list->recordAtRow(row)->icon(), QString("com.apple.time-capsule"));

    // The next scan finds the same device and shows it as the user named it.
    w->scanButtonPressed();
    QVERIFY(mode->isInScanMode());
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    // The host's row is found again by IP in the list the new scan produced.
    const int again = rowOf(nas.ip);
    QVERIFY(again >= 0);
    QCOMPARE(list->recordAtRow(again)->name(), typed);
    QCOMPARE(list->recordAtRow(again)->icon(), QString("com.apple.time-capsule"));
    w->close();
}

void TestEditNameAndIconLab::renameTakenBackAcrossALabScan_data()
{
    QTest::addColumn<bool>("undoBeforeScan");
    QTest::addColumn<QString>("keys"); // after the scan: z Ctrl+Z, Z Ctrl+Shift+Z
    QTest::addColumn<bool>("renamed"); // whether the typed name is the one left
    // "undo": Ctrl+Z after the scan leaves the old name. "redo": Ctrl+Z before the scan,
    // Ctrl+Shift+Z after it brings the typed name back. "undo then redo": both after the scan,
    // leaving the typed name.
    QTest::newRow("undo") << false << "z" << false;
    QTest::newRow("redo") << true << "Z" << true;
    QTest::newRow("undo then redo") << false << "zZ" << true;
}

// A lab host renamed from the host list, a scan of the lab, then Ctrl+Z and Ctrl+Shift+Z in the
// list: the list, the device's name record, its rows in the renamed scan and every newer one,
// the editor opened again and the scan after that all show the name the last step left.
void TestEditNameAndIconLab::renameTakenBackAcrossALabScan()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(bool, undoBeforeScan);
    QFETCH(QString, keys);
    QFETCH(bool, renamed);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    const lab::LabHost host = lab::Lab::hostWithRole("ports");
    CurrentScanArrayController *list = mode->currentScanArrayController();
    auto rowOf = [&] {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->recordAtRow(row)->hostIP() == host.ip)
                return row;
        return -1;
    };
    // A scan runs only if the window's starting scan did not list the host.
    if (rowOf() < 0)
        scan(w);
    QVERIFY2(rowOf() >= 0, qPrintable(host.ip + " not in the list"));
    auto shown = [&] { return list->data(list->index(rowOf()), Qt::DisplayRole).toString(); };
    // before is what the list shows for the host, renamedScan the date of the scan being renamed
    // and the lower bound of every later storedNamesOf, and recordBefore the stored name record's
    // name, empty if there is none.
    const QString before = shown();
    const QDateTime renamedScan = mode->currentScan()->scanDate();
    const QString recordBefore = storedNamesOf(host.mac, renamedScan).value(0);
    // Shortcuts are sent to the widget the scan controller names as its first responder;
    // focusTheList reactivates the window and waits until that widget has focus before any key is
    // sent.
    QWidget *keyboard = mode->zqInitialFirstResponder();
    auto focusTheList = [&] {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        keyboard->setFocus();
        QTRY_VERIFY(keyboard->hasFocus());
    };
    // 'z' sends Ctrl+Z and 'Z' sends Ctrl+Shift+Z, matching the keys column.
    auto press = [&](QChar key) {
        const Qt::KeyboardModifiers shift
            = key == QLatin1Char('Z') ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(keyboard, Qt::Key_Z, Qt::ControlModifier | shift);
    };

    mode->setClickedRow(rowOf());
    mode->hostMenu()->actions().first()->trigger();
    EditNameAndIconManager *manager = EditNameAndIconManager::sharedManager();
    QVERIFY(manager->popover() && manager->popover()->isVisible());
    // The data tag goes into the name, e.g. "Srv redo", so each data row types a name of its own.
    const QString typed = QStringLiteral("Srv ") + QString::fromLatin1(QTest::currentDataTag());
    manager->editViewContentViewController()->nameTextField()->setText(typed);
    QTest::mouseClick(manager->editViewContentViewController()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(shown(), typed);
    focusTheList();
    // In the redo row the undo happens before the scan, so the scan runs with the old name shown
    // and Ctrl+Shift+Z afterwards must bring the rename back.
    if (undoBeforeScan) {
        press(QLatin1Char('z'));
        QTRY_COMPARE(shown(), before);
    }

    scan(w);
    QVERIFY(rowOf() >= 0);
    focusTheList();
    for (QChar key : keys)
        press(key);
    // name is what the list should show after the keys: typed when the row's last step is a redo,
    // before when it is an undo.
    const QString name = renamed ? typed : before;
    // The first stored entry is the name record, expected to be typed after a redo or recordBefore
    // after an undo; every row entry after it must equal name. With three entries after an undo
    // that gives {recordBefore, before, before}.
    auto expected = [&](const QStringList &stored) {
        QStringList names { renamed ? typed : recordBefore };
        while (names.size() < stored.size())
            names << name;
        return names;
    };
    QTRY_COMPARE(shown(), name);
    QStringList stored = storedNamesOf(host.mac, renamedScan);
    QVERIFY(stored.size() >= 3); // the name record and the rows of both scans
    QCOMPARE(stored, expected(stored));
    // Reopening the editor must prefill the name the last step left; the popover is then closed
    // without confirming.
    mode->setClickedRow(rowOf());
    mode->hostMenu()->actions().first()->trigger();
    QVERIFY(manager->popover() && manager->popover()->isVisible());
    QCOMPARE(manager->editViewContentViewController()->nameTextField()->text(), name);
    manager->closePopover();

    // A further scan must keep that name in the list and add its own row to the stored names,
    // which expected() fills with name as well.
    scan(w);
    QVERIFY(rowOf() >= 0);
    QCOMPARE(shown(), name);
    stored = storedNamesOf(host.mac, renamedScan);
    QCOMPARE(stored, expected(stored));
    w->close();
}

TARVIK_ISOLATED_TEST_MAIN(TestEditNameAndIconLab)
#include "TestEditNameAndIconLab.moc"
