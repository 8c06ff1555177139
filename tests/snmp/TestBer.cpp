/*
 * Checks the snmp::ber routines against hand-built byte vectors. Each data-driven slot pairs a
 * _data table of inputs and expected encodings with a runner. The runner encodes into an
 * InlineBuffer, compares the bytes exactly, and where it can, reads the item back. Two helpers
 * bridge the types: bytesOf turns a buffer into a QByteArray and viewOf turns a QByteArray into a
 * ber::View. Return codes are compared exactly, 0 for success and a named Err constant for each
 * refusal.
 */
#include "snmp/Ber.h"

#include <QtTest>

namespace ber = snmp::ber;
using snmp::InlineBuffer;

namespace {

// Copies exactly Length() bytes rather than reading Text() up to a zero, because encodings such as
// 02 01 00 contain zero bytes.
QByteArray bytesOf(const InlineBuffer &buffer)
{
    return QByteArray(buffer.Text(), int(buffer.Length()));
}

// Hands the ber readers the array's bytes as unsigned octets; the cast changes only the element
// type.
ber::View viewOf(const QByteArray &bytes)
{
    return { reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()) };
}

} // namespace

class TestBer : public QObject
{
    Q_OBJECT

private slots:
    void integers_data();
    void integers();
    void stringHeaders_data();
    void stringHeaders();
    void constructedHeaders_data();
    void constructedHeaders();
    void oidEncoding_data();
    void oidEncoding();
    void oidEncodingRefused_data();
    void oidEncodingRefused();
    void oidDecoding_data();
    void oidDecoding();
    void malformedItems_data();
    void malformedItems();
    void unsignedReads_data();
    void unsignedReads();
    void walkingItems();
    void stripOuterHeader();
    void primitivesReportMissingRoom();
};

// Expected contents are minimal two's complement after the tag and length. 128 needs a leading 00
// (02 02 00 80) so its top bit is not read as a sign, and -129 is ff 7f. Counter32 (tag 41) is
// unsigned, so 4294967295 takes five content bytes: 00, then four ff.
void TestBer::integers_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<bool>("isUnsigned");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("0") << 0LL << false << QByteArray::fromHex("020100");
    QTest::newRow("-1") << -1LL << false << QByteArray::fromHex("0201ff");
    QTest::newRow("128") << 128LL << false << QByteArray::fromHex("02020080");
    QTest::newRow("-129") << -129LL << false << QByteArray::fromHex("0202ff7f");
    QTest::newRow("min") << std::numeric_limits<qlonglong>::min() << false
                         << QByteArray::fromHex("02088000000000000000");
    QTest::newRow("counter 5") << 5LL << true << QByteArray::fromHex("410105");
    QTest::newRow("counter max") << 4294967295LL << true << QByteArray::fromHex("410500ffffffff");
    QTest::newRow("counter 0") << 0LL << true << QByteArray::fromHex("410100");
}

void TestBer::integers()
{
    QFETCH(qlonglong, value);
    QFETCH(bool, isUnsigned);
    QFETCH(QByteArray, encoded);
    InlineBuffer buffer;
    // The unsigned rows pass the value through uint64 with the Counter32 tag; the signed rows go
    // through AppendInt, whose output starts with INTEGER tag 02.
    const int rc = isUnsigned ? ber::AppendUnsigned(buffer, std::uint64_t(value), ber::Counter32)
                              : ber::AppendInt(buffer, value);
    QCOMPARE(rc, 0);
    QCOMPARE(bytesOf(buffer), encoded);
    // Each encoding is decoded again as item 0 with a reader of the matching width: 32-bit
    // unsigned for counters and 64-bit signed otherwise. The round trip therefore covers the
    // 64-bit minimum too.
    if (isUnsigned) {
        std::uint32_t back = 0;
        QCOMPARE(ber::ReadUnsigned(ber::ViewOf(buffer), 0, back), 0);
        QCOMPARE(qlonglong(back), value);
    } else {
        std::int64_t back = 0;
        QCOMPARE(ber::ReadInt(ber::ViewOf(buffer), 0, back), 0);
        QCOMPARE(qlonglong(back), value);
    }
}

// Lengths follow BER's definite form. Up to 127 fits one byte (7f); 200 takes the long form 81 c8,
// one length byte following; 300 takes 82 01 2c.
void TestBer::stringHeaders_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("127") << 127 << QByteArray::fromHex("047f");
    QTest::newRow("200") << 200 << QByteArray::fromHex("0481c8");
    QTest::newRow("300") << 300 << QByteArray::fromHex("0482012c");
}

