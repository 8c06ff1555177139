/*
 * Tests ZQFavoriteWOL, the wake and remote-login settings record held by a favourite container.
 * Covered: normalising MAC text, naming and fixing the keychain key, keeping SSH passwords in the
 * keychain or only in memory, the warnings shown when storage fails, transient flags after a
 * refetch, and the backwards-compatibility dictionary. init installs a fresh FakeKeychainBackend
 * before every test function, so no keychain entry carries over between tests, and keeps a raw
 * pointer to it for injecting failures. main points the session bus at a path that does not exist
 * before the application starts.
 */
#include "EntityFixture.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/FakeKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace platform::store;

namespace {

// Every text the program translates comes out changed, as after a change of language.
class EverythingTranslator : public QTranslator
{
public:
    // Reporting itself as non-empty makes QCoreApplication consult this translator for every
    // lookup.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // The prefix makes any text that passed through translation recognisable in a comparison.
        return QStringLiteral("[xx] ") + QString::fromUtf8(sourceText);
    }
};

} // namespace

class TestZQFavoriteWOL : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void macAddressNormalisation_data();
    void macAddressNormalisation();
    void passwordKeyIsFixedAtFirstRead_data();
    void passwordKeyIsFixedAtFirstRead();
    void noKeychainEntryBeforeAMACAddress();
    void entriesNamedByEarlierRunsAreStillFound();
    void serviceNameSurvivesALanguageChange();
    void passwordInTheKeychain();
    void passwordInMemoryOnly();
    void switchingTheKeychainOnAndOff();
    void refusedOrMissingKeychainIsToldToTheUser();
    void busyFlagsStartEmptyAfterAFetch();
    void olderFavouritesFormatRoundTrip();

private:
    ZQFavoriteWOL *favourite(ManagedObjectContext &ctx, const QString &name, const QString &mac);

    // Valid only until the next ZQKeychain::setBackend call replaces and destroys the backend it
    // points to.
    FakeKeychainBackend *m_keychain = nullptr; // owned by ZQKeychain
};

// Qt runs init before each test function, so every test starts with an empty fake keychain.
void TestZQFavoriteWOL::init()
{
    auto fake = std::make_unique<FakeKeychainBackend>();
    m_keychain = fake.get();
    // Ownership moves into ZQKeychain; the raw pointer taken above remains the test's only handle
    // to it.
    ZQKeychain::setBackend(std::move(fake));
}

void TestZQFavoriteWOL::cleanupTestCase()
{
    // Releases the last installed backend once all tests are done.
    ZQKeychain::setBackend(nullptr);
}

// Builds a favourite with the given name and MAC, login name "admin" and SSH enabled. Every
// keychain check below uses "admin" as the account.
ZQFavoriteWOL *TestZQFavoriteWOL::favourite(
    ManagedObjectContext &ctx, const QString &name, const QString &mac)
{
    ZQFavoriteContainer *node = ZQFavoriteContainer::favoriteContainerInContext(&ctx);
    node->setName(name);
    ZQFavoriteWOL *settings = node->wolFavorite();
    settings->setMacAddress(mac);
    settings->setSshUsername("admin");
    settings->setSshEnabled(true);
    return settings;
}

void TestZQFavoriteWOL::macAddressNormalisation_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");

    // Exactly twelve hex digits get colons inserted, with letter case kept ("aB" stays "aB").
    // Every other row shows input stored unchanged: wrong length, dashes, non-hex characters or
    // empty text.
    QTest::newRow("twelve hex digits") << "0011223344aB"
                                       << "00:11:22:33:44:aB";
    QTest::newRow("colon form") << "00:11:22:33:44:55"
                                << "00:11:22:33:44:55";
    QTest::newRow("eleven characters") << "00112233445"
                                       << "00112233445";
    QTest::newRow("thirteen characters") << "0011223344556"
                                         << "0011223344556";
    QTest::newRow("dash separators") << "00-11-22-33-44-55"
                                     << "00-11-22-33-44-55";
    QTest::newRow("twelve characters, not hex") << "zz1122334455"
                                                << "zz1122334455";
    QTest::newRow("empty") << ""
                           << "";
}

void TestZQFavoriteWOL::macAddressNormalisation()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    EntityFixture f;
    auto *settings = f.ctx->insertNewObject<ZQFavoriteWOL>();
    QSignalSpy announced(settings, &ZQFavoriteWOL::macAddressChanged);
    settings->setMacAddress(given);
    QCOMPARE(settings->macAddress(), stored);
    // Every row, the empty one included, emits exactly one change notice.
    QCOMPARE(announced.size(), 1);
}

