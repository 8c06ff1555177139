// Runs one whole network scan from the command line and prints what it stored, for the lab's
// end-to-end checks and the scan benchmark. Not a feature of the program.
//
//   scan-driver [--interface <name>] [--timeout <seconds>] [--store <folder>]
//
// The parameters come from the interface (the primary one by default) as the network-scanner
// mode makes them. The scan goes into a store in a temporary folder (or the given one, which
// is kept), is saved, and every stored host is printed as one tab-separated line:
//   host <IP> <MAC> <vendor> <name> <type> <services, comma-separated> <flags>
// followed by "scan <seconds> s, <n> hosts", the floor, and "scan end <epoch seconds>, <n> reverse
// look-ups unanswered" (for the time the program takes to end after it). Exit status 0 after a
// finished scan.
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/env/ZQDeviceInfoAggregator.h"
#include "model/env/ZQSystemOSXNetworkInterface.h"
#include "model/net/ZQNetTools.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/bonjour/ZQBonjourScanner.h"
#include "scan/params/NetworkScanContainer.h"
#include "scan/scanner/NetworkScanner.h"
#include "scan/scanner/NetworkScannerDelegate.h"

#include <algorithm>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using platform::store::ManagedObjectContext;

namespace {

// A scan that never ends is a fault; this bounds the driver, not the scan's own steps.
constexpr int kScanLimitMs = 30 * 60 * 1000;

QString hostFlags(const ZQNetHost *host)
{
    QStringList flags;
    if (host->isGateway())
        flags << QStringLiteral("gateway");
    if (host->isRouter())
        flags << QStringLiteral("router");
    if (host->isOwnDevice())
        flags << QStringLiteral("own");
    if (host->hidden())
        flags << QStringLiteral("hidden");
    return flags.join(QLatin1Char(','));
}

QString field(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

void printHost(const ZQNetHost *host)
{
    QStringList services;
    for (const ZQNetService *service : host->bonjourServices())
        services << service->type() + QLatin1Char('/') + service->name();
    services.sort();
    const ZQMACAddress *mac = host->primaryMACAddress();
    const QStringList columns { QStringLiteral("host"), field(host->primaryIPAddressString()),
        field(host->primaryMACAddressString()), field(mac ? mac->vendor() : QString()),
        field(host->plainName()), QString::number(host->hostType()),
        field(services.join(QLatin1Char(','))), field(hostFlags(host)) };
    std::printf("%s\n", qPrintable(columns.join(QLatin1Char('\t'))));
}

class Driver : public NetworkScannerDelegate
{
public:
    int exitCode = 1;
    QElapsedTimer clock;
    // For the floor: what the scan had to wait for by its own rules.
    int sweptAddresses = 0;
    int repliedAddresses = 0;
    bool waitedForBonjour = false;
    double timeout = 0;

    void watch(NetworkScanner *scanner)
    {
        QObject::connect(
            scanner, &NetworkScanner::scannerStateChanged, scanner, [this, scanner](qint64 state) {
                if (state == qint64(NetworkScanner::State::CheckBonjourResolverState)
                    && scanner->bonjourScanner()) {
                    waitedForBonjour = scanner->bonjourScanner()->numberOfBonjourServicesFound()
                        != scanner->bonjourScanner()->numberOfBonjourServicesResolved();
                }
                if (state == qint64(NetworkScanner::State::ProcessInitialPingAndBonjourData))
                    repliedAddresses = int(scanner->pingResults().size());
            });
    }

    void networkScannerWillScanIPWithIndex(
        NetworkScanner *, qint32, qint32, const QString &) override
    {
        ++sweptAddresses;
    }

    void networkScannerDidCancelScan(NetworkScanner *) override
    {
        std::fprintf(stderr, "scan cancelled\n");
        QCoreApplication::quit();
    }

    void networkScannerDidFinishScan(NetworkScanner *scanner, ZQNetworkScan *scan) override
    {
        const double seconds = double(clock.elapsed()) / 1000.0;
        if (!scan || !scanner->saveScanDataToPersistentStore()) {
            std::fprintf(stderr, "the scan could not be stored\n");
            QCoreApplication::quit();
            return;
        }
        // Read back what the store holds, not what the scanner's context has in memory.
        ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
            scanner->persistentStoreCoordinator());
        QList<ZQNetHost *> hosts;
        for (ZQNetworkScan *stored : reader.fetch<ZQNetworkScan>())
            hosts << stored->hosts();
        std::sort(hosts.begin(), hosts.end(), [](const ZQNetHost *a, const ZQNetHost *b) {
            return ZQNetTools::getIPAsNumber(a->primaryIPAddressString())
                < ZQNetTools::getIPAsNumber(b->primaryIPAddressString());
        });
        for (const ZQNetHost *host : hosts)
            printHost(host);
        std::printf("scan %.3f s, %d hosts\n", seconds, int(hosts.size()));
        const int silent = std::max(0, sweptAddresses - repliedAddresses);
        const double pause = NetworkScanner::kPauseAfterPingMs / 1000.0;
        const double bonjourWait
            = waitedForBonjour ? NetworkScanner::kBonjourResolverWaitMs / 1000.0 : 0.0;
        std::printf("floor %.3f s (%d of %d addresses silent x %.3f s + %.1f s pause + %.1f s "
                    "Bonjour wait)\n",
            silent * timeout + pause + bonjourWait, silent, sweptAddresses, timeout, pause,
            bonjourWait);
        // From here on only the program's own end: the quit time is measured from this line.
        std::printf("scan end %.3f, %d reverse look-ups unanswered\n",
            double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, scanner->pendingDNSLookups());
        std::fflush(stdout);
        exitCode = 0;
        QCoreApplication::quit();
    }
};

std::unique_ptr<ZQSystemOSXNetworkInterface> interfaceNamed(const QString &name)
{
    if (name.isEmpty())
        return ZQDeviceInfoAggregator::primaryNetworkInterface();
    for (auto &candidate : ZQDeviceInfoAggregator::allOSXNetworkInterfaces()) {
        if (candidate->bsdName == name)
            return std::move(candidate);
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("One network scan into a fresh store."));
    parser.addHelpOption();
    const QCommandLineOption interfaceOption(
        QStringLiteral("interface"), QStringLiteral("Interface to scan."), QStringLiteral("name"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
        QStringLiteral("Per-address time-out in seconds."), QStringLiteral("seconds"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
        QStringLiteral("Store folder to keep (default: a temporary one)."),
        QStringLiteral("folder"));
    parser.addOptions({ interfaceOption, timeoutOption, storeOption });
    parser.process(app);

    platform::UserDefaults::standard().registerBundledDefaults();
    const auto interface = interfaceNamed(parser.value(interfaceOption));
    if (!interface) {
        std::fprintf(stderr, "no such interface to scan\n");
        return 2;
    }
    QString rangeError;
    std::shared_ptr<NetworkScanContainer> container
        = NetworkScanContainer::initScanContainerWithOSXInterfaces(interface.get(), &rangeError);
    if (!container) {
        std::fprintf(stderr, "cannot scan %s: %s\n", qPrintable(interface->bsdName),
            qPrintable(rangeError.isEmpty() ? QStringLiteral("no IPv4 range") : rangeError));
        return 2;
    }
    if (parser.isSet(timeoutOption))
        container->setTimeout(parser.value(timeoutOption).toDouble());

    QTemporaryDir temporary;
    const QString folder
        = parser.isSet(storeOption) ? parser.value(storeOption) : temporary.filePath("Tarvik");
    platform::store::StoreStack stack([] { return model::entities::tarvikDataModel(); }, folder);
    auto scanner = NetworkScanner::initWithNetworkAndCoreDataPersistentStore(
        container, stack.persistentStoreCoordinator());
    if (!scanner) {
        std::fprintf(stderr, "the store at %s cannot be opened\n", qPrintable(folder));
        return 1;
    }
    Driver driver;
    driver.timeout = container->timeout();
    driver.watch(scanner.get());
    scanner->setDelegate(&driver);
    std::fprintf(stderr, "scanning %s to %s, %d addresses, %.3f s each\n",
        qPrintable(container->startIP()), qPrintable(container->endIP()), container->maxHostCount(),
        container->timeout());
    driver.clock.start();
    scanner->start();
    QTimer::singleShot(kScanLimitMs, &app, [&] { scanner->cancel(); });
    app.exec();
    scanner.reset();
    return driver.exitCode;
}
