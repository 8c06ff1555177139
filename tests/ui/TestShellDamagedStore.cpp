#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The launch with a store damaged in a page that the start does not read: one launch per
// process, the store damaged before the delegate first asks for it.
class TestShellDamagedStore : public QObject
{
    Q_OBJECT

private slots:
    void launchTellsOfTheDamageAndOffersANewStore();
};

using homefixture::contents;

void TestShellDamagedStore::launchTellsOfTheDamageAndOffersANewStore()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    QVERIFY(homefixture::saveManyLastRunScans(delegate->applicationSupportDirectory()));
    // The last page of the scans' table: the start does not read it.
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name = 'e_ZQNetworkScan' AND pagetype = 'leaf' "
        "ORDER BY pageno DESC LIMIT 1"));
    QByteArray damaged = contents(storePath);
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);

    delegate->applicationDidFinishLaunching();

    MainWindowController *window = delegate->windowController();
    QVERIFY(window && window->isVisible());
    // The start opened the store without meeting the damage; the check after it finds it.
    QVERIFY(delegate->storeStack()->hasManagedObjectContext());
    QVERIFY(checked.wait(30000));
    QMessageBox *box = uitest::openAlert("damagedStoreAlert");
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), window);
    QCOMPARE(box->text(), QString("The scan database is damaged."));
    QVERIFY2(uitest::shownInformativeText(box).contains(QDir::toNativeSeparators(storePath)),
        qPrintable(uitest::shownInformativeText(box)));
    QVERIFY(!box->detailedText().isEmpty());
    QAbstractButton *keep = uitest::buttonTitled(box, "Keep Using It");
    QAbstractButton *startNew = uitest::buttonTitled(box, "Start New Database");
    QVERIFY(keep && startNew);
    // Return keeps the file in use: a new store is started only on the button.
    QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), keep);
    // The check only read the file.
    QCOMPARE(contents(storePath), damaged);

    // Kept in use, the same damage is not asked about again by the next start's check; damage
    // found anew is.
    auto checkAgain = [&] {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
        delegate->storeStack()->stopIntegrityCheck();
        delegate->storeStack()->startIntegrityCheck();
        return checked.wait(30000);
    };
    keep->click();
    QTRY_VERIFY(uitest::visibleAlerts().isEmpty());
    QVERIFY(checkAgain());
    QVERIFY(uitest::visibleAlerts().isEmpty());
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name IN "
        "(SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'e_ZQNetworkScan')"));
    damaged = contents(storePath);
    QVERIFY(checkAgain());

    // The damaged file is kept, as it was, and a new, empty store takes its place.
    QMessageBox *notice = homefixture::startNewDatabase();
    QVERIFY(notice);
    const QString kept = delegate->storeStack()->lastMovedAsidePath();
    QVERIFY2(kept.startsWith(storePath + ".damaged-"), qPrintable(kept));
    QVERIFY(uitest::shownInformativeText(notice).contains(QDir::toNativeSeparators(kept)));
    QCOMPARE(contents(kept), damaged);
    platform::store::ManagedObjectContext *ctx = delegate->managedObjectContext();
    QVERIFY(ctx);
    QCOMPARE(ctx->fetch<ZQNetworkScan>().size(), 0);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellDamagedStore)

#include "TestShellDamagedStore.moc"
