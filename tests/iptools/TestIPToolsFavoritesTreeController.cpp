// The favourites tree on a temporary store: the fixed roots, "Last Scan" rebuilt from the
// newest scan (also when the pane appears again during a rebuild), sortIndex after every kind
// of change and after reopening the store, drags through the item-model calls, a copy's own
// keychain key, and removing.
#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/GlobalData.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/keychain/FakeKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using Tree = IPToolsFavoritesTreeController;
using platform::store::Key;
using platform::store::ManagedObjectContext;

// Each slot runs on a fresh temporary store, because init and cleanup rebuild the directory, the
// store stack and the controller around every test. The helpers below build scans and favourites
// through the same context the controller was given.
class TestIPToolsFavoritesTreeController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void appearingMakesTheRootsOnce();
    void lastScanFollowsTheNewestScan();
    void tipIsTheNameNotMarkup();
    void appearingDuringARebuild();
    void sortIndexAfterEveryChange();
    void drops_data();
    void drops();
    void copyFromLastScanHasItsOwnSettingsAndKey();
    void dragDataNamesNodesNotPositions();
    void removingNeverTakesARoot();
    void contextGoneLeavesNoRecords();

private:
    // The controller is constructed on this context, so records the helpers insert through it are
    // the ones the controller reads.
    ManagedObjectContext *ctx() { return m_stack->managedObjectContext(); }
    ZQNetworkScan *storeScan(const QStringList &names, const QDateTime &date);
    void reopen();
    ZQFavoriteContainer *fav(ZQFavoriteContainer *parent, const QString &name);
    QMimeData *drag(const QList<ZQFavoriteContainer *> &nodes);
    static QList<qint64> indices(const QList<ZQFavoriteContainer *> &list);
    void checkNumbering();

    // On implicit destruction the tree goes first, then the stack, then the directory that holds
    // the stack's files. cleanup and reopen reset them explicitly in that same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::store::StoreStack> m_stack;
    std::unique_ptr<Tree> m_tree;
};

void TestIPToolsFavoritesTreeController::initTestCase()
{
    // One backend serves every test in the run, because init does not replace it.
    ZQKeychain::setBackend(std::make_unique<FakeKeychainBackend>());
}

void TestIPToolsFavoritesTreeController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_stack = std::make_unique<platform::store::StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("Tarvik"));
    GlobalData::setStoreStack(m_stack.get());
    // The stored pointer to the newest scan is global, so it is cleared here. Otherwise a test
    // that stores no scan would see the one left by an earlier test.
    platform::UserDefaults::standard().remove(QStringLiteral("pLastNetworkScanID"));
    // The controller is built last, after the global store stack has been set, on that stack's
    // context.
    m_tree = std::make_unique<Tree>(ctx());
}

void TestIPToolsFavoritesTreeController::cleanup()
{
    // The tree goes first. The global pointer is then cleared before the stack it points to is
    // destroyed, and the directory with its files goes last.
    m_tree.reset();
    GlobalData::setStoreStack(nullptr);
    m_stack.reset();
    m_dir.reset();
}

void TestIPToolsFavoritesTreeController::reopen()
{
    m_tree.reset();
    GlobalData::setStoreStack(nullptr);
    m_stack.reset();
    // This is the same teardown as cleanup, except that m_dir is kept. A new stack then opens on
    // the same file path, so the test reads back what the earlier stack saved.
    m_stack = std::make_unique<platform::store::StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("Tarvik"));
    GlobalData::setStoreStack(m_stack.get());
    m_tree = std::make_unique<Tree>(ctx());
}

