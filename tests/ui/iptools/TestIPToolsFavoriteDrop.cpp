// A favourite dropped into "Favorites" from another root is copied, and the copy reads and writes
// the keychain, which may keep the program waiting on an unlock prompt; what the user does
// meanwhile comes after it.
#include "basestation/KeychainTestBackends.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/SilentKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQOutlineView.h"

#include <QAction>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QtTest>

using Tree = IPToolsFavoritesTreeController;

class TestIPToolsFavoriteDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dropCopiesOutsideTheDrop_data();
    void dropCopiesOutsideTheDrop();
    void dropCopyIsOneUndoStep();
    void dropCopySaysWhatTheKeychainFailed_data();
    void dropCopySaysWhatTheKeychainFailed();

private:
    void useTroubledKeychain();

    TroubledKeychainBackend *m_keychain = nullptr; // owned by ZQKeychain
};

void TestIPToolsFavoriteDrop::initTestCase()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    useTroubledKeychain();
}

void TestIPToolsFavoriteDrop::useTroubledKeychain()
{
    auto keychain = std::make_unique<TroubledKeychainBackend>();
    m_keychain = keychain.get();
    ZQKeychain::setBackend(std::move(keychain));
}

void TestIPToolsFavoriteDrop::dropCopiesOutsideTheDrop_data()
{
    QTest::addColumn<bool>("closedDuringThePrompt");
    QTest::addColumn<bool>("desktopKeychain"); // the Secret Service the harness runs
    QTest::newRow("window kept") << false << false;
    QTest::newRow("window closed during the unlock prompt") << true << false;
    QTest::newRow("the desktop's keychain") << false << true;
}

// The drop itself leaves the keychain alone; the copy follows it, with a password of its own.
// A window closed while the copy waits on the keychain goes only once the copy is made and
// stored: nothing of the program runs inside the wait, so nothing of the window or the outline
// the drop was made on is touched after it went (the sanitizer would end the test).
void TestIPToolsFavoriteDrop::dropCopiesOutsideTheDrop()
{
    QFETCH(bool, closedDuringThePrompt);
    QFETCH(bool, desktopKeychain);
    TroubledKeychainBackend *keychain = desktopKeychain ? nullptr : m_keychain;
    const auto troubledAgain = qScopeGuard([this, desktopKeychain] {
        if (desktopKeychain)
            useTroubledKeychain();
    });
    if (desktopKeychain) {
        ZQKeychain::setBackend(nullptr);
        QVERIFY2(ZQKeychain::remembersPasswords(), "the harness runs no Secret Service");
    }
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    ZQFavoriteContainer *recent = ZQFavoriteContainer::favoriteContainerInContext(context);
    recent->setName(QStringLiteral("nas"));
    recent->wolFavorite()->setMacAddress(QStringLiteral("00:00:0c:12:34:56"));
    recent->wolFavorite()->setSshEnabled(true);
    recent->wolFavorite()->setSshUsername(QStringLiteral("admin"));
    recent->wolFavorite()->setStorePasswordInKeychain(true);
    recent->wolFavorite()->setSshPassword(QStringLiteral("s3cret"));
    Tree::fixedContainer(context, ZQFavoriteContainer::RecentSubtype)->addChildrenObject(recent);
    QVERIFY(context->save());
    // A window stays: closing the last one would only hide it.
    MainWindowController *staying = MainWindowController::spawnNewMainWindowWithMode(3);
    QPointer<MainWindowController> window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowExposed(staying));
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    Tree *tree = pane->treeController();
    tree->rearrangeObjects();
    ZQOutlineView *outline = pane->outlineView();
    const QModelIndex favorites = tree->indexForContainer(tree->favoritesFavoriteContainer());
    QVERIFY(favorites.isValid());
    const std::unique_ptr<QMimeData> dragged(tree->mimeData({ tree->indexForContainer(recent) }));
    QVERIFY(dragged);
    outline->scrollTo(favorites);
    const QPoint at = outline->visualRect(favorites).center();

    const int reads = keychain ? keychain->reads.load() : 0;
    bool userActed = !keychain;
    if (keychain)
        keychain->whileReading = [&] {
            userActed = true;
            if (closedDuringThePrompt)
                window->close();
        };
    QWidget *rows = outline->viewport();
    QDragEnterEvent entering(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &entering);
    QDragMoveEvent moving(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &moving);
    QVERIFY(moving.isAccepted());
    QDropEvent dropping(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &dropping);
    QVERIFY(dropping.isAccepted());
    if (keychain) {
        QCOMPARE(keychain->reads, reads);
        QTRY_VERIFY(keychain->reads > reads);
        keychain->whileReading = nullptr;
    }
    QTRY_VERIFY(userActed);
    // The window (and with it the tree) may be gone now.
    tree = nullptr;
    outline = nullptr;
    QList<ZQFavoriteContainer *> named;
    const auto copies = [&] {
        named.clear();
        for (ZQFavoriteContainer *f : context->fetch<ZQFavoriteContainer>())
            if (f != recent && f->name() == QLatin1String("nas"))
                named << f;
        return named.size();
    };
    QTRY_COMPARE(copies(), 1);
    ZQFavoriteContainer *copy = named.first();
    QCOMPARE(copy->parentContainer(),
        Tree::fixedContainer(context, ZQFavoriteContainer::FavoritesSubtype));
    QVERIFY(copy->wolFavorite() != recent->wolFavorite());
    QCOMPARE(copy->wolFavorite()->sshPassword(), QStringLiteral("s3cret"));
    QVERIFY(!context->hasChanges());
    if (closedDuringThePrompt)
        QTRY_VERIFY(window.isNull());
    else
        window->close();
    // The copy, its password read among it, is one step: one Undo takes all of it back.
    platform::store::UndoManager *undo = context->undoManager();
    QVERIFY(undo && undo->canUndo());
    QCOMPARE(undo->undoActionName(), QStringLiteral("Add Favorite"));
    undo->undo();
    QCOMPARE(copies(), 0);
    QVERIFY(!context->hasChanges() || context->save());
    QCOMPARE(recent->parentContainer(),
        Tree::fixedContainer(context, ZQFavoriteContainer::RecentSubtype));
    staying->close();
}

