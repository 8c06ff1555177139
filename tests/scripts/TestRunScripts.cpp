// The scripts that run the tests: however a run ends, what it started is taken down, and what
// it prints about its parts is what happened.
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString scriptsDir()
{
    return qEnvironmentVariable("TARVIK_SOURCE_DIR") + QStringLiteral("/scripts");
}

// Reads the child's output until a whole line has come; empty when it ended first.
QByteArray nextLine(QProcess &process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return {};
    }
    return process.readLine();
}

// Once the child has ended: QProcess may have seen it end already while a test waited.
bool ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(10000);
}

// Whether `signal` waits, not yet taken, for process `pid`.
bool signalPending(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit)
                return true;
        }
    }
    return false;
}

// A stand-in for the namespace script of scripts/test.sh: the same signal handling from
// lab-common.sh, an EXIT trap that tears down and says so, and a command it waits for in the
// background, as it waits for ctest. That command says when it runs (once started, no longer
// a copy of the script that would take the script's traps). With a gate, the teardown holds
// at its start until the test has sent its second signal.
constexpr const char *kNamespaceScript = R"sh(set -euo pipefail
. "$TARVIK_SOURCE_DIR/scripts/lab/lab-common.sh"
gate=${1:-}
end_run() {
    local status=$1
    trap '' HUP INT TERM
    lab_end_processes $(lab_descendants $$)
    echo "torn down $status"
    exit "$status"
}
if [ -n "$gate" ]; then
    trap 'status=$?; echo exiting; read -r _ <"$gate"; end_run $status' EXIT
else
    trap 'end_run $?' EXIT
fi
lab_exit_on_signals
bash -c 'echo ready; exec tail -f /dev/null' &
wait $!
)sh";

// A stand-in for scripts/test.sh around its gcc pass: started beside the run, stopped by a
// signal the run takes, judged at the run's end. "jobs" runs it under job control, as when it
// is started from a shell that has job control on.
constexpr const char *kRunScript = R"sh(set -euo pipefail
[ "$1" != jobs ] || set -m 2>/dev/null
shift
. "$TARVIK_SOURCE_DIR/scripts/gcc-pass.sh"
trap gcc_pass_stop EXIT
trap gcc_pass_stop HUP INT TERM
gcc_pass_start "$@"
echo started
status=0
gcc_pass_judge || status=$?
exit $status
)sh";

// A stand-in for scripts/gcc-check.sh: gcc passes every unit, refuses one, or is still at work
// (a compiler of its own running) when the run ends; then it writes its own and the
// compiler's process ids to the file named.
constexpr const char *kGccCheck = R"sh(case $1 in
passes) echo "3 of 3 units compile without a warning" ;;
refuses) echo "src/A.cpp: refused (exit 1)"; echo "2 of 3 units compile without a warning"; exit 1 ;;
works)
    tail -f /dev/null &
    echo "$$ $!" >"$2.new"
    mv "$2.new" "$2"
    wait ;;
esac
)sh";

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Stand-ins for the package and service tools scripts/setup-deps.sh runs, keeping their state
// in files of $TARVIK_STAND_IN_STATE: the packages installed ("installed") and the units
// disabled ("disabled"). The packages of the lab's daemons have a unit of their name. An install
// that finds the file "stop" there is stopped as it ends, as Ctrl+C or a CI time-out stops it.
constexpr const char *kPackageTools[][2] = {
    { "dpkg-query", R"sh(#!/bin/bash
if [ $# -eq 3 ]; then
    grep -qx "$3" "$TARVIK_STAND_IN_STATE/installed" && printf 'install ok installed'
    exit 0
fi
sed 's/$/ install ok installed/' "$TARVIK_STAND_IN_STATE/installed"
)sh" },
    { "dpkg", R"sh(#!/bin/bash
case $2 in
snmpd | samba | avahi-daemon | openssh-server) echo "/lib/systemd/system/$2.service" ;;
*) echo "/usr/share/doc/$2" ;;
esac
)sh" },
    { "apt-get", R"sh(#!/bin/bash
[ "$1" = install ] || exit 0
shift
for p in "$@"; do
    case $p in -*) ;; *) echo "$p" >>"$TARVIK_STAND_IN_STATE/installed" ;; esac