ZQNetworkScan *TestIPToolsFavoritesTreeController::storeScan(
    const QStringList &names, const QDateTime &date)
{
    auto *scan = ctx()->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(date);
    int i = 1;
    for (const QString &name : names) {
        auto *host = ctx()->insertNewObject<ZQNetHost>();
        auto *interface = ctx()->insertNewObject<ZQNetworkInterface>();
        auto *ip = ctx()->insertNewObject<ZQIPAddress>();
        ip->setIp(QStringLiteral("192.0.2.%1").arg(i));
        auto *mac = ctx()->insertNewObject<ZQMACAddress>();
        mac->setAddressString(QStringLiteral("00:00:0c:00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
        interface->setIpAddress(ip);
        interface->setMacAddress(mac);
        host->addInterfacesObject(interface);
        auto *row = ctx()->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        row->setName(name);
        row->setIcon(QStringLiteral("pc_default_type"));
        host->setNetworkOverViewDisplayContainer(row);
        scan->addHostsObject(host);
        ++i;
    }
    // QVERIFY returns from the function it sits in, so it is wrapped in a lambda that returns
    // void. A failed save records the failure, but storeScan still returns the scan.
    [&] { QVERIFY(ctx()->save()); }();
    // The scan is saved first, so the URI stored under pLastNetworkScanID names a persisted scan.
    // init clears the same key.
    platform::UserDefaults::standard().setValue(
        QStringLiteral("pLastNetworkScanID"), ctx()->uriForObject(scan));
    return scan;
}

ZQFavoriteContainer *TestIPToolsFavoritesTreeController::fav(
    ZQFavoriteContainer *parent, const QString &name)
{
    // With a nullptr parent the tests see the new favourite land under Favorites, and with a group
    // as parent they see it land under that group.
    ZQFavoriteContainer *f = m_tree->addNewFavorite(parent);
    f->setName(name);
    return f;
}

QMimeData *TestIPToolsFavoritesTreeController::drag(const QList<ZQFavoriteContainer *> &nodes)
{
    QModelIndexList indexes;
    // Nodes are converted to the controller's own indexes, so the payload is whatever mimeData
    // writes for them. The caller owns the returned object, and the tests hold it in a unique_ptr.
    for (ZQFavoriteContainer *n : nodes)
        indexes << m_tree->indexForContainer(n);
    return m_tree->mimeData(indexes);
}

QList<qint64> TestIPToolsFavoritesTreeController::indices(const QList<ZQFavoriteContainer *> &list)
{
    QList<qint64> out;
    for (ZQFavoriteContainer *c : list)
        out << c->sortIndex();
    return out;
}

// Every level of the stored tree numbers 0..n-1 in the order the model shows it.
void TestIPToolsFavoritesTreeController::checkNumbering()
{
    // std::function is needed because the lambda calls itself through walk, which it captures by
    // reference. A failing QCOMPARE returns only from the current call of walk, and the failure is
    // still recorded.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_tree->rowCount(parent); ++r) {
            const QModelIndex i = m_tree->index(r, 0, parent);
            // Each level must carry sortIndex 0, 1, 2 and so on with no gaps. For example, a level
            // shown as c, Group, a, b needs 0, 1, 2, 3.
            QCOMPARE(m_tree->containerForIndex(i)->sortIndex(), qint64(r));
            walk(i);
        }
    };
    walk({});
}

void TestIPToolsFavoritesTreeController::appearingMakesTheRootsOnce()
{
    m_tree->prepareForAppearance();
    // The second call must add no further roots, so there are still exactly two afterwards.
    m_tree->prepareForAppearance();
    QVERIFY(!m_tree->isRebuildingLastScan()); // no stored scan: nothing to rebuild
    const QList<ZQFavoriteContainer *> roots = m_tree->rootNodes();
    QCOMPARE(roots.size(), 2);
    QCOMPARE(roots[0]->name(), "Favorites");
    QCOMPARE(roots[0]->favoritesSubtype(), 2);
    QCOMPARE(roots[1]->name(), "Last Scan");
    QCOMPARE(roots[1]->favoritesSubtype(), 3);
    QVERIFY(roots[0]->isExpanded() && roots[1]->isExpanded());
    // Making the roots must leave no unsaved changes in the context.
    QVERIFY(!ctx()->hasChanges());
    // Root rows lack ItemIsSelectable.
    QVERIFY(!(m_tree->flags(m_tree->indexForContainer(roots[0])) & Qt::ItemIsSelectable));
}

