/*
 * Unit tests for SNMPMessage, the class that builds SNMP request datagrams and parses received
 * ones. Requests come from Build, which takes a PDU selector and a VarBindList. Received datagrams
 * are fed to ParseHeaders and then to ParsePdu, in that order, and ParsePdu fills a VarBindList.
 * Test datagrams are either hand-assembled from BER pieces by the local helpers or taken from
 * Build's own output, which gives a round trip. Data-driven slots pair each input with the type,
 * text or return code it should produce.
 */
#include "snmp/SNMPMessage.h"
#include "snmp/VarBindList.h"

#include <arpa/inet.h>

#include <QtTest>

using snmp::SNMPMessage;
using snmp::VarBindList;
namespace ber = snmp::ber;

namespace {

QByteArray packetOf(const SNMPMessage &message)
{
    // Copies the encoded datagram out of the message so QCOMPARE can diff it as hex.
    return QByteArray(message.packet.Text(), int(message.packet.Length()));
}

void setEntry(VarBindList &list, int i, const char *oid, int type, const QByteArray &value)
{
    // Grows the list only when index i is past its end, so entries can be filled in ascending
    // order without a separate SetCount.
    if (list.Count() <= i)
        list.SetCount(i + 1);
    VarBindList::Entry *entry = list.At(i);
    entry->oid.Assign(oid);
    entry->type = type;
    entry->value.Assign(value.constData(), value.size());
}

// A v2c Response with the given bindings (each already encoded as OID item + value item).
QByteArray response(const QByteArray &bindings, quint8 pduTag = 0xA2)
{
    // The steps run inside out: the binding list is wrapped as a SEQUENCE first, then placed after
    // the three PDU integers. The message body is wrapped last, because each wrapper needs the
    // finished length of its contents.
    snmp::InlineBuffer list;
    list.Assign(bindings.constData(), bindings.size());
    ber::WrapConstructed(list, ber::Sequence);
    snmp::InlineBuffer pdu;
    // In order, these are request-id 7, then error-status 0 and error-index 0. receivedValueTexts
    // later expects requestId to read back as 7.
    ber::AppendInt(pdu, 7);
    ber::AppendInt(pdu, 0);
    ber::AppendInt(pdu, 0);
    pdu.Append(list.Data(), long(list.Length()));
    snmp::InlineBuffer message;
    // Version 1 is v2c, so the parser takes the community-based path.
    ber::AppendInt(message, 1);
    ber::AppendString(message, "public", -1);
    ber::AppendItem(message, pduTag, ber::ViewOf(pdu));
    ber::WrapConstructed(message, ber::Sequence);
    return QByteArray(message.Text(), int(message.Length()));
}

QByteArray binding(const QByteArray &oidContents, const QByteArray &value)
{
    // Lengths are written as single short-form bytes, so this only suits OIDs and bindings whose
    // contents stay under 128 bytes.
    QByteArray inner = QByteArray(1, '\x06') + char(oidContents.size()) + oidContents + value;
    return QByteArray(1, '\x30') + char(inner.size()) + inner;
}

} // namespace

class TestSNMPMessage : public QObject
{
    Q_OBJECT

private slots:
    void getRequestBytes();
    void getBulkFields();
    void receivedValueTexts_data();
    void receivedValueTexts();
    void moreThan1024Bindings();
    void roundTripOfASet();
    void v1TrapFields();
    void badDatagrams_data();
    void badDatagrams();
};

void TestSNMPMessage::getRequestBytes()
{
    SNMPMessage message;
    message.community.Assign("vorbel");
    VarBindList list;
    setEntry(list, 0, "1.3.6.1.2.1.1.1.0", 4, "old value");
    // Build(1, ...) produces a GetRequest, tag a0. The expected bytes carry the entry's value as
    // NULL (0500) rather than "old value", and Build also rewrites the entry's type to 5.
    QCOMPARE(message.Build(1, list), 0);
    const QByteArray expected = QByteArray::fromHex("3026020101040676") + "orbel"
        + QByteArray::fromHex("a019020101020100020100300e300c06082b060102010101000500");
    QCOMPARE(packetOf(message).toHex(), expected.toHex());
    // The counter advances after use: the packet carries id 1, builtRequestId records it, and
    // requestId is left at 2 for the next Build.
    QCOMPARE(message.requestId, 2u);
    QCOMPARE(message.builtRequestId, 1u);
    QCOMPARE(list.At(0)->type, 5);
}

