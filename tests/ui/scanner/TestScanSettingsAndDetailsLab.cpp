/*
 * Drives the main window's scan mode against the lab network. It starts scans from the toolbar
 * item and from the settings sheet, and opens the network details popover, whose external address
 * comes from pages served on the lab's internet host. It also deletes saved scans during a port
 * scan, takes a link down and up, and scans without ping permission. All slots share one window
 * built in initTestCase and run in declaration order, and later slots rely on the current scan
 * left by earlier ones. Pages are files written into the lab web server's folder or Python
 * fixtures started in the internet host's namespace that print "ready" once listening;
 * wanServerLog shows which paths the web server was asked for.
 */
#include "lab/Lab.h"
#include "lab/NoPingPermission.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ExternalAddressLookup.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/NetworkScannerNetworkDetailsViewController.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/ScanSettingsInterfaceCell.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/HostOnlineStatusCheckerView.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QWidgetAction>
#include <QtTest>

namespace {

using uitest::buttonTitled;
using uitest::openAlert;
using uitest::screenshotFolder;

// Shorthand for the standard defaults store used throughout the file.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// A page in the lab's internet web server's folder; answers its address there.
QString writeWanPage(const QString &name, const QByteArray &content)
{
    // The lab web server serves files from the "www" folder under the lab's state directory.
    QFile page(lab::Lab::stateDir() + QStringLiteral("/www/") + name);
    // On failure the empty string is returned; detailsOfTheLabNetwork checks for it with
    // isEmpty().
    if (!page.open(QIODevice::WriteOnly))
        return {};
    page.write(content);
    // No port in the URL, so the request goes to the default HTTP port of the internet host.
    return QStringLiteral("http://%1/%2").arg(lab::Lab::wanIp(), name);
}

QByteArray wanServerLog()
{
    QFile log(lab::Lab::stateDir() + QStringLiteral("/http.log"));
    // A missing or unreadable log reads as empty, so a contains() check on it finds nothing.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

// The scan settings sheet and the network details popover against the lab: a scan started
// from the sheet, the details of the lab's network with the external address from the lab's
// web server, deleting the saved scans during a port scan, and a link going down and up.
class TestScanSettingsAndDetailsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void networkItemWithNoScanShowsTheNetworkOnceScanned();
    void scanFromTheSheetUsesItsTimeout();
    void detailsOfTheLabNetwork();
    void noInternetAccessFetchesNothing();
    void unreadablePages_data();
    void unreadablePages();
    void pageThatNeverAnswers();
    void answerAfterClosingIsDropped();
    void deleteDuringAPortScan();
    void linkDownAndUpWhileTheSheetIsOpen();
    void scanWithoutPingPermission();

private:
    // Starts http_slow.py in the internet host's namespace and appends its output to *output.
    std::unique_ptr<QProcess> startSlowPage(
        const QString &port, const QString &delay, const QString &body, QByteArray *output);
    // The upper bound for waiting on a whole scan to finish.
    static constexpr int ScanTimeoutMs = 120000;
    // The one window every slot works in; created in initTestCase.
    MainWindowController *m_window = nullptr;
};

// Clears window restoration, turns off first boot and the overview mode, and points the internet
// check at the lab's internet host, so the scans here record internet access.
void TestScanSettingsAndDetailsLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    defaults().registerBundledDefaults();
    defaults().remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults().setValue("pTarvikXFirstBoot", false);
    defaults().setValue("pNetworkOverviewMode", false);
    // The lab's internet answers the internet check.
    defaults().setValue(QStringLiteral("pInternetAccessCheckURL"),
        QStringLiteral("http://%1/").arg(lab::Lab::wanIp()));
    // An empty terminator, so nothing runs when the delegate would terminate.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
    // The first slot expects no current scan, which this empty store provides.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    // Mode 0 is the scan mode that deleteDuringAPortScan later returns to with
    // setWindowToDisplayMode(0).
    m_window = MainWindowController::spawnNewMainWindowWithMode(0);
    m_window->resize(1000, 680);
    m_window->show();
}

