#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <sqlite3.h>

#include <QMessageBox>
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

namespace {

using homefixture::contents;

// Overwrites the last page of the scans' table with junk, as a failing disk would.
bool damageTheLastScanPage(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
        "WHERE name = 'e_ZQNetworkScan' AND pagetype = 'leaf' ORDER BY pageno DESC LIMIT 1",
        -1, &s, nullptr);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    const qint64 page = found ? sqlite3_column_int64(s, 0) : 0;
    const qint64 size = found ? sqlite3_column_int64(s, 1) : 0;
    sqlite3_finalize(s);
    sqlite3_close(db);
    QFile f(path);
    return found && page > 2 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * size)
        && f.write(QByteArray(int(size), char(0x5a))) == size;
}

} // namespace

void TestShellDamagedStore::launchTellsOfTheDamageAndOffersANewStore()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString storePath = delegate->storeStack()->storePath();
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("scan %1 ").arg(i).repeated(20);
    QVERIFY(homefixture::saveLastRunScans(delegate->applicationSupportDirectory(), names));
    QVERIFY(damageTheLastScanPage(storePath));
    const QByteArray damaged = contents(storePath);
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
    QSignalSpy checked(delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);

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
    QVERIFY2(box->informativeText().contains(QDir::toNativeSeparators(storePath)),
        qPrintable(box->informativeText()));
    QVERIFY(!box->detailedText().isEmpty());
    QVERIFY(uitest::buttonTitled(box, "Keep Using It"));
    QAbstractButton *startNew = uitest::buttonTitled(box, "Start New Database");
    QVERIFY(startNew);
    // The check only read the file.
    QCOMPARE(contents(storePath), damaged);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("store error"));
    startNew->click();
    // The damaged file is kept, as it was, and a new, empty store takes its place.
    QTRY_VERIFY(uitest::openAlert("storeErrorAlert"));
    QMessageBox *notice = uitest::openAlert("storeErrorAlert");
    QCOMPARE(notice->text(), QString("A new scan database was started."));
    const QString kept = delegate->storeStack()->lastMovedAsidePath();
    QVERIFY2(kept.startsWith(storePath + ".damaged-"), qPrintable(kept));
    QVERIFY(notice->informativeText().contains(QDir::toNativeSeparators(kept)));
    QCOMPARE(contents(kept), damaged);
    platform::store::ManagedObjectContext *ctx = delegate->managedObjectContext();
    QVERIFY(ctx);
    QCOMPARE(ctx->fetch<ZQNetworkScan>().size(), 0);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellDamagedStore)

#include "TestShellDamagedStore.moc"
