// CPU time of the base-station poll: the model and its state engine polling the lab's emulated
// station (model 114 on the router) once a second, for whole rounds of twelve cycles, with 2,
// 20, 80 and 90 Wi-Fi clients; beside it the CPU time net-snmp's snmpget and snmpbulkwalk
// spend on the same requests of one round (one process per request, as the engine sends one
// request per message), with the ratio. 90 clients make a Wi-Fi table of 1080 objects: the
// walk stops at its limit of 1000 and the table is dropped whole, so no client is listed.
// It sends SNMP, so it runs only in the lab: bench/basestation-poll.sh.
//
//   basestation-poll-bench [rounds of twelve cycles per client count, default 2]

#include "basestation/APBSRepresentation.h"
#include "lab/Lab.h"

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

namespace {

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString community()
{
    return lab::Lab::value(QStringLiteral("GW_SNMP_COMMUNITY"));
}

class Station : public APBSRepresentationDelegate
{
public:
    bool analysed = false;
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override
    {
        return lab::Lab::gatewayIp();
    }
    QString communityStringForAPBSRepresentation(APBSRepresentation *) override
    {
        return community();
    }
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override
    {
        return !analysed;
    }
    void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) override
    {
        analysed = true;
    }
};

bool setClients(int clients)
{
    QSaveFile f(lab::Lab::stateDir() + QStringLiteral("/peers/station-snmpd/station.json"));
    QJsonObject switches { { QStringLiteral("wifi_clients"), clients } };
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(switches).toJson()) >= 0
        && f.commit();
}

// Runs the event loop until done() holds or the time-out (milliseconds) passes.
template<typename Done> bool runUntil(Done done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(10);
    if (!done())
        loop.exec();
    return done();
}

struct EngineResult
{
    double cpuPerCycle = 0;
    int cycles = 0;
    qsizetype clientsListed = 0;
    bool ok = false;
};

// Polls for `cycles` cycles once the engine is monitoring (the analysis is done).
EngineResult pollEngine(int cycles)
{
    EngineResult result;
    Station station;
    APBSRepresentation apbs(QString(), QString(), QStringLiteral("Station"));
    APBSClientNaming naming;
    naming.vendorForMAC = [](const QString &) { return QString(); };
    apbs.setClientNaming(naming);
    apbs.setDelegate(&station);
    // Polling alone: no DNS-SD capability checks.
    apbs.setStateEngineSetUp([](APBSStateEngine *engine) {
        engine->setCheckerFactory([](const QString &, const QString &, const QString &) {
            return std::unique_ptr<BonjourServiceChecker>();
        });
    });
    apbs.setSyAp(114);
    if (!apbs.start())
        return result;
    APBSStateEngine *engine = apbs.stateEngine();
    if (!runUntil([&] { return engine->stateEngineMode() >= APBSStateEngine::Monitoring; }, 20000))
        return result;
    int seen = 0;
    QObject::connect(engine, &APBSStateEngine::didUpdateState, [&] { ++seen; });
    const double cpu0 = processCpuSeconds();
    result.ok = runUntil([&] { return seen >= cycles; }, (cycles + 10) * 1000);
    result.cpuPerCycle = (processCpuSeconds() - cpu0) / double(seen ? seen : 1);
    result.cycles = seen;
    result.clientsListed = apbs.wifiStatus()->connectedClients().size();
    apbs.stop();
    return result;
}

// The requests of one round of twelve cycles of the model-114 station (interfaces 1-5 have a
// role, 6 has none): throughput of the five role interfaces in cycles 1-10 and 12, the
// interface table in cycle 11, the Wi-Fi client count and table in cycles 4, 8 and 12.
QList<QStringList> roundRequests()
{
    const QString sysUpTime = QStringLiteral("1.3.6.1.2.1.1.3.0");
    auto column
        = [](int c, int i) { return QStringLiteral("1.3.6.1.2.1.2.2.1.%1.%2").arg(c).arg(i); };
    auto get = [](QStringList oids) {
        oids.prepend(QStringLiteral("snmpget"));
        return oids;
    };
    QList<QStringList> round;
    for (int cycle = 1; cycle <= 12; ++cycle) {
        if (cycle != 11) {
            for (int i = 1; i <= 5; ++i)
                round << get({ column(2, i), sysUpTime, column(10, i), column(16, i) });
        } else {
            round << get({ QStringLiteral("1.3.6.1.2.1.2.1.0") });
            for (int i = 1; i <= 6; ++i) {
                round << get({ sysUpTime, column(1, i), column(2, i), column(3, i), column(6, i),
                    column(7, i), column(10, i), column(16, i) });
            }
        }
        if (cycle % 4 == 0) {
            round << get({ QStringLiteral("1.3.6.1.4.1.63.501.3.2.1.0") });
            round << QStringList { QStringLiteral("snmpbulkwalk"),
                QStringLiteral("1.3.6.1.4.1.63.501.3.2.2") };
        }
    }
    return round;
}

