#include "model/keychain/SecretServiceKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"

#include <cstdio>
#include <future>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Stores, reads, replaces and deletes a password in a real Secret Service: the one the test
// harness starts (gnome-keyring on a private session bus). Inside the harness a missing
// Secret Service is a failure, not a reason to skip.
class TestZQKeychainSecretService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();
    void earlierEntriesAreKept();
    void lockedKeychainIsNotAnEmptyOne();
    void unreadableIsNeverNotFound_data();
    void unreadableIsNeverNotFound();
    void onlyOurOwnEntryChanges();
    void anotherProgramsEntryStays();
    void lockedOnDiskIsUnlockedByItsPrompt_data();
    void lockedOnDiskIsUnlockedByItsPrompt();
    void lockedOnDiskIsListed();
    void unansweredPromptIsWaitedForOnce();
    void firstPasswordMakesTheKeyring();
    void replacedDaemonIsUsedAgain();
    void stoppedKeychainIsGivenUp_data();
    void stoppedKeychainIsGivenUp();
    void endAfterAReadLeaksNothing();

private:
    enum class Service
    {
        Keyring, // the keyring daemon, password "private\n", with no screen to ask on
        StandIn // none: the test starts its own stand-in (StandIn below)
    };

    // True when this runs on a session bus of its own; otherwise runs the current test (and
    // row) again on one, with `service` as its Secret Service, and answers false.
    bool inOwnSecretService(Service service = Service::Keyring);
    // The attributes of our entry for admin, as JSON for the stand-in.
    QString ours() const;

    const QString m_service = QStringLiteral("Tarvik SSH Login: %1")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// The desktop's unlock prompter, played by a script that answers, dismisses or ignores the
// prompts of the keyring daemon, and tells each one it sees.
class Prompter
{
public:
    explicit Prompter(const QStringList &mode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("/usr/bin/python3",
            QStringList { qEnvironmentVariable("TARVIK_SOURCE_DIR")
                + "/tests/model/keychain/unlock-prompter.py" }
                + mode);
    }

    ~Prompter()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    int prompts() { return int(output().count("prompt ")); }
    // Meets prompts otherwise from now on, the one on screen included: "answer PASSWORD",
    // "dismiss" or "silent".
    void tell(const QByteArray &line)
    {
        m_process.write(line + "\n");
        const QByteArray taken = "mode " + line.split(' ').first();
        QTRY_VERIFY(output().contains(taken));
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

bool secretServiceRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets);
}

