/*
 * Checks that TxtRecord::decode turns a buffer of length-prefixed strings into key/value entries,
 * and that encode writes the same bytes back. decodes() runs one table row per case and checks
 * contains(), the optional value() and the entry count for one key. keepsOrderAndEncodesBack
 * checks entry order and the byte-exact round trip.
 */
#include "platform/dnssd/TxtRecord.h"

#include <QtTest>

using platform::dnssd::TxtRecord;

namespace {
// Builds the wire form the decoder reads, with one length byte before each item, so {"a=1"}
// becomes the four bytes 0x03 'a' '=' '1'. Only short items are used because the length must fit
// in one byte.
QByteArray strings(const QList<QByteArray> &items)
{
    QByteArray out;
    for (const QByteArray &item : items)
        out.append(char(item.size())).append(item);
    return out;
}
} // namespace

class TestTxtRecord : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void keepsOrderAndEncodesBack();
};

void TestTxtRecord::decodes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("entries");

    QTest::newRow("key and value") << strings({ "model=Xserve1,1" }) << "model" << true << true
                                   << QByteArray("Xserve1,1") << 1;
    QTest::newRow("keys match in any case")
        << strings({ "Model=MacPro" }) << "MODEL" << true << true << QByteArray("MacPro") << 1;
    QTest::newRow("key without a value")
        << strings({ "color" }) << "color" << true << false << QByteArray() << 1;
    QTest::newRow("empty value") << strings({ "path=" }) << "path" << true << true << QByteArray("")
                                 << 1;
    QTest::newRow("value holding '='")
        << strings({ "q=a=b" }) << "q" << true << true << QByteArray("a=b") << 1;
    QTest::newRow("binary value") << strings({ QByteArray("k=\x00\xff", 4) }) << "k" << true << true
                                  << QByteArray("\x00\xff", 2) << 1;
    // Keys match without regard to case, so "A=2" duplicates "a". The row expects the first value
    // to be kept and only one entry to remain.
    QTest::newRow("first of two wins")
        << strings({ "a=1", "A=2" }) << "a" << true << true << QByteArray("1") << 1;
    // An empty string and one starting with '=' carry no key, so only "b=2" counts as an entry.
    QTest::newRow("empty strings and missing keys are skipped")
        << strings({ "", "=x", "b=2" }) << "b" << true << true << QByteArray("2") << 1;
    QTest::newRow("a key with a control byte is skipped")
        << strings({ QByteArray("a\x01=1"), "b=2" }) << "a\x01" << false << false << QByteArray()
        << 1;
    // The byte 0x09 announces nine bytes, but only the three of "b=2" follow. The row expects the
    // earlier "a=1" to stay as the only entry and "b" to be absent.
    QTest::newRow("length past the end stops") << strings({ "a=1" })
            + QByteArray("\x09"
                         "b=2",
                4) << "b" << false << false << QByteArray()
                                               << 1;
    QTest::newRow("no data") << QByteArray() << "a" << false << false << QByteArray() << 0;
    // A lone zero byte is one empty string, which is what an empty record encodes to at the end of
    // keepsOrderAndEncodesBack. It decodes to no entries.
    QTest::newRow("the single empty string")
        << QByteArray(1, '\0') << "a" << false << false << QByteArray() << 0;
}

void TestTxtRecord::decodes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(bool, hasValue);
    QFETCH(QByteArray, value);
    QFETCH(int, entries);

    const TxtRecord record = TxtRecord::decode(data);
    QCOMPARE(record.contains(key), present);
    QCOMPARE(record.value(key).has_value(), hasValue);
    if (hasValue)
        QCOMPARE(*record.value(key), value);
    QCOMPARE(record.entries().size(), entries);
}

void TestTxtRecord::keepsOrderAndEncodesBack()
{
    const QByteArray data = strings({ "txtvers=1", "rp=printers/x", "note", "ty=" });
    const TxtRecord record = TxtRecord::decode(data);
    QStringList keys;
    for (const TxtRecord::Entry &entry : record.entries())
        keys.append(entry.key);
    QCOMPARE(keys, QStringList({ "txtvers", "rp", "note", "ty" }));
    // The bare "note" and the empty "ty=" must both come back exactly as they went in. This holds
    // only if the decoded entries keep their input order.
    QCOMPARE(record.encode(), data);
    QCOMPARE(TxtRecord().encode(), QByteArray(1, '\0'));
}

QTEST_GUILESS_MAIN(TestTxtRecord)
#include "TestTxtRecord.moc"
