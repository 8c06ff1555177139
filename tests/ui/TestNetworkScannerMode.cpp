/*
 * Exercises the network-scanner mode of a main window without a lab network. Each test starts from
 * a deleted store, builds the records it needs with makeScan and buildHistory, remembers one scan
 * by its store URI and opens a window that loads it. The tests then drive the list, search, sort,
 * overview toggle, host menu, settings sheet, progress view, store deletion, quitting and palette
 * changes, and check the rows, alerts, defaults and store contents. Results a network would give
 * are fed in by hand through networkScannerDidFinishScan, and tests that need no usable interface
 * skip when one with a default route is up.
 */
#include "HomeFixture.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/IsolatedTestMain.h"
#include "ui/NoLinkHandler.h"
#include "ui/ScanReportSpy.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/NetworkScannerSettingsViewController.h"
#include "ui/scanner/ScanEntryCell.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/ScanProgressViewController.h"
#include "ui/scanner/details/HostDetailsPortsViewController.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQToolbarItem.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

using homefixture::StoreWriteLock;
using uitest::buttonTitled;
using uitest::openAlert;

// What the progress view binds to: a scanner's two observable properties.
class FakeProgressSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(QString mainStatus READ mainStatus NOTIFY mainStatusChanged)

public:
    float scanProgress() const { return m_progress; }
    QString mainStatus() const { return m_status; }
    // Stores both values before emitting, so a receiver that reads the properties in its slot sees
    // the new pair; both signals fire even when a value is unchanged.
    void set(float progress, const QString &status)
    {
        m_progress = progress;
        m_status = status;
        emit scanProgressChanged(progress);
        emit mainStatusChanged(status);
    }

signals:
    void scanProgressChanged(float);
    void mainStatusChanged(const QString &);

private:
    float m_progress = 0;
    QString m_status;
};

struct HostRow
{
    const char *name;
    const char *vendor;
    const char *ip;
    qint64 sortKey;
    const char *mac;
    int services;
};

} // namespace

class TestNetworkScannerMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpWithAnEmptyStore();
    void firstBootWithoutAnInterfaceAsksForSettings_data();
    void firstBootWithoutAnInterfaceAsksForSettings();
    void scanSettingsCheckTheRange_data();
    void scanSettingsCheckTheRange();
    void scanSettingsErrorFollowsThePalette_data();
    void scanSettingsErrorFollowsThePalette();
    void sortingAndFiltering_data();
    void sortingAndFiltering();
    void overviewMode_data();
    void overviewMode();
    void countText_data();
    void countText();
    void namesStayPlainText();
    void deletingHosts_data();
    void deletingHosts();
    void modeSwitchHookOrder();
    void printFollowsTheModes();
    void quitWithAFailedSaveAsks_data();
    void quitWithAFailedSaveAsks();
    void deletingTheStoreShowsNoScan();
    void progressViewFollowsTheLastScanner();
    void stopsWithoutAScanReportNothing();
    void finishedScanIsTakenIn_data();
    void finishedScanIsTakenIn();
    void anotherWindowsScanKeepsThisWindowsHost();
    void connectVia_data();
    void connectVia();
    void menuWithoutAHostDoesNothing();
    void rightClickKeepsTheSelection();
    void sortingAndSearchingKeepTheSelection_data();
    void sortingAndSearchingKeepTheSelection();
    void editNameAndIconNeedsAMac_data();
    void editNameAndIconNeedsAMac();
    void leftArrowGoesToTheModeBar();
    void wakeOnLan_data();
    void wakeOnLan();
    void hostDetailsFollowThePalette_data();
    void hostDetailsFollowThePalette();
    void modeFollowsThePalette_data();
    void modeFollowsThePalette();

private:
    // Read from the delegate on each call, so it always gives the context of the store that init
    // has just recreated.
    ManagedObjectContext *context()
    {
        return TarvikX_AppDelegate::instance()->managedObjectContext();
    }
    ZQNetworkScan *makeScan(ZQNetwork *network, const QList<HostRow> &rows,
        const QList<ZQUniqueHostInstance *> &devices = {}, ManagedObjectContext *ctx = nullptr);
    static void giveAddresses(ZQNetHost *host, const QString &ip, const QString &mac);
    void remember(ZQNetworkScan *scan);
    static ZQNetHost *hostWithIp(ZQNetworkScan *scan, const QString &ip);
    MainWindowController *openWindow();
    void closeAll();

    // One network with two scans (the later one saw only the first device) and one scan
    // outside any network.
    ZQNetwork *m_network = nullptr;
    ZQNetworkScan *m_older = nullptr;
    ZQNetworkScan *m_newer = nullptr;
    ZQNetworkScan *m_loose = nullptr;
    void buildHistory();
};

void TestNetworkScannerMode::initTestCase()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.registerBundledDefaults();
    // A no-op terminator keeps the test process running when the app is asked to quit;
    // quitWithAFailedSaveAsks swaps in its own and puts this back.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestNetworkScannerMode::init()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults.setValue(QStringLiteral("pTarvikXFirstBoot"), false);
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
    // Each test starts from an empty store, and without a remembered scan the window opens with
    // none until the test remembers one.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    defaults.remove(QStringLiteral("pLastNetworkScanID"));
}

void TestNetworkScannerMode::cleanup()
{
    closeAll();
    // Alerts left open by a failed check are closed so they do not carry over into the next test.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->close();
    }
}

void TestNetworkScannerMode::closeAll()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

MainWindowController *TestNetworkScannerMode::openWindow()
{
    // Mode 0 is the scanner mode; the fixed size keeps row positions and screenshots the same from
    // run to run.
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(900, 600);
    return w;
}

ZQNetworkScan *TestNetworkScannerMode::makeScan(ZQNetwork *network, const QList<HostRow> &rows,
    const QList<ZQUniqueHostInstance *> &devices, ManagedObjectContext *ctx)
{
    // Without a context the scan goes into the delegate's main context; the finished-scan tests
    // pass a scanner's own context instead.
    if (!ctx)
        ctx = context();
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    if (network)
        network->addScansObject(scan);
    for (int i = 0; i < rows.size(); ++i) {
        const HostRow &row = rows.at(i);
        auto *host = ctx->insertNewObject<ZQNetHost>();
        scan->addHostsObject(host);
        // Devices pair with rows by index: a shorter list or a null entry leaves later hosts
        // without a device, and only a host with a device gets the network as its parent.
        if (i < devices.size() && devices.at(i)) {
            host->setUniqueHostInstance(devices.at(i));
            if (network)
                host->setParentNetwork(network);
        }
        // Each host gets its own display container, which holds every value the list shows and
        // filters on; the icon is the same for all rows.
        auto *display = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        display->setName(QString::fromUtf8(row.name));
        display->setVendor(QString::fromUtf8(row.vendor));
        display->setHostIP(QString::fromLatin1(row.ip));
        display->setSortKey(row.sortKey);
        display->setMacAddress(QString::fromLatin1(row.mac));
        display->setNumberOfServices(row.services);
        display->setIcon(QStringLiteral("pc_default_type"));
        host->setNetworkOverViewDisplayContainer(display);
    }
    return scan;
}

void TestNetworkScannerMode::giveAddresses(ZQNetHost *host, const QString &ip, const QString &mac)
{
    // The new records go into the host's own context, so they stay beside the host even when it
    // lives outside the main context.
    ManagedObjectContext *ctx = host->managedObjectContext();
    auto *interface = ctx->insertNewObject<ZQNetworkInterface>();
    host->addInterfacesObject(interface);
    auto *address = ctx->insertNewObject<ZQIPAddress>();
    address->setIp(ip);
    interface->setIpAddress(address);
    // An empty mac leaves the interface without a hardware address, which the Wake On LAN and
    // name-editing tests use for their cases without a MAC.
    if (!mac.isEmpty()) {
        auto *hardware = ctx->insertNewObject<ZQMACAddress>();
        hardware->setAddressString(mac);
        interface->setMacAddress(hardware);
    }
}

ZQNetHost *TestNetworkScannerMode::hostWithIp(ZQNetworkScan *scan, const QString &ip)
{
    // A linear search by the display container's address, which makeScan sets on every host;
    // nullptr when no host matches.
    for (ZQNetHost *host : scan->hosts()) {
        if (host->networkOverViewDisplayContainer()->hostIP() == ip)
            return host;
    }
    return nullptr;
}