// A favourite with a keychain password dropped into "Favorites", the keychain keeping the copy
// waiting: Edit > Undo names the drop and takes back the whole
// copy (none is left over, in the window or the store), and Redo puts it back in "Favorites".
void TestIPToolsFavoriteDrop::dropCopyIsOneUndoStep()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    ZQFavoriteContainer *recent = ZQFavoriteContainer::favoriteContainerInContext(context);
    recent->setName(QStringLiteral("nas"));
    recent->wolFavorite()->setMacAddress(QStringLiteral("00:00:0c:12:34:56"));
    recent->wolFavorite()->setSshEnabled(true);
    recent->wolFavorite()->setSshUsername(QStringLiteral("admin"));
    recent->wolFavorite()->setStorePasswordInKeychain(true);
    recent->wolFavorite()->setSshPassword(QStringLiteral("s3cret"));
    Tree::fixedContainer(context, ZQFavoriteContainer::RecentSubtype)->addChildrenObject(recent);
    QVERIFY(context->save());
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    Tree *tree = pane->treeController();
    tree->rearrangeObjects();
    context->undoManager()->removeAllActions();
    const std::unique_ptr<QMimeData> dragged(tree->mimeData({ tree->indexForContainer(recent) }));
    QVERIFY(dragged);
    const int reads = m_keychain->reads;
    // What the user does during the keychain's wait comes after it.
    m_keychain->whileReading = [] {};
    QVERIFY(tree->dropMimeData(dragged.get(), Qt::CopyAction, -1, 0,
        tree->indexForContainer(tree->favoritesFavoriteContainer())));
    QTRY_VERIFY(m_keychain->reads > reads);
    m_keychain->whileReading = nullptr;
    auto copies = [&] {
        QList<ZQFavoriteContainer *> named;
        for (ZQFavoriteContainer *f : context->fetch<ZQFavoriteContainer>())
            if (f != recent && f->name() == QLatin1String("nas"))
                named << f;
        return named;
    };
    QTRY_COMPARE(copies().size(), 1);
    QTRY_VERIFY(!context->hasChanges());
    QAction *undo = window->findChild<QAction *>("undoMenuItem");
    QAction *redo = window->findChild<QAction *>("redoMenuItem");
    QVERIFY(undo && redo);
    QCoreApplication::processEvents();
    QCOMPARE(undo->text(), QStringLiteral("Undo Add Favorite"));
    undo->trigger();
    QCOMPARE(copies().size(), 0);
    QVERIFY(!undo->isEnabled());
    platform::store::ManagedObjectContext reader(
        platform::store::ManagedObjectContext::ConcurrencyType::MainQueue,
        delegate->persistentStoreCoordinator());
    QCOMPARE(reader
                 .fetch<ZQFavoriteContainer>(
                     platform::store::Key(QStringLiteral("name")) == QStringLiteral("nas"))
                 .size(),
        1);
    QCOMPARE(redo->text(), QStringLiteral("Redo Add Favorite"));
    redo->trigger();
    QCOMPARE(copies().size(), 1);
    QCOMPARE(copies().first()->parentContainer(), tree->favoritesFavoriteContainer());
    window->close();
}

