/*
 * Exercises the SNMPv3 user-based security model from key derivation up to whole messages. UsmUser
 * turns passwords into localised keys, and signs, verifies, encrypts and decrypts. UsmSecurity
 * keeps the engine and user slot table and the remote engine's clock, and decides whether an
 * incoming message is accepted or answered with a report. Most message tests build a packet with
 * BuildV3Message from a sender UsmUser and parse it back with ParseV3Headers into a V3Header and a
 * second UsmUser. Only then do they hand both to UsmSecurity, in that order. Hooks answers
 * password questions the way a host would, records hash calls, and is wired in through SetOwner or
 * the UsmSecurity constructor.
 */
#include "snmp/ComponentBase.h"
#include "snmp/crypto/Hmac.h"
#include "snmp/crypto/KeyLocalization.h"
#include "snmp/usm/UsmClock.h"
#include "snmp/usm/UsmHooks.h"
#include "snmp/usm/UsmSecurity.h"
#include "snmp/usm/UsmUser.h"
#include "snmp/usm/V3Message.h"

#include <QTest>

using snmp::ShortInlineBuffer;
using snmp::UsmSecurity;
using snmp::UsmUser;
using snmp::V3Header;

namespace {

// Copies the bytes of a QByteArray into a ShortInlineBuffer by explicit size, so zero bytes inside
// an engine id are kept rather than ending the copy.
ShortInlineBuffer buffer(const QByteArray &bytes)
{
    ShortInlineBuffer b;
    b.Assign(bytes.constData(), bytes.size());
    return b;
}

// Renders a key as lower-case hex so it can be compared as text with the expected vectors written
// below.
QByteArray hex(const snmp::SecretKey &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.Data()), int(key.Length())).toHex();
}

// Every key in these tests is localised to this engine id, so the expected keys in localisedKeys
// and tripleDesKeyExtension hold only for it.
const QByteArray kEngineId = QByteArray::fromHex("000000000000000000000002");

// Answers the password questions like the manager does for its own user, and records what the
// model asked the host.
class Hooks : public snmp::UsmHooks
{
public:
    // Called with the password, the protocol and the current hash buffer. A call with an empty
    // hash asks for a cached key, which is supplied from cachedKu when set. A later call carries
    // the computed key for the host to keep, as hashPasswordHook shows.
    void OnHashPassword(const char *password, int protocol, snmp::InlineBuffer &hash) override
    {
        // Each call is recorded as password/protocol/hash text, e.g. "maplesyrup/1/" when the
        // buffer is still empty.
        hashCalls.append(QString("%1/%2/%3").arg(password).arg(protocol).arg(hash.Text()));
        if (hash.IsEmpty() && !cachedKu.isEmpty())
            hash.Assign(cachedKu.constData(), cachedKu.size());
    }
    // Kind 1 asks for the authentication password and kind 2 for the privacy password, which also
    // sets the privacy algorithm. Any other user name gets an empty password and still returns
    // true rather than refusing. Only an unset answer returns false.
    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override
    {
        if (!answer)
            return false;
        const QByteArray value = QByteArray(userName) == user ? (kind == 1 ? auth : priv) : "";
        password.Assign(value.constData(), value.size());
        if (kind == 2 && QByteArray(userName) == user)
            privAlgorithm = algorithm;
        return true;
    }

    // False by default, so hooks used only for hashing refuse every password request.
    bool answer = false;
    QByteArray user, auth, priv;
    int algorithm = UsmUser::PrivDes;
    QByteArray cachedKu;
    QStringList hashCalls;
};

// Always names the user bob and sets both passwords against one engine id in a single Set call, so
// both keys are localised to engineId.
void makeUser(UsmUser &user, int protocol, const QByteArray &auth, int algorithm,
    const QByteArray &priv, const QByteArray &engineId = kEngineId)
{
    user.SetUserName("bob", 3);
    user.Set(buffer(engineId), protocol, buffer(auth), algorithm, buffer(priv));
}

} // namespace

// Each private slot runs as one Qt test; a slot with a _data twin runs once per row of that table.
class TestUsmSecurity : public QObject
{
    Q_OBJECT

private slots:
    void localisedKeys_data();
    void localisedKeys();
    void tripleDesKeyExtension();
    void hashPasswordHook();
    void digest_data();
    void digest();
    void emptyKeyNeverVerifies();
    void privacy_data();
    void privacy();
    void decryptRejectsWrongSizes();
    void changingPrivacyPasswordChangesKey();
    void fullTableReplacesRoundRobin();
    void addUserErrors_data();
    void addUserErrors();
    void timeWindow_data();
    void timeWindow();
    void incomingSecurity_data();
    void incomingSecurity();
    void unverifiedMessageTeachesNothing();
    void replySecurity_data();
    void replySecurity();
    void unauthenticatedFromKnownUser_data();
    void unauthenticatedFromKnownUser();
    void clockMovesOnlyForward_data();
    void clockMovesOnlyForward();
};