void TestIPToolsFavoritesTreeController::lastScanFollowsTheNewestScan()
{
    // The milliseconds are set on purpose, because the identifier checked below must end in .125.
    const QDateTime first(QDate(2026, 3, 1), QTime(10, 0, 0, 125), Qt::UTC);
    storeScan({ "mango", "apple", "kiwi" }, first);
    QSignalSpy finished(m_tree.get(), &Tree::lastScanRebuildFinished);
    m_tree->prepareForAppearance();
    // The rebuild runs outside this call. wait runs the event loop until lastScanRebuildFinished
    // arrives or the spy's default timeout expires.
    QVERIFY(finished.wait());

    auto lastScanChildren = [&] {
        ZQFavoriteContainer *root = Tree::lastScanFavoriteContainerInContext(ctx());
        return root->sortedChildren();
    };
    QList<ZQFavoriteContainer *> children = lastScanChildren();
    QStringList names;
    for (ZQFavoriteContainer *c : children) {
        names << c->name();
        // Every child takes its identifier from the scan date, written in UTC with milliseconds
        // and a trailing Z.
        QCOMPARE(c->identifier(), "2026-03-01T10:00:00.125Z");
        QVERIFY(c->wolFavorite());
    }
    // Children come out in name order, not scan order: mango, apple, kiwi become apple, kiwi,
    // mango, numbered 0 to 2.
    QCOMPARE(names, QStringList({ "apple", "kiwi", "mango" }));
    QCOMPARE(indices(children), QList<qint64>({ 0, 1, 2 }));
    QCOMPARE(m_tree->rowCount(m_tree->indexForContainer(children[0]->parentContainer())), 3);

    // Up to date: appearing again starts nothing.
    m_tree->prepareForAppearance();
    QVERIFY(!m_tree->isRebuildingLastScan());

    // A second scan one minute later replaces the children instead of adding to them, so two
    // records of type 2 remain, not five.
    storeScan({ "zebra", "bee" }, first.addSecs(60));
    m_tree->prepareForAppearance();
    QVERIFY(finished.wait());
    names.clear();
    for (ZQFavoriteContainer *c : lastScanChildren())
        names << c->name();
    QCOMPARE(names, QStringList({ "bee", "zebra" }));
    QCOMPARE(ctx()->fetch<ZQFavoriteContainer>(Key("favoritesType") == 2).size(), 2);
}

// The last scan's names come from the network: a row's tip shows one as it stands, even one
// that looks like markup.
void TestIPToolsFavoritesTreeController::tipIsTheNameNotMarkup()
{
    storeScan({ "<b>x</b> & y" }, QDateTime::currentDateTimeUtc());
    QSignalSpy finished(m_tree.get(), &Tree::lastScanRebuildFinished);
    m_tree->prepareForAppearance();
    QVERIFY(finished.wait());
    const QList<ZQFavoriteContainer *> children
        = Tree::lastScanFavoriteContainerInContext(ctx())->sortedChildren();
    QCOMPARE(children.size(), 1);
    const QModelIndex row = m_tree->indexForContainer(children[0]);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), "<b>x</b> & y");
    QTextDocument tip;
    tip.setHtml(row.data(Qt::ToolTipRole).toString());
    // Parsing the tip as HTML and reading back its plain text returns the name unchanged only if
    // the tip escaped it.
    QCOMPARE(tip.toPlainText(), "<b>x</b> & y");
}

void TestIPToolsFavoritesTreeController::appearingDuringARebuild()
{
    storeScan({ "a", "b", "c" }, QDateTime::currentDateTimeUtc());
    QSignalSpy finished(m_tree.get(), &Tree::lastScanRebuildFinished);
    m_tree->prepareForAppearance();
    // The rebuild is still running right after the call, so the second appearance and the direct
    // create both land while it runs.
    QVERIFY(m_tree->isRebuildingLastScan());
    m_tree->prepareForAppearance(); // the pane shown again before the worker is done
    // Neither the second appearance nor this direct call may start another rebuild or add a second
    // root. The result must be one finished signal, one Last Scan root and three children.
    m_tree->createLastScanFavoritesContainers();
    QVERIFY(finished.wait());
    // The flag is polled with the event loop running, up to the macro's timeout, in case it clears
    // only after the signal has arrived.
    QTRY_VERIFY(!m_tree->isRebuildingLastScan());
    QCOMPARE(finished.size(), 1);

    // Roots have favoritesType 0, since removingNeverTakesARoot counts every other type as a
    // non-root, and the Last Scan root has subtype 3.
    const auto roots = ctx()->fetch<ZQFavoriteContainer>(
        (Key("favoritesType") == 0) && (Key("favoritesSubtype") == 3));
    QCOMPARE(roots.size(), 1);
    QCOMPARE(roots[0]->children().size(), 3);
    QCOMPARE(ctx()->fetch<ZQFavoriteContainer>(Key("favoritesType") == 2).size(), 3);
}

