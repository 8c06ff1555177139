/*
 * Qt Test cases for the Bonjour browser's model layer: text escaping, service-type descriptions
 * and sorting, the service, host and instance columns, the detail rows of a resolved service, the
 * domain list and its pop-up menu, the domain editor and the publish list. Each test builds the
 * objects it needs, drives them through their found, removed and resolved entry points, and
 * compares what the models then show. init and cleanup run around every test function and give it
 * a fresh UserDefaults whose file sits in a new temporary directory, so stored domains and
 * published services never carry from one test to the next. Data-driven tests pair a _data slot
 * that adds rows with a slot that fetches one row per run.
 */
#include "bonjour/BonjourColumns.h"
#include "bonjour/BonjourDomainEditorModel.h"
#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourPublishList.h"
#include "bonjour/BonjourServiceDetails.h"
#include "bonjour/BonjourText.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/TxtRecord.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace bonjour;
using platform::dnssd::ServiceInstance;

namespace {

// Flattens detail rows into strings, prefixing header rows with "#", so one list comparison checks
// both text and header flag; a header "Port:" becomes "#Port:".
QStringList texts(const QList<DetailRow> &rows)
{
    QStringList out;
    for (const DetailRow &row : rows)
        out << (row.header ? QStringLiteral("#") : QString()) + row.text;
    return out;
}

// Reads the display role of column 0 for each row in the model's own order, so for a proxy it
// yields the sorted and filtered view.
QStringList shown(const QAbstractItemModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.index(i, 0).data().toString();
    return out;
}

// Builds a TXT record in DNS-SD wire form, each string preceded by one length byte: {"a=1", "b"}
// gives 3, "a=1", 1, "b", six bytes. The length fits one char, so each string must stay shorter
// than 256 bytes.
QByteArray txt(const QList<QByteArray> &strings)
{
    QByteArray data;
    for (const QByteArray &s : strings)
        data += char(s.size()) + s;
    return data;
}

} // namespace

// QTest runs each private slot in declaration order; a slot with a matching _data slot runs once
// per data row.
class TestBonjourModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void displayTextIsOneEscapedLine_data();
    void displayTextIsOneEscapedLine();
    void descriptionAndSort_data();
    void descriptionAndSort();
    void columnSortsAndFilters();

    void typeColumnListsEachTypeOnce();
    void hostColumnGathersServicesPerHost_data();
    void hostColumnGathersServicesPerHost();
    void instanceColumnWorkFlag();
    void draggedRowIsItsShownText();
    void tipIsTheShownTextNotMarkup();

    void hostNamesAreEscapedOnce_data();
    void hostNamesAreEscapedOnce();
    void detailRowIndices_data();
    void detailRowIndices();
    void txtRowsInRecordOrder_data();
    void txtRowsInRecordOrder();
    void alternateRowsRestartAtHeaders();
    void detailsClearAndConnectNeedsResolvedUrl();

    void domainPopUp_data();
    void domainPopUp();
    void domainCycling_data();
    void domainCycling();
    void withdrawnDomainLeavesAtEndOfBurst();
    void domainIcons_data();
    void domainIcons();

    void editorSave_data();
    void editorSave();
    void editorCancelAndAdd();

    void publishRoundTrip();
    void publishUnreadableStoredValue_data();
    void publishUnreadableStoredValue();

private:
    // Owns the temporary directory that holds the defaults file.
    QTemporaryDir *m_dir = nullptr;
    platform::UserDefaults *m_defaults = nullptr;
};

void TestBonjourModel::init()
{
    // A new directory per test, so the defaults file starts out absent.
    m_dir = new QTemporaryDir;
    m_defaults = new platform::UserDefaults(m_dir->filePath(QStringLiteral("defaults.conf")));
}

void TestBonjourModel::cleanup()
{
    // The defaults object goes before the directory that holds its file.
    delete m_defaults;
    delete m_dir;
}

