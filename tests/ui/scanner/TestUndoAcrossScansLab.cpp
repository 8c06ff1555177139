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
// out with Delete Host from the host list's menu, then a scan that finds it again. Whatever
// the Edit menu then names, each Ctrl+Z takes back exactly that step (Redo names it next) and
// changes what is stored; the device is never listed twice in its network, and its newest row
// keeps its MAC record. A Delete Host still offered brings back the name and the note.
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
    // What a press must change, and what must hold after each.
    auto stored = [&] {
        platform::store::ManagedObjectContext reader(
            platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
            delegate->persistentStoreCoordinator());
        QStringList lines;
        for (const auto *row : reader.fetch<ZQNetworkOverviewHostDisplayContainer>())
            lines << QStringLiteral("row %1 %2").arg(row->hostIP(), row->name());
        for (const auto *record : reader.fetch<ZQHostDisplayFormatter>())
            lines << QStringLiteral("record %1").arg(record->displayName());
        for (const auto *note : reader.fetch<ZQNetHostNote>())
            lines << QStringLiteral("note %1").arg(note->text());
        lines.sort();
        return lines;
    };
    auto rowsInNetwork = [&] {
        int rows = 0;
        for (ZQNetHost *host : network->netHostsInNetwork())
            if (host->primaryIPAddressString() == device.ip)
                ++rows;
        return rows;
    };
    auto holds = [&] {
        QCOMPARE(rowsInNetwork(), 1);
        ZQNetHost *newest = nullptr;
        for (ZQNetHost *host : mode->currentScan()->hosts())
            if (host->primaryIPAddressString() == device.ip)
                newest = host;
        QVERIFY(newest);
        QVERIFY2(newest->primaryMACAddress(), "the scan's device lost its MAC record");
        QCOMPARE(newest->primaryMACAddressString().toLower(), device.mac.toLower());
    };
    holds();
    if (QTest::currentTestFailed())
        return;
    focusTheList();
    QAction *undo = editItem(w, "undoMenuItem");
    for (int press = 0; press < 4 && undo->isEnabled(); ++press) {
        const QString step = editItem(w, "undoMenuItem")->text().mid(5);
        QVERIFY(!step.isEmpty());
        const QStringList before = stored();
        QTest::keyClick(keyboard, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(editItem(w, "redoMenuItem")->text(), QStringLiteral("Redo ") + step);
        QVERIFY2(stored() != before, qPrintable(step + " changed nothing"));
        holds();
        if (QTest::currentTestFailed())
            return;
        if (step == QStringLiteral("Delete Host") && named) {
            const int row = rowOf();
            QVERIFY(row >= 0);
            ZQNetHost *found = list->recordAtRow(row)->parentNetHost();
            QCOMPARE(list->recordAtRow(row)->name(), QStringLiteral("MyServer"));
            QVERIFY(found->note());
            QCOMPARE(found->note()->text(), QStringLiteral("important note"));
        }
        undo = editItem(w, "undoMenuItem");
    }
}

TARVIK_ISOLATED_TEST_MAIN(TestUndoAcrossScansLab)
#include "TestUndoAcrossScansLab.moc"