void TestIPToolsFavoriteDrop::dropCopySaysWhatTheKeychainFailed_data()
{
    QTest::addColumn<QString>("keychain");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("copyHasPassword");
    QTest::newRow("no answer") << "silent"
                               << "The keychain did not answer." << false;
    QTest::newRow("read refused") << "troubled" << TroubledKeychainBackend::kReadReason << false;
    QTest::newRow("copy's password refused")
        << "refusing" << RefusingKeychainBackend::kReason << true;
}

// The keychain fails the password while a favourite is dropped into "Favorites": the copy is
// made all the same, as one step, and the window it was dropped on says which password (the
// favourite's name and user) and why, instead of a copy that silently has none.
void TestIPToolsFavoriteDrop::dropCopySaysWhatTheKeychainFailed()
{
    QFETCH(QString, keychain);
    QFETCH(QString, why);
    QFETCH(bool, copyHasPassword);
    // A keychain of its own: nothing the other cases stored.
    useTroubledKeychain();
    const auto troubledAgain = qScopeGuard([this] { useTroubledKeychain(); });
    auto *delegate = TarvikX_AppDelegate::instance();
    QVERIFY(delegate->deleteCoreDataStore());
    platform::store::ManagedObjectContext *context = delegate->managedObjectContext();
    if (keychain == QLatin1String("refusing"))
        ZQKeychain::setBackend(std::make_unique<RefusingKeychainBackend>());
    ZQFavoriteContainer *recent = ZQFavoriteContainer::favoriteContainerInContext(context);
    recent->setName(QStringLiteral("nas"));
    recent->wolFavorite()->setMacAddress(QStringLiteral("00:00:0c:12:34:56"));
    recent->wolFavorite()->setSshEnabled(true);
    recent->wolFavorite()->setSshUsername(QStringLiteral("admin"));
    recent->wolFavorite()->setStorePasswordInKeychain(true);
    // A password the keychain would not keep is known in memory; otherwise it is in the
    // keychain alone, as after a restart.
    if (keychain == QLatin1String("refusing"))
        recent->wolFavorite()->setSshPassword(QStringLiteral("s3cret"));
    else
        QVERIFY(ZQKeychain::setPassword(QStringLiteral("s3cret"),
            ZQFavoriteWOL::keychainServiceForKey(recent->wolFavorite()->sshPasswordKey()),
            QStringLiteral("admin")));
    Tree::fixedContainer(context, ZQFavoriteContainer::RecentSubtype)->addChildrenObject(recent);
    QVERIFY(context->save());
    if (keychain == QLatin1String("silent")) {
        ZQKeychain::setBackend(std::make_unique<SilentKeychainBackend>());
        QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    } else if (keychain == QLatin1String("troubled")) {
        m_keychain->readFailure = keychain::Status { 2, TroubledKeychainBackend::kReadReason };
    }
    MainWindowController *window = MainWindowController::spawnNewMainWindowWithMode(3);
    QVERIFY(QTest::qWaitForWindowActive(window));
    IPToolsFavoritesViewController *pane
        = window->ipToolsViewController()->favoritesViewController();
    Tree *tree = pane->treeController();
    tree->rearrangeObjects();
    context->undoManager()->removeAllActions();
    const std::unique_ptr<QMimeData> dragged(tree->mimeData({ tree->indexForContainer(recent) }));
    QVERIFY(tree->dropMimeData(dragged.get(), Qt::CopyAction, -1, 0,
        tree->indexForContainer(tree->favoritesFavoriteContainer())));

    QMessageBox *alert = nullptr;
    QTRY_VERIFY((alert = window->findChild<QMessageBox *>("copiedWithKeychainTroubleAlert")));
    QTRY_VERIFY(alert->isVisible());
    const QString said = alert->informativeText().remove(QChar(0x200b));
    QVERIFY2(said.contains(QStringLiteral("admin")), qPrintable(said));
    QVERIFY2(said.contains(why), qPrintable(said));
    if (!copyHasPassword)
        QVERIFY2(said.contains(QStringLiteral("\"nas\"")), qPrintable(said));
    const auto copies = [&] {
        QList<ZQFavoriteContainer *> named;
        for (ZQFavoriteContainer *f : context->fetch<ZQFavoriteContainer>())
            if (f != recent && f->name() == QLatin1String("nas"))
                named << f;
        return named;
    };
    QCOMPARE(copies().size(), 1);
    QCOMPARE(copies().first()->parentContainer(), tree->favoritesFavoriteContainer());
    QCOMPARE(copies().first()->wolFavorite()->sshPassword().isEmpty(), !copyHasPassword);
    QVERIFY(!context->hasChanges());
    QCOMPARE(context->undoManager()->undoActionName(), QStringLiteral("Add Favorite"));
    context->undoManager()->undo();
    QCOMPARE(copies().size(), 0);
    alert->close();
    window->close();
}

TARVIK_ISOLATED_TEST_MAIN(TestIPToolsFavoriteDrop)
#include "TestIPToolsFavoriteDrop.moc"