void TestUsmSecurity::localisedKeys_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("key");
    // RFC 3414, A.3.1 and A.3.2
    QTest::newRow("MD5") << 1 << QByteArray("527cd6c33166676ce127404e62603443");
    QTest::newRow("SHA-1") << 2 << QByteArray("6695febc9288e36282235fc7151f128497b38f3f");
}

// Both passwords are the same, so the authentication key and the privacy key must both equal the
// same expected vector for the row's protocol.
void TestUsmSecurity::localisedKeys()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, key);
    UsmUser user;
    makeUser(user, protocol, "maplesyrup", UsmUser::PrivDes, "maplesyrup");
    QCOMPARE(hex(user.AuthKey()), key);
    // The privacy key is the same localisation of the privacy password.
    QCOMPARE(hex(user.PrivacyKey()), key);
}

// An MD5 localised key has only 16 bytes, so for 3DES the model extends it. The test rebuilds the
// expected second half by hand with PasswordToKey and LocalizeKey.
void TestUsmSecurity::tripleDesKeyExtension()
{
    UsmUser user;
    makeUser(user, 1, "maplesyrup", UsmUser::PrivTripleDes, "maplesyrup");
    const snmp::SecretKey &extended = user.PrivacyKeyExtended();
    // 32 bytes: the 16 of the localised key plus 16 more.
    QCOMPARE(int(extended.Length()), 32);
    QCOMPARE(hex(extended).left(32), QByteArray("527cd6c33166676ce127404e62603443"));
    // The second half is the localisation of the first half taken as a password.
    std::uint8_t ku[20], kul[20];
    // Feeds the 16-byte localised privacy key back in as if it were a password, with protocol 1,
    // giving n bytes of Ku in ku.
    const std::size_t n = snmp::PasswordToKey(1, user.PrivacyKey().Data(), 16, ku);
    snmp::LocalizeKey(1, ku, n, reinterpret_cast<const std::uint8_t *>(kEngineId.constData()),
        kEngineId.size(), kul);
    // Only the first 16 bytes of that second localisation are appended, so 16 + 16 = 32.
    QCOMPARE(hex(extended).mid(32), QByteArray(reinterpret_cast<char *>(kul), 16).toHex());

    UsmUser sha;
    makeUser(sha, 2, "maplesyrup", UsmUser::PrivTripleDes, "maplesyrup");
    // With SHA-1, 20 bytes of localised key plus 20 more give 40; the result is not cut down to
    // 32.
    QCOMPARE(int(sha.PrivacyKeyExtended().Length()), 40);
}

void TestUsmSecurity::hashPasswordHook()
{
    Hooks hooks;
    UsmUser user;
    // The owner must be set before makeUser, because the hook is called from Set.
    user.SetOwner(&hooks);
    makeUser(user, 1, "maplesyrup", UsmUser::PrivDes, "");
    QCOMPARE(hex(user.AuthKey()), QByteArray("527cd6c33166676ce127404e62603443"));
    // Asked before hashing, then handed the key to keep.
    QCOMPARE(hooks.hashCalls,
        QStringList({ "maplesyrup/1/", "maplesyrup/1/9faf3283884e92834ebc9847d8edd963" }));

    // A cached key spares the hashing; text that is not one key in hex is ignored.
    hooks.hashCalls.clear();
    // The upper-case hex of the same Ku that the first run recorded. It is accepted in either case
    // and hashing is skipped, so the unrelated password still yields the maplesyrup key.
    hooks.cachedKu = "9FAF3283884E92834EBC9847D8EDD963";
    UsmUser cached;
    cached.SetOwner(&hooks);
    makeUser(cached, 1, "some other password", UsmUser::PrivDes, "");
    QCOMPARE(hex(cached.AuthKey()), QByteArray("527cd6c33166676ce127404e62603443"));
    // Only the asking call is recorded: no hash was computed, so there is nothing to hand back.
    QCOMPARE(hooks.hashCalls.size(), 1);

    // Three bytes of hex are not a whole key, so they are ignored and the password is hashed as
    // usual, giving the maplesyrup key again.
    hooks.cachedKu = "9faf32";
    UsmUser bad;
    bad.SetOwner(&hooks);
    makeUser(bad, 1, "maplesyrup", UsmUser::PrivDes, "");
    QCOMPARE(hex(bad.AuthKey()), QByteArray("527cd6c33166676ce127404e62603443"));
}

void TestUsmSecurity::digest_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("HMAC-MD5-96") << 1;
    QTest::newRow("HMAC-SHA-96") << 2;
}