void TestBonjourModel::displayTextIsOneEscapedLine_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "Office Printer"
                           << "Office Printer";
    // Carriage return and line feed become two-digit lowercase hex escapes, so the shown text
    // stays on one line.
    QTest::newRow("line break") << "a\nb\r"
                                << "a\\x0ab\\x0d";
    // The escape byte and the tab are escaped the same way; the printable "[31m" after the escape
    // byte stays as it is.
    QTest::newRow("escape and tab") << QString("x\x1b[31m\ty") << "x\\x1b[31m\\x09y";
    // A backslash stands as it is, typed or from the network, unless what follows it reads as
    // an escape: then its run is doubled, so every shown text reads back to one text.
    QTest::newRow("backslash") << "a\\nb"
                               << "a\\nb";
    // Nothing after these backslashes reads as an escape, so they pass through unchanged.
    QTest::newRow("backslash of a share") << "Office\\Share PC"
                                          << "Office\\Share PC";
    QTest::newRow("backslashes of a path") << "\\\\nas\\temp\\"
                                           << "\\\\nas\\temp\\";
    QTest::newRow("text that reads as an escape") << "a\\x41 \\u202e \\U000e0041"
                                                  << "a\\\\x41 \\\\u202e \\\\U000e0041";
    // Too few hex digits, or a non-hex digit as in "\xg1", makes no escape, so the backslash stays
    // single.
    QTest::newRow("too short to read as one") << "\\x4 \\u20 \\xg1"
                                              << "\\x4 \\u20 \\xg1";
    // Input is "a", a backslash and a line feed: the line feed becomes \x0a, which then follows
    // the backslash as an escape would, so that backslash is doubled, giving a, two backslashes,
    // \x0a.
    QTest::newRow("backslash before an escape") << "a\\\n"
                                                << "a\\\\\\x0a";
    // The whole run of two backslashes is doubled to four, not only the last one.
    QTest::newRow("two backslashes before text like one") << "\\\\x41"
                                                          << "\\\\\\\\x41";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b"
                                    << "a\\u2028b";
    // Ordinary non-ASCII letters and symbols are shown as they are.
    QTest::newRow("unicode kept") << QString::fromUtf8("Büro ☕") << QString::fromUtf8("Büro ☕");
    // Direction characters would turn the rest of the row around: "Web<U+202E>txet" reads
    // "Webtext".
    QTest::newRow("direction override")
        << QString::fromUtf8("Evil\nWeb\u202etxet") << "Evil\\x0aWeb\\u202etxet";
    // Zero-width and direction-mark characters are escaped as well, though they show nothing.
    QTest::newRow("invisible and marks")
        << QString::fromUtf8("a\u200bb\u200fc\u2066d") << "a\\u200bb\\u200fc\\u2066d";
    QTest::newRow("outside the basic plane")
        << QString::fromUcs4(U"tag\U000e0041") << "tag\\U000e0041";
}

void TestBonjourModel::displayTextIsOneEscapedLine()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(displayText(in), out);
}

void TestBonjourModel::descriptionAndSort_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    // The description is found from the first label alone or from the whole type; an unknown type
    // comes back unchanged and empty stays empty.
    QTest::newRow("first label") << "_http"
                                 << "Web Server (HTTP)";
    QTest::newRow("whole type") << "_http._tcp."
                                << "Web Server (HTTP)";
    QTest::newRow("unknown type") << "_zzlab._tcp."
                                  << "_zzlab._tcp.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestBonjourModel::descriptionAndSort()
{
    QFETCH(QString, value);
    QFETCH(QString, description);
    QCOMPARE(serviceTypeDescription(value), description);
    // Sorting by description: "Internet Printing" < "Secure Shell" < "Web Server" although
    // the raw names sort _http < _ipp < _ssh; an undescribed type sorts by its raw label.
    QVERIFY(compareByDescription(QStringLiteral("_ipp"), QStringLiteral("_ssh")) < 0);
    // These comparisons run on every data row, whatever was fetched; by default "Web Server
    // (HTTP)" sorts after "Secure Shell (SSH)".
    QVERIFY(compareByDescription(QStringLiteral("_http"), QStringLiteral("_ssh")) > 0);
    // Passing false compares the raw names instead, so "_http" comes first.
    QVERIFY(compareByDescription(QStringLiteral("_http"), QStringLiteral("_ssh"), false) < 0);
    // "_Zzlab" has no description and is compared by its raw label, which still puts it ahead of
    // "Web Server (HTTP)".
    QVERIFY(compareByDescription(QStringLiteral("_Zzlab"), QStringLiteral("_http")) < 0);
}

void TestBonjourModel::columnSortsAndFilters()
{
    BonjourServiceColumn column;
    // Four types, all on interface 1 of "local.".
    for (const char *name : { "_ssh", "_http", "_ipp", "_Zzlab" })
        column.didFindService({ QString::fromLatin1(name), "_tcp.local.", "local.", 1 }, false);
    BonjourSortFilterModel proxy;
    proxy.setSourceModel(column.servicesModel());
    // Mode 0 shows descriptions, sorted by them, with the undescribed "_Zzlab" first.
    column.setDisplayMode(0);
    QCOMPARE(shown(proxy),
        QStringList(
            { "_Zzlab", "Internet Printing (IPP)", "Secure Shell (SSH)", "Web Server (HTTP)" }));
    // Mode 1 shows raw names; "_Zzlab" sorts after "_ssh", so the capital letter does not put it
    // first.
    column.setDisplayMode(1);
    QCOMPARE(shown(proxy), QStringList({ "_http", "_ipp", "_ssh", "_Zzlab" }));
    // The search field filters by the raw name, case ignored; a new row is still checked
    // against every row, also those the filter hides.
    proxy.setSearchText(QStringLiteral("S"));
    // Only "_ssh" holds an "s".
    QCOMPARE(shown(proxy), QStringList({ "_ssh" }));
    column.didFindService({ "_http", "_udp.local.", "local.", 2 }, false);
    // Counted on the source model, not the proxy, so the hidden "_http" row counts and no second
    // "_http" row was added.
    QCOMPARE(column.servicesModel()->rowCount(), 4);
}

