// The SSH runner against the lab's sshd: the commands that arrive, the order of the reports,
// the host-key check, the login and connection failures, and what the log may never hold.
#include "SshLab.h"
#include "iptools/ZQRemoteLoginInterface.h"
#include "lab/Lab.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using lab::Lab;
using sshlab::Recorder;
using Policy = sshlab::Recorder::HostKeyPolicy;

Q_DECLARE_METATYPE(Recorder::HostKeyPolicy)

namespace {

QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << message;
    g_previousHandler(type, context, message);
}

const QString kLoginFailed
    = QStringLiteral("error Could not authenticate. Username or password are incorrect.");

} // namespace

class TestZQRemoteLoginInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commandsReachTheHost_data();
    void commandsReachTheHost();
    void firstHostKey_data();
    void firstHostKey();
    void changedHostKeyRunsNothing();
    void hostKeyQuestionOutlivedByTheConnection();
    void loginFailures_data();
    void loginFailures();
    void connectionFailures_data();
    void connectionFailures();
    void exitStatusAndOutputStayOutOfTheLog();
    void commandsThatReadTheirInputEnd_data();
    void commandsThatReadTheirInputEnd();
    void quietHosts_data();
    void quietHosts();
    void nulIsRefusedBeforeConnecting_data();
    void nulIsRefusedBeforeConnecting();

private:
    // Runs the operation on a thread of its own, as the coordinator's pool does, and waits
    // for it to return; one that does not return in time is cancelled through its runner.
    bool runOperation(
        const std::function<void()> &operation, ZQRemoteLoginInterface *runner = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_knownHosts;
};

void TestZQRemoteLoginInterface::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(keepLog);
    QLoggingCategory::setFilterRules(QStringLiteral("tarvik.iptools.info=true"));
}

void TestZQRemoteLoginInterface::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_knownHosts = m_dir->filePath(QStringLiteral("known_hosts"));
    g_log.clear();
}

bool TestZQRemoteLoginInterface::runOperation(
    const std::function<void()> &operation, ZQRemoteLoginInterface *runner)
{
    std::unique_ptr<QThread> worker(QThread::create(operation));
    worker->start();
    const bool returned = QTest::qWaitFor([&] { return worker->isFinished(); }, 30000);
    if (!returned && runner)
        runner->cancel();
    worker->wait();
    return returned;
}

void TestZQRemoteLoginInterface::commandsReachTheHost_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("call");
    QTest::newRow("sleep") << int(ZQRemoteLoginInterface::Sleep) << QString()
                           << "osascript\t-e\ttell application \"System Events\" to sleep";
    QTest::newRow("shut down") << int(ZQRemoteLoginInterface::Shutdown) << QString()
                               << "osascript\t-e\ttell application \"Finder\" to shut down";
    QTest::newRow("restart") << int(ZQRemoteLoginInterface::Reboot) << QString()
                             << "osascript\t-e\ttell application \"Finder\" to restart";
    QTest::newRow("custom, not ASCII") << int(ZQRemoteLoginInterface::CustomCommand)
                                       << QStringLiteral("say 'Grüße aus dem Labor' zwei\\ Wörter")
                                       << "say\tGrüße aus dem "
                                          "Labor\tzwei Wörter";
}