void TestScanSettingsAndDetailsLab::cleanupTestCase()
{
    // Closes every window the delegate holds, not only m_window.
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

std::unique_ptr<QProcess> TestScanSettingsAndDetailsLab::startSlowPage(
    const QString &port, const QString &delay, const QString &body, QByteArray *output)
{
    std::unique_ptr<QProcess> server = lab::Lab::startIn(lab::Lab::wanNs(),
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/http_slow.py"),
            QStringLiteral("--address"), lab::Lab::wanIp(), QStringLiteral("--port"), port,
            QStringLiteral("--delay"), delay, QStringLiteral("--body"), body });
    // Waits (bounded) for the fixture to say it listens.
    while (server && !output->contains("ready") && server->waitForReadyRead(10000))
        *output += server->readAllStandardOutput();
    // The process is returned even if "ready" never came; callers check the output themselves.
    return server;
}

// The store is empty: the Network item starts a scan and opens its popover at once, telling
// that the network is not known yet; the popover, still open, shows the network once the scan
// has found it.
void TestScanSettingsAndDetailsLab::networkItemWithNoScanShowsTheNetworkOnceScanned()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    QVERIFY(!mode->currentScan());
    // The toolbar item is a QWidgetAction whose default widget is the clickable button.
    auto *item = qobject_cast<QWidgetAction *>(mode->networkScannerNetworkInfoToolbarItem());
    auto *button = qobject_cast<QAbstractButton *>(item->defaultWidget());
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(mode->isInScanMode());
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QVERIFY(details->popover() && details->popover()->isVisible());
    QVERIFY(details->networkUnknownView()->isVisible());
    QVERIFY(!details->defaultView()->isVisible());
    // The popover is not reopened: the same one must switch from the unknown view to the default
    // view when the scan ends.
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    ZQNetworkScan *scan = mode->currentScan();
    QVERIFY(scan && scan->parentNetwork());
    QVERIFY(details->popover() && details->popover()->isVisible());
    QVERIFY(details->defaultView()->isVisible());
    QVERIFY(!details->networkUnknownView()->isVisible());
    QCOMPARE(details->hostsFoundTF()->text(),
        QString("Hosts found: %1").arg(scan->parentNetwork()->uniqueHostsInNetwork().size()));
    // The lab network is expected to give the scan at least two distinct hosts.
    QVERIFY(scan->parentNetwork()->uniqueHostsInNetwork().size() >= 2);
    details->popover()->close();
}

void TestScanSettingsAndDetailsLab::scanFromTheSheetUsesItsTimeout()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->hasScannableInterface());
    QComboBox *popUp = sheet->scannerTimeoutButton();
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the sheet's
    // handler as a user's choice would.
    popUp->setCurrentIndex(3);
    emit popUp->activated(3);
    QVERIFY(sheet->grab().save(screenshotFolder() + "/scan-settings-sheet.png"));
    QTest::mouseClick(sheet->scanButton(), Qt::LeftButton);
    QVERIFY(!sheet->isVisible());
    QVERIFY(mode->isInScanMode());
    // Index 3 is expected to give a timeout of 0.06. It is stored in the scan's container and in
    // both timeout keys, together with the index.
    QCOMPARE(mode->networkScanner()->networkScanContainer()->timeout(), 0.06);
    QCOMPARE(defaults().value("kCurrentScannerTimeoutOSX"), QVariant(0.06));
    QCOMPARE(defaults().value("kOldScannerTimeout"), QVariant(0.06));
    QCOMPARE(defaults().intValue("kOldIndexOfTimeoutButton"), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    QVERIFY(mode->currentScan());
    QVERIFY(mode->currentScan()->parentNetwork());
}