void TestBonjourModel::typeColumnListsEachTypeOnce()
{
    BonjourServiceColumn column;
    column.didFindService({ "_http", "_tcp.local.", "local.", 1 }, true);
    // The same type on a second interface and over a second protocol each leave the row count
    // unchanged.
    column.didFindService({ "_http", "_tcp.local.", "local.", 2 }, true); // second interface
    column.didFindService({ "_http", "_udp.local.", "local.", 1 }, true); // second protocol
    column.didFindService({ "_ssh", "_tcp.local.", "local.", 1 }, false);
    // Two rows: "_http" once, however it was found, and "_ssh".
    QCOMPARE(column.servicesModel()->rowCount(), 2);
    column.didRemoveService({ "_ssh", "_tcp.local.", "local.", 1 }, false);
    // Removing the only "_ssh" instance drops its row.
    QCOMPARE(column.servicesModel()->rowCount(), 1);
    // The type to browse joins the row's name with "_tcp.", though a "_udp" instance was also
    // found.
    QCOMPARE(typeToBrowse(column.servicesModel()->row(0)), QStringLiteral("_http._tcp."));
}

void TestBonjourModel::hostColumnGathersServicesPerHost_data()
{
    QTest::addColumn<QString>("domain");
    // Each resolved line is split on "|" into instance name, service type and host name.
    QTest::addColumn<QStringList>("resolved"); // name|type|host name
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<int>("servicesOfFirst");
    // A host in the browsed domain is shown without that domain suffix.
    QTest::newRow("domain taken off")
        << "local." << QStringList { "Mac|_http._tcp.|Office-Mac.local." }
        << QStringList { "Office-Mac" } << 1;
    // A host outside the browsed domain keeps its full name.
    QTest::newRow("other domain keeps full name")
        << "local." << QStringList { "Box|_http._tcp.|box.lab.example." }
        << QStringList { "box.lab.example." } << 1;
    // In a unicast domain the suffix "lab.example." is taken off too, leaving "box".
    QTest::newRow("unicast domain")
        << "lab.example." << QStringList { "Box|_http._tcp.|box.lab.example." }
        << QStringList { "box" } << 1;
    // Two types resolved on one host give one host row with two services.
    QTest::newRow("same name, two types")
        << "local." << QStringList { "Mac|_http._tcp.|m.local.", "Mac|_ssh._tcp.|m.local." }
        << QStringList { "m" } << 2;
    // The same service resolved twice counts once.
    QTest::newRow("resolved twice")
        << "local." << QStringList { "Mac|_http._tcp.|m.local.", "Mac|_http._tcp.|m.local." }
        << QStringList { "m" } << 1;
    // Two hosts are listed in the order a, b.
    QTest::newRow("two hosts") << "local."
                               << QStringList { "A|_http._tcp.|a.local.", "B|_ssh._tcp.|b.local." }
                               << QStringList { "a", "b" } << 1;
}

void TestBonjourModel::hostColumnGathersServicesPerHost()
{
    QFETCH(QString, domain);
    QFETCH(QStringList, resolved);
    QFETCH(QStringList, hosts);
    QFETCH(int, servicesOfFirst);
    BonjourServiceColumn column;
    column.setShowServicesByHostMode(true);
    // Set the domain without starting a sweep: the test feeds resolutions itself.
    column.setShowServicesByHostMode(false);
    QSignalSpy started(&column, &BonjourServiceColumn::scanStarted);
    column.setBonjourDomain(domain);
    // Setting the domain emits scanStarted exactly once.
    QCOMPARE(started.size(), 1);
    // The host is selected before any resolution arrives; the instances-by-host model then follows
    // that host's services as they come.
    column.setSelectedHost(hosts.first());
    for (const QString &line : resolved) {
        const QStringList p = line.split('|');
        // Arguments are instance name, type, the browsed domain and host name.
        column.resolvedService(p[0], p[1], domain, p[2]);
    }
    QCOMPARE(shown(*column.hostsModel()), hosts);
    QCOMPARE(column.servicesOfHost(hosts.first()).size(), servicesOfFirst);
    QCOMPARE(column.instancesByHostModel()->rowCount(), servicesOfFirst);
}