void TestSNMPMessage::getBulkFields()
{
    SNMPMessage message;
    message.community.Assign("vorbel");
    message.nonRepeaters = 2;
    message.maxRepetitions = 10;
    message.errorStatus = 3; // a request never carries an error status of its own
    VarBindList list;
    setEntry(list, 0, "1.3.6.1.2.1.2", 5, "");
    QCOMPARE(message.Build(6, list), 0);
    // a5 is the GetBulk tag.
    QVERIFY(packetOf(message).contains(QByteArray::fromHex("a5")));
    // After request-id 1, the error-status and error-index slots carry nonRepeaters 2 and
    // maxRepetitions 10 (020101 020102 02010a), followed by the binding SEQUENCE. The errorStatus
    // of 3 set above therefore never reaches the wire.
    QVERIFY(packetOf(message).contains(QByteArray::fromHex("02010102010202010a30")));
}

void TestSNMPMessage::receivedValueTexts_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text"); // empty with type -1: malformed
    QTest::newRow("counter64 zero") << QByteArray::fromHex("460100") << 70 << QByteArray("0");
    QTest::newRow("integer -1") << QByteArray::fromHex("0201ff") << 2 << QByteArray("-1");
    QTest::newRow("ip address") << QByteArray::fromHex("40040a000101") << 64
                                << QByteArray("10.0.1.1");
    // Five content bytes decode to 2^32, so the TimeTicks value is read wider than 32 bits and is
    // not truncated.
    QTest::newRow("timeticks past 32 bits")
        << QByteArray::fromHex("43050100000000") << 67 << QByteArray("4294967296");
    // An all-ones unsigned application type must print as 4294967295, not as -1.
    QTest::newRow("counter32 all ones")
        << QByteArray::fromHex("4104ffffffff") << 65 << QByteArray("4294967295");
    QTest::newRow("gauge32 all ones")
        << QByteArray::fromHex("4204ffffffff") << 66 << QByteArray("4294967295");
    QTest::newRow("timeticks all ones")
        << QByteArray::fromHex("4304ffffffff") << 67 << QByteArray("4294967295");
    QTest::newRow("oid") << QByteArray::fromHex("06032b0601") << 6 << QByteArray("1.3.6.1");
    // The expected text is built with an explicit length, so an embedded NUL is kept rather than
    // cutting the octet string short.
    QTest::newRow("octets") << QByteArray::fromHex("0403610062") << 4 << QByteArray("a\0b", 3);
    // A context-specific exception (tag 0x82, type 130) is turned into error text instead of a
    // value.
    QTest::newRow("end of mib") << QByteArray::fromHex("8200") << 130
                                << QByteArray("error: endOfMibView");
    // An IpAddress is accepted only with exactly four content bytes; the rows for three or five
    // bytes, and for an empty INTEGER, expect ParsePdu to fail.
    QTest::newRow("short ip address") << QByteArray::fromHex("40030a0001") << -1 << QByteArray();
    QTest::newRow("long ip address") << QByteArray::fromHex("40050a00010101") << -1 << QByteArray();
    QTest::newRow("empty integer") << QByteArray::fromHex("0200") << -1 << QByteArray();
}

