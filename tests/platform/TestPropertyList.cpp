#include "platform/PropertyList.h"

#include <QtTest>

#include <QTemporaryDir>

namespace PropertyList = platform::PropertyList;

class TestPropertyList : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void textXmlCannotHoldReadsBack_data();
    void textXmlCannotHoldReadsBack();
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

// Texts that reach a stored list from the user (a preset's name, say) may hold characters XML
// cannot carry. The file written must still read back, whole, with those characters replaced.
void TestPropertyList::textXmlCannotHoldReadsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readBack");
    const QString bad(QChar(0xFFFD));
    QTest::newRow("control character") << QString("a\x01" "b") << QString("a" + bad + "b");
    QTest::newRow("nul") << QString(QChar(0)) + "x" << bad + "x";
    QTest::newRow("lone high surrogate") << QString("a") + QChar(0xD800) << "a" + bad;
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + "a" << bad + "a";
    QTest::newRow("not a character") << QString(QChar(0xFFFE)) << bad;
    QTest::newRow("tab and newline stay") << QString("a\tb\nc") << QString("a\tb\nc");
    QTest::newRow("pair stays") << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
}

void TestPropertyList::textXmlCannotHoldReadsBack()
{
    QFETCH(QString, text);
    QFETCH(QString, readBack);
    const QVariantMap value{{text, text}, {"list", QVariantList{text}}};
    QString error;
    const QVariant back = PropertyList::parse(PropertyList::serialize(value), &error);
    QVERIFY2(back.isValid(), qPrintable(error));
    const QVariantMap expected{{readBack, readBack}, {"list", QVariantList{readBack}}};
    QCOMPARE(back.toMap(), expected);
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
