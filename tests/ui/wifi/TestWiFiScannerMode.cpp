/*
 * Drives the Wi-Fi scanner mode of a real main window through a fake radio that replays recorded
 * scan rounds. It checks the network list, sorting, the count label, the detail pane's gauge,
 * chart and same-channel list, the alerts, and the list's response to deleting the store. The
 * scanner is a shared singleton, so init resets the store, defaults and radio before each test,
 * and cleanup must release any held round and wait for it to end before closing windows. Most
 * tests call openMode and then scanRounds before inspecting the controllers. hold and release on
 * the radio let a test look at the state while a round is still in flight.
 */
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/net/ZQWiFiHelpers.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/wifi/WiFiScanEntryCells.h"
#include "ui/wifi/WiFiScannerDetailController.h"
#include "ui/wifi/WiFiScannerInteractionController.h"
#include "ui/wifi/ZQVoltmeterView.h"
#include "ui/wifi/ZQWSSignalStrengthPlotView.h"
#include "wifi/FakeWiFiRadio.h"
#include "wifi/WiFiAntennaTableModel.h"
#include "wifi/WiFiFixtures.h"
#include "wifi/WiFiNetworkListModel.h"
#include "wifi/WiFiNetworksOnSameChannelArrayController.h"
#include "wifi/WiFiScanner.h"

#include <cerrno>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using wifi::FakeWiFiRadio;

namespace {

// Every round pairs the named scan fixture with the same survey fixture.
FakeWiFiRadio::Round round(const QString &scan)
{
    FakeWiFiRadio::Round r;
    r.scan = wifiFixture(scan);
    r.survey = wifiFixture(QStringLiteral("survey-noise.bin"));
    return r;
}

QList<FakeWiFiRadio::Round> threeRounds()
{
    return { round("scan-round1.bin"), round("scan-round2.bin"), round("scan-round3.bin") };
}

} // namespace

// Mode 4 of a main window over the real store, the scanner replaying recorded rounds.
class TestWiFiScannerMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countUnderTheList_data();
    void countUnderTheList();
    void rowsAndSorts();
    void networkNameReadsAsItIs();
    void networkNotSeenIsGrey();
    void gaugeAndChartFollowTheAntenna();
    void gaugeRestsWithoutAnAccessPoint();
    void sameChannelList_data();
    void sameChannelList();
    void scanToggle();
    void startWithoutInterfaceShowsWhy();
    void failedRoundsShowOneAlert();
    void deletingTheStoreEmptiesTheList();

private:
    WiFiScannerInteractionController *openMode();
    // Presses Scan and lets `count` rounds in, stopping the scanner from the last one.
    void scanRounds(const QList<FakeWiFiRadio::Round> &rounds, int count);
    QStringList rowNames() const;
    int rowOf(const QString &ssid) const;
    void select(const QString &ssid);
    void screenshot(const QString &name);

    std::shared_ptr<FakeWiFiRadio> m_radio;
    QPointer<MainWindowController> m_window;
    QPointer<WiFiScannerInteractionController> m_mode;
};

// Runs once. The terminator is replaced with a no-op, and a minimum round interval of 0 lets
// replayed rounds follow one another without a wait.
void TestWiFiScannerMode::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
    TarvikX_AppDelegate::instance()->setTerminator([] {});
    m_radio = std::make_shared<FakeWiFiRadio>(wifiFixture("interfaces.bin"));
    WiFiScanner::sharedInstance()->setRadio(m_radio);
    WiFiScanner::sharedInstance()->setMinimumRoundInterval(0);
}

// The store is deleted so every test starts with an empty list. setRadio is called again after
// restoring the interfaces because another test empties them and re-registers the radio.
void TestWiFiScannerMode::init()
{
    auto &defaults = platform::UserDefaults::standard();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults.setValue(QStringLiteral("pTarvikXFirstBoot"), false);
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    m_radio->setInterfaces(wifiFixture("interfaces.bin"));
    m_radio->setRounds({});
    WiFiScanner::sharedInstance()->setRadio(m_radio);
}

