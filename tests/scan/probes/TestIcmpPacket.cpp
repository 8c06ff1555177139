// Echo requests on the wire and the rules that sort what comes back.
#include "scan/probes/IcmpPacket.h"

#include <QtTest>

namespace icmp = probes::icmp;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An echo reply behind a plain 20-byte IPv4 header, checksum right unless told otherwise.
QByteArray replyDatagram(
    quint16 identifier, quint16 sequence, quint8 type = icmp::kEchoReply, int ihlWords = 5)
{
    QByteArray message
        = icmp::buildEchoRequest(identifier, sequence, icmp::defaultPayload(sequence));
    message[0] = char(type);
    message[2] = message[3] = 0;
    const quint16 sum = icmp::internetChecksum(
        reinterpret_cast<const uchar *>(message.constData()), message.size());
    message[2] = char(sum >> 8);
    message[3] = char(sum & 0xFF);
    QByteArray header = icmp::syntheticIPv4Header(0xC6336401, 0xC633640A, 64, 1, message.size());
    header[0] = char(0x40 | ihlWords);
    header += QByteArray((ihlWords - 5) * 4, '\0');
    return header + message;
}

} // namespace

class TestIcmpPacket : public QObject
{
    Q_OBJECT

private slots:
    void echoRequestGolden_data()
    {
        QTest::addColumn<quint16>("identifier");
        QTest::addColumn<quint16>("sequence");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray blanks26(26, ' ');
        const QByteArray tail(" bottles of beer on the wall");
        QTest::newRow("sequence 0") << quint16(0x1234) << quint16(0)
                                    << hex("08 00 06 ed 12 34 00 00") + blanks26 + "99" + tail;
        QTest::newRow("sequence 100 carries 99 again") << quint16(
            0x1234) << quint16(100) << hex("08 00 06 89 12 34 00 64") + blanks26 + "99" + tail;
        QTest::newRow("sequence 65535") << quint16(0xBEEF) << quint16(65535)
                                        << hex("08 00 5d 36 be ef ff ff") + blanks26 + "64" + tail;
        QTest::newRow("single digit") << quint16(
            0) << quint16(37) << hex("08 00 1c 03 00 00 00 25") + QByteArray(26, ' ') + "62" + tail;
    }

    void echoRequestGolden()
    {
        QFETCH(quint16, identifier);
        QFETCH(quint16, sequence);
        QFETCH(QByteArray, expected);
        const QByteArray request
            = icmp::buildEchoRequest(identifier, sequence, icmp::defaultPayload(sequence));
        QCOMPARE(request.size(), 64);
        QCOMPARE(request.toHex(' '), expected.toHex(' '));
    }

    void payloadIsAlways56Bytes()
    {
        for (int sequence : { 0, 1, 9, 10, 99, 100, 65535 })
            QCOMPARE(icmp::defaultPayload(quint16(sequence)).size(), 56);
        QCOMPARE(icmp::defaultPayload(99).left(28).trimmed(), QByteArray("0"));
    }

    void callerPayloadIsTakenUnchanged()
    {
        const QByteArray request = icmp::buildEchoRequest(1, 2, QByteArray("abc"));
        QCOMPARE(request.size(), 11);
        QCOMPARE(request.mid(8), QByteArray("abc"));
        QCOMPARE(icmp::internetChecksum(
                     reinterpret_cast<const uchar *>(request.constData()), request.size()),
            0);
    }

    void headerOffset_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("offset");
        const QByteArray good = replyDatagram(7, 0);
        QTest::newRow("plain header") << good << 20;
        QTest::newRow("with options") << replyDatagram(7, 0, icmp::kEchoReply, 6) << 24;
        QTest::newRow("27 bytes") << good.left(27) << -1;
        QTest::newRow("28 bytes") << good.left(28) << 20;
        QByteArray v6 = good;
        v6[0] = char(0x65);
        QTest::newRow("not version 4") << v6 << -1;
        QByteArray udp = good;
        udp[9] = char(17);
        QTest::newRow("not ICMP") << udp << -1;
        QByteArray far = good.left(40);
        far[0] = char(0x4F); // 60-byte header in a 40-byte datagram
        QTest::newRow("header length past the end") << far << -1;
    }

    void headerOffset()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, offset);
        QCOMPARE(icmp::icmpHeaderOffsetInPacket(datagram), offset);
    }

    void validity_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<quint16>("identifier");
        QTest::addColumn<quint16>("nextSequence");
        QTest::addColumn<bool>("valid");
        QTest::newRow("reply to a sent echo")
            << replyDatagram(0x4242, 3) << quint16(0x4242) << quint16(4) << true;
        QTest::newRow("sequence not yet sent")
            << replyDatagram(0x4242, 4) << quint16(0x4242) << quint16(4) << false;
        QTest::newRow("just after the wrap")
            << replyDatagram(0x4242, 65535) << quint16(0x4242) << quint16(0) << false;
        QTest::newRow("previous target's identifier")
            << replyDatagram(0x4241, 3) << quint16(0x4242) << quint16(4) << false;
        QTest::newRow("echo request") << replyDatagram(0x4242, 3, icmp::kEchoRequest)
                                      << quint16(0x4242) << quint16(4) << false;
        QTest::newRow("time exceeded") << replyDatagram(0x4242, 3, icmp::kTimeExceeded)
                                       << quint16(0x4242) << quint16(4) << false;
        QByteArray damaged = replyDatagram(0x4242, 3);
        damaged[40] = char(damaged[40] ^ 0x01);
        QTest::newRow("bad checksum") << damaged << quint16(0x4242) << quint16(4) << false;
        QTest::newRow("too short")
            << replyDatagram(0x4242, 3).left(27) << quint16(0x4242) << quint16(4) << false;
    }

    void validity()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(quint16, identifier);
        QFETCH(quint16, nextSequence);
        QFETCH(bool, valid);
        QCOMPARE(icmp::isValidPingResponsePacket(datagram, identifier, nextSequence), valid);
    }

    // The identifier a datagram socket put on the wire is swapped for the target's own; the
    // checksum must stay as right (or as wrong) as it was.
    void identifierSwapKeepsChecksumState()
    {
        QByteArray good = icmp::buildEchoRequest(0x1111, 5, icmp::defaultPayload(5));
        icmp::replaceWordKeepingChecksum(good, 4, 0xABCD);
        QCOMPARE(icmp::readBigEndian16(good, 4), quint16(0xABCD));
        QCOMPARE(
            icmp::internetChecksum(reinterpret_cast<const uchar *>(good.constData()), good.size()),
            0);

        QByteArray bad = icmp::buildEchoRequest(0x1111, 5, icmp::defaultPayload(5));
        bad[20] = char(bad[20] ^ 0x10);
        icmp::replaceWordKeepingChecksum(bad, 4, 0xABCD);
        QVERIFY(icmp::internetChecksum(reinterpret_cast<const uchar *>(bad.constData()), bad.size())
            != 0);
    }

    void syntheticHeaderIsAValidIPv4Header()
    {
        const QByteArray header = icmp::syntheticIPv4Header(0xC6336401, 0, 63, 1, 64);
        QCOMPARE(header.toHex(' '),
            QByteArray("45 00 00 54 00 00 00 00 3f 01 51 75 c6 33 64 01 00 00 00 00"));
        QCOMPARE(icmp::internetChecksum(
                     reinterpret_cast<const uchar *>(header.constData()), header.size()),
            0);
    }
};

QTEST_GUILESS_MAIN(TestIcmpPacket)
#include "TestIcmpPacket.moc"
