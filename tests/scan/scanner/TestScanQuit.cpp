// Quitting right after a scan of a network whose name server never answers: the reverse
// look-ups the scan gave up on are abandoned, so the program ends at once instead of waiting
// each of them out. The same for the program itself, which also ends without work running on
// after its application object is gone.
#include "LabNameService.h"
#include "lab/Lab.h"
#include "model/entities/TarvikDataModel.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanner.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <csignal>
#include <cstdio>
#include <sqlite3.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using lab::Lab;

namespace {

// Set in the environment of the program the test starts: the range it scans before it quits.
constexpr const char *kScanThenQuit = "TARVIK_SCAN_THEN_QUIT";
// Devices the kernel knows without the lab having them: each is a reverse look-up.
constexpr int kKnownDevices = 150;
constexpr int kFirstKnownDevice = 100;
// How long the end of the program may take. It took minutes: the look-ups' time-outs, eight at a
// time. One look-up left waiting at the resolver's settings here costs 10 s.
constexpr int kQuitBoundMs = 3000;
constexpr int kScanPatienceMs = 120000;

class FinishThenQuit : public NetworkScannerDelegate
{
public:
    int exitCode = 1;
    void networkScannerDidCancelScan(NetworkScanner *) override { QCoreApplication::quit(); }
    void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *) override
    {
        std::printf("finished with %d look-ups unanswered\n", scanner->pendingDNSLookups());
        std::fflush(stdout);
        exitCode = 0;
        QCoreApplication::quit();
    }
};

// The program the test starts: one scan of "network broadcast first last", then its end, as
// when the window closes after a scan.
int scanThenQuit(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList range = qEnvironmentVariable(kScanThenQuit).split(QLatin1Char(' '));
    if (range.size() != 4)
        return 2;
    auto container = std::make_shared<NetworkScanContainer>();
    container->setNetworkAddress(range[0]);
    container->setBroadcastAddress(range[1]);
    container->setStartIP(range[2]);
    container->setEndIP(range[3]);
    container->setTimeout(0.01);
    container->setCheckForInternet(false);
    QTemporaryDir dir;
    platform::store::StoreStack stack(
        [] { return model::entities::tarvikDataModel(); }, dir.filePath("Tarvik"));
    auto scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
        container, stack.persistentStoreCoordinator());
    FinishThenQuit delegate;
    scanner->setDelegate(&delegate);
    scanner->start();
    app.exec();
    scanner.reset();
    return delegate.exitCode;
}

// The scans stored in a store file; -1 while it cannot be read.
int storedScans(const QString &storePath)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(
            QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM e_ZQNetworkScan", -1, &s, nullptr)
                == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

class TestScanQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitRightAfterTheScanAbandonsItsLookUps();
    void programQuitsRightAfterItsFirstScan();

private:
    // Devices the kernel knows without the lab having them, so that the scan's reverse look-ups
    // wait on the silent name server.
    void addKnownDevices();
    void removeKnownDevices();
};

void TestScanQuit::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    QString error;
    QVERIFY2(Lab::useVariant(QStringLiteral("dns-drop"), &error), qPrintable(error));
    // The resolver as a machine has it without options: 5 s, twice, for every look-up.
    QVERIFY(setLabResolverConf("timeout:5 attempts:2"));
}

void TestScanQuit::cleanupTestCase()
{
    setLabResolverConf();
    removeKnownDevices();
}

void TestScanQuit::removeKnownDevices()
{
    Lab::runIn({},
        { QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("flush"),
            QStringLiteral("nud"), QStringLiteral("permanent"), QStringLiteral("dev"),
            Lab::clientInterface() });
}

void TestScanQuit::addKnownDevices()
{
    const QString prefix = Lab::networkAddress().section(QLatin1Char('.'), 0, 2);
    QTemporaryFile batch;
    QVERIFY(batch.open());
    for (int i = 0; i < kKnownDevices; ++i) {
        batch.write(QStringLiteral("neigh replace %1.%2 lladdr 02:00:5e:10:00:%3 dev %4 nud "
                                   "permanent\n")
                        .arg(prefix)
                        .arg(kFirstKnownDevice + i)
                        .arg(i, 2, 16, QLatin1Char('0'))
                        .arg(Lab::clientInterface())
                        .toLatin1());
    }
    batch.close();
    const lab::LabRun added
        = Lab::runIn({}, { QStringLiteral("ip"), QStringLiteral("-batch"), batch.fileName() });
    QVERIFY2(added.exitCode == 0, added.err.constData());
}

void TestScanQuit::quitRightAfterTheScanAbandonsItsLookUps()
{
    addKnownDevices();
    const QString prefix = Lab::networkAddress().section(QLatin1Char('.'), 0, 2);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kScanThenQuit),
        QStringList { Lab::networkAddress(), Lab::broadcastAddress(), prefix + QStringLiteral(".1"),
            prefix + QStringLiteral(".254") }
            .join(QLatin1Char(' ')));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray output;
    connect(&program, &QProcess::readyReadStandardOutput, this,
        [&] { output += program.readAllStandardOutput(); });
    program.start(QCoreApplication::applicationFilePath());
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        output.contains("finished") || program.state() == QProcess::NotRunning, kScanPatienceMs);
    const auto match = QRegularExpression(QStringLiteral("finished with (\\d+) look-ups"))
                           .match(QString::fromLatin1(output));
    QVERIFY2(match.hasMatch(), output.constData());
    // The scan ended with most of its look-ups still waiting on the silent name server.
    QVERIFY2(match.captured(1).toInt() > kKnownDevices / 2, output.constData());

    // The end may already have been seen with the last output (waitForFinished() would then
    // say false), so wait on the state.
    QTRY_VERIFY2_WITH_TIMEOUT(program.state() == QProcess::NotRunning,
        "the program was still waiting for the look-ups its scan gave up on", kQuitBoundMs);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The program as a new user starts it: with an empty home it scans the network at once. Asked
// to end right after that scan is stored, it is gone within the bound, and says nothing of work
// that ran on after its application object had gone (actions enabled, signals connected).
void TestScanQuit::programQuitsRightAfterItsFirstScan()
{
    // The lab's own machines only: a short scan.
    removeKnownDevices();
    // With a search domain, as a network's DHCP server gives one, a name that is not found
    // is asked again under it: a look-up of the internet check's page then waits 20 s, longer
    // than the scan.
    QVERIFY(
        setLabResolverConf("timeout:5 attempts:2\nsearch " + Lab::value("LAB_DOMAIN").toLatin1()));
    const QString binary
        = qEnvironmentVariable("TARVIK_BUILD_DIR") + QStringLiteral("/src/app/tarvikx");
    QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(".config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(".local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(".cache"));
    const QString store = home.filePath(".local/share/Tarvik/storedata");

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(binary, {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        storedScans(store) > 0 || program.state() == QProcess::NotRunning, kScanPatienceMs);
    QCOMPARE(program.state(), QProcess::Running);

    // As at a logout: the program keeps what is unsaved and quits as the Quit command does.
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(program.state() == QProcess::NotRunning,
        "the program was still running after its windows had closed", kQuitBoundMs);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    for (const QString &late :
        { QStringLiteral("Initialize Q"), QStringLiteral("invalid nullptr parameter") })
        QVERIFY2(!said.contains(late), qPrintable(said));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kScanThenQuit))
        return scanThenQuit(argc, argv);
    // Before Qt starts any thread.
    useLabNameServiceInThisProcess();
    QCoreApplication app(argc, argv);
    TestScanQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestScanQuit.moc"