void TestBonjourModel::instanceColumnWorkFlag()
{
    BonjourInstanceColumn column;
    QObject first;
    QObject other;
    // The third argument is the browser that reported; one not started by this column is ignored,
    // so no row is added.
    column.didFindService({ "A", "_http._tcp.", "local.", 1 }, false, &other);
    QCOMPARE(column.instancesModel()->rowCount(), 0); // not the column's browser
    column.setServiceToWatch(std::nullopt);
    // With no service to watch the column is not working.
    QVERIFY(!column.isWorking());
    // An earlier browser's last batch ends the busy look as well.
    QSignalSpy working(&column, &BonjourInstanceColumn::isWorkingChanged);
    column.setServiceToWatch(ServiceInstance { "_http", "_tcp.local.", "local.", 1 });
    if (column.isWorking()) {
        column.didFindService({ "A", "_http._tcp.", "local.", 1 }, false, &first);
        QVERIFY(!column.isWorking());
    }
    // Clearing the watched service leaves the instances model empty.
    column.setServiceToWatch(std::nullopt);
    QCOMPARE(column.instancesModel()->rowCount(), 0);
}

void TestBonjourModel::draggedRowIsItsShownText()
{
    BonjourServiceColumn column;
    column.didFindService({ "_ssh", "_tcp.local.", "local.", 1 }, true);
    column.didFindService({ "_http", "_tcp.local.", "local.", 1 }, false);
    BonjourListModel *model = column.servicesModel();
    // Given two indexes, the drag carries one row's shown text, here the description rather than
    // the raw "_ssh".
    std::unique_ptr<QMimeData> data(model->mimeData({ model->index(1), model->index(0) }));
    QCOMPARE(data->text(), QStringLiteral("Secure Shell (SSH)"));
    // Rows can be dragged.
    QVERIFY(model->flags(model->index(0)) & Qt::ItemIsDragEnabled);
}

// Names come from the network: a tip shows one as it stands, even one that looks like markup.
void TestBonjourModel::tipIsTheShownTextNotMarkup()
{
    BonjourServiceColumn column;
    column.didFindService({ "<b>x</b>", "_tcp.local.", "local.", 1 }, false);
    BonjourListModel *model = column.servicesModel();
    QCOMPARE(model->rowCount(), 1);
    // The display text keeps "<b>" literally.
    const QString shown = model->index(0).data(Qt::DisplayRole).toString();
    QVERIFY(shown.contains(QStringLiteral("<b>")));
    QTextDocument tip;
    // The tip is HTML; read back as plain text it must equal the display text, so markup in a name
    // is escaped in the tip rather than drawn.
    tip.setHtml(model->index(0).data(Qt::ToolTipRole).toString());
    QCOMPARE(tip.toPlainText(), shown);
}

void TestBonjourModel::detailRowIndices_data()
{
    QTest::addColumn<QList<QHostAddress>>("addresses");
    QTest::addColumn<int>("portHeader");
    QTest::addColumn<int>("txtHeader");
    // With no address the addresses header at 8 is followed directly by the port header at 9; each
    // address pushes the port and TXT headers down one row.
    QTest::newRow("no address") << QList<QHostAddress> {} << 9 << 11;
    QTest::newRow("one address") << QList<QHostAddress> { QHostAddress("198.51.100.12") } << 10
                                 << 12;
    QTest::newRow("two addresses")
        << QList<QHostAddress> { QHostAddress("198.51.100.12"), QHostAddress("fe80::1%eth0") } << 11
        << 13;
}

