// The coordinator against the lab: wake packets on both routes as the host catches them, SSH
// actions through the router's forward and on the LAN, the busy flags at every end, several
// favourites at once, and a coordinator that goes while its sessions run.
#include "LateKeychainBackend.h"
#include "SshLab.h"
#include "iptools/ZQWOLSSHCoordinator.h"
#include "lab/Lab.h"
#include "model/entities/GlobalData.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"

#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;

namespace {

// What the delegate heard, and how it answers host-key questions.
class CoordinatorRecorder : public ZQWOLSSHCoordinatorDelegate
{
public:
    void zqWOLSSHCoordinatorErrorDuringSSHWithMessage(
        ZQWOLSSHCoordinator *, const QString &message, ZQFavoriteWOL *wolFavorite) override
    {
        errors << message;
        errorFavorites << wolFavorite;
    }
    bool zqWOLSSHCoordinatorShouldAcceptHostKey(ZQWOLSSHCoordinator *, ZQFavoriteWOL *,
        const QString &, int, const QString &, std::function<void(bool)> answer) override
    {
        held << std::move(answer);
        return true;
    }

    QStringList errors;
    QList<ZQFavoriteWOL *> errorFavorites;
    QList<std::function<void(bool)>> held;
};

QByteArray magicPacket(const QByteArray &mac)
{
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    return packet;
}

enum class Ending
{
    HostTextNoURL,
    NameWithoutAddress,
    LocalAddressNotIPv4,
    Unsaved,
    WrongPassword,
    ConnectionRefused,
};

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestZQWOLSSHCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wake_data();
    void wake();
    void wakeAfterTheStoreStartsAnew();
    void sshOnBothRoutes_data();
    void sshOnBothRoutes();
    void everyEndClearsTheFlag_data();
    void everyEndClearsTheFlag();
    void secondActionOfTheSameKindIsIgnored();
    void twoFavouritesAtOnce();
    void silentHostFreesTheFavourite();
    void goneWhileThePasswordIsRead_data();
    void goneWhileThePasswordIsRead();
    void goingAwayWhileSessionsRun_data();
    void goingAwayWhileSessionsRun();

private:
    ZQFavoriteWOL *favourite(bool internet, bool save = true);
    void useInternetRoute(bool on);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::store::StoreStack> m_stack;
    std::unique_ptr<ZQWOLSSHCoordinator> m_coordinator;
    CoordinatorRecorder m_recorder;
    QStringList m_posted; // "<name> <status> [exit status] [signal <name>]" of each notification
    QList<QVariantMap> m_wakes;
    std::unique_ptr<QObject> m_observerContext;
    LateKeychainBackend *m_keychain = nullptr;
};

void TestZQWOLSSHCoordinator::initTestCase()
{
    auto keychain = std::make_unique<LateKeychainBackend>();
    m_keychain = keychain.get();
    ZQKeychain::setBackend(std::move(keychain));
}

void TestZQWOLSSHCoordinator::init()
{
    TARVIK_REQUIRE_LAB();
    m_dir = std::make_unique<QTemporaryDir>();
    m_stack = std::make_unique<platform::store::StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("Tarvik"));
    GlobalData::setStoreStack(m_stack.get());
    m_recorder = CoordinatorRecorder();
    m_coordinator = std::make_unique<ZQWOLSSHCoordinator>();
    m_coordinator->setDelegate(&m_recorder);
    const QString knownHosts = m_dir->filePath("known_hosts");
    QVERIFY(sshlab::writeKnownHosts(knownHosts,
        { sshlab::host().ip,
            QStringLiteral("[%1]:%2").arg(sshlab::wanIp()).arg(sshlab::wanSshPort()) }));
    m_coordinator->setKnownHostsPath(knownHosts);

    m_posted.clear();
    m_wakes.clear();
    m_observerContext = std::make_unique<QObject>();
    auto &center = platform::NotificationCenter::defaultCenter();
    for (const QString &name : { ZQWOLSSHCoordinator::kNotificationSSHOperationChangedStatus,
             ZQWOLSSHCoordinator::kNotificationSSHOperationFinished }) {
        center.addObserver(
            name,
            [this](const platform::Notification &n) {
                QString line = n.name.section(QLatin1String("Operation"), 1) + QLatin1Char(' ')
                    + n.userInfo.value(QStringLiteral("status")).toString();
                if (n.userInfo.contains(QStringLiteral("exitStatus")))
                    line += QLatin1Char(' ')
                        + n.userInfo.value(QStringLiteral("exitStatus")).toString();
                if (n.userInfo.contains(QStringLiteral("exitSignal")))
                    line += QStringLiteral(" signal ")
                        + n.userInfo.value(QStringLiteral("exitSignal")).toString();
                m_posted << line;
            },
            m_observerContext.get());
    }
    center.addObserver(
        ZQWOLSSHCoordinator::kNotificationWakeStarted,
        [this](const platform::Notification &n) { m_wakes << n.userInfo; },
        m_observerContext.get());
}