void TestSNMPMessage::receivedValueTexts()
{
    QFETCH(QByteArray, value);
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    const QByteArray datagram = response(binding(QByteArray::fromHex("2b0601020101030000"), value));
    SNMPMessage message;
    VarBindList list;
    QCOMPARE(message.ParseHeaders(
                 reinterpret_cast<const quint8 *>(datagram.constData()), datagram.size()),
        0);
    const int rc = message.ParsePdu(list);
    // Malformed rows stop here, because a failed ParsePdu leaves no entry to inspect.
    if (type < 0) {
        QCOMPARE(rc, ber::ErrMalformed);
        return;
    }
    QCOMPARE(rc, 0);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.At(0)->type, type);
    QCOMPARE(QByteArray(list.At(0)->value.Text(), int(list.At(0)->value.Length())), text);
    QCOMPARE(message.requestId, 7u);
    QCOMPARE(message.pduType, quint8(0xA2));
    QCOMPARE(message.community.Text(), "public");
}

void TestSNMPMessage::moreThan1024Bindings()
{
    QByteArray bindings;
    // 1025 bindings, one more than the parser keeps. The last OID arc cycles through 1..100, so
    // every sub-identifier stays a single byte.
    for (int i = 0; i < 1025; ++i)
        bindings += binding(
            QByteArray::fromHex("2b06") + char(i % 100 + 1), QByteArray::fromHex("0500"));
    const QByteArray datagram = response(bindings);
    SNMPMessage message;
    VarBindList list;
    QCOMPARE(message.ParseHeaders(
                 reinterpret_cast<const quint8 *>(datagram.constData()), datagram.size()),
        0);
    QCOMPARE(message.ParsePdu(list), 0);
    // The extra binding is dropped silently: the count is capped at 1024 and the return code is
    // still 0.
    QCOMPARE(list.Count(), 1024);
}

void TestSNMPMessage::roundTripOfASet()
{
    SNMPMessage out;
    out.community.Assign("private");
    VarBindList list;
    setEntry(list, 0, "1.3.6.1.2.1.1.5.0", 4, "name");
    // -129 needs two bytes in two's complement, and the rows below reach the Counter32 and
    // Counter64 maxima and a TimeTicks of 2^32. This way each text has to survive encoding and
    // decoding unchanged.
    setEntry(list, 1, "1.3.6.1.4.1.1.1", 2, "-129");
    setEntry(list, 2, "1.3.6.1.4.1.1.2", 64, "192.0.2.7");
    setEntry(list, 3, "1.3.6.1.4.1.1.3", 65, "4294967295");
    setEntry(list, 4, "1.3.6.1.4.1.1.4", 70, "18446744073709551615");
    setEntry(list, 5, "1.3.6.1.4.1.1.5", 67, "4294967296");
    setEntry(list, 6, "1.3.6.1.4.1.1.6", 6, "1.3.6.1.6.3.1");
    setEntry(list, 7, "1.3.6.1.4.1.1.7", 5, "");
    QCOMPARE(out.Build(3, list), 0);

    SNMPMessage in;
    VarBindList back;
    QCOMPARE(in.ParseHeaders(out.packet.Data(), out.packet.Length()), 0);
    QCOMPARE(in.ParsePdu(back), 0);
    // Build(3, ...) is expected to come back as a SetRequest, tag A3.
    QCOMPARE(in.pduType, quint8(0xA3));
    QCOMPARE(back.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        QCOMPARE(back.At(i)->oid.Text(), list.At(i)->oid.Text());
        QCOMPARE(back.At(i)->type, list.At(i)->type);
        QCOMPARE(back.At(i)->value.Text(), list.At(i)->value.Text());
    }
}

