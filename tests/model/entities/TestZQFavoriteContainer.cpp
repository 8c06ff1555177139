/*
 * Tests ZQFavoriteContainer, a node in a tree of favourites. Each test builds nodes in a fresh
 * EntityFixture context, either through the node() helper or through the
 * favoriteContainerInContext and favoriteContainerFromNetHost factories. The checks cover the
 * values a node derives rather than stores: the leaf flag, small image, content description,
 * vendor text and whether it sits under a root of a given subtype. Across the tests, type 0 nodes
 * act as roots with a subtype, type 1 nodes as groups and type 2 nodes as leaves. The last two
 * tests cover the dock-menu lookup in ZQFavoritesInterface and the deletion of a group together
 * with its members.
 */
#include "EntityFixture.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQFavoritesInterface.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace platform::store;

class TestZQFavoriteContainer : public QObject
{
    Q_OBJECT

private slots:
    void newFavourite();
    void favouriteFromAScannedHost();
    void vendor_data();
    void vendor();
    void newMacAddressDropsTheCachedVendor();
    void contentDescription_data();
    void contentDescription();
    void leavesAndRoots_data();
    void leavesAndRoots();
    void sortedChildrenAndSortIndex();
    void favouritesOfTheDockMenu_data();
    void favouritesOfTheDockMenu();
    void deletingAGroupDeletesItsFavourites();

private:
    // Inserts one bare node into ctx; a null parent makes it a top-level node, and the name
    // defaults to empty text.
    ZQFavoriteContainer *node(ManagedObjectContext &ctx, qint64 type, qint64 subtype = 0,
        ZQFavoriteContainer *parent = nullptr, const QString &name = {});
};

ZQFavoriteContainer *TestZQFavoriteContainer::node(ManagedObjectContext &ctx, qint64 type,
    qint64 subtype, ZQFavoriteContainer *parent, const QString &name)
{
    // Type, subtype and name are set before the parent, so the node is complete by the time it
    // joins the parent's children.
    auto *n = ctx.insertNewObject<ZQFavoriteContainer>();
    n->setFavoritesType(type);
    n->setFavoritesSubtype(subtype);
    n->setName(name);
    n->setParentContainer(parent);
    return n;
}

void TestZQFavoriteContainer::newFavourite()
{
    EntityFixture f;
    // The factory fills in the defaults checked below and attaches a settings record. With no
    // login details yet, that record can wake the machine but cannot open an SSH connection.
    ZQFavoriteContainer *n = ZQFavoriteContainer::favoriteContainerInContext(f.ctx.get());
    QCOMPARE(n->name(), "New Favorite");
    QCOMPARE(n->iconName(), "pc_default_type");
    QCOMPARE(n->smallImageName(), "pc_default_type");
    QCOMPARE(n->favoritesType(), 2);
    QVERIFY(n->isLeaf());
    QVERIFY(n->wolFavorite());
    QVERIFY(n->wolFavorite()->canWOL());
    QVERIFY(!n->wolFavorite()->canSSHConnect());

    // smallImageName follows iconName, so a change of icon must emit smallImageNameChanged exactly
    // once and read back the new name.
    QSignalSpy smallImage(n, &ZQFavoriteContainer::smallImageNameChanged);
    n->setIconName("nas_type");
    QCOMPARE(smallImage.size(), 1);
    QCOMPARE(n->smallImageName(), "nas_type");
}

