#include "MdnsLabServices.h"
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/RecordQuery.h"
#include "platform/dnssd/ServiceBrowser.h"
#include "platform/dnssd/UnicastDnsQuery.h"

#include <map>

#include <QtTest>

using namespace platform::dnssd;

namespace {

// Everything a full sweep of the local link sees: every type, every instance, resolved.
class Sweep : public QObject
{
public:
    Sweep()
    {
        connect(&m_types, &ServiceBrowser::didFindService, this,
            [this](const ServiceInstance &type, bool) { browseType(type); });
        m_types.searchForServicesOfType(QStringLiteral("_services._dns-sd._udp."), {});
    }

    QSet<QString> types;
    std::map<QString, std::unique_ptr<NetService>> resolved; // <type + "|" + name, service>
    int found = 0;

private:
    void browseType(const ServiceInstance &entry)
    {
        const QString type = entry.name + QLatin1Char('.')
            + entry.type.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
        types.insert(type);
        auto browser = std::make_unique<ServiceBrowser>();
        connect(browser.get(), &ServiceBrowser::didFindService, this,
            [this](const ServiceInstance &instance, bool) { resolve(instance); });
        browser->searchForServicesOfType(type, {});
        m_browsers.push_back(std::move(browser));
    }

    void resolve(const ServiceInstance &instance)
    {
        ++found;
        auto service = std::make_unique<NetService>(instance);
        connect(service.get(), &NetService::didResolveAddress, this, [this](NetService *done) {
            const QString key = done->type() + QLatin1Char('|') + done->name();
            for (auto &pending : m_resolving) {
                if (pending.get() == done)
                    resolved[key] = std::move(pending);
            }
        });
        service->resolveWithTimeout(10.0);
        m_resolving.push_back(std::move(service));
    }

    ServiceBrowser m_types;
    std::vector<std::unique_ptr<ServiceBrowser>> m_browsers;
    std::vector<std::unique_ptr<NetService>> m_resolving;
};

QStringList addressTexts(const QList<QHostAddress> &addresses)
{
    QStringList texts;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            texts.append(address.toString());
    }
    texts.sort();
    return texts;
}

} // namespace

class TestDnssdLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsAndResolvesEveryService();
    void findsWhatTheReferenceBrowserFinds();
    void serviceThatLeavesIsRemoved();
    void flushedSharedRecordIsFoundOnce();
    void resolutionWaitsForTheLaterAddressFamily();
    void resolutionTrustsTheHostsNsecRecord_data();
    void resolutionTrustsTheHostsNsecRecord();
    void reverseLookupOfAvahiHost();
    void unicastQueryGoesToTheLabResolver();

private:
    QList<MdnsLabService> m_expected;
};

void TestDnssdLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    m_expected = mdnsLabServices();
    QVERIFY(m_expected.size() >= 6);
}

void TestDnssdLab::findsAndResolvesEveryService()
{
    Sweep sweep;
    QTRY_VERIFY_WITH_TIMEOUT(sweep.resolved.size() >= size_t(m_expected.size()), 15000);

    QSet<QString> expectedTypes;
    for (const MdnsLabService &want : std::as_const(m_expected)) {
        expectedTypes.insert(want.type);
        const QString key = want.type + QLatin1Char('|') + want.name;
        QVERIFY2(sweep.resolved.count(key), qPrintable(key));
        const NetService &got = *sweep.resolved.at(key);
        const lab::LabHost host = want.host();
        QCOMPARE(got.hostName(), host.name + QStringLiteral(".local."));
        QCOMPARE(got.port(), want.port);
        QCOMPARE(addressTexts(got.addresses()), QStringList { host.ip });
        const TxtRecord txt = NetService::dictionaryFromTXTRecordData(got.txtRecordData());
        QCOMPARE(txt.entries().size(), want.txt.size());
        for (const auto &[key, value] : want.txt)
            QCOMPARE(txt.value(key), std::optional<QByteArray>(value));
    }
    QCOMPARE(sweep.types, expectedTypes);
    QCOMPARE(sweep.resolved.size(), size_t(m_expected.size()));
}

