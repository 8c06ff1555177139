// Work left unfinished when the program ends: a user starts it, quits (or the process is
// killed), and starts the program again on the same home. The second start must show the work
// stopped and offer it again, and the store must hold it stopped, never "in progress" with
// nothing behind it.
//
// Each start is a child process (this binary started again with the row and the stage in its
// environment) that runs as main() does and ends through the program's own end, or is killed;
// it writes what its window offers as "result: key=value" lines, which the parent reads.
#include "app/ChildProgram.h"
#include "app/ProgramStart.h"
#include "lab/Lab.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "model/keychain/MemoryKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/details/HostDetailsPortsViewController.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQSegmentedButton.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace childprogram;
using platform::store::ManagedObjectContext;

using Results = QMap<QString, QString>; // what a start showed, by name

namespace {

// "<work>/<end>/<stage>" in a child's environment.
constexpr const char *kChildVariable = "TARVIK_UNFINISHED";
constexpr int kChildPatienceMs = 90000;
// A port scan counted this far is well under way: every port of the host is dropped, so each
// one waits out the time-out.
constexpr int kPortsBeforeTheEnd = 20;
// An nftables table of the test's own in the port-scan host, dropping every TCP packet: the
// scan then stays in progress for minutes.
const QString kDropTable = QStringLiteral("tarvik_unfinished");

// ----- the child: the program, driven as a user drives it -----

void result(const char *key, const QVariant &value)
{
    std::fprintf(stderr, "result: %s=%s\n", key, qPrintable(value.toString()));
    std::fflush(stderr);
}

ScanInteractionController *scannerShowingAScan(const QString &step)
{
    waitOrGiveUp(step, QStringLiteral("first window"),
        [] { return firstWindow() && firstWindow()->isVisible(); });
    ScanInteractionController *mode = firstWindow()->scanInteractionController();
    if (!QTest::qWaitFor(
            [mode] { return !mode->isInScanMode() && mode->currentScan(); }, kPatienceMs)) {
        ManagedObjectContext *context = TarvikX_AppDelegate::instance()->managedObjectContext();
        giveUp(step,
            QStringLiteral("no scan shown (scanning: %1, scans stored: %2)")
                .arg(mode->isInScanMode())
                .arg(context ? context->fetch<ZQNetworkScan>().size() : -1));
    }
    return mode;
}

ZQNetHost *portsHost(ScanInteractionController *mode)
{
    ZQNetworkScan *scan = mode->currentScan();
    const QString ip = lab::Lab::hostWithRole(QStringLiteral("ports")).ip;
    for (ZQNetHost *host : scan ? scan->hosts() : QList<ZQNetHost *>()) {
        const ZQNetworkOverviewHostDisplayContainer *row = host->networkOverViewDisplayContainer();
        if (row && row->hostIP() == ip)
            return host;
    }
    return nullptr;
}

// The port-scan host clicked in the list and its Ports tab chosen.
HostDetailsPortsViewController *portsTab(const QString &step, ScanInteractionController *mode)
{
    clickPortsHost(step, mode);
    HostDetailViewController *details = mode->hostDetailViewController();
    QAbstractButton *ports = details->servicesAndPortsSegmentedControl()->button(1);
    if (!ports)
        giveUp(step, QStringLiteral("ports segment"));
    QTest::mouseClick(ports, Qt::LeftButton);
    HostDetailsPortsViewController *view
        = details->scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    waitOrGiveUp(step, QStringLiteral("ports view"), [&] { return view->isVisible(); });
    return view;
}

void pressCtrlQ(const QString &step)
{
    QWidget *window
        = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : firstWindow();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        giveUp(step, QStringLiteral("active window"));
    QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(keyboard, Qt::Key_Q, Qt::ControlModifier);
    if (!TarvikX_AppDelegate::instance()->isQuitting())
        giveUp(step, QStringLiteral("quit after Ctrl+Q"));
}

// File > Save, so that the store holds the work as it stands, then the process is killed.
[[noreturn]] void saveAndKill(const QString &step)
{
    auto *save = firstWindow()->findChild<QAction *>(QStringLiteral("saveMenuItem"));
    if (!save)
        giveUp(step, QStringLiteral("Save menu item"));
    save->trigger();
    if (TarvikX_AppDelegate::instance()->managedObjectContext()->hasChanges())
        giveUp(step, QStringLiteral("save"));
    ::kill(::getpid(), SIGKILL);
    ::_exit(kStepFailed);
}

void end(const QString &step, const QString &how)
{
    if (how == QLatin1String("kill"))
        saveAndKill(step);
    pressCtrlQ(step);
}

void startPortScan(const QString &step, const QString &how)
{
    ScanInteractionController *mode = scannerShowingAScan(step);
    // Every TCP packet to the host is dropped from now on.
    const QString ns = lab::Lab::hostWithRole(QStringLiteral("ports")).ns;
    for (const QString &command : { QStringLiteral("add table inet %1"),
             QStringLiteral("add chain inet %1 input { type filter hook input priority 0 ; }"),
             QStringLiteral("add rule inet %1 input meta l4proto tcp drop") }) {
        const lab::LabRun drop
            = lab::Lab::runIn(ns, { QStringLiteral("nft"), command.arg(kDropTable) });
        if (!drop.finished || drop.exitCode != 0)
            giveUp(step, QStringLiteral("drop rule: ") + QString::fromLocal8Bit(drop.err));
    }
    HostDetailsPortsViewController *view = portsTab(step, mode);
    ZQWarningViewController *banner = view->warningViewController();
    waitOrGiveUp(step, QStringLiteral("\"Scan for open ports\""),
        [&] { return banner->actionButton()->isVisible(); });
    QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
    ZQNetHost *host = portsHost(mode);
    waitOrGiveUp(step, QStringLiteral("ports scanned"), [&] {
        return host && host->portScan() && host->portScan()->isScanning()
            && host->portScan()->numberOfScannedPorts() >= kPortsBeforeTheEnd;
    });
    end(step, how);
}

void portScanAgain(const QString &step)
{
    ScanInteractionController *mode = scannerShowingAScan(step);
    ZQNetHost *host = portsHost(mode);
    ZQPortScan *record = host ? host->portScan() : nullptr;
    if (!record)
        giveUp(step, QStringLiteral("port scan record"));
    HostDetailsPortsViewController *view = portsTab(step, mode);
    HostDetailsPortsViewHeaderCell *header = view->headerCell();
    result("header", header->mainTextField->text());
    result("button", header->rescanButton->text());
    result("progress", header->progressIndicator->isVisible());
    result("scanning", record->isScanning());
    result("finished", record->isFinished());
    result("unsaved", TarvikX_AppDelegate::instance()->managedObjectContext()->hasChanges());
    // Rescan starts the host's scan again, and Stop stops it.
    QTest::mouseClick(view->headerCell()->rescanButton, Qt::LeftButton);
    const bool started = QTest::qWaitFor(
        [&] { return record->isScanning() && view->headerCell()->rescanButton->text() == "Stop"; },
        kPatienceMs);
    result("rescan", started);
    if (started) {
        QTest::mouseClick(view->headerCell()->rescanButton, Qt::LeftButton);
        result("stop", QTest::qWaitFor([&] { return !record->isScanning(); }, kPatienceMs));
    }
    pressCtrlQ(step);
}

void startNetworkScan(const QString &step, const QString &how)
{
    ScanInteractionController *mode = scannerShowingAScan(step);
    // The settings the first scan wrote reach their file at the next turn of the event loop,
    // long before a user could start the next scan.
    waitOrGiveUp(step, QStringLiteral("last scan in the settings file"), [] {
        return QSettings(platform::UserDefaults::standard().filePath(), QSettings::IniFormat)
            .contains(QStringLiteral("pLastNetworkScanID"));
    });
    auto *button = firstWindow()->findChild<QAbstractButton *>(QStringLiteral("scanButton"));
    if (!button)
        giveUp(step, QStringLiteral("Scan item"));
    QTest::mouseClick(button, Qt::LeftButton);
    waitOrGiveUp(step, QStringLiteral("scan running"), [mode] { return mode->isInScanMode(); });
    end(step, how);
}

void networkScanAgain(const QString &step)
{
    ScanInteractionController *mode = scannerShowingAScan(step);
    result("scanning", mode->isInScanMode());
    result("scans",
        int(TarvikX_AppDelegate::instance()
                ->managedObjectContext()
                ->fetch<ZQNetworkScan>()
                .size()));
    pressCtrlQ(step);
}

void run(const QString &work, const QString &how, const QString &stage)
{
    const QString step = work + u'/' + how + u'/' + stage;
    if (work == QLatin1String("port scan"))
        stage == QLatin1String("first") ? startPortScan(step, how) : portScanAgain(step);
    else
        stage == QLatin1String("first") ? startNetworkScan(step, how) : networkScanAgain(step);
}

int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    app::nameApplication();
    ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    const QStringList parts = qEnvironmentVariable(kChildVariable).split(u'/');
    auto &defaults = platform::UserDefaults::standard();
    // The ports of Preferences > Port Scan: Well Known and Private, over 17000.
    defaults.setValue(QStringLiteral("kCommonPortsChosen"), false);
    defaults.setValue(QStringLiteral("kWellKnownPortsChosen"), true);
    defaults.setValue(QStringLiteral("kPrivatePortsChosen"), true);
    return app::runProgram(app, [parts] { run(parts.value(0), parts.value(1), parts.value(2)); });
}