done
if [ -f "$TARVIK_STAND_IN_STATE/stop" ]; then
    rm "$TARVIK_STAND_IN_STATE/stop"
    kill -INT "$PPID"
fi
)sh" },
    { "systemctl", R"sh(#!/bin/bash
case $1 in
is-enabled)
    if grep -qx "$2" "$TARVIK_STAND_IN_STATE/disabled"; then echo disabled; else echo enabled; fi ;;
disable) echo "$3" >>"$TARVIK_STAND_IN_STATE/disabled" ;;
esac
)sh" },
};

// What a stand-in test does (TestRunScripts run with this variable set is the stand-in).
constexpr const char *kStandIn = "TARVIK_STAND_IN";

// A build folder and a checkout of stand-ins, run through the real script that runs the tests
// inside the harness (scripts/test-in-namespace.sh): the checkout's scripts are the real ones,
// its list of allowed skips its own; the build's tests are stand-ins, Qt Test programs that
// pass or skip, registered as tarvik_test registers a test.
class HarnessRun
{
public:
    enum class Fuzzers
    {
        Built,
        BuiltNone,
        NotBuilt
    };

    // A stand-in test: "passes", or "skips" (one data row of one function skips). A test
    // without a record leaves out the XML output tarvik_test gives each test.
    void addTest(const QString &name, bool lab, const QString &does, bool record = true)
    {
        QString command = QStringLiteral("add_test([=[%1]=] \"%2\"")
                              .arg(name, QCoreApplication::applicationFilePath());
        if (record) {
            command += QStringLiteral(" \"-o\" \"-,txt\" \"-o\" \"%1,xml\"")
                           .arg(build(QStringLiteral("test-results/%1.xml").arg(name)));
        }
        m_tests += command
            + QStringLiteral(")\nset_tests_properties([=[%1]=] PROPERTIES ").arg(name)
            + QStringLiteral("ENVIRONMENT \"%1=%2\" LABELS \"%3\")\n")
                  .arg(QLatin1String(kStandIn), does, lab ? QStringLiteral("lab") : QString());
    }

    void allow(const QByteArray &lines) { m_allowed = lines; }

    // Runs the tests as scripts/test.sh runs them: in a private namespace, all of them or
    // those the pattern names. False when the run did not end.
    bool run(Fuzzers fuzzers, const QString &pattern = {})
    {
        if (!m_dir.isValid() || !QDir().mkpath(source(QStringLiteral("tests/fixtures")))
            || !QDir().mkpath(build(QStringLiteral("test-results")))
            || !QFile::link(scriptsDir(), source(QStringLiteral("scripts")))
            || !QFile::link(
                qEnvironmentVariable("TARVIK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/hosts"),
                source(QStringLiteral("tests/fixtures/hosts")))
            || !writeFile(build(QStringLiteral("CTestTestfile.cmake")), m_tests.toUtf8())
            || !writeFile(source(QStringLiteral("tests/allowed-skips")), m_allowed))
            return false;
        if (fuzzers != Fuzzers::NotBuilt) {
            const QString fuzz = m_dir.filePath(QStringLiteral("build-fuzz"));
            if (!QDir().mkpath(fuzz)
                || !writeFile(fuzz + QStringLiteral("/CTestTestfile.cmake"),
                    fuzzers == Fuzzers::Built
                        ? "add_test(fuzz_stand_in \"true\")\n"
                          "set_tests_properties(fuzz_stand_in PROPERTIES LABELS \"fuzz\")\n"
                        : ""))
                return false;
        }
        QProcess process;
        // The run's surroundings are this test's: what the harness around it exported for
        // itself (this group's name, the phase log) is not the inner run's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("TARVIK_")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("TARVIK_JOBS"), QStringLiteral("2"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments { QStringLiteral("--net"), QStringLiteral("--mount"),
            QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("env"),
            QStringLiteral("TARVIK_TEST_HARNESS=1"),
            QStringLiteral("TARVIK_BUILD_DIR=") + m_dir.filePath(QStringLiteral("build")),
            QStringLiteral("TARVIK_SOURCE_DIR=") + m_dir.filePath(QStringLiteral("source")),
            QStringLiteral("bash"), source(QStringLiteral("scripts/test-in-namespace.sh")) };
        if (!pattern.isEmpty())
            arguments << pattern;
        process.start(QStringLiteral("unshare"), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        output = process.readAll();
        status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return true;
    }