void TestUsmSecurity::digest()
{
    QFETCH(int, protocol);
    UsmUser sender;
    makeUser(sender, protocol, "maplesyrup", UsmUser::PrivDes, "");
    // A 20-byte message whose 12 zero bytes at offset 4 mark the digest window, the length both
    // HMAC-96 variants truncate to.
    QByteArray message = QByteArray("head") + QByteArray(12, '\0') + QByteArray("tail");
    auto *bytes = reinterpret_cast<std::uint8_t *>(message.data());
    // SignMessage writes the digest into the window at offset 4, in place, and returns 0 on
    // success.
    QCOMPARE(sender.SignMessage(bytes, message.size(), 4), 0);
    QVERIFY(message.mid(4, 12) != QByteArray(12, '\0'));

    // A receiver that does not know the protocol yet tries both and keeps the one that fits.
    UsmUser receiver;
    // Protocol 0 leaves the authentication protocol open. VerifyDigest picks the protocol that
    // matches and stores it, as AuthProtocol then shows.
    makeUser(receiver, 0, "maplesyrup", UsmUser::PrivDes, "");
    QCOMPARE(receiver.VerifyDigest(bytes, message.size(), 4), 0);
    QCOMPARE(receiver.AuthProtocol(), protocol);

    // One changed byte outside the window must break the digest.
    message[0] = 'H';
    QVERIFY(receiver.VerifyDigest(bytes, message.size(), 4) < 0);
    // With the window at size - 11 = 9, it would run to byte 21 of a 20-byte message, so the
    // offset is refused rather than read past the end.
    QVERIFY(receiver.VerifyDigest(bytes, message.size(), message.size() - 11) < 0);
}

void TestUsmSecurity::emptyKeyNeverVerifies()
{
    UsmUser user;
    // An empty authentication password gives an empty key.
    makeUser(user, 1, "", UsmUser::PrivDes, "");
    QVERIFY(user.AuthKey().IsEmpty());
    // Not even the digest that an HMAC with an empty key would give is accepted.
    const QByteArray message = QByteArray("head") + QByteArray(12, '\0');
    // Computes what HMAC-MD5 with a zero-length key gives over the message with the 12-byte window
    // at offset 4, then pastes it into the window.
    const auto empty = snmp::HmacMd5Window(nullptr, 0,
        reinterpret_cast<const std::uint8_t *>(message.constData()), message.size(), 4, 12);
    QByteArray forged = message;
    forged.replace(4, 12, QByteArray(reinterpret_cast<const char *>(empty->data()), 12));
    auto *bytes = reinterpret_cast<std::uint8_t *>(forged.data());
    // Both verifying and signing refuse when there is no key.
    QVERIFY(user.VerifyDigest(bytes, forged.size(), 4) < 0);
    QVERIFY(user.SignMessage(bytes, forged.size(), 4) < 0);
}

void TestUsmSecurity::privacy_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("length");
    // 48 and 40 are whole multiples of the 8-byte DES block; 45 is not, and only the AES row uses
    // it.
    QTest::newRow("DES, MD5 key") << 1 << int(UsmUser::PrivDes) << 48;
    QTest::newRow("AES-128, SHA key") << 2 << int(UsmUser::PrivAes128) << 45;
    QTest::newRow("3DES, SHA key") << 2 << int(UsmUser::PrivTripleDes) << 40;
}

void TestUsmSecurity::privacy()
{
    QFETCH(int, protocol);
    QFETCH(int, algorithm);
    QFETCH(int, length);
    UsmUser user;
    makeUser(user, protocol, "authpassword", algorithm, "privpassword");
    // "scoped PDU bytes " is 17 bytes, repeated to 51 and cut to the row's length.
    const QByteArray plain = QByteArray("scoped PDU bytes ").repeated(3).left(length);
    QByteArray first = plain, second = plain;
    std::uint8_t salt1[8], salt2[8];
    // Encrypt works in place with boots 7 and time 1234, and fills the 8-byte salt that goes out
    // with the message.
    QCOMPARE(
        user.Encrypt(reinterpret_cast<std::uint8_t *>(first.data()), first.size(), 7, 1234, salt1),
        0);
    QCOMPARE(user.Encrypt(
                 reinterpret_cast<std::uint8_t *>(second.data()), second.size(), 7, 1234, salt2),
        0);
    // Every message has its own salt, so equal plaintexts never give equal ciphertexts.
    QVERIFY(std::memcmp(salt1, salt2, 8) != 0);
    QVERIFY(first != plain && first != second);
    if (algorithm != UsmUser::PrivAes128) // the DES salt begins with the engine boots
        QCOMPARE(QByteArray(reinterpret_cast<char *>(salt1), 4).toHex(), QByteArray("00000007"));

    // Decrypt takes the salt and its length, then the same boots and time; 0 means success.
    QCOMPARE(user.Decrypt(
                 reinterpret_cast<std::uint8_t *>(first.data()), first.size(), salt1, 8, 7, 1234),
        0);
    QCOMPARE(first, plain);
    // AES takes the boots and time into its IV: other values give other bytes.
    if (algorithm == UsmUser::PrivAes128) {
        // Returns 0 even with time 1235, one more than at encryption; only the resulting bytes
        // differ.
        QCOMPARE(user.Decrypt(reinterpret_cast<std::uint8_t *>(second.data()), second.size(), salt2,
                     8, 7, 1235),
            0);
        QVERIFY(second != plain);
    }
}