void TestNetworkScannerMode::remember(ZQNetworkScan *scan)
{
    // The context is saved before the URI is stored, so the defaults name a scan the store already
    // holds when a window loads it.
    QVERIFY(context()->save());
    platform::UserDefaults::standard().setValue(
        QStringLiteral("pLastNetworkScanID"), context()->uriForObject(scan));
}

void TestNetworkScannerMode::buildHistory()
{
    ManagedObjectContext *ctx = context();
    m_network = ctx->insertNewObject<ZQNetwork>();
    auto *a = ctx->insertNewObject<ZQUniqueHostInstance>();
    auto *b = ctx->insertNewObject<ZQUniqueHostInstance>();
    // The older scan saw both devices: nas as a and speaker as b.
    m_older = makeScan(m_network,
        { { "nas", "Synology", "10.0.0.21", 21, "00:11:32:00:00:21", 3 },
            { "speaker", "Sonos", "10.0.0.25", 25, "00:0e:58:00:00:25", 0 } },
        { a, b });
    // The newer scan saw only the nas again: the network's newest host of `a` is the newer
    // one, `b` stays with the older scan.
    m_newer = makeScan(
        m_network, { { "nas", "Synology", "10.0.0.21", 21, "00:11:32:00:00:21", 1 } }, { a });
    // The older scan's nas row leaves the network's host list, so only the newer scan's row stands
    // for device a there.
    m_network->removeNetHostsInNetworkObject(hostWithIp(m_older, "10.0.0.21"));
    m_network->addUniqueHostsInNetworkObject(a);
    m_network->addUniqueHostsInNetworkObject(b);
    // Only a was in the last scan, so in the overview b's row is drawn dimmed.
    m_network->addUniqueHostsInLastScanObject(a);
    m_loose = makeScan(nullptr,
        { { "printer", "Brother", "10.9.0.5", 5, "00:80:77:00:00:05", 1 },
            { "Alpha", "zeta", "10.9.0.30", 30, "", 0 },
            { "beta", "Acme", "10.9.0.7", 7, "aa:bb:cc:00:00:07", 2 } });
    // The newer scan is the one a window opens on unless a test remembers another.
    remember(m_newer);
}

void TestNetworkScannerMode::startUpWithAnEmptyStore()
{
    const QString folder = TarvikX_AppDelegate::instance()->applicationSupportDirectory();
    // init deleted the store, so its file is absent before the launch.
    QVERIFY(!QFileInfo::exists(folder + "/storedata"));
    // Runs the launch path itself, which opens the first window in the delegate.
    TarvikX_AppDelegate::instance()->applicationDidFinishLaunching();
    MainWindowController *w = TarvikX_AppDelegate::instance()->windowController();
    QVERIFY(w);
    QCOMPARE(w->currentMode(), 0);
    ScanInteractionController *mode = w->scanInteractionController();
    QVERIFY(mode->tableViewErrorStatus()->isVisible());
    QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    QCOMPARE(mode->currentScanArrayController()->rowCount(), 0);
    QVERIFY(!w->mainTableViewCountLabel()->isVisible());
    QVERIFY(!mode->isInScanMode());
    // The store was made on first use: the folder and an empty "storedata".
    QVERIFY(QFileInfo::exists(folder + "/storedata"));
    // An empty store shows no network, so the overview toggle stays disabled.
    QVERIFY(!mode->networkScannerDisplayModeToolbarItem()->isEnabled());
}

void TestNetworkScannerMode::firstBootWithoutAnInterfaceAsksForSettings_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("sheetOpens");
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Scan Settings") << "Scan Settings" << true;
}

void TestNetworkScannerMode::firstBootWithoutAnInterfaceAsksForSettings()
{
    QFETCH(QString, answer);
    QFETCH(bool, sheetOpens);
    // The test namespace has no route out while the lab is down (this test never runs beside
    // a lab test), so there is no interface to scan with.
    if (ZQDeviceInfoAggregator::primaryNetworkInterface())
        QSKIP("an interface with a default route is up here");
    platform::UserDefaults::standard().setValue(QStringLiteral("pTarvikXFirstBoot"), true);
    MainWindowController *w = openWindow();
    // The alert appears asynchronously after the window opens, hence the retrying check.
    QTRY_VERIFY(openAlert("noInterfaceAlert"));
    QMessageBox *box = openAlert("noInterfaceAlert");
    QCOMPARE(box->text(), QString("No Network Interface Found"));
    QCOMPARE(box->informativeText(),
        QString("Could not find a configured interface to scan the network."));
    QVERIFY(buttonTitled(box, "Scan Settings"));
    QVERIFY(buttonTitled(box, "Cancel"));
    // The first-boot flag is already cleared while the alert is still open, before any answer.
    QVERIFY(!platform::UserDefaults::standard().boolValue(QStringLiteral("pTarvikXFirstBoot")));
    QVERIFY(!w->scanInteractionController()->isInScanMode());
    // The data row's answer picks the button, so one test body covers both Cancel and Scan
    // Settings.
    buttonTitled(box, answer)->click();
    NetworkScannerSettingsViewController *sheet
        = w->findChild<NetworkScannerSettingsViewController *>();
    // findChild gives null when no sheet was made, hence the null check before isVisible.
    QCOMPARE(sheet && sheet->isVisible(), sheetOpens);
    if (sheetOpens) {
        // The sheet is window-modal on the main window rather than application-modal.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), w);
        // Nothing here has a link to scan on.
        QVERIFY(!sheet->hasScannableInterface());
        QVERIFY(!sheet->scanButton()->isEnabled());
    }
}

void TestNetworkScannerMode::scanSettingsCheckTheRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("startOK");
    QTest::addColumn<bool>("endOK");
    QTest::newRow("valid") << "10.0.0.1"
                           << "10.0.0.30" << true << true;
    QTest::newRow("start not an address") << "10.0.0.300"
                                          << "10.0.0.30" << false << true;
    QTest::newRow("end not an address") << "10.0.0.1"
                                        << "ten" << true << false;
    QTest::newRow("both wrong") << ""
                                << "10.0.0" << false << false;
    QTest::newRow("more than 65534 addresses") << "10.0.0.1"
                                               << "10.2.0.0" << true << false;
    QTest::newRow("end before start") << "10.0.0.30"
                                      << "10.0.0.1" << true << false;
    // Read as octal, 010 would sweep from 10.0.0.8.
    QTest::newRow("leading zero") << "10.0.0.010"
                                  << "10.0.0.30" << false << true;
    QTest::newRow("IPv6 start") << "fe80:0:0:0:203:93ff:fe00:28"
                                << "10.0.0.30" << false << true;
    QTest::newRow("a letter in the start") << "10.0.0.1a"
                                           << "10.0.0.30" << false << true;
    // Blanks on either side are accepted, and the fields are checked against the trimmed text
    // below.
    QTest::newRow("blanks around") << " 10.0.0.1"
                                   << "10.0.0.30 " << true << true;
}

void TestNetworkScannerMode::scanSettingsCheckTheRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, startOK);
    QFETCH(bool, endOK);
    if (ZQDeviceInfoAggregator::primaryNetworkInterface())
        QSKIP("an interface with a default route is up here");
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    QVERIFY(sheet->isVisible());
    QTest::keyClicks(sheet->startIPTextField(), start);
    QTest::keyClicks(sheet->endIPTextField(), end);
    // Saving checks both fields; with no interface the sheet stays open even on a valid range.
    sheet->saveScanSettingsPanel();
    QCOMPARE(sheet->startIPTextFieldInputOK(), startOK);
    QCOMPARE(sheet->endIPTextFieldInputOK(), endOK);
    // Each marked field says why, under the fields; the fields show what a scan would take.
    QLabel *why = sheet->rangeErrorLabel();
    // The error label is empty exactly when both fields pass.
    QCOMPARE(why->text().isEmpty(), startOK && endOK);
    QCOMPARE(sheet->startIPTextField()->toolTip().isEmpty(), startOK);
    QCOMPARE(sheet->endIPTextField()->toolTip().isEmpty(), endOK);
    // Each failing field's tooltip reappears in the label, so with both fields wrong the label
    // gives both reasons.
    if (!startOK)
        QVERIFY(why->text().contains(sheet->startIPTextField()->toolTip()));
    if (!endOK)
        QVERIFY(why->text().contains(sheet->endIPTextField()->toolTip()));
    if (startOK && endOK) {
        QCOMPARE(sheet->startIPTextField()->text(), start.trimmed());
        QCOMPARE(sheet->endIPTextField()->text(), end.trimmed());
    }
    // Wrong fields keep the sheet open, and so does a right range with no interface chosen.
    QVERIFY(sheet->isVisible());
    QVERIFY(!mode->isInScanMode());
    // An edit takes the mark away at once.
    QTest::keyClick(sheet->startIPTextField(), '1');
    QTest::keyClick(sheet->endIPTextField(), '1');
    // The mark goes on any edit without a fresh check: "ten" becomes "ten1", still not an address,
    // yet the end field reads as fine until the next save.
    QVERIFY(sheet->startIPTextFieldInputOK());
    QVERIFY(sheet->endIPTextFieldInputOK());
    QVERIFY(sheet->rangeErrorLabel()->text().isEmpty());
    sheet->cancelScanSettingsPanel();
    QVERIFY(!sheet->isVisible());
}