void TestZQWOLSSHCoordinator::cleanup()
{
    m_keychain->whileNextReadWaits = nullptr;
    m_coordinator.reset();
    m_observerContext.reset();
    platform::UserDefaults::standard().remove(ZQWOLSSHCoordinator::kInternetConnectModeKey);
    GlobalData::setStoreStack(nullptr);
    m_stack.reset();
    m_dir.reset();
}

void TestZQWOLSSHCoordinator::useInternetRoute(bool on)
{
    platform::UserDefaults::standard().setValue(ZQWOLSSHCoordinator::kInternetConnectModeKey, on);
}

// A favourite of the lab's Mac whose password is kept in memory only: the copy the jobs
// read from the store does not have it.
ZQFavoriteWOL *TestZQWOLSSHCoordinator::favourite(bool internet, bool save)
{
    auto *ctx = GlobalData::sharedInstance()->managedObjectContext();
    auto *f = ctx->insertNewObject<ZQFavoriteWOL>();
    f->setIpAddress(sshlab::host().ip);
    f->setSubnet(QStringLiteral("255.255.255.0"));
    f->setMacAddress(sshlab::host().mac);
    f->setSshEnabled(true);
    f->setSshUsername(sshlab::user());
    f->setStorePasswordInKeychain(false);
    f->setSshPassword(sshlab::password());
    f->setConnectViaInternetEnabled(internet);
    f->setHost(sshlab::wanIp());
    f->setInternetPortSSH(sshlab::wanSshPort());
    f->setInternetPortWOL(sshlab::wanWolPort());
    if (save)
        ctx->save();
    useInternetRoute(internet);
    return f;
}

void TestZQWOLSSHCoordinator::wake_data()
{
    QTest::addColumn<bool>("internet");
    QTest::newRow("local: twice to the broadcast address") << false;
    QTest::newRow("internet: once locally, once through the router's forward") << true;
}

void TestZQWOLSSHCoordinator::wake()
{
    QFETCH(bool, internet);
    auto catcher = Lab::startIn(sshlab::host().ns,
        { QStringLiteral("/usr/bin/python3"), Lab::scriptsDir() + QStringLiteral("/udp-catch.py"),
            QStringLiteral("--port"), QStringLiteral("9"), QStringLiteral("--count"),
            QStringLiteral("2") });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += catcher->readAllStandardOutput()).contains("ready"), 5000);

    ZQFavoriteWOL *f = favourite(internet);
    QList<ZQWakeOutcome> told;
    m_coordinator->wakeFavorite(f, [&told](const ZQWakeOutcome &outcome) { told << outcome; });
    QTRY_COMPARE(m_wakes.size(), 1);
    QCOMPARE(m_wakes[0].value(QStringLiteral("target")).value<ZQFavoriteWOL *>(), f);
    // Its caller hears once, after the packets left, where they went.
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0].sent);
    QCOMPARE(told[0].details(),
        internet ? QStringLiteral(
            "The wake packet for %1 was sent on the local network and to %2, port %3.")
                       .arg(sshlab::host().mac, sshlab::wanIp())
                       .arg(sshlab::wanWolPort())
                 : QStringLiteral("The wake packet for %1 was sent on the local network.")
                       .arg(sshlab::host().mac));

    // The catcher may already have ended while the wait above ran the event loop
    // (waitForFinished() would then say false), so wait on its state.
    QTRY_COMPARE_WITH_TIMEOUT(catcher->state(), QProcess::NotRunning, 10000);
    out += catcher->readAllStandardOutput();
    const QByteArray expected
        = magicPacket(QByteArray::fromHex(sshlab::host().mac.toLatin1().replace(":", ""))).toHex();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], expected);
    QCOMPARE(lines[2], expected);
    QVERIFY(m_recorder.errors.isEmpty());
}

