/*
 * Checks the hostdetails helpers that turn scan entities into the host details texts: the
 * information rows, the ping-time sub text, the online-state labels, the Bonjour and TXT rows, the
 * port header texts and the port information page link. Each case builds entities in a fresh
 * EntityFixture store, mostly through makeHost, calls one helper, and compares its plain output.
 * makeHost links a dated scan, a host, one interface with a fixed IP, and optionally a MAC
 * carrying a note. The data-driven slots pair a _data method, which adds columns and rows, with a
 * body that fetches them.
 */
#include "model/entities/EntityFixture.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/DateFormats.h"
#include "platform/dnssd/TxtRecord.h"
#include "scan/details/HostDetailsData.h"

#include <QtTest>

using hostdetails::additionalInfoElements;

namespace {

// Options for makeHost. The defaults give a visible, alive host with a MAC, no note, no roles, no
// model and no NetBIOS name, so each entry in the specs table sets only what it tests. The
// designated initializers in informationRows depend on this field order.
struct HostSpec
{
    bool mac = true;
    // makeHost tells a null note from an empty one with isNull, so an empty text still creates a
    // note record; spec 6 relies on this.
    QString note = QString(); // null: no note record
    bool hidden = false;
    bool alive = true;
    bool gateway = false;
    bool router = false;
    bool own = false;
    QString model = QString();
    QString netbios = QString();
};

// Builds the graph that additionalInfoElements reads. The parent scan's date feeds the Last time
// seen row. The stored rtt of "12.000000" is shown as 12ms. Every object is inserted into f's
// context, so the host is only used while f is in scope.
ZQNetHost *makeHost(EntityFixture &f, const HostSpec &spec)
{
    auto *scan = f.ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    auto *host = f.ctx->insertNewObject<ZQNetHost>();
    host->setParentScan(scan);
    auto *interface = f.ctx->insertNewObject<ZQNetworkInterface>();
    auto *address = f.ctx->insertNewObject<ZQIPAddress>();
    address->setIp(QStringLiteral("10.0.0.7"));
    interface->setIpAddress(address);
    if (spec.mac) {
        auto *mac = f.ctx->insertNewObject<ZQMACAddress>();
        mac->setAddressString(QStringLiteral("00:11:22:33:44:55"));
        // The note hangs off the MAC, so with mac false no note is set even when spec.note is
        // given.
        if (!spec.note.isNull()) {
            auto *note = f.ctx->insertNewObject<ZQNetHostNote>();
            note->setText(spec.note);
            mac->setNote(note);
        }
        interface->setMacAddress(mac);
    }
    host->addInterfacesObject(interface);
    host->setRtt(QStringLiteral("12.000000"));
    host->setHidden(spec.hidden);
    host->setGotAliveProof(spec.alive);
    host->setIsGateway(spec.gateway);
    host->setIsRouter(spec.router);
    host->setIsOwnDevice(spec.own);
    // Unlike the note, model and NetBIOS are tested with isEmpty, so an empty text leaves them
    // unset.
    if (!spec.model.isEmpty())
        host->setMacModelIdentifier(spec.model);
    if (!spec.netbios.isEmpty())
        host->setNetbiosName(spec.netbios);
    return host;
}

} // namespace

class TestHostDetailsData : public QObject
{
    Q_OBJECT

private slots:
    void informationRows_data();
    void informationRows();
    void pingTimeRow_data();
    void pingTimeRow();
    void onlineStateTexts_data();
    void onlineStateTexts();
    void bonjourRowsWithTwoAddresses();
    void txtLinesInRecordOrder();
    void bonjourRowsShowEscapes();
    void portsHeaderTexts();
    void portInformationPage_data();
    void portInformationPage();
};

