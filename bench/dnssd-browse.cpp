// Times a full Bonjour sweep of the lab (every type browsed, every instance resolved) with the
// scanner the network scan uses, from its start until `--expect` services are resolved.
// Run it through bench/dnssd-browse.sh, which puts the reference browser beside it.
#include "LabWaitOptions.h"
#include "platform/dnssd/MdnsQuerier.h"
#include "scan/bonjour/ZQBonjourScanner.h"

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::LabWaitOptions options
        = bench::readLabWaitOptions(app, "dnssd-browse-bench", "services");
    const int expect = options.expect;
    if (expect == 0)
        return 2;
    // Nothing cached from an earlier run in this process: every answer comes off the wire.
    platform::dnssd::MdnsQuerier::shared().flushCache();

    ZQBonjourScanner scanner;
    QElapsedTimer clock;
    QTimer poll;
    int status = 1;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (scanner.numberOfBonjourServicesResolved() >= expect) {
            printf("elapsed %lld\n", clock.elapsed());
            status = 0;
            app.quit();
        } else if (clock.elapsed() > options.timeoutMs) {
            fprintf(
                stderr, "resolved %d of %d\n", scanner.numberOfBonjourServicesResolved(), expect);
            app.quit();
        }
    });
    clock.start();
    scanner.initBonjourScan();
    scanner.startScan();
    poll.start(1);
    app.exec();
    return status;
}