// The scan database deleted and started anew while the coordinator lives on (the menus' one
// lives as long as the program): a favourite saved in the new store is woken, not taken for one
// never saved.
void TestZQWOLSSHCoordinator::wakeAfterTheStoreStartsAnew()
{
    auto stack = std::make_unique<platform::store::StoreStack>(
        [] { return model::entities::tarvikDataModel(); }, m_dir->filePath("again/Tarvik"));
    GlobalData::setStoreStack(stack.get());
    m_stack = std::move(stack);
    ZQFavoriteWOL *f = favourite(false);
    QList<ZQWakeOutcome> told;
    m_coordinator->wakeFavorite(f, [&told](const ZQWakeOutcome &outcome) { told << outcome; });
    QTRY_COMPARE(told.size(), 1);
    QVERIFY2(told[0].sent, qPrintable(told[0].message));
    QCOMPARE(m_wakes.size(), 1);
    QCOMPARE(m_wakes[0].value(QStringLiteral("target")).value<ZQFavoriteWOL *>(), f);
}

void TestZQWOLSSHCoordinator::sshOnBothRoutes_data()
{
    QTest::addColumn<bool>("internet");
    QTest::newRow("local network, port 22") << false;
    QTest::newRow("internet, the router's forwarded port") << true;
}

// The documented sequence, with the password the caller's favourite keeps in memory.
void TestZQWOLSSHCoordinator::sshOnBothRoutes()
{
    QFETCH(bool, internet);
    ZQFavoriteWOL *f = favourite(internet);
    const qsizetype before = sshlab::calls().size();
    m_coordinator->sleepFavorite(f);
    QVERIFY(f->isPerformingSleep());
    QTRY_VERIFY_WITH_TIMEOUT(!f->isPerformingSleep(), 20000);
    QCOMPARE(m_posted,
        QStringList({ "ChangedStatus Connecting...", "ChangedStatus Authenticating...",
            "ChangedStatus Executing command...", "Finished Executing command... 0" }));
    QVERIFY2(m_recorder.errors.isEmpty(), qPrintable(m_recorder.errors.join('\n')));
    QCOMPARE(sshlab::calls().size(), before + 1);
    QCOMPARE(sshlab::calls().last(),
        QStringLiteral("osascript\t-e\ttell application \"System Events\" to sleep"));
}

void TestZQWOLSSHCoordinator::everyEndClearsTheFlag_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("posted");
    const QStringList connected { "ChangedStatus Connecting...", "ChangedStatus Authenticating...",
        "Finished Idle" };
    QTest::newRow("host text that makes no URL")
        << Ending::HostTextNoURL << "The internet address \"no such host\" is not valid."
        << QStringList();
    // The look-up of a name is told as it starts: it may take as long as the name servers do.
    QTest::newRow("name without an address")
        << Ending::NameWithoutAddress << "The address of nothing.lab.example could not be found."
        << QStringList { "ChangedStatus Looking up the address of nothing.lab.example..." };
    QTest::newRow("local address that is no IPv4 address")
        << Ending::LocalAddressNotIPv4 << "\"fe80::1\" is not an IPv4 address." << QStringList();
    QTest::newRow("unsaved favourite")
        << Ending::Unsaved << "Save the favorite before sending it a command." << QStringList();
    QTest::newRow("wrong password, after the connection")
        << Ending::WrongPassword << "Could not authenticate. Username or password are incorrect."
        << connected;
    QTest::newRow("connection refused")
        << Ending::ConnectionRefused
        << QStringLiteral("Could not connect to %1. This works only with computers running OSX. "
                          "Make sure 'Remote Login' is enabled in your Sharing Preference Pane")
               .arg(sshlab::wanIp())
        << QStringList { "ChangedStatus Connecting..." };
}