void TestBonjourModel::detailRowIndices()
{
    QFETCH(QList<QHostAddress>, addresses);
    QFETCH(int, portHeader);
    QFETCH(int, txtHeader);
    // The newline in the name is shown escaped, and an empty TXT list gives one placeholder row.
    const QList<DetailRow> rows = detailRows(QStringLiteral("Lab\nPrinter"),
        QStringLiteral("_ipp._tcp."), QStringLiteral("h3.local."), addresses, 631, {});
    QStringList expected { "#Service Name:", "Lab\\x0aPrinter",
        "#Service Type:", "Internet Printing (IPP)", "#DNS-SD Name:", "_ipp._tcp.",
        "#Host:", "h3.local.", "#Service Addresses:" };
    for (const QHostAddress &a : addresses)
        expected << a.toString().section('%', 0, 0);
    expected << "#Port:"
             << "631"
             << "#TXT Data:"
             << "No TXT data available...";
    QCOMPARE(texts(rows), expected);
    QVERIFY(rows.at(portHeader).header);
    QVERIFY(rows.at(txtHeader).header);
    // The TXT header is followed by exactly one row, the placeholder, and nothing after it.
    QCOMPARE(rows.size(), txtHeader + 2);

    // Unknown type and missing host name.
    const QList<DetailRow> other
        = detailRows("x", QStringLiteral("_zzlab._tcp."), QString(), addresses, 1, {});
    // Index 3 is the type description value; index 7 is the host value.
    QCOMPARE(other.at(3).text, QStringLiteral("No description in database..."));
    QCOMPARE(other.at(7).text, QStringLiteral("(null)"));
    // ignoreMessage makes the test expect the warning that addressText logs for an address with no
    // family.
    QTest::ignoreMessage(QtWarningMsg, "Unknown IP family...");
    QCOMPARE(addressText(QHostAddress()), QStringLiteral("(null)"));
}

void TestBonjourModel::hostNamesAreEscapedOnce_data()
{
    QTest::addColumn<QString>("hostName"); // as the name service writes it
    QTest::addColumn<QString>("shown");
    // The name service's decimal escape "\007" is rewritten as the hex escape "\x07".
    QTest::newRow("control byte") << "Lab\\007Box.local."
                                  << "Lab\\x07Box.local.";
    // The name service's "\\" is one backslash in the label; nothing after it reads as an escape,
    // so it shows single.
    QTest::newRow("backslash in a label") << "Office\\\\Share.local."
                                          << "Office\\Share.local.";
    // An escaped dot inside a label is shown as \x2e, so it cannot pass for a label separator.
    QTest::newRow("dot in a label") << "a\\.b.local."
                                    << "a\\x2eb.local.";
    // A raw direction override in a host name is escaped like any network text.
    QTest::newRow("direction override")
        << QString::fromUtf8("web\u202e.local.") << "web\\u202e.local.";
    QTest::newRow("plain") << "h3.local."
                           << "h3.local.";
}

// A host name holds the name service's own escapes ("\007", "\\", "\."): shown, each label
// reads as any name from the network does, escaped once, as the host list shows it.
void TestBonjourModel::hostNamesAreEscapedOnce()
{
    QFETCH(QString, hostName);
    QFETCH(QString, shown);
    const QList<DetailRow> rows
        = detailRows(QStringLiteral("Web"), QStringLiteral("_http._tcp."), hostName, {}, 80, {});
    // Row 6 is the host header; the text carries no "#" here because texts is not used.
    QCOMPARE(rows.at(6).text, QStringLiteral("Host:"));
    QCOMPARE(rows.at(7).text, shown);
}

void TestBonjourModel::txtRowsInRecordOrder_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("value, no value, empty value")
        << txt({ "a=1", "b", "c=" }) << QStringList { "a = 1", "b", "c = " };
    QTest::newRow("record order kept") << txt({ "z=1", "a=2" }) << QStringList { "z = 1", "a = 2" };
    // A value that is not UTF-8 shows as "(null)".
    QTest::newRow("not UTF-8") << txt({ "k=\xff\xfe" }) << QStringList { "k = (null)" };
    // Control characters in a value are escaped as in other shown text.
    QTest::newRow("control characters") << txt({ "k=a\nb" }) << QStringList { "k = a\\x0ab" };
    QTest::newRow("no data") << QByteArray() << QStringList {};
    // One zero length byte holds a single empty string, which gives no row.
    QTest::newRow("empty record") << QByteArray(1, '\0') << QStringList {};
}

void TestBonjourModel::txtRowsInRecordOrder()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, rows);
    QCOMPARE(txtRows(data), rows);
}

void TestBonjourModel::alternateRowsRestartAtHeaders()
{
    // Three addresses and two TXT strings, so rows 9 to 11 are addresses and 15 and 16 are TXT
    // rows.
    const QList<DetailRow> rows = detailRows("n", "_http._tcp.", "h.local.",
        { QHostAddress("198.51.100.1"), QHostAddress("198.51.100.2"),
            QHostAddress("198.51.100.3") },
        80, { "a = 1", "b" });
    // Headers at 0 2 4 6 8 12 14; second and fourth value rows of a group are alternate.
    QList<int> alternate;
    for (int i = 0; i < rows.size(); ++i) {
        if (shouldUseAlternateColorForRow(rows, i))
            alternate << i;
    }
    // In the address group 9, 10, 11 only 10 is alternate; in the TXT group 15, 16 only 16 is.
    QCOMPARE(alternate, QList<int>({ 10, 16 }));
    // With no header before them, the second value row is not alternate.
    QVERIFY(!shouldUseAlternateColorForRow({ { "v", false }, { "w", false } }, 1));
}