void TestDnssdLab::findsWhatTheReferenceBrowserFinds()
{
    Sweep sweep;
    const lab::LabRun reference = lab::Lab::runIn({},
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_browse.py"),
            QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--expect"),
            QString::number(m_expected.size()) },
        20000);
    QVERIFY2(reference.finished && reference.exitCode == 0, reference.err.constData());
    QSet<QString> theirs;
    for (const QByteArray &line : reference.out.split('\n')) {
        const QList<QByteArray> parts = line.split('|');
        if (parts.size() == 5)
            theirs.insert(QString::fromUtf8(parts[0] + '|' + parts[1] + '|' + parts[3]));
    }
    QCOMPARE(theirs.size(), m_expected.size());
    QTRY_VERIFY_WITH_TIMEOUT(sweep.resolved.size() >= size_t(theirs.size()), 15000);
    QSet<QString> ours;
    for (const auto &[key, service] : sweep.resolved)
        ours.insert(key + QLatin1Char('|') + QString::number(service->port()));
    QCOMPARE(ours, theirs);
}

void TestDnssdLab::serviceThatLeavesIsRemoved()
{
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    const QString type = QStringLiteral("_tarvik-leave._tcp.");
    std::unique_ptr<QProcess> publisher = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_publish.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--host"),
            QStringLiteral("leaver"), QStringLiteral("--lifetime"), QStringLiteral("60"),
            QStringLiteral("--service"), QStringLiteral("_tarvik-leave._tcp|Short Visit|9|") });
    QVERIFY(publisher);
    QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += publisher->readAllStandardOutput()).contains("ready"), 20000);

    ServiceBrowser browser;
    QSignalSpy found(&browser, &ServiceBrowser::didFindService);
    QSignalSpy removed(&browser, &ServiceBrowser::didRemoveService);
    QVERIFY(browser.searchForServicesOfType(type, QStringLiteral("local.")));
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 5000);
    QCOMPARE(found[0][0].value<ServiceInstance>().name, QStringLiteral("Short Visit"));

    // The publisher withdraws its service with goodbye packets when it is told to stop.
    publisher->terminate();
    QVERIFY(publisher->waitForFinished(10000));
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 5000);
    QCOMPARE(removed[0][0].value<ServiceInstance>().name, QStringLiteral("Short Visit"));
    QCOMPARE(removed[0][1].toBool(), false);
}