void TestNetworkScannerMode::scanSettingsErrorFollowsThePalette_data()
{
    uitest::addPaletteRows();
}

// Why a range was refused reads on the sheet's ground under either palette, and the refused
// field's red frame can be made out there, also when the palette changes while it is shown.
void TestNetworkScannerMode::scanSettingsErrorFollowsThePalette()
{
    QFETCH(QPalette, palette);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->showScanSettings();
    NetworkScannerSettingsViewController *sheet = mode->scannerSettingsViewController();
    // Puts the default palette back even when a check below returns early.
    const auto restore = qScopeGuard([sheet] { sheet->setPalette(QPalette()); });
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // Three parts only, so the save below marks the start field and fills the error label.
    QTest::keyClicks(sheet->startIPTextField(), "10.0.0");
    sheet->saveScanSettingsPanel();
    // The palette is set after the error is already shown, which covers a palette change while the
    // mark is up.
    sheet->setPalette(palette);
    QLabel *why = sheet->rangeErrorLabel();
    QVERIFY(why->isVisible() && !why->text().isEmpty());
    const QImage shot = sheet->grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/scan-settings-error-%1.png").arg(QTest::currentDataTag()));
    // An empty string means the label's text reads on the sheet's ground; otherwise it says what
    // failed.
    const QString fault = uitest::textOnGroundFault(shot, *sheet, *why, *why);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QLineEdit *field = sheet->startIPTextField();
    // The field's rectangle in sheet coordinates, to match the grabbed image.
    const QRect frame(field->mapTo(sheet, QPoint(0, 0)), field->size());
    // The ground is sampled 3 pixels above the middle of the field's top edge, just outside the
    // frame.
    const QColor ground = shot.pixelColor(frame.center().x(), frame.top() - 3);
    // The frame's top two pixel rows, cut 6 pixels short at each side, must stand out from that
    // ground by at least the mark contrast.
    const double contrast = uitest::strongestContrast(
        shot, QRect(frame.left() + 6, frame.top(), frame.width() - 12, 2), ground);
    QVERIFY2(contrast >= ui::kMarkContrast,
        qPrintable(
            QStringLiteral("frame at %1 on %2").arg(contrast).arg(uitest::describe(ground.rgb()))));
    sheet->cancelScanSettingsPanel();
}

void TestNetworkScannerMode::sortingAndFiltering_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    // Sorted by sort key: printer 5, beta 7, Alpha 30.
    QTest::newRow("address") << 0 << "" << QStringList { "printer", "beta", "Alpha" };
    // Names compared in any case: Alpha, beta, printer.
    QTest::newRow("name, any case") << 1 << "" << QStringList { "Alpha", "beta", "printer" };
    QTest::newRow("vendor, any case") << 2 << "" << QStringList { "beta", "printer", "Alpha" };
    QTest::newRow("filter by name") << 0 << "ALP" << QStringList { "Alpha" };
    // Filters match the address as well as the name, here with the list sorted by name.
    QTest::newRow("filter by address") << 1 << "10.9.0.7" << QStringList { "beta" };
    QTest::newRow("filter by hardware address") << 0 << "00:80:77" << QStringList { "printer" };
    QTest::newRow("filter by vendor") << 2 << "acme" << QStringList { "beta" };
    QTest::newRow("nothing matches") << 0 << "zzz" << QStringList {};
}

void TestNetworkScannerMode::sortingAndFiltering()
{
    QFETCH(int, segment);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    buildHistory();
    remember(m_loose);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    QCOMPARE(mode->currentScan(), m_loose);
    // The segment's button is clicked before the filter is typed, so sort and filter apply
    // together.
    mode->sortButton()->button(segment)->click();
    w->currentSearchField()->setText(filter);
    QStringList shown;
    for (auto *row : mode->currentScanArrayController()->arrangedObjects())
        shown << row->name();
    QCOMPARE(shown, names);
    // The table's model shows the same count as the arranged rows.
    QCOMPARE(mode->scanEntrysTable()->model()->rowCount(), names.size());
    // Escape in the search field empties it: every row is back.
    QTest::keyClick(w->currentSearchField(), Qt::Key_Escape);
    QCOMPARE(w->currentSearchField()->text(), QString());
    // Three rows again, the loose scan's full count.
    QCOMPARE(mode->scanEntrysTable()->model()->rowCount(), 3);
}

void TestNetworkScannerMode::overviewMode_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("overview");
    QTest::addColumn<QStringList>("ips");
    QTest::addColumn<QList<bool>>("dimmed");
    QTest::addColumn<bool>("displayModeEnabled");
    // The last scan lists only what the newer scan saw, and nothing is dimmed.
    QTest::newRow("last scan") << "newer" << false << QStringList { "10.0.0.21" }
                               << QList<bool> { false } << true;
    // The overview lists every device of the network; the speaker was not in the last scan, so its
    // row is dimmed.
    QTest::newRow("whole network") << "newer" << true << QStringList { "10.0.0.21", "10.0.0.25" }
                                   << QList<bool> { false, true } << true;
    // A scan outside any network lists its own hosts, not every host without a network.
    QTest::newRow("scan without network")
        << "loose" << true << QStringList { "10.9.0.5", "10.9.0.7", "10.9.0.30" }
        << QList<bool> { false, false, false } << false;
    QTest::newRow("no scan") << "none" << true << QStringList {} << QList<bool> {} << false;
}

void TestNetworkScannerMode::overviewMode()
{
    QFETCH(QString, shown);
    QFETCH(bool, overview);
    QFETCH(QStringList, ips);
    QFETCH(QList<bool>, dimmed);
    QFETCH(bool, displayModeEnabled);
    buildHistory();
    // Only the loose and none rows change what the window opens on; the others show the newer scan
    // that buildHistory remembered.
    if (shown == "loose")
        remember(m_loose);
    if (shown == "none")
        platform::UserDefaults::standard().remove(QStringLiteral("pLastNetworkScanID"));
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    // Button 1 switches to the network overview.
    if (overview)
        mode->displayModeControl()->button(1)->click();
    QStringList listed;
    QList<bool> dim;
    for (int row = 0; row < mode->currentScanArrayController()->rowCount(); ++row) {
        listed << mode->currentScanArrayController()->recordAtRow(row)->hostIP();
        // Painting asks the mode about each row just before drawing it.
        QStyleOptionViewItem option;
        // A 300-pixel row is enough, since only the flag that paint sets is read afterwards.
        option.rect = QRect(0, 0, 300, ScanEntryCell::RowHeight);
        QImage image(300, ScanEntryCell::RowHeight, QImage::Format_ARGB32);
        QPainter painter(&image);
        mode->scanEntryCell()->paint(
            &painter, option, mode->currentScanArrayController()->index(row));
        dim << mode->scanEntryCell()->hostIsNotInLastScan();
    }
    // Both lists run in the address sort's order.
    QCOMPARE(listed, ips);
    QCOMPARE(dim, dimmed);
    QCOMPARE(mode->networkScannerDisplayModeToolbarItem()->isEnabled(), displayModeEnabled);
    if (!displayModeEnabled) {
        // Shown without a network: the control and the stored choice fall back to the last scan.
        QVERIFY(mode->displayModeControl()->button(0)->isChecked());
        QVERIFY(!platform::UserDefaults::standard().boolValue("pNetworkOverviewMode"));
    }
}

void TestNetworkScannerMode::countText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::newRow("three") << ""
                           << "3 hosts found" << true;
    // "a" matches Alpha by name and beta by name and hardware address; printer has no "a" in any
    // field.
    QTest::newRow("two") << "a"
                         << "2 hosts found" << true;
    QTest::newRow("one") << "printer"
                         << "1 host found" << true;
    // With no rows the count label is hidden rather than reading zero.
    QTest::newRow("none hides the text") << "zzz"
                                         << "" << false;
}