void TestScanSettingsAndDetailsLab::detailsOfTheLabNetwork()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    ZQNetworkScan *scan = mode->currentScan();
    // Relies on the scan left by the previous slot and on the internet check URL set in
    // initTestCase.
    QVERIFY(scan && scan->hasInternetAccess());
    // Several quads on the page, the last valid one is ours.
    const QString url = writeWanPage(QStringLiteral("my-address.html"),
        "<p>Proxy 10.1.2.3 says: your address is 203.0.113.45</p><!-- 999.1.2.3 -->");
    QVERIFY(!url.isEmpty());
    // The lookup URL is set before the popover opens, so this page is the one fetched.
    defaults().setValue(ExternalAddressLookup::kLookupURLKey, url);

    mode->showNetworkDetails(m_window);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QVERIFY(details->popover() && details->popover()->isVisible());
    QVERIFY(details->defaultView()->isVisible());
    ZQNetwork *network = scan->parentNetwork();
    QCOMPARE(details->hostsFoundTF()->text(),
        QString("Hosts found: %1").arg(network->uniqueHostsInNetwork().size()));
    QVERIFY(network->uniqueHostsInNetwork().size() >= 2);
    QCOMPARE(details->hostsOnlineTF()->text(),
        QString("Online in last scan: %1").arg(scan->hosts().size()));
    QCOMPARE(details->lastScanTF()->text(), QString("Last scan: A minute ago"));
    QCOMPARE(details->firstSeenTF()->text(), QString("First seen: A minute ago"));
    QVERIFY(details->gatewayStringTF()->text().startsWith("Gateway: "));
    QCOMPARE(details->gatewayDescriptionTF()->text(),
        QString("%1 - %2").arg(lab::Lab::gatewayIp(), lab::Lab::gatewayMac()));
    QCOMPARE(details->internetConnectionTF()->text(), QString("Internet access available"));
    // "..." is shown while the lookup runs; the parsed address is then awaited for up to 15
    // seconds.
    QCOMPARE(details->externalIPTF()->text(), QString("..."));
    QTRY_COMPARE_WITH_TIMEOUT(
        details->externalIPTF()->text(), QString("External IP: 203.0.113.45"), 15000);
    // The network's range and subnet come from a Wi-Fi link, which the lab has none of: they
    // show as stored.
    QCOMPARE(details->startIPTF()->text(), network->startIP() ? network->startIP()->ip() : "");
    QCOMPARE(details->endIPTF()->text(), network->endIP() ? network->endIP()->ip() : "");
    QCOMPARE(details->subnetIPTF()->text(), network->subnet());
    QVERIFY(details->popover()->grab().save(screenshotFolder() + "/network-details.png"));
    details->popover()->close();
    QVERIFY(!details->popover());
}

// With the scan's internet access flag cleared, the popover must say Unknown at once and never
// request the page; the flag is restored at the end for later slots.
void TestScanSettingsAndDetailsLab::noInternetAccessFetchesNothing()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    ZQNetworkScan *scan = mode->currentScan();
    const QString url = writeWanPage(QStringLiteral("never-asked.txt"), "203.0.113.46");
    defaults().setValue(ExternalAddressLookup::kLookupURLKey, url);
    scan->setHasInternetAccess(false);
    mode->showNetworkDetails(m_window);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QCOMPARE(details->internetConnectionTF()->text(), QString("No Internet access"));
    QCOMPARE(details->externalIPTF()->text(), QString("External IP: Unknown"));
    QVERIFY(!details->externalAddressLookup()->isFetching());
    details->popover()->close();
    // The server log is checked after closing: the file name must never have been requested.
    QVERIFY(!wanServerLog().contains("never-asked.txt"));
    scan->setHasInternetAccess(true);
}

// Status empty means a page on the lab web server (its 404 when page is empty), "none" means
// nothing listens on 8306 and the connection is refused, and any other status is served by
// http_status.py.
void TestScanSettingsAndDetailsLab::unreadablePages_data()
{
    QTest::addColumn<QString>("status"); // of a server of our own on port 8306; empty: none
    QTest::addColumn<QString>("page"); // on the lab's web server; empty: that server's 404
    QTest::newRow("no dotted quad") << ""
                                    << "Your address is not known.";
    QTest::newRow("only invalid quads") << ""
                                        << "999.1.2.3 and 256.256.256.256";
    QTest::newRow("not found") << ""
                               << "";
    QTest::newRow("server error") << "500"
                                  << "";
    QTest::newRow("connection refused") << "none"
                                        << "";
}

