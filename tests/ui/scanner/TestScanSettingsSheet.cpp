/*
 * Tests, with no network, the scanner's settings sheet: its time-out pop-up and its button that
 * deletes the saved scans. For each row, init clears the stored keys, openMode opens a scanner
 * window, and the test drives the sheet as a user would. It then checks what reached UserDefaults,
 * the store and the window. cleanup closes every window, so each row starts from a new one.
 */
#include "model/entities/ZQNetworkScan.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

using uitest::buttonTitled;
using uitest::openAlert;

// Shorthand for the shared defaults that every step writes and every check reads.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

} // namespace

// The scan settings sheet's time-out and its deletion of the saved scans, without a network.
class TestScanSettingsSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timeouts_data();
    void timeouts();
    void deleteSavedScans_data();
    void deleteSavedScans();

private:
    ScanInteractionController *openMode();
    MainWindowController *m_window = nullptr;
};

void TestScanSettingsSheet::initTestCase()
{
    defaults().registerBundledDefaults();
    // The terminator becomes a lambda that does nothing, so the process is not ended by the code
    // under test.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestScanSettingsSheet::init()
{
    // With these keys gone, each row starts as a first use: no stored time-out, no pop-up index
    // and no last scan to reopen.
    for (const char *key : { "kOldScannerTimeout", "kOldIndexOfTimeoutButton",
             "kCurrentScannerTimeoutOSX", "pLastNetworkScanID" })
        defaults().remove(QString::fromLatin1(key));
    defaults().remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults().setValue("pTarvikXFirstBoot", false);
    // Clears the time-out state the controller class keeps outside the defaults, which would
    // otherwise carry over from the previous row.
    NetworkScannerSettingsViewController::resetTimeoutState();
}

void TestScanSettingsSheet::cleanup()
{
    // Closes every window controller, not only m_window, so no window outlives its row.
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

ScanInteractionController *TestScanSettingsSheet::openMode()
{
    // m_window holds only the most recent window opened; the returned controller is the scanner of
    // that window.
    m_window = MainWindowController::spawnNewMainWindowWithMode(0);
    m_window->show();
    return m_window->scanInteractionController();
}

void TestScanSettingsSheet::timeouts_data()
{
    // Example, row "long, Scan": nothing is stored, so the pop-up shows medium; picking index 3
    // and saving gives current 0.06, old 0.06 and index 3.
    QTest::addColumn<QVariant>("storedOld"); // kOldScannerTimeout before opening; none: first use
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QString>("shown"); // the pop-up on opening
    QTest::addColumn<int>("choice"); // -1: none
    QTest::addColumn<bool>("cancel"); // else the sheet ends as the scan button ends it
    QTest::addColumn<QVariant>("current"); // kCurrentScannerTimeoutOSX afterwards
    QTest::addColumn<QVariant>("old");
    QTest::addColumn<int>("index");

    // On first opening the sheet itself stores "0.03" as text with index 2. Cancel then copies
    // that text into the current key.
    QTest::newRow("first opening, Cancel")
        << QVariant() << 0 << "medium" << -1 << true << QVariant("0.03") << QVariant("0.03") << 2;
    QTest::newRow("long, Scan") << QVariant() << 0 << "medium" << 3 << false << QVariant(0.06)
                                << QVariant(0.06) << 3;
    QTest::newRow("another choice, Cancel restores")
        << QVariant(0.06) << 3 << "long" << 0 << true << QVariant("0.06") << QVariant(0.06) << 3;
    QTest::newRow("very long, Scan")
        << QVariant(0.06) << 3 << "long" << 4 << false << QVariant(0.1) << QVariant(0.1) << 4;
    // Index 7 is outside the five items: the pop-up shows nothing, the index is stored as -1, and
    // both keys fall back to 0.03.
    QTest::newRow("stored index of no step")
        << QVariant(0.06) << 7 << "" << -1 << false << QVariant(0.03) << QVariant(0.03) << -1;
}

void TestScanSettingsSheet::timeouts()
{
    QFETCH(QVariant, storedOld);
    QFETCH(int, storedIndex);
    QFETCH(QString, shown);
    QFETCH(int, choice);
    QFETCH(bool, cancel);
    QFETCH(QVariant, current);
    QFETCH(QVariant, old);
    QFETCH(int, index);
    // An invalid QVariant stands for first use, so nothing is written.
    if (storedOld.isValid()) {
        defaults().setValue("kOldScannerTimeout", storedOld);
        defaults().setValue("kOldIndexOfTimeoutButton", storedIndex);
    }
    ScanInteractionController *mode = openMode();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->timeoutLabel()->text(), QString("Timeout:"));
    QComboBox *popUp = sheet->scannerTimeoutButton();
    QCOMPARE(popUp->count(), 5);
    QCOMPARE(popUp->currentText(), shown);
    // Only on first use: the opening must already have stored the defaults before any choice is
    // made.
    if (!storedOld.isValid()) {
        QCOMPARE(defaults().value("kOldScannerTimeout"), QVariant("0.03"));
        QCOMPARE(defaults().intValue("kOldIndexOfTimeoutButton"), 2);
    }
    if (choice >= 0) {
        popUp->setCurrentIndex(choice);
        // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
        // signal is raised by hand.
        emit popUp->activated(choice);
    }
    if (cancel) {
        QTest::mouseClick(
            sheet->findChild<QPushButton *>("scanSettingsCancelButton"), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
    } else {
        // What the scan button's end of the sheet stores; here there is no interface to scan
        // with, so the button itself keeps the sheet open.
        sheet->saveScannerTimeoutToPreferences();
        sheet->hide();
    }
    // The sheet must be closed before these keys are read, so that what is checked is the sheet's
    // final state.
    QCOMPARE(defaults().value("kCurrentScannerTimeoutOSX"), current);
    QCOMPARE(defaults().value("kOldScannerTimeout"), old);
    QCOMPARE(defaults().intValue("kOldIndexOfTimeoutButton"), index);
    // The pop-up shows the accepted choice again.
    QCOMPARE(popUp->currentIndex(), index);
    // Readers take the numeric value, text or not.
    QCOMPARE(defaults().doubleValue("kCurrentScannerTimeoutOSX"), current.toDouble());
}

void TestScanSettingsSheet::deleteSavedScans_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Cancel") << "Cancel" << true << false;
    QTest::newRow("Delete") << "Delete" << true << true;
    QTest::newRow("Delete, the folder stays") << "Delete" << false << false;
}

void TestScanSettingsSheet::deleteSavedScans()
{
    QFETCH(QString, answer);
    QFETCH(bool, removable);
    QFETCH(bool, deleted);
    auto *app = TarvikX_AppDelegate::instance();
    QVERIFY(app->deleteCoreDataStore());
    platform::store::ManagedObjectContext *ctx = app->managedObjectContext();
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    QVERIFY(ctx->save());
    // Points the last-scan key at this scan, so the new window reopens it as its current scan.
    defaults().setValue("pLastNetworkScanID", ctx->uriForObject(scan));
    ScanInteractionController *mode = openMode();
    QVERIFY(mode->currentScan());
    int stops = 0;
    // Counts stop notifications: a completed delete must post exactly one; Cancel or a failed
    // removal must post none.
    const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
        NetworkScannerSettingsViewController::StopPortscanNotification, nullptr,
        [&](const platform::Notification &) { ++stops; });
    if (!removable)
        app->storeStack()->setFolderRemoverForTests([](const QString &) { return false; });

    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QVERIFY(sheet->deleteScanCacheButton()->isVisible());
    sheet->deleteScanCacheButton()->click();
    QMessageBox *box = nullptr;
    // The alert may appear after the click returns, so the test polls. The double parentheses wrap
    // an assignment used as a condition.
    QTRY_VERIFY((box = openAlert("deleteScanCacheAlert")));
    QCOMPARE(box->text(), QString("Are you sure you want to delete the Tarvik scan database?"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->buttons().size(), 2);
    buttonTitled(box, answer)->click();
    if (!removable) {
        QMessageBox *failed = nullptr;
        QTRY_VERIFY((failed = openAlert("deleteScanCacheFailedAlert")));
        QCOMPARE(failed->text(), QString("The saved scans could not be deleted."));
        failed->close();
        app->storeStack()->setFolderRemoverForTests({});
    }
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // The sheet stays open whatever the answer.
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->deleteScanCacheButton()->isVisible(), !deleted);
    QCOMPARE(defaults().boolValue("pTarvikXFirstBoot"), deleted);
    QCOMPARE(stops, deleted ? 1 : 0);
    QCOMPARE(app->managedObjectContext()->fetch<ZQNetworkScan>().size(), deleted ? 0 : 1);
    if (deleted)
        QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    else
        QVERIFY(mode->currentScan());
    // Reopening after a cancel must show the delete button again, even though a completed delete
    // had hidden it.
    sheet->cancelScanSettingsPanel();
    // Opened again, the button is back.
    mode->showScanSettings();
    QVERIFY(sheet->deleteScanCacheButton()->isVisible());
    sheet->cancelScanSettingsPanel();
    defaults().setValue("pTarvikXFirstBoot", false);
}

TARVIK_ISOLATED_TEST_MAIN(TestScanSettingsSheet)
#include "TestScanSettingsSheet.moc"
