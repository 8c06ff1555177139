/*
 * Checks the nl80211 message parsers against recorded netlink byte streams. parseScanResults
 * reports progress and failure through a StreamStatus: done, the error code from an error reply,
 * and truncated when the bytes end mid-message. Its BSS records are joined with parseSurvey's
 * per-channel records by networksFromScan, which gives each network its channel noise. The SSID
 * helpers pull the SSID out of information elements and turn its bytes into text. parseScanEvent
 * classifies a notification for one interface index.
 */
#include "WiFiFixtures.h"
#include "wifi/Nl80211Messages.h"

#include <cerrno>

#include <QtTest>

using namespace wifi;

class TestNl80211Messages : public QObject
{
    Q_OBJECT

private slots:
    void interfaces();
    void scanRound_data();
    void scanRound();
    void noiseFromTheSurvey();
    void brokenStreams_data();
    void brokenStreams();
    void ssidElement_data();
    void ssidElement();
    void ssidText_data();
    void ssidText();
    void scanEvents_data();
    void scanEvents();
};

void TestNl80211Messages::interfaces()
{
    StreamStatus status;
    // Every fixture stream here ends with a done marker, so status.done is set and there is
    // neither an error nor a truncation.
    const QList<InterfaceRecord> records = parseInterfaces(wifiFixture("interfaces.bin"), &status);
    // The P2P device has no network interface and so no name: it is left out.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].name, QStringLiteral("wlp3s0"));
    QCOMPARE(records[0].ifindex, 4);
    QCOMPARE(records[1].name, QStringLiteral("wlan0"));
    QCOMPARE(records[1].ifindex, 3);
    QVERIFY(status.done);
    QCOMPARE(status.error, 0);
    QVERIFY(!status.truncated);
}

void TestNl80211Messages::scanRound_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("bssid");
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<bool>("ibss");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("rssi");
    QTest::addColumn<int>("noise"); // 0: none

    QTest::newRow("2.4 GHz access point, noise") << 0 << "02:11:22:33:44:01"
                                                 << "Harbour" << false << 6 << -45 << -92;
    QTest::newRow("same SSID at 5 GHz") << 1 << "02:11:22:33:44:02"
                                        << "Harbour" << false << 36 << -67 << -95;
    QTest::newRow("hidden SSID, channel without noise") << 2 << "02:11:22:33:44:03"
                                                        << "" << false << 1 << -70 << 0;
    QTest::newRow("SSID that is not UTF-8") << 3 << "02:11:22:33:44:04"
                                            << "caf\uFFFD" << false << 11 << -80 << 0;
    QTest::newRow("IBSS, elements from the beacon only") << 4 << "02:11:22:33:44:05"
                                                         << "AdHoc" << true << 6 << -55 << -92;
    QTest::newRow("unknown attributes and vendor elements") << 5 << "02:11:22:33:44:06"
                                                            << "Meadow" << false << 6 << -60 << -92;
}

void TestNl80211Messages::scanRound()
{
    QFETCH(int, index);
    QFETCH(QString, bssid);
    QFETCH(QString, ssid);
    QFETCH(bool, ibss);
    QFETCH(int, channel);
    QFETCH(int, rssi);
    QFETCH(int, noise);

    StreamStatus status;
    const QList<BssRecord> bss = parseScanResults(wifiFixture("scan-round1.bin"), &status);
    QVERIFY(status.done);
    const QList<ScannedNetwork> networks
        = networksFromScan(bss, parseSurvey(wifiFixture("survey-noise.bin")));
    // A survey record's noise reaches every network on the same frequency: the 2437 MHz channel
    // (channel 6) carries −92, as do all the channel-6 rows. The channel-1 row gets none.
    QCOMPARE(networks.size(), 6);
    const ScannedNetwork &n = networks.at(index);
    QCOMPARE(n.bssid, bssid);
    QCOMPARE(n.ssid, ssid);
    QCOMPARE(n.isIBSS, ibss);
    QCOMPARE(n.channel, channel);
    QCOMPARE(n.rssi, rssi);
    // A network without noise has an empty optional, which the rows encode as 0.
    QCOMPARE(n.noise.value_or(0), noise);
}

void TestNl80211Messages::noiseFromTheSurvey()
{
    const QList<SurveyRecord> survey = parseSurvey(wifiFixture("survey-noise.bin"));
    QCOMPARE(survey.size(), 3);
    QCOMPARE(survey[1].frequency, 2437);
    QCOMPARE(survey[1].noise, std::optional<int>(-92));
    QVERIFY(survey[1].inUse);
    QVERIFY(!survey[0].noise);

    // A driver that reports channels without noise leaves every access point without one.
    const QList<ScannedNetwork> networks
        = networksFromScan(parseScanResults(wifiFixture("scan-round1.bin")),
            parseSurvey(wifiFixture("survey-none.bin")));
    QCOMPARE(networks.size(), 6);
    for (const ScannedNetwork &n : networks)
        QVERIFY2(!n.noise, qPrintable(n.bssid));
}

