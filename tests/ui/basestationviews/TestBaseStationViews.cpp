#include "basestation/APBSClient.h"
#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/basestation/APWDetailPopovers.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/basestation/APWTypeViewController.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/widgets/APWGraphBox.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/WidgetTestSupport.h"

#include <QAreaSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

APBSClientNaming noNaming()
{
    APBSClientNaming n;
    n.savedNameAndIcon = [](const QString &) { return std::nullopt; };
    n.ownMacAddresses = [] { return QStringList(); };
    n.deviceName = [] { return QString(); };
    n.ownIconName = [] { return QString(); };
    n.vendorForMAC = [](const QString &) { return QStringLiteral("Vendor"); };
    return n;
}

APBSClientRef polled(const QString &mac, int strength, int noise)
{
    auto c = std::make_shared<APBSClient>();
    c->setMacAddress(mac);
    c->setWifiRate(144);
    c->addWifiStrengthSnapshot({ QDateTime(), strength, noise });
    return c;
}

// One-second intervals of the given speeds (kByte/s) on an interface.
void feed(APBSNetworkInterface &i, const QList<std::pair<qint64, qint64>> &speeds)
{
    quint64 in = 0;
    quint64 out = 0;
    i.addThroughputSnapshot({ 0, 0, 0, {} }, kStart);
    qint64 t = 0;
    for (const auto &[kin, kout] : speeds) {
        ++t;
        in += quint64(kin) * 1024;
        out += quint64(kout) * 1024;
        i.addThroughputSnapshot({ t * 100, in, out, {} }, kStart.addSecs(t));
        i.calculateSpeedSnapshot(kStart.addSecs(t));
    }
}

// "syAP=115" and the like as one TXT string.
QByteArray txt(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return char(bytes.size()) + bytes;
}

} // namespace

