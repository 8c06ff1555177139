// Node-status queries and replies as the NetBIOS probe writes and reads them.
#include "scan/probes/NetbiosNodeStatus.h"
#include "scan/probes/ZQNetbiosScanner.h"

#include <QtTest>

namespace netbios = probes::netbios;

namespace {

// Builds one 18-byte name-table entry: the name cut or blank-padded to 15 bytes, the suffix byte,
// then two flag bytes, where 0x84 differs from 0x04 only in the high bit that marks a group name.
// For example, nameRecord("NAS", 0x20, false) gives "NAS", 12 blanks, 0x20, 0x04, 0x00.
QByteArray nameRecord(const QByteArray &name, quint8 suffix, bool group)
{
    QByteArray r = name.left(15).leftJustified(15, ' ');
    r.append(char(suffix));
    r.append(char(group ? 0x84 : 0x04));
    r.append('\0');
    return r;
}

// A reply as a peer sends it: header, the question echoed, the name table, statistics.
QByteArray reply(quint16 transactionId, const QList<QByteArray> &records, int claimedCount = -1)
{
    // Starting from the 50-byte query keeps the transaction id and the echoed question byte for
    // byte; overwriting the two flag bytes with 0x84 0x00 turns it into an answer.
    QByteArray r = netbios::buildNodeStatusQuery(transactionId);
    r[2] = char(0x84);
    r[3] = 0;
    // Offsets from here on: TTL at 50..53, data length at 54..55, name count at 56, first record
    // at 57.
    r += QByteArray::fromHex("00000000"); // time to live
    QByteArray data;
    // claimedCount lets a row state more names than it carries; it is stored in one byte, so only
    // 0..255 survive.
    data.append(char(claimedCount < 0 ? records.size() : claimedCount));
    for (const QByteArray &record : records)
        data += record;
    // The 6-byte unit identifier follows the records, then 40 zero bytes of statistics. With one
    // record, the identifier takes offsets 75..80 and the reply is 121 bytes long.
    data += QByteArray::fromHex("001132000021") + QByteArray(40, '\0');
    // Data length, big-endian. One record gives 1 + 18 + 6 + 40 = 65, so the bytes are 0x00 0x41.
    r.append(char(data.size() >> 8));
    r.append(char(data.size() & 0xFF));
    return r + data;
}

} // namespace

class TestNetbiosNodeStatus : public QObject
{
    Q_OBJECT

private slots:
    // The query is a 12-byte header (id, flags 0x0010, one question), a 34-byte name (length 0x20,
    // 32 letters, terminating zero), then type 0x0021 and class 0x0001: 12 + 34 + 4 = 50.
    void queryForStarIsGolden()
    {
        const QByteArray query = netbios::buildNodeStatusQuery(0xABCD);
        QCOMPARE(query.size(), 50);
        QCOMPARE(query.left(12).toHex(' '), QByteArray("ab cd 00 10 00 01 00 00 00 00 00 00"));
        // '*' is 0x2A. Each nibble is added to 'A', which gives "CK", and the 15 bytes after it
        // are zero, which gives 30 'A'.
        QCOMPARE(query.mid(12, 34),
            QByteArray("\x20"
                       "CK")
                + QByteArray(30, 'A') + QByteArray(1, '\0'));
        QCOMPARE(query.mid(46).toHex(' '), QByteArray("00 21 00 01"));
    }

