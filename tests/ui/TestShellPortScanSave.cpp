#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QTcpServer>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

QList<int> numbersOf(const ZQPortScan *record)
{
    QList<int> numbers;
    for (const ZQNetworkPort *port : record->sortedPorts())
        numbers << int(port->number());
    return numbers;
}

} // namespace

// A port scan whose results cannot be saved when it ends: the user is told as of any other
// failed save, and the ports found are not lost. The scans run against a listener on the
// loopback address. One launch per process; the damaged case comes first, as it needs the
// store as the last run closed it (the pages it damages would otherwise still be in the log).
class TestShellPortScanSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedStoreCarriesThePortsIntoTheNewOne();
    void lockedStoreIsToldAndKeepsThePorts();

private:
    // A saved host of a saved scan in the main context.
    ZQNetHost *savedHost(const QString &name);
    // Scans the listener's port on `host` through the program's queue until the scan ends.
    ZQPortScan *scanListener(ZQNetHost *host);

    QTcpServer m_listener;
};

void TestShellPortScanSave::initTestCase()
{
    QVERIFY(m_listener.listen(QHostAddress::LocalHostIPv6));
    auto *delegate = TarvikX_AppDelegate::instance();
    // A locked store fails a save at once instead of after the usual wait.
    delegate->storeStack()->setBusyTimeoutForTests(50);
    QVERIFY(homefixture::launchAfterLastRun({ QStringLiteral("home") }));
}

ZQNetHost *TestShellPortScanSave::savedHost(const QString &name)
{
    ManagedObjectContext *context = TarvikX_AppDelegate::instance()->managedObjectContext();
    ZQNetworkScan *scan = context->fetch<ZQNetworkScan>().value(0);
    if (!scan) {
        scan = context->insertNewObject<ZQNetworkScan>();
        scan->setName(QStringLiteral("home"));
    }
    auto *host = context->insertNewObject<ZQNetHost>();
    host->setPlainName(name);
    scan->addHostsObject(host);
    return context->save() ? host : nullptr;
}

ZQPortScan *TestShellPortScanSave::scanListener(ZQNetHost *host)
{
    ZQPortScanManager *queue = ZQPortScanManager::sharedInstance();
    bool ended = false;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZQPortScanManagerDidFinishScanningNotification,
        [&ended](const platform::Notification &) { ended = true; }, &observer);
    queue->setPreselectedPorts({ m_listener.serverPort() });
    queue->portScanIPOfNetHost(QStringLiteral("::1"), host);
    if (!QTest::qWaitFor([&ended] { return ended; }, 10000))
        return nullptr;
    return host->portScan();
}

void TestShellPortScanSave::damagedStoreCarriesThePortsIntoTheNewOne()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    ZQNetHost *host = savedHost(QStringLiteral("nas"));
    QVERIFY(host);
    // The disk fails in the index of the ports' scans, which only a save of found ports
    // writes to and nothing has read yet.
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name IN (SELECT name FROM sqlite_master WHERE "
        "type = 'index' AND tbl_name = 'e_ZQNetworkPort')"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^Core Data Unresolved error .+ in addSavedScanToCoreData$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    ZQPortScan *record = scanListener(host);
    QVERIFY(record);
    QCOMPARE(numbersOf(record), QList<int>({ m_listener.serverPort() }));

    // The damage is told as the store's check tells of it, not as a general failure.
    QCOMPARE(uitest::visibleAlerts().size(), 1);
    QMessageBox *box = uitest::openAlert("damagedStoreAlert");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("The scan database is damaged."));
    QMessageBox *notice = homefixture::startNewDatabase();
    QVERIFY(notice);
    QVERIFY2(uitest::shownInformativeText(notice).contains("are saved in the new database"),
        qPrintable(uitest::shownInformativeText(notice)));
    notice->close();

    // The new store holds the port scan with its port and the host it belongs to.
    ManagedObjectContext *context = delegate->managedObjectContext();
    QVERIFY(context && !context->hasChanges());
    const QList<ZQPortScan *> scans = context->fetch<ZQPortScan>();
    QCOMPARE(scans.size(), 1);
    QCOMPARE(numbersOf(scans.first()), QList<int>({ m_listener.serverPort() }));
    QVERIFY(scans.first()->isFinished());
    QVERIFY(scans.first()->parentNetHostPortScan());
    QCOMPARE(scans.first()->parentNetHostPortScan()->plainName(), QString("nas"));
}

void TestShellPortScanSave::lockedStoreIsToldAndKeepsThePorts()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    ZQNetHost *host = savedHost(QStringLiteral("printer"));
    QVERIFY(host);
    auto lock = std::make_unique<homefixture::StoreWriteLock>(storePath);
    QVERIFY(lock->isHeld());

    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^Core Data Unresolved error .+ in addSavedScanToCoreData$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^store error"));
    ZQPortScan *record = scanListener(host);
    QVERIFY(record);
    QTRY_VERIFY(uitest::openAlert("storeErrorAlert"));
    QCOMPARE(uitest::visibleAlerts().size(), 1);
    QMessageBox *box = uitest::openAlert("storeErrorAlert");
    QCOMPARE(box->parentWidget(), delegate->windowController());
    QCOMPARE(box->text(), QString("The port scan could not be saved."));
    QVERIFY2(uitest::shownInformativeText(box).contains("The ports found stay in TarvikX"),
        qPrintable(uitest::shownInformativeText(box)));

    // The ports stay, shown and waiting for the next save, which goes through once the
    // store can be written again.
    QCOMPARE(numbersOf(record), QList<int>({ m_listener.serverPort() }));
    ManagedObjectContext *context = delegate->managedObjectContext();
    QVERIFY(context->hasChanges());
    box->close();
    lock.reset();
    QVERIFY(delegate->saveAction());

    platform::store::StoreError error;
    auto again = platform::store::StoreCoordinator::open(
        delegate->persistentStoreCoordinator()->sharedModel(), storePath, &error);
    QVERIFY2(again, qPrintable(error.description()));
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue, again);
    auto *stored = qobject_cast<ZQPortScan *>(reader.objectWithURI(context->uriForObject(record)));
    QVERIFY(stored);
    QCOMPARE(numbersOf(stored), QList<int>({ m_listener.serverPort() }));
    QVERIFY(stored->isFinished());
}

TARVIK_ISOLATED_TEST_MAIN(TestShellPortScanSave)

#include "TestShellPortScanSave.moc"
