#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/RecordCache.h"

#include <QtTest>

using namespace platform::dnssd;
using Change = RecordCache::Change;

namespace {
const DnsName kType = DnsName::parse(u"_ipp._tcp.local.");
const DnsName kHost = DnsName::parse(u"printer.local.");

DnsRecord ptr(const char *instance, quint32 ttl)
{
    return DnsRecord::makePtr(kType, kType.prepended(instance), ttl);
}

DnsRecord address(const char *ip, quint32 ttl, bool flush)
{
    DnsRecord record = DnsRecord::makeAddress(kHost, QHostAddress(QString::fromLatin1(ip)), ttl);
    record.cacheFlush = flush;
    return record;
}

QList<Change> changes(const QList<RecordCache::Event> &events)
{
    QList<Change> out;
    for (const RecordCache::Event &event : events)
        out.append(event.change);
    return out;
}
} // namespace

class TestRecordCache : public QObject
{
    Q_OBJECT

private slots:
    void newRecordsAreAddedOnce();
    void goodbyeRemovesAfterOneSecond();
    void recordsExpireWithTheirTtl();
    void cacheFlushRetiresOlderRecordsOfTheSet();
    void retiredRecordAnnouncedAgainIsHeardAgain();
    void newestClaimOfTheSetIsReported_data();
    void newestClaimOfTheSetIsReported();
    void refreshPointsComeAt80To95Percent();
    void knownAnswersNeedHalfTheirLifeLeft();
    void capacityIsBounded();
};

void TestRecordCache::newRecordsAreAddedOnce()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(ptr("a", 120), 1, 0, events);
    cache.insert(ptr("a", 120), 1, 500, events); // a repeat refreshes silently
    cache.insert(ptr("b", 120), 1, 500, events);
    QCOMPARE(changes(events), QList<Change>({ Change::Added, Change::Added }));
    QCOMPARE(cache.lookup(kType, RRType::PTR, 600).size(), 2);
    QCOMPARE(cache.lookup(kType, RRType::ANY, 600).size(), 2);
    QCOMPARE(cache.lookup(kType, RRType::SRV, 600).size(), 0);
}