// Each kind of failure must end as "External IP: Unknown" within 20 seconds.
void TestScanSettingsAndDetailsLab::unreadablePages()
{
    TARVIK_REQUIRE_LAB();
    QFETCH(QString, status);
    QFETCH(QString, page);
    std::unique_ptr<QProcess> server;
    QString url;
    if (status.isEmpty()) {
        // A path that was never written, so the lab web server answers it with its 404.
        url = page.isEmpty() ? QStringLiteral("http://%1/no-such-page.txt").arg(lab::Lab::wanIp())
                             : writeWanPage(QStringLiteral("no-address.txt"), page.toUtf8());
    } else {
        url = QStringLiteral("http://%1:8306/").arg(lab::Lab::wanIp());
        if (status != QLatin1String("none")) {
            server = lab::Lab::startIn(lab::Lab::wanNs(),
                { QStringLiteral("/usr/bin/python3"),
                    lab::Lab::scriptsDir() + QStringLiteral("/fixtures/http_status.py"),
                    QStringLiteral("--address"), lab::Lab::wanIp(), QStringLiteral("--port"),
                    QStringLiteral("8306"), QStringLiteral("--status"), status });
            QByteArray output;
            // Reads the fixture's output, waiting up to 10 seconds per read, until it prints
            // "ready".
            while (server && !output.contains("ready") && server->waitForReadyRead(10000))
                output += server->readAllStandardOutput();
            QVERIFY(output.contains("ready"));
        }
    }
    defaults().setValue(ExternalAddressLookup::kLookupURLKey, url);
    ScanInteractionController *mode = m_window->scanInteractionController();
    mode->showNetworkDetails(m_window);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QTRY_COMPARE_WITH_TIMEOUT(
        details->externalIPTF()->text(), QString("External IP: Unknown"), 20000);
    details->popover()->close();
}

// A page that accepts the connection but is not expected to answer; the lookup has to give up by
// itself within 20 seconds.
void TestScanSettingsAndDetailsLab::pageThatNeverAnswers()
{
    TARVIK_REQUIRE_LAB();
    QByteArray output;
    std::unique_ptr<QProcess> server = startSlowPage("8304", "-1", QString(), &output);
    QVERIFY(server && output.contains("ready"));
    defaults().setValue(ExternalAddressLookup::kLookupURLKey,
        QStringLiteral("http://%1:8304/").arg(lab::Lab::wanIp()));
    ScanInteractionController *mode = m_window->scanInteractionController();
    // The window keeps working while the page is awaited.
    int ticks = 0;
    QTimer ticker;
    // Counts the ticks of a 50 ms timer while the lookup waits.
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    mode->showNetworkDetails(m_window);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QCOMPARE(details->externalIPTF()->text(), QString("..."));
    QVERIFY(details->externalAddressLookup()->isFetching());
    QTRY_COMPARE_WITH_TIMEOUT(
        details->externalIPTF()->text(), QString("External IP: Unknown"), 20000);
    // More than one tick shows that the event loop kept running while the page was awaited.
    QVERIFY(ticks > 1);
    details->popover()->close();
}

void TestScanSettingsAndDetailsLab::answerAfterClosingIsDropped()
{
    TARVIK_REQUIRE_LAB();
    QByteArray output;
    std::unique_ptr<QProcess> server = startSlowPage("8305", "3", "203.0.113.47", &output);
    QVERIFY(server && output.contains("ready"));
    defaults().setValue(ExternalAddressLookup::kLookupURLKey,
        QStringLiteral("http://%1:8305/").arg(lab::Lab::wanIp()));
    ScanInteractionController *mode = m_window->scanInteractionController();
    mode->showNetworkDetails(m_window);
    NetworkScannerNetworkDetailsViewController *details = mode->networkDetailsViewController();
    QVERIFY(details->externalAddressLookup()->isFetching());
    // Closed once the page has the request, before its answer.
    QTRY_VERIFY_WITH_TIMEOUT((output += server->readAllStandardOutput()).contains("asked"), 10000);
    QVERIFY(!output.contains("answered"));
    details->popover()->close();
    QVERIFY(!details->externalAddressLookup()->isFetching());
    // The page answers after all; nothing takes the answer in.
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += server->readAllStandardOutput()).contains("answered"), 10000);
    // Lets any queued handling of the late reply run before the label is checked.
    QCoreApplication::processEvents();
    QCOMPARE(details->externalIPTF()->text(), QString("..."));
}