void TestBer::stringHeaders()
{
    QFETCH(int, length);
    QFETCH(QByteArray, header);
    InlineBuffer buffer;
    const QByteArray contents(length, 'v');
    QCOMPARE(ber::AppendString(buffer, contents.constData(), length), 0);
    QCOMPARE(bytesOf(buffer), header + contents);
    InlineBuffer back;
    std::uint8_t tag = 0;
    // ReadItem returns only the contents, without tag and length, and reports the tag through its
    // pointer; 0x04 is the OCTET STRING tag.
    QCOMPARE(ber::ReadItem(ber::ViewOf(buffer), 0, back, &tag), 0);
    QCOMPARE(tag, std::uint8_t(0x04));
    QCOMPARE(bytesOf(back), contents);
}

// WrapConstructed prefixes SEQUENCE tag 30. A length of 100 fits the short form 64. A length of
// 200 is written 82 00 c8, two length bytes with a leading zero, where AppendString writes 81 c8
// for the same length.
void TestBer::constructedHeaders_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("100") << 100 << QByteArray::fromHex("3064");
    QTest::newRow("200") << 200 << QByteArray::fromHex("308200c8");
}

void TestBer::constructedHeaders()
{
    QFETCH(int, length);
    QFETCH(QByteArray, header);
    const QByteArray contents(length, '\x05');
    InlineBuffer buffer;
    // Assign fills the buffer with the contents first; WrapConstructed then puts the header in
    // front of them in the same buffer.
    buffer.Assign(contents.constData(), length);
    QCOMPARE(ber::WrapConstructed(buffer, ber::Sequence), 0);
    QCOMPARE(bytesOf(buffer), header + contents);
}

// The first two arcs combine as 40 * first + second: 1.3 gives 43 (2b), and 2.999 gives 1079,
// written in base 128 as 88 37. Later arcs use base-128 groups with the high bit set on all but
// the last, so 4294967295 becomes 8f ff ff ff 7f. A leading dot reads as an empty first arc worth
// 0, so .1.3.6 becomes arcs 0, 1, 3, 6, and its contents start 01 = 40 * 0 + 1.
void TestBer::oidEncoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("1.3.6.1") << QByteArray("1.3.6.1") << QByteArray::fromHex("06032b0601");
    QTest::newRow("leading dot") << QByteArray(".1.3.6") << QByteArray::fromHex("0603010306");
    QTest::newRow("2.999.1") << QByteArray("2.999.1") << QByteArray::fromHex("0603883701");
    QTest::newRow("big arc") << QByteArray("1.3.4294967295")
                             << QByteArray::fromHex("06062b8fffffff7f");
    QTest::newRow("sysDescr") << QByteArray("1.3.6.1.2.1.1.1.0")
                              << QByteArray::fromHex("06082b06010201010100");
}

void TestBer::oidEncoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    InlineBuffer buffer;
    // AppendOid takes zero-terminated dotted text, which constData of a QByteArray supplies.
    QCOMPARE(ber::AppendOid(buffer, text.constData()), 0);
    QCOMPARE(bytesOf(buffer), encoded);
}

// Each row must be refused: an arc of 2^32; a first arc above 2; a second arc of 40 or more under
// first arc 1; and 2.4294967295, whose combined value 80 + 4294967295 passes 32 bits. The last row
// is 1.3 plus 255 arcs, 257 in all, one more than the decoding test accepts.
void TestBer::oidEncodingRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("arc past 32 bits") << QByteArray("1.3.4294967296");
    QTest::newRow("first arc 3") << QByteArray("3.1");
    QTest::newRow("second arc 40 under 1") << QByteArray("1.40");
    QTest::newRow("combined first value past 32 bits") << QByteArray("2.4294967295");
    QByteArray many("1.3");
    for (int i = 0; i < 255; ++i)
        many += ".1";
    QTest::newRow("257 arcs") << many;
}

void TestBer::oidEncodingRefused()
{
    QFETCH(QByteArray, text);
    InlineBuffer buffer;
    // The buffer is preloaded, so the check proves that a refused OID leaves the earlier contents
    // untouched instead of adding a partial encoding.
    buffer.Assign("keep");
    QCOMPARE(ber::AppendOid(buffer, text.constData()), ber::ErrCannotEncode);
    QCOMPARE(buffer.Text(), "keep");
}