// A Secret Service of the test's own (tests/model/keychain/secret-service-stand-in.py), in the
// state given as JSON: it shows what the keyring daemon never does on its own (a password
// manager's locked database, an empty answer for an item it found).
class StandIn
{
public:
    explicit StandIn(const QString &state)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("/usr/bin/python3",
            { qEnvironmentVariable("TARVIK_SOURCE_DIR")
                    + "/tests/model/keychain/secret-service-stand-in.py",
                state });
    }

    ~StandIn()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    bool ready() { return output().contains("ready\n"); }
    int prompts() { return int(output().count("prompt\n")); }

    // Its items by path: "collection", "attributes", "secret".
    QJsonObject items()
    {
        const qsizetype from = output().size();
        m_process.write("state\n");
        QByteArray line;
        const bool answered = QTest::qWaitFor([&] {
            const qsizetype at = output().indexOf("state ", from);
            const qsizetype end = at < 0 ? -1 : m_output.indexOf('\n', at);
            if (end >= 0)
                line = m_output.mid(at + 6, end - at - 6);
            return end >= 0;
        });
        if (!answered)
            return {};
        return QJsonDocument::fromJson(line).object().value("items").toObject();
    }

    // The secrets of the items whose attributes include `attributes`, by collection name.
    QMultiMap<QString, QString> secrets(const QVariantMap &attributes)
    {
        QMultiMap<QString, QString> found;
        const QJsonObject all = items();
        for (const QJsonValue &item : all) {
            const QVariantMap has = item["attributes"].toObject().toVariantMap();
            bool matches = true;
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
                matches = matches && has.value(it.key()) == it.value();
            if (matches)
                found.insert(
                    item["collection"].toString().section('/', -1), item["secret"].toString());
        }
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

bool TestZQKeychainSecretService::inOwnSecretService(Service service)
{
    if (qEnvironmentVariable("TARVIK_KEYCHAIN_PRIVATE") == "1") {
        if (service == Service::StandIn)
            return true;
        // The daemon is on the bus a moment after it was started; a call before would start
        // another one.
        [] { QTRY_VERIFY_WITH_TIMEOUT(secretServiceRuns(), 20000); }();
        return !QTest::currentTestFailed();
    }
    QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        test += ':' + QString::fromLatin1(QTest::currentDataTag());
    QTemporaryDir home;
    [&] {
        QVERIFY(QDir().mkpath(home.filePath("run")));
        QFile::setPermissions(
            home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVIK_KEYCHAIN_PRIVATE", "1");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        // The desktop's prompter has no screen to ask on.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString keyring = service == Service::Keyring
            ? "eval \"$(printf 'private\\n' | gnome-keyring-daemon --unlock "
              "--components=secrets)\" && "
            : "";
        child.start("dbus-run-session",
            { "--", "sh", "-c", keyring + "exec \"$0\" \"$1\"",
                QCoreApplication::applicationFilePath(), test });
        QVERIFY(child.waitForFinished(180000));
        const QByteArray output = child.readAll();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            fprintf(stderr, "%s\n", output.constData()); // all of it: a failure message is cut
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            "the test failed in its own Secret Service (its output is above)");
    }();
    return false;
}

QString TestZQKeychainSecretService::ours() const
{
    const QJsonObject attributes { { "xdg:schema", "org.qt.keychain" }, { "server", m_service },
        { "user", "admin" } };
    return QString::fromUtf8(QJsonDocument(attributes).toJson(QJsonDocument::Compact));
}

// Runs the Secret Service's own command-line client; its output.
static QByteArray secretTool(const QStringList &arguments, const QByteArray &input)
{
    QProcess tool;
    tool.start("secret-tool", arguments);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(20000);
    return tool.readAllStandardOutput();
}

// Ends the keyring daemon, and waits until it has left the bus.
static void stopDaemon()
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(kSecrets);
    QVERIFY(pid.isValid());
    QCOMPARE(::kill(pid.value(), SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!secretServiceRuns(), 20000);
}

// Starts a keyring daemon that unlocks the keyring on disk, and waits until it is on the bus.
static void startUnlockedDaemon()
{
    QProcess daemon;
    daemon.start("gnome-keyring-daemon", { "--unlock", "--components=secrets" });
    QVERIFY(daemon.waitForStarted());
    daemon.write("private\n");
    daemon.closeWriteChannel();
    QVERIFY(daemon.waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(secretServiceRuns(), 20000);
}

void TestZQKeychainSecretService::initTestCase()
{
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        QSKIP("needs the Secret Service that scripts/test.sh starts");
    QVERIFY2(ZQKeychain::remembersPasswords(),
        "no Secret Service on the session bus: the harness did not start gnome-keyring");
}

void TestZQKeychainSecretService::roundTrip()
{
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("first secret", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "first secret");

    QVERIFY2(ZQKeychain::setPassword("zweites Geheimnis", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "zweites Geheimnis");
    // Replacing left one item, not two.
    const auto items = ZQKeychain::accountsForService(m_service, &error);
    QVERIFY2(items, qPrintable(error.localizedDescription));
    QCOMPARE(items->size(), 1);
    QCOMPARE(items->first().value("acct").toString(), "admin");
    QCOMPARE(items->first().value("svce").toString(), m_service);

    QVERIFY(ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, 1); // entry not found
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin"));
    QVERIFY(ZQKeychain::accountsForService(m_service)->isEmpty());
}

// A locked keychain whose unlock prompt is dismissed, or cannot be shown, is a keychain that
// could not be read: never "nothing stored", after which a caller would use its default (and a
// removal would count as done while the old password stays). Locking the harness's keychain
// would fail the tests beside this one, so this runs again in a Secret Service of its own,
// where no prompt can be answered.
void TestZQKeychainSecretService::lockedKeychainIsNotAnEmptyOne()
{
    if (!inOwnSecretService())
        return;
    const QString service = QStringLiteral("org.freedesktop.secrets");
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QDBusMessage alias = QDBusMessage::createMethodCall(
        service, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias");
    alias << QStringLiteral("default");
    alias = QDBusConnection::sessionBus().call(alias);
    QCOMPARE(alias.type(), QDBusMessage::ReplyMessage);
    const QDBusObjectPath collection = alias.arguments().value(0).value<QDBusObjectPath>();
    QDBusMessage lock = QDBusMessage::createMethodCall(
        service, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath> { collection });
    lock = QDBusConnection::sessionBus().call(lock);
    QVERIFY2(lock.type() == QDBusMessage::ReplyMessage, qPrintable(lock.errorMessage()));

    // The bus starts the desktop's prompter, which has no screen: the prompt ends dismissed.
    const QString dismissed
        = QStringLiteral("The keychain stayed locked: its unlock prompt was dismissed.");
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);
    QCOMPARE(error.localizedDescription, dismissed);
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);
    QCOMPARE(error.localizedDescription, dismissed);
}

// "Not found" is said only when every collection that could hold the entry was open to the
// search and none held it: every caller takes it for "no password". An item the search found
// whose secret the service does not hand out, and a password manager's locked database (shown
// as a collection without items), are a keychain that could not be read, or are unlocked
// through the prompt and read.
void TestZQKeychainSecretService::unreadableIsNeverNotFound_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("prompts");

    const QString lockedDatabase = R"({"prompt": "%1", "collections": [
        {"name": "login", "alias": "default", "items": []},
        {"name": "database", "locked": true, "hidden": true,
         "items": [{"attributes": OURS, "secret": "kept"}]}]})";
    QTest::newRow("empty answer for an item it found")
        << R"({"collections": [{"name": "login", "alias": "default",
               "items": [{"attributes": OURS, "secret": "kept", "empty": true}]}]})"
        << int(ZQKeychain::kFailedCode) << QString() << "did not hand it out" << 0;
    QTest::newRow("locked database, unlocked by its prompt")
        << lockedDatabase.arg("answer") << 0 << "kept" << QString() << 1;
    QTest::newRow("locked database, prompt dismissed")
        << lockedDatabase.arg("dismiss") << int(ZQKeychain::kStayedLockedCode) << QString()
        << "its unlock prompt was dismissed" << 1;
}

