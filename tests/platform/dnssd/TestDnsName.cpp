/*
 * Checks DnsName's two input forms, presentation text through fromString and wire bytes through
 * read, plus its comparison rules. Text rows must print back in canonical form and survive a
 * toWire/read round trip. Rejection rows cover length limits, bad escapes and compression pointers
 * that loop, point forward or run past the end. read takes the offset by reference and moves it
 * past what it consumed.
 */
#include "platform/dnssd/DnsName.h"

#include <QtTest>

using platform::dnssd::DnsName;

class TestDnsName : public QObject
{
    Q_OBJECT

private slots:
    void presentationForm_data();
    void presentationForm();
    void rejectsMalformedText_data();
    void rejectsMalformedText();
    void readsCompressedNames();
    void rejectsBadWireNames_data();
    void rejectsBadWireNames();
    void comparesCaseInsensitively();
};

void TestDnsName::presentationForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("labels");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("printed");

    // Each row gives the input text, the label count, the first label's raw text and the canonical
    // printed form, which always ends in a dot.
    QTest::newRow("plain") << "_http._tcp.local." << 3 << "_http"
                           << "_http._tcp.local.";
    QTest::newRow("no trailing dot") << "office-mac.local" << 2 << "office-mac"
                                     << "office-mac.local.";
    QTest::newRow("dot inside an instance name")
        << "Office\\.Mac._afpovertcp._tcp.local." << 4 << "Office.Mac"
        << "Office\\.Mac._afpovertcp._tcp.local.";
    QTest::newRow("utf-8 and spaces") << "Büro Drucker._ipp._tcp.local." << 4 << "Büro Drucker"
                                      << "Büro Drucker._ipp._tcp.local.";
    // \032 is a three-digit decimal escape for byte 32, a space, which toString prints unescaped;
    // a dot inside a label stays escaped.
    QTest::newRow("decimal escape") << "a\\032b.local." << 2 << "a b"
                                    << "a b.local.";
    QTest::newRow("root") << "" << 0 << ""
                          << ".";
}

void TestDnsName::presentationForm()
{
    QFETCH(QString, text);
    QFETCH(int, labels);
    QFETCH(QString, firstLabel);
    QFETCH(QString, printed);

    const std::optional<DnsName> name = DnsName::fromString(text);
    QVERIFY(name);
    QCOMPARE(name->labelCount(), labels);
    QCOMPARE(name->labelText(0), firstLabel);
    QCOMPARE(name->toString(), printed);
    QCOMPARE(DnsName::fromString(name->toString()), name);

    // The wire form reads back to the same name.
    const QByteArray wire = name->toWire();
    int offset = 0;
    QCOMPARE(DnsName::read(wire, offset), name);
    // The offset must land exactly on the end of the wire bytes, so read consumed the whole name
    // and nothing more.
    QCOMPARE(offset, wire.size());
}

void TestDnsName::rejectsMalformedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty label") << "a..local.";
    QTest::newRow("leading dot") << ".local.";
    QTest::newRow("label of 64 bytes") << QString(64, QLatin1Char('x')) + ".local.";
    QString longName;
    for (int i = 0; i < 5; ++i)
        longName += QString(60, QLatin1Char('y')) + QLatin1Char('.');
    // Five 60-byte labels with their dots make 305 characters, over the 255-byte name limit.
    QTest::newRow("name over 255 bytes") << longName;
    QTest::newRow("dangling escape") << "a\\";
    // A decimal escape names one byte, so it needs three digits and a value of at most 255.
    QTest::newRow("escape above 255") << "a\\256.local.";
    QTest::newRow("short decimal escape") << "a\\03";
}

void TestDnsName::rejectsMalformedText()
{
    QFETCH(QString, text);
    QVERIFY(!DnsName::fromString(text));
}

void TestDnsName::readsCompressedNames()
{
    // "local" at 0, then "mac" + pointer to 0, then a bare pointer to 7.
    const QByteArray message = QByteArray::fromHex("056c6f63616c00"
                                                   "036d6163c000"
                                                   "c007");
    int offset = 7;
    const std::optional<DnsName> mac = DnsName::read(message, offset);
    QVERIFY(mac);
    QCOMPARE(mac->toString(), QStringLiteral("mac.local."));
    // From offset 7, read consumes the length byte, three letters and the two-byte pointer: 7 + 1
    // + 3 + 2 = 13. The offset stops after the pointer, not where the followed name ends.
    QCOMPARE(offset, 13);
    const std::optional<DnsName> again = DnsName::read(message, offset);
    QVERIFY(again);
    QCOMPARE(*again, *mac);
    // A bare pointer moves the offset by its two bytes only, from 13 to 15, even though the name
    // is resolved through two further jumps.
    QCOMPARE(offset, 15);
}

void TestDnsName::rejectsBadWireNames_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("offset");

    // A pointer to itself and a pointer forward are both rejected, so only earlier offsets are
    // followed, which also rules out loops.
    QTest::newRow("pointer to itself") << QByteArray::fromHex("c000") << 0;
    QTest::newRow("pointer forward") << QByteArray::fromHex("c00200") << 0;
    QTest::newRow("two pointers in a loop") << QByteArray::fromHex("c002c000") << 2;
    QTest::newRow("pointer past the end") << QByteArray::fromHex("00c0ff") << 1;
    QTest::newRow("half a pointer") << QByteArray::fromHex("00c0") << 1;
    QTest::newRow("label past the end") << QByteArray::fromHex("05616263") << 0;
    QTest::newRow("no terminating zero") << QByteArray::fromHex("03616263") << 0;
    QTest::newRow("extended label type") << QByteArray::fromHex("4100") << 0;
    QTest::newRow("offset outside") << QByteArray::fromHex("00") << 4;
    // Five 63-byte labels, each pointing back at the one before: valid pointers, but more
    // than 255 bytes once expanded.
    QByteArray chain;
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
        // Chunks start at 0, 65, 131, 197 and 263: the first is 65 bytes with its zero terminator,
        // each later one 66 bytes with its pointer.
        const int start = int(chain.size());
        chain.append(char(63)).append(QByteArray(63, 'z'));
        if (previous < 0)
            chain.append('\0');
        else
            chain.append(char(0xC0 | (previous >> 8))).append(char(previous & 0xFF));
        previous = start;
    }
    // Reading starts at the last chunk, 263. Expanded, the five 63-byte labels need 5 × 64 + 1 =
    // 321 bytes.
    QTest::newRow("expands over 255 bytes") << chain << previous;
}

void TestDnsName::rejectsBadWireNames()
{
    QFETCH(QByteArray, message);
    QFETCH(int, offset);
    QVERIFY(!DnsName::read(message, offset));
}

void TestDnsName::comparesCaseInsensitively()
{
    const DnsName a = DnsName::parse(u"Office-Mac.LOCAL.");
    const DnsName b = DnsName::parse(u"office-mac.local");
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(a.endsWith(DnsName::parse(u"Local.")));
    // endsWith matches whole labels: "Office-Mac" is not the label "mac", although the text ends
    // the same way when case is ignored.
    QVERIFY(!a.endsWith(DnsName::parse(u"mac.local.")));
    // Case folding does not reach non-ASCII letters, so Ä and ä stay distinct.
    QVERIFY(DnsName::parse(u"Ä.local.") != DnsName::parse(u"ä.local."));
}

QTEST_GUILESS_MAIN(TestDnsName)
#include "TestDnsName.moc"