// Release comes first: a round held by hold() would otherwise never finish, and the in-flight wait
// would time out. Leftover alert boxes and windows are closed so they cannot affect the next test.
void TestWiFiScannerMode::cleanup()
{
    m_radio->release();
    if (WiFiScanner::sharedInstance()->shouldBeScanning())
        WiFiScanner::sharedInstance()->stop();
    QTRY_VERIFY(!WiFiScanner::sharedInstance()->isRoundInFlight());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->close();
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

// The window is created in mode 0 and then switched to mode 4. m_window and m_mode are QPointers,
// so they become null if the window is destroyed.
WiFiScannerInteractionController *TestWiFiScannerMode::openMode()
{
    m_window = MainWindowController::spawnNewMainWindowWithMode(0);
    m_window->resize(1000, 640);
    m_window->setWindowToDisplayMode(4);
    m_mode = m_window->wifiScannerInteractionController();
    return m_mode;
}

// The local guard is the connection's context, so the lambda is disconnected when this function
// returns and cannot touch `seen` afterwards. Scanning must not already be running, because
// scanButtonPressed toggles it.
void TestWiFiScannerMode::scanRounds(const QList<FakeWiFiRadio::Round> &rounds, int count)
{
    WiFiScanner *scanner = WiFiScanner::sharedInstance();
    m_radio->setRounds(rounds);
    int seen = 0;
    QObject guard;
    connect(scanner, &WiFiScanner::scanRoundFinished, &guard, [&] {
        if (++seen == count)
            scanner->stop();
    });
    QVERIFY(!scanner->shouldBeScanning());
    m_mode->scanButtonPressed();
    QTRY_COMPARE(seen, count);
    // Reaching `count` only means the signal fired. The test also waits for the round to finish so
    // its results are in the model before anything reads it.
    QTRY_VERIFY(!scanner->isRoundInFlight());
}

// SSIDs in the model's current row order. A network with no name appears as an empty string.
QStringList TestWiFiScannerMode::rowNames() const
{
    QStringList names;
    const WiFiNetworkListModel *model = m_mode->tableArrayController();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->networkAt(row)->ssid();
    return names;
}

int TestWiFiScannerMode::rowOf(const QString &ssid) const
{
    // Returns -1 when no row has that SSID.
    return int(rowNames().indexOf(ssid));
}

// Selecting the row must make the detail controller show that network, which is checked by SSID.
void TestWiFiScannerMode::select(const QString &ssid)
{
    const int row = rowOf(ssid);
    QVERIFY(row >= 0);
    m_mode->wifiScanEntrysTable()->selectRow(row);
    QCOMPARE(m_mode->wifiScannerDetailController()->wsNetwork()->ssid(), ssid);
}

void TestWiFiScannerMode::screenshot(const QString &name)
{
    const QString folder = uitest::screenshotFolder();
    QVERIFY(m_window->grab().save(folder + QLatin1Char('/') + name));
}

void TestWiFiScannerMode::countUnderTheList_data()
{
    QTest::addColumn<QString>("scan");
    // The count text reads "1 network found" in the singular and "N networks found" in the plural.
    QTest::addColumn<QString>("count"); // empty: the label is hidden

    QTest::newRow("0") << "scan-empty.bin" << QString();
    QTest::newRow("1") << "scan-single.bin"
                       << "1 network found";
    QTest::newRow("5") << "scan-round1.bin"
                       << "5 networks found";
}

void TestWiFiScannerMode::countUnderTheList()
{
    QFETCH(QString, scan);
    QFETCH(QString, count);

    openMode();
    scanRounds({ round(scan) }, 1);
    QLabel *label = m_window->mainTableViewCountLabel();
    QCOMPARE(m_mode->mainTableViewCountString(), count);
    QCOMPARE(label->isVisibleTo(m_window), !count.isEmpty());
    if (!count.isEmpty())
        QCOMPARE(label->text(), count);

    // Another mode on screen owns the count line.
    m_window->setWindowToDisplayMode(0);
    m_window->setMainTableCountString(QStringLiteral("scanner"));
    m_mode->updateMainTableViewCountString();
    QCOMPARE(label->text(), QStringLiteral("scanner"));
}

void TestWiFiScannerMode::rowsAndSorts()
{
    openMode();
    scanRounds(threeRounds(), 3);
    // By name, ignoring case as the locale orders it; the hidden network has no name.
    QCOMPARE(rowNames(),
        (QStringList { "", "AdHoc", QStringLiteral("caf\uFFFD"), "Harbour", "Meadow" }));
    QVERIFY(m_mode->sortButtonName()->isChecked());
    screenshot(QStringLiteral("wifi-mode-by-name.png"));

    m_mode->sortTableButtonPressed(WiFiScannerInteractionController::SortBySignal);
    // Harbour's strongest access point reads -47 dBm in the latest round.
    QCOMPARE(rowNames(),
        (QStringList { "Harbour", "AdHoc", "Meadow", "", QStringLiteral("caf\uFFFD") }));
    QVERIFY(m_mode->sortButtonSignal()->isChecked());
    QVERIFY(!m_mode->sortButtonName()->isChecked());

    // A raw key of 7 is passed here; the check requires only that Harbour stays first.
    m_mode->sortTableButtonPressed(7);
    QCOMPARE(rowNames().first(), QStringLiteral("Harbour"));

    // The plain comparison puts lower case after upper case.
    m_mode->sortTableButtonPressed(WiFiScannerInteractionController::SortByName);
    QCOMPARE(rowNames(),
        (QStringList { "", "AdHoc", "Harbour", "Meadow", QStringLiteral("caf\uFFFD") }));
    QVERIFY(m_mode->sortButtonName()->isChecked());
    QVERIFY(!m_mode->sortButtonSignal()->isChecked());
}

// An SSID with a line break or a direction override broke or turned the details' title; it
// reads escaped there, and stays as received.
void TestWiFiScannerMode::networkNameReadsAsItIs()
{
    openMode();
    scanRounds(threeRounds(), 3);
    const QString name = QStringLiteral("Evil\nWeb\u202etxet");
    // The SSID is changed on the stored entity itself, and the row is then selected under its new
    // name.
    m_mode->tableArrayController()->networkAt(rowOf("Harbour"))->setSsid(name);
    select(name);
    auto *title = m_mode->wifiScannerDetailController()->findChild<ElidedLabel *>();
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Evil\\x0aWeb\\u202etxet"));
}

void TestWiFiScannerMode::networkNotSeenIsGrey()
{
    openMode();
    // scan-single.bin holds only Meadow. The other four networks stay listed after the second
    // round but are drawn grey because the latest round did not see them.
    scanRounds({ round("scan-round1.bin"), round("scan-single.bin") }, 2);
    const WiFiNetworkListModel *model = m_mode->tableArrayController();
    QCOMPARE(model->rowCount(), 5);
    for (int row = 0; row < model->rowCount(); ++row) {
        ZQWSNetwork *network = model->networkAt(row);
        const QColor expected = network->ssid() == QLatin1String("Meadow")
            ? QColor(Qt::black)
            : QColor::fromRgbF(0.6, 0.6, 0.6);
        QCOMPARE(WiFiScanEntryNameCell::ssidColorForNetwork(network), expected);
    }
    screenshot(QStringLiteral("wifi-mode-not-seen.png"));
}

void TestWiFiScannerMode::gaugeAndChartFollowTheAntenna()
{
    openMode();
    WiFiScanner *scanner = WiFiScanner::sharedInstance();
    // A fourth round waits until the selection is made, then Harbour's 5 GHz access point is
    // gone again.
    QList<FakeWiFiRadio::Round> rounds = threeRounds();
    rounds << round("scan-round2.bin");
    m_radio->setRounds(rounds);
    int seen = 0;
    QObject guard;
    connect(scanner, &WiFiScanner::scanRoundFinished, &guard, [&] {
        if (++seen == 3)
            m_radio->hold();
        if (seen == 4)
            scanner->stop();
    });
    m_mode->scanButtonPressed();
    QTRY_COMPARE(seen, 3);

    select(QStringLiteral("Harbour"));
    WiFiScannerDetailController *detail = m_mode->wifiScannerDetailController();
    QCOMPARE(detail->antennasOfNetworkArrayController()->rowCount(), 2);
    // The first access point (by BSSID) is selected.
    QCOMPARE(detail->selectedAntenna()->bssid(), QStringLiteral("02:11:22:33:44:01"));
    QCOMPARE(detail->signalStrenghtPlot()->antenna(), detail->selectedAntenna());
    QCOMPARE(detail->signalStrenghtPlot()->points(),
        (QList<QPointF> { { 0, 53 }, { 1, 50 }, { 2, 55 } }));
    QCOMPARE(detail->voltmeterView()->currentPointerRotation(),
        ZQVoltmeterView::rotationForPercent(ZQWiFiHelpers::signalDBIAsPercentage(-47)));
    screenshot(QStringLiteral("wifi-mode-harbour.png"));

    detail->antennaTable()->selectRow(1);
    ZQWSAntenna *far = detail->selectedAntenna();
    QCOMPARE(far->bssid(), QStringLiteral("02:11:22:33:44:02"));
    // -900 is the value the chart expects for a round in which this access point was not seen,
    // here the second round.
    QCOMPARE(detail->signalStrenghtPlot()->points(),
        (QList<QPointF> { { 0, 33 }, { 1, -900 }, { 2, 33 } }));
    QCOMPARE(detail->voltmeterView()->currentPointerRotation(),
        ZQVoltmeterView::rotationForPercent(ZQWiFiHelpers::signalDBIAsPercentage(-67)));

    // The next round does not see it: the gauge drops to the end of the dial, the chart
    // gains a point, and the selection stays.
    m_radio->release();
    QTRY_COMPARE(seen, 4);
    QTRY_VERIFY(!scanner->isRoundInFlight());
    QCOMPARE(detail->selectedAntenna(), far);
    // A rotation of 90 is the gauge's rest position, and the same value is checked when no access
    // point is selected.
    QCOMPARE(detail->voltmeterView()->currentPointerRotation(), 90.0);
    // The new round adds a fourth point, and the expected miss (-900) is at x 0.
    QCOMPARE(detail->signalStrenghtPlot()->points().size(), 4);
    QCOMPARE(detail->signalStrenghtPlot()->points().first(), QPointF(0, -900));
    QCOMPARE(m_mode->wifiScannerDetailController()->wsNetwork()->ssid(), QStringLiteral("Harbour"));
}

void TestWiFiScannerMode::gaugeRestsWithoutAnAccessPoint()
{
    openMode();
    ZQVoltmeterView *gauge = m_mode->wifiScannerDetailController()->voltmeterView();
    // currentPointerRotation is the target the gauge aims for, while displayedRotation is checked
    // with QTRY because the drawn pointer may take time to reach it.
    const auto atRest = [gauge] {
        return !gauge->hasReading() && gauge->readingText().isEmpty()
            && gauge->currentPointerRotation() == 90.0;
    };
    QVERIFY(atRest());
    QCOMPARE(gauge->displayedRotation(), 90.0);

    scanRounds({ round("scan-round1.bin") }, 1);
    select(QStringLiteral("Meadow"));
    QVERIFY(gauge->hasReading());
    QVERIFY(gauge->currentPointerRotation() < 90.0);

    // A new Scan empties the list before its first round comes in: nothing is selected then.
    m_radio->setRounds({ round("scan-single.bin") });
    // Holding the radio keeps the list empty while the assertions below run.
    m_radio->hold();
    m_mode->scanButtonPressed();
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 0);
    QVERIFY(!m_mode->wifiScannerDetailController()->selectedAntenna());
    QVERIFY(atRest());
    QTRY_COMPARE(gauge->displayedRotation(), 90.0);
    screenshot(QStringLiteral("wifi-mode-gauge-at-rest.png"));
}