void TestNetworkScannerMode::countText()
{
    QFETCH(QString, filter);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    buildHistory();
    remember(m_loose);
    MainWindowController *w = openWindow();
    // Typing in the search field alone brings the count up to date.
    w->currentSearchField()->setText(filter);
    // The label follows the search field with no other call in between.
    QCOMPARE(w->mainTableViewCountLabel()->isVisible(), visible);
    if (visible)
        QCOMPARE(w->mainTableViewCountLabel()->text(), text);
}

void TestNetworkScannerMode::namesStayPlainText()
{
    ManagedObjectContext *ctx = context();
    // Tags in a name, which must show as typed rather than as markup.
    const char *name = "<b>evil</b><img src=x>";
    ZQNetworkScan *scan = makeScan(nullptr, { { name, "<i>v</i>", "10.1.1.1", 1, "", 0 } });
    ZQNetHost *host = scan->hosts().value(0);
    // The pane's name field reads the host's plain name, so it gets the tagged text as well.
    host->setPlainName(QString::fromUtf8(name));
    remember(scan);
    Q_UNUSED(ctx)
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    // Selecting the row loads the host into the details pane.
    mode->scanEntrysTable()->selectRow(0);
    // The pane's name field paints its text as it stands.
    QVERIFY(mode->hostDetailViewController()->nameTextField()->labelText().contains("<b>evil</b>"));
    // Drawn as typed: the row paints the tags themselves, so its name is wider than "evil".
    QImage plain(400, ScanEntryCell::RowHeight, QImage::Format_ARGB32);
    // A white ground, so any pixel darker than the threshold below is ink.
    plain.fill(Qt::white);
    QPainter painter(&plain);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, ScanEntryCell::RowHeight);
    mode->scanEntryCell()->paint(&painter, option, mode->currentScanArrayController()->index(0));
    painter.end();
    int rightmostInk = 0;
    // Scans x from 65 to 399 and y from 7 to 31 for pixels darker than grey 100, keeping the
    // rightmost.
    for (int x = 65; x < 400; ++x)
        for (int y = 7; y < 32; ++y)
            if (qGray(plain.pixel(x, y)) < 100)
                rightmostInk = std::max(rightmostInk, x);
    QFont font;
    font.setPixelSize(18);
    // With an 18-pixel font, ink must reach more than 10 pixels past where "evil" alone would end
    // if it started at x 65; drawn as markup, the name would stop near there.
    QVERIFY2(rightmostInk > 65 + QFontMetrics(font).horizontalAdvance("evil") + 10,
        qPrintable(QString::number(rightmostInk)));
}

void TestNetworkScannerMode::deletingHosts_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rowsLeft");
    // The menu deletes without asking: three rows become two.
    QTest::newRow("menu, scan without network") << "loose" << false << "" << 2;
    QTest::newRow("key asks, Delete") << "loose" << true << "Delete" << 2;
    QTest::newRow("key asks, Cancel") << "loose" << true << "Cancel" << 3;
    // Return in the alert keeps the host, so Delete is not its default answer.
    QTest::newRow("key asks, Return keeps the host") << "loose" << true << "Return" << 3;
    // From a known network the single shown row goes, and the device with it.
    QTest::newRow("menu, host of a known network") << "network" << false << "" << 0;
}

void TestNetworkScannerMode::deletingHosts()
{
    QFETCH(QString, shown);
    QFETCH(bool, byKey);
    QFETCH(QString, answer);
    QFETCH(int, rowsLeft);
    buildHistory();
    // The newer scan shows one row, the loose scan three.
    const bool known = shown == "network";
    const int shownRows = known ? 1 : 3;
    remember(known ? m_newer : m_loose);
    // The nas device is taken before anything is deleted, to look for it in the network
    // afterwards.
    ZQUniqueHostInstance *nas = hostWithIp(m_newer, "10.0.0.21")->uniqueHostInstance();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->scanEntrysTable()->selectRow(0);
    QVERIFY(mode->hostForSelectedRow());
    const QString firstIp = mode->currentScanArrayController()->recordAtRow(0)->hostIP();
    if (byKey) {
        // The table needs the focus for the Delete key to reach it.
        mode->scanEntrysTable()->setFocus();
        QTest::keyClick(mode->scanEntrysTable(), Qt::Key_Delete);
        QTRY_VERIFY(openAlert("deleteHostAlert"));
        QMessageBox *box = openAlert("deleteHostAlert");
        QCOMPARE(box->text(), QString("Delete Host From Scan History"));
        QCOMPARE(box->informativeText(), QString("Do you really want to delete this host?"));
        if (answer == "Return")
            QTest::keyClick(box, Qt::Key_Return);
        else
            buttonTitled(box, answer)->click();
        QTRY_VERIFY(!box->isVisible());
    } else {
        // Row 0 stands for the row the host menu was opened on.
        mode->setClickedRow(0);
        mode->deleteSelectedHost();
    }
    QCOMPARE(mode->currentScanArrayController()->rowCount(), rowsLeft);
    QStringList left;
    for (auto *row : mode->currentScanArrayController()->arrangedObjects())
        left << row->hostIP();
    // The first row's address is gone exactly when a row was deleted.
    QCOMPARE(left.contains(firstIp), rowsLeft == shownRows);
    // Saved: a fresh look into the store agrees.
    QVERIFY(!context()->hasChanges());
    // buildHistory stores six hosts (two, one and three); one deleted row leaves 6 - (3 - 2) = 5,
    // and Cancel leaves 6 - (3 - 3) = 6.
    QCOMPARE(context()->fetch<ZQNetHost>().size(), 6 - (shownRows - rowsLeft));
    // A device deleted from a known network leaves none of its rows there, the older scan's
    // included, so the overview stops listing it.
    QCOMPARE(m_network->uniqueHostsInNetwork().contains(nas), !known);
    QCOMPARE(m_network->uniqueHostsInLastScan().contains(nas), !known);
    // In a known network no row of the deleted device may stay, the older scan's included.
    for (ZQNetHost *row : m_network->netHostsInNetwork())
        QVERIFY(!known || row->uniqueHostInstance() != nas);
}

void TestNetworkScannerMode::modeSwitchHookOrder()
{
    MainWindowController *w = openWindow();
    QStringList calls;
    bool toolbarsInPlace = true;
    // Records every hook the window sends, with which controller got it.
    connect(w, &MainWindowController::modeHookSent, this,
        [&](ZQViewController *c, const QString &hook) {
            const bool scan = c == w->scanInteractionController();
            calls << QString("%1:%2").arg(scan ? "scan" : "other", hook);
            if (hook == "zqViewWillAppear") // the mode's toolbar is in place by then
                toolbarsInPlace &= w->toolbarOfWindow()
                    == (scan ? w->scanNetworkToolbar() : w->bonjourBrowserToolbar());
        });
    // To mode 1 and back to 0, each switch swapping the toolbar.
    w->setWindowToDisplayMode(1);
    QCOMPARE(w->toolbarOfWindow(), w->bonjourBrowserToolbar());
    w->setWindowToDisplayMode(0);
    QCOMPARE(w->toolbarOfWindow(), w->scanNetworkToolbar());
    // Choosing the mode already shown still runs the full sequence, the last four entries.
    w->setWindowToDisplayMode(0);
    QCOMPARE(calls,
        QStringList({ "scan:zqViewWillDisappear", "other:zqViewWillAppear", "other:viewInstalled",
            "other:zqViewDidAppear", "other:zqViewWillDisappear", "scan:zqViewWillAppear",
            "scan:viewInstalled", "scan:zqViewDidAppear", "scan:zqViewWillDisappear",
            "scan:zqViewWillAppear", "scan:viewInstalled", "scan:zqViewDidAppear" }));
    QVERIFY(toolbarsInPlace);
}

void TestNetworkScannerMode::printFollowsTheModes()
{
    buildHistory();
    MainWindowController *w = openWindow();
    // With a scan shown, mode 0 enables Print and Export.
    QVERIFY(w->printMenuItem()->isEnabled());
    QVERIFY(w->exportMenuItem()->isEnabled());
    w->setWindowToDisplayMode(2);
    QVERIFY(w->printMenuItem()->isEnabled()); // 0 -> 2 leaves Print enabled
    w->setWindowToDisplayMode(1);
    QVERIFY(!w->printMenuItem()->isEnabled());
    w->setWindowToDisplayMode(2);
    QVERIFY(!w->printMenuItem()->isEnabled()); // 1 -> 2 leaves it disabled
    w->setWindowToDisplayMode(0);
    QVERIFY(w->printMenuItem()->isEnabled());
}

