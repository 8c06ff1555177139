/*
 * Runs APBSNatUtilInterface against the natutil executable in standInFolder(), which is placed
 * first on PATH, and checks its results, how each kind of failed run ends, the exact argument
 * list, the inherited descriptors, cancelling and display escaping. Environment variables steer
 * that executable: TARVIK_NATUTIL_MODE picks its behaviour, TARVIK_NATUTIL_ARGS names the file
 * where it writes its arguments as JSON, and TARVIK_NATUTIL_FDS names the file where it lists its
 * open descriptors. Each test starts a run with updateData() and waits, with the event loop
 * turning, until updateInProgress() is false.
 */
#include "InheritableDescriptors.h"
#include "basestation/APBSRepresentation.h"

#include <QtTest>

namespace {

QString standInFolder()
{
    return qEnvironmentVariable("TARVIK_SOURCE_DIR")
        + QStringLiteral("/scripts/lab/fixtures/natutil");
}

// Counts each delegate callback and keeps the last results, so a test can check that a run ended
// in exactly one of the two.
class Recorder : public APBSNatUtilInterfaceDelegate
{
public:
    int results = 0;
    int failures = 0;
    APBSNatUtilResults last;
    void apbsNatUtilInterfaceDidGetResults(
        APBSNatUtilInterface *, const APBSNatUtilResults &r) override
    {
        ++results;
        last = r;
    }
    void apbsNatUtilInterfaceDidFailToUpdate(APBSNatUtilInterface *) override { ++failures; }
};

} // namespace

// The port-mapping tool through a stand-in on PATH: its results, every way a run can fail,
// and the station's name reaching it as one argument whatever it holds.
class TestAPBSNatUtilInterface : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // PATH as found at start; cleanupTestCase restores it, and the failure test uses it to rebuild
    // the prefixed PATH after the row that empties it.
    QByteArray m_path;

    void setMode(const char *mode) { qputenv("TARVIK_NATUTIL_MODE", mode); }
    QStringList recordedArguments()
    {
        QFile f(m_dir.filePath("args.json"));
        // A run that never wrote the file yields an empty list, which fails the comparison rather
        // than crashing the test.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).toVariant().toStringList();
    }