    QByteArray output;
    int status = -1;

private:
    QString source(const QString &path) const
    {
        return m_dir.filePath(QStringLiteral("source/") + path);
    }
    QString build(const QString &path) const
    {
        return m_dir.filePath(QStringLiteral("build/") + path);
    }

    QTemporaryDir m_dir;
    QString m_tests;
    QByteArray m_allowed;
};

// Whether a process takes only what every other task leaves idle. A session of its own is a
// scheduling group of its own when automatic groups are on (the default), and nice counts only
// against the group's own tasks: its group must be lowered too ("/autogroup-<n> nice 19"), and
// it must run in the idle class (policy 5, field 41 of its stat line).
bool atLowestPriority(qint64 pid)
{
    QFile autogroup(QStringLiteral("/proc/%1/autogroup").arg(pid));
    if (QFile::exists(QStringLiteral("/proc/self/autogroup"))) {
        if (!autogroup.open(QIODevice::ReadOnly)) {
            qWarning() << "no" << autogroup.fileName();
            return false;
        }
        const QByteArray group = autogroup.readAll().simplified();
        if (!group.endsWith(" nice 19")) {
            qWarning() << pid << "runs in" << group;
            return false;
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The fields after the name, the first of them the third of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.value(41 - 3) != "5") {
        qWarning() << pid << "runs with scheduling policy" << fields.value(41 - 3);
        return false;
    }
    return true;
}

// Gone, or ended and waiting only to be reaped.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) == "Z";
}

} // namespace

// The stand-in test of HarnessRun: the second row of one function skips, as a test that finds
// the harness without what it needs skips.
class StandIn : public QObject
{
    Q_OBJECT

private slots:
    void passes() { }
    void mayskip_data()
    {
        QTest::addColumn<bool>("last");
        QTest::newRow("first") << false;
        QTest::newRow("second") << true;
    }
    void mayskip()
    {
        QFETCH(bool, last);
        if (last && qEnvironmentVariable(kStandIn) == QLatin1String("skips"))
            QSKIP("the stand-in finds no peer");
    }
};

class TestRunScripts : public QObject
{
    Q_OBJECT

private slots:
    void teardownRunsWhateverSignalsFollow_data();
    void teardownRunsWhateverSignalsFollow();
    void gccPassVerdict_data();
    void gccPassVerdict();
    void skipsInsideTheHarness_data();
    void skipsInsideTheHarness();
    void groupsThatRunNothing_data();
    void groupsThatRunNothing();
    void setupDisablesNewServices_data();
    void setupDisablesNewServices();
    void gccCheckNeedsUnits_data();
    void gccCheckNeedsUnits();
};

void TestRunScripts::teardownRunsWhateverSignalsFollow_data()
{
    // Sent to the script's whole process group, as a CI time-out, Ctrl+C or a closed terminal
    // sends it.
    QTest::addColumn<int>("first");
    // Sent to the script alone right after: scripts/test.sh passes every signal it takes on to
    // the namespace script, which the group's signal has reached already.
    QTest::addColumn<int>("second");
    QTest::newRow("time-out") << SIGTERM << SIGTERM;
    QTest::newRow("Ctrl+C") << SIGINT << SIGTERM;
    QTest::newRow("Ctrl+C twice") << SIGINT << SIGINT;
    QTest::newRow("terminal closed") << SIGHUP << SIGTERM;
}

