#include "basestation/APBSRepresentation.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "lab/Lab.h"
#include "ui/IsolatedTestMain.h"
#include "ui/basestation/APWDebugWindow.h"
#include "ui/basestation/APWInterfacesViewController.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuMiscController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

QByteArray txt(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return QByteArray(1, char(bytes.size())) + bytes;
}

// The lab's emulated station on the router (model 114), as the mode would have found it.
std::unique_ptr<ZedAdedIzuvuDevice> labStation()
{
    auto device = std::make_unique<ZedAdedIzuvuDevice>(nullptr);
    device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
    device->setRepresentationSetUp([](APBSRepresentation *apbs) {
        APBSClientNaming naming;
        naming.vendorForMAC = [](const QString &) { return QString(); };
        apbs->setClientNaming(naming);
    });
    device->interpretTXTData(txt(QStringLiteral("syAP=114")));
    device->setPrimaryIP(lab::Lab::gatewayIp());
    device->setIPAddresses({ lab::Lab::gatewayIp() }, {});
    // Without an identifier the community stays with the device.
    device->setSnmpCommunityString(lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY")));
    return device;
}

// Column 1 (name) to column 2 (type) of the debug rows.
QMap<QString, QString> typesByName(const QList<QStringList> &rows)
{
    QMap<QString, QString> types;
    for (const QStringList &row : rows)
        types.insert(row.value(1), row.value(2));
    return types;
}

// Whether a speed (kByte/s) lies within a tenth of the rate the emulated station counts at.
bool near(std::optional<qint64> speed, qint64 rate)
{
    return speed && std::abs(*speed - rate) <= rate / 10;
}

} // namespace

