// Times the Bonjour browser's model over the lab: from the start until every service type and
// every instance of them is listed ("listed"), and until each of those instances is resolved
// by a details model of its own ("resolved"). `--expect` is the number of instances.
// Run it through bench/bonjour-browser.sh, which puts avahi-browse beside it.
#include "LabWaitOptions.h"
#include "bonjour/BonjourColumns.h"
#include "bonjour/BonjourServiceDetails.h"
#include "platform/dnssd/MdnsQuerier.h"

#include <cstdio>
#include <map>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

using namespace bonjour;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::LabWaitOptions options
        = bench::readLabWaitOptions(app, "bonjour-browser-bench", "instances");
    const int expect = options.expect;
    if (expect == 0)
        return 2;
    platform::dnssd::MdnsQuerier::shared().flushCache();

    BonjourServiceColumn types;
    std::map<QString, std::unique_ptr<BonjourInstanceColumn>> instances; // per type
    std::map<QString, std::unique_ptr<BonjourServiceDetails>> details; // per type + name
    QElapsedTimer clock;
    qint64 listed = -1;
    int status = 1;

    auto countResolved = [&] {
        int n = 0;
        for (const auto &[key, d] : details)
            n += d->rows().isEmpty() ? 0 : 1;
        return n;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Every type gets its instance column, every instance its details, as a user would
        // reach them by selecting each row.
        for (const auto &row : types.servicesModel()->rowsList()) {
            auto &column = instances[typeToBrowse(row)];
            if (!column) {
                column = std::make_unique<BonjourInstanceColumn>();
                column->setBonjourDomain(QStringLiteral("local."));
                column->setServiceToWatch(row);
            }
        }
        int found = 0;
        for (const auto &[type, column] : instances) {
            for (const auto &instance : column->instancesModel()->rowsList()) {
                ++found;
                auto &d = details[instance.type + QLatin1Char('|') + instance.name];
                if (!d) {
                    d = std::make_unique<BonjourServiceDetails>();
                    d->setServiceToWatch(instance);
                }
            }
        }
        if (listed < 0 && found >= expect)
            listed = clock.elapsed();
        if (listed >= 0 && countResolved() >= expect) {
            printf("listed %lld\nresolved %lld\n", listed, clock.elapsed());
            status = 0;
            app.quit();
        } else if (clock.elapsed() > options.timeoutMs) {
            fprintf(stderr, "listed %d, resolved %d of %d\n", found, countResolved(), expect);
            app.quit();
        }
    });
    clock.start();
    types.setBonjourDomain(QStringLiteral("local."));
    poll.start(1);
    app.exec();
    return status;
}
