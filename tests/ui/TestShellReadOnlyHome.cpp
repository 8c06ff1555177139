#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "platform/UserDefaults.h"
#include "scan/params/NetworkScanContainer.h"
#include "ui/IsolatedTestMain.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

// The launch in a home that cannot be written (a read-only file system): one launch per
// process, the home made read-only before the delegate first asks for its store.
class TestShellReadOnlyHome : public QObject
{
    Q_OBJECT

private slots:
    void launchSaysOnceThatNothingCanBeSavedAndShowsTheScans();
};

using homefixture::contents;
using uitest::visibleAlerts;

void TestShellReadOnlyHome::launchSaysOnceThatNothingCanBeSavedAndShowsTheScans()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    QVERIFY(homefixture::saveLastRunScans(delegate->applicationSupportDirectory(), { "kept scan" }));
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue("pTarvikXFirstBoot", false);
    defaults.sync();
    QVERIFY(defaults.isWritable());
    const QString settingsPath = defaults.filePath();
    const QByteArray storeBefore = contents(storePath);
    const QByteArray settingsBefore = contents(settingsPath);
    const QStringList homes { qEnvironmentVariable("XDG_CONFIG_HOME"),
        qEnvironmentVariable("XDG_DATA_HOME") };
    for (const QString &home : homes)
        QVERIFY2(homefixture::mountReadOnly(home), qPrintable(home));
    auto unmount = qScopeGuard([&] {
        for (const QString &home : homes)
            QProcess::execute("umount", { "-l", home });
    });
    QVERIFY(!defaults.isWritable());

    delegate->applicationDidFinishLaunching();

    MainWindowController *window = delegate->windowController();
    QVERIFY(window && window->isVisible());
    // One alert over the window says that neither settings nor scans can be kept.
    QTRY_COMPARE(visibleAlerts().size(), 1);
    QMessageBox *box = visibleAlerts().first();
    QCOMPARE(box->objectName(), QString("storeErrorAlert"));
    QCOMPARE(box->parentWidget(), window);
    QCOMPARE(box->text(), QString("Settings and scans cannot be saved."));
    QVERIFY2(uitest::shownInformativeText(box).contains(QDir::toNativeSeparators(settingsPath))
            && uitest::shownInformativeText(box).contains(QDir::toNativeSeparators(storePath)),
        qPrintable(uitest::shownInformativeText(box)));
    box->close();
    QTRY_VERIFY(visibleAlerts().isEmpty());

    // The earlier scans are there to look at.
    platform::store::ManagedObjectContext *ctx = delegate->managedObjectContext();
    QVERIFY(ctx);
    const QList<ZQNetworkScan *> scans = ctx->fetch<ZQNetworkScan>();
    QCOMPARE(scans.size(), 1);
    QCOMPARE(scans.first()->name(), QString("kept scan"));

    // A new scan says why it cannot start rather than running into a failed save.
    std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
        { { "StartIP", "10.7.0.1" }, { "EndIP", "10.7.0.2" }, { "BroadcastAddress", "10.7.0.255" },
            { "NetworkAddress", "10.7.0.0" } },
        "10.7.0.9");
    QVERIFY(container);
    QTest::ignoreMessage(QtWarningMsg, "no scan into a read-only store");
    window->scanInteractionController()->startNetworkScanWithScanContainer(container);
    QVERIFY(!window->scanInteractionController()->isInScanMode());
    QTRY_COMPARE(visibleAlerts().size(), 1);
    QCOMPARE(visibleAlerts().first()->objectName(), QString("noStoreAlert"));
    QVERIFY(uitest::shownInformativeText(visibleAlerts().first()).contains("can only be read"));
    visibleAlerts().first()->close();

    // Nothing was written: not the store, not the settings.
    delegate->saveRestorableStateNow();
    QCOMPARE(contents(storePath), storeBefore);
    QCOMPARE(contents(settingsPath), settingsBefore);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellReadOnlyHome)

#include "TestShellReadOnlyHome.moc"