// Rows hold contents without tag and length. Malformed rows: an arc whose base-128 value reaches
// 2^32 (90 80 80 80 00), empty contents, and a last byte whose high bit is still set. The limit
// row is 2b then 254 bytes of 01. Since 2b expands to two arcs, that is 256 arcs and decodes; one
// more byte makes 257 and is refused.
void TestBer::oidDecoding_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("text"); // empty: malformed
    QTest::newRow("1.3.6.1") << QByteArray::fromHex("2b0601") << QByteArray("1.3.6.1");
    QTest::newRow("2.999.1") << QByteArray::fromHex("883701") << QByteArray("2.999.1");
    QTest::newRow("largest arc") << QByteArray::fromHex("2b8fffffff7f")
                                 << QByteArray("1.3.4294967295");
    QTest::newRow("arc past 32 bits") << QByteArray::fromHex("2b9080808000") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("unfinished arc") << QByteArray::fromHex("2b86") << QByteArray();
    QByteArray limit = QByteArray::fromHex("2b") + QByteArray(254, '\x01');
    QByteArray limitText("1.3");
    for (int i = 0; i < 254; ++i)
        limitText += ".1";
    QTest::newRow("256 arcs") << limit << limitText;
    QTest::newRow("257 arcs") << limit + QByteArray(1, '\x01') << QByteArray();
}

void TestBer::oidDecoding()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, text);
    InlineBuffer out;
    const int rc = ber::OidContentsToText(viewOf(contents), out);
    // An empty expected text marks a row that must fail, so no valid row can expect empty text.
    if (text.isEmpty()) {
        QCOMPARE(rc, ber::ErrMalformed);
    } else {
        QCOMPARE(rc, 0);
        QCOMPARE(QByteArray(out.Text()), text);
    }
}

// Each row breaks one header rule. 80 is the indefinite length, and 89 announces nine length
// bytes. 05 and 82 01 00 claim more content than follows. Eight ff length bytes would be negative
// as a signed 64-bit value, 1f is the high tag number form, and 82 with nothing after it is a
// header cut short.
void TestBer::malformedItems_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::newRow("indefinite length") << QByteArray::fromHex("048000");
    QTest::newRow("nine length bytes") << QByteArray::fromHex("0489000000000000000001aa");
    QTest::newRow("length past the end") << QByteArray::fromHex("04056162");
    QTest::newRow("long length past the end") << QByteArray::fromHex("0482010061");
    QTest::newRow("negative length") << QByteArray::fromHex("0488ffffffffffffffff00");
    QTest::newRow("high tag form") << QByteArray::fromHex("1f0100");
    QTest::newRow("truncated header") << QByteArray::fromHex("0482");
}

void TestBer::malformedItems()
{
    QFETCH(QByteArray, item);
    InlineBuffer out;
    // Every row must give ErrMalformed and not ErrMissing, because item 0 is present but
    // unreadable.
    QCOMPARE(ber::ReadItem(viewOf(item), 0, out, nullptr), ber::ErrMalformed);
}

// kind picks the reader. A Counter32 may take five content bytes only when the first is 00, the
// pad before a top bit of 1; a Counter64 (tag 46) likewise takes nine. Empty contents and a
// nine-byte INTEGER are refused, while ff 7f sign-extends to -129.
void TestBer::unsignedReads_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("kind"); // 0 signed, 1 unsigned 32, 2 unsigned 64
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value");
    QTest::newRow("counter32 all ones")
        << QByteArray::fromHex("4104ffffffff") << 1 << true << "4294967295";
    QTest::newRow("counter32 five bytes")
        << QByteArray::fromHex("410500ffffffff") << 1 << true << "4294967295";
    QTest::newRow("counter32 five bytes not zero-led")
        << QByteArray::fromHex("41050100000000") << 1 << false << "";
    QTest::newRow("counter32 empty") << QByteArray::fromHex("4100") << 1 << false << "";
    QTest::newRow("counter64 nine bytes")
        << QByteArray::fromHex("460900ffffffffffffffff") << 2 << true << "18446744073709551615";
    QTest::newRow("counter64 nine bytes not zero-led")
        << QByteArray::fromHex("460901ffffffffffffffff") << 2 << false << "";
    QTest::newRow("integer zero length") << QByteArray::fromHex("0200") << 0 << false << "";
    QTest::newRow("integer nine bytes")
        << QByteArray::fromHex("0209000000000000000001") << 0 << false << "";
    QTest::newRow("integer sign extended")
        << QByteArray::fromHex("0202ff7f") << 0 << true << "-129";
}