void TestZQKeychainSecretService::unreadableIsNeverNotFound()
{
    QFETCH(QString, state);
    QFETCH(int, code);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    QFETCH(int, prompts);
    if (!inOwnSecretService(Service::StandIn))
        return;
    StandIn service(state.replace("OURS", ours()));
    QTRY_VERIFY(service.ready());

    ZQKeychainError error;
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), password);
    QVERIFY2(error.code == code && error.localizedDescription.contains(reason),
        qPrintable(QStringLiteral("%1 %2").arg(error.code).arg(error.localizedDescription)));
    QTRY_COMPARE(service.prompts(), prompts);
}

// A write or a removal changes the program's own entry only: in the keyring it writes to, the
// item with its schema, server and user. Another program's item of the same server and user,
// and an entry of ours in another keyring, stay (the latter is still read when newer).
void TestZQKeychainSecretService::onlyOurOwnEntryChanges()
{
    if (!inOwnSecretService(Service::StandIn))
        return;
    const QJsonObject theirAttributes { { "server", m_service }, { "user", "admin" },
        { "application", "another" } };
    const QString theirs
        = QString::fromUtf8(QJsonDocument(theirAttributes).toJson(QJsonDocument::Compact));
    StandIn service(QString(R"({"collections": [
        {"name": "login", "alias": "default", "items": [
            {"attributes": %1, "secret": "kept"}, {"attributes": %2, "secret": "theirs"}]},
        {"name": "other", "items": [{"attributes": %1, "secret": "in another keyring"}]}]})")
                        .arg(ours(), theirs));
    QTRY_VERIFY(service.ready());
    const QVariantMap ourEntry { { "xdg:schema", "org.qt.keychain" }, { "server", m_service } };
    const QVariantMap theirEntry { { "application", "another" } };

    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("new", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(service.secrets(theirEntry).values(), QStringList { "theirs" });
    QCOMPARE(service.secrets(ourEntry).values("other"), QStringList { "in another keyring" });
    QCOMPARE(service.secrets(ourEntry).values("login"),
        QStringList { QString("new").toUtf8().toBase64() });
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "new");

    QVERIFY2(ZQKeychain::deletePasswordForService(m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(service.secrets(theirEntry).values(), QStringList { "theirs" });
    QCOMPARE(service.secrets(ourEntry).values("other"), QStringList { "in another keyring" });
    QVERIFY(service.secrets(ourEntry).values("login").isEmpty());
    // What stays elsewhere is not taken for gone.
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    QVERIFY2(error.code == ZQKeychain::kFailedCode
            && error.localizedDescription.contains("another keyring"),
        qPrintable(QStringLiteral("%1 %2").arg(error.code).arg(error.localizedDescription)));
}

// The same in the keyring daemon: another program's item of the same server and user is
// neither read, nor replaced, nor removed.
void TestZQKeychainSecretService::anotherProgramsEntryStays()
{
    const QStringList theirs { "application", "another-program", "server", m_service, "user",
        "admin" };
    secretTool(QStringList { "store", "--label", "another program's" } + theirs, "theirs");
    const auto cleanUp = qScopeGuard([&] { secretTool(QStringList { "clear" } + theirs, {}); });
    ZQKeychainError error;
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNotFoundCode);

    QVERIFY2(ZQKeychain::setPassword("ours", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(secretTool(QStringList { "lookup" } + theirs, {}), "theirs");
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "ours");
    QVERIFY2(ZQKeychain::deletePasswordForService(m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(secretTool(QStringList { "lookup" } + theirs, {}), "theirs");
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNotFoundCode);
}

// Passwords the earlier version stored (QtKeychain's attributes, the password in Base64) are
// read, and what is written now is stored the same way, replacing them: nobody loses a password
// with the update, and going back a version loses none either.
void TestZQKeychainSecretService::earlierEntriesAreKept()
{
    secretTool({ "store", "--label", m_service, "xdg:schema", "org.qt.keychain", "server",
                   m_service, "user", "admin", "type", "base64" },
        QByteArray("Pässwort von früher").toBase64());
    ZQKeychainError error;
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "Pässwort von früher");

    QVERIFY2(ZQKeychain::setPassword("neues Geheimnis", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    const auto items = ZQKeychain::accountsForService(m_service);
    QVERIFY(items);
    QCOMPARE(items->size(), 1);
    QCOMPARE(items->first().value("labl").toString(), m_service);
    QCOMPARE(secretTool({ "lookup", "xdg:schema", "org.qt.keychain", "server", m_service, "user",
                            "admin", "type", "base64" },
                 {}),
        QByteArray("neues Geheimnis").toBase64());
    QVERIFY(ZQKeychain::deletePasswordForService(m_service, "admin"));
}

// The usual locked keychain: a keyring locked on disk (auto-login, or a keyring password other
// than the login one), in a daemon the bus starts. The program finds its item in it, raises
// the unlock prompt and waits for it: answered, the password is read; dismissed, the caller
// hears that the keychain stayed locked (never "not found"), and nothing is removed.
void TestZQKeychainSecretService::lockedOnDiskIsUnlockedByItsPrompt_data()
{
    QTest::addColumn<QString>("prompter");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("password");

    QTest::newRow("answered") << "answer" << 0 << "kept";
    QTest::newRow("dismissed") << "dismiss" << int(ZQKeychain::kStayedLockedCode) << QString();
}

void TestZQKeychainSecretService::lockedOnDiskIsUnlockedByItsPrompt()
{
    QFETCH(QString, prompter);
    QFETCH(int, code);
    QFETCH(QString, password);
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    Prompter desktop({ prompter, "private\\n" });
    QTRY_VERIFY(desktop.output().contains("ready"));
    // The next call starts a new daemon on the bus, which loads the keyring locked.
    stopDaemon();
    if (QTest::currentTestFailed())
        return;

    error = {};
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), password);
    QCOMPARE(error.code, code);
    QTRY_COMPARE(desktop.prompts(), 1);
    if (code == 0)
        return;
    QVERIFY2(error.localizedDescription.contains("stayed locked"),
        qPrintable(error.localizedDescription));
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);
    error = {};
    QVERIFY(!ZQKeychain::setPassword("replaced unseen", m_service, "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);

    desktop.tell("answer private\\n");
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "kept");
}

// The listing of every entry of the program in a keyring locked on disk: the entries are
// found through the unlock prompt, and only the program's own; a listing that may not prompt
// (what tidies up after removed favourites, its listing and its removals) says the keyring is
// locked.
void TestZQKeychainSecretService::lockedOnDiskIsListed()
{
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    secretTool({ "store", "--label", "another program's", "application", "another-program", "user",
                   "admin" },
        "not ours");
    Prompter desktop({ "answer", "private\\n" });
    QTRY_VERIFY(desktop.output().contains("ready"));
    stopDaemon();
    if (QTest::currentTestFailed())
        return;

    // Tidying up at the start may not ask: it fails at once, with nothing unlocked (the
    // prompter here answers every prompt it is shown).
    QVERIFY(!ZQKeychain::allAccounts(&error, ZQKeychain::Prompt::Never));
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(
        m_service, "admin", &error, ZQKeychain::Prompt::Never));
    QCOMPARE(error.code, ZQKeychain::kStayedLockedCode);
    QCOMPARE(desktop.prompts(), 0);

    error = {};
    const auto all = ZQKeychain::allAccounts(&error);
    QVERIFY2(all, qPrintable(error.localizedDescription));
    QCOMPARE(all->size(), 1);
    QCOMPARE(all->first().value("svce").toString(), m_service);
    QCOMPARE(all->first().value("acct").toString(), "admin");
    QTRY_COMPARE(desktop.prompts(), 1);
}

