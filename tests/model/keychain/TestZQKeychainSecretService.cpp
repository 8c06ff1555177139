#include "model/keychain/ZQKeychain.h"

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
    void lockedKeychainIsNotAnEmptyOne();

    void stoppedKeychainIsGivenUp();

private:
    // True when this runs in a Secret Service of its own; otherwise runs `test` again in one
    // (a private session bus with a keyring that has no screen to ask on) and answers false.
    bool inOwnSecretService(const char *test);

    const QString m_service = QStringLiteral("Tarvik SSH Login: %1")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
};

bool TestZQKeychainSecretService::inOwnSecretService(const char *test)
{
    if (qEnvironmentVariable("TARVIK_KEYCHAIN_PRIVATE") == "1")
        return true;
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
                QCoreApplication::applicationFilePath(), QString::fromLatin1(test) });
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            output.constData());
    }();
    return false;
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
    if (!inOwnSecretService("lockedKeychainIsNotAnEmptyOne"))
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

// A Secret Service that stopped answering (its daemon stopped) is given up, said as such, and
// used again once it answers.
void TestZQKeychainSecretService::stoppedKeychainIsGivenUp()
{
    if (!inOwnSecretService("stoppedKeychainIsGivenUp"))
        return;
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("kept", m_service, "admin", &error),
        qPrintable(error.localizedDescription));
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("org.freedesktop.secrets"));
    QVERIFY(pid.isValid());
    QCOMPARE(::kill(pid.value(), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(pid.value(), SIGCONT); });

    error = {};
    QVERIFY(ZQKeychain::passwordForService(m_service, "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);

    ::kill(pid.value(), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(ZQKeychain::passwordForService(m_service, "admin"), "kept", 30000);
}

QTEST_GUILESS_MAIN(TestZQKeychainSecretService)
#include "TestZQKeychainSecretService.moc"
