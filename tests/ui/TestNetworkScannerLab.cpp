/*
 * Runs the network-scanner mode of a main window against a real scan of the lab network from its
 * client computer, then checks the stored result, the report, the details pane, stopping, closing
 * the window, deleting the store and the scan-settings sheet. init resets the first-boot and
 * overview flags and drops the saved window layout before each test. Each test then opens a fresh
 * window through openWindow, and cleanup closes every window the delegate lists. Scans end
 * asynchronously, so every wait on the scanner's state is bounded by ScanTimeoutMs.
 */
#include "lab/Lab.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/IsolatedTestMain.h"
#include "ui/ScanReportSpy.h"
#include "ui/UiTestSupport.h"
#include "ui/export/PdfText.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/ScanProgressViewController.h"
#include "ui/scanner/details/HostDetailsServicesBonjourDetailsViewController.h"
#include "ui/scanner/details/HostDetailsServicesViewController.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/scanner/export/NetworkScanPlainListExportViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The network-scanner mode over the real scanner, scanning the lab from its client computer.
class TestNetworkScannerLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstBootScansTheLab();
    void stopKeepsThePreviousScan();
    void closingTheWindowStopsItsScan();
    void deletingTheStoreStopsTheScan();
    void scanSettingsNarrowTheRange();

private:
    MainWindowController *openWindow();
    void screenshot(QWidget *window, const QString &name);
    // Two minutes: the limit for a lab scan to show progress, and again for it to finish.
    static constexpr int ScanTimeoutMs = 120000;
};

void TestNetworkScannerLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().registerBundledDefaults();
    // A no-op terminator, so a quit request inside the app runs this instead and leaves the test
    // process running.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestNetworkScannerLab::init()
{
    auto &defaults = platform::UserDefaults::standard();
    // With no saved window layout, each window opens in the state this test sets rather than one
    // left behind by an earlier test.
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    // Both flags start off: only firstBootScansTheLab turns first boot on, and the host list opens
    // on the last scan rather than the network overview.
    defaults.setValue(QStringLiteral("pTarvikXFirstBoot"), false);
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
}

