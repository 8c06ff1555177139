// A favourite dropped into "Favorites" from another root is copied, and the copy reads and writes
// the keychain, which may keep it waiting on an unlock prompt while the program's events go on.
#include "basestation/KeychainTestBackends.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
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

private:
    TroubledKeychainBackend *m_keychain = nullptr;
};

void TestIPToolsFavoriteDrop::initTestCase()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    auto keychain = std::make_unique<TroubledKeychainBackend>();
    m_keychain = keychain.get();
    ZQKeychain::setBackend(std::move(keychain));
}

void TestIPToolsFavoriteDrop::dropCopiesOutsideTheDrop_data()
{
    QTest::addColumn<bool>("closedDuringThePrompt");
    QTest::newRow("window kept") << false;
    QTest::newRow("window closed during the unlock prompt") << true;
}

// The drop itself leaves the keychain alone; the copy follows it, with a password of its own.
// The window closed while the copy waits goes, with the outline the drop was made on, and
// nothing of either is touched afterwards (the sanitizer would end the test); the copy that
// lost its place is not kept.
void TestIPToolsFavoriteDrop::dropCopiesOutsideTheDrop()
{
    QFETCH(bool, closedDuringThePrompt);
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

    const int reads = m_keychain->reads;
    m_keychain->whileReading = [&] {
        if (closedDuringThePrompt)
            window->close();
    };
    m_keychain->answerWhen = [&] { return !closedDuringThePrompt || window.isNull(); };
    QWidget *rows = outline->viewport();
    QDragEnterEvent entering(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &entering);
    QDragMoveEvent moving(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &moving);
    QVERIFY(moving.isAccepted());
    QDropEvent dropping(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &dropping);
    QVERIFY(dropping.isAccepted());
    QCOMPARE(m_keychain->reads, reads);

    QTRY_VERIFY(m_keychain->reads > reads);
    m_keychain->whileReading = nullptr;
    QList<ZQFavoriteContainer *> named;
    const auto copies = [&] {
        named.clear();
        for (ZQFavoriteContainer *f : context->fetch<ZQFavoriteContainer>())
            if (f != recent && f->name() == QLatin1String("nas"))
                named << f;
        return named.size();
    };
    if (closedDuringThePrompt) {
        QTRY_VERIFY(window.isNull());
        QCOMPARE(copies(), 0);
    } else {
        QTRY_COMPARE(copies(), 1);
        ZQFavoriteContainer *copy = named.first();
        QCOMPARE(copy->parentContainer(), tree->favoritesFavoriteContainer());
        QVERIFY(copy->wolFavorite() != recent->wolFavorite());
        QCOMPARE(copy->wolFavorite()->sshPassword(), QStringLiteral("s3cret"));
        QVERIFY(!context->hasChanges());
        window->close();
    }
    QCOMPARE(recent->parentContainer(),
        Tree::fixedContainer(context, ZQFavoriteContainer::RecentSubtype));
    staying->close();
}

// A favourite with a keychain password dropped into "Favorites", the keychain keeping the copy
// waiting while the program's events go on: Edit > Undo names the drop and takes back the whole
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
    // The keychain's wait lets the event loop turn, as an unlock prompt does.
    m_keychain->answerWhen = nullptr;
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

TARVIK_ISOLATED_TEST_MAIN(TestIPToolsFavoriteDrop)
#include "TestIPToolsFavoriteDrop.moc"
