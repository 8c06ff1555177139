/*
 * Exercises ZQHostResolver's forward and reverse look-ups against fixed names. The tests are
 * data-driven: each *_data slot fills a table, and the slot of the same name runs once per row.
 * initTestCase runs first and skips the whole class outside the harness, so no slot reaches the
 * machine's real resolver. Each single-result call is checked against the first element that the
 * list call returns for the same input.
 */
#include "model/net/ZQHostResolver.h"

#include <QtTest>

// Every name here comes from the hosts table that the test harness mounts over /etc/hosts in
// its private namespace (tests/fixtures/hosts); outside the harness nothing is looked up.
class TestZQHostResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void forward_data();
    void forward();
    void dualStack();
    void reverse_data();
    void reverse();
    void reverseOfNameIsNotLookedUp();
    void reverseWithoutName();
};

void TestZQHostResolver::initTestCase()
{
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != "1")
        QSKIP("name look-ups run only inside the test harness's namespace");
}

void TestZQHostResolver::forward_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("addresses");

    QTest::newRow("one address") << "tarvik-fixture-one.test" << QStringList { "127.0.0.2" };
    QTest::newRow("alias") << "tarvik-alias.test" << QStringList { "127.0.0.3" };
    QTest::newRow("ipv6 only") << "tarvik-v6only.test" << QStringList { "fd00::5" };
    QTest::newRow("unknown name") << "tarvik-nowhere.test" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

void TestZQHostResolver::forward()
{
    QFETCH(QString, name);
    QFETCH(QStringList, addresses);
    QCOMPARE(ZQHostResolver::addressesForHostname(name), addresses);
    // QStringList::value(0) gives a null QString on an empty list, so the unknown and empty rows
    // require addressForHostname to return null rather than fail.
    QCOMPARE(ZQHostResolver::addressForHostname(name), addresses.value(0));
}

void TestZQHostResolver::dualStack()
{
    // Both families come back for one name. Only membership is checked, because the order of the
    // two is not fixed here, and the single form must match whichever comes first.
    const QStringList addresses = ZQHostResolver::addressesForHostname("tarvik-dual.test");
    QCOMPARE(addresses.size(), 2);
    QVERIFY(addresses.contains("127.0.0.4"));
    QVERIFY(addresses.contains("fd00::4"));
    QCOMPARE(ZQHostResolver::addressForHostname("tarvik-dual.test"), addresses.first());
}

void TestZQHostResolver::reverse_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("ipv4") << "127.0.0.2"
                          << "tarvik-fixture-one.test";
    QTest::newRow("first of several names") << "127.0.0.3"
                                            << "tarvik-fixture-two.test";
    QTest::newRow("ipv6") << "fd00::5"
                          << "tarvik-v6only.test";
}

void TestZQHostResolver::reverse()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(ZQHostResolver::hostnamesForAddress(address), QStringList { name });
    QCOMPARE(ZQHostResolver::hostnameForAddress(address), name);
}

void TestZQHostResolver::reverseOfNameIsNotLookedUp()
{
    QVERIFY(ZQHostResolver::hostnamesForAddress("tarvik-fixture-one.test").isEmpty());
    QVERIFY(ZQHostResolver::hostnameForAddress("").isNull());
}

void TestZQHostResolver::reverseWithoutName()
{
    // Each ignored message must actually be emitted, or QtTest reports it as not received, so an
    // address without a name is required to log both lines.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^host resolution returned"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("error domain|errno"));
    QVERIFY(ZQHostResolver::hostnamesForAddress("127.0.0.99").isEmpty());
}

QTEST_GUILESS_MAIN(TestZQHostResolver)
#include "TestZQHostResolver.moc"
