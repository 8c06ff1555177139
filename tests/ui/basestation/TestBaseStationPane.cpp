#include "../IsolatedTestMain.h"
#include "../NoLinkHandler.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "basestation/KeychainTestBackends.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQScanDataInterface.h"
#include "model/keychain/SilentKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/basestation/APWDeviceSettingsViewController.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQOutlineView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

const QString kMac = QStringLiteral("00:15:6d:00:00:01");

platform::store::ManagedObjectContext *mainContext()
{
    return TarvikX_AppDelegate::instance()->managedObjectContext();
}

// "syAP=114,waMA=..." as one TXT string.
QByteArray txt(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return char(bytes.size()) + bytes;
}

// A station as discovery makes it, reading its saved name from the store; nothing polled.
std::unique_ptr<ZedAdedIzuvuDevice> station(
    const QString &mac = QStringLiteral("00-15-6D-00-00-01"))
{
    auto device = std::make_unique<ZedAdedIzuvuDevice>(nullptr);
    device->setRepresentationSetUp([](APBSRepresentation *apbs) {
        APBSClientNaming naming;
        naming.vendorForMAC = [](const QString &) { return QString(); };
        apbs->setClientNaming(naming);
    });
    device->interpretTXTData(txt(QStringLiteral("syAP=114,waMA=") + mac));
    return device;
}

// A keychain in trouble for the length of a test; the memory store again after it.
struct TroubledKeychainForTest
{
    TroubledKeychainForTest()
    {
        auto owned = std::make_unique<TroubledKeychainBackend>();
        keychain = owned.get();
        ZQKeychain::setBackend(std::move(owned));
    }
    ~TroubledKeychainForTest()
    {
        ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    }
    Q_DISABLE_COPY(TroubledKeychainForTest)

    TroubledKeychainBackend *keychain = nullptr; // owned by ZQKeychain
};

// Counts the sheet's calls to restart the polling.
struct RestartCounter : APWDeviceSettingsViewControllerDelegate
{
    int restarts = 0;
    void deviceSettingsViewControllerDidChangeSettingsAfterFailedConnectionForDevice(
        APWDeviceSettingsViewController *, ZedAdedIzuvuDevice *) override
    {
        ++restarts;
    }
};

// A main window whose Edit menu takes back the store's steps: Undo and Redo reach them once
// the window has the focus on its favourites.
struct UndoMenu
{
    UndoMenu()
    {
        platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
        window = MainWindowController::spawnNewMainWindowWithMode(3);
        undo = window->findChild<QAction *>("undoMenuItem");
        redo = window->findChild<QAction *>("redoMenuItem");
    }
    ~UndoMenu() { window->close(); }
    Q_DISABLE_COPY(UndoMenu)

    bool focus() const
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        QWidget *outline
            = window->ipToolsViewController()->favoritesViewController()->outlineView();
        outline->setFocus();
        return QTest::qWaitFor([outline] { return outline->hasFocus(); });
    }

    MainWindowController *window = nullptr; // deletes itself on closing
    QAction *undo = nullptr;
    QAction *redo = nullptr;
};

} // namespace

