#include "UiTestSupport.h"
#include "platform/UserDefaults.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "ui/IsolatedTestMain.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QMessageBox>
#include <QtTest>

// The launch with a scan database that cannot be opened. One launch per process: the store
// is broken before the delegate first asks for it.
class TestShellStoreTrouble : public QObject
{
    Q_OBJECT

private slots:
    void launchShowsAClosedStoreOnceOverTheWindow();
};

using uitest::visibleAlerts;

void TestShellStoreTrouble::launchShowsAClosedStoreOnceOverTheWindow()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString path = delegate->storeStack()->storePath();
    // A folder where the file should be: the store stays closed.
    QVERIFY(QDir().mkpath(path + "/kept"));
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("store error"));

    delegate->applicationDidFinishLaunching();

    MainWindowController *window = delegate->windowController();
    QVERIFY(window && window->isVisible());
    // Every view asked for the store while the window came up; the user sees one alert, a
    // sheet of that window, so the window does not cover it.
    QTRY_COMPARE(visibleAlerts().size(), 1);
    QMessageBox *box = visibleAlerts().first();
    QCOMPARE(box->objectName(), QString("storeErrorAlert"));
    QCOMPARE(box->parentWidget(), window);
    QCOMPARE(box->text(), QString("The scan database cannot be opened."));
    QVERIFY2(uitest::shownInformativeText(box).contains(QDir::toNativeSeparators(path)),
        qPrintable(uitest::shownInformativeText(box)));
    // Asking again while it stays closed shows nothing new; what was there is untouched.
    QCOMPARE(delegate->managedObjectContext(), nullptr);
    QCOMPARE(visibleAlerts().size(), 1);
    QVERIFY(QFileInfo(path + "/kept").isDir());
    box->close();
    QTRY_VERIFY(visibleAlerts().isEmpty());

    // A scan asked for later says why it cannot start, instead of doing nothing.
    std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
        { { "StartIP", "10.7.0.1" }, { "EndIP", "10.7.0.2" }, { "BroadcastAddress", "10.7.0.255" },
            { "NetworkAddress", "10.7.0.0" } },
        "10.7.0.9");
    QVERIFY(container);
    QTest::ignoreMessage(QtWarningMsg, "no scan without a store");
    window->scanInteractionController()->startNetworkScanWithScanContainer(container);
    QVERIFY(!window->scanInteractionController()->isInScanMode());
    QTRY_COMPARE(visibleAlerts().size(), 1);
    QCOMPARE(visibleAlerts().first()->objectName(), QString("noStoreAlert"));
    QCOMPARE(visibleAlerts().first()->parentWidget(), window);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellStoreTrouble)

#include "TestShellStoreTrouble.moc"