void TestBer::unsignedReads()
{
    QFETCH(QByteArray, item);
    QFETCH(int, kind);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    int rc = 0;
    QString read;
    // Each branch reads into a variable of its reader's own width and turns it into decimal text,
    // so one QString column serves signed, 32-bit and 64-bit results.
    if (kind == 0) {
        std::int64_t v = 0;
        rc = ber::ReadInt(viewOf(item), 0, v);
        read = QString::number(v);
    } else if (kind == 1) {
        std::uint32_t v = 0;
        rc = ber::ReadUnsigned(viewOf(item), 0, v);
        read = QString::number(v);
    } else {
        std::uint64_t v = 0;
        rc = ber::ReadUnsigned64(viewOf(item), 0, v);
        read = QString::number(v);
    }
    QCOMPARE(rc, ok ? 0 : ber::ErrMalformed);
    // Only successful rows carry a value to compare; failing rows hold an empty string.
    if (ok)
        QCOMPARE(read, value);
}

// The index counts items in a run of concatenated TLVs: 0 is INTEGER 5, 1 is OCTET STRING "A" and
// 2 is NULL. Index 3 therefore runs past the end and gives ErrMissing.
void TestBer::walkingItems()
{
    const QByteArray run = QByteArray::fromHex("020105"
                                               "040141"
                                               "0500");
    InlineBuffer out;
    std::uint8_t tag = 0;
    QCOMPARE(ber::ReadItem(viewOf(run), 1, out, &tag), 0);
    QCOMPARE(tag, std::uint8_t(0x04));
    QCOMPARE(out.Text(), "A");
    QCOMPARE(ber::ReadItem(viewOf(run), 3, out, &tag), ber::ErrMissing);
    // A broken item on the way makes the wanted one unreachable, not missing.
    const QByteArray broken = QByteArray::fromHex("020105"
                                                  "0409");
    // Here 04 09 claims nine content bytes and none follow, so the walk fails at item 1 before
    // reaching item 2.
    QCOMPARE(ber::ReadItem(viewOf(broken), 2, out, &tag), ber::ErrMalformed);
}

void TestBer::stripOuterHeader()
{
    InlineBuffer buffer;
    const QByteArray message = QByteArray::fromHex("3003020105"
                                                   "ff");
    buffer.Assign(message.constData(), message.size());
    std::uint8_t tag = 0;
    // Only the outer tag and length are removed; the trailing ff after the SEQUENCE's three
    // content bytes stays in the buffer.
    QCOMPARE(ber::StripOuterHeader(buffer, &tag), 0);
    QCOMPARE(tag, std::uint8_t(0x30));
    QCOMPARE(bytesOf(buffer), QByteArray::fromHex("020105ff"));

    // A datagram cut short: the outer SEQUENCE claims more than arrived.
    const QByteArray truncated = QByteArray::fromHex("3010020101");
    buffer.Assign(truncated.constData(), truncated.size());
    // 30 10 claims 16 content bytes, but only three follow.
    QCOMPARE(ber::StripOuterHeader(buffer, &tag), ber::ErrMalformed);
}

// BuildInt and ParseOid work on raw areas and count down the room or unread byte count they are
// given; they return null when the item does not fit. 0x12345678 needs tag, length and four
// content bytes, six in all, over the four available. 0x1234 needs exactly four, leaving room 0.
void TestBer::primitivesReportMissingRoom()
{
    std::uint8_t area[4];
    std::size_t room = sizeof area;
    QVERIFY(ber::BuildInt(area, room, ber::Integer, 0x12345678) == nullptr);
    room = sizeof area;
    std::uint8_t *end = ber::BuildInt(area, room, ber::Integer, 0x1234);
    QVERIFY(end != nullptr);
    QCOMPARE(room, std::size_t(0));

    const std::uint8_t item[] = { 0x06, 0x03, 0x2b, 0x06, 0x01 };
    std::size_t unread = sizeof item;
    std::uint8_t tag = 0;
    std::uint32_t arcs[3];
    std::size_t count = 0;
    // The contents 2b 06 01 expand to arcs 1, 3, 6, 1. That is four arcs, so three slots are
    // refused, while eight slots report count 4 and leave unread at 0.
    QVERIFY(
        ber::ParseOid(item, unread, tag, arcs, 3, count) == nullptr); // four arcs, room for three
    unread = sizeof item;
    std::uint32_t more[8];
    QVERIFY(ber::ParseOid(item, unread, tag, more, 8, count) != nullptr);
    QCOMPARE(count, std::size_t(4));
    QCOMPARE(unread, std::size_t(0));
}

QTEST_APPLESS_MAIN(TestBer)
#include "TestBer.moc"
