#include "platform/dnssd/MdnsLabServices.h"
#include "scan/bonjour/ZQmDNS.h"
#include "scan/bonjour/ZQmDNSDelegate.h"

#include <QtTest>

namespace {

struct Answer
{
    QString name;
    QString ip;
    bool viaMulticast;
};

// Records every answer; deletes the lookup on the first one when asked to, as the network
// scanner does.
class Recorder : public ZQmDNSDelegate
{
public:
    void zqmDNSFoundNameForIPViaMulticastDNS(
        ZQmDNS *lookup, const QString &name, const QString &ip, bool viaMulticastDNS) override
    {
        answers.append({ name, ip, viaMulticastDNS });
        if (deleteOnAnswer)
            delete lookup;
    }
    QList<Answer> answers;
    bool deleteOnAnswer = false;
};

} // namespace

class TestZQmDNS : public QObject
{
    Q_OBJECT

private slots:
    void lookupString_data();
    void lookupString();
    void findsTheAvahiHostOverMulticast();
    void survivesDeletionInsideItsCallback();
    void withoutMulticastAsksTheDnsServer();
    void answersForOtherNamesAreIgnored();
};

void TestZQmDNS::lookupString_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("name");
    QTest::newRow("address") << "192.168.1.20"
                             << "20.1.168.192.in-addr.arpa.";
    QTest::newRow("empty") << ""
                           << "in-addr.arpa.";
}

void TestZQmDNS::lookupString()
{
    QFETCH(QString, ip);
    QFETCH(QString, name);
    QCOMPARE(ZQmDNS::makeMDNSLookupString(ip), name);
}

void TestZQmDNS::findsTheAvahiHostOverMulticast()
{
    TARVIK_REQUIRE_LAB();
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    Recorder recorder;
    ZQmDNS lookup;
    lookup.setDelegate(&recorder);
    lookup.mDNSReverseLookup(host.ip, true);
    QVERIFY(lookup.useMulticast());
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.answers.isEmpty(), 5000);
    QCOMPARE(recorder.answers[0].name, host.name);
    QCOMPARE(recorder.answers[0].ip, host.ip);
    QCOMPARE(recorder.answers[0].viaMulticast, true);
}

void TestZQmDNS::survivesDeletionInsideItsCallback()
{
    TARVIK_REQUIRE_LAB();
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    Recorder recorder;
    recorder.deleteOnAnswer = true;
    QPointer<ZQmDNS> lookup = new ZQmDNS;
    lookup->setDelegate(&recorder);
    lookup->mDNSReverseLookup(host.ip, true);
    QTRY_VERIFY_WITH_TIMEOUT(lookup.isNull(), 5000);
    // Another lookup of the same address still works with the answer now cached.
    Recorder second;
    ZQmDNS again;
    again.setDelegate(&second);
    again.mDNSReverseLookup(host.ip, true);
    QTRY_COMPARE_WITH_TIMEOUT(second.answers.size(), 1, 5000);
    QCOMPARE(recorder.answers.size(), 1);
}

void TestZQmDNS::withoutMulticastAsksTheDnsServer()
{
    TARVIK_REQUIRE_LAB();
    // The lab router's dnsmasq knows every lab machine under the lab domain.
    LabResolverScope resolver;
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("netbios"));
    Recorder recorder;
    ZQmDNS lookup;
    lookup.setDelegate(&recorder);
    lookup.mDNSReverseLookup(host.ip, false);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.answers.isEmpty(), 5000);
    QCOMPARE(recorder.answers[0].name, host.name);
    QCOMPARE(recorder.answers[0].ip, host.ip);
    QCOMPARE(recorder.answers[0].viaMulticast, false);
}

void TestZQmDNS::answersForOtherNamesAreIgnored()
{
    TARVIK_REQUIRE_LAB();
    // A responder that answers every reverse query with the record of another address
    // first and the right one after it, in the same packet: once the right one is reported,
    // the wrong one has been seen too.
    const lab::LabHost host = lab::Lab::hostWithRole(QStringLiteral("zeroconf"));
    std::unique_ptr<QProcess> liar = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_wrong_answer.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--lifetime"),
            QStringLiteral("30") });
    QVERIFY(liar);
    QByteArray output; // QTRY evaluates its condition once more at the end: keep what was read
    QTRY_VERIFY_WITH_TIMEOUT((output += liar->readAllStandardOutput()).contains("ready"), 10000);

    Recorder recorder;
    ZQmDNS lookup;
    lookup.setDelegate(&recorder);
    lookup.mDNSReverseLookup(host.ip, true);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.answers.isEmpty(), 5000);
    for (const Answer &answer : std::as_const(recorder.answers)) {
        QCOMPARE(answer.name, QStringLiteral("right-name"));
        QCOMPARE(answer.ip, host.ip);
    }
}

QTEST_GUILESS_MAIN(TestZQmDNS)
#include "TestZQmDNS.moc"