// Each command reaches the host's program with exactly these arguments, after a login with
// the (not ASCII) password, and the reports come in the documented order.
void TestZQRemoteLoginInterface::commandsReachTheHost()
{
    QFETCH(int, operation);
    QFETCH(QString, custom);
    QFETCH(QString, call);
    TARVIK_REQUIRE_LAB();
    QVERIFY(sshlab::writeKnownHosts(m_knownHosts, { sshlab::host().ip }));
    const qsizetype before = sshlab::calls().size();

    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setKnownHostsPath(m_knownHosts);
    Recorder recorder;
    runner.setDelegate(&recorder);
    QCOMPARE(runner.port(), 22);
    QCOMPARE(runner.currentActivityString(), QStringLiteral("Idle"));
    QVERIFY(runOperation([&] {
        switch (operation) {
        case ZQRemoteLoginInterface::Sleep:
            runner.sleep();
            break;
        case ZQRemoteLoginInterface::Shutdown:
            runner.shutdown();
            break;
        case ZQRemoteLoginInterface::Reboot:
            runner.reboot();
            break;
        default:
            runner.customCommand(custom);
        }
    }));

    QCOMPARE(recorder.events,
        QStringList({ "connect Connecting...", "connect Authenticating...",
            "login Executing command...", "finish Executing command..." }));
    QCOMPARE(runner.operationType(), operation);
    QVERIFY(!runner.active());
    QCOMPARE(runner.exitStatus(), std::optional<int>(0));
    QVERIFY(recorder.questions.isEmpty());
    const QStringList calls = sshlab::calls();
    QCOMPARE(calls.size(), before + 1);
    QCOMPARE(calls.last(), call);
}

void TestZQRemoteLoginInterface::firstHostKey_data()
{
    QTest::addColumn<Recorder::HostKeyPolicy>("policy");
    QTest::addColumn<bool>("runs");
    QTest::newRow("accepted: stored, not asked again") << Policy::Accept << true;
    QTest::newRow("refused") << Policy::Refuse << false;
    QTest::newRow("nobody to ask") << Policy::NobodyToAsk << false;
}

// A key never seen before is shown as the SHA-256 fingerprint that ssh-keygen gives; only an
// acceptance stores it and lets the command run.
void TestZQRemoteLoginInterface::firstHostKey()
{
    QFETCH(Recorder::HostKeyPolicy, policy);
    QFETCH(bool, runs);
    TARVIK_REQUIRE_LAB();
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
        { QStringLiteral("-lf"), sshlab::peerDir() + QStringLiteral("/host_key.pub") });
    QVERIFY(keygen.waitForFinished());
    const QString fingerprint
        = QString::fromLatin1(keygen.readAllStandardOutput()).split(QLatin1Char(' ')).value(1);
    QVERIFY(fingerprint.startsWith(QStringLiteral("SHA256:")));
    const qsizetype before = sshlab::calls().size();

    Recorder recorder;
    recorder.policy = policy;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.customCommand(QStringLiteral("say first")); }));

    QCOMPARE(recorder.questions,
        QStringList { QStringLiteral("%1 22 %2").arg(sshlab::host().ip, fingerprint) });
    QCOMPARE(sshlab::calls().size(), before + (runs ? 1 : 0));
    QCOMPARE(recorder.events.last(),
        runs ? QStringLiteral("finish Executing command...") : QStringLiteral("finish Idle"));
    QCOMPARE(recorder.events.filter(QStringLiteral("login ")).size(), runs ? 1 : 0);
    if (!runs) {
        QVERIFY(!QFile::exists(m_knownHosts));
        QVERIFY(recorder.events.filter(QStringLiteral("was not accepted")).size() == 1);
        return;
    }
    QFile file(m_knownHosts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(
        file.readAll().trimmed(), sshlab::host().ip.toLatin1() + ' ' + sshlab::hostPublicKey());

    Recorder again;
    ZQRemoteLoginInterface second(sshlab::host().ip, sshlab::user(), sshlab::password());
    second.setKnownHostsPath(m_knownHosts);
    second.setDelegate(&again);
    QVERIFY(runOperation([&] { second.customCommand(QStringLiteral("say again")); }));
    QVERIFY(again.questions.isEmpty());
    QCOMPARE(sshlab::calls().last(), QStringLiteral("say\tagain"));
}