void TestZQFavoriteWOL::passwordKeyIsFixedAtFirstRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // The key joins name and MAC with "@", and a null name is written as "(null)".
    QTest::newRow("name and MAC") << "NAS"
                                  << "NAS@00:11:22:33:44:55";
    QTest::newRow("no name") << QString() << "(null)@00:11:22:33:44:55";
}

void TestZQFavoriteWOL::passwordKeyIsFixedAtFirstRead()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, name, "00:11:22:33:44:55");
    QVERIFY(f.ctx->save());

    QSignalSpy announced(settings, &ZQFavoriteWOL::sshPasswordKeyChanged);
    QCOMPARE(settings->sshPasswordKey(), key);
    // The first read fixes the key without emitting sshPasswordKeyChanged.
    QCOMPARE(announced.size(), 0);
    // The keychain service name is a fixed label followed by the key.
    QCOMPARE(ZQFavoriteWOL::keychainServiceForKey(key), "Tarvik SSH Login: " + key);

    // Renaming the favourite or changing its MAC after the first read leaves the key unchanged.
    settings->container()->setName("Renamed NAS");
    settings->setMacAddress("66:77:88:99:aa:bb");
    QCOMPARE(settings->sshPasswordKey(), key);
    // The key is saved with the record, so the next launch finds the same keychain item.
    QVERIFY(f.ctx->save());
    // newContext opens a second context over the same store, so the read below comes from saved
    // data.
    auto ctx = f.newContext();
    QCOMPARE(ctx->fetch<ZQFavoriteWOL>().value(0)->sshPasswordKey(), key);
}

void TestZQFavoriteWOL::noKeychainEntryBeforeAMACAddress()
{
    // Two favourites just added: the same name, no address yet, the same login name. Each
    // password waits for its own entry instead of landing in one they would share.
    EntityFixture f;
    ZQFavoriteWOL *first = favourite(*f.ctx, "New Favorite", QString());
    ZQFavoriteWOL *second = favourite(*f.ctx, "New Favorite", QString());
    for (ZQFavoriteWOL *settings : { first, second })
        settings->setStorePasswordInKeychain(true);
    // Without a MAC there is no key yet. The password is held in memory only, no entry exists
    // under the null-address name, and the warning mentions the MAC address.
    first->setSshPassword("first");
    QCOMPARE(first->sshPassword(), "first");
    QCOMPARE(second->sshPassword(), "");
    QCOMPARE(first->sshPasswordKey(), QString());
    QVERIFY(first->value("sshPasswordKey").toString().isEmpty());
    QVERIFY(
        ZQKeychain::passwordForService("Tarvik SSH Login: New Favorite@(null)", "admin").isNull());
    QVERIFY(first->sshPasswordStorageWarning().contains("MAC address"));

    // The address names the entry, and the waiting password goes into it.
    first->setMacAddress("00:00:0c:12:34:01");
    QCOMPARE(first->value("sshPasswordKey").toString(), "New Favorite@00:00:0c:12:34:01");
    QCOMPARE(
        ZQKeychain::passwordForService("Tarvik SSH Login: New Favorite@00:00:0c:12:34:01", "admin"),
        "first");
    QVERIFY(first->sshPasswordStorageWarning().isEmpty());

    // The second favourite gets its password before its MAC, like the first. After the refetch,
    // each password must come back from its own entry, matched here by MAC text.
    second->setSshPassword("second");
    second->setMacAddress("00:00:0c:12:34:02");
    QVERIFY(f.ctx->save());
    auto ctx = f.newContext();
    QHash<QString, QString> reread;
    for (ZQFavoriteWOL *settings : ctx->fetch<ZQFavoriteWOL>())
        reread.insert(settings->macAddress(), settings->sshPassword());
    QCOMPARE(reread.value("00:00:0c:12:34:01"), "first");
    QCOMPARE(reread.value("00:00:0c:12:34:02"), "second");
}

