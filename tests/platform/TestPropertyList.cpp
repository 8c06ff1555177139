#include "platform/PropertyList.h"

#include <QtTest>

#include <QTemporaryDir>

namespace PropertyList = platform::PropertyList;

class TestPropertyList : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void rejects_data();
    void rejects();
};

void TestPropertyList::roundTrip()
{
    const QVariantMap value{
        {"name", QString("Größe & <tags>")},
        {"count", qlonglong(-42)},
        {"ratio", 0.125},
        {"yes", true},
        {"no", false},
        {"blob", QByteArray("\x00\x01\xff", 3)},
        {"when", QDateTime(QDate(2024, 2, 29), QTime(12, 30, 5), Qt::UTC)},
        {"list", QVariantList{qlonglong(1), QString("two"), QVariantMap{{"k", QString("v")}}}},
        {"empty", QVariantMap()},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("t.plist");
    QString error;
    QVERIFY2(PropertyList::writeFile(path, value, &error), qPrintable(error));
    const QVariant back = PropertyList::readFile(path, &error);
    QVERIFY2(back.isValid(), qPrintable(error));
    QCOMPARE(back.toMap(), value);
}

void TestPropertyList::rejects_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("not xml") << QByteArray("hello");
    QTest::newRow("no plist root") << QByteArray("<dict><key>a</key><string>b</string></dict>");
    QTest::newRow("key without value") << QByteArray("<plist><dict><key>a</key></dict></plist>");
    QTest::newRow("value without key") << QByteArray("<plist><dict><string>b</string></dict></plist>");
    QTest::newRow("bad integer") << QByteArray("<plist><integer>12x</integer></plist>");
    QTest::newRow("unknown element") << QByteArray("<plist><blob/></plist>");
    QTest::newRow("truncated") << QByteArray("<plist><array><string>a</string>");
    QTest::newRow("empty") << QByteArray("<plist></plist>");
    QByteArray deep = "<plist>" + QByteArray("<array>").repeated(1000) + QByteArray("</array>").repeated(1000) + "</plist>";
    QTest::newRow("too deep") << deep;
}

void TestPropertyList::rejects()
{
    QFETCH(QByteArray, xml);
    QString error;
    QVERIFY(!PropertyList::parse(xml, &error).isValid());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestPropertyList)
#include "TestPropertyList.moc"