void TestUsmSecurity::decryptRejectsWrongSizes()
{
    UsmUser user;
    makeUser(user, 1, "authpassword", UsmUser::PrivDes, "privpassword");
    QByteArray data(16, 'x');
    const std::uint8_t salt[8] = {};
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    // A 7-byte salt is refused.
    QVERIFY(user.Decrypt(bytes, 16, salt, 7, 0, 0) < 0);
    // 15 bytes is not a multiple of the DES block, so it is refused. 16 bytes with an 8-byte salt
    // decrypt, even though the bytes are arbitrary.
    QVERIFY(user.Decrypt(bytes, 15, salt, 8, 0, 0) < 0);
    QCOMPARE(user.Decrypt(bytes, 16, salt, 8, 0, 0), 0);

    UsmUser noPassword;
    makeUser(noPassword, 1, "authpassword", UsmUser::PrivDes, "");
    // Without a privacy password there is no privacy key to decrypt with.
    QVERIFY(noPassword.Decrypt(bytes, 16, salt, 8, 0, 0) < 0);
}

void TestUsmSecurity::changingPrivacyPasswordChangesKey()
{
    UsmUser user;
    makeUser(user, 2, "authpassword", UsmUser::PrivAes128, "first password");
    const QByteArray authKey = hex(user.AuthKey());
    const QByteArray before = hex(user.PrivacyKey());
    // Protocol and algorithm are 0 here. The comparison with fresh below shows the result matches
    // a user built with protocol 2 and AES-128.
    user.Set(buffer(kEngineId), 0, buffer("authpassword"), 0, buffer("second password"));
    QVERIFY(hex(user.PrivacyKey()) != before);
    QCOMPARE(hex(user.AuthKey()), authKey);

    UsmUser fresh;
    makeUser(fresh, 2, "authpassword", UsmUser::PrivAes128, "second password");
    // The changed key equals the key a fresh user gets from the second password, so nothing of the
    // first password survives.
    QCOMPARE(hex(user.PrivacyKey()), hex(fresh.PrivacyKey()));
}

void TestUsmSecurity::fullTableReplacesRoundRobin()
{
    UsmSecurity security(nullptr);
    snmp::ComponentBase errors;
    // Fills every slot with a distinct engine id; each add returns 0.
    for (int i = 0; i < UsmSecurity::SlotCount; ++i)
        QCOMPARE(security.AddEngine(buffer("engine-" + QByteArray::number(i)), 1, 100, errors), 0);
    // A duplicate id returns 324 and sets the error text instead of taking a slot.
    QCOMPARE(security.AddEngine(buffer("engine-5"), 1, 100, errors), 324);
    QCOMPARE(QByteArray(errors.LastError()), QByteArray("Engine already exists."));

    QList<int> replaced;
    // With the table full, each new engine replaces an existing slot, and FindEngine reports which
    // one.
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = "new-" + QByteArray::number(i);
        security.AddEngine(buffer(id), 1, 100, errors);
        replaced.append(security.FindEngine(buffer(id)));
    }
    // Replacement starts at slot 1 and moves one slot per add. The hundredth add wraps to slot 0
    // after slot 99.
    QCOMPARE(replaced.mid(0, 3), QList<int>({ 1, 2, 3 }));
    QCOMPARE(replaced.mid(97, 3), QList<int>({ 98, 99, 0 }));
}

// Each row adds one user after bob: an unknown protocol (3), an unknown algorithm (4), a repeated
// name, an engine that was never added, and a valid add.
void TestUsmSecurity::addUserErrors_data()
{
    QTest::addColumn<QByteArray>("engine");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("protocol") << kEngineId << QByteArray("carol") << 3 << 1 << 331
                              << QByteArray("Unknown authentication protocol.");
    QTest::newRow("algorithm") << kEngineId << QByteArray("carol") << 1 << 4 << 332
                               << QByteArray("Unknown encryption algorithm.");
    QTest::newRow("exists") << kEngineId << QByteArray("bob") << 1 << 1 << 326
                            << QByteArray("User already exists.");
    QTest::newRow("no engine") << QByteArray("elsewhere") << QByteArray("carol") << 1 << 1 << 324
                               << QByteArray("Engine does not exist.");
    QTest::newRow("added") << kEngineId << QByteArray("carol") << 2 << 2 << 0 << QByteArray();
}