void TestNetworkScannerMode::quitWithAFailedSaveAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("Cancel keeps running") << "Cancel" << false;
    QTest::newRow("Quit anyway quits") << "Quit anyway" << true;
}

void TestNetworkScannerMode::quitWithAFailedSaveAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    auto *delegate = TarvikX_AppDelegate::instance();
    // A 50-millisecond busy wait lets the save on quit fail fast against the held lock.
    delegate->storeStack()->setBusyTimeoutForTests(50);
    QVERIFY(delegate->deleteCoreDataStore()); // reopen with the short busy wait
    openWindow();
    ManagedObjectContext *ctx = context();
    QVERIFY(ctx);
    // An unsaved change, so quitting has to save.
    ctx->insertNewObject<ZQNetworkScan>()->setName("unsaved");
    // While the lock is held, the save that quitting tries fails within the short wait.
    auto lock = std::make_unique<StoreWriteLock>(delegate->storeStack()->storePath());
    QVERIFY(lock->isHeld());

    bool terminated = false;
    // Replaces the no-op terminator so the test can see whether the app would have quit.
    delegate->setTerminator([&] { terminated = true; });
    QSignalSpy cancelled(delegate, &TarvikX_AppDelegate::terminateCancelled);
    delegate->requestQuit();
    QMessageBox *box = openAlert("quitAnywayAlert");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("Could not save changes while quitting.  Quit anyway?"));
    QCOMPARE(box->informativeText(),
        QString("Quitting now will lose any changes you have made since the last successful save"));
    // The app does not quit while the alert waits for an answer.
    QVERIFY(!terminated);
    buttonTitled(box, answer)->click();
    QCOMPARE(terminated, quits);
    // Cancel sends terminateCancelled once; Quit anyway sends none.
    QCOMPARE(cancelled.size(), quits ? 0 : 1);

    // Released and restored in this order; the rollback drops the unsaved scan, and the long wait
    // is back for the tests after this one.
    lock.reset();
    delegate->setTerminator([] {});
    ctx->rollback();
    delegate->storeStack()->setBusyTimeoutForTests(10000);
}

void TestNetworkScannerMode::deletingTheStoreShowsNoScan()
{
    buildHistory();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    QCOMPARE(mode->currentScan(), m_newer);
    QStringList posted;
    auto &center = platform::NotificationCenter::defaultCenter();
    // The two observers record the order in which the delete notifications arrive.
    const auto t1 = center.addObserver(platform::store::StoreStack::WillDeleteStoreNotification,
        [&](const platform::Notification &) { posted << "will"; });
    const auto t2 = center.addObserver(platform::store::StoreStack::DidDeleteStoreNotification,
        [&](const platform::Notification &) { posted << "did"; });
    // Twelve port scans of the whole port range: eleven run, one waits. Every one of them
    // stops before the folder goes, so none writes into a record of the old store.
    auto &defaults = platform::UserDefaults::standard();
    // A custom range from 1 to 65535, so no port scan ends on its own during the test.
    defaults.setValue(ZQPortScanManager::kPresetTypeKey, 16);
    defaults.setValue(ZQPortScanManager::kCustomStartKey, 1);
    defaults.setValue(ZQPortScanManager::kCustomEndKey, 65535);
    // Six more hosts: with two, one and three from buildHistory, that makes twelve port scans.
    ZQNetworkScan *extra = makeScan(nullptr,
        { { "a", "", "10.8.0.1", 1, "", 0 }, { "b", "", "10.8.0.2", 2, "", 0 },
            { "c", "", "10.8.0.3", 3, "", 0 }, { "d", "", "10.8.0.4", 4, "", 0 },
            { "e", "", "10.8.0.5", 5, "", 0 }, { "f", "", "10.8.0.6", 6, "", 0 } });
    QVERIFY(context()->save());
    ZQPortScanManager *ports = ZQPortScanManager::sharedInstance();
    // Each host gets its own port scan against the loopback address.
    for (ZQNetworkScan *scan : { m_older, m_newer, m_loose, extra })
        for (ZQNetHost *host : scan->hosts())
            ports->portScanIPOfNetHost(QStringLiteral("127.0.0.1"), host);
    // Of the twelve, eleven run at once and one waits.
    QCOMPARE(ports->currentlyScanningPortScannersArray().size(), 11);
    QCOMPARE(ports->waitingForScanManagerContainerArray().size(), 1);
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QVERIFY(ports->currentlyScanningPortScannersArray().isEmpty());
    QVERIFY(ports->waitingForScanManagerContainerArray().isEmpty());
    for (const QString &key : { ZQPortScanManager::kPresetTypeKey,
             ZQPortScanManager::kCustomStartKey, ZQPortScanManager::kCustomEndKey })
        defaults.remove(key);
    // Removed before the compare, since the handlers write into locals that end with this test.
    center.removeObserver(t1);
    center.removeObserver(t2);
    QCOMPARE(posted, QStringList({ "will", "did" }));
    // The list asked again at once and found a new, empty store.
    QCOMPARE(context()->fetch<ZQNetworkScan>().size(), 0);
    QVERIFY(!mode->currentScan());
    QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    QVERIFY(!w->mainTableViewCountLabel()->isVisible());
}

void TestNetworkScannerMode::progressViewFollowsTheLastScanner()
{
    ScanProgressViewController view;
    FakeProgressSource first, second;
    QSignalSpy changed(&view, &ScanProgressViewController::networkScannerChanged);
    view.setNetworkScanner(&first);
    // The same scanner set twice changes nothing the second time: one signal.
    view.setNetworkScanner(&first);
    QCOMPARE(changed.size(), 1);
    first.set(0.25f, "Scanning network...");
    // 0.25 of the progress range, ProgressRange / 4.
    QCOMPARE(view.progressIndicator()->value(), ScanProgressViewController::ProgressRange / 4);
    QCOMPARE(view.mainStatusTextField()->text(), QString("Scanning network..."));
    view.setNetworkScanner(&second);
    QCOMPARE(changed.size(), 2);
    // The second scanner's status has tags, and the first one's update below must not reach the
    // view.
    second.set(0.5f, "<b>second</b>");
    first.set(1.0f, "first again");
    QCOMPARE(view.progressIndicator()->value(), ScanProgressViewController::ProgressRange / 2);
    QCOMPARE(view.mainStatusTextField()->text(), QString("<b>second</b>"));
    // Plain-text format, so the tags show as typed.
    QCOMPARE(view.mainStatusTextField()->textFormat(), Qt::PlainText);
}

void TestNetworkScannerMode::stopsWithoutAScanReportNothing()
{
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    // The spy counts the mode's scan reports, which none of the stops below may send.
    ScanReportSpy spy(mode);
    // Every mode switch and closing the window send a stop; none of them ends a scan.
    mode->stopScan();
    w->setWindowToDisplayMode(1);
    w->setWindowToDisplayMode(0);
    w->close();
    // No start and no end: a stop without a running scan reports nothing.
    QCOMPARE(spy.started, 0);
    QCOMPARE(spy.ended, 0);
}

void TestNetworkScannerMode::finishedScanIsTakenIn_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("stored") << false;
    QTest::newRow("store locked") << true;
}