void TestNl80211Messages::brokenStreams_data()
{
    const QByteArray round = wifiFixture("scan-round1.bin");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("truncated");

    QTest::newRow("error reply") << wifiFixture("error-enodev.bin") << 0 << ENODEV << false;
    QTest::newRow("records, then an error")
        << round.left(round.size() - 20) + wifiFixture("error-enodev.bin") << 6 << ENODEV << false;
    QTest::newRow("nothing") << QByteArray() << 0 << 0 << false;
    // Eight bytes are less than a message header, so the stream counts as truncated with no
    // records and no error.
    QTest::newRow("half a header") << round.left(8) << 0 << 0 << true;
    // The first message is 4 bytes short: nothing of it is read.
    const quint32 first = qFromUnaligned<quint32>(round.constData());
    QTest::newRow("first message cut") << round.left(first - 4) << 0 << 0 << true;
    // Expects the records of whole messages before the cut and a truncated status for the partial
    // rest.
    QTest::newRow("cut after two messages") << round.left(2 * first + 10) << 2 << 0 << true;
    QByteArray tooLong = round;
    // A first message claiming to run 100 bytes beyond the buffer is not read at all, and the
    // stream counts as truncated.
    qToUnaligned<quint32>(quint32(round.size() + 100), tooLong.data());
    QTest::newRow("length past the end") << tooLong << 0 << 0 << true;
    QByteArray tooShort = round;
    // A length of 4 is smaller than the header itself, so parsing stops at once as truncated.
    qToUnaligned<quint32>(4, tooShort.data());
    QTest::newRow("length below a header") << tooShort << 0 << 0 << true;
    // An attribute whose length runs past its message ends that message's attributes only.
    QByteArray badAttribute = round;
    // Offset 16 + 4 skips the netlink header and the generic netlink header, so the write lands on
    // the first attribute's length.
    qToUnaligned<quint16>(0xfff0, badAttribute.data() + 16 + 4);
    // Only that message's attributes are dropped: five of the six records survive, with no error
    // and no truncation.
    QTest::newRow("attribute past its message") << badAttribute << 5 << 0 << false;
}

void TestNl80211Messages::brokenStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(int, error);
    QFETCH(bool, truncated);

    StreamStatus status;
    const QList<BssRecord> bss = parseScanResults(bytes, &status);
    QCOMPARE(bss.size(), records);
    QCOMPARE(status.error, error);
    QCOMPARE(status.truncated, truncated);
}

void TestNl80211Messages::ssidElement_data()
{
    QTest::addColumn<QByteArray>("elements");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("ssid");

    QTest::newRow("first element") << QByteArray("\x00\x03"
                                                 "abc\x01\x01\x82",
        8) << true << QByteArray("abc");
    QTest::newRow("after others") << QByteArray("\x01\x01\x82\x00\x02"
                                                "hi",
        7) << true << QByteArray("hi");
    QTest::newRow("empty SSID") << QByteArray("\x00\x00", 2) << true << QByteArray("");
    QTest::newRow("32 bytes") << QByteArray("\x00\x20", 2) + QByteArray(32, 'x') << true
                              << QByteArray(32, 'x');
    // The rows accept a 32-byte SSID and reject a 33-byte one, so 32 is the upper bound.
    QTest::newRow("33 bytes") << QByteArray("\x00\x21", 2) + QByteArray(33, 'x') << false
                              << QByteArray();
    QTest::newRow("runs past the end") << QByteArray("\x00\x05"
                                                     "ab",
        4) << false << QByteArray();
    // An element before the SSID whose length overruns the buffer stops the search, even though an
    // SSID would follow at its true position.
    QTest::newRow("earlier element runs past the end") << QByteArray("\x01\x09\x82\x00\x02"
                                                                     "hi",
        7) << false << QByteArray();
    QTest::newRow("no SSID") << QByteArray("\x01\x01\x82", 3) << false << QByteArray();
    QTest::newRow("lone id byte") << QByteArray("\x00", 1) << false << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray();
}

void TestNl80211Messages::ssidElement()
{
    QFETCH(QByteArray, elements);
    QFETCH(bool, found);
    QFETCH(QByteArray, ssid);

    const std::optional<QByteArray> got = ssidFromElements(elements);
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, ssid);
}

void TestNl80211Messages::ssidText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << QByteArray("K\xc3\xa4se") << QStringLiteral("K\u00e4se");
    // Bytes that are not valid UTF-8 become U+FFFD rather than being read as Latin-1.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << QStringLiteral("caf\uFFFD");
    // An SSID of only NUL bytes is a hidden one and decodes to empty text.
    QTest::newRow("hidden, NUL bytes") << QByteArray(6, '\0') << QStringLiteral("");
    QTest::newRow("hidden, empty") << QByteArray() << QStringLiteral("");
    // Markup is kept as literal characters and not interpreted.
    QTest::newRow("markup stays text") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b>");
}

void TestNl80211Messages::ssidText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeSsid(bytes), text);
}

void TestNl80211Messages::scanEvents_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("event");

    QTest::newRow("results ready")
        << wifiFixture("event-results.bin") << int(ScanEvent::ResultsReady);
    QTest::newRow("aborted") << wifiFixture("event-aborted.bin") << int(ScanEvent::Aborted);
    QTest::newRow("another interface's scan")
        << wifiFixture("event-other-interface.bin") << int(ScanEvent::None);
    QTest::newRow("other messages") << wifiFixture("survey-noise.bin") << int(ScanEvent::None);
}

void TestNl80211Messages::scanEvents()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, event);
    // 3 is the interface index the parser listens for, matching wlan0 in the interfaces fixture;
    // an event for any other interface, or a message that is not a scan event, yields
    // ScanEvent::None.
    QCOMPARE(int(parseScanEvent(bytes, 3)), event);
}

QTEST_GUILESS_MAIN(TestNl80211Messages)
#include "TestNl80211Messages.moc"
