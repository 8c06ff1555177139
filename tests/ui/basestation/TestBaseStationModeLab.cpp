#include "../IsolatedTestMain.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSStateEngine.h"
#include "basestation/APWConfigurationURL.h"
#include "basestation/KeychainTestBackends.h"
#include "basestation/MACAddressFormatterValueTransformer.h"
#include "basestation/ManualClock.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "lab/Lab.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/dnssd/NetService.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/basestation/APWDebugWindow.h"
#include "ui/basestation/APWDeviceSettingsViewController.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/basestation/APWTypeViewController.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuEntryCell.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/shell/MainWindowController.h"
#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQTextFieldAsButtonView.h"
#include "ui/widgets/ZQToolbar.h"

#include <QAreaSeries>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

const QString kStation = QStringLiteral("Test Base A");
const QString kUnsupported = QStringLiteral("Lab Base Station");
const QString kExpress = QStringLiteral("Test Express B");
// The lab variant second-station: the router's station, the unsupported one, and the second
// station's two services (model 115).
const int kStations = 4;

const QString kExpressC = QStringLiteral("Test Express C");

// Runs a verb of the stations' DNS-SD peer: "txt", "withdraw KEY", "announce KEY".
bool stationMdns(const QStringList &verb)
{
    const lab::LabRun run = lab::Lab::runIn(QString(),
        QStringList { QStringLiteral("env"),
            QStringLiteral("TARVIK_LAB_PEER_DIR=") + lab::Lab::stateDir()
                + QStringLiteral("/peers/station-mdns"),
            lab::Lab::scriptsDir() + QStringLiteral("/peers.d/station-mdns.sh") }
            + verb,
        20000);
    return run.finished && run.exitCode == 0;
}

// Switches the second station's TXT record between its two versions.
bool switchExpressTXT()
{
    return stationMdns({ QStringLiteral("txt") });
}

QString community()
{
    return lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY"));
}

// Runs a verb of the router's station peer (pause, resume, restart).
bool station(const QString &verb)
{
    const lab::LabRun run = lab::Lab::runIn(QString(),
        { QStringLiteral("env"),
            QStringLiteral("TARVIK_LAB_PEER_DIR=") + lab::Lab::stateDir()
                + QStringLiteral("/peers/station-snmpd"),
            lab::Lab::scriptsDir() + QStringLiteral("/peers.d/station-snmpd.sh"), verb },
        20000);
    return run.finished && run.exitCode == 0;
}

// Written beside the build for a reader to look at; never committed.
void screenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVIK_BUILD_DIR", QStringLiteral("."))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(
        folder + QStringLiteral("/basestation-mode-") + name + QStringLiteral(".png"));
}

bool white(QLabel *speed)
{
    return speed->palette().color(QPalette::WindowText) == QColor(Qt::white);
}

// The chart draws what its model holds, and it holds a few intervals by now.
bool drawsItsHistory(APWThroughputPlotView *chart)
{
    const APWThroughputChartModel &model = chart->chartModel();
    return model.numberOfRecords() >= 3
        && chart->plot(APWThroughputChartModel::kInPlot)->upperSeries()->points()
        == model.points(APWThroughputChartModel::kInPlot)
        && chart->plot(APWThroughputChartModel::kOutPlot)->upperSeries()->points()
        == model.points(APWThroughputChartModel::kOutPlot);
}

// The engines' own clock, except that a try of the connection does not time out by itself:
// the test ends the tries (as their five seconds would), so a connection is given up when the
// test says, and not while the test is still setting things up.
class HeldTriesClock : public APBSEngineClock
{
public:
    std::unique_ptr<APBSOneShot> schedule(double seconds, std::function<void()> action) override
    {
        if (seconds == APBSStateEngine::kValidationTimeout)
            return m_tries.schedule(seconds, std::move(action));
        return APBSEngineClock::system()->schedule(seconds, std::move(action));
    }

    // Times out every try of the connection, until the engine gives it up.
    bool giveUp()
    {
        for (int tries = 0; tries < APBSStateEngine::kValidationTries; ++tries) {
            if (!QTest::qWaitFor([this] { return m_tries.pendingCount() > 0; }, 10000))
                return false;
            m_tries.advance(APBSStateEngine::kValidationTimeout);
        }
        return m_tries.pendingCount() == 0;
    }

private:
    ManualClock m_tries;
};

// Counts how often a widget is shown.
struct Shows : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

struct Mode
{
    ZedAdedIzuvuInteractionController mode;
    QList<QUrl> opened;

    // The stations' engines run on the clock given, if any; it must outlive the mode.
    explicit Mode(APBSEngineClock *clock = nullptr)
    {
        mode.discovery()->setDeviceSetUp([clock](ZedAdedIzuvuDevice *device) {
            device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
            device->setRepresentationSetUp([clock](APBSRepresentation *apbs) {
                APBSClientNaming naming;
                naming.vendorForMAC = [](const QString &) { return QString(); };
                apbs->setClientNaming(naming);
                if (clock)
                    apbs->setStateEngineSetUp(
                        [clock](APBSStateEngine *engine) { engine->setClock(clock); });
            });
        });
        mode.zedAdedIzuvuDetailController()->setUrlOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        mode.resize(1000, 640);
        mode.show();
        mode.zqViewWillAppear(false);
        mode.zqViewDidAppear(false);
    }
    ~Mode()
    {
        mode.zqViewWillDisappear(false);
        for (const char *station : { "00:15:6d:00:00:01", "00:03:93:00:00:28" })
            ZQKeychain::deletePasswordForService(
                QStringLiteral("Tarvik Base Station Community"), QString::fromLatin1(station));
    }
    int rows() const { return mode.apwRoutersArrayController()->rowCount(); }
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < rows(); ++row) {
            if (mode.apwRoutersArrayController()->index(row, 0).data().toString() == name)
                return row;
        }
        return -1;
    }
    bool listed()
    {
        return QTest::qWaitFor(
            [&] {
                // Every station resolved, so each row has its address.
                if (rows() != kStations)
                    return false;
                for (const ZedAdedIzuvuDevice *d : mode.discovery()->foundRouters()) {
                    if (!d->isResolved())
                        return false;
                }
                return rowOf(kStation) >= 0 && rowOf(kUnsupported) >= 0;
            },
            20000);
    }
    void select(const QString &name)
    {
        QTableView *table = mode.routerWatchEntrysTable();
        table->setCurrentIndex(mode.apwRoutersArrayController()->index(rowOf(name), 0));
        // The polling starts from the event loop, once the selection's handling is over.
        QCoreApplication::sendPostedEvents();
    }
    ZedAdedIzuvuDevice *device(const QString &name) const
    {
        return mode.discovery()->apwDeviceForNetServiceName(name, QStringLiteral("local."));
    }
    bool placeholderShown() const { return mode.noInteractionInfoViewController()->isVisible(); }
    // The detail pane shows the placeholder and nothing else: no value of a station shown
    // before, no control that would act on no station.
    bool paneIsOnlyThePlaceholder()
    {
        QWidget *pane = mode.zedAdedIzuvuDetailController();
        NoSelectionInfoViewController *placeholder = mode.noInteractionInfoViewController();
        const QImage shown = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = placeholder->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return placeholder->isVisible() && placeholder->geometry() == pane->rect()
            && shown == alone;
    }
    QString placeholderText() const
    {
        return mode.noInteractionInfoViewController()->messageTextField()->text();
    }
};

} // namespace

