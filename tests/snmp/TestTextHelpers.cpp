/*
 * Unit tests for the free text functions in snmp: decimal, hex and base-n number parsing,
 * case-insensitive compare and search, in-place tokenizing, padded formatting of unsigned values,
 * flag and float parsing, and dot-stuffing. Each slot calls the functions directly with small
 * literal inputs. Each expected value therefore shows one rule at its edge, such as where parsing
 * stops, what a failed parse returns, or how a buffer is cut.
 */
#include "snmp/TextHelpers.h"

#include <QtTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void parseDecimal_data();
    void parseDecimal();
    void parseHexAndBase();
    void caseFolding();
    void tokens();
    void padding();
    void flagsAndFloat();
    void dotStuffing();
};

void TestTextHelpers::parseDecimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qlonglong>("value");
    // ParseDecimal reads an optional sign and then digits up to the first other character, and
    // gives 0 when no digit follows, as the lone plus shows. The last row checks that the largest
    // signed 64-bit value parses exactly.
    QTest::newRow("trailing letters") << QByteArray("-12x") << -12LL;
    QTest::newRow("no digit") << QByteArray("x") << 0LL;
    QTest::newRow("lone plus") << QByteArray("+") << 0LL;
    QTest::newRow("plus") << QByteArray("+42") << 42LL;
    QTest::newRow("64-bit") << QByteArray("9223372036854775807") << 9223372036854775807LL;
}

void TestTextHelpers::parseDecimal()
{
    QFETCH(QByteArray, text);
    QFETCH(qlonglong, value);
    QCOMPARE(snmp::ParseDecimal(text.constData()), value);
}

void TestTextHelpers::parseHexAndBase()
{
    QCOMPARE(snmp::ParseHex("1F"), 31LL);
    QCOMPARE(snmp::ParseHex("-A0"), -160LL);
    // Only upper-case letters count as hex digits, so in 1f the f ends the number and 1 is left.
    QCOMPARE(snmp::ParseHex("1f"), 1LL); // lower case ends the number
    bool ok = true;
    QCOMPARE(snmp::ParseNumberInBase("ff", 16, &ok), 255LL);
    QVERIFY(ok);
    // ParseNumberInBase rejects the whole text on a character that is not a digit of the base, or
    // on a sign, returning -1 and clearing ok.
    QCOMPARE(snmp::ParseNumberInBase("g1", 16, &ok), -1LL);
    QVERIFY(!ok);
    QCOMPARE(snmp::ParseNumberInBase("-5", 10, &ok), -1LL);
    QVERIFY(!ok);
}

void TestTextHelpers::caseFolding()
{
    QVERIFY(snmp::EqualsNoCase("UseIPV6", "useipv6"));
    QVERIFY(!snmp::EqualsNoCase("abc", "abd"));
    // The length of 3 limits the comparison, so the differing fourth character is ignored. Case is
    // folded before ordering, so a sorts before B.
    QCOMPARE(snmp::CompareNoCase("ABCx", "abcy", 3), 0);
    QVERIFY(snmp::CompareNoCase("a", "B") < 0);
    const char *text = "one Two three";
    // The result points into the searched text, here 4 characters in, or is null when the text is
    // absent.
    QCOMPARE(snmp::FindNoCase(text, "TWO"), text + 4);
    QCOMPARE(snmp::FindNoCase(text, "four"), nullptr);
}

void TestTextHelpers::tokens()
{
    char text[] = "name=value;rest";
    char *cursor = text;
    char found = 0;
    // NextToken cuts the buffer in place, moves cursor past the delimiter it met and reports that
    // delimiter in found. The last token reports NUL, and a further call returns null.
    QCOMPARE(QByteArray(snmp::NextToken(&cursor, "=;", &found)), QByteArray("name"));
    QCOMPARE(found, '=');
    QCOMPARE(QByteArray(snmp::NextToken(&cursor, "=;", &found)), QByteArray("value"));
    QCOMPARE(found, ';');
    QCOMPARE(QByteArray(snmp::NextToken(&cursor, "=;", &found)), QByteArray("rest"));
    QCOMPARE(found, '\0');
    QCOMPARE(snmp::NextToken(&cursor, "=;", &found), nullptr);

    char pair[] = "a:b";
    // CutAt ends the first part at the separator and returns the text that follows it.
    QCOMPARE(QByteArray(snmp::CutAt(pair, ':')), QByteArray("b"));
    QCOMPARE(QByteArray(pair), QByteArray("a"));
    char header[] = "Content-Type:  text/plain";
    char *name = nullptr;
    char *value = nullptr;
    // The blanks after the colon are skipped, so value starts at the first non-blank character.
    QVERIFY(snmp::SplitHeaderLine(header, &name, &value));
    QCOMPARE(QByteArray(value), QByteArray("text/plain"));
}

void TestTextHelpers::padding()
{
    char out[32];
    // The width is a minimum: 42 at width 5 becomes 00042, and 123456 is longer than 3, so it is
    // printed whole. The last call checks the largest 64-bit unsigned value.
    snmp::FormatUnsigned(42, 5, '0', out, sizeof out);
    QCOMPARE(out, "00042");
    snmp::FormatUnsigned(123456, 3, ' ', out, sizeof out);
    QCOMPARE(out, "123456");
    snmp::FormatUnsigned(18446744073709551615ull, 0, ' ', out, sizeof out);
    QCOMPARE(out, "18446744073709551615");
}

void TestTextHelpers::flagsAndFloat()
{
    QVERIFY(snmp::ParseFlag("TRUE"));
    QVERIFY(snmp::ParseFlag("Yes"));
    QVERIFY(snmp::ParseFlag("1"));
    // TRUE, Yes and 1 are accepted, but on is not.
    QVERIFY(!snmp::ParseFlag("on"));
    // The exponent is applied and the trailing letter ends parsing, so -12.5e1x gives -125.
    QCOMPARE(snmp::ParseFloat("-12.5e1x"), -125.0);
    QCOMPARE(snmp::ParseFloat("3.25"), 3.25);
}

void TestTextHelpers::dotStuffing()
{
    const QByteArray text(".a\nb\n..c");
    QByteArray out(text.size() * 2 + 1, 0);
    int stuffed = 0;
    // The output is sized for every byte doubling, plus one. A dot at the start of the text or
    // after a newline gets one more dot, so .a becomes ..a and ..c becomes ...c. That makes
    // stuffed 2, and n is the number of bytes written.
    const std::size_t n = snmp::DotStuff(text.constData(), text.size(), out.data(), &stuffed);
    QCOMPARE(out.left(int(n)), QByteArray("..a\nb\n...c"));
    QCOMPARE(stuffed, 2);
}

QTEST_APPLESS_MAIN(TestTextHelpers)
#include "TestTextHelpers.moc"