// Another key stored for the address and port: the session ends before the password goes,
// with a message that names the host and the file, and nobody is asked.
void TestZQRemoteLoginInterface::changedHostKeyRunsNothing()
{
    TARVIK_REQUIRE_LAB();
    QProcess keygen;
    const QString otherKey = m_dir->filePath(QStringLiteral("other"));
    keygen.start(QStringLiteral("ssh-keygen"),
        { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
            QStringLiteral("-N"), QString(), QStringLiteral("-f"), otherKey });
    QVERIFY(keygen.waitForFinished());
    QFile pub(otherKey + QStringLiteral(".pub"));
    QVERIFY(pub.open(QIODevice::ReadOnly));
    const QList<QByteArray> parts = pub.readAll().split(' ');
    QFile known(m_knownHosts);
    QVERIFY(known.open(QIODevice::WriteOnly));
    known.write(sshlab::host().ip.toLatin1() + ' ' + parts[0] + ' ' + parts[1] + '\n');
    known.close();
    const qsizetype before = sshlab::calls().size();

    Recorder recorder;
    recorder.policy = Policy::Accept;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.sleep(); }));

    QCOMPARE(recorder.events.size(), 4);
    QCOMPARE(recorder.events.mid(0, 2),
        QStringList({ "connect Connecting...", "connect Authenticating..." }));
    QVERIFY2(recorder.events[2].startsWith(QStringLiteral("error The SSH host key of ")),
        qPrintable(recorder.events[2]));
    QVERIFY(recorder.events[2].contains(sshlab::host().ip));
    QVERIFY(recorder.events[2].contains(m_knownHosts));
    QCOMPARE(recorder.events[3], QStringLiteral("finish Idle"));
    QVERIFY(recorder.questions.isEmpty());
    QCOMPARE(sshlab::calls().size(), before);
    QVERIFY(!g_log.join(QLatin1Char('\n')).contains(QStringLiteral("keyboard-interactive")));
}

// The user answers the question about a new key only after the host gave up waiting for the
// login (sshd's grace time): the alert says the connection closed meanwhile, not that the
// password is wrong.
void TestZQRemoteLoginInterface::hostKeyQuestionOutlivedByTheConnection()
{
    TARVIK_REQUIRE_LAB();
    const int port = 2202;
    const QString pidFile = m_dir->filePath(QStringLiteral("sshd.pid"));
    // The lab host's sshd once more, on a port of its own, with a short grace time; its
    // privilege-separation folder lives in a private /run.
    std::unique_ptr<QProcess> server = Lab::startIn(sshlab::host().ns,
        { QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
            QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o mode=755 tarvik-sshd /run && mkdir -m 755 /run/sshd "
                           "&& exec /usr/sbin/sshd -D -e -p %1 -o PidFile=%2 -o LoginGraceTime=2 "
                           "-f %3/sshd_config")
                .arg(port)
                .arg(pidFile, sshlab::peerDir()) });
    QByteArray serverLog;
    const auto logSays = [&](const char *text) {
        serverLog += server->readAllStandardError() + server->readAllStandardOutput();
        return serverLog.contains(text);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(logSays("Server listening"), serverLog.constData(), 10000);

    Recorder recorder;
    recorder.policy = Policy::Hold;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setPort(port);
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    std::unique_ptr<QThread> worker(QThread::create([&] { runner.sleep(); }));
    worker->start();
    // However the test ends, the operation does not outlive it.
    const auto stop = qScopeGuard([&] {
        runner.cancel();
        worker->wait();
    });
    QTRY_VERIFY_WITH_TIMEOUT(bool(recorder.held), 10000);
    // The host's side of the session goes once the grace time is over.
    const auto sessionOpen = [&] {
        const lab::LabRun ss = Lab::runIn(sshlab::host().ns,
            { QStringLiteral("ss"), QStringLiteral("-Htn"), QStringLiteral("state"),
                QStringLiteral("established"), QStringLiteral("sport = :%1").arg(port) });
        return !ss.finished || !ss.out.trimmed().isEmpty();
    };
    QVERIFY(sessionOpen());
    QTRY_VERIFY2_WITH_TIMEOUT(!sessionOpen(), (logSays(""), serverLog.constData()), 15000);
    recorder.held(true);
    recorder.held = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, 30000));

    QCOMPARE(recorder.events,
        QStringList({ "connect Connecting...", "connect Authenticating...",
            QStringLiteral("error The connection to %1 closed while waiting for the answer about "
                           "its key. Nothing was sent to the host; try again.")
                .arg(sshlab::host().ip),
            "finish Idle" }));
}

