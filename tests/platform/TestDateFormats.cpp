#include "platform/DateFormats.h"

#include <QtTest>

class TestDateFormats : public QObject
{
    Q_OBJECT

private slots:
    void momentsShowNoSeconds_data();
    void momentsShowNoSeconds();
};

void TestDateFormats::momentsShowNoSeconds_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("medium");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("time");
    // The C locale is what a system without a configured language runs with.
    QTest::newRow("C") << "C" << "13 Dec 2026, 18:29" << "13 Dec 2026 18:29" << "18:29";
    QTest::newRow("American English") << "en_US" << "Dec 13, 2026, 6:29 PM" << "12/13/26 6:29 PM"
                                       << "6:29 PM";
    QTest::newRow("German") << "de_DE" << "13. Dez. 2026, 18:29" << "13.12.26 18:29" << "18:29";
    QTest::newRow("Finnish (dots)") << "fi_FI" << "13. jouluk. 2026, 18.29" << "13.12.2026 18.29"
                                     << "18.29";
}

void TestDateFormats::momentsShowNoSeconds()
{
    QFETCH(QString, locale);
    QFETCH(QString, medium);
    QFETCH(QString, shortText);
    QFETCH(QString, time);
    const QDateTime moment(QDate(2026, 12, 13), QTime(18, 29, 46));
    const QLocale l(locale);
    QCOMPARE(platform::mediumDateShortTime(moment, l), medium);
    QCOMPARE(platform::shortDateShortTime(moment, l), shortText);
    QCOMPARE(platform::shortTime(moment.time(), l), time);
}

QTEST_GUILESS_MAIN(TestDateFormats)
#include "TestDateFormats.moc"
