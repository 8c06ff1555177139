#include "FakeKeychainBackend.h"
#include "SilentKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"

#include <condition_variable>
#include <future>
#include <mutex>

#include <QDirIterator>
#include <QtTest>

// A keychain whose requests hold its thread until the test lets them go (as one whose unlock
// prompt is on screen), then are answered from memory. Each request, before it waits, runs
// `beforeWaiting` and, once let go, `onRelease` with its reply, on the keychain thread.
class HeldKeychainBackend : public keychain::Backend
{
public:
    bool isPersistent() const override { return true; }

    void start(
        const keychain::Request &request, const std::shared_ptr<keychain::Reply> &reply) override
    {
        if (beforeWaiting)
            beforeWaiting(*reply);
        {
            std::unique_lock lock(m_mutex);
            m_started.append(request.kind);
            m_changed.wait(lock, [this] { return m_released; });
        }
        if (onRelease)
            onRelease(*reply);
        m_store.start(request, reply);
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    QList<keychain::Request::Kind> started() const
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

    std::function<void(keychain::Reply &)> beforeWaiting; // set before asking
    std::function<void(keychain::Reply &)> onRelease; // set before asking

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false; // guarded by m_mutex
    QList<keychain::Request::Kind> m_started; // guarded by m_mutex
    keychain::MemoryKeychainBackend m_store;
};

class TestZQKeychain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void invalidArguments_data();
    void invalidArguments();
    void replace();
    void failedReplaceKeepsOldPassword();
    void deleteMissing();
    void emptyPassword();
    void listing();
    void withoutSecretServiceInMemoryOnly();
    void silentKeychainIsGivenUp();
    void unlockPromptIsWaitedFor();
    void requestGivenUpBehindAPromptNeverRuns();
    void noPromptForACallerThatGaveUp();
    void answeredPromptGivesTheUsualWaitAgain();
    void programEndsWithoutWaitingForASilentKeychain();

private:
    FakeKeychainBackend *m_fake = nullptr; // owned by ZQKeychain
};

void TestZQKeychain::init()
{
    auto fake = std::make_unique<FakeKeychainBackend>();
    m_fake = fake.get();
    ZQKeychain::setBackend(std::move(fake));
}

void TestZQKeychain::cleanupTestCase()
{
    ZQKeychain::setBackend(nullptr);
}

void TestZQKeychain::invalidArguments_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("account");

    QTest::newRow("no account") << "Tarvik SSH Login: a" << QString();
    QTest::newRow("no service") << QString() << "admin";
    QTest::newRow("empty account") << "Tarvik SSH Login: a"
                                   << "";
}

void TestZQKeychain::invalidArguments()
{
    QFETCH(QString, service);
    QFETCH(QString, account);
    ZQKeychainError error;
    QVERIFY(ZQKeychain::passwordForService(service, account, &error).isNull());
    QCOMPARE(error.code, -1001);
    QCOMPARE(error.localizedDescription, "Some of the arguments were invalid");
    QCOMPARE(error.domain, ZQKeychain::kErrorDomain);
    error = {};
    QVERIFY(!ZQKeychain::setPassword("secret", service, account, &error));
    QCOMPARE(error.code, -1001);
    error = {};
    QVERIFY(!ZQKeychain::deletePasswordForService(service, account, &error));
    QCOMPARE(error.code, -1001);
    QCOMPARE(m_fake->calls, 0);
}

void TestZQKeychain::replace()
{
    QVERIFY(ZQKeychain::setPassword("first", "svc", "admin"));
    QVERIFY(ZQKeychain::setPassword("zweite Lösung", "svc", "admin"));
    QCOMPARE(ZQKeychain::passwordForService("svc", "admin"), "zweite Lösung");
    QCOMPARE(ZQKeychain::accountsForService("svc")->size(), 1);
}

void TestZQKeychain::failedReplaceKeepsOldPassword()
{
    QVERIFY(ZQKeychain::setPassword("first", "svc", "admin"));
    m_fake->failNextWrite = true;
    ZQKeychainError error;
    QVERIFY(!ZQKeychain::setPassword("second", "svc", "admin", &error));
    QCOMPARE(error.code, 4);
    QCOMPARE(error.localizedDescription, "Access denied");
    QCOMPARE(ZQKeychain::passwordForService("svc", "admin"), "first");
}