void TestZQRemoteLoginInterface::loginFailures_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("twoPrompts");
    QTest::newRow("wrong password") << sshlab::user() << QStringLiteral("Schlussel-26") << false;
    QTest::newRow("unknown user") << QStringLiteral("nobody-here") << sshlab::password() << false;
    QTest::newRow("a challenge of two prompts gets no answer")
        << sshlab::user() << sshlab::password() << true;
}

void TestZQRemoteLoginInterface::loginFailures()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, twoPrompts);
    TARVIK_REQUIRE_LAB();
    const int port = twoPrompts ? 2200 : 22;
    std::unique_ptr<QProcess> server;
    QByteArray serverOut;
    if (twoPrompts) {
        server = Lab::startIn(sshlab::host().ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/fixtures/ssh_two_prompts.py"),
                QStringLiteral("--address"), sshlab::host().ip, QStringLiteral("--port"),
                QString::number(port), QStringLiteral("--host-key"),
                m_dir->filePath(QStringLiteral("server_key")) });
        QTRY_VERIFY_WITH_TIMEOUT(
            (serverOut += server->readAllStandardOutput()).contains("ready"), 20000);
    }
    const qsizetype before = sshlab::calls().size();

    Recorder recorder;
    recorder.policy = Policy::Accept;
    ZQRemoteLoginInterface runner(sshlab::host().ip, user, password);
    runner.setPort(port);
    if (!twoPrompts)
        QVERIFY(sshlab::writeKnownHosts(m_knownHosts, { sshlab::host().ip }));
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.sleep(); }));

    QCOMPARE(recorder.events,
        QStringList(
            { "connect Connecting...", "connect Authenticating...", kLoginFailed, "finish Idle" }));
    QVERIFY(!recorder.activeAtError);
    QCOMPARE(recorder.activityAtError, QStringLiteral("Idle"));
    QCOMPARE(sshlab::calls().size(), before);
    if (twoPrompts) {
        // libssh2 sends the empty response list the protocol requires; nothing is in it.
        QTRY_VERIFY_WITH_TIMEOUT(
            (serverOut += server->readAllStandardOutput()).contains("answered"), 5000);
        QVERIFY2(serverOut.contains("answered 0\n") && !serverOut.contains("answered 1")
                && !serverOut.contains("answered 2"),
            serverOut.constData());
    }
}

void TestZQRemoteLoginInterface::connectionFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");
    const QString ports = Lab::hostWithRole(QStringLiteral("ports")).ip;
    const QString refused
        = QStringLiteral("Could not connect to %1. This works only with computers running OSX. "
                         "Make sure 'Remote Login' is enabled in your Sharing Preference Pane");
    const QString timedOut = QStringLiteral(
        "Could not connect to %1. Connection timed out. This works only with computers running "
        "OSX. Make sure 'Remote Login' is enabled in your Sharing Preference Pane");
    const QString closed = Lab::value(QStringLiteral("H4_CLOSED_PORTS")).section(' ', 0, 0);
    const QString dropped = Lab::value(QStringLiteral("H4_DROPPED_PORTS")).section(' ', 0, 0);
    QTest::newRow("closed port") << ports << closed.toInt() << refused.arg(ports);
    QTest::newRow("dropped port: time-out") << ports << dropped.toInt() << timedOut.arg(ports);
    // 0.0.0.0 would be this computer.
    QTest::newRow("not an IPv4 address")
        << QStringLiteral("imac") << 22 << refused.arg(QStringLiteral("imac"));
}

// A connection that fails reports the error alone, and the runner is idle again.
void TestZQRemoteLoginInterface::connectionFailures()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, message);
    TARVIK_REQUIRE_LAB();
    Recorder recorder;
    ZQRemoteLoginInterface runner(address, sshlab::user(), sshlab::password());
    runner.setPort(port);
    runner.setConnectTimeoutMs(1000);
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.reboot(); }));
    QCOMPARE(recorder.events,
        QStringList(
            { QStringLiteral("connect Connecting..."), QStringLiteral("error ") + message }));
    QVERIFY(!runner.active());
    QCOMPARE(runner.currentActivityString(), QStringLiteral("Idle"));
}