void TestNetworkScannerLab::cleanup()
{
    // Closing a window also stops a scan it still runs, as closingTheWindowStopsItsScan checks, so
    // no scan outlives its test.
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

MainWindowController *TestNetworkScannerLab::openWindow()
{
    // Mode 0 is the scanner mode whose controller every test reads; the fixed size keeps the
    // screenshots the same size from run to run.
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    return w;
}

void TestNetworkScannerLab::screenshot(QWidget *window, const QString &name)
{
    const QString folder = uitest::screenshotFolder();
    // The grab has to be saved, or the test fails here rather than leaving an image missing.
    QVERIFY(window->grab().save(folder + QLatin1Char('/') + name));
}

void TestNetworkScannerLab::firstBootScansTheLab()
{
    TARVIK_REQUIRE_LAB();
    // With the first-boot flag on, the window starts a scan as soon as it opens, with no button
    // pressed.
    platform::UserDefaults::standard().setValue(QStringLiteral("pTarvikXFirstBoot"), true);
    MainWindowController *w = openWindow();
    w->makeActiveModeViewControllerFirstResponder(); // as the launch does
    ScanInteractionController *mode = w->scanInteractionController();
    QVERIFY(mode->isInScanMode());
    // No host list on screen while the first scan runs: the mode bar holds the keyboard.
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The keyboard sits on the first mode-bar button while the scan runs, since there is no list
    // yet to take it.
    QCOMPARE(w->focusWidget(), w->mainModeSelectorViewController()->buttons().at(0));
    // While a scan runs, the Scan button reads Stop; it reads Scan again once the scan ends.
    QCOMPARE(w->scanButton()->text(), QString("Stop"));
    ScanProgressViewController *progress = mode->scanProgressViewController();
    QVERIFY(progress->isVisible());
    // The progress view must follow the same scanner the mode runs, or its bar would track another
    // scan.
    QCOMPARE(progress->networkScanner(), mode->networkScanner());
    // Any progress above zero shows that the scanner is feeding the bar.
    QTRY_VERIFY_WITH_TIMEOUT(progress->progressIndicator()->value() > 0, ScanTimeoutMs);
    QVERIFY(!progress->mainStatusTextField()->text().isEmpty());
    screenshot(w, QStringLiteral("main-window-during-scan.png"));

    // This second wait has its own two-minute limit, so the whole scan may take up to four minutes
    // before the test fails.
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    QCOMPARE(w->scanButton()->text(), QString("Scan"));
    QVERIFY(mode->currentScan());
    // The list, once on screen, has the keyboard: Down moves in it, not to the next mode.
    QCOMPARE(w->focusWidget(), mode->scanEntrysTable());
    QTest::keyClick(mode->scanEntrysTable(), Qt::Key_Down);
    QCOMPARE(w->currentMode(), 0);
    // A finished scan leaves its store id in the defaults, which the second window below reads
    // back.
    QVERIFY(platform::UserDefaults::standard().value("pLastNetworkScanID").isValid());
    // After a relaunch the window shows the same scan again.
    const QUrl uri = mode->currentScan()->managedObjectContext()->uriForObject(mode->currentScan());
    // A second window opened now loads the remembered scan, so it stands in for a relaunch.
    MainWindowController *again = openWindow();
    QCOMPARE(
        again->scanInteractionController()->currentScan()->managedObjectContext()->uriForObject(
            again->scanInteractionController()->currentScan()),
        uri);
    screenshot(w, QStringLiteral("main-window-after-scan.png"));
    // The lab's hosts answer: a scan that stored none of them has failed.
    QVERIFY2(!mode->currentScan()->hosts().isEmpty(), "the scan of the lab stored no hosts");
    // Rows keyed by address, so each lab host is found whatever order the list is sorted in.
    QHash<QString, ZQNetworkOverviewHostDisplayContainer *> byIp;
    for (auto *row : mode->currentScanArrayController()->arrangedObjects())
        byIp.insert(row->hostIP(), row);
    const lab::LabHost nas = lab::Lab::hostWithRole("netbios");
    for (const QString &ip : { lab::Lab::gatewayIp(), nas.ip })
        QVERIFY2(byIp.contains(ip), qPrintable(ip + " missing from " + byIp.keys().join(' ')));
    // The lab's hardware address must be in lower case, since only the stored value is lower-cased
    // before the compare.
    QCOMPARE(byIp.value(nas.ip)->macAddress().toLower(), nas.mac);
    // The vendor is matched as a substring in any case, so extra words in the looked-up name still
    // pass.
    QVERIFY(byIp.value(nas.ip)->vendor().contains("Synology", Qt::CaseInsensitive));
    QVERIFY(!byIp.value(nas.ip)->name().isEmpty());
    QVERIFY(!byIp.value(nas.ip)->icon().isEmpty());
    QVERIFY(w->mainTableViewCountLabel()->isVisible());
    QCOMPARE(w->mainTableViewCountLabel()->text(), mode->mainTableViewCountString());
    // Selecting the second row gives the next screenshot a highlighted host.
    mode->scanEntrysTable()->selectRow(1);
    screenshot(w, QStringLiteral("main-window-after-scan-host-selected.png"));

    // The scan's report lists every host once, in address order.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lab.pdf"));
    auto *report = new NetworkScanPlainListExportViewController(w);
    report->setNetworkScan(mode->currentScan());
    report->setExportPath(pdf);
    // The export ends asynchronously; the spy is attached before startExport so the signal cannot
    // be missed, and the wait allows 20 seconds.
    QSignalSpy written(report, &NetworkScanPlainListExportViewController::exportFinished);
    report->startExport();
    QVERIFY(written.wait(20000));
    const QString text = pdftext::layoutText(pdf);
    QVERIFY(
        text.contains(QStringLiteral("%1 hosts found").arg(mode->currentScan()->hosts().size())));
    // A host without a name shows its address as its name: one line per host is what counts.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // last holds the line of the previous address, so the gateway's line must come before the
    // netbios host's line.
    int last = -1;
    for (const QString &ip : { lab::Lab::gatewayIp(), nas.ip }) {
        const QRegularExpression address(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(ip)));
        QList<int> at;
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).contains(address))
                at << i;
        QCOMPARE(at.size(), 1);
        QVERIFY2(at.first() > last, qPrintable(ip));
        last = at.first();
    }
    pdftext::renderPages(pdf, QStringLiteral("report-lab-scan"));

    // The zeroconf host's services in the details pane, as the scan found them: its printer
    // with the TXT entries in the order it announced them, and its shell opened through the
    // mode's opener.
    QStringList opened;
    // The opener only records URLs, so the ssh connect below opens nothing and the test reads what
    // would have been opened.
    mode->setUrlOpener([&opened](const QString &url) { opened << url; });
    const lab::LabHost pi = lab::Lab::hostWithRole("zeroconf");
    // The row index in the list's current order; -1 means the zeroconf host is not in the list at
    // all.
    const int piRow
        = mode->currentScanArrayController()->arrangedObjects().indexOf(byIp.value(pi.ip));
    QVERIFY(piRow >= 0);
    mode->scanEntrysTable()->selectRow(piRow);
    HostDetailViewController *pane = mode->hostDetailViewController();
    // The pane takes up the selection asynchronously, hence the retrying compare.
    QTRY_COMPARE(pane->networkHost()->primaryIPAddressString(), pi.ip);
    QVERIFY(!pane->additionalInfoElements().isEmpty());
    QCoreApplication::processEvents(); // new rows show on the next turn of the event loop
    screenshot(pane, QStringLiteral("host-details-after-scan.png"));
    // Segment 0 shows the services the scan found for the host.
    pane->servicesAndPortsSegmentedButtonClicked(0);
    HostDetailsServicesViewController *services
        = pane->scanNetworkServicesAndPortsViewController()->hostDetailsServicesViewController();
    QStringList types;
    // Only the first dot-separated part is kept, for example _ipp from _ipp._tcp., so the type can
    // be looked up without its protocol suffix.
    for (ZQNetService *service : services->tableData())
        types << service->type().section('.', 0, 0);
    for (const char *type : { "_http", "_ssh", "_ipp" })
        QVERIFY2(types.contains(QString::fromLatin1(type)), qPrintable(types.join(' ')));
    services->selectRow(types.indexOf("_ipp"));
    HostDetailsServicesBonjourDetailsViewController *details = services->detailsController();
    const QStringList rows = details->rowDataArray();
    // Everything after the "TXT Data:" heading must be exactly these three entries in this order.
    QCOMPARE(rows.mid(rows.indexOf("TXT Data:") + 1),
        QStringList({ "txtvers = 1", "rp = printers/lab", "ty = Lab Laser" }));
    screenshot(w, QStringLiteral("main-window-host-services.png"));
    services->detailsPopover()->close();
    services->selectRow(types.indexOf("_ssh"));
    QVERIFY(details->connectToServiceView()->isVisibleTo(details));
    QVERIFY2(details->connectURLTF()->text().startsWith("ssh://"),
        qPrintable(details->connectURLTF()->text()));
    QTest::mouseClick(details->connectButton(), Qt::LeftButton);
    // The connect button hands the field's URL to the opener exactly once.
    QCOMPARE(opened, QStringList { details->connectURLTF()->text() });
    services->detailsPopover()->close();
}