void TestBonjourModel::detailsClearAndConnectNeedsResolvedUrl()
{
    BonjourServiceDetails details;
    QList<QUrl> opened;
    // The opener records the URL instead of opening it and reports success.
    details.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QSignalSpy working(&details, &BonjourServiceDetails::isWorkingChanged);
    // Watching a service starts work and leaves the rows empty until it resolves.
    details.setServiceToWatch(ServiceInstance { "Web", "_http._tcp.", "local.", 0 });
    QVERIFY(details.isWorking());
    // An "_http" service can connect even before it resolves.
    QVERIFY(details.canConnect());
    QCOMPARE(details.rowCount(), 0);
    // Nothing resolved yet: no address, so Connect opens nothing.
    QVERIFY(!details.connectToService());
    QVERIFY(opened.isEmpty());
    // The connect icon is named by the type's first label.
    QCOMPARE(details.connectIconName(), QStringLiteral("_http"));

    details.setServiceToWatch(ServiceInstance { "Print", "_ipp._tcp.", "local.", 0 });
    // An "_ipp" service cannot connect.
    QVERIFY(!details.canConnect());
    details.setServiceToWatch(std::nullopt);
    // Clearing the service stops work and leaves no rows.
    QVERIFY(!details.isWorking());
    QCOMPARE(details.rowCount(), 0);
}

void TestBonjourModel::domainPopUp_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("items"); // "-" separator, "#" heading, "!" manage
    // Though "zz.example." is found first, "local." is listed first.
    const QStringList system { "#System:", "local.", "zz.example." };
    QTest::newRow("no user domains") << QVariant()
                                     << system
            + QStringList { "-", "#User:", "#No custom domains defined...", "-",
                  "!Manage Bonjour Domains..." };
    // An empty stored list reads like no stored list.
    QTest::newRow("empty stored list") << QVariant(QVariantList {})
                                       << system
            + QStringList { "-", "#User:", "#No custom domains defined...", "-",
                  "!Manage Bonjour Domains..." };
    // With only disabled entries the user heading has nothing under it, not even the placeholder.
    QTest::newRow("all disabled") << QVariant(
        QVariantList { QVariantMap { { "domain", "b.example." }, { "state", false } } })
                                  << system
            + QStringList { "-", "#User:", "-", "!Manage Bonjour Domains..." };
    // Only enabled user domains are listed, sorted by name.
    QTest::newRow("enabled sorted")
        << QVariant(QVariantList { QVariantMap { { "domain", "b.example." }, { "state", true } },
               QVariantMap { { "domain", "a.example." }, { "state", true } },
               QVariantMap { { "domain", "c.example." }, { "state", false } } })
        << system
            + QStringList { "-", "#User:", "a.example.", "b.example.", "-",
                  "!Manage Bonjour Domains..." };
    // A stored value that is not a list reads as no user domains.
    QTest::newRow("unreadable") << QVariant(QStringLiteral("garbage"))
                                << system
            + QStringList { "-", "#User:", "#No custom domains defined...", "-",
                  "!Manage Bonjour Domains..." };
}

void TestBonjourModel::domainPopUp()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, items);
    // An invalid variant leaves the key unset.
    if (stored.isValid())
        m_defaults->setValue(kUserStoredBonjourDomainsKey, stored);
    BonjourDomainList list(*m_defaults);
    QSignalSpy changed(&list, &BonjourDomainList::domainsChanged);
    list.didFindDomain(QStringLiteral("zz.example."), true);
    list.didFindDomain(QStringLiteral("local."), false);
    // The first find passes true and the second false; one domainsChanged comes for the pair.
    QCOMPARE(changed.size(), 1);
    QStringList got;
    for (const DomainMenuItem &item : list.domainMenuItems()) {
        switch (item.kind) {
        case DomainMenuItem::Separator:
            got << "-";
            break;
        case DomainMenuItem::Heading:
            got << "#" + item.title;
            break;
        case DomainMenuItem::Manage:
            got << "!" + item.title;
            break;
        case DomainMenuItem::Domain:
            got << item.title;
            break;
        }
    }
    QCOMPARE(got, items);
}