void TestZQFavoriteContainer::favouriteFromAScannedHost()
{
    EntityFixture f;
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    auto *interface = f.ctx->insertNewObject<ZQNetworkInterface>();
    auto *ip = f.ctx->insertNewObject<ZQIPAddress>();
    ip->setIp("192.0.2.7");
    auto *mac = f.ctx->insertNewObject<ZQMACAddress>();
    mac->setAddressString("00:00:0c:12:34:56");
    interface->setIpAddress(ip);
    interface->setMacAddress(mac);
    host->addInterfacesObject(interface);
    auto *row = f.ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    row->setName("Printer upstairs");
    row->setIcon("printer_type");
    row->setVendor("Row vendor");
    host->setNetworkOverViewDisplayContainer(row);

    // The factory takes name, icon and vendor from the host's overview row, and takes the IP and
    // MAC texts from its one interface into the new settings record.
    ZQFavoriteContainer *n = ZQFavoriteContainer::favoriteContainerFromNetHost(host);
    QCOMPARE(n->name(), "Printer upstairs");
    QCOMPARE(n->iconName(), "printer_type");
    QCOMPARE(n->vendor(), "Row vendor");
    QCOMPARE(n->favoritesType(), 2);
    QCOMPARE(n->wolFavorite()->ipAddress(), "192.0.2.7");
    QCOMPARE(n->wolFavorite()->macAddress(), "00:00:0c:12:34:56");
    // The blank settings record made on the way is gone.
    QCOMPARE(f.ctx->fetch<ZQFavoriteWOL>().size(), 1);
    // The save must succeed with only the one settings record left in the context.
    QVERIFY(f.ctx->save());
}

// Columns: the vendor stored before the read, the MAC and IP texts on the settings record, what
// vendor() returns, and what is left in the stored attribute afterwards.
void TestZQFavoriteContainer::vendor_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("storedAfter");

    QTest::newRow("stored vendor") << "Acme"
                                   << "00:00:0c:12:34:56"
                                   << ""
                                   << "Acme"
                                   << "Acme";
    // A lookup is kept with its address in memory, never stored: a stored one would outlast
    // the address when that goes back.
    QTest::newRow("looked up, not stored") << ""
                                           << "00:00:0c:12:34:56"
                                           << ""
                                           << "Cisco Systems, Inc"
                                           << "";
    // A stored text equal to the invalid-address answer is not trusted. vendor() looks the address
    // up again, but the stored attribute keeps the old text.
    QTest::newRow("an invalid answer is asked again") << "Invalid MAC address..."
                                                      << "00:00:0c:12:34:56"
                                                      << ""
                                                      << "Cisco Systems, Inc"
                                                      << "Invalid MAC address...";
    // MAC text that cannot be parsed reads as the invalid-address answer, and nothing is stored.
    QTest::newRow("no MAC text") << ""
                                 << "not a mac"
                                 << ""
                                 << "Invalid MAC address..."
                                 << "";
    // Without any MAC, the IP text stands in as the vendor. With neither address, the next row
    // reads "No MAC Address".
    QTest::newRow("IP only, not kept") << ""
                                       << ""
                                       << "192.0.2.7"
                                       << "192.0.2.7"
                                       << "";
    QTest::newRow("neither") << ""
                             << ""
                             << ""
                             << "No MAC Address"
                             << "";
}

void TestZQFavoriteContainer::vendor()
{
    QFETCH(QString, stored);
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, vendor);
    QFETCH(QString, storedAfter);

    EntityFixture f;
    ZQFavoriteContainer *n = ZQFavoriteContainer::favoriteContainerInContext(f.ctx.get());
    n->wolFavorite()->setMacAddress(mac);
    n->wolFavorite()->setIpAddress(ip);
    n->setVendor(stored);
    QCOMPARE(n->vendor(), vendor);
    // value("vendor") reads the raw stored attribute and skips the getter's fallbacks, so it shows
    // what vendor() left behind.
    QCOMPARE(n->value("vendor").toString(), storedAfter);
}

void TestZQFavoriteContainer::newMacAddressDropsTheCachedVendor()
{
    EntityFixture f;
    ZQFavoriteContainer *n = ZQFavoriteContainer::favoriteContainerInContext(f.ctx.get());
    n->wolFavorite()->setMacAddress("00:00:0c:12:34:56");
    QCOMPARE(n->vendor(), "Cisco Systems, Inc");
    // The bare twelve-digit form is accepted as well. A different name coming back proves the
    // lookup cached for the first address was dropped when the address changed.
    n->wolFavorite()->setMacAddress("00000d123456");
    QCOMPARE(n->vendor(), "FIBRONICS LTD.");
}