// CPU seconds the peer tools spend on `rounds` rounds; -1 when one of them failed.
double pollPeers(int rounds)
{
    const QList<QStringList> round = roundRequests();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIBS"), QString());
    const double cpu0 = childrenCpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const QStringList &request : round) {
            QProcess tool;
            tool.setProcessEnvironment(env);
            tool.setStandardOutputFile(QProcess::nullDevice());
            QStringList arguments { QStringLiteral("-v2c"), QStringLiteral("-c"), community(),
                QStringLiteral("-On"), QStringLiteral("-t"), QStringLiteral("2"),
                lab::Lab::gatewayIp() };
            arguments << request.mid(1);
            tool.start(request.first(), arguments);
            if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
                return -1;
        }
    }
    return childrenCpuSeconds() - cpu0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString unavailable = lab::Lab::unavailableReason();
    if (!unavailable.isEmpty()) {
        std::fprintf(stderr, "%s (run bench/basestation-poll.sh)\n", qPrintable(unavailable));
        return 2;
    }
    QString error;
    if (!lab::Lab::ensureUp(&error)) {
        std::fprintf(stderr, "lab: %s\n", qPrintable(error));
        return 2;
    }
    const int rounds = argc > 1 ? qMax(1, std::atoi(argv[1])) : 2;
    const int cycles = 12 * rounds;
    std::printf(
        "base-station poll against the lab's station (model 114), %d cycles per count\n", cycles);
    std::printf("clients  engine CPU/cycle  per client  peers CPU/cycle  engine/peers  listed\n");
    int status = 0;
    QMap<int, double> perCycle;
    for (const int clients : { 2, 20, 80, 90 }) {
        if (!setClients(clients)) {
            std::fprintf(stderr, "cannot switch the station\n");
            return 1;
        }
        const EngineResult engine = pollEngine(cycles);
        const double peers = pollPeers(rounds);
        if (!engine.ok || peers < 0) {
            std::fprintf(
                stderr, "%d clients: %s failed\n", clients, engine.ok ? "peers" : "engine");
            status = 1;
            continue;
        }
        const double peersPerCycle = peers / double(cycles);
        perCycle.insert(clients, engine.cpuPerCycle);
        std::printf("%7d  %13.3f ms  %7.4f ms  %12.3f ms  %12.3f  %6lld%s\n", clients,
            engine.cpuPerCycle * 1000, engine.cpuPerCycle * 1000 / clients, peersPerCycle * 1000,
            engine.cpuPerCycle / peersPerCycle, static_cast<long long>(engine.clientsListed),
            clients * 12 > 1000 ? "  (table over 1000 objects: cut and dropped)" : "");
        // Over the walk limit the table must be dropped whole, below it every client listed.
        const qsizetype expected = clients * 12 > 1000 ? 0 : clients;
        if (engine.clientsListed != expected) {
            std::fprintf(stderr, "%d clients: %lld listed, %lld expected\n", clients,
                static_cast<long long>(engine.clientsListed), static_cast<long long>(expected));
            status = 1;
        }
    }
    if (perCycle.contains(2) && perCycle.contains(80)) {
        // What one more client costs: the fixed part of a cycle left out.
        std::printf("engine CPU per added client: %.4f ms per cycle (2 to 80 clients)\n",
            (perCycle.value(80) - perCycle.value(2)) * 1000 / 78);
    }
    setClients(2);
    return status;
}
