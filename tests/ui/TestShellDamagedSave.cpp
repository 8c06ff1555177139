#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanner.h"
#include "ui/IsolatedTestMain.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// A save that meets damage in the store once the program runs (the start and its check found
// none): the user is told of the damage as the check tells of it, and the new store that the
// alert offers takes what the save could not keep. One launch per process, so the file is built
// twice: the damage is met in the scans' indexes, which only the save writes, or (built with
// DAMAGE_WHERE_ROWS_ARE_NUMBERED) in the scans' last page, where the store looks for the highest
// row as the first new scan is made.
class TestShellDamagedSave : public QObject
{
    Q_OBJECT

private slots:
    void scanThatCannotBeSavedGoesIntoTheNewStore();
};

using homefixture::contents;

void TestShellDamagedSave::scanThatCannotBeSavedGoesIntoTheNewStore()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    QVERIFY(homefixture::saveManyLastRunScans(delegate->applicationSupportDirectory()));
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue("pTarvikXFirstBoot", false);
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);
    delegate->applicationDidFinishLaunching();
    MainWindowController *window = delegate->windowController();
    QVERIFY(window && window->isVisible());
    QVERIFY(checked.wait(30000));
    QVERIFY(uitest::visibleAlerts().isEmpty());

    // A finished scan as the scanner leaves it in its own context: a new network, a host
    // and its device, the device also among the network's (a many-to-many pair).
    std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
        { { "StartIP", "10.7.0.1" }, { "EndIP", "10.7.0.2" }, { "BroadcastAddress", "10.7.0.255" },
            { "NetworkAddress", "10.7.0.0" } },
        "10.7.0.9");
    QVERIFY(container);
    std::unique_ptr<NetworkScanner> scanner
        = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
            container, delegate->persistentStoreCoordinator());
    platform::store::ManagedObjectContext *scanContext = scanner->scanMOC();
#ifdef DAMAGE_WHERE_ROWS_ARE_NUMBERED
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name = 'e_ZQNetworkScan' AND pagetype = 'leaf' "
        "ORDER BY pageno DESC LIMIT 1"));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^cannot read the rows of \"ZQNetworkScan\""));
#endif
    auto *network = scanContext->insertNewObject<ZQNetwork>();
    network->setName(QStringLiteral("home"));
    auto *scan = scanContext->insertNewObject<ZQNetworkScan>();
    scan->setName(QStringLiteral("the scan the damage met"));
    network->addScansObject(scan);
    auto *host = scanContext->insertNewObject<ZQNetHost>();
    host->setPlainName(QStringLiteral("nas"));
    scan->addHostsObject(host);
    auto *device = scanContext->insertNewObject<ZQUniqueHostInstance>();
    host->setUniqueHostInstance(device);
    network->addUniqueHostsInNetworkObject(device);

#ifndef DAMAGE_WHERE_ROWS_ARE_NUMBERED
    // The disk fails now, in the scans' indexes, which the save of a new scan writes to and
    // nothing has read yet. (The rows were numbered as the objects were made, before.)
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name IN "
        "(SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'e_ZQNetworkScan')"));
#endif
    const QByteArray damaged = contents(storePath);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^Core Data Unresolved error .+ in saveScan$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    window->scanInteractionController()->networkScannerDidFinishScan(scanner.get(), scan);

    // One alert, the check's, not the general "could not be saved".
    QCOMPARE(uitest::visibleAlerts().size(), 1);
    QMessageBox *box = uitest::openAlert("damagedStoreAlert");
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), window);
    QCOMPARE(box->text(), QString("The scan database is damaged."));
    QVERIFY2(uitest::shownInformativeText(box).contains(QDir::toNativeSeparators(storePath)),
        qPrintable(uitest::shownInformativeText(box)));
    QAbstractButton *keep = uitest::buttonTitled(box, "Keep Using It");
    QAbstractButton *startNew = uitest::buttonTitled(box, "Start New Database");
    QVERIFY(keep && startNew);
    // Return keeps the file in use: a new store is started only on the button.
    QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), keep);
    // The failed save wrote nothing.
    QCOMPARE(contents(storePath), damaged);

    QMessageBox *notice = homefixture::startNewDatabase();
    QVERIFY(notice);
    const QString kept = delegate->storeStack()->lastMovedAsidePath();
    QVERIFY2(kept.startsWith(storePath + ".damaged-"), qPrintable(kept));
    QCOMPARE(contents(kept), damaged);
    QVERIFY2(uitest::shownInformativeText(notice).contains("are saved in the new database"),
        qPrintable(uitest::shownInformativeText(notice)));

    // The new store holds the scan, and only it, with what it led to; the window shows it and
    // the next start finds it.
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    QVERIFY(context && !context->hasChanges());
    const QList<ZQNetworkScan *> scans = context->fetch<ZQNetworkScan>();
    QCOMPARE(scans.size(), 1);
    ZQNetworkScan *carried = scans.first();
    QCOMPARE(carried->name(), QString("the scan the damage met"));
    QVERIFY(carried->parentNetwork());
    QCOMPARE(carried->parentNetwork()->name(), QString("home"));
    const QList<ZQNetHost *> hosts = carried->hosts();
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.first()->plainName(), QString("nas"));
    ZQUniqueHostInstance *carriedDevice = hosts.first()->uniqueHostInstance();
    QVERIFY(carriedDevice);
    QVERIFY(carried->parentNetwork()->uniqueHostsInNetwork().contains(carriedDevice));
    QCOMPARE(window->scanInteractionController()->currentScan(), carried);
    QCOMPARE(defaults.value(QStringLiteral("pLastNetworkScanID")).toUrl(),
        context->uriForObject(carried));
}

TARVIK_ISOLATED_TEST_MAIN(TestShellDamagedSave)

#include "TestShellDamagedSave.moc"