void TestZQKeychain::deleteMissing()
{
    ZQKeychainError error;
    QVERIFY(!ZQKeychain::deletePasswordForService("svc", "nobody", &error));
    QCOMPARE(error.code, 1);
    QVERIFY(ZQKeychain::setPassword("first", "svc", "admin"));
    QVERIFY(ZQKeychain::deletePasswordForService("svc", "admin"));
    error = {};
    QVERIFY(ZQKeychain::passwordForService("svc", "admin", &error).isNull());
    QCOMPARE(error.code, 1);
}

void TestZQKeychain::emptyPassword()
{
    QVERIFY(ZQKeychain::setPassword("", "svc", "admin"));
    QVERIFY(ZQKeychain::passwordForService("svc", "admin").isNull());
    QVERIFY(!ZQKeychain::passwordDataForService("svc", "admin").isNull());
}

void TestZQKeychain::listing()
{
    QVERIFY(ZQKeychain::setPassword("a", "svc one", "admin"));
    QVERIFY(ZQKeychain::setPassword("b", "svc one", "root"));
    QVERIFY(ZQKeychain::setPassword("c", "svc two", "admin"));
    QCOMPARE(ZQKeychain::accountsForService("svc one")->size(), 2);
    QCOMPARE(ZQKeychain::allAccounts()->size(), 3);
    const auto two = *ZQKeychain::accountsForService("svc two");
    QCOMPARE(two.first().value("acct").toString(), "admin");
    QCOMPARE(two.first().value("svce").toString(), "svc two");
}