void TestIPToolsFavoritesTreeController::sortIndexAfterEveryChange()
{
    m_tree->prepareForAppearance();
    ZQFavoriteContainer *favorites = m_tree->favoritesFavoriteContainer();
    ZQFavoriteContainer *a = fav(nullptr, "a");
    ZQFavoriteContainer *b = fav(nullptr, "b");
    ZQFavoriteContainer *group = m_tree->addNewFavoriteGroup(nullptr);
    QCOMPARE(group->name(), "Group");
    QCOMPARE(group->favoritesType(), 1);
    ZQFavoriteContainer *c = fav(nullptr, "c");
    ZQFavoriteContainer *inGroup = fav(group, "g1"); // a group takes what is added on it
    QCOMPARE(inGroup->parentContainer(), group);

    // A move to the front, a move into the group, and a removal.
    const Tree::IndexPath favPath = m_tree->indexPathForIndex(m_tree->indexForContainer(favorites));
    // An IndexPath lists rows from the top, so favPath plus {0} is row 0 under Favorites. Name
    // order puts "Group" before the lowercase names, so the level was Group, a, b, c; moving c to
    // row 0 gives c, Group, a, b.
    m_tree->moveNodes({ c }, favPath + Tree::IndexPath { 0 });
    // New records keep index 0 until the next operation, so they came in name order.
    QCOMPARE(favorites->sortedChildren(), (QList<ZQFavoriteContainer *> { c, group, a, b }));
    checkNumbering();
    const Tree::IndexPath groupPath = m_tree->indexPathForIndex(m_tree->indexForContainer(group));
    // Row 1 under the group inserts a and b after g1, in the order given.
    m_tree->moveNodes({ a, b }, groupPath + Tree::IndexPath { 1 });
    QCOMPARE(group->sortedChildren(), (QList<ZQFavoriteContainer *> { inGroup, a, b }));
    checkNumbering();
    // Moving down inside one level counts the place as it was before the move.
    m_tree->moveNode(inGroup, groupPath + Tree::IndexPath { 3 });
    // The group held g1, a, b, and row 3 is its end counted with g1 still in place. So g1 ends up
    // last: a, b, g1.
    QCOMPARE(group->sortedChildren(), (QList<ZQFavoriteContainer *> { a, b, inGroup }));
    checkNumbering();
    // The result is the number of records removed. Removing a renumbers the group so that b is 0
    // and g1 is 1.
    QCOMPARE(m_tree->removeFavorites({ a }), 1);
    checkNumbering();
    // A save runs here only if something is unsaved, and the second save must then succeed with
    // nothing left to write.
    QVERIFY(!ctx()->hasChanges() || ctx()->save());
    QVERIFY(ctx()->save());

    // After reopening, order comes only from the stored sortIndex values, so seeing the same order
    // proves the numbering was saved.
    reopen();
    checkNumbering();
    ZQFavoriteContainer *reFav = m_tree->favoritesFavoriteContainer();
    QStringList top;
    for (ZQFavoriteContainer *x : reFav->sortedChildren())
        top << x->name();
    QCOMPARE(top, QStringList({ "c", "Group" }));
    ZQFavoriteContainer *reGroup = reFav->sortedChildren()[1];
    QStringList inside;
    for (ZQFavoriteContainer *x : reGroup->sortedChildren())
        inside << x->name();
    QCOMPARE(inside, QStringList({ "b", "g1" }));
}