// ----- the parent -----

struct Child
{
    bool ended = false;
    bool crashed = false;
    int status = -1;
    QString said;
    Results results;
};

Child runChildOn(const QTemporaryDir &home, const QString &what)
{
    QProcessEnvironment environment = newUserEnvironment(home);
    environment.insert(QString::fromLatin1(kChildVariable), what);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationFilePath(), {});
    Child child;
    if (!program.waitForStarted())
        return child;
    child.ended = program.waitForFinished(kChildPatienceMs);
    if (!child.ended) {
        program.kill();
        program.waitForFinished();
    }
    child.crashed = program.exitStatus() != QProcess::NormalExit;
    child.status = program.exitCode();
    child.said = QString::fromLocal8Bit(program.readAllStandardError());
    static const QRegularExpression line(
        QStringLiteral("^result: (\\w+)=(.*)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(child.said); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        child.results.insert(m.captured(1), m.captured(2));
    }
    return child;
}

QString failureLines(const Child &child)
{
    QStringList kept;
    for (const QString &l : child.said.split(u'\n')) {
        if (l.startsWith(QLatin1String("child:")) || l.contains(QLatin1String("Sanitizer"))
            || l.contains(QLatin1String("runtime error")))
            kept << l;
    }
    return kept.join(u'\n');
}