// An unlock prompt nobody answers ends the wait at the prompt's time limit, said as such. The
// prompt stays on screen, and the next request waits for it instead of raising a second one;
// the request made meanwhile, whose caller stopped waiting, never runs behind it (it would
// raise a prompt of its own).
void TestZQKeychainSecretService::unansweredPromptIsWaitedForOnce()
{
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    // Well beyond the time a caller waits for a store that does not prompt (the request made
    // meanwhile is given up before this one ends, also on a busy machine).
    ZQKeychain::setBackend(std::make_unique<keychain::SecretServiceKeychainBackend>(
        keychain::kAnswerTime + std::chrono::seconds(10)));
    const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
    Prompter desktop({ "silent" });
    QTRY_VERIFY(desktop.output().contains("ready"));
    stopDaemon();
    if (QTest::currentTestFailed())
        return;

    const auto read = [this] {
        ZQKeychainError error;
        const QString password = ZQKeychain::passwordForService(m_service, "admin", &error);
        return std::make_pair(password, error);
    };
    auto first = std::async(std::launch::async, read);
    QTRY_COMPARE_WITH_TIMEOUT(desktop.prompts(), 1, 20000);
    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    const auto [secondPassword, secondError] = std::async(std::launch::async, read).get();
    QVERIFY(secondPassword.isNull());
    QCOMPARE(secondError.code, ZQKeychain::kNoAnswerCode);

    const auto [password, firstError] = first.get();
    QVERIFY(password.isNull());
    QCOMPARE(firstError.code, ZQKeychain::kStayedLockedCode);
    QVERIFY2(firstError.localizedDescription.contains("nobody answered"),
        qPrintable(firstError.localizedDescription));

    // The user answers the prompt still on screen, late: the next read uses it.
    desktop.tell("answer private\\n");
    error = {};
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "kept");
    QVERIFY2(error.code == 0, qPrintable(error.localizedDescription));
    QCOMPARE(desktop.prompts(), 1);
}

