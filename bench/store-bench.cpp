// One scan of N hosts (each with an interface, an IP address, a MAC record and a host-list
// row) saved through the object store, then the store reopened and every host fetched back
// with its address, MAC and row name; beside it the same rows written and read with plain
// prepared SQLite statements in one transaction each. Prints the median of each phase and the
// median of the rounds' ratios (store / plain; 1 would be no overhead at all): each round runs
// both sides back to back, so its ratio holds up when the machine's load drifts between rounds.
//
// A last line reads back, with plain statements on the store's own file, the rows the store
// reads to answer the same questions (each host's row and those of its interface, IP address,
// MAC address and host-list row, every column of each): what a store that loads whole rows
// pays before it has made a single object.

#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/SqlQueryBuilder.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreCoordinator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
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
    double rows = 0; // the store's rows read whole with plain statements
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

// Opened as the store opens its file: one thread at a time, so without SQLite's own locks.
sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    return db;
}

// The store's row queries for one entity: every stored column, the row key first.
struct RowQuery
{
    QByteArray sql;
    QStringList columns;
    int column(const QString &name) const
    {
        const int i = int(columns.indexOf(QStringLiteral("t0.") + name));
        if (i < 0)
            qFatal("no column %s", qPrintable(name));
        return i;
    }
};

RowQuery rowQuery(const platform::store::ManagedObjectModel &model, const char *entity,
    const QString &where, const QString &order)
{
    const platform::store::EntityDescription *e = model.entityNamed(QString::fromLatin1(entity));
    if (!e)
        qFatal("no entity %s", entity);
    const QString columns = platform::store::SqlQueryBuilder::columnList(*e, QStringLiteral("t0"));
    return { (QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + e->tableName()
                 + QStringLiteral(" t0 WHERE ") + where + QStringLiteral(" ORDER BY ") + order)
                 .toUtf8(),
        columns.split(QStringLiteral(", ")) };
}

struct Range
{
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    void take(qint64 v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

struct RowQueries
{
    RowQuery hosts, interfaces, ips, macs, hostRows;
    explicit RowQueries(const platform::store::ManagedObjectModel &m)
        : hosts(rowQuery(
            m, "ZQNetHost", QStringLiteral("t0.r_parentScan = ?"), QStringLiteral("t0.pk")))
        , interfaces(
              rowQuery(m, "ZQNetworkInterface", QStringLiteral("t0.r_parentHost BETWEEN ? AND ?"),
                  QStringLiteral("t0.r_parentHost, t0.pk")))
        , ips(rowQuery(
              m, "ZQIPAddress", QStringLiteral("t0.pk BETWEEN ? AND ?"), QStringLiteral("t0.pk")))
        , macs(rowQuery(
              m, "ZQMACAddress", QStringLiteral("t0.pk BETWEEN ? AND ?"), QStringLiteral("t0.pk")))
        , hostRows(rowQuery(m, "ZQNetworkOverviewHostDisplayContainer",
              QStringLiteral("t0.pk BETWEEN ? AND ?"), QStringLiteral("t0.pk")))
    { }
};

// Steps through every row of `q` (bound to `low` and `high`, or to `low` alone), reading each
// column as the store reads it (its kind first, then its value); `each` sees the statement
// after each row. Returns the number of rows.
template<class Each>
int readRows(sqlite3 *db, const RowQuery &q, qint64 low, std::optional<qint64> high,
    qint64 &checksum, Each each)
{
    sqlite3_stmt *s = prepare(db, q.sql.constData());
    sqlite3_bind_int64(s, 1, low);
    if (high)
        sqlite3_bind_int64(s, 2, *high);
    int rows = 0;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            sqlite3_value *v = sqlite3_column_value(s, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_value_int64(v) & 1;
                break;
            case SQLITE_TEXT:
                checksum += sqlite3_value_bytes(v);
                break;
            default:
                break;
            }
        }
        each(s);
    }
    sqlite3_finalize(s);
    return rows;
}