// A failing command still finishes, with its status or the signal that ended it; neither the
// password nor the command's output reaches the log, only the byte count.
void TestZQRemoteLoginInterface::exitStatusAndOutputStayOutOfTheLog()
{
    TARVIK_REQUIRE_LAB();
    QVERIFY(sshlab::writeKnownHosts(m_knownHosts, { sshlab::host().ip }));
    Recorder recorder;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] {
        runner.customCommand(QStringLiteral("printf private-output; printf err >&2; exit 3"));
    }));
    QCOMPARE(recorder.events.last(), QStringLiteral("finish Executing command..."));
    QCOMPARE(runner.exitStatus(), std::optional<int>(3));
    QCOMPARE(runner.outputByteCount(), qint64(14));
    const QString log = g_log.join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("EXIT: 3 bytecount: 14")));
    QVERIFY(!log.contains(QStringLiteral("private-output")));
    QVERIFY(!log.contains(sshlab::password()));
    QCOMPARE(runner.exitSignal(), QString());

    // Ended by a signal, the command has no exit status: the runner keeps the signal's name,
    // so the failure is not taken for success.
    ZQRemoteLoginInterface killed(sshlab::host().ip, sshlab::user(), sshlab::password());
    killed.setKnownHostsPath(m_knownHosts);
    killed.setDelegate(&recorder);
    QVERIFY(runOperation([&] { killed.customCommand(QStringLiteral("kill -9 $$")); }));
    QCOMPARE(recorder.events.last(), QStringLiteral("finish Executing command..."));
    QCOMPARE(killed.exitStatus(), std::nullopt);
    QCOMPARE(killed.exitSignal(), QStringLiteral("KILL"));
}

void TestZQRemoteLoginInterface::commandsThatReadTheirInputEnd_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("cat") << QStringLiteral("cat; echo done") << qint64(5);
    QTest::newRow("read") << QStringLiteral("read line; echo \"got:$line\"") << qint64(5);
}

// A command that reads its input gets the end of it at once, as from a non-interactive ssh:
// it goes on and ends instead of waiting for ever on a host that answers every keep-alive.
void TestZQRemoteLoginInterface::commandsThatReadTheirInputEnd()
{
    QFETCH(QString, command);
    QFETCH(qint64, bytes);
    TARVIK_REQUIRE_LAB();
    QVERIFY(sshlab::writeKnownHosts(m_knownHosts, { sshlab::host().ip }));
    Recorder recorder;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    runner.setKnownHostsPath(m_knownHosts);
    runner.setKeepAliveIntervalSeconds(2);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.customCommand(command); }, &runner));
    QCOMPARE(recorder.events,
        QStringList({ "connect Connecting...", "connect Authenticating...",
            "login Executing command...", "finish Executing command..." }));
    QCOMPARE(runner.exitStatus(), std::optional<int>(0));
    QCOMPARE(runner.outputByteCount(), bytes);
}

enum class Quiet
{
    NeverSpeaks, // accepts the connection and says nothing
    StopsDuringCommand, // the session's server on the host freezes while the command runs
    LongQuietCommand, // a live host whose command prints nothing for a while
};
Q_DECLARE_METATYPE(Quiet)