// Whatever ends a custom command, its flag is cleared and the delegate hears why; a restart
// that runs on the same favourite keeps its own flag.
void TestZQWOLSSHCoordinator::everyEndClearsTheFlag()
{
    QFETCH(Ending, ending);
    QFETCH(QString, message);
    QFETCH(QStringList, posted);
    const bool internet = ending == Ending::HostTextNoURL || ending == Ending::NameWithoutAddress
        || ending == Ending::ConnectionRefused;
    ZQFavoriteWOL *f = favourite(internet, ending != Ending::Unsaved);
    if (ending == Ending::HostTextNoURL)
        f->setHost(QStringLiteral("no such host"));
    if (ending == Ending::NameWithoutAddress)
        f->setHost(QStringLiteral("nothing.lab.example"));
    if (ending == Ending::LocalAddressNotIPv4)
        f->setIpAddress(QStringLiteral("fe80::1"));
    if (ending == Ending::WrongPassword)
        f->setSshPassword(QStringLiteral("wrong"));
    if (ending == Ending::ConnectionRefused)
        f->setInternetPortSSH(sshlab::wanSshPort() + 1);
    if (ending != Ending::Unsaved)
        QVERIFY(f->managedObjectContext()->save());
    f->setIsPerformingRestart(true);

    m_coordinator->executeCustomCommandOnFavorite(f, QStringLiteral("say never"));
    QTRY_VERIFY_WITH_TIMEOUT(!f->isPerformingCustomCommand(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_posted, posted, 5000);
    QCOMPARE(m_recorder.errors, QStringList { message });
    QCOMPARE(m_recorder.errorFavorites.value(0), f);
    QVERIFY(f->isPerformingRestart());
}

// While a restart waits (here: for the user's word on the host key), another restart of the
// same favourite starts nothing; a sleep of it may run beside it.
void TestZQWOLSSHCoordinator::secondActionOfTheSameKindIsIgnored()
{
    m_coordinator->setKnownHostsPath(m_dir->filePath("empty_known_hosts"));
    ZQFavoriteWOL *f = favourite(false);
    m_coordinator->restartFavorite(f);
    m_coordinator->restartFavorite(f);
    QCOMPARE(m_coordinator->actionQueue()->activeThreadCount(), 1);
    m_coordinator->sleepFavorite(f);
    QCOMPARE(m_coordinator->actionQueue()->activeThreadCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.held.size(), 2, 20000);
    for (const auto &answer : m_recorder.held)
        answer(false);
    m_recorder.held.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!f->isPerformingRestart() && !f->isPerformingSleep(), 20000);
    QCOMPARE(m_recorder.errors.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_posted.filter(QStringLiteral("Finished")).size(), 2, 5000);
}

// Favourites on both routes side by side: each finishes on its own with its own command's
// status, or the signal that ended it.
void TestZQWOLSSHCoordinator::twoFavouritesAtOnce()
{
    ZQFavoriteWOL *local = favourite(false);
    ZQFavoriteWOL *remote = favourite(true);
    ZQFavoriteWOL *killed = favourite(false);
    const qsizetype before = sshlab::calls().size();
    m_coordinator->executeCustomCommandOnFavorite(local, QStringLiteral("say local"));
    m_coordinator->executeCustomCommandOnFavorite(remote, QStringLiteral("say remote; exit 4"));
    m_coordinator->executeCustomCommandOnFavorite(killed, QStringLiteral("kill -9 $$"));
    QVERIFY(local->isPerformingCustomCommand() && remote->isPerformingCustomCommand());
    QTRY_VERIFY_WITH_TIMEOUT(!local->isPerformingCustomCommand()
            && !remote->isPerformingCustomCommand() && !killed->isPerformingCustomCommand(),
        20000);
    QStringList finished = m_posted.filter(QStringLiteral("Finished"));
    finished.sort();
    QCOMPARE(finished,
        QStringList({ "Finished Executing command... 0", "Finished Executing command... 4",
            "Finished Executing command... signal KILL" }));
    QStringList calls = sshlab::calls().mid(before);
    calls.sort();
    QCOMPARE(calls, QStringList({ "say\tlocal", "say\tremote" }));
    QVERIFY(m_recorder.errors.isEmpty());
}