void TestNetworkScannerMode::finishedScanIsTakenIn()
{
    QFETCH(bool, locked);
    auto *delegate = TarvikX_AppDelegate::instance();
    delegate->storeStack()->setBusyTimeoutForTests(50);
    QVERIFY(delegate->deleteCoreDataStore()); // reopen with the short busy wait
    buildHistory();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    ScanReportSpy spy(mode);
    auto &defaults = platform::UserDefaults::standard();
    const QVariant remembered = defaults.value(QStringLiteral("pLastNetworkScanID"));

    // A two-address range, enough for a scanner to be built; it never sends a packet here.
    std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
        { { "StartIP", "10.7.0.1" }, { "EndIP", "10.7.0.2" }, { "BroadcastAddress", "10.7.0.255" },
            { "NetworkAddress", "10.7.0.0" } },
        "10.7.0.9");
    QVERIFY(container);
    std::unique_ptr<NetworkScanner> scanner
        = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
            container, delegate->persistentStoreCoordinator());
    // What a scan leaves in the scanner's own context once it has merged its results.
    ZQNetworkScan *scan = makeScan(nullptr,
        { { "fresh", "Acme", "10.7.0.1", 1, "aa:bb:cc:00:07:01", 0 } }, {}, scanner->scanMOC());

    std::unique_ptr<StoreWriteLock> lock;
    if (locked) {
        lock = std::make_unique<StoreWriteLock>(delegate->storeStack()->storePath());
        QVERIFY(lock->isHeld());
    }
    // Registered before the call that logs the warning; the pattern matches the save failure from
    // saveScan.
    if (locked)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Core Data Unresolved error .+ in saveScan$")));
    // Hands the finished scan to the mode as the scanner would.
    mode->networkScannerDidFinishScan(scanner.get(), scan);
    // Released and restored before any check, so an early return from a failed check leaves
    // neither behind.
    lock.reset();
    delegate->storeStack()->setBusyTimeoutForTests(10000);

    // The scan counts as ended whether it was stored or not.
    QCOMPARE(spy.ended, 1);
    QMessageBox *box = openAlert("saveFailedAlert");
    if (locked) {
        // The user learns that the scan is lost; the list and the remembered scan stay.
        QVERIFY(box);
        QCOMPARE(box->text(), QString("The scan could not be saved."));
        QCOMPARE(defaults.value(QStringLiteral("pLastNetworkScanID")), remembered);
        QCOMPARE(mode->currentScan(), m_newer);
        return;
    }
    QVERIFY(!box);
    ZQNetworkScan *shown = mode->currentScan();
    QVERIFY(shown);
    // The shown scan belongs to the main context, not to the scanner's.
    QCOMPARE(shown->managedObjectContext(), context());
    // The remembered id now names the new scan.
    QCOMPARE(defaults.value(QStringLiteral("pLastNetworkScanID")).toUrl(),
        context()->uriForObject(shown));
    QCOMPARE(mode->currentScanArrayController()->rowCount(), 1);
    QCOMPARE(mode->currentScanArrayController()->recordAtRow(0)->name(), QString("fresh"));
    QCOMPARE(w->mainTableViewCountLabel()->text(), QString("1 host found"));
    QVERIFY(w->mainTableViewCountLabel()->isVisible());
}

// Window A shows a host and scans its ports; a second window's scan ends and is taken in. A
// keeps its list, its selected host, the host's pane and the port scan running there.
void TestNetworkScannerMode::anotherWindowsScanKeepsThisWindowsHost()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    buildHistory();
    remember(m_loose);
    MainWindowController *a = openWindow();
    ScanInteractionController *modeA = a->scanInteractionController();
    ZQNetHost *alpha = hostWithIp(m_loose, "10.9.0.30");
    // Row 2 under the address sort is Alpha (sort key 30).
    modeA->scanEntrysTable()->selectRow(2);
    QCOMPARE(modeA->hostDetailViewController()->networkHost(), alpha);
    auto &defaults = platform::UserDefaults::standard();
    // Stops every port scan and removes the range keys even when a check fails.
    const auto restore = qScopeGuard([&] {
        ZQPortScanManager::sharedInstance()->stopAllScans();
        for (const QString &key : { ZQPortScanManager::kPresetTypeKey,
                 ZQPortScanManager::kCustomStartKey, ZQPortScanManager::kCustomEndKey })
            defaults.remove(key);
    });
    // The whole port range: it runs far longer than the rest of this test.
    defaults.setValue(ZQPortScanManager::kPresetTypeKey, 16);
    defaults.setValue(ZQPortScanManager::kCustomStartKey, 1);
    defaults.setValue(ZQPortScanManager::kCustomEndKey, 65535);
    // A port scan of the selected host that is still running when the other window takes in its
    // scan.
    ZQPortScanManager::sharedInstance()->portScanIPOfNetHost(QStringLiteral("127.0.0.1"), alpha);
    QVERIFY(alpha->portScan() && alpha->portScan()->isScanning());
    // Any selection change in window A would show up here.
    QSignalSpy selectionChanges(
        modeA->scanEntrysTable()->selectionModel(), &QItemSelectionModel::selectionChanged);

    MainWindowController *b = openWindow();
    ScanInteractionController *modeB = b->scanInteractionController();
    std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
        { { "StartIP", "10.7.0.1" }, { "EndIP", "10.7.0.2" }, { "BroadcastAddress", "10.7.0.255" },
            { "NetworkAddress", "10.7.0.0" } },
        "10.7.0.9");
    QVERIFY(container);
    std::unique_ptr<NetworkScanner> scanner
        = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
            container, delegate->persistentStoreCoordinator());
    ZQNetworkScan *scan = makeScan(nullptr,
        { { "fresh", "Acme", "10.7.0.1", 1, "aa:bb:cc:00:07:01", 0 },
            { "fresh too", "Acme", "10.7.0.2", 2, "aa:bb:cc:00:07:02", 0 } },
        {}, scanner->scanMOC());
    // Window B takes in a two-host scan, which it must list.
    modeB->networkScannerDidFinishScan(scanner.get(), scan);
    QCOMPARE(modeB->currentScanArrayController()->rowCount(), 2);

    QCOMPARE(modeA->currentScan(), m_loose);
    // A still lists its own three rows.
    QCOMPARE(modeA->currentScanArrayController()->rowCount(), 3);
    QCOMPARE(modeA->hostForSelectedRow(), alpha);
    QCOMPARE(modeA->hostDetailViewController()->networkHost(), alpha);
    // No selection change at all in A, and its port scan keeps running.
    QCOMPARE(selectionChanges.size(), 0);
    QVERIFY(alpha->portScan()->isScanning());
}

void TestNetworkScannerMode::connectVia_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<QList<int>>("openPorts");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("checked");
    QTest::newRow("afp offered by Bonjour")
        << 1 << QStringList { "_afpovertcp._tcp." } << QList<int> {} << "afp://10.9.0.5" << true;
    QTest::newRow("ssh port open")
        << 4 << QStringList {} << QList<int> { 22 } << "ssh://10.9.0.5" << true;
    // Port 5500 marks vnc as offered.
    QTest::newRow("vnc by port 5500")
        << 8 << QStringList {} << QList<int> { 5500 } << "vnc://10.9.0.5" << true;
    // Port 5900 alone does not mark vnc, though the item still opens vnc.
    QTest::newRow("vnc not by port 5900")
        << 8 << QStringList {} << QList<int> { 5900 } << "vnc://10.9.0.5" << false;
    // An http service and port 80 do not mark https.
    QTest::newRow("https: http is not enough")
        << 7 << QStringList { "_http._tcp." } << QList<int> { 80 } << "https://10.9.0.5" << false;
    // Tag 6 opens http even with no service or port behind it.
    QTest::newRow("tag 6 opens http")
        << 6 << QStringList {} << QList<int> {} << "http://10.9.0.5" << false;
    // Outside the eight: http, and the item is left as it is.
    QTest::newRow("tag 0 opens http")
        << 0 << QStringList {} << QList<int> { 80 } << "http://10.9.0.5" << false;
}

void TestNetworkScannerMode::connectVia()
{
    QFETCH(int, tag);
    QFETCH(QStringList, services);
    QFETCH(QList<int>, openPorts);
    QFETCH(QString, url);
    QFETCH(bool, checked);
    buildHistory();
    remember(m_loose);
    ZQNetHost *printer = hostWithIp(m_loose, "10.9.0.5");
    // The printer needs an interface with its address.
    giveAddresses(printer, "10.9.0.5", "00:80:77:00:00:05");
    ManagedObjectContext *ctx = context();
    for (const QString &type : services) {
        auto *service = ctx->insertNewObject<ZQNetService>();
        service->setType(type);
        printer->addBonjourServicesObject(service);
    }
    // The port scan is attached even when the row gives no open ports.
    auto *ports = ctx->insertNewObject<ZQPortScan>();
    printer->setPortScan(ports);
    for (int number : openPorts) {
        auto *port = ctx->insertNewObject<ZQNetworkPort>();
        port->setNumber(number);
        ports->addPortsObject(port);
    }
    QVERIFY(ctx->save());
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    QStringList opened;
    mode->setUrlOpener([&](const QString &address) { opened << address; });
    // The menu opens on the printer's row while another row is selected.
    mode->scanEntrysTable()->selectRow(1);
    // The menu acts on the clicked row, not the selected one.
    mode->setClickedRow(0);
    QCOMPARE(mode->hostForClickedRow(), printer);
    QAction item;
    item.setCheckable(true);
    item.setData(tag);
    // Validating enables the item and checks it when the host offers that way in.
    mode->validateMenuItem(&item);
    QVERIFY(item.isEnabled());
    QCOMPARE(item.isChecked(), checked);
    mode->connectViaMenuItemSelected(&item);
    QCOMPARE(opened, QStringList { url });

    // The desktop's opener, on a desktop where nothing takes the scheme: the window says so.
    uitest::NoLinkHandler none;
    // An empty opener falls back to the desktop's.
    mode->setUrlOpener({});
    mode->connectViaMenuItemSelected(&item);
    QMessageBox *said = nullptr;
    // The alert appears asynchronously, hence the retrying wait.
    QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
    // The alert quotes the URL between curly quotation marks.
    QVERIFY2(
        said->text().contains(QStringLiteral("\u201c%1\u201d").arg(url)), qPrintable(said->text()));
    // The alert is parented to the window the menu was used in.
    QCOMPARE(said->parentWidget(), w);
    said->close();
}