void TestRecordCache::goodbyeRemovesAfterOneSecond()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(ptr("a", 4500), 1, 0, events);
    cache.insert(ptr("a", 0), 1, 10'000, events);
    cache.insert(ptr("never-seen", 0), 1, 10'000, events);
    QCOMPARE(events.size(), 1);
    QVERIFY(cache.lookup(kType, RRType::PTR, 10'001).isEmpty()); // no longer offered
    events.clear();
    cache.expire(10'999, events);
    QVERIFY(events.isEmpty());
    cache.expire(11'000, events);
    QCOMPARE(changes(events), QList<Change>({ Change::Removed }));
    QCOMPARE(events[0].record.target.labelText(0), QStringLiteral("a"));
    QCOMPARE(cache.size(), 0);
    QCOMPARE(cache.nextDeadline(), -1);
}

void TestRecordCache::recordsExpireWithTheirTtl()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(ptr("a", 10), 1, 0, events);
    cache.insert(ptr("a", 10), 1, 5000, events); // refreshed: lives until 15 s
    events.clear();
    cache.expire(14'999, events);
    QVERIFY(events.isEmpty());
    cache.expire(15'000, events);
    QCOMPARE(changes(events), QList<Change>({ Change::Removed }));
}

void TestRecordCache::cacheFlushRetiresOlderRecordsOfTheSet()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(address("198.51.100.21", 120, true), 1, 0, events);
    // Same packet: both addresses stay.
    cache.insert(address("198.51.100.22", 120, true), 1, 0, events);
    // The host moved: a flushing record five seconds later retires the older ones in 1 s.
    cache.insert(address("198.51.100.30", 120, true), 1, 5000, events);
    QCOMPARE(events.size(), 3);
    events.clear();
    cache.expire(5999, events);
    QVERIFY(events.isEmpty());
    cache.expire(6000, events);
    QCOMPARE(changes(events), QList<Change>({ Change::Removed, Change::Removed }));
    const QList<DnsRecord> left = cache.lookup(kHost, RRType::A, 6000);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].address, QHostAddress(QStringLiteral("198.51.100.30")));
    // A record without the bit joins the set instead.
    events.clear();
    cache.insert(address("198.51.100.31", 120, false), 1, 9000, events);
    cache.expire(20'000, events);
    QCOMPARE(cache.lookup(kHost, RRType::A, 20'000).size(), 2);
}

// A TXT record changed and at once changed back: the first record, retired by the second's
// cache-flush but not yet gone, is the current one again; its listeners hear it anew and it
// stays.
void TestRecordCache::retiredRecordAnnouncedAgainIsHeardAgain()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(address("198.51.100.30", 120, true), 1, 0, events);
    cache.insert(address("198.51.100.40", 120, true), 1, 5000, events); // retires .30 in 1 s
    cache.insert(address("198.51.100.30", 120, true), 1, 5500, events); // .30 back
    QCOMPARE(changes(events), QList<Change>({ Change::Added, Change::Added, Change::Added }));
    QCOMPARE(events.last().record.address, QHostAddress(QStringLiteral("198.51.100.30")));
    events.clear();
    cache.expire(7000, events);
    QVERIFY(events.isEmpty());
    bool kept = false;
    for (const DnsRecord &record : cache.lookup(kHost, RRType::A, 7000))
        kept = kept || record.address == QHostAddress(QStringLiteral("198.51.100.30"));
    QVERIFY(kept);
    // Refreshed as usual from then on: no second report.
    cache.insert(address("198.51.100.30", 120, true), 1, 8000, events);
    QVERIFY(events.isEmpty());
}

// Arrivals of a unique (cache-flush) set: the records listeners are told of, in order. Whatever
// the order, the last one told must be the last one claimed, and records refreshed together
// are told once.
void TestRecordCache::newestClaimOfTheSetIsReported_data()
{
    // "first@ms": the record "first" or "second" arriving with the cache-flush bit at that time.
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QStringList>("told");

    // The first record was refreshed (an answer to a query) just before the change, so the
    // change's cache-flush keeps it; the responder announces each record three times.
    QTest::newRow("changed back, the first kept by the change") << QStringList { "first@0",
        "first@4700", "second@5000", "second@5225", "second@5450", "first@5900", "first@6125",
        "first@6350" } << QStringList { "first", "second", "first" };
    // The change retired the first record; an answer with the second, queued by the responder
    // before the change back, arrives after the first's announcement.
    QTest::newRow("changed back, a late answer with the second between") << QStringList { "first@0",
        "second@5000", "second@5225", "second@5450", "first@5700", "second@5800", "first@5925",
        "first@6150" } << QStringList { "first", "second", "first", "second", "first" };
    QTest::newRow("both refreshed together") << QStringList { "first@0", "second@0", "first@10000",
        "second@10000", "second@20000", "first@20000" }
                                             << QStringList { "first", "second" };
}

void TestRecordCache::newestClaimOfTheSetIsReported()
{
    QFETCH(QStringList, arrivals);
    QFETCH(QStringList, told);
    const DnsName instance = kType.prepended("station");
    RecordCache cache;
    QList<RecordCache::Event> events;
    for (const QString &arrival : std::as_const(arrivals)) {
        const QStringList parts = arrival.split(u'@');
        DnsRecord record = DnsRecord::makeTxt(instance, parts[0].toLatin1(), 4500);
        record.cacheFlush = true;
        cache.insert(record, 1, parts[1].toLongLong(), events);
    }
    QStringList added;
    for (const RecordCache::Event &event : std::as_const(events)) {
        if (event.change == Change::Added)
            added.append(QString::fromLatin1(event.record.rdata));
    }
    QCOMPARE(added, told);
}

void TestRecordCache::refreshPointsComeAt80To95Percent()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(ptr("a", 100), 1, 0, events);
    QCOMPARE(cache.nextDeadline(), 80'000);
    QVERIFY(cache.takeDueRefreshes(79'999).isEmpty());
    QCOMPARE(cache.takeDueRefreshes(80'000).size(), 1);
    QVERIFY(cache.takeDueRefreshes(80'001).isEmpty());
    QCOMPARE(cache.nextDeadline(), 85'000);
    // A timer that fires late asks once, not once per missed point.
    QCOMPARE(cache.takeDueRefreshes(96'000).size(), 1);
    QCOMPARE(cache.nextDeadline(), 100'000);
    // An answer starts the points over.
    cache.insert(ptr("a", 100), 1, 97'000, events);
    QCOMPARE(cache.nextDeadline(), 177'000);
}

void TestRecordCache::knownAnswersNeedHalfTheirLifeLeft()
{
    RecordCache cache;
    QList<RecordCache::Event> events;
    cache.insert(ptr("a", 100), 1, 0, events);
    QCOMPARE(cache.knownAnswers(kType, RRType::PTR, 49'000).size(), 1);
    QCOMPARE(cache.knownAnswers(kType, RRType::PTR, 49'000)[0].ttl, 51u);
    QVERIFY(cache.knownAnswers(kType, RRType::PTR, 50'000).isEmpty());
}

void TestRecordCache::capacityIsBounded()
{
    RecordCache cache(3);
    QList<RecordCache::Event> events;
    cache.insert(ptr("long", 4500), 1, 0, events);
    cache.insert(ptr("short", 10), 1, 0, events);
    cache.insert(ptr("mid", 120), 1, 0, events);
    cache.insert(ptr("new", 120), 1, 0, events);
    QCOMPARE(cache.size(), 3);
    QCOMPARE(events.last().change, Change::Removed);
    QCOMPARE(events.last().record.target.labelText(0), QStringLiteral("short"));
}

QTEST_GUILESS_MAIN(TestRecordCache)
#include "TestRecordCache.moc"
