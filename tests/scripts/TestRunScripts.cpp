// The scripts that run the tests: however a run ends, what it started is taken down, and what
// it prints about its parts is what happened.
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

} // namespace

class TestRunScripts : public QObject
{
    Q_OBJECT

private slots:
    void teardownRunsWhateverSignalsFollow_data();
    void teardownRunsWhateverSignalsFollow();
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

QTEST_GUILESS_MAIN(TestRunScripts)
#include "TestRunScripts.moc"
