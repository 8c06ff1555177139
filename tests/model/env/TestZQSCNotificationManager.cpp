/*
 * Tests that each ZQSCNotificationManager reposts changes of the dynamic store under itself as
 * sender, limited by the keys and patterns given to setObservedKeys. The Heard helper records
 * every notification one sender posts and the last userInfo per name. init creates a veth pair and
 * waits until the store reports tvx0's link; cleanup deletes it and waits for the key to vanish,
 * so no test hears events left over from another.
 */
#include "model/env/ZQSCNotificationManager.h"
#include "platform/NotificationCenter.h"
#include "platform/netlink/DynamicStore.h"
#include "platform/netlink/PrivateNetwork.h"

#include <QtTest>

using platform::Notification;
using platform::NotificationCenter;
using testing::ip;

namespace {

const QString kLink = QStringLiteral("State:/Network/Interface/tvx0/Link");
const QString kIPv4 = QStringLiteral("State:/Network/Interface/tvx0/IPv4");

// Every notification one sender posted, by name.
class Heard : public QObject
{
public:
    explicit Heard(const void *sender)
    {
        // An empty name observes every notification from this one sender, whatever key it is
        // about.
        NotificationCenter::defaultCenter().addObserver(
            QString(), sender,
            [this](const Notification &n) {
                names.append(n.name);
                // Only the latest userInfo per key is kept, so a later event overwrites an earlier
                // one.
                last.insert(n.name, n.userInfo);
            },
            this);
    }
    QStringList names;
    QHash<QString, QVariantMap> last;
};

} // namespace

class TestZQSCNotificationManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unnarrowedManagerPostsEveryChange();
    void eachManagerPostsItsOwn();
    void narrowedManagerPostsOnlyItsKeys();
    void invalidPatternKeepsThePreviousSet();
};

void TestZQSCNotificationManager::init()
{
    TARVIK_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(ip({ "link", "add", "tvx0", "type", "veth", "peer", "name", "tvx1" }));
    // Start from the store's view of the new link, not from events still on their way.
    QTRY_VERIFY(platform::DynamicStore::shared().value(kLink).isValid());
}

void TestZQSCNotificationManager::cleanup()
{
    ip({ "link", "del", "tvx0" });
    QTRY_VERIFY(!platform::DynamicStore::shared().value(kLink).isValid());
}

void TestZQSCNotificationManager::unnarrowedManagerPostsEveryChange()
{
    ZQSCNotificationManager manager;
    Heard heard(&manager);
    // Bringing up both ends of the pair gives tvx0 a carrier, which sets Active in its Link value.
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QTRY_VERIFY(heard.last.value(kLink).value("Active").toBool());
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QTRY_VERIFY(heard.names.contains(kIPv4));
    QCOMPARE(
        heard.last.value(kIPv4).value("Addresses").toStringList(), QStringList { "192.0.2.10" });
    // The manager's own read of the key matches the userInfo it posted.
    QCOMPARE(manager.valueForSCStoreKey(kIPv4).toMap(), heard.last.value(kIPv4));
}

void TestZQSCNotificationManager::eachManagerPostsItsOwn()
{
    ZQSCNotificationManager first;
    ZQSCNotificationManager second;
    // Both managers watch the same key; each Heard filters by sender, so a notification from one
    // never counts for the other.
    first.setObservedKeys({ kLink }, {});
    second.setObservedKeys({ kLink }, {});
    Heard fromFirst(&first);
    Heard fromSecond(&second);
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    // Exactly one Link notification for each manager; a repeated post would make either list
    // longer.
    QTRY_COMPARE(fromFirst.names, QStringList { kLink });
    QTRY_COMPARE(fromSecond.names, QStringList { kLink });
}

void TestZQSCNotificationManager::narrowedManagerPostsOnlyItsKeys()
{
    ZQSCNotificationManager narrowed;
    // Narrowed by pattern alone: the IPv4 key of any interface matches, the Link key does not.
    QVERIFY(narrowed.setObservedKeys({}, { "State:/Network/Interface/[^/]+/IPv4" }));
    ZQSCNotificationManager all;
    Heard heardNarrowed(&narrowed);
    Heard heardAll(&all);
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "link", "set", "tvx1", "up" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    QTRY_VERIFY(heardAll.names.contains(kIPv4));
    QTRY_VERIFY(heardAll.names.contains(kLink));
    // Checked only after the unnarrowed manager has heard both keys, so the narrowed one has had
    // the same store events delivered.
    QCOMPARE(heardNarrowed.names, QStringList { kIPv4 });
}

void TestZQSCNotificationManager::invalidPatternKeepsThePreviousSet()
{
    ZQSCNotificationManager manager;
    QVERIFY(manager.setObservedKeys({ kIPv4 }, {}));
    QTest::ignoreMessage(QtWarningMsg,
        "-[ZQSCNotificationManager setObservedKeys:regExes:] desired keys could not be observed.");
    // An unbalanced parenthesis is not a valid pattern: the call returns false, logs the warning
    // expected above, and the IPv4 key set before stays observed.
    QVERIFY(!manager.setObservedKeys({}, { "(" }));
    Heard heard(&manager);
    QVERIFY(ip({ "link", "set", "tvx0", "up" }));
    QVERIFY(ip({ "addr", "add", "192.0.2.10/24", "dev", "tvx0" }));
    // Only the IPv4 key is still watched, so the link coming up posts nothing.
    QTRY_COMPARE(heard.names, QStringList { kIPv4 });
}

TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestZQSCNotificationManager)
#include "TestZQSCNotificationManager.moc"