void TestZQFavoriteWOL::entriesNamedByEarlierRunsAreStillFound()
{
    // Earlier runs named the entry of a favourite without an address "<name>@(null)" and saved
    // that key with it; the favourite has an address by now.
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "New Favorite", QString());
    // Sets the saved key directly, as the comment above describes.
    settings->setSshPasswordKey("New Favorite@(null)");
    // Kept in the keychain, as those runs stored it.
    settings->setValue("storePasswordInKeychain", true);
    settings->setMacAddress("00:00:0c:12:34:01");
    QVERIFY(f.ctx->save());
    // Writes the password straight into the fake keychain under the service of the saved key.
    QVERIFY(ZQKeychain::setPassword("s3cret", "Tarvik SSH Login: New Favorite@(null)", "admin"));

    auto ctx = f.newContext();
    ZQFavoriteWOL *reread = ctx->fetch<ZQFavoriteWOL>().value(0);
    // The refetched record reads through its saved key, not through one built from its current
    // name and MAC.
    QCOMPARE(reread->sshPassword(), "s3cret");
    QCOMPARE(reread->sshPasswordKey(), "New Favorite@(null)");
}

void TestZQFavoriteWOL::serviceNameSurvivesALanguageChange()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    settings->setStorePasswordInKeychain(true);
    settings->setSshPassword("s3cret");
    QVERIFY(f.ctx->save());

    // While installed, the translator changes every translated text, as the check below confirms.
    EverythingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(QCoreApplication::translate("ZQFavoriteWOL", "x"), "[xx] x");
    auto ctx = f.newContext();
    // The password is still found, so the service name is built from untranslated text.
    QCOMPARE(ctx->fetch<ZQFavoriteWOL>().value(0)->sshPassword(), "s3cret");
    QCoreApplication::removeTranslator(&translator);
    // After the translator is removed, the entry under the plain name still holds the password, so
    // the earlier write also used the untranslated label.
    QCOMPARE(ZQKeychain::passwordForService("Tarvik SSH Login: NAS@00:11:22:33:44:55", "admin"),
        "s3cret");
}

void TestZQFavoriteWOL::passwordInTheKeychain()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    settings->setStorePasswordInKeychain(true);
    QSignalSpy announced(settings, &ZQFavoriteWOL::sshPasswordChanged);
    settings->setSshPassword("s3cret");
    // One set emits exactly one sshPasswordChanged.
    QCOMPARE(announced.size(), 1);
    QVERIFY(f.ctx->save());

    // Another object of the same record (as after a relaunch) has no password in memory.
    auto ctx = f.newContext();
    ZQFavoriteWOL *reread = ctx->fetch<ZQFavoriteWOL>().value(0);
    QCOMPARE(reread->sshPassword(), "s3cret");
    QVERIFY(reread->canSSHConnect());
    QVERIFY(reread->sshPasswordStorageWarning().isEmpty());
    // The password never goes into the store's files.
    for (const QString &name : QDir(f.dir.path()).entryList(QDir::Files)) {
        QFile file(f.dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file name is passed as the failure message, so a failure names the file that held
        // the password.
        QVERIFY2(!file.readAll().contains("s3cret"), qPrintable(name));
    }
}

void TestZQFavoriteWOL::passwordInMemoryOnly()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    // Plants an entry under this favourite's service. Keychain storage is off here, so the next
    // set must remove that entry.
    QVERIFY(ZQKeychain::setPassword(
        "old", ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey()), "admin"));

    settings->setSshPassword("typed");
    QVERIFY(ZQKeychain::passwordForService(
        ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey()), "admin")
                .isNull());
    // The typed password lives in memory, and that is enough for canSSHConnect.
    QCOMPARE(settings->sshPassword(), "typed");
    QVERIFY(settings->canSSHConnect());
    QVERIFY(f.ctx->save());
    // A fresh context reads no password: memory-only passwords are not saved.
    QCOMPARE(f.newContext()->fetch<ZQFavoriteWOL>().value(0)->sshPassword(), "");

    // A null password clears the memory copy, and SSH can no longer connect.
    settings->setSshPassword(QString());
    QCOMPARE(settings->sshPassword(), "");
    QVERIFY(!settings->canSSHConnect());
}

void TestZQFavoriteWOL::switchingTheKeychainOnAndOff()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    const QString service = ZQFavoriteWOL::keychainServiceForKey(settings->sshPasswordKey());
    settings->setSshPassword("typed");
    QVERIFY(ZQKeychain::passwordForService(service, "admin").isNull());

    // Turning keychain storage on writes the password already held in memory.
    settings->setStorePasswordInKeychain(true);
    QCOMPARE(ZQKeychain::passwordForService(service, "admin"), "typed");

    // Turning it off deletes the entry but keeps the password in memory.
    settings->setStorePasswordInKeychain(false);
    QVERIFY(ZQKeychain::passwordForService(service, "admin").isNull());
    QCOMPARE(settings->sshPassword(), "typed");
}

