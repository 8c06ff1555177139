#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/StoreStack.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using platform::store::ManagedObjectContext;

// "Keep Using It" after a save met damage in the store: as the alert says, the changes that
// could not be saved are not kept, so saving what comes next is not stopped by them, and the
// alert comes back only for a save that fails anew. The damage is in the index of the ports,
// which only a save of a found port writes to; names of hosts are saved elsewhere. One launch
// per process, the slots in order.
class TestShellDamagedKeep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptFileDropsWhatFailedAndSavesWhatFollows();
    void changeMadeAfterTheFailureIsNotDroppedUntried();
    void portScanStillRunningKeepsItsRecord();
    void failedSaveJoiningTheChecksAlertIsToldOf();
    void quitAfterKeepingAsksOnlyForWhatIsPending();

private:
    // A port found on `host` and saved through the application's save action, which meets the
    // damage: the damaged-store alert, on its own.
    static QMessageBox *failToSavePortOf(ZQNetHost *host);
    // Answers the alert with "Keep Using It".
    static bool keepUsingIt(QMessageBox *box);
    // The hosts' names in the store file, read by another connection.
    static QStringList storedHostNames();

    ManagedObjectContext *m_context = nullptr;
    ZQNetHost *m_nas = nullptr;
    ZQNetHost *m_printer = nullptr;
};

void TestShellDamagedKeep::initTestCase()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(homefixture::launchAfterLastRun({ QStringLiteral("home") }));
    m_context = delegate->managedObjectContext();
    ZQNetworkScan *scan = m_context->fetch<ZQNetworkScan>().value(0);
    QVERIFY(scan);
    m_nas = m_context->insertNewObject<ZQNetHost>();
    m_nas->setPlainName(QStringLiteral("nas"));
    scan->addHostsObject(m_nas);
    m_printer = m_context->insertNewObject<ZQNetHost>();
    m_printer->setPlainName(QStringLiteral("printer"));
    scan->addHostsObject(m_printer);
    QVERIFY(m_context->save());
    // The disk fails in the index of the ports, which nothing has read or written yet.
    QVERIFY(homefixture::damagePages(delegate->storeStack()->storePath(),
        "SELECT pageno FROM dbstat WHERE name IN (SELECT name FROM sqlite_master WHERE "
        "type = 'index' AND tbl_name = 'e_ZQNetworkPort')"));
}

QMessageBox *TestShellDamagedKeep::failToSavePortOf(ZQNetHost *host)
{
    ManagedObjectContext *context = host->managedObjectContext();
    auto *record = context->insertNewObject<ZQPortScan>();
    host->setPortScan(record);
    auto *port = context->insertNewObject<ZQNetworkPort>();
    port->setNumber(445);
    record->addPortsObject(port);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    if (TarvikX_AppDelegate::instance()->saveAction() || uitest::visibleAlerts().size() != 1)
        return nullptr;
    return uitest::openAlert(QStringLiteral("damagedStoreAlert"));
}

bool TestShellDamagedKeep::keepUsingIt(QMessageBox *box)
{
    QAbstractButton *keep
        = box ? uitest::buttonTitled(box, QStringLiteral("Keep Using It")) : nullptr;
    if (!keep)
        return false;
    keep->click();
    return QTest::qWaitFor([] { return uitest::visibleAlerts().isEmpty(); });
}

QStringList TestShellDamagedKeep::storedHostNames()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    platform::store::StoreError error;
    auto store = platform::store::StoreCoordinator::open(
        delegate->persistentStoreCoordinator()->sharedModel(), delegate->storeStack()->storePath(),
        &error);
    if (!store)
        return { error.description() };
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    QStringList names;
    for (const ZQNetHost *host : reader.fetch<ZQNetHost>())
        names << host->plainName();
    names.sort();
    return names;
}

void TestShellDamagedKeep::keptFileDropsWhatFailedAndSavesWhatFollows()
{
    QVERIFY(keepUsingIt(failToSavePortOf(m_nas)));
    // The port and its scan are gone, from the host too; nothing waits for a save.
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!m_nas->portScan());

    // A change that does not meet the damage is saved, without a word.
    m_printer->setPlainName(QStringLiteral("printer upstairs"));
    QVERIFY(TarvikX_AppDelegate::instance()->saveAction());
    QVERIFY(uitest::visibleAlerts().isEmpty());
    QCOMPARE(storedHostNames(), QStringList({ "nas", "printer upstairs" }));
}