// Child counts with the expected text: zero children is worded apart, one child is singular and
// more are plural.
void TestZQFavoriteContainer::contentDescription_data()
{
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "No content";
    QTest::newRow("one") << 1 << "1 item";
    QTest::newRow("two") << 2 << "2 items";
}

void TestZQFavoriteContainer::contentDescription()
{
    QFETCH(int, children);
    QFETCH(QString, text);
    EntityFixture f;
    ZQFavoriteContainer *group = node(*f.ctx, 1);
    // The spy is attached before any child exists, so each added child must announce exactly one
    // change. With zero children nothing is announced, yet the text still reads "No content".
    QSignalSpy announced(group, &ZQFavoriteContainer::containerContentDescriptionChanged);
    for (int i = 0; i < children; ++i)
        node(*f.ctx, 2, 0, group);
    QCOMPARE(group->containerContentDescription(), text);
    QCOMPARE(announced.size(), children);
}

// Root subtype, then whether nodes below it count as under Favorites or under Last Scan. The
// Recent root counts as neither.
void TestZQFavoriteContainer::leavesAndRoots_data()
{
    QTest::addColumn<int>("rootSubtype");
    QTest::addColumn<bool>("underFavorites");
    QTest::addColumn<bool>("underLastScan");
    QTest::newRow("Recent") << 1 << false << false;
    QTest::newRow("Favorites") << 2 << true << false;
    QTest::newRow("Last Scan") << 3 << false << true;
}

void TestZQFavoriteContainer::leavesAndRoots()
{
    QFETCH(int, rootSubtype);
    QFETCH(bool, underFavorites);
    QFETCH(bool, underLastScan);
    EntityFixture f;
    // A three-level chain: a root, a group under it and a leaf under the group.
    ZQFavoriteContainer *root = node(*f.ctx, 0, rootSubtype);
    ZQFavoriteContainer *group = node(*f.ctx, 1, 0, root);
    ZQFavoriteContainer *leaf = node(*f.ctx, 2, 0, group);
    // What a view writes into the derived values never changes what the node shows.
    group->setIsLeaf(true);
    leaf->setIsLeaf(false);
    group->setSmallImageName("nas_type");
    group->setContainerContentDescription("No content");
    // The reads ignore every setter above. The leaf flag comes from the node itself, the small
    // image equals the icon, and the description counts the group's one child.
    QVERIFY(!root->isLeaf());
    QVERIFY(!group->isLeaf());
    QVERIFY(leaf->isLeaf());
    QCOMPARE(group->smallImageName(), group->iconName());
    QCOMPARE(group->containerContentDescription(), QStringLiteral("1 item"));
    // The root gets the same answers as its descendants, so the upward walk includes the node it
    // starts from.
    for (ZQFavoriteContainer *n : { root, group, leaf }) {
        QCOMPARE(n->isChildOfFavoriteContainer(), underFavorites);
        QCOMPARE(n->isChildOfLastScanContainer(), underLastScan);
    }
    // A parent chain edited into a loop ends where it would come round again.
    root->setParentContainer(leaf);
    // The edit closes the cycle leaf → group → root → leaf. The walk must stop at the repeat and
    // still see the root's subtype, rather than looping forever.
    QCOMPARE(leaf->isChildOfFavoriteContainer(), underFavorites);
    QCOMPARE(leaf->isChildOfLastScanContainer(), underLastScan);
}