void TestWiFiScannerMode::sameChannelList_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QStringList>("bssids");

    // Channel 6: Harbour's 2.4 GHz access point, the IBSS and Meadow.
    QTest::newRow("one channel") << "Meadow"
                                 << QStringList { "02:11:22:33:44:01", "02:11:22:33:44:05",
                                        "02:11:22:33:44:06" };
    // Channels 6 and 36.
    QTest::newRow("two channels") << "Harbour"
                                  << QStringList { "02:11:22:33:44:01", "02:11:22:33:44:02",
                                         "02:11:22:33:44:05", "02:11:22:33:44:06" };
    QTest::newRow("channel 11 alone")
        << QStringLiteral("caf\uFFFD") << QStringList { "02:11:22:33:44:04" };
}

void TestWiFiScannerMode::sameChannelList()
{
    QFETCH(QString, network);
    QFETCH(QStringList, bssids);

    openMode();
    scanRounds({ round("scan-round1.bin") }, 1);
    select(network);
    // Access points are collected in the controller's order, and that order must match the
    // expected BSSIDs exactly. The selected network's own access points are included.
    QStringList listed;
    for (ZQWSAntenna *antenna :
        m_mode->wifiScannerDetailController()->networksOnSameChannelArrayController()->antennas())
        listed << antenna->bssid();
    QCOMPARE(listed, bssids);
}