void TestSNMPMessage::v1TrapFields()
{
    SNMPMessage out;
    out.version = SNMPMessage::V1;
    out.community.Assign("public");
    out.enterprise.Assign("1.3.6.1.4.1.8072");
    // agentAddress is held in network byte order, hence htonl here and ntohl on the parsed side.
    out.agentAddress = htonl(0xC0000205);
    out.genericTrap = 6;
    out.specificTrap = 17;
    out.timeStampLow = 12345;
    VarBindList list;
    setEntry(list, 0, "1.3.6.1.4.1.8072.1", 4, "x");
    QCOMPARE(out.Build(5, list), 0);

    SNMPMessage in;
    VarBindList back;
    QCOMPARE(in.ParseHeaders(out.packet.Data(), out.packet.Length()), 0);
    QCOMPARE(in.ParsePdu(back), 0);
    QCOMPARE(in.pduType, quint8(0xA4));
    QCOMPARE(in.enterprise.Text(), "1.3.6.1.4.1.8072");
    QCOMPARE(ntohl(in.agentAddress), 0xC0000205u);
    QCOMPARE(in.genericTrap, 6);
    QCOMPARE(in.specificTrap, 17);
    QCOMPARE(in.timeStampLow, 12345u);
    QCOMPARE(back.Count(), 1);

    // An agent address of three bytes is refused rather than read past.
    snmp::InlineBuffer pdu;
    // The PDU fields are appended in v1 Trap order: enterprise, agent address, generic trap,
    // specific trap, timestamp, then an empty binding SEQUENCE.
    ber::AppendOid(pdu, "1.3.6.1.4.1.8072");
    ber::AppendString(pdu, "\xc0\x00\x02", 3, ber::IpAddress);
    ber::AppendInt(pdu, 6);
    ber::AppendInt(pdu, 17);
    ber::AppendUnsigned(pdu, 1, ber::TimeTicks);
    snmp::InlineBuffer empty;
    ber::WrapConstructed(empty, ber::Sequence);
    pdu.Append(empty.Data(), long(empty.Length()));
    snmp::InlineBuffer message;
    ber::AppendInt(message, 0);
    ber::AppendString(message, "public", -1);
    ber::AppendItem(message, 0xA4, ber::ViewOf(pdu));
    ber::WrapConstructed(message, ber::Sequence);
    SNMPMessage broken;
    // The headers of this trap are valid, so only ParsePdu sees the bad address.
    QCOMPARE(broken.ParseHeaders(message.Data(), message.Length()), 0);
    QCOMPARE(broken.ParsePdu(back), ber::ErrMalformed);
}

void TestSNMPMessage::badDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("headerCode");
    QTest::addColumn<int>("pduCode");
    const QByteArray good
        = response(binding(QByteArray::fromHex("2b06"), QByteArray::fromHex("0500")));
    // Dropping the last three bytes leaves the outer length pointing past the end of the datagram.
    QTest::newRow("truncated") << good.left(good.size() - 3) << 446 << 0;
    QTest::newRow("not a sequence") << QByteArray::fromHex("0403020101") << 446 << 0;
    QByteArray v2 = good;
    // Offset 4 is the version value only because the outer SEQUENCE uses a one-byte short-form
    // length here.
    v2[4] = 2;
    QTest::newRow("version 2") << v2 << 305 << 0;
    QByteArray v3 = good;
    v3[4] = 3;
    QTest::newRow("version 3 without security") << v3 << 305 << 0;
    QTest::newRow("pdu tag a9") << response(QByteArray(), 0xA9) << 0 << 306;
    // A tag byte of 0x9F has all five low bits set, which in BER marks a multi-byte tag. The
    // expected code differs from the one for an unknown single-byte tag such as a9 or 30.
    QTest::newRow("pdu tag 9f") << response(QByteArray(), 0x9F) << 0 << 446;
    QTest::newRow("pdu tag 30") << response(QByteArray(), 0x30) << 0 << 306;
    QTest::newRow("binding without value") << response(QByteArray::fromHex("3004"
                                                                           "06022b06"))
                                           << 0 << 446;
    // An empty binding list is accepted by both steps.
    QTest::newRow("no bindings") << response(QByteArray()) << 0 << 0;
}

void TestSNMPMessage::badDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, headerCode);
    QFETCH(int, pduCode);
    SNMPMessage message;
    VarBindList list;
    QCOMPARE(message.ParseHeaders(
                 reinterpret_cast<const quint8 *>(datagram.constData()), datagram.size()),
        headerCode);
    // ParsePdu runs only after the headers are accepted, since it continues from the state
    // ParseHeaders leaves behind.
    if (headerCode == 0)
        QCOMPARE(message.ParsePdu(list), pduCode);
}

// No QCoreApplication is created. The moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSNMPMessage)
#include "TestSNMPMessage.moc"