void TestNetworkScannerMode::menuWithoutAHostDoesNothing()
{
    buildHistory();
    remember(m_loose);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    QStringList opened;
    mode->setUrlOpener([&](const QString &address) { opened << address; });
    // Opened below the rows with nothing selected.
    mode->setClickedRow(-1);
    // Row -1 gives no host, so each action below must do nothing.
    QVERIFY(!mode->hostForClickedRow());
    QAction item;
    item.setData(6);
    // Tag 6 would open http if a host were given.
    mode->connectViaMenuItemSelected(&item);
    mode->deleteSelectedHost();
    mode->editNameIconMenuSelected();
    QVERIFY(opened.isEmpty());
    // Nothing opened and nothing deleted: all three rows remain.
    QCOMPARE(mode->currentScanArrayController()->rowCount(), 3);
}

// The host menu acts on the row it was opened on; the right click that opens it leaves the
// selection (and so the details pane and a port scan running there) alone.
void TestNetworkScannerMode::rightClickKeepsTheSelection()
{
    buildHistory();
    remember(m_loose);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    ScanEntrysTableView *table = mode->scanEntrysTable();
    table->selectRow(1);
    ZQNetHost *selected = mode->hostForSelectedRow();
    QVERIFY(selected);
    // The middle of row 0, while row 1 is selected.
    const QPoint onFirstRow = table->visualRect(table->model()->index(0, 0)).center();
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, onFirstRow);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, onFirstRow);
    // A right press and release leaves the selection as it was.
    QCOMPARE(mode->hostForSelectedRow(), selected);
    // A left click on the same point selects row 0.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onFirstRow);
    QVERIFY(mode->hostForSelectedRow() != selected);
}

void TestNetworkScannerMode::sortingAndSearchingKeepTheSelection_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("row"); // where Alpha is shown afterwards; -1: not shown
    QTest::addColumn<int>("cleared"); // where once the search is emptied again
    // By name, Alpha comes first.
    QTest::newRow("sorted by name") << 1 << "" << 0 << 0;
    // By vendor: Acme, Brother, then zeta, so Alpha is row 2.
    QTest::newRow("sorted by vendor") << 2 << "" << 2 << 2;
    // "a" leaves beta (7) and Alpha (30) in address order, so Alpha is row 1; with the search
    // emptied it is row 2 again.
    QTest::newRow("search still shows it") << 0 << "a" << 1 << 2;
    QTest::newRow("search shows it alone") << 0 << "10.9.0.30" << 0 << 2;
    // "beta" filters Alpha out, so the selection is gone and stays gone once the search is
    // emptied.
    QTest::newRow("search leaves it out") << 0 << "beta" << -1 << -1;
}

void TestNetworkScannerMode::sortingAndSearchingKeepTheSelection()
{
    QFETCH(int, segment);
    QFETCH(QString, filter);
    QFETCH(int, row);
    QFETCH(int, cleared);
    buildHistory();
    remember(m_loose);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    ZQNetHost *alpha = hostWithIp(m_loose, "10.9.0.30");
    // Row 2 is Alpha in the address sort.
    mode->scanEntrysTable()->selectRow(2);
    QCOMPARE(mode->hostForSelectedRow(), alpha);
    QCOMPARE(mode->hostDetailViewController()->networkHost(), alpha);
    QSignalSpy changes(
        mode->scanEntrysTable()->selectionModel(), &QItemSelectionModel::selectionChanged);
    mode->sortButton()->button(segment)->click();
    // Sort and filter are applied before selectedRow is read.
    w->currentSearchField()->setText(filter);
    QCOMPARE(mode->selectedRow(), row);
    ZQNetHost *shown = row < 0 ? nullptr : alpha;
    QCOMPARE(mode->hostForSelectedRow(), shown);
    QCOMPARE(mode->hostDetailViewController()->networkHost(), shown);
    // While Alpha stays shown, the selection does not change at all.
    if (row >= 0)
        QCOMPARE(changes.count(), 0);

    // Emptied again, the search shows every row: a host still selected stays so, its pane too.
    w->currentSearchField()->clear();
    // Emptying the search restores the sort's full order, and the selection follows Alpha to its
    // row there.
    QCOMPARE(mode->selectedRow(), cleared);
    QCOMPARE(mode->hostForSelectedRow(), shown);
    QCOMPARE(mode->hostDetailViewController()->networkHost(), shown);
    if (row >= 0)
        QCOMPARE(changes.count(), 0);
}

void TestNetworkScannerMode::editNameAndIconNeedsAMac_data()
{
    QTest::addColumn<bool>("withMac");
    QTest::newRow("no MAC: the user is told") << false;
    QTest::newRow("MAC known") << true;
}

void TestNetworkScannerMode::editNameAndIconNeedsAMac()
{
    QFETCH(bool, withMac);
    buildHistory();
    remember(m_loose);
    ZQNetHost *beta = hostWithIp(m_loose, "10.9.0.7");
    // An empty mac gives beta an interface without a hardware address.
    giveAddresses(beta, "10.9.0.7", withMac ? "aa:bb:cc:00:00:07" : "");
    QVERIFY(context()->save());
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    mode->scanEntrysTable()->selectRow(0);
    // Opened on beta's row: that row becomes the selection, and the pane works on beta.
    mode->setClickedRow(1);
    mode->editNameIconMenuSelected();
    // The clicked row becomes the selection, and the pane follows it.
    QCOMPARE(mode->hostForSelectedRow(), beta);
    QCOMPARE(mode->hostDetailViewController()->networkHost(), beta);
    QMessageBox *box = openAlert("editingProhibitedWithoutMACAlert");
    // The alert opens only without a MAC.
    QCOMPARE(box != nullptr, !withMac);
    if (box) {
        QCOMPARE(box->text(), QString("Can Not Edit Icon/Name Without MAC Address"));
        QCOMPARE(box->informativeText(),
            QString("Could not determine the MAC address for this host. Without a MAC address a "
                    "custom name or icon can not be set."));
        // Only an OK button, so the alert just informs.
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(buttonTitled(box, "OK"));
    }
    // With a MAC the name-and-icon editor opens for the host.
    EditNameAndIconManager *editor = EditNameAndIconManager::sharedManager();
    // The editor's popover exists only when a MAC is known.
    QCOMPARE(editor->popover() != nullptr, withMac);
    editor->closePopover();
}

void TestNetworkScannerMode::leftArrowGoesToTheModeBar()
{
    buildHistory();
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    w->show();
    // An active window lets the table take the focus.
    QApplication::setActiveWindow(w);
    int posted = 0;
    auto &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(ui::kNotificationMoveFirstResponderToModeSelector,
        [&](const platform::Notification &notification) {
            // 1 for a post from this mode, 100 for any other sender, so a post from elsewhere
            // shows in the total.
            posted += notification.sender == mode ? 1 : 100;
        });
    mode->scanEntrysTable()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), mode->scanEntrysTable());
    QTest::keyClick(mode->scanEntrysTable(), Qt::Key_Left);
    // Left on the focused table sends the move-to-mode-bar notice exactly once.
    QCOMPARE(posted, 1);
    // Asked while the table does not have the focus, it stays put.
    w->currentSearchField()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->currentSearchField());
    // Called while the search field has the focus, it must not send the notice.
    mode->goLeftFromTableView();
    center.removeObserver(token);
    // Still 1: the call above sent nothing.
    QCOMPARE(posted, 1);
}