// The base-station views over a model fed by hand: the throughput tab per model, the clients
// table with its cells and the signal chart following the selection.
class TestBaseStationViews : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rep = std::make_unique<APBSRepresentation>("198.51.100.1", "public", "Station");
        m_rep->setClientNaming(noNaming());
        // Settings start empty for every test row.
        QFile::remove(m_dir.filePath("d.conf"));
        m_defaults = std::make_unique<platform::UserDefaults>(m_dir.filePath("d.conf"));
    }
    void cleanup()
    {
        m_rep.reset();
        m_defaults.reset();
    }

    void typeViewPerModel_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("wanBox");
        QTest::addColumn<bool>("wanChart");
        QTest::newRow("102 two boxes") << qint64(102) << true << false << false;
        QTest::newRow("107 two boxes") << qint64(107) << true << false << false;
        QTest::newRow("115 empty WAN box") << qint64(115) << true << true << false;
        QTest::newRow("119 none") << qint64(119) << false << false << false;
        QTest::newRow("108 three charts") << qint64(108) << true << true << true;
    }
    void typeViewPerModel()
    {
        QFETCH(qint64, code);
        QFETCH(bool, made);
        QFETCH(bool, wanBox);
        QFETCH(bool, wanChart);
        m_rep->setSyAp(code);
        auto view = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        QCOMPARE(bool(view), made);
        if (!view)
            return;
        QCOMPARE(view->wifiPlotView()->interface(), m_rep->artificialCombinedWiFiInterface());
        QCOMPARE(view->lanPlotView()->interface(), m_rep->lanInterface());
        QCOMPARE(bool(view->graphBoxWan()), wanBox);
        QCOMPARE(bool(view->wanPlotView()), wanChart);
        if (wanChart)
            QCOMPARE(view->wanPlotView()->interface(), m_rep->wanInterface());
        view->resize(520, 560);
        view->show();
        widgettest::saveScreenshot(
            *view, QStringLiteral("basestation-throughput-%1.png").arg(code));
    }

    void throughputChartDrawsItsModel()
    {
        m_rep->setSyAp(108);
        auto view = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        APBSNetworkInterface *lan = m_rep->lanInterface();
        // Below the line before any traffic.
        QCOMPARE(view->lanInSpeedTextField()->palette().color(QPalette::WindowText),
            APWTypeViewController::speedTextColor(0));
        feed(*lan, { { 12, 30 }, { 10, 20 } });
        APWThroughputPlotView *chart = view->lanPlotView();
        // Out is larger in total, so "I" is drawn in front (last).
        QCOMPARE(chart->drawnOrder(), (QStringList { "O", "I" }));
        QCOMPARE(chart->plot("I")->upperSeries()->points(), chart->chartModel().points("I"));
        QCOMPARE(chart->plot("I")->upperSeries()->at(0), QPointF(0, 25));
        QCOMPARE(
            view->lanInSpeedTextField()->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(view->lanInSpeedTextField()->text().contains("10"));
        QVERIFY(view->lanPlotLegend()->inLabel()->text().startsWith("In: "));
        // A later, larger in total brings "O" to the front.
        feed(*lan, { { 500, 0 }, { 500, 0 } });
        QCOMPARE(chart->drawnOrder(), (QStringList { "I", "O" }));
        QCOMPARE(chart->plot("O")->upperSeries()->points(), chart->chartModel().points("O"));

        // A view made anew leaves the old one's charts without their interfaces.
        view.reset();
        auto again = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        QCOMPARE(again->lanPlotView()->interface(), lan);
    }

    void trafficLights_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("noise");
        QTest::addColumn<QString>("signalImage");
        QTest::addColumn<QString>("noiseImage");
        QTest::newRow("good") << -69 << -91 << "apwCapabilityIndicatorActive"
                              << "apwCapabilityIndicatorActive";
        QTest::newRow("fair") << -70 << -90 << "apwCapabilityIndicatorInactive"
                              << "apwCapabilityIndicatorInactive";
        QTest::newRow("poor") << -80 << -85 << "apwCapabilityIndicatorOffline"
                              << "apwCapabilityIndicatorOffline";
    }
    void trafficLights()
    {
        QFETCH(int, signal);
        QFETCH(int, noise);
        QFETCH(QString, signalImage);
        QFETCH(QString, noiseImage);
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:01", signal, noise) });
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 1);
        const QVariantMap row = clients.wifiClientsModel()
                                    ->index(0, APWClientsTableModel::Signal)
                                    .data(APWClientsTableModel::ClientDictionaryRole)
                                    .toMap();
        // Off: the numbers as text.
        QCOMPARE(clients.signalCell()->textFor(row), QString::number(signal));
        QVERIFY(clients.signalCell()->imageNameFor(row).isEmpty());
        // Switching the settings on changes the cells at once.
        m_defaults->setValue(APWClientsController::kSignalTrafficLightKey, true);
        m_defaults->setValue(APWClientsController::kNoiseTrafficLightKey, true);
        QCOMPARE(clients.signalCell()->imageNameFor(row), signalImage);
        QCOMPARE(clients.noiseCell()->imageNameFor(row), noiseImage);
        QVERIFY(clients.signalCell()->textFor(row).isEmpty());
        m_defaults->setValue(APWClientsController::kNoiseTrafficLightKey, false);
        QCOMPARE(clients.noiseCell()->textFor(row), QString::number(noise));
    }

    void selectionHighlightsThePlot()
    {
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients(
            { polled("00:1b:63:00:00:01", -55, -92), polled("00:1b:63:00:00:02", -75, -92) });
        clients.resize(640, 480);
        clients.show();
        APWWiFiClientStrengthPlotView *plot = clients.wifiStrengthPlot();
        QCOMPARE(plot->drawnOrder().size(), 2);
        QTableView *table = clients.wifiClientsTable();
        table->selectRow(0);
        const QString first = clients.selectedClient()->macAddress();
        QCOMPARE(plot->chartModel().selectedClientMAC(), first);
        QCOMPARE(plot->drawnOrder().last(), first);
        QCOMPARE(plot->plot(first)->pen().widthF(), 2.5);
        // The same clients polled again keep the selection.
        m_rep->wifiStatus()->addNewClients(
            { polled("00:1b:63:00:00:01", -56, -92), polled("00:1b:63:00:00:02", -74, -92) });
        QCOMPARE(clients.selectedClient()->macAddress(), first);
        QCOMPARE(plot->plot(first)->at(0).y(), -56.0);
        widgettest::saveScreenshot(clients, QStringLiteral("basestation-clients.png"));

        table->clearSelection();
        QVERIFY(plot->chartModel().selectedClientMAC().isEmpty());
        QCOMPARE(plot->plot(first)->pen().widthF(), 2.0);
        QVERIFY(!clients.editNameIconOfRow(5));
    }

    void clientsFollowTheStatusAfterARestart()
    {
        const QString a = QStringLiteral("00:1b:63:00:00:01");
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients(
            { polled(a, -55, -92), polled("00:1b:63:00:00:02", -75, -92) });
        APWWiFiClientStrengthPlotView *plot = clients.wifiStrengthPlot();
        const QColor colourOfA = m_rep->wifiStatus()->connectedClientsDict().value(a)->chartColor();
        QVERIFY(colourOfA.isValid());

        // Stopping drops the status with its clients; the rows go with it.
        m_rep->stop();
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 0);
        // The next polls fill the new status: the table and the chart follow it.
        m_rep->wifiStatus()->addNewClients(
            { polled(a, -60, -92), polled("00:1b:63:00:00:03", -70, -90) });
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 2);
        QCOMPARE(clients.wifiClientsModel()->clientAt(0).get(),
            m_rep->wifiStatus()->sortedConnectedClients().first().get());
        QCOMPARE(plot->plot(a)->at(0).y(), -60.0);
        // The client that left keeps its plot, drawn below the range where it has no sample.
        QCOMPARE(plot->drawnOrder().size(), 3);
        const QString left = QStringLiteral("00:1b:63:00:00:02");
        QCOMPARE(plot->chartModel().yValue(left, 0), APWClientStrengthChartModel::kUnknownClient);
        QVERIFY(plot->plot(left)->at(0).y() < APWClientStrengthChartModel::kYRangeLocation);
        QVERIFY(plot->plot(a)->at(1).y() < APWClientStrengthChartModel::kYRangeLocation);
        // The client's new record shows the colour its plot kept.
        QCOMPARE(m_rep->wifiStatus()->connectedClientsDict().value(a)->chartColor(), colourOfA);
        clients.wifiClientsTable()->selectRow(0);
        QCOMPARE(plot->plot(a)->pen().color(), colourOfA);
        QCOMPARE(plot->plot(a)->pen().widthF(), 2.5);
    }

    void detailPaneTabsPerModel_data()
    {
        QTest::addColumn<QString>("syAP");
        QTest::addColumn<bool>("typeView");
        QTest::addColumn<bool>("wanBox");
        QTest::addColumn<bool>("wanChart");
        QTest::newRow("114 three charts") << "114" << true << true << true;
        QTest::newRow("115 empty WAN box") << "115" << true << true << false;
        QTest::newRow("102 two boxes") << "102" << true << false << false;
        QTest::newRow("119 no charts") << "119" << false << false << false;
    }
    void detailPaneTabsPerModel()
    {
        QFETCH(QString, syAP);
        QFETCH(bool, typeView);
        QFETCH(bool, wanBox);
        QFETCH(bool, wanChart);
        ZedAdedIzuvuDevice device(nullptr);
        device.setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
        device.setRepresentationSetUp(
            [](APBSRepresentation *apbs) { apbs->setClientNaming(noNaming()); });
        device.interpretTXTData(txt(QStringLiteral("syAP=%1,waMA=00-1B-63-00-00-02").arg(syAP)));
        APBSRepresentation *apbs = device.deviceRepresentation();
        ZedAdedIzuvuDetailController detail;
        detail.resize(900, 640);
        detail.show();
        detail.setApwDevice(&device);
        // The clients page follows the device from the start; the throughput page only once a
        // connection was verified.
        QCOMPARE(detail.clientsTabController()->apbsRepresentation(), apbs);
        QCOMPARE(detail.displayModeTabView()->widget(1), detail.clientsTabController());
        QVERIFY(!detail.typeViewController());

        detail.updateDisplay();
        QPointer<APWTypeViewController> first = detail.typeViewController();
        QCOMPARE(bool(first), typeView);
        if (!first)
            return;
        QVERIFY(detail.displayModeTabView()->widget(0)->isAncestorOf(first));
        QCOMPARE(bool(first->graphBoxWan()), wanBox);
        QCOMPARE(bool(first->wanPlotView()), wanChart);
        QCOMPARE(first->lanPlotView()->interface(), apbs->lanInterface());
        feed(*apbs->lanInterface(), { { 40, 20 }, { 30, 10 } });
        QCOMPARE(
            first->lanInSpeedTextField()->palette().color(QPalette::WindowText), QColor(Qt::white));
        widgettest::saveScreenshot(detail, QStringLiteral("basestation-detail-%1.png").arg(syAP));

        // Every display makes a new view; the old one is gone with its charts.
        detail.updateDisplay();
        QVERIFY(!first);
        QVERIFY(detail.typeViewController());
        QCOMPARE(detail.typeViewController()->lanPlotView()->interface(), apbs->lanInterface());
        QCOMPARE(
            detail.displayModeTabView()->widget(0)->findChildren<APWTypeViewController *>().size(),
            1);
    }

    void renameShowsAfterConfirmation()
    {
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:07", -55, -92) });
        clients.show();
        QVERIFY(clients.editNameIconOfRow(0));
        auto *editor = EditNameAndIconManager::sharedManager()->editViewContentViewController();
        editor->nameTextField()->setText(QStringLiteral("Hall <b>tablet</b>"));
        QSignalSpy changed(clients.wifiClientsModel(), &QAbstractItemModel::dataChanged);
        QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(clients.wifiClientsModel()->index(0, 0).data().toString(),
            QStringLiteral("Hall <b>tablet</b>"));
        EditNameAndIconManager::sharedManager()->closePopover();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void popoverIsReusedWhileShown()
    {
        APBSNatUtilResults results;
        APBSStaticPortForwarding mapping;
        mapping.description = QStringLiteral("<b>web</b>");
        mapping.ipAddress = QStringLiteral("10.0.1.20");
        mapping.tcpPublicPorts = QStringLiteral("8080");
        results.portForwardings = { mapping };
        m_rep->apbsNatUtilInterfaceDidGetResults(m_rep->natUtilInterface(), results);

        QWidget anchor;
        anchor.resize(40, 20);
        anchor.show();
        APWPortMappingsViewController mappings;
        mappings.setApbsRepresentation(m_rep.get());
        mappings.showDetailsPopoverWithPositioningView(&anchor);
        QPointer<Popover> first = mappings.popover();
        QVERIFY(first && first->isShown());
        // The tool's texts stand as they came, markup included.
        QCOMPARE(mappings.tableView()->rowCount(), 1);
        QCOMPARE(mappings.tableView()->item(0, 0)->text(), QStringLiteral("<b>web</b>"));
        QCOMPARE(mappings.tableView()->item(0, 3)->text(), QStringLiteral("8080"));
        mappings.showDetailsPopoverWithPositioningView(&anchor);
        QCOMPARE(mappings.popover(), first.data());
        first->hide();
        QVERIFY(!mappings.popover());
        QTRY_VERIFY(!first);
        mappings.showDetailsPopoverWithPositioningView(&anchor);
        QVERIFY(mappings.popover());
        mappings.popover()->hide();
    }

    void debugWindowIsSharedAndTogglesDebugMode()
    {
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QCOMPARE(APWDebugWindow::sharedAPWDebuggerWindow(), window);
        window->setApbsRepresentation(m_rep.get());
        QVERIFY(!m_rep->debugMode());
        window->refreshInfoButton()->click();
        QVERIFY(m_rep->debugMode());
        window->refreshInfoButton()->click();
        QVERIFY(!m_rep->debugMode());
        window->setApbsRepresentation(nullptr);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<APBSRepresentation> m_rep;
    std::unique_ptr<platform::UserDefaults> m_defaults;
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationViews)
#include "TestBaseStationViews.moc"
