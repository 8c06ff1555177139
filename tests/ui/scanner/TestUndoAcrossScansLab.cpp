#include "lab/Lab.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/IsolatedTestMain.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/details/HostNoteViewController_OSX.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"

#include <functional>
#include <memory>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Edit > Undo across real scans of the lab: the menu names what the next press takes back, and
// a press takes back exactly that one step, leaving the window, the store and the next scan as
// they were before it.
class TestUndoAcrossScansLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void deletedHostFoundAgainByAScan_data();
    void deletedHostFoundAgainByAScan();
    void scanMissingADeletedHost_data();
    void scanMissingADeletedHost();

private:
    static constexpr int ScanTimeoutMs = 120000;
    static void scan(MainWindowController *w);
    static QAction *editItem(MainWindowController *w, const char *name);
};

void TestUndoAcrossScansLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    auto &defaults = platform::UserDefaults::standard();
    defaults.registerBundledDefaults();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults.setValue(QStringLiteral("pTarvikXFirstBoot"), false);
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestUndoAcrossScansLab::cleanup()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

void TestUndoAcrossScansLab::scan(MainWindowController *w)
{
    ScanInteractionController *mode = w->scanInteractionController();
    w->scanButtonPressed();
    QVERIFY(mode->isInScanMode());
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
}

QAction *TestUndoAcrossScansLab::editItem(MainWindowController *w, const char *name)
{
    for (QAction *top : w->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != QStringLiteral("Edit"))
            continue;
        // Opened as the user opens it before reading it.
        emit top->menu()->aboutToShow();
        for (QAction *item : top->menu()->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
    }
    return nullptr;
}

void TestUndoAcrossScansLab::deletedHostFoundAgainByAScan_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("named"); // renamed and given a note before Delete Host
    QTest::newRow("renamed and noted") << "base" << true;
    QTest::newRow("named by its address") << "dns-refuse" << false;
}

