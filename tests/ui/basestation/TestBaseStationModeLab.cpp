#include "../IsolatedTestMain.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APWConfigurationURL.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "lab/Lab.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/dnssd/NetService.h"
#include "ui/basestation/APWDeviceSettingsViewController.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/widgets/NoSelectionInfoViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>

namespace {

const QString kStation = QStringLiteral("Test Base A");
const QString kUnsupported = QStringLiteral("Lab Base Station");

QString community()
{
    return lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY"));
}

void screenshot(QWidget *widget, const QString &name)
{
    widget->grab().save(qEnvironmentVariable("TARVIK_BUILD_DIR", QStringLiteral("."))
        + QStringLiteral("/screenshot-basestation-") + name + QStringLiteral(".png"));
}

struct Mode
{
    ZedAdedIzuvuInteractionController mode;
    QList<QUrl> opened;

    Mode()
    {
        mode.discovery()->setDeviceSetUp([](ZedAdedIzuvuDevice *device) {
            device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
            device->setRepresentationSetUp([](APBSRepresentation *apbs) {
                APBSClientNaming naming;
                naming.vendorForMAC = [](const QString &) { return QString(); };
                apbs->setClientNaming(naming);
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
        ZQKeychain::deletePasswordForService(
            QStringLiteral("Tarvik Base Station Community"), QStringLiteral("00:15:6d:00:00:01"));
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
                ZedAdedIzuvuDevice *a = mode.discovery()->apwDeviceForNetServiceName(
                    kStation, QStringLiteral("local."));
                return rowOf(kStation) >= 0 && rowOf(kUnsupported) >= 0 && a && a->isResolved();
            },
            20000);
    }
    void select(const QString &name)
    {
        QListView *table = mode.routerWatchEntrysTable();
        table->setCurrentIndex(mode.apwRoutersArrayController()->index(rowOf(name), 0));
    }
    ZedAdedIzuvuDevice *device(const QString &name) const
    {
        return mode.discovery()->apwDeviceForNetServiceName(name, QStringLiteral("local."));
    }
    bool placeholderShown() const { return mode.noInteractionInfoViewController()->isVisible(); }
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
    void initTestCase() { TARVIK_REQUIRE_LAB(); }

    void listSearchSortAndWidth()
    {
        Mode m;
        QVERIFY(m.placeholderShown());
        QVERIFY(m.placeholderText().isEmpty());
        QVERIFY(m.listed());
        QCOMPARE(m.rows(), 2);
        screenshot(&m.mode, QStringLiteral("list"));

        m.mode.setFilterText(QStringLiteral("198.51.100.1"));
        QCOMPARE(m.rows(), 1);
        m.mode.setFilterText(QStringLiteral("airport extreme")); // model, any case
        QCOMPARE(m.rowOf(kStation), 0);
        QCOMPARE(m.rows(), 1);
        m.mode.setFilterText(QString());
        QCOMPARE(m.rows(), 2);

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
        screenshot(sheet, QStringLiteral("sheet"));
        sheet->communityStringTF()->setText(community());
        sheet->confirmButton()->click();
        QVERIFY(!sheet->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(station->snmpConnectionVerified(), 10000);
        QTRY_VERIFY(!m.placeholderShown());
        QCOMPARE(ZQKeychain::passwordForService(QStringLiteral("Tarvik Base Station Community"),
                     QStringLiteral("00:15:6d:00:00:01")),
            community());
    }
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationModeLab)
#include "TestBaseStationModeLab.moc"