void TestUsmSecurity::addUserErrors()
{
    QFETCH(QByteArray, engine);
    QFETCH(QByteArray, name);
    QFETCH(int, protocol);
    QFETCH(int, algorithm);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    UsmSecurity security(nullptr);
    snmp::ComponentBase errors;
    // The engine must be added before any user for it; otherwise AddUser gives 324, as in the no
    // engine row.
    QCOMPARE(security.AddEngine(buffer(kEngineId), 1, 100, errors), 0);
    QCOMPARE(security.AddUser(
                 buffer("bob"), buffer(kEngineId), 1, buffer("pw-bob-1"), 1, buffer(""), errors),
        0);
    // bob took the engine's own slot; the next user gets a slot of its own.
    QCOMPARE(security.FindUser(buffer(kEngineId), buffer("bob")), 0);
    // Clears the error state left by bob's add, so LastError reflects only the next call.
    errors.ClearError();
    QCOMPARE(security.AddUser(buffer(name), buffer(engine), protocol, buffer("password"), algorithm,
                 buffer(""), errors),
        code);
    QCOMPARE(QByteArray(errors.LastError()), text);
    if (!code)
        QCOMPARE(security.FindUser(buffer(kEngineId), buffer(name)), 1);
}

void TestUsmSecurity::timeWindow_data()
{
    // Drift is the seconds between the message's time and the time known for the remote engine. Up
    // to 150 either way passes; 151 gives 22.
    QTest::addColumn<int>("drift");
    QTest::addColumn<int>("result");
    QTest::newRow("same") << 0 << 0;
    QTest::newRow("exactly the window") << 150 << 0;
    QTest::newRow("one second more") << 151 << 22;
    QTest::newRow("behind by one second more") << -151 << 22;
}

void TestUsmSecurity::timeWindow()
{
    QFETCH(int, drift);
    QFETCH(int, result);
    UsmSecurity security(nullptr);
    // Names which remote engine the clock belongs to before the clock is given.
    security.RemoteEngineId() = buffer(kEngineId);
    // Offset for boots 3 at time 5000. The message's offset below is this plus drift, matching its
    // header's time.
    const std::int64_t known = snmp::EngineTimeOffset(3, 5000);
    security.SetRemoteTimeOffset(known);

    V3Header header;
    header.msgFlags = V3Header::FlagAuth;
    header.securityLevel = 1;
    header.engineBoots = 3;
    header.engineTime = std::uint32_t(5000 + drift);
    UsmUser message;
    message.SetEngineId(kEngineId.constData(), kEngineId.size());
    message.SetTimeOffset(known + drift);
    // 0xa2 is the response PDU tag, so the message is checked against the remote engine's clock.
    QCOMPARE(security.CheckTimeliness(0xa2, header, message), result);
    QCOMPARE(int(header.checkResult), result);
    // A passing message moves the stored clock to its own offset, e.g. known + 150; a failing one
    // leaves it at known.
    QCOMPARE(security.RemoteTimeOffset(), result ? known : known + drift);

    // An unknown clock never passes; another engine, or none known, is an unknown engine id.
    message.SetTimeOffset(0);
    QCOMPARE(security.CheckTimeliness(0xa2, header, message), 22);
    message.SetEngineId("other", 5);
    QCOMPARE(security.CheckTimeliness(0xa2, header, message), 21);
    // Another tag with a different engine also gives 21.
    QCOMPARE(security.CheckTimeliness(0xb0, header, message), 21);
    // Requests are checked against our own engine, whose id is not set here.
    message.SetEngineId(kEngineId.constData(), kEngineId.size());
    QCOMPARE(security.CheckTimeliness(0xa0, header, message), 21);
}

void TestUsmSecurity::incomingSecurity_data()
{
    // Flags use bit 1 for authentication and bit 2 for privacy. Level is the securityLevel
    // expected afterwards, -1 in the unknown user row. reportOid is the counter a report would
    // carry, with value 1.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("wrongDigest");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("reportOid");

    QTest::newRow("noAuthNoPriv") << 0 << QByteArray("bob") << true << false << 0 << 0
                                  << QByteArray();
    QTest::newRow("authNoPriv") << 1 << QByteArray("bob") << true << false << 0 << 1
                                << QByteArray();
    QTest::newRow("authPriv") << 3 << QByteArray("bob") << true << false << 0 << 2 << QByteArray();
    QTest::newRow("wrong digest") << 1 << QByteArray("bob") << true << true << 308 << 0
                                  << QByteArray("1.3.6.1.6.3.15.1.1.5.0");
    // Privacy without authentication is refused with 320 and no report.
    QTest::newRow("priv without auth")
        << 2 << QByteArray("bob") << true << false << 320 << 0 << QByteArray();
    // At a manager, a name other than its own user is refused with 309 and a report.
    QTest::newRow("other user at a manager") << 1 << QByteArray("mallory") << true << false << 309
                                             << 0 << QByteArray("1.3.6.1.6.3.15.1.1.1.0");
    // An agent that does not know the user refuses it with 308 and a report, and leaves the level
    // at -1.
    QTest::newRow("unknown user at an agent") << 0 << QByteArray("mallory") << false << false << 308
                                              << -1 << QByteArray("1.3.6.1.6.3.15.1.1.3.0");
    // The name Initial is accepted at an agent with no password at all.
    QTest::newRow("initial at an agent")
        << 0 << QByteArray("Initial") << false << false << 0 << 0 << QByteArray();
}

