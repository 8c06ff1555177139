#include "model/keychain/SecretServiceKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"

#include <future>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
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
    void lockedOnDiskIsUnlockedByItsPrompt_data();
    void lockedOnDiskIsUnlockedByItsPrompt();
    void lockedOnDiskIsListed();
    void unansweredPromptIsWaitedForOnce();
    void firstPasswordMakesTheKeyring();
    void replacedDaemonIsUsedAgain();
    void stoppedKeychainIsGivenUp();

private:
    // True when this runs in a Secret Service of its own; otherwise runs the current test (and
    // row) again in one (a private session bus with a keyring, password "private\n", that has no
    // screen to ask on) and answers false.
    bool inOwnSecretService();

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

} // namespace

bool TestZQKeychainSecretService::inOwnSecretService()
{
    if (qEnvironmentVariable("TARVIK_KEYCHAIN_PRIVATE") == "1") {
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
        child.start("dbus-run-session",
            { "--", "sh", "-c",
                "eval \"$(printf 'private\\n' | gnome-keyring-daemon --unlock "
                "--components=secrets)\" && exec \"$0\" \"$1\"",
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

    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QVERIFY2(error.code != ZQKeychain::kNotFoundCode && error.code != 0,
        qPrintable(QStringLiteral("%1 %2").arg(error.code).arg(error.localizedDescription)));
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(m_service, "admin", &error));
    QVERIFY2(error.code != ZQKeychain::kNotFoundCode && error.code != 0,
        qPrintable(QStringLiteral("%1 %2").arg(error.code).arg(error.localizedDescription)));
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
// (what tidies up after removed favourites) says the keyring is locked.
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

// A Secret Service that stopped answering (its daemon stopped) costs one wait: the calls after
// it fail at once until it answers again. A write given up on never happens later (the old
// password stays), and once the service answers it is used as before.
void TestZQKeychainSecretService::stoppedKeychainIsGivenUp()
{
    if (!inOwnSecretService())
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(kSecrets);
    QVERIFY(pid.isValid());
    QCOMPARE(::kill(pid.value(), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid.value(), SIGCONT); });

    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    error = {};
    QVERIFY(!ZQKeychain::setPassword("cleared later", m_service, "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(error.localizedDescription, "The keychain did not answer.");
    // Not asked again: told at once.
    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(error.localizedDescription, "The keychain has not answered an earlier request yet.");

    ::kill(pid.value(), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(ZQKeychain::passwordForService(m_service, "admin"), "kept", 30000);
}

int main(int argc, char **argv)
{
    // The keychain must not depend on the event loop Qt runs: without GLib's, too.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    TestZQKeychainSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQKeychainSecretService.moc"