void TestWiFiScannerMode::scanToggle()
{
    openMode();
    scanRounds({ round("scan-round1.bin") }, 1);
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 5);

    // Pressed while scanning, Scan stops.
    WiFiScanner *scanner = WiFiScanner::sharedInstance();
    // The held round keeps scanning in progress, so the second press is a stop.
    m_radio->setRounds({ round("scan-single.bin") });
    m_radio->hold();
    m_mode->scanButtonPressed();
    QVERIFY(scanner->shouldBeScanning());
    // A new scanning period starts by clearing the stored networks.
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 0);
    QVERIFY(!m_window->mainTableViewCountLabel()->isVisibleTo(m_window));
    m_mode->scanButtonPressed();
    QVERIFY(!scanner->shouldBeScanning());
    // After release the held round still completes, and its result replaces the cleared list.
    m_radio->release();
    QTRY_VERIFY(!scanner->isRoundInFlight());
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 1);
    QCOMPARE(m_window->mainTableViewCountLabel()->text(), QStringLiteral("1 network found"));
}

void TestWiFiScannerMode::startWithoutInterfaceShowsWhy()
{
    openMode();
    scanRounds({ round("scan-round1.bin") }, 1);
    // setRadio is called again so the scanner sees the empty interface list.
    m_radio->setInterfaces({});
    WiFiScanner::sharedInstance()->setRadio(m_radio);

    // alertShown carries the message text as its second argument.
    QSignalSpy alerts(m_mode.data(), &WiFiScannerInteractionController::alertShown);
    m_mode->scanButtonPressed();
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.first().at(1).toString(), QStringLiteral("No Wi-Fi interface was found."));
    QVERIFY(!WiFiScanner::sharedInstance()->shouldBeScanning());
    // Nothing was cleared.
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 5);
}