void TestUsmSecurity::incomingSecurity()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, user);
    QFETCH(bool, manager);
    QFETCH(bool, wrongDigest);
    QFETCH(int, code);
    QFETCH(int, level);
    QFETCH(QByteArray, reportOid);

    // A real message of the sender, parsed the way the receive path parses it.
    UsmUser sender;
    // Bit 1 chooses whether the sender has an authentication password and bit 2 a privacy one; an
    // empty password leaves that service off.
    const bool auth = flags & 1, priv = flags & 2;
    makeUser(sender, 2, auth ? "authpassword" : "", 2, priv ? "privpassword" : "");
    // The name is set after makeUser because makeUser always names the user bob.
    sender.SetUserName(user.constData(), user.size());
    if (priv && !auth) // built as authPriv, then the authentication flag is taken away below
        makeUser(sender, 2, "authpassword", 2, "privpassword");
    V3Header out;
    snmp::ComponentBase errors;
    snmp::InlineBuffer packet;
    // A fixed BER-encoded PDU whose tag, 0xa2, is checked again after reading back.
    const QByteArray pdu = QByteArray::fromHex("a20b0201010201000201003000");
    QCOMPARE(
        snmp::BuildV3Message(1, out, sender, snmp::EngineTimeOffset(1, 100), {}, {},
            { reinterpret_cast<const std::uint8_t *>(pdu.constData()), std::size_t(pdu.size()) },
            packet, errors),
        0);
    // Flipping one bit of the sent digest must make verification fail.
    if (wrongDigest)
        packet.Data()[out.authParamsOffset] ^= 1;

    V3Header in;
    UsmUser message;
    Hooks hooks;
    // The receiving side's hooks know only bob's passwords, with AES-128 as his privacy algorithm.
    hooks.answer = true;
    hooks.user = "bob";
    hooks.auth = "authpassword";
    hooks.priv = "privpassword";
    hooks.algorithm = UsmUser::PrivAes128;
    message.SetOwner(&hooks);
    // Parsing fills the header and the message user; nothing is verified yet.
    QCOMPARE(snmp::ParseV3Headers({ packet.Data(), packet.Length() }, in, message), 0);
    if (priv && !auth)
        in.msgFlags &= ~V3Header::FlagAuth;

    // The hooks are passed in so the model can ask for the passwords of the user named in the
    // message.
    UsmSecurity security(&hooks);
    snmp::UsmReport report;
    QCOMPARE(security.ProcessIncomingSecurity(
                 in, message, packet.Data(), packet.Length(), manager, 1, errors, report),
        code);
    QCOMPARE(in.securityLevel, level);
    QCOMPARE(QByteArray(report.oid), reportOid);
    // Every report counts one occurrence.
    if (!reportOid.isEmpty())
        QCOMPARE(report.value, 1u);
    if (code)
        return;

    // The accepted message's scoped PDU reads back.
    snmp::InlineBuffer plain, contextEngine, contextName;
    std::uint8_t tag = 0;
    snmp::ber::View contents;
    // For authPriv the contents come back equal to the plain PDU, so reading includes decryption.
    // The contents skip the first two bytes, the tag and its length.
    QCOMPARE(snmp::ReadScopedPdu(in, message, plain, contextEngine, contextName, tag, contents), 0);
    QCOMPARE(int(tag), 0xa2);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(contents.data), int(contents.length)),
        pdu.mid(2));
}

void TestUsmSecurity::unverifiedMessageTeachesNothing()
{
    // An engine-only slot has no password: a message that merely claims authentication is
    // accepted at level 0 and must neither move the remote clock nor add engines or users.
    UsmSecurity security(nullptr);
    snmp::ComponentBase errors;
    security.RemoteEngineId() = buffer(kEngineId);
    const std::int64_t known = snmp::EngineTimeOffset(1, 1000);
    security.SetRemoteTimeOffset(known);
    // The engine slot has no user or password, so no key exists to verify the claimed digest.
    QCOMPARE(security.AddEngine(buffer(kEngineId), 1, 1000, errors), 0);

    V3Header header;
    header.msgFlags = V3Header::FlagAuth;
    // Twelve arbitrary bytes where a digest would be.
    header.authParams = buffer(QByteArray(12, 'x'));
    UsmUser message;
    message.SetEngineId(kEngineId.constData(), kEngineId.size());
    // 100 seconds ahead of the known clock, inside the 150-second window. The timeliness check
    // passes, and only the level-0 rule keeps the clock still.
    message.SetTimeOffset(known + 100);
    snmp::UsmReport report;
    const QByteArray packet(40, 'x');
    QCOMPARE(security.ProcessIncomingSecurity(header, message,
                 reinterpret_cast<const std::uint8_t *>(packet.constData()), packet.size(), true, 1,
                 errors, report),
        0);
    // Level 0: the authentication flag is not honoured because nothing could be verified.
    QCOMPARE(header.securityLevel, 0);
    QCOMPARE(security.CheckTimeliness(0xa2, header, message), 0);
    QCOMPARE(security.RemoteTimeOffset(), known);

    message.SetUserName("eve", 3);
    // Learning from an unverified message must not add the user.
    security.LearnFromIncoming(0xa2, header, message);
    QCOMPARE(security.FindUser(buffer(kEngineId), buffer("eve")), -1);

    // Nor does a report that is not the answer to our own discovery request.
    header.checkResult = UsmSecurity::CheckUnknownEngineId;
    // The msgId of the discovery request this report claims to answer. LearnFromDiscoveryReport
    // compares it with the expected id in its second argument, 42 and then 41.
    header.msgId = 41;
    security.RemoteEngineId().Clear();
    QVERIFY(!security.LearnFromDiscoveryReport(8, 42, header, message));
    QVERIFY(security.RemoteEngineId().IsEmpty());
    QVERIFY(security.LearnFromDiscoveryReport(8, 41, header, message));
    QCOMPARE(security.RemoteEngineId(), buffer(kEngineId));
}