void TestHostDetailsData::informationRows_data()
{
    // spec is an index into the specs table in informationRows. mainTexts is the full ordered list
    // of row titles, so an extra, missing or reordered row fails the case.
    QTest::addColumn<int>("spec");
    QTest::addColumn<bool>("overview");
    QTest::addColumn<QStringList>("mainTexts");
    QTest::newRow("plain visible host") << 0 << false << QStringList { "Host was visible" };
    QTest::newRow("hidden without alive proof")
        << 1 << false << QStringList { "Host was hidden", "Online status uncertain" };
    // A note of only spaces still counts as a note. Its row comes before the visibility row, and
    // its sub text keeps the spaces.
    QTest::newRow("a note of spaces still shows")
        << 2 << false << QStringList { "Note:", "Host was visible" };
    // In the overview, the Last time seen row goes between the note and the visibility row.
    QTest::newRow("overview: note, then last seen")
        << 2 << true << QStringList { "Note:", "Last time seen", "Host was visible" };
    QTest::newRow("gateway, router, own device")
        << 3 << false
        << QStringList { "Host was visible", "Host is gateway", "Host is router", "Own Device" };
    QTest::newRow("model and NetBIOS")
        << 4 << false
        << QStringList { "Host was visible",
               "Model: MacBook Pro (13-inch, 2017, Two Thunderbolt 3 ports)", "NetBIOS detected" };
    QTest::newRow("no MAC") << 5 << false
                            << QStringList { "Host was visible", "No MAC Address found" };
    // An empty but non-null note creates a note record yet shows no row, unlike the spaces case.
    QTest::newRow("empty note shows no row") << 6 << false << QStringList { "Host was visible" };
}

void TestHostDetailsData::informationRows()
{
    QFETCH(int, spec);
    QFETCH(bool, overview);
    QFETCH(QStringList, mainTexts);
    // The order must match the ints in informationRows_data: 0 default, 1 hidden without alive
    // proof, 2 spaces note, 3 roles, 4 model and NetBIOS, 5 no MAC, 6 empty note.
    const HostSpec specs[] = {
        {},
        { .hidden = true, .alive = false },
        { .note = QStringLiteral("   ") },
        { .gateway = true, .router = true, .own = true },
        { .model = QStringLiteral("MacBookPro14,1"), .netbios = QStringLiteral("TXNAS") },
        { .mac = false },
        { .note = QStringLiteral("") },
    };
    EntityFixture f;
    ZQNetHost *host = makeHost(f, specs[spec]);
    const auto rows = additionalInfoElements(host, overview);
    QStringList mains;
    for (const auto &row : rows)
        mains << row.mainText;
    QCOMPARE(mains, mainTexts);
    // Sub texts are checked only for titles whose value is fixed here. The rtt of 12.000000 from
    // makeHost gives 12ms.
    for (const auto &row : rows) {
        if (row.mainText == QLatin1String("Host was visible"))
            QCOMPARE(row.subText, QStringLiteral("Replied to ping in: 12ms"));
        if (row.mainText == QLatin1String("Note:"))
            QCOMPARE(row.subText, QStringLiteral("   "));
        if (row.mainText == QLatin1String("Last time seen"))
            QCOMPARE(row.subText, platform::mediumDateShortTime(host->parentScan()->scanDate()));
        if (row.mainText == QLatin1String("NetBIOS detected"))
            QCOMPARE(row.subText, QStringLiteral("TXNAS"));
        // The expected sub text comes from the vendor lookup for the same identifier, so the test
        // does not hard-code the model detail.
        if (row.mainText.startsWith(QLatin1String("Model:")))
            QCOMPARE(
                row.subText, ZQMACVendorLookup::sharedModelDetailForIdentifier("MacBookPro14,1"));
    }
}

// The sweep writes the time as "%f.0" (six decimals and ".0"): the row shows its leading number.
void TestHostDetailsData::pingTimeRow_data()
{
    // Only the whole milliseconds are shown: 300.412 gives 300 and 0.051 gives 0. An empty rtt
    // gives 0ms rather than dropping the row.
    QTest::addColumn<QString>("rtt");
    QTest::addColumn<QString>("subText");
    QTest::newRow("late reply of the slow host") << "300.412000.0"
                                                 << "Replied to ping in: 300ms";
    QTest::newRow("twelve milliseconds") << "12.000000.0"
                                         << "Replied to ping in: 12ms";
    QTest::newRow("below a millisecond") << "0.051000.0"
                                         << "Replied to ping in: 0ms";
    QTest::newRow("no time stored") << ""
                                    << "Replied to ping in: 0ms";
}