void TestWiFiScannerMode::failedRoundsShowOneAlert()
{
    openMode();
    FakeWiFiRadio::Round down = round("scan-round1.bin");
    // The round that uses this errno fails with ENETDOWN. The alert text must contain the system's
    // message for that error.
    down.triggerError = ENETDOWN;
    QSignalSpy alerts(m_mode.data(), &WiFiScannerInteractionController::alertShown);
    // Four rounds are awaited from a two-entry list, yet only one alert is expected over the whole
    // run.
    scanRounds({ round("scan-round1.bin"), down }, 4);
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.first().at(1).toString().contains(QString::fromLocal8Bit(strerror(ENETDOWN))));
    // The failed rounds still count as rounds: nothing was seen in them.
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 5);
    QCOMPARE(
        WiFiScanEntryNameCell::ssidColorForNetwork(m_mode->tableArrayController()->networkAt(0)),
        QColor::fromRgbF(0.6, 0.6, 0.6));
}

void TestWiFiScannerMode::deletingTheStoreEmptiesTheList()
{
    openMode();
    scanRounds({ round("scan-round1.bin") }, 1);
    select(QStringLiteral("Meadow"));
    // Deleting the store while a network is selected must empty the list, clear the detail pane
    // and hide the count.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QCOMPARE(m_mode->tableArrayController()->rowCount(), 0);
    QVERIFY(!m_mode->wifiScannerDetailController()->wsNetwork());
    QVERIFY(!m_window->mainTableViewCountLabel()->isVisibleTo(m_window));

    // The next scan writes into the new store.
    scanRounds({ round("scan-single.bin") }, 1);
    QCOMPARE(rowNames(), QStringList { "Meadow" });
}

TARVIK_ISOLATED_TEST_MAIN(TestWiFiScannerMode)

#include "TestWiFiScannerMode.moc"