// sortedChildren orders by sortIndex first and by name within equal indexes. "z" at index 0 comes
// first, then "a" and "b", which both sit at index 1.
void TestZQFavoriteContainer::sortedChildrenAndSortIndex()
{
    EntityFixture f;
    ZQFavoriteContainer *group = node(*f.ctx, 1);
    ZQFavoriteContainer *b1 = node(*f.ctx, 2, 0, group, "b");
    ZQFavoriteContainer *a1 = node(*f.ctx, 2, 0, group, "a");
    ZQFavoriteContainer *a0 = node(*f.ctx, 2, 0, group, "z");
    b1->setSortIndex(1);
    a1->setSortIndex(1);
    QCOMPARE(group->sortedChildren(), (QList<ZQFavoriteContainer *> { a0, a1, b1 }));

    // Decreasing from 0 leaves the index at 0; it never goes negative.
    a0->decreaseSortIndex();
    QCOMPARE(a0->sortIndex(), 0);
    // Two increases take 0 to 2, and the decrease below brings it back to 1.
    a0->increaseSortIndex();
    a0->increaseSortIndex();
    QCOMPARE(a0->sortIndex(), 2);
    a0->decreaseSortIndex();
    QCOMPARE(a0->sortIndex(), 1);
    // All three now share index 1, so names decide the order: "a", "b", "z".
    QCOMPARE(group->sortedChildren(), (QList<ZQFavoriteContainer *> { a1, b1, a0 }));
}

// The number of Favorites-subtype roots to build, and how many favourites the dock lookup must
// return.
void TestZQFavoriteContainer::favouritesOfTheDockMenu_data()
{
    QTest::addColumn<int>("favoritesRoots");
    QTest::addColumn<int>("favourites");
    QTest::newRow("no root") << 0 << 0;
    QTest::newRow("one root") << 1 << 3;
    QTest::newRow("two roots: the first counts") << 2 << 3;
}

void TestZQFavoriteContainer::favouritesOfTheDockMenu()
{
    QFETCH(int, favoritesRoots);
    QFETCH(int, favourites);
    EntityFixture f;
    // Roots of other kinds and the members of a second root are not the dock menu's.
    ZQFavoriteContainer *recent = node(*f.ctx, 0, 1);
    node(*f.ctx, 2, 0, recent);
    // The first root gets three leaves named "0", and any later root gets one leaf named after its
    // index. A name other than "0" in the result would mean the second root's member leaked in.
    for (int r = 0; r < favoritesRoots; ++r) {
        ZQFavoriteContainer *root = node(*f.ctx, 0, 2);
        for (int i = 0; i < (r == 0 ? 3 : 1); ++i)
            node(*f.ctx, 2, 0, root, QString::number(r));
    }
    // The lookup runs over saved objects.
    QVERIFY(f.ctx->save());

    // With two Favorites roots the lookup logs this warning. ignoreMessage marks it as expected,
    // and Qt fails the test if the warning never appears.
    if (favoritesRoots > 1)
        QTest::ignoreMessage(QtWarningMsg,
            "Found more than ZQFavoriteContainer entity for a mac recents container...");
    const QList<ZQFavoriteContainer *> found
        = ZQFavoritesInterface::allWOLFavoritesForContext(f.ctx.get());
    // Only the first root's three leaves count; the Recent root's leaf is never included.
    QCOMPARE(found.size(), favourites);
    for (ZQFavoriteContainer *n : found)
        QCOMPARE(n->name(), "0");
}

// Deleting a group must take its child favourite and that favourite's settings record with it.
void TestZQFavoriteContainer::deletingAGroupDeletesItsFavourites()
{
    EntityFixture f;
    ZQFavoriteContainer *group = node(*f.ctx, 1);
    ZQFavoriteContainer *leaf = ZQFavoriteContainer::favoriteContainerInContext(f.ctx.get());
    leaf->setParentContainer(group);
    // Saving first makes the deletion below act on stored objects, not on unsaved inserts.
    QVERIFY(f.ctx->save());
    f.ctx->deleteObject(group);
    QVERIFY(f.ctx->save());
    QVERIFY(f.ctx->fetch<ZQFavoriteContainer>().isEmpty());
    QVERIFY(f.ctx->fetch<ZQFavoriteWOL>().isEmpty());
}

QTEST_GUILESS_MAIN(TestZQFavoriteContainer)
#include "TestZQFavoriteContainer.moc"