void TestUsmSecurity::replySecurity_data()
{
    // Request flags 3, 1 and 0 require reply levels 2, 1 and 0. The report row shows a report
    // passing with level 0 and an empty user name.
    QTest::addColumn<int>("requestFlags");
    QTest::addColumn<int>("pduType");
    QTest::addColumn<int>("replyLevel");
    QTest::addColumn<QByteArray>("replyUser");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("same level") << 3 << 0xa2 << 2 << QByteArray("bob") << QByteArray();
    QTest::newRow("lower level") << 3 << 0xa2 << 1 << QByteArray("bob")
                                 << QByteArray("SNMP V3 Security level mismatch.");
    QTest::newRow("unauthenticated")
        << 1 << 0xa2 << 0 << QByteArray("bob") << QByteArray("SNMP V3 Security level mismatch.");
    QTest::newRow("other user") << 0 << 0xa2 << 0 << QByteArray("eve")
                                << QByteArray("SNMP V3 User mismatch.");
    QTest::newRow("report") << 3 << 0xa8 << 0 << QByteArray("") << QByteArray();
}

void TestUsmSecurity::replySecurity()
{
    QFETCH(int, requestFlags);
    QFETCH(int, pduType);
    QFETCH(int, replyLevel);
    QFETCH(QByteArray, replyUser);
    QFETCH(QByteArray, text);
    V3Header reply;
    reply.securityLevel = replyLevel;
    UsmUser user;
    user.SetUserName(replyUser.constData(), replyUser.size());
    // The call sets this to the error text; it stays empty on success.
    const char *message = "";
    // Compares a reply with the request's flags and the requesting user bob; each failing row
    // returns 318.
    const int code = UsmSecurity::CheckReplySecurity(
        std::uint8_t(requestFlags), buffer("bob"), std::uint8_t(pduType), reply, user, message);
    QCOMPARE(code, text.isEmpty() ? 0 : 318);
    QCOMPARE(QByteArray(message), text);
}

void TestUsmSecurity::unauthenticatedFromKnownUser_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<int>("code");
    // The agent's report goes by its own flags; any other message below the user's level is
    // still refused.
    QTest::newRow("report") << QByteArray::fromHex("a81c0201070201000201003011300f060a2b060106030f"
                                                   "0101030041010a")
                            << 0;
    // A plain response without authentication from bob is refused with 309.
    QTest::newRow("response") << QByteArray::fromHex("a20b0201070201000201003000") << 309;
}

void TestUsmSecurity::unauthenticatedFromKnownUser()
{
    QFETCH(QByteArray, pdu);
    QFETCH(int, code);
    snmp::ComponentBase errors;
    UsmSecurity security(nullptr);
    // bob is registered with SHA (2) authentication and no privacy.
    QCOMPARE(security.AddEngine(buffer(kEngineId), 1, 100, errors), 0);
    QCOMPARE(security.AddUser(buffer("bob"), buffer(kEngineId), 2, buffer("authpassword"), 0,
                 buffer(""), errors),
        0);

    UsmUser agent;
    // The agent's user is also named bob but has no authentication password, so its messages go
    // out without the authentication flag.
    makeUser(agent, 2, "", 0, "");
    V3Header out;
    snmp::InlineBuffer packet;
    QCOMPARE(
        snmp::BuildV3Message(4, out, agent, snmp::EngineTimeOffset(1, 100), {}, {},
            { reinterpret_cast<const std::uint8_t *>(pdu.constData()), std::size_t(pdu.size()) },
            packet, errors),
        0);
    V3Header in;
    UsmUser message;
    QCOMPARE(snmp::ParseV3Headers({ packet.Data(), packet.Length() }, in, message), 0);
    // Confirms the message really is unauthenticated before the check.
    QCOMPARE(int(in.msgFlags & V3Header::FlagAuth), 0);
    snmp::UsmReport report;
    QCOMPARE(security.ProcessIncomingSecurity(
                 in, message, packet.Data(), packet.Length(), true, 1, errors, report),
        code);
    // Either way the message stays at level 0 and is tied to bob's slot.
    QCOMPARE(in.securityLevel, 0);
    QCOMPARE(in.userSlot, security.FindUser(buffer(kEngineId), buffer("bob")));
}

