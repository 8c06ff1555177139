// Quitting right after a scan of a network whose name server never answers: the reverse
// look-ups the scan gave up on are abandoned, so the program ends at once instead of waiting
// each of them out.
#include "LabNameService.h"
#include "lab/Lab.h"
#include "model/entities/TarvikDataModel.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanner.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <cstdio>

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
// time.
constexpr int kQuitBoundMs = 10000;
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

} // namespace

class TestScanQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void quitRightAfterTheScanAbandonsItsLookUps();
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
    Lab::runIn({},
        { QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("flush"),
            QStringLiteral("nud"), QStringLiteral("permanent"), QStringLiteral("dev"),
            Lab::clientInterface() });
}

void TestScanQuit::quitRightAfterTheScanAbandonsItsLookUps()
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