// Target: "fav" onto a favourite, "group" onto a group, "favorites" onto the root,
// "lastScan" onto that root, "between" between top-level rows, "ownSub" onto a group's
// own subgroup.
void TestIPToolsFavoritesTreeController::drops_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected");

    // The enum values are stored as ints in the data rows and compared as ints in drops().
    const int refused = int(Tree::DropOperation::Refused);
    const int move = int(Tree::DropOperation::Move);
    const int copy = int(Tree::DropOperation::Copy);
    // Row -1 drops onto the target itself. A row of 0 or more drops between the target's children
    // at that row.
    QTest::newRow("favourite onto a group") << "a"
                                            << "group" << -1 << move;
    QTest::newRow("favourite between rows of Favorites") << "a"
                                                         << "favorites" << 0 << move;
    // A Last Scan host dropped into Favorites is copied, not moved. Mixing it with an own
    // favourite makes the whole drop a copy.
    QTest::newRow("scanned host into Favorites") << "scanned"
                                                 << "favorites" << 1 << copy;
    QTest::newRow("scanned and own together") << "scanned,a"
                                              << "group" << -1 << copy;
    QTest::newRow("onto a favourite") << "a"
                                      << "b" << -1 << refused;
    QTest::newRow("into Last Scan") << "a"
                                    << "lastScan" << 0 << refused;
    QTest::newRow("onto Last Scan") << "a"
                                    << "lastScan" << -1 << refused;
    // An empty target is the top level where the roots sit, and it refuses drops both onto it and
    // between the roots.
    QTest::newRow("between the roots") << "a"
                                       << "" << 0 << refused;
    QTest::newRow("onto nothing") << "a"
                                  << "" << -1 << refused;
    // The refusals also cover a group into its own descendant, a group onto itself, and a root
    // dragged anywhere.
    QTest::newRow("group into its own subgroup") << "group"
                                                 << "sub" << -1 << refused;
    QTest::newRow("group onto itself") << "group"
                                       << "group" << 0 << refused;
    QTest::newRow("a root itself") << "favorites"
                                   << "group" << -1 << refused;
}

void TestIPToolsFavoritesTreeController::drops()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, row);
    QFETCH(int, expected);

    // Each data row starts on a fresh store with one scanned host, so the Last Scan root has a
    // child to drag.
    storeScan({ "scanned" }, QDateTime::currentDateTimeUtc());
    QSignalSpy finished(m_tree.get(), &Tree::lastScanRebuildFinished);
    m_tree->prepareForAppearance();
    QVERIFY(finished.wait());
    QHash<QString, ZQFavoriteContainer *> n;
    n["favorites"] = m_tree->favoritesFavoriteContainer();
    n["lastScan"] = Tree::lastScanFavoriteContainerInContext(ctx());
    // value(0) gives nullptr when the rebuild produced no child, and the QVERIFY below catches
    // that before any drag is built.
    n["scanned"] = n["lastScan"]->children().value(0);
    n["a"] = fav(nullptr, "a");
    n["b"] = fav(nullptr, "b");
    n["group"] = m_tree->addNewFavoriteGroup(nullptr);
    // sub is a group inside group and is the target of the own-subgroup row.
    n["sub"] = m_tree->addNewFavoriteGroup(n["group"]);
    QVERIFY(n["scanned"]);

    QList<ZQFavoriteContainer *> nodes;
    for (const QString &name : dragged.split(','))
        nodes << n[name];
    std::unique_ptr<QMimeData> data(drag(nodes));
    const QModelIndex parent
        = target.isEmpty() ? QModelIndex() : m_tree->indexForContainer(n[target]);
    // Qt::MoveAction is passed even in the Copy rows, yet those drops are still accepted.
    // validateDrop, canDropMimeData and dropMimeData must all agree on whether a drop is taken.
    QCOMPARE(int(m_tree->validateDrop(data.get(), row, parent)), expected);
    QCOMPARE(m_tree->canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent),
        expected != int(Tree::DropOperation::Refused));

    const int before = ctx()->fetch<ZQFavoriteContainer>().size();
    const bool accepted = m_tree->dropMimeData(data.get(), Qt::MoveAction, row, 0, parent);
    QCOMPARE(accepted, expected != int(Tree::DropOperation::Refused));
    const int after = ctx()->fetch<ZQFavoriteContainer>().size();
    // A move keeps the record count unchanged and reparents every dragged node onto the target.
    if (expected == int(Tree::DropOperation::Move)) {
        QCOMPARE(after, before);
        for (ZQFavoriteContainer *node : nodes)
            QCOMPARE(node->parentContainer(), n[target]);
    } else if (expected == int(Tree::DropOperation::Copy)) {
        QCOMPARE(n["scanned"]->parentContainer(), n["lastScan"]); // the original stays
        // The copies follow the drop, out of its handler.
        QCOMPARE(after, before);
        // The count is unchanged right after dropMimeData returns, so QTRY_VERIFY keeps the event
        // loop running until the copies appear.
        QTRY_VERIFY(ctx()->fetch<ZQFavoriteContainer>().size() > before);
    } else {
        QCOMPARE(after, before);
    }
    // Every outcome, the deferred copy included, must leave the context with no unsaved changes.
    QVERIFY(!ctx()->hasChanges());
    // Numbering is checked only when the drop was accepted.
    if (accepted)
        checkNumbering();
}

