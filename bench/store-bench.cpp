// One scan of N hosts (each with an interface, an IP address, a MAC record and a host-list
// row) saved through the object store, then the store reopened and every host fetched back
// with its address, MAC and row name; beside it the same rows written and read with plain
// prepared SQLite statements in one transaction each. Prints the median of each phase and the
// ratio (store / plain; 1 would be no overhead at all).

#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;
using platform::store::ManagedObjectContext;
using platform::store::StoreCoordinator;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString ipOf(int i)
{
    return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
}

QString macOf(int i)
{
    return QStringLiteral("aa:bb:cc:%1:%2:%3")
        .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(i & 0xff, 2, 16, QLatin1Char('0'));
}

struct Times
{
    double save = 0;
    double fetch = 0;
    qint64 checksum = 0; // so neither side can skip the reading
};

// The timed work of each phase is a function of its own, so that a profile (callgrind's
// inclusive costs) shows each phase apart from the setting up around it.
[[gnu::noinline]] void storeSave(ManagedObjectContext &ctx, int hosts)
{
    auto *scan = ctx.insertNewObject<ZQNetworkScan>();
    scan->setName(QStringLiteral("bench"));
    scan->setScanDate(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < hosts; ++i) {
        auto *host = ctx.insertNewObject<ZQNetHost>();
        host->setPlainName(QStringLiteral("host-%1").arg(i));
        host->setHidden(false);
        host->setParentScan(scan);
        auto *interface = ctx.insertNewObject<ZQNetworkInterface>();
        auto *ip = ctx.insertNewObject<ZQIPAddress>();
        ip->setIp(ipOf(i));
        auto *mac = ctx.insertNewObject<ZQMACAddress>();
        mac->setAddressString(macOf(i));
        mac->setVendor(QStringLiteral("Vendor"));
        interface->setIpAddress(ip);
        interface->setMacAddress(mac);
        interface->setParentHost(host);
        auto *row = ctx.insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
        row->setName(QStringLiteral("host-%1").arg(i));
        row->setHostIP(ipOf(i));
        row->setSortKey(i);
        row->setParentNetHost(host);
    }
    if (!ctx.save())
        qFatal("store save failed");
}

// The store and context are handed out so that their teardown stays outside the timing, as
// the plain side's statements are finalised outside it too.
[[gnu::noinline]] qint64 storeFetch(
    const std::shared_ptr<platform::store::ManagedObjectModel> &model, const QString &path,
    std::shared_ptr<StoreCoordinator> &store, std::unique_ptr<ManagedObjectContext> &ctx)
{
    store = StoreCoordinator::open(model, path);
    ctx = std::make_unique<ManagedObjectContext>(
        ManagedObjectContext::ConcurrencyType::MainQueue, store);
    qint64 checksum = 0;
    ZQNetworkScan *scan = ctx->fetch<ZQNetworkScan>().first();
    for (ZQNetHost *host : scan->hosts()) {
        checksum += host->primaryIPAddressString().size() + host->primaryMACAddressString().size()
            + host->getDisplayName().size();
    }
    return checksum;
}

Times runStore(const QString &path, int hosts)
{
    Times t;
    auto model = model::entities::tarvikDataModel();
    model->finish();
    {
        auto store = StoreCoordinator::open(model, path);
        ManagedObjectContext ctx(ManagedObjectContext::ConcurrencyType::MainQueue, store);
        const auto start = Clock::now();
        storeSave(ctx, hosts);
        t.save = msSince(start);
    }
    std::shared_ptr<StoreCoordinator> store;
    std::unique_ptr<ManagedObjectContext> ctx;
    const auto start = Clock::now();
    t.checksum = storeFetch(model, path, store, ctx);
    t.fetch = msSince(start);
    ctx.reset();
    return t;
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
    return s;
}

void bindText(sqlite3_stmt *s, int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void step(sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        qFatal("step failed");
    sqlite3_reset(s);
}

sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    return db;
}