// The second signal lands at any moment of the first one's way out: held at the start of the
// teardown (where it once ended the script before the lab went down), and back to back with
// the first as test.sh sends it, many times over.
void TestRunScripts::teardownRunsWhateverSignalsFollow()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("namespace.sh"));
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kNamespaceScript);
    }
    for (int run = 0; run < 60; ++run) {
        const bool held = run < 5;
        const QString gate = dir.filePath(QStringLiteral("gate%1").arg(run));
        int gateFd = -1;
        if (held) {
            QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
            // Open at both ends here, so the script's read waits for the line, not for a
            // writer, and the line waits for the script.
            gateFd = ::open(QFile::encodeName(gate).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(gateFd >= 0);
        }
        const auto closeGate = qScopeGuard([gateFd] {
            if (gateFd >= 0)
                ::close(gateFd);
        });
        QProcess process;
        process.setChildProcessModifier([] { ::setsid(); });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("bash"), { script, held ? gate : QString() });
        QVERIFY(process.waitForStarted());
        // Its own process group: the signals below go to it alone, never to the test's.
        const pid_t pid = pid_t(process.processId());
        QVERIFY(pid > 0);
        QCOMPARE(nextLine(process), QByteArray("ready\n"));
        QCOMPARE(::getpgid(pid), pid);
        QCOMPARE(::kill(-pid, first), 0);
        if (held) {
            QCOMPARE(nextLine(process), QByteArray("exiting\n"));
            QCOMPARE(::kill(pid, second), 0);
            QTRY_VERIFY(!signalPending(pid, second));
            QCOMPARE(::write(gateFd, "go\n", 3), ssize_t(3));
        } else {
            ::kill(pid, second);
        }
        QVERIFY(ended(process));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // It ends as the signal it took says; back to back, the two may be taken in either
        // order. Either way the teardown ran, once.
        const int status = process.exitCode();
        QVERIFY2(status == 128 + first || (!held && status == 128 + second),
            qPrintable(QString::number(status)));
        QCOMPARE(process.readAllStandardOutput(), "torn down " + QByteArray::number(status) + '\n');
    }
}

void TestRunScripts::gccPassVerdict_data()
{
    QTest::addColumn<bool>("jobControl");
    QTest::addColumn<QString>("gcc"); // what the stand-in for gcc-check.sh does
    QTest::addColumn<QByteArray>("said"); // the verdict's first line
    QTest::addColumn<int>("status");
    const QByteArray passed = "3 of 3 units compile without a warning";
    const QByteArray refused = "gcc refuses what the user's build compiles:";
    const QByteArray stopped = "the gcc pass was stopped before it finished";
    for (const bool jobs : { false, true }) {
        const char *how = jobs ? ", under job control" : "";
        QTest::addRow("passes%s", how) << jobs << "passes" << passed << 0;
        QTest::addRow("refuses%s", how) << jobs << "refuses" << refused << 1;
        QTest::addRow("stopped by the run%s", how) << jobs << "works" << stopped << 2;
    }
}

