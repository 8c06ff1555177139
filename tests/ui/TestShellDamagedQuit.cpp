#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

// The damaged-store alert closed without an answer, by its frame or by quitting, chose nothing:
// the damage is not remembered as kept, and the next start's check asks again. Escape is its
// "Keep Using It". One launch per process.
class TestShellDamagedQuit : public QObject
{
    Q_OBJECT

private slots:
    void onlyAnAnswerKeepsTheDamagedFile();
};

void TestShellDamagedQuit::onlyAnAnswerKeepsTheDamagedFile()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    int terminated = 0;
    delegate->setTerminator([&terminated] { ++terminated; });
    const QString storePath = delegate->storeStack()->storePath();
    QVERIFY(homefixture::saveManyLastRunScans(delegate->applicationSupportDirectory()));
    QVERIFY(homefixture::damagePages(storePath,
        "SELECT pageno FROM dbstat WHERE name = 'e_ZQNetworkScan' AND pagetype = 'leaf' "
        "ORDER BY pageno DESC LIMIT 1"));
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue("pTarvikXFirstBoot", false);
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
    delegate->applicationDidFinishLaunching();
    QVERIFY(checked.wait(30000));
    // The check a start makes; answers the alert it brought, or null.
    auto nextStartAsks = [&]() -> QMessageBox * {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the store is damaged"));
        delegate->storeStack()->stopIntegrityCheck();
        delegate->storeStack()->startIntegrityCheck();
        if (!checked.wait(30000))
            return nullptr;
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (box = uitest::openAlert(QStringLiteral("damagedStoreAlert"))); });
        return box;
    };
    const auto keptStored = [&] { return defaults.value("damagedStoreKeptInUse").isValid(); };
    QMessageBox *box = uitest::openAlert(QStringLiteral("damagedStoreAlert"));
    QVERIFY(box);

    // Its frame's close button.
    QPointer<QMessageBox> guarded(box);
    box->close();
    QTRY_VERIFY(!guarded || !guarded->isVisible());
    QVERIFY(!keptStored());
    QVERIFY((box = nextStartAsks()));

    // Ctrl+Q with the alert open ends the program, and says nothing about the damage.
    guarded = box;
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(terminated, 1);
    QTRY_VERIFY(!guarded || !guarded->isVisible());
    QVERIFY(!keptStored());
    QVERIFY((box = nextStartAsks()));

    // Escape is its Cancel button, "Keep Using It": kept, the same damage is not asked about
    // again.
    guarded = box;
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!guarded || !guarded->isVisible());
    QVERIFY(keptStored());
    QVERIFY(!nextStartAsks());
}

TARVIK_ISOLATED_TEST_MAIN(TestShellDamagedQuit)

#include "TestShellDamagedQuit.moc"