void TestIPToolsFavoritesTreeController::copyFromLastScanHasItsOwnSettingsAndKey()
{
    storeScan({ "nas" }, QDateTime::currentDateTimeUtc());
    QSignalSpy finished(m_tree.get(), &Tree::lastScanRebuildFinished);
    m_tree->prepareForAppearance();
    QVERIFY(finished.wait());
    ZQFavoriteContainer *scanned = Tree::lastScanFavoriteContainerInContext(ctx())->children()[0];
    ZQFavoriteWOL *original = scanned->wolFavorite();
    // The SSH settings are set with the password kept in the keychain, then saved, so the copy
    // starts from stored values.
    original->setSshEnabled(true);
    original->setSshUsername("admin");
    original->setStorePasswordInKeychain(true);
    original->setSshPassword("s3cret");
    QVERIFY(ctx()->save());

    ZQFavoriteContainer *favorites = m_tree->favoritesFavoriteContainer();
    std::unique_ptr<QMimeData> data(drag({ scanned }));
    // This drop uses CopyAction at row 0 under Favorites. The copy again arrives only after the
    // handler returns, hence QTRY_COMPARE.
    QVERIFY(m_tree->dropMimeData(
        data.get(), Qt::CopyAction, 0, 0, m_tree->indexForContainer(favorites)));
    QTRY_COMPARE(favorites->children().size(), 1);
    ZQFavoriteContainer *copy = favorites->children()[0];
    QVERIFY(copy != scanned);
    QCOMPARE(copy->name(), "nas");
    ZQFavoriteWOL *settings = copy->wolFavorite();
    QVERIFY(settings && settings != original);
    QCOMPARE(settings->macAddress(), original->macAddress());
    QCOMPARE(settings->sshUsername(), "admin");
    // Distinct keys mean the two favourites address different keychain services, which the checks
    // below rely on.
    QVERIFY(settings->sshPasswordKey() != original->sshPasswordKey());
    QCOMPARE(settings->sshPassword(), "s3cret");

    // Keychain off in the copy: the original keeps its stored password.
    settings->setStorePasswordInKeychain(false);
    QCOMPARE(ZQKeychain::passwordForService(
                 ZQFavoriteWOL::keychainServiceForKey(original->sshPasswordKey()), "admin"),
        "s3cret");
    QCOMPARE(ZQKeychain::passwordForService(
                 ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey()), "admin"),
        QString());
}

