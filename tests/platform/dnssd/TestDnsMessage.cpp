/*
 * Checks DnsMessage parsing and encoding against hand-built datagrams. A shared response covers
 * name compression, the cache-flush bit and the typed fields each record type fills. NSEC rows
 * check the type list read from the record's bitmap. Malformed rows check that parse returns no
 * message and reports, through its ParseError out-parameter, which stage failed. Round trips feed
 * encode output back into parse and compare with sameRecord, so they hold however the encoder lays
 * out names.
 */
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/DnsMessage.h"
#include "platform/dnssd/TxtRecord.h"

#include <QtTest>

using namespace platform::dnssd;

namespace {
// A responder's answer with name compression: PTR for "Office.Mac" (a dot inside the instance
// label), then SRV, TXT, A and AAAA with the cache-flush bit.
const QByteArray kResponse = QByteArray::fromHex(
    "000084000000000100000004055f68747470045f746370056c6f63616c00000c000100001194000d0a4f666669"
    "63652e4d6163c00cc02800218001000000780013000000001f900a6f66666963652d6d6163c017c02800108001"
    "00001194001506706174683d2f0d6d6f64656c3d4d616331342c32c04700018001000000780004c6336415c047"
    "001c8001000000780010fe800000000000000000000000000001");
} // namespace

class TestDnsMessage : public QObject
{
    Q_OBJECT

private slots:
    void parsesACompressedResponse();
    void readsTheTypesAnNsecRecordLists_data();
    void readsTheTypesAnNsecRecordLists();
    void rejectsMalformedMessages_data();
    void rejectsMalformedMessages();
    void encodesWhatItParses();
    void questionKeepsTheUnicastBitApart();
};

void TestDnsMessage::parsesACompressedResponse()
{
    // parse returns an empty optional on any failure, so each QVERIFY on the result guards the
    // dereferences that follow it.
    const std::optional<DnsMessage> message = DnsMessage::parse(kResponse);
    QVERIFY(message);
    QVERIFY(message->isResponse());
    QCOMPARE(message->answers.size(), 1);
    QCOMPARE(message->additionals.size(), 4);

    const DnsRecord &ptr = message->answers[0];
    QCOMPARE(ptr.type, RRType::PTR);
    QCOMPARE(ptr.ttl, 4500u);
    // labelText gives the label's raw text with the dot unescaped, while toString escapes that dot
    // with a backslash so the printed name still splits into the right labels.
    QCOMPARE(ptr.target.labelText(0), QStringLiteral("Office.Mac"));
    QCOMPARE(ptr.target.toString(), QStringLiteral("Office\\.Mac._http._tcp.local."));

    const DnsRecord &srv = message->additionals[0];
    QCOMPARE(srv.type, RRType::SRV);
    QCOMPARE(srv.rrClass, RRClass::IN); // the cache-flush bit is not part of the class
    QVERIFY(srv.cacheFlush);
    QCOMPARE(srv.port, quint16(8080));
    QCOMPARE(srv.target.toString(), QStringLiteral("office-mac.local."));
    // The SRV's owner is the instance name the PTR points to; comparing DnsName values ties the
    // two records together across compression pointers.
    QCOMPARE(srv.name, ptr.target);

    const TxtRecord txt = TxtRecord::decode(message->additionals[1].rdata);
    QCOMPARE(txt.value(QStringLiteral("model")), QByteArray("Mac14,2"));

    QCOMPARE(message->additionals[2].address, QHostAddress(QStringLiteral("198.51.100.21")));
    QCOMPARE(message->additionals[3].address, QHostAddress(QStringLiteral("fe80::1")));

    // Canonical data: the same SRV written without compression is the same record.
    const DnsRecord plain = DnsRecord::makeSrv(srv.name, 8080, srv.target, 10);
    QVERIFY(plain.sameRecord(srv));
}

// Each row pairs raw NSEC type-bitmap bytes with the type list parse must produce. Type 257 lies
// past the first window of 256 types, so that row's bitmap needs a second window block.
void TestDnsMessage::readsTheTypesAnNsecRecordLists_data()
{
    QTest::addColumn<QByteArray>("bitmap");
    QTest::addColumn<QList<quint16>>("types");

    QTest::newRow("A") << QByteArray::fromHex("000140") << QList<quint16> { RRType::A };
    QTest::newRow("AAAA") << QByteArray::fromHex("000400000008") << QList<quint16> { RRType::AAAA };
    QTest::newRow("A, AAAA and NSEC") << QByteArray::fromHex("0006400000080001")
                                      << QList<quint16> { RRType::A, RRType::AAAA, RRType::NSEC };
    QTest::newRow("second window")
        << QByteArray::fromHex("000140010140") << QList<quint16> { RRType::A, 257 };
}