    void nameEncoding_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("suffix");
        QTest::addColumn<QByteArray>("encoded");
        // The wildcard is padded with zero bytes, not blanks, and suffix 0 also encodes as "AA".
        QTest::newRow("star") << QByteArray("*") << 0 << QByteArray("CK") + QByteArray(30, 'A');
        // "ab" becomes "AB" (0x41 0x42, which encode as "EB" "EC"), then 13 blanks encode as "CA"
        // each, then suffix 0x20 encodes as a final "CA".
        QTest::newRow("lower case is upper-cased, blank padded") << QByteArray(
            "ab") << 0x20 << QByteArray("EBEC") + QByteArray("CA").repeated(13) + "CA";
    }

    void nameEncoding()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, suffix);
        QFETCH(QByteArray, encoded);
        QCOMPARE(netbios::encodeName(name, quint8(suffix)), encoded);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("workstation"); // null: none
        const QByteArray tenLetters("TENLETTERS");
        QTest::newRow("unique 0x00 first")
            << reply(1, { nameRecord("NAS", 0, false), nameRecord("NAS", 0x20, false) }) << true
            << QStringLiteral("NAS            ");
        // Group names are skipped, so the workstation name is the first unique name with suffix
        // 0x00.
        QTest::newRow("group first, unique second")
            << reply(1, { nameRecord("WORKGROUP", 0, true), nameRecord("PC", 0, false) }) << true
            << QStringLiteral("PC             ");
        // A unique name with suffix 0x20 alone yields no workstation name.
        QTest::newRow("only 0x20 names")
            << reply(1, { nameRecord("PC", 0x20, false) }) << true << QString();
        QTest::newRow("no names") << reply(1, {}) << true << QString();
        // A full 15-byte name keeps its trailing blanks.
        QTest::newRow("ten letters and five blanks")
            << reply(1, { nameRecord(tenLetters, 0, false) }) << true
            << QStringLiteral("TENLETTERS     ");
        // The third byte becomes zero, so the name reads "AB" and the blanks after the zero are
        // dropped.
        QByteArray withZero = nameRecord("AB", 0, false);
        withZero[2] = '\0';
        QTest::newRow("zero ends the name")
            << reply(1, { withZero }) << true << QStringLiteral("AB");
        // Name bytes are read as Latin-1, so byte 0xC9 becomes U+00C9.
        QTest::newRow("Latin-1 name") << reply(1, { nameRecord("CAF\xc9", 0, false) }) << true
                                      << QStringLiteral("CAF\u00c9           ");
        const QByteArray full = reply(1, { nameRecord("NAS", 0, false) });
        // 78 bytes hold only 3 of the 6 identifier bytes.
        QTest::newRow("cut inside the unit identifier")
            << full.left(57 + 18 + 3) << false << QString();
        // 81 bytes end exactly with the identifier, and that still counts as incomplete.
        QTest::newRow("unit identifier is the last byte")
            << full.left(57 + 18 + 6) << false << QString();
        // At least one byte past the unit identifier is needed for a complete reply.
        QTest::newRow("one byte beyond the unit identifier")
            << full.left(57 + 18 + 7) << true << QStringLiteral("NAS            ");
        // 255 claimed records would need 4590 bytes, far more than the datagram holds.
        QTest::newRow("claims more names than it carries")
            << reply(1, { nameRecord("NAS", 0, false) }, 255) << false << QString();
        QTest::newRow("header only") << full.left(12) << false << QString();
        QTest::newRow("empty") << QByteArray() << false << QString();
    }

    void replies()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, complete);
        QFETCH(QString, workstation);
        const netbios::NodeStatusReply parsed = netbios::parseNodeStatusReply(datagram);
        QCOMPARE(parsed.complete, complete);
        // Even on cut or over-claiming input, the parser must not report an offset past the end.
        QVERIFY(parsed.offsetReached <= datagram.size());
        // The workstation name is only taken from complete replies; incomplete rows must yield
        // none.
        const auto name = parsed.complete ? netbios::workstationName(parsed) : std::nullopt;
        QCOMPARE(name.value_or(QString()), workstation);
    }

    void reformat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        // Blanks are trimmed, and blank-separated words get an upper-case first letter with the
        // rest lower-cased.
        QTest::newRow("ten letters and blanks")
            << QStringLiteral("TENLETTERS     ") << QStringLiteral("Tenletters");
        // Dash and underscore become blanks, but the parts they join stay lower case after the
        // first letter, unlike "FILE SERVER" below.
        QTest::newRow("dash and underscore")
            << QStringLiteral("MY-OFFICE_PC") << QStringLiteral("My office pc");
        QTest::newRow("two words")
            << QStringLiteral("FILE SERVER") << QStringLiteral("File Server");
        // A single character is left as it is, not upper-cased.
        QTest::newRow("one character stays") << QStringLiteral("x") << QStringLiteral("x");
        QTest::newRow("empty stays") << QString() << QString();
    }

    void reformat()
    {
        QFETCH(QString, name);
        QFETCH(QString, display);
        QCOMPARE(ZQNetbiosScanner::reformatNetbiosName(name), display);
    }
};

QTEST_GUILESS_MAIN(TestNetbiosNodeStatus)
#include "TestNetbiosNodeStatus.moc"