void TestZQKeychain::withoutSecretServiceInMemoryOnly()
{
    // main() pointed the session bus at nothing: the default store is memory only, and says so.
    ZQKeychain::setBackend(nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no Secret Service"));
    QVERIFY(!ZQKeychain::remembersPasswords());
    const QString secret
        = QStringLiteral("never-on-disk-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(ZQKeychain::setPassword(secret, "Tarvik SSH Login: x", "admin"));
    QCOMPARE(ZQKeychain::passwordForService("Tarvik SSH Login: x", "admin"), secret);

    // Nothing under the home folder (settings, data, caches) holds the password.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.size() < 10 * 1024 * 1024)
            QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
}

// A keychain that never answers is given up, and while the caller waits nothing else of the
// program runs (a timer due at once stays unfired). A store that still owes an answer is not
// waited on again; once it answers, it is asked as before.
void TestZQKeychain::silentKeychainIsGivenUp()
{
    auto owned = std::make_unique<SilentKeychainBackend>();
    SilentKeychainBackend *silent = owned.get();
    ZQKeychain::setBackend(std::move(owned));
    bool ranMeanwhile = false;
    QTimer::singleShot(0, [&ranMeanwhile] { ranMeanwhile = true; });

    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    ZQKeychainError error;
    QVERIFY(ZQKeychain::passwordForService("svc", "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(error.localizedDescription, "The keychain did not answer.");
    QVERIFY(!ranMeanwhile);

    error = {};
    QVERIFY(!ZQKeychain::setPassword("new", "svc", "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    QCOMPARE(silent->asked(), 1);

    silent->answerAll();
    QTRY_VERIFY(ZQKeychain::setPassword("new", "svc", "admin"));
    QCOMPARE(ZQKeychain::passwordForService("svc", "admin"), "new");
    QTRY_VERIFY(ranMeanwhile);
}

// An unlock prompt on screen is the user's to answer: the caller waits past the time a store
// gets to answer at all.
void TestZQKeychain::unlockPromptIsWaitedFor()
{
    auto owned = std::make_unique<SilentKeychainBackend>();
    owned->answerAll();
    owned->promptFor = keychain::kAnswerTime + std::chrono::seconds(1);
    ZQKeychain::setBackend(std::move(owned));
    ZQKeychainError error;
    QVERIFY2(ZQKeychain::setPassword("typed after unlocking", "svc", "admin", &error),
        qPrintable(error.localizedDescription));
}

// A request made while an earlier one holds the keychain (its unlock prompt on screen) waits the
// usual time, is given up, and never runs later: its caller was told it did not happen.
void TestZQKeychain::requestGivenUpBehindAPromptNeverRuns()
{
    auto owned = std::make_unique<HeldKeychainBackend>();
    HeldKeychainBackend *held = owned.get();
    held->beforeWaiting = [](keychain::Reply &reply) { reply.stillWorking(keychain::kPromptTime); };
    ZQKeychain::setBackend(std::move(owned));
    const auto release = qScopeGuard([held] { held->release(); });

    auto first = std::async(std::launch::async, [] {
        ZQKeychainError error;
        ZQKeychain::passwordForService("svc", "admin", &error);
        return error.code;
    });
    QTRY_COMPARE(held->started().size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    ZQKeychainError error;
    QVERIFY(!ZQKeychain::setPassword("given up", "svc", "admin", &error));
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);

    held->release();
    QCOMPARE(first.get(), ZQKeychain::kNotFoundCode);
    // Once the keychain has dealt with the given-up write, it is asked as before.
    QString password;
    const auto answered = [&] {
        error = {};
        password = ZQKeychain::passwordForService("svc", "admin", &error);
        return error.code != ZQKeychain::kNoAnswerCode;
    };
    QTRY_VERIFY(answered());
    QCOMPARE(password, QString());
    QCOMPARE(error.code, ZQKeychain::kNotFoundCode);
    QVERIFY(!held->started().contains(keychain::Request::Kind::Write));
}

// A store that reaches its unlock prompt only after its caller stopped waiting hears so, and
// puts no prompt on screen for nobody.
void TestZQKeychain::noPromptForACallerThatGaveUp()
{
    auto owned = std::make_unique<HeldKeychainBackend>();
    HeldKeychainBackend *held = owned.get();
    std::promise<bool> accepted;
    held->onRelease = [&accepted](keychain::Reply &reply) {
        accepted.set_value(reply.stillWorking(keychain::kPromptTime));
    };
    ZQKeychain::setBackend(std::move(owned));
    const auto release = qScopeGuard([held] { held->release(); });

    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    ZQKeychainError error;
    QVERIFY(ZQKeychain::passwordForService("svc", "admin", &error).isNull());
    QCOMPARE(error.code, ZQKeychain::kNoAnswerCode);
    held->release();
    QCOMPARE(accepted.get_future().get(), false);
}

// Once its unlock prompt was answered, a store that then stops answering costs its caller the
// usual wait from there, not what was left of the prompt's.
void TestZQKeychain::answeredPromptGivesTheUsualWaitAgain()
{
    auto owned = std::make_unique<HeldKeychainBackend>();
    HeldKeychainBackend *held = owned.get();
    held->beforeWaiting = [](keychain::Reply &reply) {
        reply.stillWorking(keychain::kPromptTime); // the prompt on screen
        reply.stillWorking(keychain::kAnswerTime); // answered at once
    };
    ZQKeychain::setBackend(std::move(owned));
    const auto release = qScopeGuard([held] { held->release(); });

    QTest::ignoreMessage(QtWarningMsg, "the keychain did not answer in time");
    auto given = std::async(std::launch::async, [] {
        ZQKeychainError error;
        ZQKeychain::passwordForService("svc", "admin", &error);
        return error.code;
    });
    // The usual wait, well short of the prompt's.
    QTRY_VERIFY2_WITH_TIMEOUT(given.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
        "the caller still waits as for a prompt", 20000);
    QCOMPARE(given.get(), ZQKeychain::kNoAnswerCode);
}

// A program that ends while the keychain owes it an answer (Ctrl+Q once a call was given up)
// does not wait for it once more on its way out.
void TestZQKeychain::programEndsWithoutWaitingForASilentKeychain()
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), { "--end-while-unanswered" });
    QVERIFY(program.waitForFinished(60000));
    const QByteArray output = program.readAll();
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("ending without waiting for the keychain"), output.constData());
}

int main(int argc, char **argv)
{
    // No session bus, so no Secret Service, whatever the surroundings offer.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-test-bus");
    if (argc == 2 && qstrcmp(argv[1], "--end-while-unanswered") == 0) {
        // A program whose one keychain call was given up, then ends.
        QLoggingCategory::setFilterRules("tarvik.*.info=true");
        QCoreApplication app(argc, argv);
        ZQKeychain::setBackend(std::make_unique<SilentKeychainBackend>());
        ZQKeychainError error;
        ZQKeychain::passwordForService("svc", "admin", &error);
        return error.code == ZQKeychain::kNoAnswerCode ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestZQKeychain test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZQKeychain.moc"