// Some devices send a service type's PTR records, which are shared, with the cache-flush bit.
// One such claim retires the type's other instances for a second; an instance claimed again
// within that second is still the one that was found, and is not found a second time.
void TestDnssdLab::flushedSharedRecordIsFoundOnce()
{
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    const QString type = QStringLiteral("_tarvik-flush._tcp.");
    std::unique_ptr<QProcess> responder = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_flushed_ptr.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--type"),
            type + QStringLiteral("local.") });
    QVERIFY(responder);
    QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += responder->readAllStandardOutput()).contains("ready"), 10000);

    ServiceBrowser browser;
    QSignalSpy found(&browser, &ServiceBrowser::didFindService);
    QSignalSpy removed(&browser, &ServiceBrowser::didRemoveService);
    QVERIFY(browser.searchForServicesOfType(type, QStringLiteral("local.")));
    const auto names = [](const QSignalSpy &spy) {
        QStringList list;
        for (const QList<QVariant> &call : spy)
            list << call[0].value<ServiceInstance>().name;
        return list;
    };
    responder->write("announce First\n");
    QTRY_COMPARE_WITH_TIMEOUT(names(found), QStringList { QStringLiteral("First") }, 5000);
    // "Last" follows on the same socket: once it is found, every claim before it was read.
    responder->write("wait 1.2\nannounce Second\nwait 0.05\nannounce First\nannounce Last\n");
    QTRY_VERIFY_WITH_TIMEOUT(names(found).contains(QStringLiteral("Last")), 10000);
    QCOMPARE(names(found),
        (QStringList { QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Last") }));

    responder->write("goodbye First\ngoodbye Second\ngoodbye Last\n");
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 3, 10000);
    QStringList gone = names(removed);
    gone.sort();
    QCOMPARE(gone,
        (QStringList { QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("Second") }));
    QCOMPARE(found.size(), 3);
    responder->closeWriteChannel();
    QVERIFY(responder->waitForFinished(10000));
}

void TestDnssdLab::resolutionWaitsForTheLaterAddressFamily()
{
    // A responder that answers the host's IPv6 address at once and its IPv4 address a moment
    // later, in a packet of its own: the resolution reports both.
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    std::unique_ptr<QProcess> responder = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_late_address.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--host"),
            QStringLiteral("latehost"), QStringLiteral("--lifetime"), QStringLiteral("30") });
    QVERIFY(responder);
    QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += responder->readAllStandardOutput()).contains("ready"), 10000);

    NetService service(QStringLiteral("local."), QStringLiteral("_tarvik-late._tcp."),
        QStringLiteral("Late Address"));
    QSignalSpy resolved(&service, &NetService::didResolveAddress);
    QSignalSpy failed(&service, &NetService::didNotResolve);
    service.resolveWithTimeout(10.0);
    QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty() || !failed.isEmpty(), 15000);
    QVERIFY2(failed.isEmpty(),
        failed.isEmpty() ? "" : QTest::toString(failed[0][1].value<NetService::Error>()));
    QCOMPARE(service.hostName(), QStringLiteral("latehost.local."));
    QCOMPARE(service.port(), 9);
    QStringList all;
    for (const QHostAddress &address : service.addresses())
        all.append(address.toString());
    all.sort();
    QCOMPARE(all, (QStringList { host.ip, QStringLiteral("2001:db8::23") }));
}

void TestDnssdLab::resolutionTrustsTheHostsNsecRecord_data()
{
    QTest::addColumn<QString>("nsec"); // how the responder writes it, see the fixture
    QTest::addColumn<bool>("withLaterIpv6");
    QTest::addColumn<QString>("selfAssigned"); // answered first; the real address comes later

    // An NSEC record that says the host has no IPv6 address ends the wait for one: the
    // address the responder announces a moment later comes after the report.
    QTest::newRow("types it has") << QStringLiteral("types") << false << QString();
    QTest::newRow("types it lacks") << QStringLiteral("missing") << false << QString();
    // Without one, the resolution still waits for the other family.
    QTest::newRow("no NSEC") << QStringLiteral("none") << true << QString();
    // A self-assigned address alone is not one a caller can use: the real one is awaited.
    QTest::newRow("self-assigned first")
        << QStringLiteral("types") << false << QStringLiteral("169.254.9.9");
}

