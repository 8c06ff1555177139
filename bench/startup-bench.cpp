// Start-up with a long history: the time from starting the program until its main window has
// painted the rows of the last scan, and the program's peak resident memory, with a store of
// 500 scans of 50 hosts beside the same start with an empty store. Run it through
// bench/startup.sh, which puts it in a private network namespace: the program is started here.
//
//   startup-bench [rounds, default 5]     the driver: fills a home, times both starts
//   startup-bench --fill <scans> <hosts>  (child) fills the store of $XDG_DATA_HOME
//   startup-bench --probe <rows>          (child) the program's own start, reporting on stdout
//                                         once a list of <rows> rows (0: any window) has painted
//
// The store is filled by the program's own scan merger, as real scans fill it: every scan
// knows its network by its gateway and meets the same devices again, so the store holds one
// network and one record per device beside its 500 scans.

#include "app/ProgramStart.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanMerger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;
using platform::store::ManagedObjectContext;

const QString kNet = QStringLiteral("192.168.77.");

// --- filling ------------------------------------------------------------------------------------

QString macOf(int host)
{
    return QStringLiteral("3c:22:fb:00:%1:%2")
        .arg((host >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(host & 0xff, 2, 16, QLatin1Char('0'));
}

int fill(int scans, int hosts)
{
    platform::store::StoreStack stack(model::entities::tarvikDataModel);
    auto coordinator = stack.persistentStoreCoordinator();
    if (!coordinator)
        return 1;
    const QDateTime first = QDateTime::currentDateTime().addDays(-scans);
    const QString ownIP = kNet + QStringLiteral("250");
    QUrl last;
    int rows = 0;
    for (int s = 0; s < scans; ++s) {
        ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, coordinator);
        auto *scan = ctx.insertNewObject<ZQNetworkScan>();
        const QDateTime date = first.addDays(s);
        scan->setScanDate(date);
        scan->setName(date.toString(Qt::ISODate));
        scan->setIncludeSelfToScan(true);
        auto address = [&ctx](const QString &ip) {
            auto *record = ctx.insertNewObject<ZQIPAddress>();
            record->setIp(ip);
            return record;
        };
        scan->setOwnIP(address(ownIP));
        scan->setStartIP(address(kNet + QStringLiteral("1")));
        scan->setEndIP(address(kNet + QStringLiteral("254")));

        NetworkScanMerger merger(&ctx, scan);
        std::shared_ptr<NetworkScanContainer> container = NetworkScanContainer::initScanContainer(
            { { QStringLiteral("StartIP"), kNet + QStringLiteral("1") },
                { QStringLiteral("EndIP"), kNet + QStringLiteral("254") },
                { QStringLiteral("BroadcastAddress"), kNet + QStringLiteral("255") },
                { QStringLiteral("NetworkAddress"), kNet + QStringLiteral("0") } },
            ownIP);
        container->setCheckForInternet(true);
        container->setCheckIfNetworkKnown(true);
        container->setIsPersonalHotspot(false);
        merger.inputs().networkScanContainer = container;
        merger.setEnvironment(
            { { { QStringLiteral("eth0"), ownIP, QStringLiteral("255.255.255.0"), true, false } },
                QStringLiteral("Workstation"), {},
                { { ownIP, QStringLiteral("3c:22:fb:ff:ff:fe") } } });
        // Host 1 is the gateway; a few devices come and go between scans.
        for (int h = 1; h <= hosts; ++h) {
            const int device = (h > hosts - 5) ? h + (s % 4) * 5 : h;
            const QString ip = kNet + QString::number(device);
            merger.inputs().arpTable.insert(ip, ARPEntry { ip, macOf(device) });
            auto reply = std::make_shared<ZQPingScanReplyItem>();
            reply->hostIP = ip;
            reply->rtt = QStringLiteral("1.0");
            merger.inputs().pingResults.insert(ip, reply);
        }
        merger.inputs().gatewayIP = kNet + QStringLiteral("1");
        merger.inputs().hasInternetAccess = true;
        merger.processInitialPingAndBonjourData();
        merger.gatherAdditionalVariousBonjourData();
        merger.scanFinished();
        platform::store::StoreError error;
        if (!ctx.save(&error)) {
            std::fprintf(stderr, "scan %d: %s\n", s, qPrintable(error.description()));
            return 1;
        }
        last = ctx.uriForObject(scan);
        rows = int(ctx.fetch<ZQNetworkOverviewHostDisplayContainer>(
                          platform::store::Key(QStringLiteral("parentNetHost.parentScan")) == scan)
                       .size());
    }
    // The scanner remembers its last scan this way; the start shows it.
    platform::UserDefaults::standard().setValue(QStringLiteral("pLastNetworkScanID"), last);
    platform::UserDefaults::standard().sync();
    std::printf("%d\n", rows);
    return 0;
}

// --- the probe ----------------------------------------------------------------------------------

// Reports once a list of the expected rows (or, for 0, any window) has painted, then ends the
// process at once: what is measured is the way to the first useful picture.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(int rows)
        : m_rows(rows)
    { }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_reported)
            return false;
        auto *widget = qobject_cast<QWidget *>(object);
        bool shown = false;
        if (m_rows == 0) {
            shown = widget && widget->isWindow() && widget->isVisible();
        } else if (widget && widget->parentWidget()) {
            auto *view = qobject_cast<QAbstractItemView *>(widget->parentWidget());
            shown = view && view->viewport() == widget && view->isVisible() && view->model()
                && view->model()->rowCount() == m_rows;
        }
        if (shown) {
            m_reported = true;
            // After this paint has been delivered.
            QTimer::singleShot(0, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    int m_rows;
    bool m_reported = false;
};

// The same start as the program's main().
int probe(int argc, char **argv, int rows)
{
    QApplication app(argc, argv);
    app::nameApplication();
    PaintWatcher watcher(rows);
    app.installEventFilter(&watcher);
    return app::runProgram(app);
}

// --- the driver ---------------------------------------------------------------------------------

struct Run
{
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
    std::string output;
};

// Runs this program again with `args` and the home folder's environment; the time runs from
// the start of the child to the end of its first line of output.
Run runChild(const std::string &self, const std::vector<std::string> &args, const QString &home)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const QByteArray h = home.toLocal8Bit();
        setenv("HOME", h.constData(), 1);
        setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char *> argv { const_cast<char *>(self.c_str()) };
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[256];
    ssize_t n;
    bool firstLine = false;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, std::size_t(n));
        if (!firstLine && run.output.find('\n') != std::string::npos) {
            firstLine = true;
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.peakKiB = usage.ru_maxrss;
    run.ok = firstLine && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int drive(const std::string &self, int rounds)
{
    // The program is started below: never outside a private namespace.
    if (!std::getenv("TARVIK_LAB_PRIVATE") && !std::getenv("TARVIK_TEST_HARNESS")) {
        std::fprintf(stderr, "run bench/startup.sh: the program starts only in the lab\n");
        return 2;
    }
    const int scans = 500, hosts = 50;
    QTemporaryDir emptyHome, fullHome;
    std::printf("filling a store with %d scans of %d hosts ...\n", scans, hosts);
    std::fflush(stdout);
    const auto fillStart = Clock::now();
    const Run filled = runChild(
        self, { "--fill", std::to_string(scans), std::to_string(hosts) }, fullHome.path());
    if (!filled.ok) {
        std::fprintf(stderr, "filling failed: %s\n", filled.output.c_str());
        return 1;
    }
    const int rows = std::atoi(filled.output.c_str());
    const QFileInfo store(fullHome.path() + QStringLiteral("/.local/share/Tarvik/storedata"));
    std::printf("filled in %.1f s: %lld KiB, the last scan shows %d rows\n",
        std::chrono::duration<double>(Clock::now() - fillStart).count(), store.size() / 1024, rows);

    struct Case
    {
        const char *name;
        QString home;
        int rows;
        std::vector<double> seconds;
        std::vector<double> peak;
    };
    std::vector<Case> cases { { "empty store", emptyHome.path(), 0, {}, {} },
        { "500 scans", fullHome.path(), rows, {}, {} } };
    for (int r = 0; r < rounds; ++r) {
        for (Case &c : cases) {
            const Run run = runChild(self, { "--probe", std::to_string(c.rows) }, c.home);
            if (!run.ok) {
                std::fprintf(stderr, "%s: the window did not show its rows\n", c.name);
                return 1;
            }
            c.seconds.push_back(run.seconds);
            c.peak.push_back(double(run.peakKiB) / 1024.0);
        }
    }
    std::printf("start until the last scan's rows have painted, median of %d starts\n", rounds);
    std::printf("%-14s %10s %14s\n", "store", "seconds", "peak RSS MiB");
    for (const Case &c : cases)
        std::printf("%-14s %10.3f %14.1f\n", c.name, median(c.seconds), median(c.peak));
    std::printf("goal with the long history: <= 0.500 s and <= 150 MiB\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0 && argc > 2)
        return probe(argc, argv, std::atoi(argv[2]));
    if (argc > 1 && std::strcmp(argv[1], "--fill") == 0 && argc > 3) {
        QApplication::setOrganizationName(QStringLiteral("Tarvik"));
        QApplication::setApplicationName(QStringLiteral("TarvikX"));
        QCoreApplication app(argc, argv);
        // The merger reports every device it meets; 25,000 of those lines hide the result.
        QLoggingCategory::setFilterRules(
            QStringLiteral("tarvik.*.debug=false\ntarvik.*.info=false"));
        return fill(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = 0;
    QCoreApplication app(argc, argv);
    return drive(self, argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