[[gnu::noinline]] qint64 rowsFetch(const RowQueries &q, const QString &path, int hosts)
{
    qint64 checksum = 0;
    sqlite3 *db = openPlain(path);
    sqlite3_stmt *scan = prepare(db, "SELECT pk FROM e_ZQNetworkScan");
    if (sqlite3_step(scan) != SQLITE_ROW)
        qFatal("no scan in the store");
    const qint64 scanRow = sqlite3_column_int64(scan, 0);
    sqlite3_finalize(scan);
    Range hostRange, rowRange, ipRange, macRange;
    const int rowColumn = q.hosts.column(QStringLiteral("r_networkOverViewDisplayContainer"));
    const int ipColumn = q.interfaces.column(QStringLiteral("r_ipAddress"));
    const int macColumn = q.interfaces.column(QStringLiteral("r_macAddress"));
    const int read[] = {
        readRows(db, q.hosts, scanRow, std::nullopt, checksum,
            [&](sqlite3_stmt *s) {
                hostRange.take(sqlite3_column_int64(s, 0));
                rowRange.take(sqlite3_column_int64(s, rowColumn));
            }),
        readRows(db, q.interfaces, hostRange.low, hostRange.high, checksum,
            [&](sqlite3_stmt *s) {
                ipRange.take(sqlite3_column_int64(s, ipColumn));
                macRange.take(sqlite3_column_int64(s, macColumn));
            }),
        readRows(db, q.ips, ipRange.low, ipRange.high, checksum, [](sqlite3_stmt *) {}),
        readRows(db, q.macs, macRange.low, macRange.high, checksum, [](sqlite3_stmt *) {}),
        readRows(db, q.hostRows, rowRange.low, rowRange.high, checksum, [](sqlite3_stmt *) {}),
    };
    sqlite3_close(db);
    for (int n : read)
        if (n != hosts)
            qFatal("the store's rows: %d read where %d were saved", n, hosts);
    return checksum;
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
    auto model = model::entities::tarvikDataModel();
    model->finish();
    const RowQueries queries(*model);
    std::vector<double> storeSave, storeFetch, plainSave, plainFetch, rowsFetched;
    std::vector<double> saveRatio, fetchRatio, totalRatio, rowsRatio;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir dir;
        const QString storePath = dir.filePath(QStringLiteral("store"));
        Times s = runStore(storePath, hosts);
        const Times p = runPlain(dir.filePath(QStringLiteral("plain")), hosts);
        if (s.checksum != p.checksum)
            qFatal("the two sides read different data (%lld vs %lld)", s.checksum, p.checksum);
        const auto start = Clock::now();
        rowsFetch(queries, storePath, hosts);
        s.rows = msSince(start);
        storeSave.push_back(s.save);
        storeFetch.push_back(s.fetch);
        plainSave.push_back(p.save);
        plainFetch.push_back(p.fetch);
        rowsFetched.push_back(s.rows);
        saveRatio.push_back(s.save / p.save);
        fetchRatio.push_back(s.fetch / p.fetch);
        totalRatio.push_back((s.save + s.fetch) / (p.save + p.fetch));
        rowsRatio.push_back(s.rows / p.fetch);
    }
    std::printf("one scan of %d hosts, medians of %d rounds (ratio: of each round's ratios)\n",
        hosts, rounds);
    std::printf("%-24s %10s %10s %8s %6s\n", "phase", "store ms", "plain ms", "ratio", "goal");
    const double ss = median(storeSave), ps = median(plainSave), sf = median(storeFetch),
                 pf = median(plainFetch);
    std::printf("%-24s %10.2f %10.2f %8.2f %6s\n", "save", ss, ps, median(saveRatio), "<= 2");
    std::printf("%-24s %10.2f %10.2f %8.2f %6s\n", "reopen and fetch back", sf, pf,
        median(fetchRatio), "<= 2.5");
    std::printf("%-24s %10.2f %10.2f %8.2f\n", "total", ss + sf, ps + pf, median(totalRatio));
    std::printf(
        "the store's rows read whole with plain SQLite: %.2f ms, %.2f x the plain fetch\n\n",
        median(rowsFetched), median(rowsRatio));
}

} // namespace

// With no host count both sizes of the usual table run: 1,000 and 10,000 hosts.
int main(int argc, char **argv)
{
    // Both sides run on the engine as the program sets it up, whichever opens a file first.
    platform::store::SqliteConnection::configureEngine();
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