// The port scans the store of `home` holds, as "scanning/finished" pairs.
QStringList storedPortScans(const QTemporaryDir &home)
{
    platform::store::StoreError error;
    auto model = model::entities::tarvikDataModel();
    model->finish();
    auto store = platform::store::StoreCoordinator::open(
        model, home.filePath(".local/share/Tarvik/storedata"), &error);
    if (!store)
        return { QStringLiteral("no store: ") + error.description() };
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    QStringList scans;
    for (const ZQPortScan *record : reader.fetch<ZQPortScan>())
        scans << QStringLiteral("scanning %1, finished %2")
                     .arg(int(record->isScanning()))
                     .arg(int(record->isFinished()));
    return scans;
}

} // namespace

class TestUnfinishedWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void startedAgainShowsItStopped_data();
    void startedAgainShowsItStopped();
};

void TestUnfinishedWork::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    QString error;
    QVERIFY2(lab::Lab::ensureUp(&error), qPrintable(error));
}

void TestUnfinishedWork::cleanup()
{
    lab::Lab::runIn(lab::Lab::hostWithRole(QStringLiteral("ports")).ns,
        { QStringLiteral("nft"), QStringLiteral("delete table inet ") + kDropTable });
}

void TestUnfinishedWork::startedAgainShowsItStopped_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("end");
    // What the store holds between the two starts.
    QTest::addColumn<QStringList>("storedAtTheEnd");
    // What the second start shows and stores before anything is done in it.
    QTest::addColumn<Results>("shownAgain");

    const Results portsStopped { { "header", "Open Ports" }, { "button", "Rescan" },
        { "progress", "false" }, { "scanning", "false" }, { "finished", "true" },
        { "unsaved", "false" }, { "rescan", "true" }, { "stop", "true" } };
    QTest::newRow("port scan, Ctrl+Q")
        << "port scan"
        << "quit" << QStringList { "scanning 0, finished 1" } << portsStopped;
    // Killed, the process ends as the store last saw it; the next start sets it right.
    QTest::newRow("port scan, kill -9")
        << "port scan"
        << "kill" << QStringList { "scanning 1, finished 0" } << portsStopped;
    // A network scan is stored only once it is complete: the first one stays, alone.
    const Results scanStopped { { "scanning", "false" }, { "scans", "1" } };
    QTest::newRow("network scan, Ctrl+Q") << "network scan"
                                          << "quit" << QStringList() << scanStopped;
    QTest::newRow("network scan, kill -9") << "network scan"
                                           << "kill" << QStringList() << scanStopped;
}

void TestUnfinishedWork::startedAgainShowsItStopped()
{
    QFETCH(QString, work);
    QFETCH(QString, end);
    QFETCH(QStringList, storedAtTheEnd);
    QFETCH(Results, shownAgain);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    const Child first = runChildOn(home, work + u'/' + end + QStringLiteral("/first"));
    QVERIFY2(first.ended, "the first start had not ended in time");
    QVERIFY2(first.status != kStepFailed || first.crashed, qPrintable(failureLines(first)));
    QVERIFY2(!sanitizerReport().match(first.said).hasMatch(), qPrintable(failureLines(first)));
    if (end == QLatin1String("kill"))
        QVERIFY2(first.crashed, "the first start was not killed");
    else
        QVERIFY2(!first.crashed && first.status == 0, qPrintable(failureLines(first)));
    QCOMPARE(storedPortScans(home), storedAtTheEnd);

    const Child again = runChildOn(home, work + u'/' + end + QStringLiteral("/again"));
    QVERIFY2(again.ended, "the second start had not ended in time");
    QVERIFY2(!again.crashed && again.status != kStepFailed, qPrintable(failureLines(again)));
    QVERIFY2(!sanitizerReport().match(again.said).hasMatch(), qPrintable(failureLines(again)));
    QCOMPARE(again.results, shownAgain);
    QCOMPARE(again.status, 0);
    QVERIFY(!storedPortScans(home).join(u'\n').contains(QLatin1String("scanning 1")));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestUnfinishedWork test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestUnfinishedWork.moc"