void TestBonjourModel::domainCycling_data()
{
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    // Cycling walks system domains, then enabled user domains, and wraps from the last to the
    // first; "b." goes to "local.".
    QTest::newRow("next system") << QStringList { "local.", "b." } << QStringList {} << "b."
                                 << "local.";
    QTest::newRow("system to user") << QStringList { "local." } << QStringList { "u." } << "local."
                                    << "u.";
    QTest::newRow("last wraps") << QStringList { "local." } << QStringList { "a.", "u." } << "u."
                                << "local.";
    QTest::newRow("single stays") << QStringList { "local." } << QStringList {} << "local."
                                  << "local.";
    // A current domain missing from the list gives an empty string.
    QTest::newRow("not in list") << QStringList { "local." } << QStringList {} << "x."
                                 << "";
}

void TestBonjourModel::domainCycling()
{
    QFETCH(QStringList, system);
    QFETCH(QStringList, user);
    QFETCH(QString, current);
    QFETCH(QString, next);
    QList<UserDomainEntry> entries;
    for (const QString &d : user)
        entries.append({ d, true });
    // The user domains are stored before the list is built from the same defaults.
    storeUserDomains(*m_defaults, entries);
    BonjourDomainList list(*m_defaults);
    for (const QString &d : system)
        list.didFindDomain(d, false);
    list.setBonjourDomain(current);
    QCOMPARE(list.nextDomainForCycle(), next);
}

void TestBonjourModel::withdrawnDomainLeavesAtEndOfBurst()
{
    BonjourDomainList list(*m_defaults);
    QSignalSpy changed(&list, &BonjourDomainList::domainsChanged);
    QSignalSpy domain(&list, &BonjourDomainList::bonjourDomainChanged);
    list.didFindDomain(QStringLiteral("local."), true);
    list.didFindDomain(QStringLiteral("b.local."), false);
    // The find passing true adds nothing by itself; one signal comes once the false call ends the
    // run.
    QCOMPARE(changed.size(), 1);
    list.setBonjourDomain(QStringLiteral("b.local."));
    QCOMPARE(domain.size(), 1);
    list.setBonjourDomain(QStringLiteral("b.local.")); // the same again: nothing
    QCOMPARE(domain.size(), 1);
    // A removal passing true keeps the domain listed until a call with false arrives.
    list.didRemoveDomain(QStringLiteral("b.local."), true);
    QCOMPARE(changed.size(), 1);
    QVERIFY(list.availableBonjourDomainsDict().contains("b.local."));
    list.didRemoveDomain(QStringLiteral("nothere."), false);
    // Removing an unknown domain with false still ends the run, applies the held removal and emits
    // domainsChanged.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!list.availableBonjourDomainsDict().contains("b.local."));
    QCOMPARE(list.bonjourDomain(), QStringLiteral("b.local.")); // the current one stays
    // A domain no longer listed cannot be chosen from the menu.
    QVERIFY(!list.selectDomainFromMenu(QStringLiteral("b.local.")));
    QVERIFY(list.selectDomainFromMenu(QStringLiteral("local.")));
    QCOMPARE(list.bonjourDomain(), QStringLiteral("local."));

    // Saving the user list rebuilds the domains at once.
    storeUserDomains(*m_defaults, { { "u.example.", true } });
    // Storing through the shared defaults emits domainsChanged without any call on the list.
    QCOMPARE(changed.size(), 3);
    QVERIFY(list.availableBonjourDomainsDict().contains("u.example."));
}

void TestBonjourModel::domainIcons_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("icon");
    // Of these, only "local." gets the this-computer icon; empty and other domains get the Bonjour
    // icon.
    QTest::newRow("empty") << "" << int(DomainIcon::Bonjour);
    QTest::newRow("local") << "local." << int(DomainIcon::ThisComputer);
    QTest::newRow("other") << "lab.example." << int(DomainIcon::Bonjour);
}

void TestBonjourModel::domainIcons()
{
    QFETCH(QString, domain);
    QFETCH(int, icon);
    QCOMPARE(int(iconForDomain(domain)), icon);
}

void TestBonjourModel::editorSave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Saving appends a trailing dot when missing; spaces and case stay as typed and an empty name
    // stays empty.
    QTest::newRow("dot added") << "lab.example"
                               << "lab.example.";
    QTest::newRow("dot kept") << "lab.example."
                              << "lab.example.";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("as typed") << " Odd Domain"
                              << " Odd Domain.";
}

void TestBonjourModel::editorSave()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // A disabled entry stored before the editor opens.
    storeUserDomains(*m_defaults, { { "off.example.", false } });
    BonjourDomainEditorModel editor(*m_defaults);
    editor.open();
    BonjourUserDomainsModel *user = editor.userDomainsModel();
    QCOMPARE(user->rowCount(), 1); // disabled entries are shown too
    // add appends an entry and returns its row.
    const int row = user->add();
    QVERIFY(user->setData(
        user->index(row, BonjourUserDomainsModel::DomainColumn), typed, Qt::EditRole));
    editor.save();
    editor.close();
    const QList<UserDomainEntry> expected { { "off.example.", false }, { stored, true } };
    // Saved entries keep their order, and the added one is enabled.
    QCOMPARE(storedUserDomains(*m_defaults), expected);
}