// The detail popovers and the debug window over a station polled for real: the emulated
// station on the lab's router (snmpd with the station's interfaces and subtree).
class TestBaseStationViewsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TARVIK_REQUIRE_LAB(); }

    void debugPollingFillsTheWindowAndPopovers()
    {
        auto device = labStation();
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        QTRY_VERIFY_WITH_TIMEOUT(device->snmpConnectionVerified(), 15000);

        // The throughput polling has analysed the ports: the WAN port (mgi1) counts 2000
        // kByte/s in and 1000 out, traffic the station counts twice, so the charts halve it.
        APBSRepresentation *apbs = device->deviceRepresentation();
        const auto speeds = [](APBSNetworkInterface *i) {
            return QStringLiteral("%1: %2 / %3")
                .arg(i->bsdName())
                .arg(i->inSpeedAsNumber().value_or(-1))
                .arg(i->outSpeedAsNumber().value_or(-1));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(near(apbs->wanInterface()->inSpeedAsNumber(), 1000)
                && near(apbs->wanInterface()->outSpeedAsNumber(), 500),
            qPrintable(speeds(apbs->wanInterface())), 20000);

        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.resize(900, 600);
        pane.show();
        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QCOMPARE(window->apwDevice(), device.get());
        // Nothing is asked for the debug table until the debug polling is on.
        QVERIFY(window->debugInfoRows().isEmpty());
        window->refreshInfoButton()->click();
        QVERIFY(device->deviceRepresentation()->debugMode());
        QTRY_COMPARE_WITH_TIMEOUT(window->debugInfoRows().size(), 6, 15000);
        const QMap<QString, QString> types = typesByName(window->debugInfoRows());
        QCOMPARE(types.value("mgi0"), QStringLiteral("6"));
        QCOMPARE(types.value("wlan1"), QStringLiteral("71"));
        QCOMPARE(types.value("bridge0"), QStringLiteral("209"));
        QCOMPARE(window->debugInfoTable()->rowCount(), 6);
        // Speeds follow from two readings.
        QTRY_VERIFY_WITH_TIMEOUT(!window->debugInfoTable()->item(0, 7)->text().isEmpty(), 10000);
        // The debug table agrees with the charts.
        APBSNetworkInterfaceDebug *wanDebug = nullptr;
        for (APBSNetworkInterfaceDebug *record : apbs->interfaceDebugInfo()) {
            if (record->bsdName() == "mgi1")
                wanDebug = record;
        }
        QVERIFY(wanDebug);
        QTRY_VERIFY2_WITH_TIMEOUT(
            near(wanDebug->inSpeedAsNumber(), 1000) && near(wanDebug->outSpeedAsNumber(), 500),
            qPrintable(speeds(wanDebug)), 10000);
        // The MAC address reads whole, without the separator the model's text ends with.
        QStringList wanRow;
        for (const QStringList &row : window->debugInfoRows()) {
            if (row.value(1) == "mgi1")
                wanRow = row;
        }
        QCOMPARE(wanRow.value(3), QStringLiteral("00:1b:63:00:00:02"));
        window->resize(900, 560);
        widgettest::saveScreenshot(*window, QStringLiteral("basestation-debug-window.png"));

        // Off again: the rows stay as they were last read, without rates nobody measures.
        window->refreshInfoButton()->click();
        QVERIFY(!device->deviceRepresentation()->debugMode());
        QTRY_VERIFY(window->debugInfoTable()->item(0, 7)->text().isEmpty());
        QCOMPARE(window->debugInfoTable()->rowCount(), 6);

        pane.interfaceOverviewButton()->click();
        APWInterfacesViewController *interfaces = pane.interfacesController();
        QTRY_VERIFY_WITH_TIMEOUT(interfaces->interfacesTableView()->rowCount() >= 6, 10000);
        QStringList names;
        QList<int> numbers;
        for (const QStringList &row : interfaces->rows()) {
            numbers << row.value(0).toInt();
            names << row.value(1);
        }
        QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
        QVERIFY(names.contains("mgi1") && names.contains("wlan0"));
        // The shown rows follow the polling's speeds.
        const int wan = int(names.indexOf("mgi1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !interfaces->interfacesTableView()->item(wan, 3)->text().isEmpty(), 10000);
        // The bytes counted in and out, with their unit.
        const QRegularExpression bytes(QStringLiteral("^\\d+(\\.\\d\\d)? (KB|MB|GB)$"));
        for (const int column : { 5, 6 }) {
            const QString text = interfaces->interfacesTableView()->item(wan, column)->text();
            QVERIFY2(bytes.match(text).hasMatch(), qPrintable(text));
        }
        widgettest::saveScreenshot(
            *interfaces->popover(), QStringLiteral("basestation-popover-interfaces.png"));
        interfaces->popover()->hide();

        pane.deviceDetailsButton()->click();
        ZedAdedIzuvuMiscController *details = pane.miscController();
        QCOMPARE(details->internalV4IPList()->dataValues(), QStringList { lab::Lab::gatewayIp() });
        QCOMPARE(details->externalV4IPList()->dataValues(), QStringList { "Unknown" });
        widgettest::saveScreenshot(
            *details->popover(), QStringLiteral("basestation-popover-details-lab.png"));
        details->popover()->hide();

        device->stopInfoGathering();
        window->setApwDevice(nullptr);
    }

    // The user opens the debug window and switches its polling on at once, before the polling
    // has checked the ports: the debug table still halves the WAN port as the charts do, and
    // the charts do once debug polling is off again.
    void debugPollingBeforeThePortCheck()
    {
        auto device = labStation();
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.resize(900, 600);
        pane.show();
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QCOMPARE(window->apwDevice(), device.get());
        window->refreshInfoButton()->click();
        APBSRepresentation *apbs = device->deviceRepresentation();
        QVERIFY(apbs->debugMode());
        QVERIFY(!device->snmpConnectionVerified()); // no reply was read yet

        const auto speeds = [](APBSNetworkInterface *i) {
            return QStringLiteral("%1: %2 / %3 (modifier %4)")
                .arg(i->bsdName())
                .arg(i->inSpeedAsNumber().value_or(-1))
                .arg(i->outSpeedAsNumber().value_or(-1))
                .arg(i->speedModifier());
        };
        const auto debugRecord = [apbs](const QString &name) -> APBSNetworkInterfaceDebug * {
            for (APBSNetworkInterfaceDebug *record : apbs->interfaceDebugInfo()) {
                if (record->bsdName() == name)
                    return record;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(debugRecord("mgi1"), 15000);
        APBSNetworkInterfaceDebug *wanDebug = debugRecord("mgi1");
        QTRY_VERIFY2_WITH_TIMEOUT(
            near(wanDebug->inSpeedAsNumber(), 1000) && near(wanDebug->outSpeedAsNumber(), 500),
            qPrintable(speeds(wanDebug)), 15000);
        // The LAN port is counted once and stays whole.
        APBSNetworkInterfaceDebug *lanDebug = debugRecord("mgi0");
        QVERIFY(lanDebug);
        QCOMPARE(lanDebug->speedModifier(), 1.0);
        // The capabilities nobody confirmed were settled meanwhile, not left being checked.
        QTRY_VERIFY_WITH_TIMEOUT(apbs->diskSharingActive() != 4, 15000);
        window->resize(900, 560);
        widgettest::saveScreenshot(*window, QStringLiteral("basestation-debug-from-the-start.png"));

        window->refreshInfoButton()->click();
        QVERIFY(!apbs->debugMode());
        QTRY_VERIFY2_WITH_TIMEOUT(near(apbs->wanInterface()->inSpeedAsNumber(), 1000)
                && near(apbs->wanInterface()->outSpeedAsNumber(), 500),
            qPrintable(speeds(apbs->wanInterface())), 20000);

        device->stopInfoGathering();
        window->setApwDevice(nullptr);
    }
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationViewsLab)
#include "TestBaseStationViewsLab.moc"
