#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/SilentKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/IsolatedTestMain.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQSmallWarningPopover.h"

#include <QLabel>
#include <QtTest>

// A keychain that does not answer (its daemon stopped) while the user presses an SSH action:
// the wait is given up, the user is told which password could not be read and why, and the
// Ctrl+Q pressed during the wait ends the program once the wait is over. One quit per process.
class TestShellQuitDuringKeychainWait : public QObject
{
    Q_OBJECT

private slots:
    void ctrlQDuringTheWaitEndsTheProgramAfterIt();
};

void TestShellQuitDuringKeychainWait::ctrlQDuringTheWaitEndsTheProgramAfterIt()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    auto memory = std::make_unique<SilentKeychainBackend>();
    memory->answerAll();
    ZQKeychain::setBackend(std::move(memory));
    auto *delegate = TarvikX_AppDelegate::instance();
    int terminated = 0;
    delegate->setTerminator([&terminated] { ++terminated; });
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    ZQFavoriteContainer *f = ZQFavoriteContainer::favoriteContainerInContext(context);
    f->setName(QStringLiteral("nas"));
    ZQFavoriteWOL *s = f->wolFavorite();
    s->setMacAddress(QStringLiteral("00:00:0c:12:34:57"));
    s->setIpAddress(QStringLiteral("192.0.2.9"));
    s->setSshEnabled(true);
    s->setSshUsername(QStringLiteral("admin"));
    s->setStorePasswordInKeychain(true);
    // Stored in the keychain by an earlier run: this one has no copy of its own.
    QVERIFY(ZQKeychain::setPassword(QStringLiteral("s3cret"),
        ZQFavoriteWOL::keychainServiceForKey(s->sshPasswordKey()), QStringLiteral("admin")));
    IPToolsFavoritesTreeController::fixedContainer(context, ZQFavoriteContainer::FavoritesSubtype)
        ->addChildrenObject(f);
    QVERIFY(context->save());

    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    WakeOnLanViewControllerOSX *view = window->ipToolsViewController()->wolViewController();
    view->setActiveFavorite(f);

    QAction *quit = delegate->quitAction();
    QVERIFY(quit);

    // The daemon stops; the user presses Sleep, then Ctrl+Q while the program waits: the
    // shortcut's action reaches the program as the key does, queued behind the wait.
    auto silent = std::make_unique<SilentKeychainBackend>();
    silent->onFirstAsk
        = [quit] { QMetaObject::invokeMethod(quit, &QAction::trigger, Qt::QueuedConnection); };
    ZQKeychain::setBackend(std::move(silent));
    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    view->sleepButtonPressed(view->sleepButton());
    QCOMPARE(terminated, 0);
    QVERIFY(!s->isPerformingSleep());
    ZQSmallWarningPopover *told = view->smallWarningPopover();
    QVERIFY(told);
    QVERIFY2(told->subtitleLabel()->text().contains(QStringLiteral("\"nas\"")),
        qPrintable(told->subtitleLabel()->text()));
    QVERIFY2(told->subtitleLabel()->text().contains(QStringLiteral("did not answer")),
        qPrintable(told->subtitleLabel()->text()));

    QTRY_COMPARE(terminated, 1);
}

TARVIK_ISOLATED_TEST_MAIN(TestShellQuitDuringKeychainWait)
#include "TestShellQuitDuringKeychainWait.moc"