void TestIPToolsFavoritesTreeController::dragDataNamesNodesNotPositions()
{
    m_tree->prepareForAppearance();
    ZQFavoriteContainer *a = fav(nullptr, "a");
    ZQFavoriteContainer *b = fav(nullptr, "b");
    ZQFavoriteContainer *group = m_tree->addNewFavoriteGroup(nullptr);
    // The payload is taken before a is removed, so any row number recorded in it would now point
    // elsewhere.
    std::unique_ptr<QMimeData> data(drag({ b }));

    // The tree changes under the drag: "a" goes, so "b" is now where "a" was.
    QCOMPARE(m_tree->removeFavorites({ a }), 1);
    QVERIFY(
        m_tree->dropMimeData(data.get(), Qt::MoveAction, -1, 0, m_tree->indexForContainer(group)));
    // The move still reaches b after the rows shifted, so the payload identifies b itself rather
    // than its row.
    QCOMPARE(b->parentContainer(), group);
    QCOMPARE(group->children().size(), 1);

    // A dragged node that no longer exists refuses the drop.
    QCOMPARE(m_tree->removeFavorites({ b }), 1);
    // Once b is removed, the same payload refers to a record that no longer exists, and
    // canDropMimeData refuses it.
    QVERIFY(!m_tree->canDropMimeData(
        data.get(), Qt::MoveAction, -1, 0, m_tree->indexForContainer(group)));
    QMimeData garbage;
    // A payload of the controller's pasteboard type that names no existing record must also be
    // refused by dropMimeData.
    garbage.setData(Tree::PasteboardType, "[\"x-tarvik://nowhere/ZQFavoriteContainer/p1\", 7]");
    QVERIFY(
        !m_tree->dropMimeData(&garbage, Qt::MoveAction, -1, 0, m_tree->indexForContainer(group)));
}

void TestIPToolsFavoritesTreeController::removingNeverTakesARoot()
{
    m_tree->prepareForAppearance();
    ZQFavoriteContainer *group = m_tree->addNewFavoriteGroup(nullptr);
    ZQFavoriteContainer *inside = fav(group, "inside");
    inside->wolFavorite()->setMacAddress("00:00:0c:12:34:56");
    inside->wolFavorite()->setSshUsername("u");
    inside->wolFavorite()->setStorePasswordInKeychain(true);
    inside->wolFavorite()->setSshPassword("pw");
    // The service is captured while the favourite still exists, for the keychain check at the end.
    const QString service
        = ZQFavoriteWOL::keychainServiceForKey(inside->wolFavorite()->sshPasswordKey());
    QVERIFY(ctx()->save());

    QCOMPARE(m_tree->removeFavorites({ m_tree->favoritesFavoriteContainer() }), 0);
    // Removing the group also takes its child and the child's WOL settings, so no non-root
    // container and no ZQFavoriteWOL remain. The result counts only the group that was passed in.
    QCOMPARE(m_tree->removeFavorites({ group }), 1);
    QVERIFY(!ctx()->hasChanges());
    QCOMPARE(ctx()->fetch<ZQFavoriteContainer>(Key("favoritesType") != 0).size(), 0);
    QCOMPARE(ctx()->fetch<ZQFavoriteWOL>().size(), 0);
    QCOMPARE(m_tree->rootNodes().size(), 2);
    // The password stays in the keychain; deleting a favourite never touches it.
    QCOMPARE(ZQKeychain::passwordForService(service, "u"), "pw");
}

// The store deleted under the pane: its records go with their context, and the tree then
// follows the new one.
void TestIPToolsFavoritesTreeController::contextGoneLeavesNoRecords()
{
    m_tree->prepareForAppearance();
    fav(nullptr, "a");
    // A second main-queue context on the same coordinator sees the saved favourite a, giving three
    // nodes: the two roots and a.
    auto other = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, ctx()->persistentStoreCoordinator());
    m_tree->setManagedObjectContext(other.get());
    QCOMPARE(m_tree->rowCount(), 2);
    QCOMPARE(m_tree->flattenedNodes().size(), 3);
    QSignalSpy reset(m_tree.get(), &QAbstractItemModel::modelReset);
    // Destroying the context the tree uses resets the model exactly once and clears the tree's
    // pointer, leaving zero rows.
    other.reset();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m_tree->rowCount(), 0);
    QVERIFY(!m_tree->managedObjectContext());
    // Pointing the tree back at the original context brings back the same three nodes.
    m_tree->setManagedObjectContext(ctx());
    QCOMPARE(m_tree->flattenedNodes().size(), 3);
}

QTEST_GUILESS_MAIN(TestIPToolsFavoritesTreeController)
#include "TestIPToolsFavoritesTreeController.moc"