void TestShellDamagedKeep::changeMadeAfterTheFailureIsNotDroppedUntried()
{
    QMessageBox *box = failToSavePortOf(m_nas);
    QVERIFY(box);
    // Changed while the alert is up, and not saved yet: the answer does not drop it.
    m_printer->setPlainName(QStringLiteral("printer downstairs"));
    QVERIFY(keepUsingIt(box));
    QCOMPARE(m_printer->plainName(), QString("printer downstairs"));
    QVERIFY(m_context->hasChanges());

    // Its own save meets the damage with what failed before, so the alert comes again, and
    // keeping the file now drops both.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    QVERIFY(!TarvikX_AppDelegate::instance()->saveAction());
    QVERIFY(keepUsingIt(uitest::openAlert(QStringLiteral("damagedStoreAlert"))));
    QVERIFY(!m_context->hasChanges());
    QCOMPARE(m_printer->plainName(), QString("printer upstairs"));
    QVERIFY(!m_nas->portScan());
    QCOMPARE(storedHostNames(), QStringList({ "nas", "printer upstairs" }));
}

void TestShellDamagedKeep::portScanStillRunningKeepsItsRecord()
{
    // A listener whose one-place queue of connections is full and is not taken from: the
    // scanner's connect waits, so its scan runs until the listener takes its queue again.
    QTcpServer listener;
    listener.setListenBacklogSize(0);
    QVERIFY(listener.listen(QHostAddress::LocalHostIPv6));
    listener.pauseAccepting();
    QTcpSocket queued;
    queued.connectToHost(QHostAddress::LocalHostIPv6, listener.serverPort());
    QVERIFY(queued.waitForConnected(5000));
    platform::UserDefaults::standard().setValue(ZQPortScanManager::kTimeoutKey, 60.0);
    ZQPortScanManager *queue = ZQPortScanManager::sharedInstance();
    queue->setPreselectedPorts({ listener.serverPort() });
    queue->portScanIPOfNetHost(QStringLiteral("::1"), m_printer);
    ZQPortScan *record = m_printer->portScan();
    QVERIFY(record && record->isScanning());

    // The record is among what the failed save held, but the scan still writes into it.
    QVERIFY(keepUsingIt(failToSavePortOf(m_nas)));
    QCOMPARE(m_printer->portScan(), record);
    QCOMPARE(record->managedObjectContext(), m_context);
    QVERIFY(m_context->hasChanges());

    // Its end saves it, which meets the damage with the port before it: told again, and now
    // both go.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^Core Data Unresolved error .+ in addSavedScanToCoreData$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    listener.resumeAccepting();
    QTRY_VERIFY_WITH_TIMEOUT(uitest::openAlert(QStringLiteral("damagedStoreAlert")), 20000);
    QVERIFY(!record->isScanning());
    QVERIFY(keepUsingIt(uitest::openAlert(QStringLiteral("damagedStoreAlert"))));
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!m_printer->portScan());
}

void TestShellDamagedKeep::failedSaveJoiningTheChecksAlertIsToldOf()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
    delegate->storeStack()->stopIntegrityCheck();
    delegate->storeStack()->startIntegrityCheck();
    QVERIFY(checked.wait(30000));
    QMessageBox *box = uitest::openAlert(QStringLiteral("damagedStoreAlert"));
    QVERIFY(box);
    const QString dropped = QStringLiteral("the changes are not kept");
    QVERIFY(!uitest::shownInformativeText(box).contains(dropped));

    // A save that meets the damage while the check's alert is up joins that alert, whose
    // "Keep Using It" then drops what the save held: the alert now says so.
    QCOMPARE(failToSavePortOf(m_nas), box);
    QVERIFY2(uitest::shownInformativeText(box).contains(dropped),
        qPrintable(uitest::shownInformativeText(box)));
    // Its path still wraps inside the alert.
    auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(informative);
    QTRY_VERIFY(informative->geometry().right() < box->width());
    const QString cut = uitest::linesCutByTheLabel(informative);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QVERIFY(keepUsingIt(box));
    QVERIFY(!m_context->hasChanges());
    QVERIFY(!m_nas->portScan());
}

void TestShellDamagedKeep::quitAfterKeepingAsksOnlyForWhatIsPending()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    bool terminated = false;
    delegate->setTerminator([&terminated] { terminated = true; });

    // What is pending still cannot be saved: quitting asks before it is lost.
    QMessageBox *box = failToSavePortOf(m_nas);
    QVERIFY(box);
    m_printer->setPlainName(QStringLiteral("printer in the hall"));
    QVERIFY(keepUsingIt(box));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saving while quitting failed:"));
    delegate->requestQuit();
    QMessageBox *ask = uitest::openAlert(QStringLiteral("quitAnywayAlert"));
    QVERIFY(ask);
    uitest::buttonTitled(ask, QStringLiteral("Cancel"))->click();
    QVERIFY(!terminated);

    // Once the failed saves' changes are dropped, nothing is lost by quitting.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^save failed:"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^a save met damage in the store"));
    QVERIFY(!delegate->saveAction());
    QVERIFY(keepUsingIt(uitest::openAlert(QStringLiteral("damagedStoreAlert"))));
    delegate->requestQuit();
    QVERIFY(!uitest::openAlert(QStringLiteral("quitAnywayAlert")));
    QVERIFY(terminated);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellDamagedKeep)

#include "TestShellDamagedKeep.moc"