void TestNetworkScannerLab::stopKeepsThePreviousScan()
{
    TARVIK_REQUIRE_LAB();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    ZQNetworkScan *before = mode->currentScan();
    const QVariant remembered = platform::UserDefaults::standard().value("pLastNetworkScanID");
    // The spy counts the scan reports the mode sends, so a stop can be told apart from a missing
    // start.
    ScanReportSpy spy(mode);
    w->scanButtonPressed();
    QVERIFY(mode->isInScanMode());
    w->scanButtonPressed(); // the Scan button is Stop now
    QVERIFY(!mode->isInScanMode());
    // A stopped scan still reports one start and one end.
    QCOMPARE(spy.started, 1);
    QCOMPARE(spy.ended, 1);
    // Nothing of the stopped scan is stored: the shown scan and the remembered id are the ones
    // from before.
    QCOMPARE(mode->currentScan(), before);
    QCOMPARE(platform::UserDefaults::standard().value("pLastNetworkScanID"), remembered);
    QCOMPARE(w->scanButton()->text(), QString("Scan"));
}

void TestNetworkScannerLab::closingTheWindowStopsItsScan()
{
    TARVIK_REQUIRE_LAB();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    // scanNetwork starts a scan directly, without the button.
    mode->scanNetwork();
    QVERIFY(mode->isInScanMode());
    w->close();
    // The stop happens inside close: the check needs no wait.
    QVERIFY(!mode->isInScanMode());
    // The controller stays listed.
    QVERIFY(TarvikX_AppDelegate::instance()->allWindowControllers().contains(w));
}