void TestZQFavoriteWOL::refusedOrMissingKeychainIsToldToTheUser()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    settings->setStorePasswordInKeychain(true);
    QVERIFY(settings->sshPasswordStorageWarning().isEmpty());

    // The fake fails only the next write. The setter then logs a warning matching "did not store",
    // keeps the password in memory and shows the same text to the user.
    m_keychain->failNextWrite = true;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not store"));
    settings->setSshPassword("s3cret");
    QCOMPARE(settings->sshPassword(), "s3cret");
    QVERIFY(settings->sshPasswordStorageWarning().contains("did not store"));
    // Setting the same password again retries the write. It succeeds, and the warning clears.
    settings->setSshPassword("s3cret");
    QVERIFY(settings->sshPasswordStorageWarning().isEmpty());

    // A desktop without a Secret Service: kept for this run, and the user hears so.
    ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    settings->setSshPassword("s3cret");
    QCOMPARE(settings->sshPassword(), "s3cret");
    // With the memory-only backend, the setter keeps the password and warns that no keychain is
    // available.
    QVERIFY(settings->sshPasswordStorageWarning().contains("No keychain"));
    settings->setStorePasswordInKeychain(false);
    // Switching keychain storage off removes the reason for the warning, so it clears.
    QVERIFY(settings->sshPasswordStorageWarning().isEmpty());
}

void TestZQFavoriteWOL::busyFlagsStartEmptyAfterAFetch()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    // A new record starts with empty activity text.
    QCOMPARE(settings->remoteLoginActivity(), "");
    settings->setIsPerformingWOL(true);
    settings->setIsPerformingShutdown(true);
    settings->setRemoteLoginActivity("Connecting");
    QVERIFY(f.ctx->save());

    auto ctx = f.newContext();
    ZQFavoriteWOL *reread = ctx->fetch<ZQFavoriteWOL>().value(0);
    // An invalid QVariant means nothing was stored for the flag, so the busy flags set above did
    // not reach the store.
    for (const char *flag : { "isPerformingWOL", "isPerformingSleep", "isPerformingRestart",
             "isPerformingCustomCommand", "isPerformingShutdown" })
        QVERIFY2(!reread->value(flag).isValid(), flag);
    // The activity text comes back as empty text rather than "Connecting".
    QCOMPARE(reread->value("remoteLoginActivity"), QVariant(QString("")));
}

void TestZQFavoriteWOL::olderFavouritesFormatRoundTrip()
{
    EntityFixture f;
    ZQFavoriteWOL *settings = favourite(*f.ctx, "NAS", "00:11:22:33:44:55");
    settings->container()->setIconName("nas_type");
    settings->setIpAddress("192.0.2.7");
    settings->setSubnet("255.255.255.0");
    settings->setWolEnabled(true);
    settings->setHost("home.example.net");
    settings->setInternetPortWOL(9);
    settings->setInternetPortSSH(2222);
    settings->setSshPasswordKey("NAS@00:11:22:33:44:55");
    settings->setConnectViaInternetEnabled(true);

    const QVariantMap dictionary = settings->backwardsCompatibilityDictionary();
    // Ports appear in the dictionary as text: the WOL port under "Port", and the SSH port under
    // "PortSleep". "SleepEnabled" carries SSH enabled, and "Name" the container's name.
    QCOMPARE(dictionary.value("Port"), QVariant("9"));
    QCOMPARE(dictionary.value("PortSleep"), QVariant("2222"));
    QCOMPARE(dictionary.value("SleepEnabled"), QVariant(true));
    QCOMPARE(dictionary.value("Name"), QVariant("NAS"));

    ZQFavoriteContainer *copy = ZQFavoriteContainer::favoriteContainerInContext(f.ctx.get());
    // A fresh favourite filled from the dictionary must produce an identical dictionary, so every
    // key round-trips through both methods.
    copy->wolFavorite()->updateDataFromBackwardsCompatibilityDictionary(dictionary);
    QCOMPARE(copy->wolFavorite()->backwardsCompatibilityDictionary(), dictionary);
}

// A hand-written main, so the environment is set before QCoreApplication starts.
int main(int argc, char **argv)
{
    // No session bus: nothing here may reach a real keychain.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-test-bus");
    // A non-GUI application is enough, and it is what the translators are installed on.
    QCoreApplication app(argc, argv);
    TestZQFavoriteWOL test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQFavoriteWOL.moc"