// The run's verdict on gcc is what gcc said: a refusal fails the run also when the run was
// started under job control, and a pass the run stopped at its end (a signal to the run, a
// CI time-out) is said to be stopped, not to have refused anything, and leaves nothing running.
// While at work, the pass and what it starts run at the lowest priority.
void TestRunScripts::gccPassVerdict()
{
    QFETCH(bool, jobControl);
    QFETCH(QString, gcc);
    QFETCH(QByteArray, said);
    QFETCH(int, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString run = dir.filePath(QStringLiteral("run.sh"));
    const QString check = dir.filePath(QStringLiteral("gcc-check.sh"));
    const QString pids = dir.filePath(QStringLiteral("pids"));
    QVERIFY(writeFile(run, kRunScript));
    QVERIFY(writeFile(check, kGccCheck));

    QProcess process;
    process.setChildProcessModifier([] { ::setsid(); });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("bash"),
        { run, jobControl ? QStringLiteral("jobs") : QStringLiteral("plain"),
            QStringLiteral("bash"), check, gcc, pids });
    QVERIFY(process.waitForStarted());
    const pid_t pid = pid_t(process.processId());
    QVERIFY(pid > 0);
    QCOMPARE(nextLine(process), QByteArray("started\n"));
    QList<qint64> started; // the stand-in and its compiler, once at work
    const auto endLeftovers = qScopeGuard([&started] {
        for (const qint64 pid : started) {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    });
    if (gcc == QLatin1String("works")) {
        QTRY_VERIFY(QFile::exists(pids));
        QFile file(pids);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray &pid : file.readAll().simplified().split(' '))
            started << pid.toLongLong();
        QCOMPARE(started.size(), 2);
        QVERIFY(started[0] > 0 && started[1] > 0);
        for (const qint64 pid : started)
            QVERIFY2(atLowestPriority(pid), qPrintable(QString::number(pid)));
        // The run is stopped while it waits for the pass, as a CI time-out stops it. (A run
        // that has ended already, judging a pass still at work, takes no signal.)
        if (process.state() == QProcess::Running)
            QCOMPARE(::kill(pid, SIGTERM), 0);
    }
    QVERIFY(ended(process));
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    QCOMPARE(lines.value(0), said);
    if (gcc == QLatin1String("refuses"))
        QCOMPARE(lines.value(1), QByteArray("src/A.cpp: refused (exit 1)"));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    for (const qint64 pid : started)
        QTRY_VERIFY2(processGone(pid), qPrintable(QStringLiteral("%1 still runs").arg(pid)));
}

void TestRunScripts::skipsInsideTheHarness_data()
{
    QTest::addColumn<bool>("labTest"); // the one that skips is a lab test
    QTest::addColumn<QByteArray>("allowed"); // tests/allowed-skips
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("said"); // lines the run prints, in this order
    const QByteArray one = "1 test function skipped inside the harness:";
    const QByteArray refused = "  TestSkips::mayskip(second): the stand-in finds no peer "
                               "(NOT ALLOWED inside the harness)";
    QTest::newRow("a test without the lab")
        << false << QByteArray() << 1 << QByteArrayList { one, refused };
    QTest::newRow("a lab test") << true << QByteArray() << 1 << QByteArrayList { one, refused };
    QTest::newRow("allowed") << false
                             << QByteArray("TestSkips::mayskip  no peer of that kind in this lab\n")
                             << 0
                             << QByteArrayList { one,
                                    "  TestSkips::mayskip(second): the stand-in finds no peer "
                                    "(allowed: no peer of that kind in this lab)" };
    // Each allowed skip says why it may skip.
    QTest::newRow("allowed without a reason")
        << false << QByteArray("TestSkips::mayskip\n") << 1
        << QByteArrayList { "allowed-skips:1: not '<test>::<function>  <reason>'" };
}

// Inside the harness everything a test needs is there on purpose: a test function that skips
// there has found the harness broken, and the run fails, but for the few functions the list
// of allowed skips names with a reason. The run says how many skipped and which.
void TestRunScripts::skipsInsideTheHarness()
{
    QFETCH(bool, labTest);
    QFETCH(QByteArray, allowed);
    QFETCH(int, status);
    QFETCH(QByteArrayList, said);
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != QLatin1String("1") || geteuid() != 0)
        QSKIP("runs the harness's own script: only inside scripts/test.sh");
    HarnessRun run;
    run.addTest(QStringLiteral("TestPasses"), !labTest, QStringLiteral("passes"));
    run.addTest(QStringLiteral("TestSkips"), labTest, QStringLiteral("skips"));
    run.allow(allowed);
    QVERIFY(run.run(HarnessRun::Fuzzers::Built));
    qsizetype at = 0;
    for (const QByteArray &line : said) {
        at = run.output.indexOf(line, at);
        QVERIFY2(at >= 0,
            qPrintable(QStringLiteral("no \"%1\" in:\n%2")
                           .arg(QString::fromUtf8(line), QString::fromUtf8(run.output))));
    }
    QVERIFY2(run.status == status, run.output.constData());
}