void TestHostDetailsData::pingTimeRow()
{
    QFETCH(QString, rtt);
    QFETCH(QString, subText);
    EntityFixture f;
    ZQNetHost *host = makeHost(f, {});
    // This replaces the rtt makeHost stored, so the rtt is the only thing that varies between
    // rows.
    host->setRtt(rtt);
    const auto rows = additionalInfoElements(host, false);
    QVERIFY(!rows.isEmpty());
    // With the default spec, the first row is the visibility row, and its sub text carries the
    // time.
    QCOMPARE(rows.first().mainText, QStringLiteral("Host was visible"));
    QCOMPARE(rows.first().subText, subText);
}

void TestHostDetailsData::onlineStateTexts_data()
{
    // States 3 to 5 share one label. A state outside 0 to 7 gives no value, which means the shown
    // text should be left unchanged.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Unknown";
    QTest::newRow("1") << 1 << "Checking";
    QTest::newRow("2") << 2 << "Host Reachable";
    QTest::newRow("3") << 3 << "Host Unreachable";
    QTest::newRow("4") << 4 << "Host Unreachable";
    QTest::newRow("5") << 5 << "Host Unreachable";
    QTest::newRow("6 ping not permitted") << 6 << "Cannot Check: Ping Not Permitted";
    QTest::newRow("7 no pinger") << 7 << "Cannot Check: Ping Failed";
    QTest::newRow("8 changes nothing") << 8 << QString();
    QTest::newRow("-1 changes nothing") << -1 << QString();
}

void TestHostDetailsData::onlineStateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    const auto shown = hostdetails::onlineStateText(state);
    // A null expected text stands for no value: has_value must be false exactly then, and the text
    // is compared only when a value is present.
    QCOMPARE(shown.has_value(), !text.isNull());
    if (shown)
        QCOMPARE(*shown, text);
}

void TestHostDetailsData::bonjourRowsWithTwoAddresses()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    service->setName(QStringLiteral("Printer <b>"));
    // This type is not in the description database, so row 3 falls back to the no-description
    // text.
    service->setType(QStringLiteral("_unknowntype._tcp."));
    service->setHostName(QStringLiteral("printer.local."));
    service->setPort(631);
    for (const char *ip : { "10.0.0.9", "10.0.0.10" }) {
        auto *a = f.ctx->insertNewObject<ZQIPAddress>();
        a->setIp(QString::fromLatin1(ip));
        service->addAddressesObject(a);
    }
    const QStringList txt { "model = MacBookPro", "pw" };
    const auto rows = hostdetails::bonjourDetailRows(service, txt);
    // Group headers alternate with their values: 1 name, 3 description, 5 type, 7 host name, 9 and
    // 10 the two addresses, 12 port, then the TXT lines from 14. The second address moves every
    // later header down by one.
    QCOMPARE(rows.groupRows, QSet<int>({ 0, 2, 4, 6, 8, 11, 13 }));
    // The markup in the name comes through as plain text, not as formatting.
    QCOMPARE(rows.rows.value(1), QStringLiteral("Printer <b>"));
    QCOMPARE(rows.rows.value(3), QStringLiteral("No description in database..."));
    QCOMPARE(rows.rows.value(5), QStringLiteral("_unknowntype._tcp."));
    QCOMPARE(rows.rows.value(7), QStringLiteral("printer.local."));
    // Only the number of address rows is checked, not their order.
    QCOMPARE(rows.rows.mid(9, 2).size(), 2);
    QCOMPARE(rows.rows.value(12), QStringLiteral("631"));
    QCOMPARE(rows.rows.mid(14), txt);

    // With no TXT lines, a placeholder row ends the list.
    const auto empty = hostdetails::bonjourDetailRows(service, {});
    QCOMPARE(empty.rows.last(), QStringLiteral("No TXT data available..."));
}