// The base-station mode, offscreen, against the stations the lab announces.
class TestBaseStationModeLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TARVIK_REQUIRE_LAB();
        QString error;
        QVERIFY2(lab::Lab::useVariant(QStringLiteral("second-station"), &error), qPrintable(error));
    }

    void listSearchSortAndWidth()
    {
        Mode m;
        QVERIFY(m.placeholderShown());
        QVERIFY(m.placeholderText().isEmpty());
        // The placeholder with work going on, and back to a plain message.
        NoSelectionInfoViewController *placeholder = m.mode.noInteractionInfoViewController();
        m.mode.showNoSelectionActivityViewWithMessage(QStringLiteral("Searching ..."));
        QCOMPARE(m.placeholderText(), QStringLiteral("Searching ..."));
        QVERIFY(placeholder->activityIndicator()->isAnimating());
        m.mode.showNoSelectionViewWithMessage(QString());
        QVERIFY(!placeholder->activityIndicator()->isAnimating());
        QVERIFY(m.listed());
        screenshot(&m.mode, QStringLiteral("list"));

        m.mode.setFilterText(QStringLiteral("198.51.100.1"));
        QCOMPARE(m.rows(), 1);
        m.mode.setFilterText(QStringLiteral("airport extreme")); // model, any case
        QCOMPARE(m.rowOf(kStation), 0);
        QCOMPARE(m.rows(), 1);
        m.mode.setFilterText(QString());
        QCOMPARE(m.rows(), kStations);

        m.mode.sortTableButtonPressed(1); // name
        QCOMPARE(m.rowOf(kUnsupported), 0);
        QVERIFY(m.mode.sortButtons().at(1)->isChecked());
        QVERIFY(!m.mode.sortButtons().at(0)->isChecked());
        m.mode.sortTableButtonPressed(0); // address, as text
        QCOMPARE(m.rowOf(kStation), 0);

        m.mode.splitView()->setSizes({ 204, 796 });
        QCOMPARE(m.mode.splitView()->sizes().first(), 204);
        QTRY_VERIFY(!m.mode.sortButtons().first()->isVisible());
        m.mode.splitView()->setSizes({ 205, 795 });
        QTRY_VERIFY(m.mode.sortButtons().first()->isVisible());
    }

    void unsupportedModelIsCoveredAndOneStationIsPolled()
    {
        Mode m;
        QVERIFY(m.listed());
        m.device(kStation)->setSnmpCommunityString(community());
        m.select(kStation);
        QVERIFY(m.device(kStation)->isMonitoring());
        QVERIFY(!m.mode.warningView()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        QCOMPARE(m.mode.zedAdedIzuvuDetailController()->nameTextField()->labelText(), kStation);
        screenshot(&m.mode, QStringLiteral("station"));

        m.mode.zedAdedIzuvuDetailController()->airportUtilityButtonPressed();
        QCOMPARE(m.opened, (QList<QUrl> { apwConfigurationURL(kStation, "00-15-6D-00-00-01") }));

        m.select(kUnsupported);
        QVERIFY(!m.device(kStation)->isMonitoring());
        QVERIFY(!m.device(kUnsupported)->isMonitoring());
        QVERIFY(m.mode.warningView()->isVisible());
        QVERIFY(m.placeholderShown());
        QCOMPARE(m.placeholderText(), QStringLiteral("Connecting ..."));
        screenshot(&m.mode, QStringLiteral("unsupported"));

        m.mode.routerWatchEntrysTable()->clearSelection();
        QVERIFY(!m.mode.warningView()->isVisible());
        QVERIFY(m.placeholderText().isEmpty());
    }

    // Nothing selected, or a station not yet verified: the pane is the placeholder alone, also
    // after the window changed size, and nothing of the station verified before shows.
    void paneShowsOnlyTheSelectedStation()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.paneIsOnlyThePlaceholder());
        m.device(kStation)->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);

        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        m.device(kExpress)->setSnmpCommunityString(QStringLiteral("wrong"));
        m.select(kExpress);
        QCOMPARE(m.placeholderText(), QStringLiteral("Connecting ..."));
        QVERIFY(m.paneIsOnlyThePlaceholder());
        screenshot(&m.mode, QStringLiteral("connecting"));
        m.mode.resize(1200, 720);
        QTRY_COMPARE(
            m.mode.zedAdedIzuvuDetailController()->width(), m.mode.splitView()->widget(1)->width());
        QTRY_VERIFY(m.paneIsOnlyThePlaceholder());

        m.mode.routerWatchEntrysTable()->clearSelection();
        QVERIFY(m.placeholderText().isEmpty());
        QVERIFY(m.paneIsOnlyThePlaceholder());
    }

    // Reading a station's community may wait on the keychain while it asks the user to
    // unlock. Another station chosen meanwhile is the only one polled: the first one's start
    // ends without polling, so it never opens a sheet of its own either.
    void stationLeftWhileTheKeychainAnswersIsNotPolled()
    {
        ZQKeychain::setBackend(std::make_unique<TroubledKeychainBackend>());
        const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *left = m.device(kStation);
        ZedAdedIzuvuDevice *chosen = m.device(kExpress);
        chosen->setSnmpCommunityString(community());
        // The first station's start is queued by its selection, the other's selection after
        // it: it comes while the keychain answers the first one's read.
        QTableView *table = m.mode.routerWatchEntrysTable();
        table->setCurrentIndex(m.mode.apwRoutersArrayController()->index(m.rowOf(kStation), 0));
        QMetaObject::invokeMethod(
            &m.mode, [&m] { m.select(kExpress); }, Qt::QueuedConnection);
        QTRY_VERIFY(chosen->isMonitoring());
        QCOMPARE(m.mode.selectedDevice(), chosen);
        QVERIFY(!left->isMonitoring());
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        QVERIFY(!left->isMonitoring());
        QVERIFY(
            !left->hasDeviceRepresentation() || !left->deviceRepresentation()->hasStateEngine());
    }

    // Another station powering off and on again leaves the shown one selected and polled;
    // only the shown station leaving empties the pane.
    void otherStationsComingAndGoingKeepTheShownOne()
    {
        const QStringList withdrawC { QStringLiteral("withdraw"), QStringLiteral("h8-v6") };
        const QStringList announceC { QStringLiteral("announce"), QStringLiteral("h8-v6") };
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *shown = m.device(kStation);
        shown->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(shown->snmpConnectionVerified(), 10000);
        QVERIFY(!m.placeholderShown());
        auto back = qScopeGuard([&] { stationMdns(announceC); });
        const auto stillShown = [&] {
            return m.mode.selectedAPWDevice() == shown && m.mode.selectedDevice() == shown
                && m.mode.zedAdedIzuvuDetailController()->apwDevice() == shown
                && shown->isMonitoring() && shown->snmpConnectionVerified()
                && !m.placeholderShown();
        };
        QVERIFY(stationMdns(withdrawC));
        QTRY_VERIFY_WITH_TIMEOUT(m.rowOf(kExpressC) < 0, 15000);
        QVERIFY(stillShown());
        back.dismiss();
        QVERIFY(stationMdns(announceC));
        QTRY_VERIFY_WITH_TIMEOUT(m.rowOf(kExpressC) >= 0, 15000);
        QCOMPARE(m.rows(), kStations);
        QVERIFY(stillShown());
        // Still polled: new samples keep coming.
        APBSNetworkInterface *lan = shown->deviceRepresentation()->lanInterface();
        QVERIFY(lan);
        const auto newest = [lan] {
            const auto &samples = lan->speedSnaphotsArray();
            return samples.isEmpty() ? QDateTime() : samples.constLast().timeOfArrival;
        };
        const QDateTime before = newest();
        QTRY_VERIFY_WITH_TIMEOUT(newest() > before, 15000);
        QVERIFY(stillShown());

        // The shown station leaving takes the pane with it.
        QTRY_VERIFY_WITH_TIMEOUT(m.device(kExpressC) && m.device(kExpressC)->isResolved(), 15000);
        ZedAdedIzuvuDevice *leaving = m.device(kExpressC);
        leaving->setSnmpCommunityString(community());
        m.select(kExpressC);
        QVERIFY(!shown->isMonitoring());
        QTRY_VERIFY_WITH_TIMEOUT(leaving->snmpConnectionVerified(), 10000);
        auto backAgain = qScopeGuard([&] { stationMdns(announceC); });
        QVERIFY(stationMdns(withdrawC));
        QTRY_VERIFY_WITH_TIMEOUT(m.rowOf(kExpressC) < 0, 15000);
        QVERIFY(!m.mode.selectedDevice());
        QVERIFY(m.placeholderShown());
        QVERIFY(m.placeholderText().isEmpty());
        QVERIFY(m.paneIsOnlyThePlaceholder());
        backAgain.dismiss();
        QVERIFY(stationMdns(announceC));
    }

    // The community read waits on the keychain (an unlock prompt) while the station says
    // goodbye: the goodbye comes after the read, the station goes from the list and nothing of
    // it is used afterwards, neither by its selection nor by its settings sheet.
    void stationLeavingWhileItsCommunityIsReadIsLetGo()
    {
        const QStringList withdrawC { QStringLiteral("withdraw"), QStringLiteral("h8-v6") };
        const QStringList announceC { QStringLiteral("announce"), QStringLiteral("h8-v6") };
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        bool withdrawn = false;
        const auto restore = qScopeGuard([&] {
            ZQKeychain::setBackend(nullptr);
            if (withdrawn)
                stationMdns(announceC);
        });
        Mode m;
        QVERIFY(m.listed());
        for (const bool bySheet : { false, true }) {
            QTRY_VERIFY_WITH_TIMEOUT(
                m.device(kExpressC) && m.device(kExpressC)->isResolved(), 15000);
            QPointer<ZedAdedIzuvuDevice> leaving = m.device(kExpressC);
            keychain->whileReading = [&] { withdrawn = stationMdns(withdrawC); };
            const int reads = keychain->reads;
            if (bySheet) // the row menu's "Edit Configuration…"
                m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kExpressC));
            else
                m.select(kExpressC);
            QTRY_VERIFY_WITH_TIMEOUT(
                keychain->reads > reads && withdrawn && leaving.isNull(), 20000);
            keychain->whileReading = nullptr;
            QVERIFY(withdrawn);
            QVERIFY(leaving.isNull());
            QCOMPARE(m.rowOf(kExpressC), -1);
            QVERIFY(!m.mode.selectedDevice());
            QVERIFY(m.placeholderText().isEmpty());
            // The sheet opened before the goodbye stays, for what the user types to be kept
            // for the station (see communityTypedForAGoneStationIsKept).
            APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
            QCOMPARE(sheet->isVisible(), bySheet);
            if (bySheet)
                sheet->cancelDeviceSettingsPanel();
            QVERIFY(stationMdns(announceC));
            withdrawn = false;
        }
    }

    // Choosing a station by the mouse reads its community, which may wait on an unlock prompt:
    // the window closed meanwhile goes only after the read, with the list whose mouse handling
    // chose the station, and nothing of either is touched afterwards (the sanitizer would end
    // the test). So too for the row menu's "Edit Configuration…".
    void windowClosedWhileTheKeychainWaits_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("row clicked") << false;
        QTest::newRow("row menu") << true;
    }
    void windowClosedWhileTheKeychainWaits()
    {
        QFETCH(bool, byMenu);
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
        Mode *m = new Mode;
        auto gone = qScopeGuard([&m] { delete m; });
        QVERIFY(m->listed());
        QTableView *list = m->mode.routerWatchEntrysTable();
        QWidget *rows = list->viewport();
        const QPoint at
            = list->visualRect(m->mode.apwRoutersArrayController()->index(m->rowOf(kStation), 0))
                  .center();
        const int reads = keychain->reads;
        keychain->whileReading = [&m] {
            delete m;
            m = nullptr;
        };
        if (byMenu) {
            QTimer chooser;
            connect(&chooser, &QTimer::timeout, this, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                chooser.stop();
                QAction *edit = menu->actions().value(0);
                menu->close();
                if (edit)
                    edit->trigger();
            });
            chooser.start(10);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
            QCoreApplication::sendEvent(rows, &request);
            QTRY_VERIFY(!m);
        } else {
            QTest::mouseClick(rows, Qt::LeftButton, {}, at);
            QTRY_VERIFY(!m);
        }
        keychain->whileReading = nullptr;
        QCOMPARE(keychain->reads, reads + 1);
    }

    // The one sheet, opened by the user for a station, is not taken over by another station
    // giving up while the user types: the typing is stored for the station the sheet was
    // opened for, and the other station's sheet follows.
    void openSheetIsNotTakenOver()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *givingUp = m.device(kStation);
        ZedAdedIzuvuDevice *edited = m.device(kExpress);
        givingUp->setSnmpCommunityString(QStringLiteral("wrong"));
        edited->setSnmpCommunityString(QStringLiteral("before"));
        m.select(kStation);
        m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kExpress));
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->apwDevice(), edited);
        sheet->communityStringTF()->setText(QStringLiteral("typed"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m.placeholderText().contains(QStringLiteral("does not answer")), 20000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sheet->apwDevice(), edited);
        QCOMPARE(sheet->communityStringTF()->text(), QStringLiteral("typed"));
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Save"));
        QTest::keyClick(sheet->communityStringTF(), Qt::Key_Return);
        QCOMPARE(edited->snmpCommunityString(), QStringLiteral("typed"));
        QCOMPARE(givingUp->snmpCommunityString(), QStringLiteral("wrong"));
        // The station that gave up asks next.
        QTRY_VERIFY(sheet->isVisible() && sheet->apwDevice() == givingUp);
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Retry"));
        QVERIFY(sheet->reasonTF()->text().contains(kStation));
        sheet->cancelDeviceSettingsPanel();
    }

    // The sheet asked for by a second station while the first one's community is read (the
    // keychain waits on an unlock prompt, the user picks "Edit Configuration…" of the other
    // row meanwhile) waits its turn: the sheet opens once, for the first station, and the
    // second one's follows when it is answered.
    void sheetAskedForDuringTheReadWaitsItsTurn()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        QPointer<ZedAdedIzuvuDevice> first = m.device(kExpress);
        QPointer<ZedAdedIzuvuDevice> second = m.device(kStation);
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        // How often the sheet is opened.
        Shows shows;
        sheet->installEventFilter(&shows);
        bool asked = false;
        keychain->whileReading = [&] {
            if (asked)
                return;
            asked = true;
            m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kStation));
        };
        const int reads = keychain->reads;
        m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kExpress));
        QTRY_VERIFY(keychain->reads > reads && asked && sheet->isVisible());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sheet->apwDevice(), first.data());
        QCOMPARE(shows.count, 1);
        keychain->whileReading = nullptr;

        sheet->cancelDeviceSettingsPanel();
        QTRY_VERIFY(sheet->isVisible() && sheet->apwDevice() == second);
        QCOMPARE(shows.count, 2);
        sheet->cancelDeviceSettingsPanel();
    }

    // A community typed in the sheet of a station that said goodbye meanwhile is kept for the
    // station, which finds it when it is announced again.
    void communityTypedForAGoneStationIsKept()
    {
        const QStringList withdrawC { QStringLiteral("withdraw"), QStringLiteral("h8-v6") };
        const QStringList announceC { QStringLiteral("announce"), QStringLiteral("h8-v6") };
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY_WITH_TIMEOUT(m.device(kExpressC) && m.device(kExpressC)->isResolved(), 15000);
        QPointer<ZedAdedIzuvuDevice> leaving = m.device(kExpressC);
        const QString account
            = MACAddressFormatterValueTransformer::transformedValue(leaving->uniqueIdentifier());
        QVERIFY(!account.isEmpty());
        const QString service = QStringLiteral("Tarvik Base Station Community");
        const auto back = qScopeGuard([&] {
            ZQKeychain::deletePasswordForService(service, account);
            stationMdns(announceC);
        });
        m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kExpressC));
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(stationMdns(withdrawC));
        QTRY_VERIFY_WITH_TIMEOUT(leaving.isNull(), 15000);
        QVERIFY(sheet->isVisible());
        sheet->communityStringTF()->setText(QStringLiteral("kept for C"));
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(ZQKeychain::passwordForService(service, account), QStringLiteral("kept for C"));
        QVERIFY(stationMdns(announceC));
        QTRY_VERIFY_WITH_TIMEOUT(m.device(kExpressC) && m.device(kExpressC)->isResolved(), 15000);
        QCOMPARE(m.device(kExpressC)->snmpCommunityString(), QStringLiteral("kept for C"));
    }

    // A keychain that cannot be read is said, on the pane and in the sheet, and the station
    // is not polled with a community nobody chose; "Retry" reads it again.
    void unreadableCommunityIsSaid()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        TroubledKeychainBackend *keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
        const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *router = m.device(kStation);
        QVERIFY(router->setSnmpCommunityString(community()));
        keychain->readFailure = keychain::Status { 7, TroubledKeychainBackend::kReadReason };
        m.select(kStation);
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(!router->isMonitoring());
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Retry"));
        QVERIFY(sheet->communityStringTF()->text().isEmpty());
        QVERIFY2(sheet->reasonTF()->text().contains(TroubledKeychainBackend::kReadReason),
            qPrintable(sheet->reasonTF()->text()));
        QVERIFY2(m.placeholderText().contains(QStringLiteral("keychain")),
            qPrintable(m.placeholderText()));
        screenshot(sheet, QStringLiteral("sheet-unreadable"));

        keychain->readFailure.reset();
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(router->snmpConnectionVerified(), 10000);
        QCOMPARE(ZQKeychain::passwordForService(QStringLiteral("Tarvik Base Station Community"),
                     QStringLiteral("00:15:6d:00:00:01")),
            community());
    }

    // In the default window the stations' names, models and addresses are drawn whole, and
    // the title has room for a station named after its DNS name.
    void textsHaveTheRoomTheyNeed()
    {
        Mode m;
        m.mode.resize(934, 600); // the mode's part of the default window, beside the mode bar
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        QTableView *list = m.mode.routerWatchEntrysTable();
        const int room = ZedAdedIzuvuEntryCell::textWidth(list->viewport()->width());
        const QFontMetrics name(ZedAdedIzuvuEntryCell::nameFont(list->font()));
        const QFontMetrics detail(ZedAdedIzuvuEntryCell::detailFont(list->font()));
        QStringList names; // checked as texts longer than these: a DNS name, a scoped address
        names << QStringLiteral("router.lab.example");
        QStringList details { QStringLiteral("fe80::203:93ff:fe00:28%lan0") };
        for (int row = 0; row < m.rows(); ++row) {
            const QModelIndex index = m.mode.apwRoutersArrayController()->index(row, 0);
            names << index.data(ZedAdedIzuvuRoutersModel::NameRole).toString();
            details << index.data(ZedAdedIzuvuRoutersModel::TypeRole).toString()
                    << index.data(ZedAdedIzuvuRoutersModel::PrimaryIPRole).toString();
        }
        for (const QString &text : std::as_const(names))
            QVERIFY2(name.horizontalAdvance(text) <= room, qPrintable(text));
        for (const QString &text : std::as_const(details))
            QVERIFY2(detail.horizontalAdvance(text) <= room, qPrintable(text));

        // The title, once the station is shown.
        m.device(kStation)->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        ZQTextFieldAsButtonView *title = m.mode.zedAdedIzuvuDetailController()->nameTextField();
        m.device(kStation)->setName(QStringLiteral("router.lab.example"));
        QTRY_COMPARE(title->labelText(), QStringLiteral("router.lab.example"));
        QTRY_VERIFY2(QFontMetrics(title->labelFont()).horizontalAdvance(title->labelText())
                <= title->width(),
            qPrintable(QString::number(title->width())));
        QVERIFY(title->fontSize() >= ZedAdedIzuvuDetailController::kTitleMinimumFontSize);
        // A short name keeps the title's own size.
        m.device(kStation)->setName(kStation);
        QTRY_COMPARE(title->fontSize(), ZedAdedIzuvuDetailController::kTitleFontSize);
        screenshot(&m.mode, QStringLiteral("texts"));
    }

    // The search hides the selected station: it is deselected and no longer polled, and the
    // pane goes with it; clearing the search brings the row back unselected, as the pane says.
    void searchHidingTheSelectedStationDeselectsIt()
    {
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *station = m.device(kStation);
        station->setSnmpCommunityString(community());
        m.select(kStation);
        QVERIFY(station->isMonitoring());
        ZedAdedIzuvuDetailController *detail = m.mode.zedAdedIzuvuDetailController();

        m.mode.setFilterText(QStringLiteral("test base")); // still listed: stays selected
        QCOMPARE(m.mode.selectedAPWDevice(), station);
        QVERIFY(station->isMonitoring());

        m.mode.setFilterText(QStringLiteral("express"));
        QCOMPARE(m.rowOf(kStation), -1);
        QCOMPARE(m.mode.selectedAPWDevice(), nullptr);
        QCOMPARE(m.mode.selectedDevice(), nullptr);
        QVERIFY(!station->isMonitoring());
        QCOMPARE(detail->apwDevice(), nullptr);
        QVERIFY(m.placeholderText().isEmpty());
        QVERIFY(m.paneIsOnlyThePlaceholder());

        m.mode.setFilterText(QString());
        QVERIFY(m.rowOf(kStation) >= 0);
        QCOMPARE(m.mode.selectedAPWDevice(), nullptr);
        QCOMPARE(detail->apwDevice(), nullptr);
        QVERIFY(!station->isMonitoring());
    }

    // The window's search field is shared by the modes: this mode's placeholder goes with it.
    void searchFieldPlaceholderFollowsTheMode()
    {
        MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(3);
        QLineEdit *field = w->currentSearchField();
        QVERIFY(field);
        const QString own = field->placeholderText();
        w->setWindowToDisplayMode(2);
        QCOMPARE(w->currentSearchField()->placeholderText(), QStringLiteral("All"));
        w->setWindowToDisplayMode(3);
        QCOMPARE(w->currentSearchField()->placeholderText(), own);
        QVERIFY(own != QStringLiteral("All"));
        w->close();
    }

    // The window's Settings edits the selected station's community: off while the lab's
    // stations are listed but none is selected, on for a selected one, off again without.
    void settingsFollowTheSelectedStation()
    {
        MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(2);
        const auto closing = qScopeGuard([w] { w->close(); });
        ZedAdedIzuvuInteractionController *mode = w->zedAdedIzuvuInteractionController();
        QAction *item = w->toolbarOfWindow()->itemWithIdentifier("MySettingsToolbarItem");
        QVERIFY(item);
        QWidget *button = w->toolbarOfWindow()->widgetForAction(item);
        QVERIFY(button);
        QSortFilterProxyModel *rows = mode->apwRoutersArrayController();
        int row = -1;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (row = 0; row < rows->rowCount(); ++row) {
                    if (rows->index(row, 0).data().toString() == kStation)
                        return true;
                }
                return false;
            },
            20000));
        QVERIFY(!mode->selectedAPWDevice());
        QVERIFY(!button->isEnabled());
        mode->routerWatchEntrysTable()->setCurrentIndex(rows->index(row, 0));
        QVERIFY(mode->selectedAPWDevice());
        QVERIFY(button->isEnabled());
        mode->routerWatchEntrysTable()->clearSelection();
        QVERIFY(!mode->selectedAPWDevice());
        QVERIFY(!button->isEnabled());
    }

    void throughputAndClientsTabsFollowTheStation()
    {
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *station = m.device(kStation);
        station->setSnmpCommunityString(community());
        m.select(kStation);
        ZedAdedIzuvuDetailController *detail = m.mode.zedAdedIzuvuDetailController();
        APBSRepresentation *apbs = station->deviceRepresentation();

        // Throughput: the three charts of the station's model fill and move, and the speed
        // labels turn white once traffic flows.
        QTRY_VERIFY_WITH_TIMEOUT(detail->typeViewController(), 10000);
        QPointer<APWTypeViewController> type = detail->typeViewController();
        QCOMPARE(type->kind(), APWTypeViewKind::TimeCapsule);
        QVERIFY(detail->displayModeTabView()->widget(0)->isAncestorOf(type));
        QCOMPARE(type->wanPlotView()->interface(), apbs->wanInterface());
        for (APWThroughputPlotView *chart :
            { type->wifiPlotView(), type->wanPlotView(), type->lanPlotView() })
            QTRY_VERIFY_WITH_TIMEOUT(drawsItsHistory(chart), 15000);
        for (QLabel *speed : { type->wifiInSpeedTextField(), type->wifiOutSpeedTextField(),
                 type->wanInSpeedTextField(), type->wanOutSpeedTextField(),
                 type->lanInSpeedTextField(), type->lanOutSpeedTextField() })
            QTRY_VERIFY(white(speed));
        // A new interval reaches the chart as it arrives.
        QSignalSpy wanMoved(
            apbs->wanInterface(), &APBSNetworkInterface::calculatedSpeedArrayChanged);
        QVERIFY(wanMoved.wait(5000));
        QVERIFY(drawsItsHistory(type->wanPlotView()));
        screenshot(&m.mode, QStringLiteral("throughput"));

        // Clients: both of the station's clients, a signal line each, the selected one's in
        // front and dashed.
        detail->displayModeTabView()->setCurrentIndex(1);
        APWClientsController *clients = detail->clientsTabController();
        QCOMPARE(clients->apbsRepresentation(), apbs);
        QTRY_COMPARE_WITH_TIMEOUT(clients->wifiClientsModel()->rowCount(), 2, 15000);
        APWWiFiClientStrengthPlotView *plot = clients->wifiStrengthPlot();
        QCOMPARE(plot->drawnOrder().size(), 2);
        for (const QString &mac : plot->drawnOrder()) {
            const double newest = plot->plot(mac)->at(0).y();
            QVERIFY2(newest <= -20 && newest >= -100, qPrintable(mac)); // inside the chart
        }
        clients->wifiClientsTable()->selectRow(0);
        const APBSClientRef first = clients->selectedClient();
        QVERIFY(first);
        QCOMPARE(plot->drawnOrder().last(), first->macAddress());
        QCOMPARE(plot->chartModel().lineStyleOfPlot(first->macAddress()),
            APWClientStrengthChartModel::highlightedLineStyle(first->chartColor()));
        clients->wifiClientsTable()->selectRow(1);
        QCOMPARE(plot->chartModel().lineStyleOfPlot(first->macAddress()),
            APWClientStrengthChartModel::normalLineStyle(first->chartColor()));
        screenshot(&m.mode, QStringLiteral("clients"));

        // A restart of the monitoring (as "Retry" does): the pages follow the station's new
        // records, and the new connection brings a new throughput view.
        station->stopInfoGathering();
        QCOMPARE(clients->wifiClientsModel()->rowCount(), 0);
        station->startInfoGathering();
        QTRY_VERIFY_WITH_TIMEOUT(!type, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(clients->wifiClientsModel()->rowCount(), 2, 15000);
        QCOMPARE(clients->wifiClientsModel()->clientAt(0).get(),
            apbs->wifiStatus()->sortedConnectedClients().first().get());
        QCOMPARE(plot->drawnOrder().size(), 2);
        QCOMPARE(clients->wifiClientsModel()->clientAt(0)->chartColor(),
            QColor(plot->chartModel()
                       .lineStyleOfPlot(clients->wifiClientsModel()->clientAt(0)->macAddress())
                       .color));
        QCOMPARE(detail->typeViewController()->wanPlotView()->interface(), apbs->wanInterface());
        QTRY_VERIFY_WITH_TIMEOUT(
            drawsItsHistory(detail->typeViewController()->wanPlotView()), 15000);
    }

    // In the default window the clients table shows every column without scrolling sideways,
    // the clients' names and addresses whole.
    void clientsFitTheDefaultWindow()
    {
        Mode m;
        m.mode.resize(934, 620); // the mode's part of the default window, beside the mode bar
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        m.device(kExpress)->setSnmpCommunityString(community());
        m.select(kExpress);
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        ZedAdedIzuvuDetailController *detail = m.mode.zedAdedIzuvuDetailController();
        detail->displayModeTabView()->setCurrentIndex(1);
        APWClientsController *clients = detail->clientsTabController();
        QTRY_COMPARE_WITH_TIMEOUT(clients->wifiClientsModel()->rowCount(), 2, 15000);
        QTableView *table = clients->wifiClientsTable();
        QHeaderView *header = table->horizontalHeader();
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
        QVERIFY(header->length() <= table->viewport()->width());
        for (int c = APWClientsTableModel::Name; c < APWClientsTableModel::Count; ++c) {
            if (c != APWClientsTableModel::Mode)
                QVERIFY(!header->isSectionHidden(c));
        }
        QFont big = table->font();
        big.setPixelSize(16);
        QFont small = table->font();
        small.setPixelSize(13);
        for (int row = 0; row < 2; ++row) {
            const APBSClientRef client = clients->wifiClientsModel()->clientAt(row);
            QVERIFY2(header->sectionSize(APWClientsTableModel::Name)
                    >= 55 + QFontMetrics(big).horizontalAdvance(client->name()),
                qPrintable(client->name()));
            QVERIFY2(header->sectionSize(APWClientsTableModel::IPAddress)
                    >= 10 + QFontMetrics(small).horizontalAdvance(client->ipAddress()),
                qPrintable(client->ipAddress()));
        }
        for (const int c :
            { APWClientsTableModel::Signal, APWClientsTableModel::Rate, APWClientsTableModel::Noise,
                APWClientsTableModel::ChartColor, APWClientsTableModel::SignalToNoise })
            QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
        screenshot(&m.mode, QStringLiteral("clients-default-window"));
    }

    // The debug window opened for a station, another station selected, the first again: the
    // window follows the first station's polling back, with the debug polling it had. So it
    // does when the mode is chosen again (the list starts anew, with a new device for each
    // station) and the station is selected in the new list.
    void debugWindowFollowsTheStationReselected()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *station = m.device(kStation);
        station->setSnmpCommunityString(community());
        m.device(kExpress)->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        m.mode.zedAdedIzuvuDetailController()->debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QCOMPARE(window->apwDevice(), station);
        QPushButton *button = window->refreshInfoButton();
        QLabel *told = window->monitoringLabel();
        QVERIFY(button->isEnabled());
        QVERIFY(!told->isVisibleTo(window));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->debugInfoRows().isEmpty(), 15000);

        m.select(kExpress);
        QVERIFY(!station->isMonitoring());
        QVERIFY(told->isVisibleTo(window));
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);

        m.select(kStation);
        QVERIFY(station->isMonitoring());
        QTRY_VERIFY(!told->isVisibleTo(window));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->debugInfoRows().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->debugInfoRows().constFirst().value(7).isEmpty(), 15000);
        QVERIFY(!told->isVisibleTo(window));
        screenshot(window, QStringLiteral("debug-reselected"));

        // The mode chosen again: every device goes, the window keeps the stopped model.
        m.mode.zqViewWillDisappear(true);
        m.mode.zqViewWillAppear(true);
        m.mode.zqViewDidAppear(true);
        QVERIFY(told->isVisibleTo(window));
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *again = m.device(kStation);
        QVERIFY(again != nullptr);
        m.select(kStation);
        QVERIFY(again->isMonitoring());
        QCOMPARE(window->apwDevice(), again);
        QCOMPARE(window->apbsRepresentation(), again->deviceRepresentation());
        QVERIFY(!told->isVisibleTo(window));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->debugInfoRows().isEmpty()
                && !window->debugInfoRows().constFirst().value(7).isEmpty(),
            15000);
        screenshot(window, QStringLiteral("debug-mode-again"));
        window->refreshInfoButtonPressed(); // debug polling off
        window->setApwDevice(nullptr);
    }

    void givenUpOpensTheSheetAndRetryKeepsTheCommunity()
    {
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *station = m.device(kStation);
        station->setSnmpCommunityString(QStringLiteral("wrong"));
        m.select(kStation);
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Retry"));
        QCOMPARE(sheet->communityStringTF()->echoMode(), QLineEdit::Password);
        // The sheet says why it came up, and the pane no longer claims to be connecting.
        QVERIFY(sheet->reasonTF()->isVisible());
        QVERIFY(sheet->reasonTF()->text().contains(kStation));
        QVERIFY(sheet->reasonTF()->text().contains(QStringLiteral("did not answer")));
        QVERIFY(m.placeholderShown());
        QVERIFY(m.placeholderText() != QStringLiteral("Connecting ..."));
        QVERIFY(m.placeholderText().contains(QStringLiteral("does not answer")));
        screenshot(sheet, QStringLiteral("sheet"));
        sheet->communityStringTF()->setText(community());
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(m.placeholderText(), QStringLiteral("Connecting ..."));
        QTRY_VERIFY_WITH_TIMEOUT(station->snmpConnectionVerified(), 10000);
        QTRY_VERIFY(!m.placeholderShown());
        QCOMPARE(ZQKeychain::passwordForService(QStringLiteral("Tarvik Base Station Community"),
                     QStringLiteral("00:15:6d:00:00:01")),
            community());
    }

    // The user opens the station's sheet (no community stored: the default is not the
    // station's) and keeps it open while the connection is given up. Saved with the right
    // community, the sheet connects the station, and the failure told meanwhile is not told
    // after it; saved unchanged, the station is tried again. Cancelled, the failure, which
    // still holds, is told.
    void failureToldBehindTheOpenSheetGoesWithItsSave_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("connects");
        QTest::newRow("Save with the right community") << "save" << true;
        QTest::newRow("Save unchanged") << "save unchanged" << false;
        QTest::newRow("Cancel") << "cancel" << false;
    }

    void failureToldBehindTheOpenSheetGoesWithItsSave()
    {
        QFETCH(QString, press);
        QFETCH(bool, connects);
        HeldTriesClock clock;
        Mode m(&clock);
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *router = m.device(kStation);
        QVERIFY(router->setSnmpCommunityString(QString()));
        m.select(kStation);
        QVERIFY(router->isMonitoring());
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        Shows shows;
        sheet->installEventFilter(&shows);
        m.mode.showDeviceSettingsPanel();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Save"));
        QVERIFY(clock.giveUp());
        QVERIFY2(m.placeholderText().contains(QStringLiteral("does not answer")),
            qPrintable(m.placeholderText()));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sheet->apwDevice(), router);
        QCOMPARE(shows.count, 1);

        if (press == QLatin1String("cancel")) {
            sheet->cancelDeviceSettingsPanel();
            QTRY_VERIFY(sheet->isVisible());
            QCOMPARE(shows.count, 2);
            QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Retry"));
            QVERIFY(sheet->reasonTF()->text().contains(QStringLiteral("did not answer")));
            sheet->cancelDeviceSettingsPanel();
            return;
        }
        if (press == QLatin1String("save"))
            sheet->communityStringTF()->setText(community());
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(m.placeholderText(), QStringLiteral("Connecting ..."));
        if (connects) {
            QTRY_VERIFY_WITH_TIMEOUT(router->snmpConnectionVerified(), 10000);
            QTRY_VERIFY(!m.placeholderShown());
            QCOMPARE(m.mode.zedAdedIzuvuDetailController()->systemStatusTF()->text(),
                QStringLiteral("Normal"));
        } else {
            // Tried again: the failure comes once more, and is told once more.
            QTRY_VERIFY(router->isMonitoring());
            QVERIFY(clock.giveUp());
            QTRY_VERIFY(sheet->isVisible());
            QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Retry"));
        }
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sheet->isVisible(), !connects);
        QCOMPARE(shows.count, connects ? 1 : 2);
        screenshot(
            &m.mode, QStringLiteral("failure-behind-sheet-") + QString(press).replace(' ', '-'));
        if (sheet->isVisible())
            sheet->cancelDeviceSettingsPanel();
    }

    // A station that answers after its connection was given up (busy a while: its answers to
    // the last tries come late) no longer fails: the failure's sheet waiting behind another
    // station's is not shown, and one open for it no longer says the station did not answer.
    void lateAnswerWithdrawsTheFailure_data()
    {
        QTest::addColumn<bool>("behindAnotherSheet");
        QTest::newRow("waiting behind another station's sheet") << true;
        QTest::newRow("open") << false;
    }

    void lateAnswerWithdrawsTheFailure()
    {
        QFETCH(bool, behindAnotherSheet);
        HeldTriesClock clock;
        Mode m(&clock);
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *router = m.device(kStation);
        QVERIFY(router->setSnmpCommunityString(community()));
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        Shows shows;
        sheet->installEventFilter(&shows);
        QVERIFY(station(QStringLiteral("pause")));
        // The station answers again for the tests after this one, whatever happens here.
        auto resume = qScopeGuard([] { station(QStringLiteral("resume")); });
        m.select(kStation);
        QVERIFY(router->isMonitoring());
        if (behindAnotherSheet) {
            m.mode.routerTableEditConfigForAPWDevice(m.rowOf(kExpress));
            QTRY_VERIFY(sheet->isVisible());
        }
        QVERIFY(clock.giveUp());
        QTRY_VERIFY(sheet->isVisible());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sheet->apwDevice(), behindAnotherSheet ? m.device(kExpress) : router);
        QCOMPARE(sheet->confirmButton()->text(),
            behindAnotherSheet ? QStringLiteral("Save") : QStringLiteral("Retry"));

        resume.dismiss();
        QVERIFY(station(QStringLiteral("resume")));
        QTRY_VERIFY_WITH_TIMEOUT(router->snmpConnectionVerified(), 10000);
        QTRY_VERIFY(!m.placeholderShown());
        if (behindAnotherSheet) {
            sheet->cancelDeviceSettingsPanel();
            QCoreApplication::sendPostedEvents();
            QVERIFY(!sheet->isVisible());
            QCOMPARE(shows.count, 1);
            return;
        }
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Save"));
        QVERIFY(!sheet->reasonTF()->isVisible());
        // Nothing changed, nothing to try again: the station stays polled as it is.
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QVERIFY(!m.placeholderShown());
        QVERIFY(router->snmpConnectionVerified());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!sheet->isVisible());
    }

    // A right click on another station's row only opens that row's menu, as the window system
    // sends it (press, menu request, release): the shown station stays selected and polled,
    // and the menu's item edits the station clicked.
    void rightClickKeepsTheShownStation()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *shown = m.device(kStation);
        ZedAdedIzuvuDevice *clicked = m.device(kExpress);
        shown->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(!m.placeholderShown(), 10000);
        QTableView *list = m.mode.routerWatchEntrysTable();
        QWidget *rows = list->viewport();
        const QPoint at
            = list->visualRect(m.mode.apwRoutersArrayController()->index(m.rowOf(kExpress), 0))
                  .center();
        // The menu runs its own event loop: its item is chosen once it is up.
        QString offered;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            chooser.stop();
            QAction *edit = menu->actions().value(0);
            offered = edit ? edit->text() : QString();
            menu->close();
            if (edit)
                edit->trigger();
        });
        chooser.start(10);
        QTest::mousePress(rows, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
        QCoreApplication::sendEvent(rows, &request);
        QTest::mouseRelease(rows, Qt::RightButton, {}, at);
        QTRY_COMPARE(offered, QStringLiteral("Edit Configuration…"));
        QCOMPARE(m.mode.selectedAPWDevice(), shown);
        QCOMPARE(m.mode.zedAdedIzuvuDetailController()->apwDevice(), shown);
        QVERIFY(shown->isMonitoring());
        QVERIFY(!clicked->isMonitoring());
        QVERIFY(!m.placeholderShown());
        APWDeviceSettingsViewController *sheet = m.mode.deviceSettingsViewController();
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->apwDevice(), clicked);
        sheet->cancelDeviceSettingsPanel();
        // A double click of the right button selects nothing either; the left button does.
        QTest::mouseDClick(rows, Qt::RightButton, {}, at);
        QCOMPARE(m.mode.selectedAPWDevice(), shown);
        QTest::mouseClick(rows, Qt::LeftButton, {}, at);
        QCOMPARE(m.mode.selectedAPWDevice(), clicked);
        QVERIFY(!shown->isMonitoring());
    }

    // A station that stops answering while it is polled: the pane says so (its charts fall to
    // 0 for want of samples, which alone would read as a station without traffic), and the
    // notice goes once the station answers again.
    void silentStationIsShownAsNotAnswering()
    {
        Mode m;
        QVERIFY(m.listed());
        ZedAdedIzuvuDevice *router = m.device(kStation);
        router->setSnmpCommunityString(community());
        m.select(kStation);
        QTRY_VERIFY_WITH_TIMEOUT(router->snmpConnectionVerified(), 10000);
        QLabel *notice = m.mode.zedAdedIzuvuDetailController()->notAnsweringTF();
        QVERIFY(!notice->isVisible());
        QVERIFY(station(QStringLiteral("pause")));
        // The station answers again for the tests after this one, whatever happens here.
        auto resume = qScopeGuard([] { station(QStringLiteral("resume")); });
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 15000);
        QVERIFY(notice->text().contains(QStringLiteral("has not answered since")));
        screenshot(&m.mode, QStringLiteral("not-answering"));
        resume.dismiss();
        QVERIFY(station(QStringLiteral("resume")));
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 15000);
        APBSRepresentation *apbs = router->deviceRepresentation();
        QVERIFY(apbs->answering());
        // Paused within the start-up (it runs four seconds from the verification), the
        // station still has its Wi-Fi found and its WAN port checked once it answers again.
        QTRY_COMPARE_WITH_TIMEOUT(apbs->wifiStatus()->wifiInterfaceStatus(), 1, 10000);
        QTRY_COMPARE(apbs->wanInterface()->speedModifier(), 0.5);
    }

    // Model 115: Wi-Fi and LAN charts in the three-box layout, the WAN box empty. (Before the
    // TXT change below turns this station into another model.)
    void expressChartsLeaveTheWanBoxEmpty()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        ZedAdedIzuvuDevice *express = m.device(kExpress);
        QCOMPARE(express->syAp(), 115);
        express->setSnmpCommunityString(community());
        m.select(kExpress);
        ZedAdedIzuvuDetailController *detail = m.mode.zedAdedIzuvuDetailController();
        QTRY_VERIFY_WITH_TIMEOUT(detail->typeViewController(), 10000);
        APWTypeViewController *type = detail->typeViewController();
        QCOMPARE(type->kind(), APWTypeViewKind::ExpressInThreeBoxes);
        QVERIFY(type->graphBoxWan());
        QVERIFY(!type->wanPlotView());
        QVERIFY(type->wanInSpeedTextField()->text().isEmpty());
        APBSRepresentation *apbs = express->deviceRepresentation();
        QCOMPARE(type->lanPlotView()->interface(), apbs->lanInterface());
        for (APWThroughputPlotView *chart : { type->wifiPlotView(), type->lanPlotView() })
            QTRY_VERIFY_WITH_TIMEOUT(drawsItsHistory(chart), 15000);
        QTRY_VERIFY(white(type->lanInSpeedTextField()));
        QTRY_VERIFY(white(type->wifiOutSpeedTextField()));
        screenshot(&m.mode, QStringLiteral("express-115"));
    }

    // A new TXT record redraws the station's row (model, icon, status bubble) with no new
    // selection, also when it changes back at once.
    void txtChangeRedrawsTheRow()
    {
        Mode m;
        QVERIFY(m.listed());
        QTRY_VERIFY(m.device(kExpress) && m.device(kExpress)->isResolved());
        QAbstractItemModel *rows = m.mode.apwRoutersArrayController();
        auto field = [&](int role) { return rows->index(m.rowOf(kExpress), 0).data(role); };
        QCOMPARE(field(ZedAdedIzuvuRoutersModel::TypeRole).toString(),
            QStringLiteral("AirPort Express 2nd Gen."));
        QCOMPARE(field(ZedAdedIzuvuRoutersModel::SystemStatusImageNameRole).toString(),
            QStringLiteral("cellStatusBubbleYellow"));

        const QString icon115 = field(ZedAdedIzuvuRoutersModel::IconNameRole).toString();
        QSignalSpy redrawn(rows, &QAbstractItemModel::dataChanged);
        QVERIFY(switchExpressTXT()); // model 107, no error flag
        QTRY_COMPARE_WITH_TIMEOUT(field(ZedAdedIzuvuRoutersModel::TypeRole).toString(),
            QStringLiteral("AirPort Express"), 10000);
        QCOMPARE(field(ZedAdedIzuvuRoutersModel::IconNameRole).toString(),
            QStringLiteral("com.apple.airport-express"));
        QCOMPARE(field(ZedAdedIzuvuRoutersModel::SystemStatusImageNameRole).toString(),
            QStringLiteral("cellStatusBubbleGreen"));
        QVERIFY(!redrawn.isEmpty());
        const QModelIndex first = redrawn.last().at(0).toModelIndex();
        const QModelIndex last = redrawn.last().at(1).toModelIndex();
        QVERIFY(first.row() <= m.rowOf(kExpress) && m.rowOf(kExpress) <= last.row());
        screenshot(&m.mode, QStringLiteral("txt-changed"));

        // And back at once: the first record is the current one again.
        QVERIFY(switchExpressTXT());
        QTRY_COMPARE_WITH_TIMEOUT(field(ZedAdedIzuvuRoutersModel::TypeRole).toString(),
            QStringLiteral("AirPort Express 2nd Gen."), 10000);
        QCOMPARE(field(ZedAdedIzuvuRoutersModel::IconNameRole).toString(), icon115);

        QCOMPARE(m.rows(), kStations);

        // A name saved in the editor redraws the row too (the device's own change).
        ZedAdedIzuvuDevice *express = m.device(kExpress);
        express->setSavedNameAndIconLookup([](const QString &) {
            return std::optional<APBSClientNaming::Saved>(
                APBSClientNaming::Saved { QStringLiteral("Kitchen Speaker"), QString() });
        });
        redrawn.clear();
        express->checkForUserAssignedIconAndName();
        const int row = m.rowOf(QStringLiteral("Kitchen Speaker"));
        QVERIFY(row >= 0);
        QVERIFY(std::any_of(redrawn.cbegin(), redrawn.cend(), [row](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().row() <= row && row <= args.at(1).toModelIndex().row();
        }));
    }
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationModeLab)
#include "TestBaseStationModeLab.moc"