// Starts a port scan of the lab host with the "ports" role, then deletes the saved scans from the
// sheet. It expects the port scanner stopped, one stop notification, no scan stored, and a new
// scan the next time the mode is shown.
void TestScanSettingsAndDetailsLab::deleteDuringAPortScan()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    const lab::LabHost ports = lab::Lab::hostWithRole("ports");
    ZQNetHost *host = nullptr;
    // Picks the scan's host whose primary address is the ports host's IP; the last match wins.
    for (ZQNetHost *candidate : mode->currentScan()->hosts())
        if (candidate->primaryIPAddressString() == ports.ip)
            host = candidate;
    QVERIFY2(host, qPrintable(ports.ip + " not in the scan"));
    ZQPortScanManager *manager = ZQPortScanManager::sharedInstance();
    manager->portScanIPOfNetHost(ports.ip, host);
    QCOMPARE(manager->currentlyScanningPortScannersArray().size(), 1);
    int stops = 0;
    // The token removes this observer right after the delete, so stops counts only the
    // notifications from this deletion.
    const quint64 token = platform::NotificationCenter::defaultCenter().addObserver(
        NetworkScannerSettingsViewController::StopPortscanNotification, nullptr,
        [&](const platform::Notification &) { ++stops; });

    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    sheet->deleteScanCacheButton()->click();
    QMessageBox *box = nullptr;
    // Polls until the alert with this name is open.
    QTRY_VERIFY((box = openAlert("deleteScanCacheAlert")));
    QVERIFY(box->grab().save(screenshotFolder() + "/scan-settings-delete-alert.png"));
    QCOMPARE(box->buttons().size(), 2);
    buttonTitled(box, "Delete")->click();
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    QVERIFY(manager->currentlyScanningPortScannersArray().isEmpty());
    QCOMPARE(stops, 1);
    QCOMPARE(
        TarvikX_AppDelegate::instance()->managedObjectContext()->fetch<ZQNetworkScan>().size(), 0);
    QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    QVERIFY(sheet->deleteScanCacheButton()->isHidden());
    // Deleting the saved scans sets the first-boot flag back to true.
    QVERIFY(defaults().boolValue("pTarvikXFirstBoot"));
    sheet->cancelScanSettingsPanel();
    // The mode's next appearance scans.
    m_window->setWindowToDisplayMode(1);
    m_window->setWindowToDisplayMode(0);
    QVERIFY(mode->isInScanMode());
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
}

// Finds the sheet's row for the lab client interface by its IP, takes the link down and up with
// ip(8), and checks that the row and the scan button follow within 10 seconds.
void TestScanSettingsAndDetailsLab::linkDownAndUpWhileTheSheetIsOpen()
{
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QListWidget *rows = sheet->availableInterfacesTable();
    const QString link = lab::Lab::clientInterface();
    QListWidgetItem *row = nullptr;
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)
                ->data(ScanSettingsInterfaceCell::StateLabelRole)
                .toString()
                .contains(lab::Lab::clientIp()))
            row = rows->item(i);
    QVERIFY(row);
    QVERIFY(row->data(ScanSettingsInterfaceCell::LinkUpRole).toBool());
    QVERIFY(sheet->scanButton()->isEnabled());

    // An empty first argument runs ip without a namespace; a nonzero exit fails the test here.
    QCOMPARE(lab::Lab::runIn({}, { "ip", "link", "set", link, "down" }).exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!row->data(ScanSettingsInterfaceCell::LinkUpRole).toBool(), 10000);
    QCOMPARE(
        row->data(ScanSettingsInterfaceCell::StateLabelRole).toString(), QString("Not Connected"));
    QVERIFY(row->data(ScanSettingsInterfaceCell::RangeLabelRole).toString().isEmpty());
    QVERIFY(!sheet->hasScannableInterface());
    QVERIFY(!sheet->scanButton()->isEnabled());

    QCOMPARE(lab::Lab::runIn({}, { "ip", "link", "set", link, "up" }).exitCode, 0);
    // Going down took the link's routes along: the lab's own, put back as the lab made them.
    lab::Lab::runIn(
        {}, { "ip", "route", "replace", "default", "via", lab::Lab::gatewayIp(), "dev", link });
    lab::Lab::runIn({},
        { "ip", "route", "replace", "broadcast", lab::Lab::networkAddress(), "dev", link, "table",
            "local", "proto", "kernel", "scope", "link", "src", lab::Lab::clientIp() });
    // Once the link and its routes are back, the row must show the link up and the client IP
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(row->data(ScanSettingsInterfaceCell::LinkUpRole).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(row->data(ScanSettingsInterfaceCell::StateLabelRole)
                                 .toString()
                                 .contains(lab::Lab::clientIp()),
        10000);
    QVERIFY(sheet->hasScannableInterface());
    QVERIFY(sheet->scanButton()->isEnabled());
    sheet->cancelScanSettingsPanel();
}