void TestBonjourModel::editorCancelAndAdd()
{
    storeUserDomains(*m_defaults, { { "a.example.", true } });
    BonjourDomainEditorModel editor(*m_defaults);
    editor.open();
    BonjourUserDomainsModel *user = editor.userDomainsModel();
    const int row = user->add();
    // The added row goes after the one loaded entry, as an empty enabled domain.
    QCOMPARE(row, 1);
    QCOMPARE(user->entries().at(row), (UserDomainEntry { QString(), true }));
    user->removeRows(0, 1);
    // Closing without save leaves the stored list as it was.
    editor.close(); // cancelled: nothing stored
    QCOMPARE(storedUserDomains(*m_defaults), (QList<UserDomainEntry> { { "a.example.", true } }));
    editor.open();
    // Reopening reloads from the defaults, so the removed row is back and the added one gone.
    QCOMPARE(user->rowCount(), 1);

    editor.didFindDomain(QStringLiteral("local."));
    editor.didFindDomain(QStringLiteral("x."));
    editor.didRemoveDomain(QStringLiteral("nothere."));
    editor.didRemoveDomain(QStringLiteral("local."));
    // The system domains model adds on find and drops on removal; removing an unknown domain
    // changes nothing.
    QCOMPARE(editor.systemDomainsModel()->stringList(), QStringList { "x." });
    editor.close();
}

void TestBonjourModel::publishRoundTrip()
{
    // Three default entries; the third is left fully unset.
    QList<ZQBBPublishedServiceEntry> entries(3);
    entries[0].name = QStringLiteral("Web");
    entries[0].serviceType = QStringLiteral("_http");
    entries[0].protocolMode = 0;
    entries[0].isActive = true;
    entries[1].serviceType = QStringLiteral("_ssh");
    entries[1].isActive = false; // name and protocol unset
    saveServicesToPublish(*m_defaults, entries);
    // Written to the file, so a second UserDefaults on the same path reads the entries back.
    m_defaults->sync();

    platform::UserDefaults reread(m_defaults->filePath());
    QString error;
    // The round trip keeps every field, unset ones included.
    QCOMPARE(loadServicesToPublish(reread, &error), entries);
    QVERIFY(error.isEmpty());

    BonjourPublishListModel model;
    model.setEntries({});
    // add on an empty model returns row 0 holding a default entry.
    QCOMPARE(model.add(), 0);
    QCOMPARE(model.entries().first(), ZQBBPublishedServiceEntry {});
    // The protocol column accepts "UDP" and stores it as mode 1.
    QVERIFY(model.setData(
        model.index(0, BonjourPublishListModel::ProtocolColumn), "UDP", Qt::EditRole));
    // "SCTP" is refused and leaves the mode at 1.
    QVERIFY(!model.setData(
        model.index(0, BonjourPublishListModel::ProtocolColumn), "SCTP", Qt::EditRole));
    QCOMPARE(model.entries().first().protocolMode, std::optional<int>(1));
    // Setting the protocol leaves the name unset.
    QVERIFY(!model.entries().first().name);

    saveServicesToPublish(*m_defaults, {});
    QCOMPARE(loadServicesToPublish(*m_defaults, &error).size(), 0);
    // Saving an empty list still writes the key.
    QVERIFY(m_defaults->value(kServicesToPublishKey).isValid());
}

void TestBonjourModel::publishUnreadableStoredValue_data()
{
    QTest::addColumn<QVariant>("stored");
    // Each row holds a value that cannot be read as a list of entries.
    QTest::newRow("not a list") << QVariant(QByteArray("\x00\x01binary", 8));
    QTest::newRow("entry not a map") << QVariant(QVariantList { 5 });
    QTest::newRow("name not text")
        << QVariant(QVariantList { QVariantMap { { "name", QVariantList {} } } });
    QTest::newRow("active not a number")
        << QVariant(QVariantList { QVariantMap { { "isActive", "maybe" } } });
}

void TestBonjourModel::publishUnreadableStoredValue()
{
    QFETCH(QVariant, stored);
    m_defaults->setValue(kServicesToPublishKey, stored);
    QString error;
    // Loading gives no entries and sets the error text.
    QVERIFY(loadServicesToPublish(*m_defaults, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_defaults->value(kServicesToPublishKey), stored); // kept until saved
}

// Runs the tests under QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestBonjourModel)
#include "TestBonjourModel.moc"