void TestRunScripts::groupsThatRunNothing_data()
{
    QTest::addColumn<QStringList>("tests"); // "lab" or "plain" for each stand-in, "norecord"
    QTest::addColumn<int>("fuzzers"); // HarnessRun::Fuzzers
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said");
    const int built = int(HarnessRun::Fuzzers::Built);
    const QStringList both { QStringLiteral("plain"), QStringLiteral("lab") };
    // A build made without its tests (TARVIK_TESTS=OFF).
    QTest::newRow("no tests") << QStringList() << built << QString() << 1
                              << QByteArray("holds no tests without the lab");
    QTest::newRow("no lab tests") << QStringList { QStringLiteral("plain") } << built << QString()
                                  << 1 << QByteArray("holds no lab tests");
    // The fuzz build configured, with every fuzzer left out.
    QTest::newRow("no fuzzers") << both << int(HarnessRun::Fuzzers::BuiltNone) << QString() << 8
                                << QByteArray("No tests were found");
    QTest::newRow("no fuzz build") << both << int(HarnessRun::Fuzzers::NotBuilt) << QString() << 1
                                   << QByteArray("no fuzzers were built");
    // A run of the tests a pattern names runs no fuzzers, and may name tests of one group.
    QTest::newRow("a pattern") << both << int(HarnessRun::Fuzzers::NotBuilt)
                               << QStringLiteral("^TestPlain$") << 0
                               << QByteArray("0 test functions skipped inside the harness.");
    // A test whose record is missing may have skipped.
    QTest::newRow("a test without a record") << QStringList {
        QStringLiteral("plain"), QStringLiteral("lab"), QStringLiteral("norecord")
    } << built << QString() << 1 << QByteArray("left no complete record");
}

// Each group of a whole run (the tests without the lab, the lab's, the fuzzers) fails the run
// when it ran nothing: a run that tests nothing has not passed.
void TestRunScripts::groupsThatRunNothing()
{
    QFETCH(QStringList, tests);
    QFETCH(int, fuzzers);
    QFETCH(QString, pattern);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != QLatin1String("1") || geteuid() != 0)
        QSKIP("runs the harness's own script: only inside scripts/test.sh");
    HarnessRun run;
    for (const QString &test : tests) {
        const QString name = QStringLiteral("Test") + test.at(0).toUpper() + test.mid(1);
        run.addTest(name, test == QLatin1String("lab"), QStringLiteral("passes"),
            test != QLatin1String("norecord"));
    }
    QVERIFY(run.run(HarnessRun::Fuzzers(fuzzers), pattern));
    QVERIFY2(run.output.contains(said), run.output.constData());
    QVERIFY2(run.status == status, run.output.constData());
}

void TestRunScripts::setupDisablesNewServices_data()
{
    QTest::addColumn<bool>("stopped"); // the install is stopped as it ends
    QTest::newRow("an install") << false;
    QTest::newRow("an install stopped as it ends") << true;
}

