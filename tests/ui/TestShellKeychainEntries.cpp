#include "HomeFixture.h"
#include "UiTestSupport.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/FakeKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

// The start after a run that removed favourites: the keychain entries only those favourites
// used go, every other one stays. One launch per process; the variants build this file with
// another store folder or keychain.
class TestShellKeychainEntries : public QObject
{
    Q_OBJECT

private slots:
    void startRemovesTheEntriesOfGoneFavouritesOnly();
};

namespace {

#ifdef KEYCHAIN_CANNOT_LIST
// A keychain that keeps its entries but cannot say which it has (no answer, locked listing).
class UnlistedKeychainBackend : public FakeKeychainBackend
{
public:
    std::optional<QList<QVariantMap>> items(const QString &, keychain::Status *status) override
    {
        *status = { -1002, "The keychain did not answer." };
        return std::nullopt;
    }
};
using Keychain = UnlistedKeychainBackend;
#else
using Keychain = FakeKeychainBackend;
#endif

const QString kLogin = QStringLiteral("Tarvik SSH Login: %1");

} // namespace

void TestShellKeychainEntries::startRemovesTheEntriesOfGoneFavouritesOnly()
{
    auto keychainOwner = std::make_unique<Keychain>();
    Keychain *keychain = keychainOwner.get();
    ZQKeychain::setBackend(std::move(keychainOwner));
    auto *delegate = TarvikX_AppDelegate::instance();
    const QString folder = delegate->applicationSupportDirectory();

#if defined(STORE_SET_ASIDE) || defined(KEYCHAIN_CANNOT_LIST)
    const bool goneOnesGo = false;
#else
    const bool goneOnesGo = true;
#endif
    struct Entry
    {
        QString service, account;
        bool kept;
    };
    const QList<Entry> entries {
        // Favourites still stored; two of one name and MAC address share one entry, and one
        // of them was removed.
        { kLogin.arg("nas@00:00:0c:00:00:01"), "admin", true },
        { kLogin.arg("twin@00:00:0c:00:00:02"), "admin", true },
        // Written by an older version for a favourite whose key is not fixed yet.
        { kLogin.arg("fresh@00:00:0c:00:00:03"), "root", true },
        // A removed favourite's, and that of a copy taken back by Undo.
        { kLogin.arg("gone@00:00:0c:00:00:09"), "admin", !goneOnesGo },
        { kLogin.arg("nas@00:00:0c:00:00:01#6f1c0e55-1d7a-4a3e-9e39-2f8a8e1c2b11"), "admin",
            !goneOnesGo },
        // Never written by this store's favourites (another store's, an older version's).
        { kLogin.arg("stranger@00:00:0c:00:00:07"), "admin", true },
        // Another part of the program's.
        { "Tarvik Base Station Community", "00:00:0c:00:00:01", true },
    };

    // The last run: the user's favourites with their passwords in the keychain, some of them
    // removed again before it ended.
    {
        platform::store::StoreStack last(model::entities::tarvikDataModel, folder);
        platform::store::ManagedObjectContext *ctx = last.managedObjectContext();
        QVERIFY(ctx);
        auto add = [ctx](const QString &name, const QString &mac, const QString &password,
                       const QString &key = {}) {
            ZQFavoriteContainer *f = ZQFavoriteContainer::favoriteContainerInContext(ctx);
            f->setName(name);
            ZQFavoriteWOL *s = f->wolFavorite();
            s->setMacAddress(mac);
            if (!key.isEmpty())
                s->setSshPasswordKey(key);
            s->setSshUsername("admin");
            if (password.isEmpty()) {
                s->setValue("storePasswordInKeychain", true); // no key fixed yet
            } else {
                s->setStorePasswordInKeychain(true);
                s->setSshPassword(password);
            }
            return f;
        };
        add("nas", "00:00:0c:00:00:01", "secret");
        add("twin", "00:00:0c:00:00:02", "secret");
        ZQFavoriteContainer *twin = add("twin", "00:00:0c:00:00:02", "secret");
        add("fresh", "00:00:0c:00:00:03", QString());
        ZQFavoriteContainer *gone = add("gone", "00:00:0c:00:00:09", "secret");
        ZQFavoriteContainer *copy = add("nas", "00:00:0c:00:00:01", "secret",
            "nas@00:00:0c:00:00:01#6f1c0e55-1d7a-4a3e-9e39-2f8a8e1c2b11");
        QVERIFY(ctx->save());
        for (ZQFavoriteContainer *f : { twin, gone, copy })
            ctx->deleteObject(f);
        QVERIFY(ctx->save());
        for (ZQFavoriteWOL *s : ctx->fetch<ZQFavoriteWOL>())
            if (s->container() && s->container()->name() == "fresh")
                QVERIFY(s->value("sshPasswordKey").toString().isEmpty());
    }
    keychain::Status status;
    for (const QString &service :
        { kLogin.arg("fresh@00:00:0c:00:00:03"), kLogin.arg("stranger@00:00:0c:00:00:07") })
        QVERIFY(keychain->write(
            service, service.contains("fresh") ? "root" : "admin", "secret", &status));
    QVERIFY(
        keychain->write("Tarvik Base Station Community", "00:00:0c:00:00:01", "public", &status));
    for (const Entry &e : entries)
        QVERIFY2(keychain->read(e.service, e.account, &status), qPrintable(e.service));
#ifdef STORE_SET_ASIDE
    // A damaged store an earlier run set aside: its favourites' entries are not this store's
    // to judge.
    QFile aside(folder + "/storedata.damaged-20260101-120000");
    QVERIFY(aside.open(QIODevice::WriteOnly));
    aside.close();
#endif

    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);
    delegate->applicationDidFinishLaunching();
    QVERIFY(delegate->windowController() && delegate->windowController()->isVisible());
    QVERIFY(checked.wait(30000));

    for (const Entry &e : entries)
        QVERIFY2(
            bool(keychain->read(e.service, e.account, &status)) == e.kept, qPrintable(e.service));
}

TARVIK_ISOLATED_TEST_MAIN(TestShellKeychainEntries)
#include "TestShellKeychainEntries.moc"