[[gnu::noinline]] void plainSave(sqlite3 *db, int hosts)
{
    sqlite3_stmt *scan = prepare(db, "INSERT INTO scan (pk, name, date) VALUES (1, ?, ?)");
    sqlite3_stmt *host
        = prepare(db, "INSERT INTO host (pk, name, hidden, scan) VALUES (?, ?, 0, 1)");
    sqlite3_stmt *ip = prepare(db, "INSERT INTO ip (pk, ip) VALUES (?, ?)");
    sqlite3_stmt *mac = prepare(db, "INSERT INTO mac (pk, address, vendor) VALUES (?, ?, ?)");
    sqlite3_stmt *interface = prepare(
        db, "INSERT INTO interface (pk, host, ip, mac) VALUES (?, ?, ?, ?)");
    sqlite3_stmt *row
        = prepare(db, "INSERT INTO row (pk, name, hostIP, sortKey, host) VALUES (?, ?, ?, ?, ?)");
    exec(db, "BEGIN IMMEDIATE");
    bindText(scan, 1, QStringLiteral("bench"));
    sqlite3_bind_int64(scan, 2, QDateTime::currentMSecsSinceEpoch());
    step(scan);
    for (int i = 1; i <= hosts; ++i) {
        sqlite3_bind_int(host, 1, i);
        bindText(host, 2, QStringLiteral("host-%1").arg(i - 1));
        step(host);
        sqlite3_bind_int(ip, 1, i);
        bindText(ip, 2, ipOf(i - 1));
        step(ip);
        sqlite3_bind_int(mac, 1, i);
        bindText(mac, 2, macOf(i - 1));
        bindText(mac, 3, QStringLiteral("Vendor"));
        step(mac);
        for (int c = 1; c <= 4; ++c)
            sqlite3_bind_int(interface, c, i);
        step(interface);
        sqlite3_bind_int(row, 1, i);
        bindText(row, 2, QStringLiteral("host-%1").arg(i - 1));
        bindText(row, 3, ipOf(i - 1));
        sqlite3_bind_int(row, 4, i - 1);
        sqlite3_bind_int(row, 5, i);
        step(row);
    }
    exec(db, "COMMIT");
    for (sqlite3_stmt *s : { scan, host, ip, mac, interface, row })
        sqlite3_finalize(s);
}

[[gnu::noinline]] qint64 plainFetch(const QString &path)
{
    qint64 checksum = 0;
    sqlite3 *db = openPlain(path);
    sqlite3_stmt *q = prepare(db,
        "SELECT ip.ip, mac.address, row.name FROM host JOIN interface ON interface.host = host.pk "
        "JOIN ip ON ip.pk = interface.ip JOIN mac ON mac.pk = interface.mac JOIN row ON row.host = "
        "host.pk "
        "WHERE host.scan = 1 ORDER BY host.pk");
    while (sqlite3_step(q) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c)
            checksum += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, c)))
                            .size();
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return checksum;
}

Times runPlain(const QString &path, int hosts)
{
    Times t;
    {
        sqlite3 *db = openPlain(path);
        exec(db, "CREATE TABLE scan (pk INTEGER PRIMARY KEY, name TEXT, date INTEGER)");
        exec(db,
            "CREATE TABLE host (pk INTEGER PRIMARY KEY, name TEXT, hidden INTEGER, scan INTEGER)");
        exec(db, "CREATE INDEX host_scan ON host (scan)");
        exec(db, "CREATE TABLE ip (pk INTEGER PRIMARY KEY, ip TEXT)");
        exec(db, "CREATE TABLE mac (pk INTEGER PRIMARY KEY, address TEXT, vendor TEXT)");
        exec(db,
            "CREATE TABLE interface (pk INTEGER PRIMARY KEY, host INTEGER, ip INTEGER, mac "
            "INTEGER)");
        exec(db, "CREATE INDEX interface_host ON interface (host)");
        exec(db,
            "CREATE TABLE row (pk INTEGER PRIMARY KEY, name TEXT, hostIP TEXT, sortKey INTEGER, "
            "host INTEGER)");
        exec(db, "CREATE INDEX row_host ON row (host)");
        const auto start = Clock::now();
        plainSave(db, hosts);
        t.save = msSince(start);
        sqlite3_close(db);
    }
    const auto start = Clock::now();
    t.checksum = plainFetch(path);
    t.fetch = msSince(start);
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runSize(int rounds, int hosts)
{
    std::vector<double> storeSave, storeFetch, plainSave, plainFetch;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir dir;
        const Times s = runStore(dir.filePath(QStringLiteral("store")), hosts);
        const Times p = runPlain(dir.filePath(QStringLiteral("plain")), hosts);
        if (s.checksum != p.checksum)
            qFatal("the two sides read different data (%lld vs %lld)", s.checksum, p.checksum);
        storeSave.push_back(s.save);
        storeFetch.push_back(s.fetch);
        plainSave.push_back(p.save);
        plainFetch.push_back(p.fetch);
    }
    std::printf("one scan of %d hosts, median of %d rounds\n", hosts, rounds);
    std::printf("%-24s %10s %10s %8s %6s\n", "phase", "store ms", "plain ms", "ratio", "goal");
    const double ss = median(storeSave), ps = median(plainSave), sf = median(storeFetch),
                 pf = median(plainFetch);
    std::printf("%-24s %10.2f %10.2f %8.2f %6s\n", "save", ss, ps, ss / ps, "<= 2");
    std::printf(
        "%-24s %10.2f %10.2f %8.2f %6s\n", "reopen and fetch back", sf, pf, sf / pf, "<= 2.5");
    std::printf("%-24s %10.2f %10.2f %8.2f\n\n", "total", ss + sf, ps + pf, (ss + sf) / (ps + pf));
}

} // namespace

// With no host count both sizes of the usual table run: 1,000 and 10,000 hosts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (argc > 2) {
        runSize(rounds, std::max(1, atoi(argv[2])));
        return 0;
    }
    runSize(rounds, 1000);
    runSize(std::max(1, rounds / 2), 10000);
    return 0;
}
