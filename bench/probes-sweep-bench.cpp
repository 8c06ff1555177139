// Sweeps one address range with the scan engine's ping sweep and prints the wall time and the
// hosts that answered: probes-sweep-bench <start> <end> <network> <broadcast> <timeout s>.
#include "scan/params/NetworkScanContainer.h"
#include "scan/probes/ZQPingScanner.h"
#include "scan/probes/ZQPingScannerDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

class Finish : public ZQPingScannerDelegate
{
public:
    void zqPingScannerDidFinishJobWithResults(ZQPingScanner *,
                                              const QMap<QString, ZQPingScanner::Item> &results) override
    {
        std::printf("sweep: %.3f s, %d hosts answered\n", m_clock.elapsed() / 1000.0, int(results.size()));
        QCoreApplication::quit();
    }
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <start> <end> <network> <broadcast> <timeout s>\n", argv[0]);
        return 2;
    }
    auto container = std::make_shared<NetworkScanContainer>();
    container->setStartIP(QString::fromLatin1(argv[1]));
    container->setEndIP(QString::fromLatin1(argv[2]));
    container->setNetworkAddress(QString::fromLatin1(argv[3]));
    container->setBroadcastAddress(QString::fromLatin1(argv[4]));
    container->setTimeout(QString::fromLatin1(argv[5]).toDouble());
    auto scanner = ZQPingScanner::initWithNetwork(container);
    if (!scanner)
        return 1;
    Finish finish;
    scanner->setDelegate(&finish);
    finish.m_clock.start();
    scanner->pingSubnet();
    // A sweep ends by itself; this only bounds a broken one.
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    return app.exec();
}
