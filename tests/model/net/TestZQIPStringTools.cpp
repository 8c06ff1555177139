/*
 * Checks ZQIPStringTools' ordering of address strings and its address-family lookup. These are two
 * data-driven pairs: each *_data slot lists rows, and the matching slot compares them against the
 * tool's integer result.
 */
#include "model/net/ZQIPStringTools.h"

#include <QtTest>

class TestZQIPStringTools : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void family_data();
    void family();
};

void TestZQIPStringTools::compare_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("order");

    QTest::newRow("numeric, not text order") << "10.0.0.9"
                                             << "10.0.0.10" << -1;
    QTest::newRow("same") << "10.0.0.9"
                          << "10.0.0.9" << 0;
    QTest::newRow("descending") << "192.168.0.1"
                                << "10.0.0.1" << 1;
    QTest::newRow("unsigned above 128.0.0.0") << "200.0.0.1"
                                              << "1.0.0.1" << 1;
    // A side that does not parse yields 0, the same as equal input, so a caller cannot tell the
    // two apart from the result alone.
    QTest::newRow("unparsable counts as same") << "host"
                                               << "10.0.0.1" << 0;
    QTest::newRow("null counts as same") << QString() << "10.0.0.1" << 0;
}

void TestZQIPStringTools::compare()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, order);
    QCOMPARE(ZQIPStringTools::compareIPAddress(first, second), order);
}

void TestZQIPStringTools::family_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("family");

    QTest::newRow("ipv4") << "192.0.2.1" << 2;
    // Families are checked as the raw integers the tool returns. An IPv4-mapped IPv6 string counts
    // as the IPv6 family, not as IPv4.
    QTest::newRow("ipv6") << "fe80::1" << 30;
    QTest::newRow("mapped ipv6") << "::ffff:192.0.2.1" << 30;
    // A name is never looked up, not even one in the hosts table.
    QTest::newRow("name") << "localhost" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestZQIPStringTools::family()
{
    QFETCH(QString, address);
    QFETCH(int, family);
    QCOMPARE(ZQIPStringTools::addressTypeOfIP(address), family);
}

QTEST_GUILESS_MAIN(TestZQIPStringTools)
#include "TestZQIPStringTools.moc"
