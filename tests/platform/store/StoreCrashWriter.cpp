// Saves scans into a store one after another and reports each committed save on stdout, until
// it is killed (or a bounded count is reached). TestStoreCrash kills it mid-stream.
#include "StoreTestModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <cstdio>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes two arguments: the store path and the number of hosts per scan. Missing arguments exit
    // with code 2, and a store that fails to open exits with 1.
    if (argc < 3)
        return 2;
    using namespace platform::store;
    StoreError error;
    auto store
        = StoreCoordinator::open(makeStoreTestModel(), QString::fromLocal8Bit(argv[1]), &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    // atoi gives 0 for non-numeric text, which produces scans with no hosts.
    const int hostsPerScan = std::atoi(argv[2]);
    ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, store);
    for (int i = 0; i < 20000; ++i) {
        auto *scan = ctx.insertNewObject<Scan>();
        scan->setName(QStringLiteral("scan-%1").arg(i));
        scan->setValue("sortKey", i);
        for (int h = 0; h < hostsPerScan; ++h) {
            ManagedObject *host = ctx.insertNewObject("Host");
            host->setValue("number", h);
            host->setToOne("scan", scan);
            ManagedObject *address = ctx.insertNewObject("Address");
            address->setValue("ip", QStringLiteral("10.%1.%2.1").arg(i % 250).arg(h));
            address->setToOne("host", host);
        }
        // Each scan, with its hosts and addresses, is saved as one unit. "saved i" is printed and
        // flushed only after the save returns. A reader that kills the process can therefore treat
        // every printed index as committed.
        if (!ctx.save(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error.description()));
            return 1;
        }
        ctx.reset();
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