void TestZQRemoteLoginInterface::quietHosts_data()
{
    QTest::addColumn<Quiet>("quiet");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("events");
    const QString host = Lab::hostWithRole(QStringLiteral("ssh")).ip;
    const QStringList loggedIn { "connect Connecting...", "connect Authenticating...",
        "login Executing command..." };
    QTest::newRow("accepts the connection and never speaks")
        << Quiet::NeverSpeaks << QStringLiteral("say never")
        << QStringList { "connect Connecting...", "connect Authenticating...",
               QStringLiteral("error The host %1 did not answer in time. It accepted the "
                              "connection but did not go on with the remote login.")
                   .arg(host),
               "finish Idle" };
    // The command stops the server process of its own session, and lets it go on long after
    // the runner has given up.
    QTest::newRow("stops answering while the command runs")
        << Quiet::StopsDuringCommand
        << QStringLiteral("kill -STOP $PPID; sleep 60; kill -CONT $PPID")
        << loggedIn
            + QStringList { QStringLiteral("error The host %1 stopped answering while the "
                                           "command ran. The command may not have finished.")
                                .arg(host),
                  "finish Idle" };
    QTest::newRow("a long command that prints nothing runs to its end")
        << Quiet::LongQuietCommand << QStringLiteral("sleep 12; say awake")
        << loggedIn + QStringList { "finish Executing command..." };
}

// A host that holds the session without a word ends it with a clear message instead of
// holding the runner for ever; a host that answers the keep-alives keeps its long command.
void TestZQRemoteLoginInterface::quietHosts()
{
    QFETCH(Quiet, quiet);
    QFETCH(QString, command);
    QFETCH(QStringList, events);
    TARVIK_REQUIRE_LAB();
    QVERIFY(sshlab::writeKnownHosts(m_knownHosts, { sshlab::host().ip }));
    const int quietPort = 2201;
    std::unique_ptr<QProcess> listener;
    if (quiet == Quiet::NeverSpeaks) {
        listener = Lab::startIn(sshlab::host().ns,
            { QStringLiteral("/usr/bin/python3"),
                Lab::scriptsDir() + QStringLiteral("/fixtures/tcp_listen.py"),
                QStringLiteral("--address"), sshlab::host().ip, QStringLiteral("--quiet"),
                QString::number(quietPort) });
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += listener->readAllStandardOutput()).contains("ready"), 10000);
    }
    const qsizetype before = sshlab::calls().size();
    Recorder recorder;
    recorder.policy = Policy::Accept;
    ZQRemoteLoginInterface runner(sshlab::host().ip, sshlab::user(), sshlab::password());
    if (quiet == Quiet::NeverSpeaks)
        runner.setPort(quietPort);
    runner.setKnownHostsPath(m_knownHosts);
    runner.setLoginTimeoutMs(2000);
    runner.setKeepAliveIntervalSeconds(2);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.customCommand(command); }));
    QCOMPARE(recorder.events, events);
    QVERIFY(!runner.active());
    if (quiet == Quiet::LongQuietCommand) {
        QCOMPARE(runner.exitStatus(), std::optional<int>(0));
        QCOMPARE(sshlab::calls().mid(before), QStringList { "say\tawake" });
    } else {
        QCOMPARE(runner.currentActivityString(), QStringLiteral("Idle"));
    }
}

void TestZQRemoteLoginInterface::nulIsRefusedBeforeConnecting_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("command");
    QTest::newRow("in the command")
        << QStringLiteral("pw") << QStringLiteral("say a") + QChar(0) + "b";
    QTest::newRow("in the password")
        << QStringLiteral("p") + QChar(0) + "w" << QStringLiteral("say a");
}

// Cut at the NUL, the host would run another command, or get another password.
void TestZQRemoteLoginInterface::nulIsRefusedBeforeConnecting()
{
    QFETCH(QString, password);
    QFETCH(QString, command);
    Recorder recorder;
    // An address no connection is ever made to: the refusal comes first.
    ZQRemoteLoginInterface runner(QStringLiteral("192.0.2.1"), QStringLiteral("u"), password);
    runner.setKnownHostsPath(m_knownHosts);
    runner.setDelegate(&recorder);
    QVERIFY(runOperation([&] { runner.customCommand(command); }));
    QCOMPARE(recorder.events.size(), 1);
    QVERIFY(recorder.events[0].startsWith(QStringLiteral("error ")));
    QVERIFY(recorder.events[0].contains(QStringLiteral("NUL")));
    QVERIFY(!runner.active());
}

QTEST_GUILESS_MAIN(TestZQRemoteLoginInterface)
#include "TestZQRemoteLoginInterface.moc"