void TestNetworkScannerLab::deletingTheStoreStopsTheScan()
{
    TARVIK_REQUIRE_LAB();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->scanNetwork();
    QVERIFY(mode->isInScanMode());
    // Deleting the store while it scans must stop the scan and leave the list with no scan and the
    // empty-store text.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QVERIFY(!mode->isInScanMode());
    QVERIFY(!mode->currentScan());
    QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    QCOMPARE(w->scanButton()->text(), QString("Scan"));
}

void TestNetworkScannerLab::scanSettingsNarrowTheRange()
{
    TARVIK_REQUIRE_LAB();
    // Cleared first, so the sheet proposes the chosen link's own range rather than a range kept
    // from an earlier scan.
    GlobalData::sharedInstance()->setLastScannedNetworkScanContainer(nullptr);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->hasScannableInterface());
    // The lab's link is chosen, with its own range.
    const ZQSystemOSXNetworkInterface *chosen = sheet->selectedInterface();
    QVERIFY(chosen);
    QCOMPARE(chosen->bsdName, lab::Lab::clientInterface());
    QCOMPARE(sheet->startIPTextField()->text(), chosen->startIP);
    QCOMPARE(sheet->endIPTextField()->text(), chosen->endIP);
    const QString ownEnd = chosen->endIP; // the sheet reads the links anew on each opening
    screenshot(sheet, QStringLiteral("scan-settings.png"));

    const QString start = lab::Lab::gatewayIp();
    const QString end = start.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".30");
    sheet->endIPTextField()->setText(end);
    sheet->scanButton()->click();
    QVERIFY(!sheet->isVisible());
    QVERIFY(mode->isInScanMode());
    // The scanner started from the sheet takes the edited end, not the link's.
    QCOMPARE(mode->networkScanner()->networkScanContainer()->endIP(), end);
    w->scanButtonPressed(); // Stop
    QVERIFY(!mode->isInScanMode());

    // The Scan button keeps to the narrowed range, and so does the sheet when it opens again.
    w->scanButtonPressed();
    // Pressed again after the stop, the Scan button starts a new scan on the narrowed range
    // without the sheet.
    QVERIFY(mode->isInScanMode());
    QCOMPARE(mode->networkScanner()->networkScanContainer()->startIP(), start);
    QCOMPARE(mode->networkScanner()->networkScanContainer()->endIP(), end);
    w->scanButtonPressed();
    mode->showScanSettings();
    QCOMPARE(sheet->endIPTextField()->text(), end);

    // Back to the link's own range: later scans follow the link again.
    sheet->endIPTextField()->setText(ownEnd);
    sheet->scanButton()->click();
    QVERIFY(mode->isInScanMode());
    // Giving the link's own end back clears the kept range: the stored container is null again,
    // and the scan follows the link.
    QVERIFY(!GlobalData::sharedInstance()->lastScannedNetworkScanContainer());
    QCOMPARE(mode->networkScanner()->networkScanContainer()->endIP(), ownEnd);
    w->scanButtonPressed();
    QVERIFY(!mode->isInScanMode());
}

TARVIK_ISOLATED_TEST_MAIN(TestNetworkScannerLab)

#include "TestNetworkScannerLab.moc"
