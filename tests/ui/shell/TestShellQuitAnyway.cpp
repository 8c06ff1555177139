#include "model/entities/GlobalData.h"
#include "model/entities/ZQNetHostNote.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <sqlite3.h>

#include <QMessageBox>
#include <QtTest>

// A quit whose save fails (another program holds the store's write lock) asks "Quit anyway?".
// While that question is open, further quit requests (Ctrl+Q again) leave it to the user: no
// second save, no wait on the lock, no quit behind the question's back; and the question
// tells the failure in the user's words. One quit per process.
class TestShellQuitAnyway : public QObject
{
    Q_OBJECT

private slots:
    void quitAnywayIsTheUsersToAnswer();
};

void TestShellQuitAnyway::quitAnywayIsTheUsersToAnswer()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *delegate = TarvikX_AppDelegate::instance();
    int terminated = 0;
    delegate->setTerminator([&terminated] { ++terminated; });
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    QVERIFY(context);
    context->insertNewObject<ZQNetHostNote>()->setText(QStringLiteral("unsaved"));
    QVERIFY(context->hasChanges());

    delegate->storeStack()->setBusyTimeoutForTests(50);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(delegate->storeStack()->storePath()), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("saving while quitting failed"));
    delegate->requestQuit();
    QMessageBox *alert = nullptr;
    QTRY_VERIFY((alert = window->findChild<QMessageBox *>("quitAnywayAlert"))
        || (alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
    QCOMPARE(alert->objectName(), QStringLiteral("quitAnywayAlert"));
    QVERIFY(alert->isVisible());
    QVERIFY2(!alert->detailedText().contains(QStringLiteral("BEGIN")),
        qPrintable(alert->detailedText()));
    QVERIFY2(alert->detailedText().contains(QStringLiteral("Another program")),
        qPrintable(alert->detailedText()));

    // The lock let go: a save tried again now would succeed and quit behind the question.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    delegate->storeStack()->setBusyTimeoutForTests(10000);
    delegate->requestQuit();
    delegate->requestQuit();
    QCOMPARE(terminated, 0);
    QVERIFY(context->hasChanges());
    QVERIFY(alert->isVisible());

    // The user's answer ends it.
    QAbstractButton *quitAnyway = nullptr;
    for (QAbstractButton *b : alert->buttons())
        if (b->text() == QLatin1String("Quit anyway"))
            quitAnyway = b;
    QVERIFY(quitAnyway);
    quitAnyway->click();
    QTRY_COMPARE(terminated, 1);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellQuitAnyway)
#include "TestShellQuitAnyway.moc"