// A new user's first password, in a Secret Service without any keyring yet: the keyring is made
// (the service asks for its password), and the password stored in it.
void TestZQKeychainSecretService::firstPasswordMakesTheKeyring()
{
    if (!inOwnSecretService())
        return;
    Prompter desktop({ "answer", "new keyring\\n" });
    QTRY_VERIFY(desktop.output().contains("ready"));
    stopDaemon();
    if (QTest::currentTestFailed())
        return;
    QDir keyrings(qEnvironmentVariable("XDG_DATA_HOME") + "/keyrings");
    QVERIFY(keyrings.removeRecursively());

    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("first", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "first");
    QTRY_VERIFY(desktop.prompts() >= 1);
}

// A keyring daemon replaced while the program runs (killed and started again) is used again at
// once: the session with the old one is not taken for one with the new.
void TestZQKeychainSecretService::replacedDaemonIsUsedAgain()
{
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    stopDaemon();
    startUnlockedDaemon();
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin", &error), "kept");
    QVERIFY2(error.code == 0, qPrintable(error.localizedDescription));
    QVERIFY2(ZQKeychain::setPassword("after the restart", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QCOMPARE(ZQKeychain::passwordForService(m_service, "admin"), "after the restart");
}

// A Secret Service that stopped answering (its daemon stopped) costs one wait: the usual one,
// also when it stops as its unlock prompt is answered or while the prompt is on screen (the
// prompt's wait is the user's, not the service's), which is then not said to have gone
// unanswered. The calls after it fail at once until it answers again. A write given up on never
// happens later, also one that got past its search to its unlock prompt (the old password
// stays), and once the service answers it is used as before. (After the prompt's end, the
// caller's wait is the usual one again: TestZQKeychain::answeredPromptGivesTheUsualWaitAgain.)
void TestZQKeychainSecretService::stoppedKeychainIsGivenUp_data()
{
    QTest::addColumn<QString>("stopped"); // "now", or the prompter's --stop-daemon
    QTest::addColumn<QString>("request");

    QTest::newRow("write, before it") << "now"
                                      << "write";
    QTest::newRow("write, as its unlock prompt is answered") << "answered"
                                                             << "write";
    QTest::newRow("read, as its unlock prompt is answered") << "answered"
                                                            << "read";
    QTest::newRow("read, while its unlock prompt is up") << "prompt"
                                                         << "read";
}

void TestZQKeychainSecretService::stoppedKeychainIsGivenUp()
{
    QFETCH(QString, stopped);
    QFETCH(QString, request);
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    // A prompt far longer than any wait here: a caller given the prompt's time waits on.
    ZQKeychain::setBackend(
        std::make_unique<keychain::SecretServiceKeychainBackend>(std::chrono::minutes(10)));
    const auto restore = qScopeGuard([] { ZQKeychain::setBackend(nullptr); });
    std::optional<Prompter> desktop;
    pid_t daemon = 0;
    const auto resume = qScopeGuard([&] {
        if (daemon > 0)
            ::kill(daemon, SIGCONT);
    });
    if (stopped == "now") {
        const QDBusReply<uint> pid
            = QDBusConnection::sessionBus().interface()->servicePid(kSecrets);
        QVERIFY(pid.isValid());
        daemon = pid_t(pid.value());
        QCOMPARE(::kill(daemon, SIGSTOP), 0);
    } else {
        desktop.emplace(QStringList {
            stopped == "prompt" ? "silent" : "answer", "private\\n", "--stop-daemon", stopped });
        QTRY_VERIFY(desktop->output().contains("ready"));
        // The next call starts a new daemon on the bus, which loads the keyring locked.
        stopDaemon();
        if (QTest::currentTestFailed())
            return;
    }

    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    auto given = std::async(std::launch::async, [this, request] {
        ZQKeychainError error;
        if (request == "write")
            ZQKeychain::setPassword("cleared later", m_service, "admin", &error);
        else
            ZQKeychain::passwordForService(m_service, "admin", &error);
        return error;
    });
    if (desktop) {
        QTRY_VERIFY_WITH_TIMEOUT(desktop->output().contains("daemon stopped"), 30000);
        daemon = pid_t(desktop->output().split(' ').last().trimmed().toInt());
    }
    // The usual wait (a few seconds), far from the prompt's.
    QTRY_VERIFY2_WITH_TIMEOUT(given.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
        "the caller still waits for a keychain that stopped answering", 60000);
    error = given.get();
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(error.localizedDescription, "The keychain did not answer.");
    // Not asked again: told at once.
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(error.localizedDescription, "The keychain has not answered an earlier request yet.");

    QCOMPARE(::kill(std::exchange(daemon, 0), SIGCONT), 0);
    // A prompt still on screen is answered now (the next read waits for it).
    if (desktop)
        desktop->tell("answer private\\n");
    QTRY_COMPARE_WITH_TIMEOUT(ZQKeychain::passwordForService(m_service, "admin"), "kept", 30000);
}

// A program that used the keychain ends with nothing of the keychain's left behind: run with
// leak detection, a read, then the end as main() ends. The child says "read" once it read.
void TestZQKeychainSecretService::endAfterAReadLeaksNothing()
{
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The harness turns leak detection off for every process; this one has it on.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=1");
    env.insert("TARVIK_READ_THEN_END", m_service);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList {});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(output.contains("read kept"), output.constData());
    QVERIFY2(!output.contains("LeakSanitizer"), output.constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(ZQKeychain::deletePasswordForService(m_service, "admin"));
}

int main(int argc, char **argv)
{
    // The keychain must not depend on the event loop Qt runs: without GLib's, too.
    qputenv("QT_NO_GLIB", "1");
    if (qEnvironmentVariableIsSet("TARVIK_READ_THEN_END")) {
        // A program's life with the keychain: one read, then its end.
        QCoreApplication app(argc, argv);
        const QString password
            = ZQKeychain::passwordForService(qEnvironmentVariable("TARVIK_READ_THEN_END"), "admin");
        std::printf("read %s\n", qPrintable(password));
        std::fflush(stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestZQKeychainSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQKeychainSecretService.moc"