void TestDnsMessage::readsTheTypesAnNsecRecordLists()
{
    QFETCH(QByteArray, bitmap);
    QFETCH(QList<quint16>, types);
    // "host.local." NSEC, its next name a compression pointer back to its own name.
    QByteArray datagram = QByteArray::fromHex("000084000000000100000000"
                                              "04686f7374056c6f63616c00002f800100000078");
    // The rdata is a two-byte next name followed by the row's bitmap, so the record's data length
    // changes from row to row.
    const QByteArray rdata = QByteArray::fromHex("c00c") + bitmap;
    // The data length is written as a zero high byte and the size as the low byte, which only
    // works while rdata stays under 256 bytes.
    datagram.append(char(0)).append(char(rdata.size())).append(rdata);

    const std::optional<DnsMessage> message = DnsMessage::parse(datagram);
    QVERIFY(message);
    QCOMPARE(message->answers.size(), 1);
    const DnsRecord &nsec = message->answers[0];
    QCOMPARE(nsec.type, RRType::NSEC);
    QVERIFY(nsec.cacheFlush);
    // For NSEC the next name lands in target; since it was a pointer back to the owner, it prints
    // as the owner's name.
    QCOMPARE(nsec.target.toString(), QStringLiteral("host.local."));
    QCOMPARE(nsec.types, types);

    // Canonical data: written out with the next name in full, it is the same record.
    const std::optional<DnsMessage> again = DnsMessage::parse(message->encode());
    QVERIFY(again);
    QVERIFY(again->answers[0].sameRecord(nsec));
    QCOMPARE(again->answers[0].types, types);
}

void TestDnsMessage::rejectsMalformedMessages_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("error");

    const QByteArray header = QByteArray::fromHex("000084000000000100000000");
    QTest::newRow("short header") << QByteArray::fromHex("0000840000")
                                  << int(ParseError::ShortHeader);
    // The header alone promises a record with no bytes behind it, and that is reported as
    // BadRecord rather than ShortHeader.
    QTest::newRow("more answers than bytes") << header << int(ParseError::BadRecord);
    QTest::newRow("question cut short") << QByteArray::fromHex("000000000001000000000000"
                                                               "016100000c")
                                        << int(ParseError::BadQuestion);
    // BadRecord covers a data length running past the datagram. The later rows carry complete data
    // that is wrong for its type and give BadRecordData instead.
    QTest::newRow("data length past the end") << header
            + QByteArray::fromHex("0161000001000100000078"
                                  "0010c0a8") << int(ParseError::BadRecord);
    QTest::newRow("A record of 5 bytes") << header
            + QByteArray::fromHex("0161000001000100000078"
                                  "0005c0a8000102")
                                         << int(ParseError::BadRecordData);
    QTest::newRow("AAAA record of 4 bytes") << header
            + QByteArray::fromHex("016100001c000100000078"
                                  "0004c0a80001")
                                            << int(ParseError::BadRecordData);
    // A PTR name must end exactly at its data length: running past it and leaving bytes after it
    // are both BadRecordData.
    QTest::newRow("PTR name runs past its data") << header
            + QByteArray::fromHex("016100000c000100000078"
                                  "000203626300") << int(ParseError::BadRecordData);
    QTest::newRow("PTR with bytes after its name") << header
            + QByteArray::fromHex("016100000c000100000078"
                                  "0003000000") << int(ParseError::BadRecordData);
    QTest::newRow("SRV shorter than its fixed part") << header
            + QByteArray::fromHex("0161000021000100000078"
                                  "000400000000") << int(ParseError::BadRecordData);
}

void TestDnsMessage::rejectsMalformedMessages()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, error);
    // why starts as None, so a failure that never sets a reason fails the comparison instead of
    // matching by chance.
    ParseError why = ParseError::None;
    QVERIFY(!DnsMessage::parse(datagram, &why));
    QCOMPARE(int(why), error);
}

void TestDnsMessage::encodesWhatItParses()
{
    // Only flags and additional records are compared. cacheFlush is checked apart from sameRecord,
    // so a flag lost while encoding shows up here.
    const std::optional<DnsMessage> first = DnsMessage::parse(kResponse);
    QVERIFY(first);
    const std::optional<DnsMessage> second = DnsMessage::parse(first->encode());
    QVERIFY(second);
    QCOMPARE(second->flags, first->flags);
    QCOMPARE(second->additionals.size(), first->additionals.size());
    for (qsizetype i = 0; i < first->additionals.size(); ++i) {
        QVERIFY(second->additionals[i].sameRecord(first->additionals[i]));
        QCOMPARE(second->additionals[i].cacheFlush, first->additionals[i].cacheFlush);
    }
}

void TestDnsMessage::questionKeepsTheUnicastBitApart()
{
    DnsMessage query;
    // The fourth member is the unicast-response flag. After the round trip qclass still reads IN,
    // so parse takes the flag out of the class value instead of leaving the two combined.
    query.questions.append(
        { DnsName::parse(u"20.1.168.192.in-addr.arpa."), RRType::PTR, RRClass::IN, true });
    const std::optional<DnsMessage> parsed = DnsMessage::parse(query.encode());
    QVERIFY(parsed);
    QCOMPARE(parsed->questions.size(), 1);
    QCOMPARE(parsed->questions[0].qclass, RRClass::IN);
    QVERIFY(parsed->questions[0].unicastResponse);
    QVERIFY(!parsed->isResponse());
}

QTEST_GUILESS_MAIN(TestDnsMessage)
#include "TestDnsMessage.moc"