// What the network gave reads as it is in the popover: a line break or a direction override
// in a name, a host name or a TXT entry is shown escaped, not acted on.
void TestHostDetailsData::bonjourRowsShowEscapes()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    service->setName(QString::fromUtf8("Evil\nWeb\u202etxet"));
    service->setType(QStringLiteral("_http._tcp."));
    service->setHostName(QString::fromUtf8("web\u200f.local."));
    service->setPort(80);
    const auto rows = hostdetails::bonjourDetailRows(
        service, { QString::fromUtf8("path = /\u202egnp.exe"), QStringLiteral("a\tb") });
    QCOMPARE(rows.rows.value(1), QStringLiteral("Evil\\x0aWeb\\u202etxet"));
    QCOMPARE(rows.rows.value(7), QStringLiteral("web\\u200f.local."));
    // The TXT entries are the last two rows. The tab in the second one becomes \x09.
    QCOMPARE(rows.rows.mid(rows.rows.size() - 2),
        QStringList({ QStringLiteral("path = /\\u202egnp.exe"), QStringLiteral("a\\x09b") }));
}

// Lines follow the order the keys were inserted, not sorted order. A key with nullopt shows the
// key alone, an empty value shows "k = ", and each byte that is not valid UTF-8 becomes one
// replacement character.
void TestHostDetailsData::txtLinesInRecordOrder()
{
    EntityFixture f;
    auto *service = f.ctx->insertNewObject<ZQNetService>();
    platform::dnssd::TxtRecord record;
    record.insert(QStringLiteral("zeta"), QByteArray("last-but-first"));
    record.insert(QStringLiteral("model"), QByteArray("MacBookPro"));
    record.insert(QStringLiteral("pw"), std::nullopt);
    record.insert(QStringLiteral("k"), QByteArray());
    record.insert(QStringLiteral("bad"), QByteArray("\xff\xfe"));
    service->setTXTRecordData(record.encode());
    const QStringList lines = hostdetails::txtLines(service);
    QCOMPARE(lines.mid(0, 4),
        QStringList({ "zeta = last-but-first", "model = MacBookPro", "pw", "k = " }));
    QCOMPARE(lines.value(4), QStringLiteral("bad = ") + QString(2, QChar::ReplacementCharacter));
    // A service with no TXT data gives no lines.
    QVERIFY(hostdetails::txtLines(f.ctx->insertNewObject<ZQNetService>()).isEmpty());
}

void TestHostDetailsData::portsHeaderTexts()
{
    // Zero open ports gets its own sentence without the scanned count. One port uses the singular.
    QCOMPARE(hostdetails::portsResultDetailText(0, 100), QStringLiteral("No open ports found."));
    QCOMPARE(hostdetails::portsResultDetailText(1, 100),
        QStringLiteral("Found 1 open port (100 scanned)."));
    QCOMPARE(hostdetails::portsResultDetailText(3, 1024),
        QStringLiteral("Found 3 open ports (1024 scanned)."));
    QCOMPARE(hostdetails::portsScanningDetailText(5, 40), QStringLiteral("Scanned 5 of 40 ports."));
}

void TestHostDetailsData::portInformationPage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("label");
    QTest::newRow("ru") << QStringList { "ru-RU" } << "ru";
    QTest::newRow("de") << QStringList { "de-DE", "en-US" } << "de";
    QTest::newRow("es") << QStringList { "es" } << "es";
    QTest::newRow("fr") << QStringList { "fr-FR" } << "www";
    QTest::newRow("empty entry") << QStringList { "" } << "www";
    QTest::newRow("no languages") << QStringList {} << "www";
    QTest::newRow("one letter") << QStringList { "x" } << "www";
}

void TestHostDetailsData::portInformationPage()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, label);
    const QUrl page = hostdetails::portInformationPage(3389, languages);
    QCOMPARE(page.scheme(), QStringLiteral("https"));
    // Only the host's first label is checked, so the rest of the host name can change without
    // failing. The path ends with the port number.
    QVERIFY2(page.host().startsWith(label + QLatin1Char('.')), qPrintable(page.toString()));
    QCOMPARE(page.path(), QStringLiteral("/tcp-udp-port-finder/3389"));
}

QTEST_GUILESS_MAIN(TestHostDetailsData)
#include "TestHostDetailsData.moc"