// The base-station detail pane with a station made from its TXT record, without the network.
class TestBaseStationPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { platform::UserDefaults::standard().registerBundledDefaults(); }

    // The settings sheet, opened again after its button was pressed (as after a "Retry" that
    // failed once more), takes what is typed as the whole new community.
    void settingsSheetTakesTypingInItsField()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ZedAdedIzuvuDevice device(nullptr);
        device.setSnmpCommunityString(QStringLiteral("wrong"));
        APWDeviceSettingsViewController sheet(&window);
        for (const bool alert : { true, true, false }) {
            sheet.showSettingsPanelForDevice(&device, &window, alert);
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QCOMPARE(sheet.focusWidget(), sheet.communityStringTF());
            QCOMPARE(sheet.communityStringTF()->selectedText(), QStringLiteral("wrong"));
            sheet.communityStringTF()->insert(QStringLiteral("tarvik")); // as typing does
            QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
            QVERIFY(!sheet.isVisible());
            QCOMPARE(device.snmpCommunityString(), QStringLiteral("tarvik"));
            device.setSnmpCommunityString(QStringLiteral("wrong"));
        }
    }

    void stationNameInTheSheetReadsAndWraps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a line break and a direction override")
            << QStringLiteral("Evil\nWeb\u202etxet") << QStringLiteral("“Evil\\x0aWeb\\u202etxet”");
        // Nowhere in it where Qt may wrap a line.
        const QString longName = QString("Livingroom_Basestation_").repeated(6);
        QTest::newRow("a long name") << longName << QStringLiteral("“%1”").arg(longName);
    }

    // The station's name in the sheet's reason came from the network: a line break or a
    // direction override in it broke or turned the sentence, and a long one made the sheet
    // as wide as the name. It reads escaped and wraps inside the sheet.
    void stationNameInTheSheetReadsAndWraps()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ZedAdedIzuvuDevice device(nullptr);
        device.setSnmpCommunityString(QStringLiteral("wrong"));
        APWDeviceSettingsViewController sheet(&window);
        const auto settle = [] {
            for (int round = 0; round < 20; ++round)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        device.setName(QStringLiteral("Hall"));
        sheet.showSettingsPanelForDevice(&device, &window, true);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        settle();
        const int minimumWidth = sheet.minimumSizeHint().width();
        sheet.reject();

        device.setName(name);
        sheet.showSettingsPanelForDevice(&device, &window, true);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        settle();
        const QString said = QString(sheet.reasonTF()->text()).remove(QChar(0x200b));
        QVERIFY2(said.contains(shown), qPrintable(said));
        QCOMPARE(device.name(), name);
        // The station pane's title too.
        ZedAdedIzuvuDetailController detail;
        detail.setApwDevice(&device);
        QCOMPARE(detail.nameTextField()->labelText(), shown.mid(1, shown.size() - 2));
        QVERIFY2(sheet.minimumSizeHint().width() <= minimumWidth,
            qPrintable(
                QStringLiteral("%1 > %2").arg(sheet.minimumSizeHint().width()).arg(minimumWidth)));
        sheet.reject();
    }

    // Return in the community sheet is Save, also after Cancel was clicked the time before,
    // and also as the "Retry" prompt.
    void returnSavesAfterACancel()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ZedAdedIzuvuDevice device(nullptr);
        device.setSnmpCommunityString(QStringLiteral("wrong"));
        APWDeviceSettingsViewController sheet(&window);
        for (const bool alert : { false, true }) {
            sheet.showSettingsPanelForDevice(&device, &window, alert);
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
            QVERIFY(!sheet.isVisible());
            sheet.showSettingsPanelForDevice(&device, &window, alert);
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            // The reopened sheet becomes the active window a moment after it shows.
            QTRY_COMPARE(QApplication::focusWidget(), sheet.communityStringTF());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tarvik"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!sheet.isVisible());
            QCOMPARE(device.snmpCommunityString(), QStringLiteral("tarvik"));
            device.setSnmpCommunityString(QStringLiteral("wrong"));
        }
    }

    // A keychain that refuses the community: the sheet stays to say so and why, and the typed
    // community is what the station is asked with from now on.
    void settingsSheetSaysWhenTheCommunityCannotBeStored()
    {
        ZQKeychain::setBackend(std::make_unique<RefusingKeychainBackend>());
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        RestartCounter delegate;
        APWDeviceSettingsViewController sheet(&window);
        sheet.setDelegate(&delegate);
        sheet.showSettingsPanelForDevice(device.get(), &window, true);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sheet.communityStringTF()->insert(QStringLiteral("tarvik"));
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);

        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.reasonTF()->isVisible());
        const QString reason = sheet.reasonTF()->text();
        QVERIFY2(reason.contains(QStringLiteral("could not be stored"))
                && reason.contains(RefusingKeychainBackend::kReason),
            qPrintable(reason));
        QCOMPARE(delegate.restarts, 1);
        QCOMPARE(device->communityStringForAPBSRepresentation(device->deviceRepresentation()),
            QStringLiteral("tarvik"));
        QCOMPARE(sheet.cancelButton()->text(), QStringLiteral("Close"));
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(device->snmpCommunityString(), QStringLiteral("tarvik"));
        QCOMPARE(delegate.restarts, 1);
        ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    }

    // What the sheet cannot do is said in it, and the sheet stays: a community the station's
    // text encoding cannot carry, a keychain that cannot remove the cleared one, a keychain
    // that cannot be read.
    void settingsSheetSaysWhatItCannotDo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("removalFails");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("community"); // used afterwards
        QTest::newRow("not ASCII") << QStringLiteral("pässwörd€") << false << false
                                   << QStringLiteral("ASCII") << QStringLiteral("stored");
        QTest::newRow("removal fails")
            << QString() << true << false << TroubledKeychainBackend::kRemoveReason
            << QStringLiteral("vorbel");
        QTest::newRow("read fails")
            << QStringLiteral("typed") << false << true << TroubledKeychainBackend::kReadReason
            << QStringLiteral("typed");
    }
    void settingsSheetSaysWhatItCannotDo()
    {
        QFETCH(QString, typed);
        QFETCH(bool, removalFails);
        QFETCH(bool, readFails);
        QFETCH(QString, reason);
        QFETCH(QString, community);
        const TroubledKeychainForTest troubled;
        TroubledKeychainBackend *keychain = troubled.keychain;
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        QVERIFY(device->setSnmpCommunityString(QStringLiteral("stored")));
        if (removalFails)
            keychain->removeFailure
                = keychain::Status { 2, TroubledKeychainBackend::kRemoveReason };
        if (readFails)
            keychain->readFailure = keychain::Status { 7, TroubledKeychainBackend::kReadReason };
        APWDeviceSettingsViewController sheet(&window);
        sheet.showSettingsPanelForDevice(device.get(), &window, false);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        if (readFails) {
            // Nothing read, nothing shown: the reason is there before anything is typed.
            QVERIFY(sheet.communityStringTF()->text().isEmpty());
            QVERIFY(sheet.reasonTF()->isVisible());
            QVERIFY2(
                sheet.reasonTF()->text().contains(reason), qPrintable(sheet.reasonTF()->text()));
        }
        sheet.communityStringTF()->setText(typed);
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        keychain->readFailure.reset();
        QCOMPARE(device->snmpCommunityString(), community);
        if (readFails) {
            // What was typed is stored, as ever.
            QVERIFY(!sheet.isVisible());
            return;
        }
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.reasonTF()->isVisible());
        QVERIFY2(sheet.reasonTF()->text().contains(reason), qPrintable(sheet.reasonTF()->text()));
        // Opened without a reason, the sheet grew until the whole of it can be read.
        QLabel *said = sheet.reasonTF();
        QTRY_VERIFY2(said->height() >= said->heightForWidth(said->width())
                && sheet.rect().contains(said->geometry()),
            qPrintable(QStringLiteral("%1 px of %2")
                           .arg(said->height())
                           .arg(said->heightForWidth(said->width()))));
        QCOMPARE(sheet.communityStringTF()->text(), typed);
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
        QVERIFY(!sheet.isVisible());
    }

    // The sheet closed during its own Save's keychain write, and a second station's sheet
    // asked for meanwhile: both come after the Save. The first station keeps what was typed,
    // the sheet closes once, and the second station's sheet is its own (open, untouched by the
    // first one's end). A keychain that does not answer the Save is said in the sheet.
    void settingsSheetSaveIsWholeBeforeWhatCameMeanwhile()
    {
        const TroubledKeychainForTest troubled;
        TroubledKeychainBackend *keychain = troubled.keychain;
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const std::unique_ptr<ZedAdedIzuvuDevice> first = station();
        const std::unique_ptr<ZedAdedIzuvuDevice> second = station();
        second->interpretTXTData(txt(QStringLiteral("syAP=114,waMA=00-15-6D-00-00-02")));
        QVERIFY(first->uniqueIdentifier() != second->uniqueIdentifier());
        APWDeviceSettingsViewController sheet(&window);
        int closed = 0;
        connect(&sheet, &QDialog::finished, this, [&closed] { ++closed; });
        QVERIFY(sheet.showSettingsPanelForDevice(first.get(), &window, false));
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        bool secondShown = false;
        keychain->whileWriting = [&] {
            sheet.reject();
            secondShown = sheet.showSettingsPanelForDevice(second.get(), &window, true);
        };
        sheet.communityStringTF()->setText(QStringLiteral("first's"));
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        keychain->whileWriting = nullptr;
        QCOMPARE(first->snmpCommunityString(), QStringLiteral("first's"));
        QVERIFY(!sheet.isVisible());
        QCOMPARE(closed, 1);
        QTRY_VERIFY(secondShown);
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.apwDevice(), second.get());
        QVERIFY(!sheet.reasonTF()->text().contains(QStringLiteral("keychain")));
        QCOMPARE(second->snmpCommunityString(), ZedAdedIzuvuDevice::defaultCommunityString());
        sheet.cancelDeviceSettingsPanel();

        // A keychain that does not answer: said in the sheet, which stays.
        auto silent = std::make_unique<SilentKeychainBackend>();
        ZQKeychain::setBackend(std::move(silent));
        QVERIFY(sheet.showSettingsPanelForDevice(first.get(), &window, false));
        QVERIFY(sheet.isVisible());
        QVERIFY2(sheet.reasonTF()->text().contains(QStringLiteral("The keychain did not answer")),
            qPrintable(sheet.reasonTF()->text()));
        sheet.communityStringTF()->setText(QStringLiteral("typed while it hangs"));
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        QVERIFY(sheet.isVisible());
        QVERIFY2(sheet.reasonTF()->text().contains(QStringLiteral("keychain")),
            qPrintable(sheet.reasonTF()->text()));
        sheet.cancelDeviceSettingsPanel();
    }

    // The switches above the clients table turn the signal or the noise column into its
    // quality light and back, and the choice is kept for the next time.
    void clientsTableDisplaySwitches_data()
    {
        QTest::addColumn<bool>("signal");
        QTest::addColumn<QString>("text");
        QTest::newRow("signal") << true << "-55";
        QTest::newRow("noise") << false << "-92";
    }
    void clientsTableDisplaySwitches()
    {
        QFETCH(bool, signal);
        QFETCH(QString, text);
        QTemporaryDir dir;
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        APBSRepresentation rep(
            QStringLiteral("198.51.100.1"), QStringLiteral("public"), QStringLiteral("Station"));
        APBSClientNaming naming;
        naming.savedNameAndIcon = [](const QString &) { return std::nullopt; };
        naming.vendorForMAC = [](const QString &) { return QString(); };
        rep.setClientNaming(naming);
        auto client = std::make_shared<APBSClient>();
        client->setMacAddress(QStringLiteral("00:1b:63:00:00:01"));
        client->addWifiStrengthSnapshot({ QDateTime(), -55, -92 });
        rep.wifiStatus()->addNewClients({ client });

        APWClientsController clients(nullptr, &defaults);
        clients.setApbsRepresentation(&rep);
        clients.resize(800, 400);
        clients.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clients));
        const auto switchOf = [signal](const APWClientsController &c) {
            return signal ? c.signalTrafficLightSwitch() : c.noiseTrafficLightSwitch();
        };
        ZedAdedIzuvuWifiClientQualityCell *cell
            = signal ? clients.signalCell() : clients.noiseCell();
        ZedAdedIzuvuWifiClientQualityCell *other
            = signal ? clients.noiseCell() : clients.signalCell();
        const QString key = signal ? APWClientsController::kSignalTrafficLightKey
                                   : APWClientsController::kNoiseTrafficLightKey;
        const QVariantMap row = clients.wifiClientsModel()
                                    ->index(0, 0)
                                    .data(APWClientsTableModel::ClientDictionaryRole)
                                    .toMap();
        QCheckBox *box = switchOf(clients);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isChecked());
        QCOMPARE(cell->textFor(row), text);

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        QCOMPARE(cell->imageNameFor(row), QStringLiteral("apwCapabilityIndicatorActive"));
        QVERIFY(cell->textFor(row).isEmpty());
        QVERIFY(!other->textFor(row).isEmpty());
        QCOMPARE(defaults.value(key), QVariant(true));
        // Kept: the tab made anew starts with it.
        APWClientsController later(nullptr, &defaults);
        QVERIFY(switchOf(later)->isChecked());

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(!box->isChecked());
        QCOMPARE(cell->textFor(row), text);
        QCOMPARE(defaults.value(key), QVariant(false));
        // The other tab follows the setting.
        QVERIFY(!switchOf(later)->isChecked());
    }

    // Clients that join, sorted before and after the selected one, leave it selected and
    // highlighted in the chart.
    void newClientsKeepTheSelectedClient()
    {
        QTemporaryDir dir;
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        APBSRepresentation rep(
            QStringLiteral("198.51.100.1"), QStringLiteral("public"), QStringLiteral("Station"));
        APBSClientNaming naming;
        naming.savedNameAndIcon = [](const QString &) { return std::nullopt; };
        naming.vendorForMAC = [](const QString &) { return QString(); };
        rep.setClientNaming(naming);
        const auto client = [](int n) {
            auto made = std::make_shared<APBSClient>();
            made->setMacAddress(
                QStringLiteral("00:1b:63:00:00:%1").arg(n, 2, 10, QLatin1Char('0')));
            made->setIpAddress(QStringLiteral("198.51.100.%1").arg(100 + n));
            made->addWifiStrengthSnapshot({ QDateTime(), -50 - n, -92 });
            return made;
        };
        const APBSClientRef first = client(1), chosen = client(3), later = client(5);
        rep.wifiStatus()->addNewClients({ chosen });

        APWClientsController clients(nullptr, &defaults);
        clients.setApbsRepresentation(&rep);
        clients.resize(800, 400);
        clients.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clients));
        QTableView *table = clients.wifiClientsTable();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
            table->visualRect(clients.wifiClientsModel()->index(0, 0)).center());
        QCOMPARE(clients.selectedClient(), chosen);
        const APWClientStrengthChartModel &chart = clients.wifiStrengthPlot()->chartModel();
        QCOMPARE(chart.selectedClientMAC(), chosen->macAddress());

        for (const QList<APBSClientRef> &poll :
            { QList { first, chosen }, QList { first, chosen, later } }) {
            rep.wifiStatus()->addNewClients(poll);
            QCOMPARE(clients.wifiClientsModel()->rowCount(), poll.size());
            QCOMPARE(clients.selectedClient(), chosen);
            QCOMPARE(chart.selectedClientMAC(), chosen->macAddress());
        }
    }

    // The station list is the table of the other modes' lists: it has no ground of its own,
    // so the mode's shows below its rows, as beside the other lists.
    void stationListLiesOnTheModesGround()
    {
        ZedAdedIzuvuInteractionController mode;
        mode.resize(1000, 640);
        mode.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mode));
        QAbstractItemView *list = mode.routerWatchEntrysTable();
        const QColor ground = mode.palette().color(QPalette::Window);
        QVERIFY(ground != list->palette().color(QPalette::Base));
        const QImage shot = mode.grab().toImage();
        const QPoint middle = list->viewport()->mapTo(&mode, list->viewport()->rect().center());
        QCOMPARE(shot.pixelColor(middle * shot.devicePixelRatio()), ground);
    }

    void init()
    {
        EditNameAndIconManager::sharedManager()->closePopover();
        QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    }

    // A name given in the editor shows in the title at once and stays, although the store the
    // station reads hears of it later and a name was already saved for its address (a network
    // scan names it after its DNS name).
    void renamedStationKeepsItsNewName()
    {
        ZQHostDisplayFormatter *scanned
            = ZQScanDataInterface::newDisplayFormatterForMACAddress(kMac, mainContext());
        QVERIFY(scanned);
        scanned->setDisplayName(QStringLiteral("router.lab.example"));
        QVERIFY(mainContext()->save());
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        QCOMPARE(device->name(), QStringLiteral("router.lab.example"));
        // The scan saved no icon: the station shows its model's, and a rename keeps it.
        const QString modelIcon = device->iconName();
        QVERIFY(!modelIcon.isEmpty());

        ZedAdedIzuvuDetailController detail;
        detail.setApwDevice(device.get());
        detail.resize(800, 600);
        detail.show();
        QSignalSpy rowChanged(device.get(), &ZedAdedIzuvuDevice::deviceChanged);
        QTest::mouseClick(detail.nameTextField(), Qt::LeftButton);
        EditNameAndIconManager *editor = EditNameAndIconManager::sharedManager();
        QVERIFY(editor->popover());
        EditNameAndIconViewController *content = editor->editViewContentViewController();
        QCOMPARE(content->nameTextField()->text(), QStringLiteral("router.lab.example"));
        content->nameTextField()->setText(QStringLiteral("Hall Station"));
        QTest::mouseClick(content->confirmButton(), Qt::LeftButton);

        // At once: the title, and the list row through the device's change.
        QCOMPARE(detail.nameTextField()->labelText(), QStringLiteral("Hall Station"));
        QCOMPARE(device->name(), QStringLiteral("Hall Station"));
        QVERIFY(!rowChanged.isEmpty());
        QCOMPARE(device->zedAdedIzuvuDeviceDictionary().value(QStringLiteral("name")).toString(),
            QStringLiteral("Hall Station"));
        QCOMPARE(device->iconName(), modelIcon);

        // And kept: once the save reached the shared store, reading it again (as every TXT
        // update does) and selecting the station again give the same name.
        QTRY_COMPARE(
            ZQScanDataInterface::displayFormatterForMACAddress(kMac, mainContext())->displayName(),
            QStringLiteral("Hall Station"));
        device->checkForUserAssignedIconAndName();
        QCOMPARE(device->name(), QStringLiteral("Hall Station"));
        QCOMPARE(device->iconName(), modelIcon);
        detail.setApwDevice(nullptr);
        detail.setApwDevice(device.get());
        QCOMPARE(detail.nameTextField()->labelText(), QStringLiteral("Hall Station"));
        editor->closePopover();
    }

    // A client renamed in the editor, then Edit > Undo and Redo: the clients table shows the
    // name each step leaves at once, not only once the client comes anew.
    void clientsTableFollowsUndoOfARename_data()
    {
        QTest::addColumn<bool>("otherStationShown");
        QTest::newRow("its station shown") << false;
        // The station's clients are named again all the same: shown again, they must not
        // show the name taken back.
        QTest::newRow("another station shown") << true;
    }

    void clientsTableFollowsUndoOfARename()
    {
        QFETCH(bool, otherStationShown);
        QTemporaryDir dir;
        platform::UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        APBSRepresentation rep(
            QStringLiteral("198.51.100.1"), QStringLiteral("public"), QStringLiteral("Station"));
        APBSClientNaming naming;
        naming.savedNameAndIcon = APBSClientNaming::system().savedNameAndIcon;
        naming.vendorForMAC = [](const QString &) { return QString(); };
        rep.setClientNaming(naming);
        auto client = std::make_shared<APBSClient>();
        client->setMacAddress(QStringLiteral("00:1b:63:00:00:07"));
        client->addWifiStrengthSnapshot({ QDateTime(), -55, -92 });
        rep.wifiStatus()->addNewClients({ client });
        const UndoMenu menu;
        QVERIFY(QTest::qWaitForWindowActive(menu.window));
        QAction *undo = menu.undo;
        QAction *redo = menu.redo;
        QVERIFY(undo && redo);

        APWClientsController clients(nullptr, &defaults);
        clients.setApbsRepresentation(&rep);
        clients.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clients));
        const auto shownName
            = [&clients] { return clients.wifiClientsModel()->index(0, 0).data().toString(); };
        const QString before = shownName();
        QVERIFY(clients.editNameIconOfRow(0));
        auto *editor = EditNameAndIconManager::sharedManager()->editViewContentViewController();
        editor->nameTextField()->setText(QStringLiteral("Hall tablet"));
        QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
        QCOMPARE(shownName(), QStringLiteral("Hall tablet"));
        QTRY_VERIFY(undo->isEnabled());
        EditNameAndIconManager::sharedManager()->closePopover();

        QVERIFY(menu.focus());
        APBSRepresentation other(
            QStringLiteral("198.51.100.2"), QStringLiteral("public"), QStringLiteral("Other"));
        if (otherStationShown)
            clients.setApbsRepresentation(&other);
        undo->trigger();
        QCOMPARE(client->name(), before);
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QCOMPARE(client->name(), QStringLiteral("Hall tablet"));
        undo->trigger();
        clients.setApbsRepresentation(&rep);
        QCOMPARE(shownName(), before);
    }

    // The station renamed (and given an icon) from its pane, then Edit > Undo and Redo: the
    // station shows the name and icon each step leaves, in its pane and its list row (which
    // read the device), also when the pane showed another station meanwhile.
    void stationFollowsUndoOfARename_data()
    {
        QTest::addColumn<bool>("otherStationShown");
        QTest::newRow("its pane shown") << false;
        QTest::newRow("another station shown") << true;
    }

    void stationFollowsUndoOfARename()
    {
        QFETCH(bool, otherStationShown);
        const QString scannedName = QStringLiteral("router.lab.example");
        ZQHostDisplayFormatter *scanned
            = ZQScanDataInterface::newDisplayFormatterForMACAddress(kMac, mainContext());
        QVERIFY(scanned);
        scanned->setDisplayName(scannedName);
        QVERIFY(mainContext()->save());
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        const QString modelIcon = device->iconName();
        const UndoMenu menu;
        QVERIFY(QTest::qWaitForWindowActive(menu.window));
        QVERIFY(menu.undo && menu.redo);

        ZedAdedIzuvuDetailController detail;
        detail.setApwDevice(device.get());
        detail.resize(800, 600);
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        QTest::mouseClick(detail.nameTextField(), Qt::LeftButton);
        EditNameAndIconManager *editor = EditNameAndIconManager::sharedManager();
        QVERIFY(editor->popover());
        const QString newIcon = editor->iconCategorys().constFirst()->items.constLast()->iconName;
        QVERIFY(newIcon != modelIcon);
        EditNameAndIconViewController *content = editor->editViewContentViewController();
        content->updateUIWithNameAndIcon(QStringLiteral("Hall Station"), newIcon);
        QTest::mouseClick(content->confirmButton(), Qt::LeftButton);
        QCOMPARE(device->name(), QStringLiteral("Hall Station"));
        QTRY_VERIFY(menu.undo->isEnabled());
        editor->closePopover();

        QVERIFY(menu.focus());
        const std::unique_ptr<ZedAdedIzuvuDevice> other
            = station(QStringLiteral("00-15-6D-00-00-02"));
        if (otherStationShown)
            detail.setApwDevice(other.get());
        const struct
        {
            QAction *press;
            QString name;
            QString icon;
        } steps[] = { { menu.undo, scannedName, modelIcon },
            { menu.redo, QStringLiteral("Hall Station"), newIcon },
            { menu.undo, scannedName, modelIcon } };
        for (const auto &step : steps) {
            QVERIFY(step.press->isEnabled());
            step.press->trigger();
            QCOMPARE(device->name(), step.name);
            QCOMPARE(device->iconName(), step.icon);
            if (!otherStationShown)
                QCOMPARE(detail.shadedIconView()->iconName(), step.icon);
            detail.setApwDevice(device.get());
            QCOMPARE(detail.nameTextField()->labelText(), step.name);
            if (otherStationShown)
                detail.setApwDevice(other.get());
        }
    }

    // The pane says in words what the list row's bubble shows, and follows each new record
    // of the station: "Errors reported" while the error flag (0x20 of "syFl") is set.
    void paneSaysTheStationStatus()
    {
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        ZedAdedIzuvuDetailController detail;
        detail.resize(800, 600);
        detail.show();
        detail.setApwDevice(device.get());
        struct Step
        {
            const char *flags;
            QString text;
            bool yellow;
        };
        const QString errors = QStringLiteral("Errors reported");
        const QString normal = QStringLiteral("Normal");
        for (const Step &step : { Step { "A0", errors, true }, Step { "1F", normal, false },
                 Step { nullptr, normal, false }, Step { "20", errors, true } }) {
            const QString flags
                = step.flags ? QStringLiteral(",syFl=") + QLatin1String(step.flags) : QString();
            device->interpretTXTData(
                txt(QStringLiteral("syAP=114,waMA=00-15-6D-00-00-01") + flags));
            QLabel *text = detail.systemStatusTF();
            QCOMPARE(text->text(), step.text);
            QVERIFY(text->isVisible());
            // Beside it the bubble of the list row, yellow or green.
            QLabel *bubble = detail.systemStatusBubble();
            QVERIFY(bubble->isVisible());
            const QImage image = bubble->pixmap().toImage();
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            QCOMPARE(middle.red() > 200 && middle.green() > 150, step.yellow);
            QVERIFY2(middle.green() > 150, qPrintable(middle.name()));
        }
        // The line under the name leaves the name the height of its large type.
        ZQTextFieldAsButtonView *name = detail.nameTextField();
        QVERIFY2(name->height() >= QFontMetrics(name->labelFont()).height(),
            qPrintable(QString::number(name->height())));
        QVERIFY(name->geometry().bottom() < detail.systemStatusTF()->geometry().top());
        detail.setApwDevice(nullptr);
        QVERIFY(detail.systemStatusTF()->text().isEmpty());
    }

    // A link no application takes is said in the window, naming the link.
    void configurationLinkWithoutAHandlerIsSaid()
    {
        const std::unique_ptr<ZedAdedIzuvuDevice> device = station();
        device->setName(QStringLiteral("Test Base A"));
        ZedAdedIzuvuDetailController detail;
        detail.setApwDevice(device.get());
        detail.show();
        QList<QUrl> opened;
        detail.setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        detail.airportUtilityButton()->click();
        QCOMPARE(opened.size(), 1);
        QVERIFY(!detail.openFailedAlert());

        // The desktop's own opener, on a desktop where nothing takes the link's scheme.
        uitest::NoLinkHandler none;
        detail.setUrlOpener({});
        detail.airportUtilityButton()->click();
        QTRY_VERIFY(detail.openFailedAlert());
        QMessageBox *alert = detail.openFailedAlert();
        QVERIFY(alert->isVisible());
        QVERIFY2(alert->text().contains(QStringLiteral("apconfig:?macaddr=00-15-6D-00-00-01")),
            qPrintable(alert->text()));
        QVERIFY(alert->text().contains(QStringLiteral("No application")));
        // Pressed again, one message, not a pile.
        const QPointer<QMessageBox> first(alert);
        detail.airportUtilityButton()->click();
        QTRY_VERIFY(!first);
        QVERIFY(detail.openFailedAlert());
        QCOMPARE(detail.findChildren<QMessageBox *>().size(), 1);
        alert = detail.openFailedAlert();
        alert->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!detail.openFailedAlert());
    }
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationPane)
#include "TestBaseStationPane.moc"
