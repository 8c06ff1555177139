#include "scan/params/TypedScanRange.h"

#include <QtTest>

class TestTypedScanRange : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
};

// startWrong / endWrong: a word of the message each field gets, empty when it passes.
void TestTypedScanRange::judge_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("startWrong");
    QTest::addColumn<QString>("endWrong");

    QTest::newRow("a plain range") << "198.51.100.20"
                                   << "198.51.100.24" << ""
                                   << "";
    QTest::newRow("one address") << "198.51.100.5"
                                 << "198.51.100.5" << ""
                                 << "";
    QTest::newRow("blanks around") << " 198.51.100.20 "
                                   << "\t198.51.100.24" << ""
                                   << "";
    // Read as octal, 020 would sweep .16 to .20 instead of .20 to .24.
    QTest::newRow("leading zeros") << "198.51.100.020"
                                   << "198.51.100.024"
                                   << "octal"
                                   << "octal";
    QTest::newRow("empty") << ""
                           << "  "
                           << "first address"
                           << "last address";
    QTest::newRow("IPv6 start") << "fe80:0:0:0:203:93ff:fe00:28"
                                << "198.51.100.5"
                                << "only IPv4"
                                << "";
    QTest::newRow("IPv6 shorthand end") << "198.51.100.5"
                                        << "fe80::1"
                                        << ""
                                        << "only IPv4";
    QTest::newRow("a letter in the start") << "198.51.100.1a"
                                           << "198.51.100.5"
                                           << "not an IPv4 address"
                                           << "";
    QTest::newRow("three and five parts") << "198.51.100"
                                          << "198.51.100.1.2"
                                          << "not an IPv4 address"
                                          << "not an IPv4 address";
    QTest::newRow("hexadecimal") << "0x0a.0.0.1"
                                 << "10.0.0.9"
                                 << "not an IPv4 address"
                                 << "";
    QTest::newRow("above 255") << "198.51.100.1"
                               << "198.51.100.256" << ""
                               << "not an IPv4 address";
    QTest::newRow("blank inside") << "198.51.100.1 198.51.100.2"
                                  << "198.51.100.9"
                                  << "not an IPv4 address"
                                  << "";
    QTest::newRow("wide digits") << QString::fromUtf8("１９８.５１.１００.１") << "198.51.100.9"
                                 << "not an IPv4 address"
                                 << "";
    QTest::newRow("reversed") << "198.51.100.30"
                              << "198.51.100.20" << ""
                              << "ends before it starts";
    QTest::newRow("65534 addresses") << "10.0.0.0"
                                     << "10.0.255.253" << ""
                                     << "";
    QTest::newRow("65535 addresses") << "10.0.0.0"
                                     << "10.0.255.254" << ""
                                     << "at most";
    QTest::newRow("everything") << "0.0.0.0"
                                << "255.255.255.255" << ""
                                << "at most";
}

void TestTypedScanRange::judge()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, startWrong);
    QFETCH(QString, endWrong);
    const TypedScanRange range = TypedScanRange::judge(start, end);
    QCOMPARE(range.start, start.trimmed());
    QCOMPARE(range.end, end.trimmed());
    QCOMPARE(range.startProblem.isEmpty(), startWrong.isEmpty());
    QCOMPARE(range.endProblem.isEmpty(), endWrong.isEmpty());
    QVERIFY2(range.startProblem.contains(startWrong, Qt::CaseInsensitive),
        qPrintable(range.startProblem));
    QVERIFY2(range.endProblem.contains(endWrong, Qt::CaseInsensitive), qPrintable(range.endProblem));
    QCOMPARE(range.isUsable(), startWrong.isEmpty() && endWrong.isEmpty());
}

QTEST_GUILESS_MAIN(TestTypedScanRange)
#include "TestTypedScanRange.moc"