void TestUsmSecurity::clockMovesOnlyForward_data()
{
    // Boots and time of a second report or answer; taken says whether the stored clock should move
    // to it.
    QTest::addColumn<quint32>("boots");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<bool>("taken");
    // The latest authenticated report said boots 5, time 1000.
    QTest::newRow("later") << 5u << 1001u << true;
    QTest::newRow("rebooted") << 6u << 3u << true;
    QTest::newRow("replayed, same") << 5u << 1000u << false;
    QTest::newRow("replayed, older time") << 5u << 900u << false;
    // A lower boots count is older whatever the time.
    QTest::newRow("replayed, older boots") << 4u << 90000u << false;
}

void TestUsmSecurity::clockMovesOnlyForward()
{
    QFETCH(quint32, boots);
    QFETCH(quint32, time);
    QFETCH(bool, taken);

    // Authenticated messages of the agent answering our Get (msgID 7): time-window reports, or
    // answers inside the window.
    struct Agent
    {
        // Each Agent owns its own security model, so the two cases below never share a clock.
        UsmSecurity security { nullptr };
        V3Header header;
        UsmUser message;
        std::int64_t offset = 0; // the clock the last message offered

        // Marks the header as an authenticated message of the remote engine with boots b and time
        // t, and gives the message user the matching offset. checkResult records what the
        // timeliness check is taken to have decided already.
        void offer(
            std::uint32_t b, std::uint32_t t, std::uint8_t checkResult, std::uint32_t msgId = 7)
        {
            header.msgId = msgId;
            header.msgFlags = V3Header::FlagAuth;
            header.securityLevel = 1;
            header.checkResult = checkResult;
            header.engineBoots = b;
            header.engineTime = t;
            offset = snmp::EngineTimeOffset(b, t);
            message.SetEngineId(kEngineId.constData(), kEngineId.size());
            message.SetTimeOffset(offset);
        }
        bool behind = false; // the last report was refused only for a clock gone back
        // Presents a not-in-time-window report and lets LearnFromDiscoveryReport decide. 7 is the
        // msgId of our own request, so any other msgId is not its answer.
        bool report(std::uint32_t b, std::uint32_t t, std::uint32_t msgId = 7)
        {
            offer(b, t, UsmSecurity::CheckNotInTimeWindow, msgId);
            return security.LearnFromDiscoveryReport(1, 7, header, message, &behind);
        }
        // Presents a response that passed its other checks and returns the timeliness verdict; a
        // passing answer may move the clock.
        int answer(std::uint32_t b, std::uint32_t t)
        {
            offer(b, t, 0);
            return security.CheckTimeliness(0xa2, header, message);
        }
    };

    Agent byReport;
    byReport.security.RemoteEngineId() = buffer(kEngineId);
    // The first report, at boots 5 time 1000, is taken whole and becomes the latest clock.
    QVERIFY(byReport.report(5, 1000));
    const std::int64_t latest = byReport.offset;
    // A replay of an older message answers no request of ours: it neither moves the clock
    // nor asks for a discovery.
    QVERIFY(!byReport.report(boots, time, 6));
    QVERIFY(!byReport.behind);
    // Taken only when later than boots 5 time 1000, e.g. boots 6 time 3 despite the smaller time.
    QCOMPARE(byReport.report(boots, time), taken);
    QCOMPARE(byReport.security.RemoteTimeOffset(), taken ? byReport.offset : latest);
    // The agent's own answer to the request, signed, whose clock lies behind: its boots count
    // went back, and only a discovery may set the clock back.
    QCOMPARE(byReport.behind, !taken);
    // Forgetting the engine takes the next report whole, as at first contact.
    byReport.security.ForgetRemoteEngine();
    byReport.security.RemoteEngineId() = buffer(kEngineId);
    // Boots 4 time 10, older than anything seen before, is taken because nothing is known any
    // more.
    QVERIFY(byReport.report(4, 10));

    if (boots != 5)
        return; // another boots count is outside the time window
    Agent byAnswer;
    byAnswer.security.RemoteEngineId() = buffer(kEngineId);
    // The clock is known as 5/1000 without any report.
    byAnswer.security.SetRemoteTimeOffset(snmp::EngineTimeOffset(5, 1000));
    QCOMPARE(byAnswer.answer(5, 1000), 0);
    const std::int64_t answered = byAnswer.offset;
    // Every boots-5 row lies within 150 seconds of 1000 (900 is 100 behind), so each passes. Only
    // 1001 moves the clock; 1000 and 900 leave it at answered.
    QCOMPARE(byAnswer.answer(boots, time), 0);
    QCOMPARE(byAnswer.security.RemoteTimeOffset(), taken ? byAnswer.offset : answered);
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestUsmSecurity)
#include "TestUsmSecurity.moc"