// The port-scan host (renamed and given a note first, or one known only by its address) taken
// out with Delete Host from the host list's menu, then a scan that finds it again. The device
// is listed once by each scan, and its newest row keeps its MAC record, whatever is pressed.
// A named device: Undo Delete Host puts the name and the note back onto the device as the
// scan found it, Redo takes them off again, and the steps before it follow one by one. A
// device known only by its address: an Undo would bring back only a row of the older scan,
// which nothing shows, so Undo is not offered.
void TestUndoAcrossScansLab::deletedHostFoundAgainByAScan()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(QString, variant);
    QFETCH(bool, named);
    QString error;
    QVERIFY2(lab::Lab::useVariant(variant, &error), qPrintable(error));
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    const lab::LabHost device = lab::Lab::hostWithRole("ports");
    CurrentScanArrayController *list = mode->currentScanArrayController();
    auto rowOf = [&] {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->recordAtRow(row)->hostIP() == device.ip)
                return row;
        return -1;
    };
    if (rowOf() < 0)
        scan(w);
    QVERIFY2(rowOf() >= 0, qPrintable(device.ip + " not in the list"));
    QString scanned; // the name the scan gave the device
    scanned = list->recordAtRow(rowOf())->name();
    QWidget *keyboard = mode->zqInitialFirstResponder();
    auto focusTheList = [&] {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        keyboard->setFocus();
        QTRY_VERIFY(keyboard->hasFocus());
    };

    if (named) {
        mode->setClickedRow(rowOf());
        mode->hostMenu()->actions().first()->trigger();
        EditNameAndIconManager *manager = EditNameAndIconManager::sharedManager();
        QVERIFY(manager->popover() && manager->popover()->isVisible());
        manager->editViewContentViewController()->nameTextField()->setText(
            QStringLiteral("MyServer"));
        QTest::mouseClick(
            manager->editViewContentViewController()->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(list->recordAtRow(rowOf())->name(), QStringLiteral("MyServer"));
        HostDetailViewController *pane = mode->hostDetailViewController();
        pane->setNetworkHost(list->recordAtRow(rowOf())->parentNetHost());
        QTest::mouseClick(pane->notesButtonInList(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), pane->noteController()->textView());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("important note"));
        pane->detailsPopover()->close();
        QTRY_COMPARE(editItem(w, "undoMenuItem")->text(), QStringLiteral("Undo Edit Note"));
    }
    QCoreApplication::processEvents();
    mode->setClickedRow(rowOf());
    QAction *remove = nullptr;
    for (QAction *item : mode->hostMenu()->actions())
        if (item->text() == QStringLiteral("Delete Host"))
            remove = item;
    QVERIFY(remove);
    remove->trigger();
    QCOMPARE(rowOf(), -1);
    QCOMPARE(editItem(w, "undoMenuItem")->text(), QStringLiteral("Undo Delete Host"));

    scan(w);
    QVERIFY2(rowOf() >= 0, "the scan did not find the device again");
    ZQNetwork *network = mode->currentScan()->parentNetwork();
    QVERIFY(network);
    // Each scan and the network list the device once; the newest row keeps its MAC record.
    auto holds = [&] {
        int rows = 0;
        for (ZQNetHost *host : network->netHostsInNetwork())
            rows += host->primaryIPAddressString() == device.ip;
        QCOMPARE(rows, 1);
        for (ZQNetworkScan *each : network->scans()) {
            int listed = 0;
            for (ZQNetHost *host : each->hosts())
                listed += host->primaryIPAddressString() == device.ip;
            QVERIFY2(listed <= 1, "a scan lists the device twice");
        }
        const int row = rowOf();
        QVERIFY(row >= 0);
        ZQNetHost *newest = list->recordAtRow(row)->parentNetHost();
        QVERIFY2(newest->primaryMACAddress(), "the scan's device lost its MAC record");
        QCOMPARE(newest->primaryMACAddressString().toLower(), device.mac.toLower());
    };
    // The device as the window shows it now: its row's name and its note.
    auto shown = [&] {
        const int row = rowOf();
        if (row < 0)
            return QStringLiteral("(not listed)");
        const ZQNetHost *found = list->recordAtRow(row)->parentNetHost();
        return list->recordAtRow(row)->name() + QStringLiteral(" / ")
            + (found->note() ? found->note()->text() : QStringLiteral("(no note)"));
    };
    holds();
    if (QTest::currentTestFailed())
        return;
    focusTheList();
    QAction *undo = editItem(w, "undoMenuItem");
    if (!named) {
        QVERIFY2(!undo->isEnabled(), qPrintable(undo->text() + " is offered"));
        return;
    }
    QCOMPARE(shown(), scanned + QStringLiteral(" / (no note)"));
    // Each press: the step the menu names, what the window shows after it, and the step the
    // menu names next.
    struct Press
    {
        bool undo;
        QString step;
        QString shows;
    };
    const QList<Press> presses {
        { true, QStringLiteral("Delete Host"), QStringLiteral("MyServer / important note") },
        { false, QStringLiteral("Delete Host"), scanned + QStringLiteral(" / (no note)") },
        { true, QStringLiteral("Delete Host"), QStringLiteral("MyServer / important note") },
        { true, QStringLiteral("Edit Note"), QStringLiteral("MyServer / (no note)") },
        { true, QStringLiteral("Edit Name and Icon"), scanned + QStringLiteral(" / (no note)") },
        { false, QStringLiteral("Edit Name and Icon"), QStringLiteral("MyServer / (no note)") },
    };
    for (const Press &press : presses) {
        const char *side = press.undo ? "undoMenuItem" : "redoMenuItem";
        const QString verb = press.undo ? QStringLiteral("Undo ") : QStringLiteral("Redo ");
        const QString other = press.undo ? QStringLiteral("Redo ") : QStringLiteral("Undo ");
        QAction *item = editItem(w, side);
        QVERIFY2(item->isEnabled(), qPrintable(verb + press.step + " is not offered"));
        QCOMPARE(item->text(), verb + press.step);
        if (press.undo)
            QTest::keyClick(keyboard, Qt::Key_Z, Qt::ControlModifier);
        else
            QTest::keyClick(keyboard, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(
            editItem(w, press.undo ? "redoMenuItem" : "undoMenuItem")->text(), other + press.step);
        QTRY_COMPARE(shown(), press.shows);
        holds();
        if (QTest::currentTestFailed())
            return;
    }
}

void TestUndoAcrossScansLab::scanMissingADeletedHost_data()
{
    QTest::addColumn<bool>("undoneFirst"); // Undo Delete Host before the scan, not after
    QTest::newRow("undone after the scan") << false;
    QTest::newRow("undone before the scan") << true;
}