// A host that accepts the connection and never speaks: the restart ends with a message, the
// favourite is free again, and the next restart of it runs (and ends the same way).
void TestZQWOLSSHCoordinator::silentHostFreesTheFavourite()
{
    const int quietPort = 2201;
    auto listener = Lab::startIn(sshlab::host().ns,
        { QStringLiteral("/usr/bin/python3"),
            Lab::scriptsDir() + QStringLiteral("/fixtures/tcp_listen.py"),
            QStringLiteral("--address"), sshlab::host().ip, QStringLiteral("--quiet"),
            QString::number(quietPort) });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += listener->readAllStandardOutput()).contains("ready"), 10000);
    ZQFavoriteWOL *f = favourite(true);
    f->setHost(sshlab::host().ip);
    f->setInternetPortSSH(quietPort);
    QVERIFY(f->managedObjectContext()->save());
    m_coordinator->setSessionLimits(2000, 2);
    const QString message = QStringLiteral("The host %1 did not answer in time. It accepted the "
                                           "connection but did not go on with the remote login.")
                                .arg(sshlab::host().ip);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_coordinator->restartFavorite(f);
        QVERIFY(f->isPerformingRestart());
        QTRY_VERIFY_WITH_TIMEOUT(!f->isPerformingRestart(), 20000);
        QCOMPARE(m_recorder.errors, QStringList(attempt, message));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_posted.filter(QStringLiteral("Finished Idle")).size(), attempt, 5000);
    }
}

void TestZQWOLSSHCoordinator::goneWhileThePasswordIsRead_data()
{
    QTest::addColumn<bool>("favouriteDeleted");
    QTest::newRow("the favourite is deleted") << true;
    QTest::newRow("the coordinator goes with its view") << false;
}

// The keychain keeps the password read waiting (to be unlocked) while the favourite is deleted
// or the coordinator goes with its view: that comes only after the read, and ends the action
// the read was for (a deleted favourite is not left busy); nothing of what went is used
// afterwards (the sanitizer would end the test).
void TestZQWOLSSHCoordinator::goneWhileThePasswordIsRead()
{
    QFETCH(bool, favouriteDeleted);
    ZQFavoriteWOL *f = favourite(false);
    // Kept in the keychain: the action reads it there.
    f->setStorePasswordInKeychain(true);
    m_keychain->whileNextReadWaits = [&] {
        if (favouriteDeleted)
            f->managedObjectContext()->deleteObject(f);
        else
            m_coordinator.reset();
    };
    const QPointer<ZQFavoriteWOL> alive(f);
    ZQWOLSSHCoordinator *coordinator = m_coordinator.get();
    coordinator->sleepFavorite(f);
    QVERIFY(!m_keychain->whileNextReadWaits);
    // Nothing ran inside the read: the sleep went out for the favourite as it was.
    QVERIFY(f->isPerformingSleep());
    if (favouriteDeleted) {
        QTRY_VERIFY(!alive || alive->isDeleted());
        QTRY_VERIFY(!alive || !alive->isPerformingSleep());
    } else {
        QTRY_VERIFY(!m_coordinator);
    }
}

void TestZQWOLSSHCoordinator::goingAwayWhileSessionsRun_data()
{
    QTest::addColumn<bool>("waitingForTheUser");
    QTest::newRow("waiting for the user's word on the host key") << true;
    QTest::newRow("waiting for the connection") << false;
}

// The coordinator goes (the window closes, the program quits) while a session waits: it
// neither hangs nor lets the session report to it afterwards.
void TestZQWOLSSHCoordinator::goingAwayWhileSessionsRun()
{
    QFETCH(bool, waitingForTheUser);
    ZQFavoriteWOL *f = favourite(!waitingForTheUser);
    if (waitingForTheUser) {
        m_coordinator->setKnownHostsPath(m_dir->filePath("empty_known_hosts"));
    } else {
        // A port the ports host drops: the connection would wait its full ten seconds.
        f->setHost(Lab::hostWithRole(QStringLiteral("ports")).ip);
        f->setInternetPortSSH(
            Lab::value(QStringLiteral("H4_DROPPED_PORTS")).section(' ', 0, 0).toInt());
        QVERIFY(f->managedObjectContext()->save());
    }
    m_coordinator->shutdownFavorite(f);
    if (waitingForTheUser)
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.held.size(), 1, 20000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_posted.size(), 1, 5000);
    const QStringList postedBefore = m_posted;

    m_coordinator.reset();
    for (const auto &answer : m_recorder.held)
        answer(true);
    QCoreApplication::processEvents();
    QCOMPARE(m_posted, postedBefore);
    QVERIFY(m_recorder.errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestZQWOLSSHCoordinator)
#include "TestZQWOLSSHCoordinator.moc"