// The services of what an install brought in are disabled, so none comes up on the machine's
// own network at its next start: also when the install was stopped before it disabled them,
// by the next run, which finds nothing missing. A service installed before is left alone.
void TestRunScripts::setupDisablesNewServices()
{
    QFETCH(bool, stopped);
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != QLatin1String("1") || geteuid() != 0)
        QSKIP("covers the system's own folders in a mount namespace: only inside scripts/test.sh");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tools = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(tools));
    for (const auto &[name, text] : kPackageTools) {
        const QString path = tools + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(writeFile(path, text));
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(writeFile(dir.filePath(QStringLiteral("installed")), "openssh-server\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("disabled")), ""));
    if (stopped)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("stop")), ""));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
        tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("TARVIK_STAND_IN_STATE"), dir.path());
    environment.insert(QStringLiteral("TARVIK_SETUP_STATE"), dir.filePath(QStringLiteral("state")));
    // The script's policy-rc.d goes to a /usr/sbin of this run's own.
    const QString setup
        = QStringLiteral("mount --bind \"$0\" /usr/sbin && exec bash \"$1\" --test");
    for (const int expected : { stopped ? 130 : 0, 0 }) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("unshare"),
            { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("bash"), QStringLiteral("-c"), setup, empty,
                scriptsDir() + QStringLiteral("/setup-deps.sh") });
        QVERIFY(process.waitForFinished(180000));
        const QByteArray output = process.readAll();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == expected,
            output.constData());
    }
    QFile file(dir.filePath(QStringLiteral("disabled")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> disabled = file.readAll().split('\n');
    for (const char *unit : { "snmpd.service", "samba.service", "avahi-daemon.service" })
        QVERIFY2(disabled.contains(unit), unit);
    QVERIFY(!disabled.contains("openssh-server.service"));
}

void TestRunScripts::gccCheckNeedsUnits_data()
{
    // The build folder's units: their file names, and whether each one compiles cleanly.
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("clean");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said"); // how the last line printed ends
    const QByteArray none = "compile_commands.json lists none";
    QTest::newRow("no unit") << QStringList() << QStringList() << 1 << none;
    // rcc's output alone, which the check leaves out.
    QTest::newRow("generated resources only")
        << QStringList { ".rcc/qrc_resources.c" } << QStringList { "yes" } << 1 << none;
    const QByteArray checked = " units pass gcc's checks without a warning (syntax and "
                               "semantics only: no code generated, so no optimiser warnings)";
    QTest::newRow("one clean unit")
        << QStringList { "a.c" } << QStringList { "yes" } << 0 << "1 of 1" + checked;
    QTest::newRow("one unit warned about")
        << QStringList { "a.c", "b.c" } << QStringList { "yes", "no" } << 1 << "1 of 2" + checked;
}

// A check that compiled nothing has checked nothing: a build folder configured without the
// program's units (a failed configure, the wrong folder) must not pass as clean.
void TestRunScripts::gccCheckNeedsUnits()
{
    QFETCH(QStringList, units);
    QFETCH(QStringList, clean);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QJsonArray commands;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QString source = dir.filePath(units[i]);
        QVERIFY(QDir().mkpath(QFileInfo(source).path()));
        // An unused variable: a warning under -Wall, refused with warnings as errors.
        QVERIFY(writeFile(source,
            clean[i] == QLatin1String("yes") ? "int f(void) { return 1; }\n"
                                             : "int f(void) { int unused; return 1; }\n"));
        commands.append(QJsonObject {
            { QStringLiteral("directory"), dir.path() },
            { QStringLiteral("command"), QStringLiteral("gcc -Wall -c %1 -o %1.o").arg(units[i]) },
            { QStringLiteral("file"), source },
        });
    }
    QVERIFY(writeFile(
        dir.filePath(QStringLiteral("compile_commands.json")), QJsonDocument(commands).toJson()));

    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CCACHE_DISABLE"), QStringLiteral("1"));
    check.setProcessEnvironment(environment);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("python3"),
        { scriptsDir() + QStringLiteral("/gcc-check.py"), dir.path(), QStringLiteral("2") });
    QVERIFY(check.waitForFinished(60000));
    const QByteArray output = check.readAll();
    QVERIFY2(output.trimmed().endsWith(said), output.constData());
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), status);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kStandIn)) {
        StandIn standIn;
        return QTest::qExec(&standIn, argc, argv);
    }
    TestRunScripts test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestRunScripts.moc"