// A scan that misses a device the user deleted (the port-scan host, taken off the lab's wire).
// Undo Delete Host after it: the row is back and the overview dims it, as the network's last
// scan did not see it. Undo before it: Redo Delete Host stays offered after the scan (which
// rewrote what it owns, not the user's step), and takes the row out again.
void TestUndoAcrossScansLab::scanMissingADeletedHost()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(bool, undoneFirst);
    QString error;
    QVERIFY2(lab::Lab::useVariant(QStringLiteral("base"), &error), qPrintable(error));
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    const lab::LabHost device = lab::Lab::hostWithRole("ports");
    auto bringUp = [&] {
        lab::Lab::runIn(device.ns, { "ip", "link", "set", "eth0", "up" });
        lab::Lab::runIn(
            device.ns, { "ip", "route", "replace", "default", "via", lab::Lab::gatewayIp() });
    };
    const std::unique_ptr<void, std::function<void(void *)>> restore(
        &error, [&](void *) { bringUp(); });
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    CurrentScanArrayController *list = mode->currentScanArrayController();
    auto rowOf = [&] {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->recordAtRow(row)->hostIP() == device.ip)
                return row;
        return -1;
    };
    if (rowOf() < 0)
        scan(w);
    QVERIFY2(rowOf() >= 0, qPrintable(device.ip + " not in the list"));
    const QUrl found = delegate->managedObjectContext()->uriForObject(
        list->recordAtRow(rowOf())->parentNetHost());
    ZQNetwork *network = mode->currentScan()->parentNetwork();
    QVERIFY(network);
    auto deviceRows = [&] {
        int rows = 0;
        for (ZQNetHost *host : network->netHostsInNetwork())
            rows += host->primaryIPAddressString() == device.ip;
        return rows;
    };
    QWidget *keyboard = mode->zqInitialFirstResponder();
    auto press = [&](bool undo) {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        keyboard->setFocus();
        QTRY_VERIFY(keyboard->hasFocus());
        QAction *item = editItem(w, undo ? "undoMenuItem" : "redoMenuItem");
        const QString named = (undo ? QStringLiteral("Undo ") : QStringLiteral("Redo "))
            + QStringLiteral("Delete Host");
        QVERIFY2(item->isEnabled(), qPrintable(named + " is not offered"));
        QCOMPARE(item->text(), named);
        QTest::keyClick(keyboard, Qt::Key_Z,
            undo ? Qt::KeyboardModifiers(Qt::ControlModifier)
                 : Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(editItem(w, undo ? "redoMenuItem" : "undoMenuItem")->text(),
            (undo ? QStringLiteral("Redo ") : QStringLiteral("Undo "))
                + QStringLiteral("Delete Host"));
    };
    // The scan that misses the device: off the wire, and forgotten by the client's cache.
    auto scanWithoutIt = [&] {
        QCOMPARE(lab::Lab::runIn(device.ns, { "ip", "link", "set", "eth0", "down" }).exitCode, 0);
        lab::Lab::runIn({}, { "ip", "neigh", "flush", "to", device.ip });
        scan(w);
        QCOMPARE(rowOf(), -1);
    };
    // Where the overview (All Hosts) lists the device: -1 when it does not.
    auto overviewRow = [&] {
        mode->setNetworkOverviewMode(true);
        const int row = rowOf();
        const ZQNetHost *shown = row >= 0 ? list->recordAtRow(row)->parentNetHost() : nullptr;
        mode->setNetworkOverviewMode(false);
        return shown ? delegate->managedObjectContext()->uriForObject(shown) : QUrl();
    };

    mode->setClickedRow(rowOf());
    for (QAction *item : mode->hostMenu()->actions())
        if (item->text() == QStringLiteral("Delete Host"))
            item->trigger();
    QCOMPARE(rowOf(), -1);
    if (undoneFirst) {
        press(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rowOf() >= 0);
    }
    scanWithoutIt();
    if (QTest::currentTestFailed())
        return;
    if (!undoneFirst) {
        press(true);
        if (QTest::currentTestFailed())
            return;
        // Back in its scan and in the overview, dimmed: the last scan did not see it.
        auto *back
            = qobject_cast<ZQNetHost *>(delegate->managedObjectContext()->objectWithURI(found));
        QVERIFY2(back, "Undo did not bring the row back");
        QCOMPARE(deviceRows(), 1);
        QVERIFY2(
            !network->isHostOnline(back), "the device counts as seen by the scan that missed it");
        QCOMPARE(overviewRow(), found);
        return;
    }
    QCOMPARE(overviewRow(), found);
    press(false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!delegate->managedObjectContext()->objectWithURI(found));
    QCOMPARE(deviceRows(), 0);
    QCOMPARE(overviewRow(), QUrl());
}

TARVIK_ISOLATED_TEST_MAIN(TestUndoAcrossScansLab)
#include "TestUndoAcrossScansLab.moc"