void TestNetworkScannerMode::wakeOnLan_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("subnet");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("broadcast");
    QTest::addColumn<QString>("said"); // why nothing was sent, in an alert on the window
    QTest::newRow("the network's mask") << "127.0.0.5"
                                        << "255.0.0.0"
                                        << "00:11:32:00:00:21"
                                        << "127.255.255.255" << QString();
    QTest::newRow("no mask stored: a /24") << "127.0.0.5"
                                           << ""
                                           << "00:11:32:00:00:21"
                                           << "127.0.0.255" << QString();
    // Without a MAC no packet is built, and the alert says why.
    QTest::newRow("no MAC: nothing sent") << "127.0.0.5"
                                          << "255.0.0.0"
                                          << ""
                                          << ""
                                          << "sleeper cannot be woken without a MAC address.";
    // The test's own namespace has no route but lo's.
    QTest::newRow("no way out: nothing sent") << "192.0.2.5"
                                              << "255.255.255.0"
                                              << "00:11:32:00:00:21"
                                              << ""
                                              << "The wake packet could not be sent.";
}

void TestNetworkScannerMode::wakeOnLan()
{
    QFETCH(QString, ip);
    QFETCH(QString, subnet);
    QFETCH(QString, mac);
    QFETCH(QString, broadcast);
    QFETCH(QString, said);
    // Loopback of the test's own namespace: the wake-up goes to the broadcast address of the
    // host's address under its network's mask, and lo hands it to the listener.
    QUdpSocket listener;
    // Bound before the wake is sent, so a packet cannot arrive before the socket listens.
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, 9));
    ManagedObjectContext *ctx = context();
    auto *network = ctx->insertNewObject<ZQNetwork>();
    // An empty subnet stands for a network with no mask stored.
    network->setSubnet(subnet);
    // ipText keeps the Latin-1 bytes alive while makeScan reads the row's character pointer.
    const QByteArray ipText = ip.toLatin1();
    ZQNetworkScan *scan = makeScan(
        network, { { "sleeper", "Synology", ipText.constData(), 5, "00:11:32:00:00:21", 0 } });
    giveAddresses(scan->hosts().value(0), ip, mac);
    remember(scan);
    MainWindowController *w = openWindow();
    ScanInteractionController *mode = w->scanInteractionController();
    // Row 0 is the only host, as if the menu were opened on it.
    mode->setClickedRow(0);
    // As the host list's menu runs it.
    QAction *wake = nullptr;
    // The action is found by its title, just as the menu offers it.
    for (QAction *item : mode->hostMenu()->actions()) {
        if (item->text() == QLatin1String("Wake On LAN"))
            wake = item;
    }
    QVERIFY(wake);
    wake->trigger();
    QMessageBox *alert = uitest::openAlert(QStringLiteral("wakeOutcomeAlert"));
    // An empty broadcast column means no packet may arrive and an alert must explain why.
    if (broadcast.isEmpty()) {
        // Sends on lo land at once: a packet sent would be waiting already.
        QVERIFY(!listener.hasPendingDatagrams());
        // Told on the window where the menu was chosen.
        QVERIFY(alert);
        QCOMPARE(alert->parentWidget(), w);
        QCOMPARE(alert->text(), QStringLiteral("Nothing was sent to sleeper."));
        QCOMPARE(alert->informativeText(), said);
        alert->close();
        return;
    }
    QVERIFY(!alert);
    // Six 0xff bytes followed by the six-byte hardware address sixteen times: 6 + 16 * 6 = 102
    // bytes.
    QByteArray magic(6, char(0xff));
    const QByteArray hardware = QByteArray::fromHex(mac.toLatin1().replace(':', ""));
    for (int i = 0; i < 16; ++i)
        magic += hardware;
    // The packet arrives asynchronously, hence the retrying check.
    QTRY_VERIFY(listener.hasPendingDatagrams());
    const QNetworkDatagram datagram = listener.receiveDatagram();
    QCOMPARE(datagram.data(), magic);
    // The datagram's destination shows which broadcast address was used.
    QCOMPARE(datagram.destinationAddress(), QHostAddress(broadcast));
}

void TestNetworkScannerMode::hostDetailsFollowThePalette_data()
{
    uitest::addPaletteRows(
        { "name", "info row", "online status", "not scanned banner", "open ports" });
}

// The host details pane lies near the window's ground under either palette, and its texts read
// on it: the host's name, the grey line under an info row's title, the online watch, the banner of
// a host whose ports were never scanned, and the head of its port-scan results.
void TestNetworkScannerMode::hostDetailsFollowThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    ZQNetworkScan *scan
        = makeScan(nullptr, { { "nas", "Synology", "10.0.0.21", 21, "00:11:32:00:00:21", 0 } });
    ZQNetHost *host = scan->hosts().first();
    giveAddresses(host, QStringLiteral("10.0.0.21"), QStringLiteral("00:11:32:00:00:21"));
    if (view == QLatin1String("open ports")) {
        auto *ports = context()->insertNewObject<ZQPortScan>();
        host->setPortScan(ports);
        for (int number : { 22, 80, 445 }) {
            auto *port = context()->insertNewObject<ZQNetworkPort>();
            port->setNumber(number);
            ports->addPortsObject(port);
        }
        // 1024 ports scanned and finished, so the results show instead of the not-scanned banner.
        ports->setNumberOfScannedPorts(1024);
        ports->setIsFinished(true);
    }
    QVERIFY(context()->save());
    HostDetailViewController pane;
    pane.setPalette(palette);
    pane.resize(420, 640);
    pane.show();
    // Hides the no-selection view so the host's fields are shown.
    pane.hideNoSelectionView();
    pane.setNetworkHost(host);
    // Segment 1 shows the ports.
    pane.servicesAndPortsSegmentedButtonClicked(1);
    HostDetailsPortsViewController *ports
        = pane.scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // Once the ports have faded in over the services.
    QTRY_VERIFY(ports->isVisible() && !ports->graphicsEffect());
    const QImage shot = pane.grab().toImage();
    // Runs of non-word characters in the data tag become hyphens, so the tag can be used as a file
    // name.
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/host-details-palette-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QRegularExpression("\\W+"), "-")));
    const QWidget *ground = nullptr;
    const QWidget *text = nullptr;
    if (view == QLatin1String("name")) {
        ground = text = pane.nameTextField();
    } else if (view == QLatin1String("info row")) {
        const QString line = pane.additionalInfoElements().value(0).subText;
        // The info row's grey line is found by its text; with no line text, no label is taken and
        // the check below fails.
        for (const QLabel *label : pane.findChildren<QLabel *>())
            if (!line.isEmpty() && label->text() == line)
                ground = text = label;
    } else if (view == QLatin1String("online status")) {
        ground = pane.statusCheckerView();
        text = pane.statusCheckerView()->statusLabel();
    } else if (view == QLatin1String("not scanned banner")) {
        QVERIFY(ports->isWarningShown());
        ground = ports->warningViewController();
        text = ports->warningViewController()->warningLabel();
    } else {
        QVERIFY(!ports->isWarningShown());
        ground = ports->headerCell();
        text = ports->headerCell()->mainTextField;
    }
    // Each view must have both a ground and a text to test.
    QVERIFY(ground && text);
    const QString fault = uitest::textOnGroundFault(shot, pane, *ground, *text);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestNetworkScannerMode::modeFollowsThePalette_data()
{
    uitest::addPaletteRows({ "sort bar", "mode ground" });
}

// The mode's own ground and its sort bar lie near the window's ground under either palette,
// and the sort bar's text reads on it.
void TestNetworkScannerMode::modeFollowsThePalette()
{
    QFETCH(QString, view);
    QFETCH(QPalette, palette);
    buildHistory();
    MainWindowController *w = openWindow();
    // The palette is set before the window is exposed, so the first paint already uses it.
    w->setPalette(palette);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    ScanInteractionController *mode = w->scanInteractionController();
    const QImage shot = w->grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/scanner-palette-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QRegularExpression("\\W+"), "-")));
    if (view == QLatin1String("sort bar")) {
        // The sort bar's first label is the text that has to read on its ground.
        const auto *text = mode->sortByView()->findChild<QLabel *>();
        QVERIFY(text);
        const QString fault = uitest::textOnGroundFault(shot, *w, *mode->sortByView(), *text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    } else {
        // Half-way down the right half, where the host details stand with no host selected.
        const QColor own
            = shot.pixelColor(mode->mapTo(w, QPoint(mode->width() * 3 / 4, mode->height() / 2)));
        // The mode's own ground must stay within the allowed contrast of the window's ground
        // color.
        QVERIFY2(
            ui::contrastRatio(own, palette.color(QPalette::Window)) <= uitest::kGroundNearTheWindow,
            qPrintable(uitest::describe(own.rgb())));
    }
}

TARVIK_ISOLATED_TEST_MAIN(TestNetworkScannerMode)

#include "TestNetworkScannerMode.moc"