void TestDnssdLab::resolutionTrustsTheHostsNsecRecord()
{
    QFETCH(QString, nsec);
    QFETCH(bool, withLaterIpv6);
    QFETCH(QString, selfAssigned);
    // Names of their own per row: nothing is answered from what an earlier row cached.
    const QString suffix = nsec + (selfAssigned.isEmpty() ? QString() : QStringLiteral("-sa"));
    const QString hostName = QStringLiteral("nsechost-") + suffix;
    const QString instance = QStringLiteral("Nsec ") + suffix;
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    QStringList arguments { lab::Lab::scriptsDir()
            + QStringLiteral("/fixtures/mdns_nsec_address.py"),
        QStringLiteral("--address"), host.ip, QStringLiteral("--host"), hostName,
        QStringLiteral("--instance"), instance, QStringLiteral("--nsec"), nsec,
        QStringLiteral("--lifetime"), QStringLiteral("30") };
    if (!selfAssigned.isEmpty())
        arguments << QStringLiteral("--self-assigned") << selfAssigned;
    std::unique_ptr<QProcess> responder = lab::Lab::startIn(
        host.ns, QStringList { QStringLiteral("/usr/bin/python3") } + arguments);
    QVERIFY(responder);
    QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += responder->readAllStandardOutput()).contains("ready"), 10000);

    // As soon as everything the resolution needs is here (we hear what it hears), the
    // responder announces an IPv6 address for the host after all.
    const QString hostFull = hostName + QStringLiteral(".local.");
    const QString instanceFull = instance + QStringLiteral("._tarvik-nsec._tcp.local.");
    RecordQuery srvQuery;
    RecordQuery txtQuery;
    RecordQuery addressQuery;
    bool haveTxt = false;
    bool haveAddress = false;
    bool announced = false;
    auto announceWhenComplete = [&] {
        if (haveTxt && haveAddress && !announced) {
            announced = true;
            responder->write(selfAssigned.isEmpty() ? "aaaa\n" : "a\n");
        }
    };
    connect(&srvQuery, &RecordQuery::answered, this, [&](const DnsRecord &, bool added) {
        if (added && !addressQuery.isRunning())
            addressQuery.start(hostFull, RRType::A);
    });
    connect(&txtQuery, &RecordQuery::answered, this, [&](const DnsRecord &, bool added) {
        haveTxt = haveTxt || added;
        announceWhenComplete();
    });
    connect(&addressQuery, &RecordQuery::answered, this, [&](const DnsRecord &, bool added) {
        haveAddress = haveAddress || added;
        announceWhenComplete();
    });

    NetService service(QStringLiteral("local."), QStringLiteral("_tarvik-nsec._tcp."), instance);
    QSignalSpy resolved(&service, &NetService::didResolveAddress);
    QSignalSpy failed(&service, &NetService::didNotResolve);
    QVERIFY(srvQuery.start(instanceFull, RRType::SRV));
    QVERIFY(txtQuery.start(instanceFull, RRType::TXT));
    service.resolveWithTimeout(10.0);
    QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty() || !failed.isEmpty(), 15000);
    QVERIFY2(failed.isEmpty(),
        failed.isEmpty() ? "" : QTest::toString(failed[0][1].value<NetService::Error>()));
    QVERIFY(announced);
    QCOMPARE(service.hostName(), hostFull);
    QStringList all;
    for (const QHostAddress &address : service.addresses())
        all.append(address.toString());
    all.sort();
    QStringList expected { host.ip };
    if (!selfAssigned.isEmpty())
        expected.append(selfAssigned);
    if (withLaterIpv6)
        expected.append(QStringLiteral("2001:db8::24"));
    expected.sort();
    QCOMPARE(all, expected);
}

void TestDnssdLab::reverseLookupOfAvahiHost()
{
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    QStringList octets = host.ip.split(QLatin1Char('.'));
    std::reverse(octets.begin(), octets.end());
    RecordQuery query;
    QSignalSpy answered(&query, &RecordQuery::answered);
    QVERIFY(query.start(octets.join(QLatin1Char('.')) + QStringLiteral(".in-addr.arpa."),
        RRType::PTR, RRClass::IN, RecordQuery::ForceMulticast));
    QVERIFY(query.isMulticast());
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 5000);
    const DnsRecord record = answered[0][0].value<DnsRecord>();
    QCOMPARE(record.target.toString(), host.name + QStringLiteral(".local."));
    QVERIFY(answered[0][1].toBool());
}

void TestDnssdLab::unicastQueryGoesToTheLabResolver()
{
    // Without forcing multicast, a reverse name is asked of the DNS servers: here the lab
    // router's dnsmasq, which has its own name for every lab machine.
    LabResolverScope resolver;
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    QStringList octets = host.ip.split(QLatin1Char('.'));
    std::reverse(octets.begin(), octets.end());
    RecordQuery query;
    QSignalSpy answered(&query, &RecordQuery::answered);
    QVERIFY(
        query.start(octets.join(QLatin1Char('.')) + QStringLiteral(".in-addr.arpa."), RRType::PTR));
    QVERIFY(!query.isMulticast());
    QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 5000);
    QCOMPARE(answered[0][0].value<DnsRecord>().target.labelText(0), host.name);
}

QTEST_GUILESS_MAIN(TestDnssdLab)
#include "TestDnssdLab.moc"