// A user who may not ping: the window says what is missing and how to allow it, the scan
// still keeps the devices the system knows, and the host pane says it cannot check them.
void TestScanSettingsAndDetailsLab::scanWithoutPingPermission()
{
    // Begins from a finished scan and from a lab host that answers ping before permission is taken
    // away.
    TARVIK_REQUIRE_LAB();
    ScanInteractionController *mode = m_window->scanInteractionController();
    QVERIFY(!mode->isInScanMode());
    const QString known = lab::Lab::host(QStringLiteral("h1")).ip;
    QCOMPARE(lab::Lab::runIn({}, { "ping", "-c1", "-W2", known }).exitCode, 0);
    // noPing lives until the end of the slot; active() confirms the restriction is in place.
    const lab::NoPingPermission noPing;
    QVERIFY(noPing.active());

    mode->scanNetwork();
    // The alert is polled for up to 10 seconds, then fetched again by name to read its texts.
    QTRY_VERIFY_WITH_TIMEOUT(openAlert(QStringLiteral("noPingPermissionAlert")), 10000);
    QMessageBox *box = openAlert(QStringLiteral("noPingPermissionAlert"));
    QCOMPARE(box->text(), QString("Ping is not permitted."));
    QVERIFY2(box->informativeText().contains("net.ipv4.ping_group_range"),
        qPrintable(box->informativeText()));
    // The informative text must name both ways to allow ping: the sysctl group range and setcap.
    QVERIFY(box->informativeText().contains("setcap cap_net_raw+ep"));
    QVERIFY(m_window->grab().save(screenshotFolder() + "/scan-without-ping.png"));
    QTest::mouseClick(buttonTitled(box, QStringLiteral("OK")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);

    QVERIFY(mode->currentScan());
    int row = -1;
    // Looks for the table row of the known host; the last matching row is kept.
    for (int i = 0; i < mode->scanEntrysTable()->model()->rowCount(); ++i) {
        if (mode->hostForRow(i) && mode->hostForRow(i)->primaryIPAddressString() == known)
            row = i;
    }
    QVERIFY(row >= 0);
    mode->scanEntrysTable()->selectRow(row);
    HostOnlineStatusCheckerView *online = mode->hostDetailViewController()->statusCheckerView();
    // Selecting the row loads the host pane, whose status checker must report that ping is not
    // permitted.
    QTRY_COMPARE_WITH_TIMEOUT(
        online->statusLabel()->text(), QString("Cannot check: ping not permitted"), 10000);
    QCOMPARE(mode->hostDetailViewController()->onlineStatusTextField()->text(),
        QString("Cannot Check: Ping Not Permitted"));
}

// The macro provides main() for this test class.
TARVIK_ISOLATED_TEST_MAIN(TestScanSettingsAndDetailsLab)
#include "TestScanSettingsAndDetailsLab.moc"