private slots:
    void initTestCase()
    {
        // Checked once up front, so a missing or non-executable fixture fails here and not in
        // every test.
        QVERIFY(QFileInfo(standInFolder() + "/natutil").isExecutable());
        m_path = qgetenv("PATH");
        // Prepended so this natutil is found before any other; ':' is the POSIX PATH separator.
        qputenv("PATH", QFile::encodeName(standInFolder()) + ':' + m_path);
        qputenv("TARVIK_NATUTIL_ARGS", QFile::encodeName(m_dir.filePath("args.json")));
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }

    void validOutputFillsTheRepresentation()
    {
        setMode("valid");
        APBSRepresentation apbs(QString(), QString(), QStringLiteral("Station"));
        APBSNatUtilInterface *tool = apbs.natUtilInterface();
        tool->updateData();
        // The run is asynchronous: it is already in progress when updateData() returns.
        QVERIFY(tool->updateInProgress());
        tool->updateData(); // ignored while running
        QTRY_VERIFY_WITH_TIMEOUT(!tool->updateInProgress(), 20000);
        QVERIFY(apbs.wanInterfaceStatus());
        QCOMPARE(apbs.wanInterfaceStatus()->ipAddress.toString(), QStringLiteral("203.0.113.1"));
        QCOMPARE(apbs.wanInterfaceStatus()->connectionType.toString(), QStringLiteral("Ethernet"));
        QCOMPARE(
            apbs.wanInterfaceStatus()->dnsServer.toStringList(), QStringList { "198.51.100.1" });
        QVERIFY(apbs.lanInterfaceStatus()->dhcpConfigurable);
        QVERIFY(!apbs.lanInterfaceStatus()->dhcpForwarding);
        QCOMPARE(apbs.lanInterfaceStatus()->netmask.toString(), QStringLiteral("255.255.255.0"));
        QCOMPARE(apbs.usbFlags()->toLongLong(), 5);
        const auto forwardings = *apbs.staticPortForwardings();
        QCOMPARE(forwardings.size(), 2);
        QCOMPARE(forwardings.at(0).ipAddress, QStringLiteral("198.51.100.24"));
        QCOMPARE(forwardings.at(0).tcpPublicPorts, QStringLiteral("8080"));
        QVERIFY(!forwardings.at(1).entryEnabled);
        QVERIFY(forwardings.at(1).ipAddress.isEmpty());
    }

    // Every failure takes the failure path, changes nothing, and leaves the tool ready.
    void aFailedRunChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("failure"); // what the user is told
        const QString unreadable = "The port-mapping tool's answer could not be read.";
        QTest::newRow("garbage") << QByteArray("garbage") << unreadable;
        QTest::newRow("wrong types") << QByteArray("wrongtypes") << unreadable;
        QTest::newRow("too much") << QByteArray(
            "toomuch") << "The port-mapping tool's answer was too long; its run was stopped.";
        QTest::newRow("hangs") << QByteArray("hang")
                               << "The port-mapping tool did not answer in time; its run was "
                                  "stopped.";
        QTest::newRow("exit status") << QByteArray("fail") << "The port-mapping tool failed.";
        QTest::newRow("not on PATH")
            << QByteArray("missing") << "The port-mapping tool could not be started.";
    }
    void aFailedRunChangesNothing()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, failure);
        APBSNatUtilInterface tool;
        Recorder recorder;
        tool.setDelegate(&recorder);
        tool.setBaseStationName(QStringLiteral("Station"));
        // Long enough for the stand-in (a Python script) to start on a busy machine; only the
        // row whose stand-in hangs waits it out.
        tool.setTimeoutMs(10000);
        setMode(mode.constData());
        // PATH then holds only the empty temporary folder, so no natutil can be found and starting
        // the run fails.
        if (mode == "missing")
            qputenv("PATH", QFile::encodeName(m_dir.path()));
        tool.updateData();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.updateInProgress(), 20000);
        // Restored before any comparison, because a failing QCOMPARE returns from the test and
        // would otherwise leave PATH on the empty folder for the rows that follow.
        qputenv("PATH", QFile::encodeName(standInFolder()) + ':' + m_path);
        QCOMPARE(recorder.failures, 1);
        QCOMPARE(recorder.results, 0);
        QCOMPARE(tool.lastFailure(), failure);

        // The same object runs again, which shows a failure leaves it able to start; lastFailure()
        // is cleared as soon as the new run starts, not when it ends.
        setMode("valid");
        tool.updateData();
        QVERIFY(tool.lastFailure().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!tool.updateInProgress(), 20000);
        QCOMPARE(recorder.results, 1);
        QVERIFY(tool.lastFailure().isEmpty());
        QCOMPARE(recorder.last.portForwardings.size(), 2);
    }

    void theNameIsOneArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain, no password") << "Station"
                                            << "";
        QTest::newRow("shell text") << "Bob's \"Station\"; rm -rf ~ $(reboot) `id`\nnext line"
                                    << "";
        QTest::newRow("with password") << "Station & Co"
                                       << "pa ss;word";
    }
    void theNameIsOneArgument()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        setMode("valid");
        APBSNatUtilInterface tool;
        tool.setBaseStationName(name);
        tool.setBaseStationPassword(password);
        tool.updateData();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.updateInProgress(), 20000);
        // Expected order: -x, then -n with the name, then -a with the password only when one is
        // set, then -s and -m. The name must arrive as one element however many quotes, separators
        // or newlines it holds.
        QStringList expected { "-x", "-n", name };
        if (!password.isEmpty())
            expected << "-a" << password;
        expected << "-s"
                 << "-m";
        QCOMPARE(recordedArguments(), expected);
    }

    // The tool holds standard input, output and error, and nothing else this program holds
    // (its store, its sockets, a pipe it was handed).
    void toolGetsOnlyStandardDescriptors()
    {
        InheritableDescriptors held;
        // The run happens while held is in place; the tool must still list only descriptors 0, 1
        // and 2.
        QVERIFY(held.isValid());
        const QString listed = m_dir.filePath(QStringLiteral("fds.json"));
        qputenv("TARVIK_NATUTIL_FDS", QFile::encodeName(listed));
        // Unset on every way out of the test, a failed check included, so later runs write no
        // descriptor list.
        const auto forget = qScopeGuard([] { qunsetenv("TARVIK_NATUTIL_FDS"); });
        setMode("valid");
        APBSNatUtilInterface tool;
        Recorder recorder;
        tool.setDelegate(&recorder);
        tool.updateData();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.updateInProgress(), 20000);
        QCOMPARE(recorder.results, 1);
        QFile file(listed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).toVariant().toList(),
            QVariantList({ 0, 1, 2 }));
    }

    void resultsAreDroppedAfterCancel()
    {
        setMode("valid");
        APBSNatUtilInterface tool;
        Recorder recorder;
        tool.setDelegate(&recorder);
        tool.updateData();
        // Cancelled straight after starting: once the run is over, neither callback may have
        // arrived.
        tool.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.updateInProgress(), 20000);
        QCOMPARE(recorder.results + recorder.failures, 0);
    }

    void escapingForDisplay()
    {
        // Space, backslash, dollar sign and both parentheses each get a backslash put in front;
        // every other character is left as it is.
        QCOMPARE(APBSNatUtilInterface::escapeString(QStringLiteral("a b\\c$(d)")),
            QStringLiteral("a\\ b\\\\c\\$\\(d\\)"));
    }
};

// Runs the tests with a QCoreApplication and no GUI; its event loop turns during the QTRY waits.
QTEST_GUILESS_MAIN(TestAPBSNatUtilInterface)
#include "TestAPBSNatUtilInterface.moc"
