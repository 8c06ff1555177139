/*
 * Checks the scan exports. The CSV from scanexport::csvForScan is compared with stored files and
 * read back with Python's csv module. Separator, column-name and file-name helpers are checked
 * under several locales. The HTML report from renderReport and the ZQNetworkScanExporter HTML and
 * CSV outputs are read back with Python's html parser. Each case builds a scan with ExportFixture,
 * exports it, and checks both the exact text and what an independent reader gets from it. Host
 * names containing separators, quotes, line breaks, markup and direction characters test that
 * every output quotes or escapes them, so a reader gets back one field per value.
 */
#include "ExportFixture.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "scan/export/NetworkScanCSVExportDataConverters.h"
#include "scan/export/NetworkScanExport.h"
#include "scan/export/ZQNetworkScanExporter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a CSV file back with Python's csv module: the "#" line's names and every row's fields.
const char *kReadCsv = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    first = f.readline()
    assert first.startswith('#'), first
    names = first[1:].rstrip('\n').split(sys.argv[2]) if first.strip() != '#' else []
    rows = list(csv.reader(f, delimiter=sys.argv[2]))
print(json.dumps([names] + rows))
)";

// The base directory comes from an environment variable. If it is unset, the path starts at "/"
// and the open below fails with the file name in the message.
QString sourceFile(const QString &relative)
{
    return qEnvironmentVariable("TARVIK_SOURCE_DIR") + QLatin1Char('/') + relative;
}

// Values that are not JSON strings become empty strings.
QStringList strings(const QJsonArray &array)
{
    QStringList out;
    for (const auto &v : array)
        out << v.toString();
    return out;
}

} // namespace

class TestNetworkScanExport : public QObject
{
    Q_OBJECT

private slots:
    void csvFilesAreExactAndReadBack_data();
    void csvFilesAreExactAndReadBack();
    void emptyScanGivesOnlyTheNamesLine();
    void separatorIndices_data();
    void separatorIndices();
    void completionsIgnoreCaseAndAccents_data();
    void completionsIgnoreCaseAndAccents();
    void proposedNamesHoldNoColonOrSlash_data();
    void proposedNamesHoldNoColonOrSlash();
    void reportEscapesNetworkValuesAndCountsHosts();
    void reportWithMissingTemplateFails();
    void exporterHtmlAndCsvReadBack();
    void namesReadAsInTheWindow_data();
    void namesReadAsInTheWindow();

private:
    // The fixture every CSV case shares: a name with the separator and a quote, one with a line
    // break and a tab, one with a comma and non-ASCII letters; one host without vendor, one
    // without model, one without MAC. Inserted out of address order.
    void addTrickyHosts(ExportFixture &f);
};

void TestNetworkScanExport::addTrickyHosts(ExportFixture &f)
{
    f.add({ QStringLiteral("10.0.0.10"), QStringLiteral("Büro; \"Drucker\""),
        QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Brother, Inc."),
        QStringLiteral("MacBookPro14,1") });
    f.add({ QStringLiteral("10.0.0.100"), QStringLiteral("Zoë's Mac, Mini"), QString(),
        QStringLiteral("Apple"), QStringLiteral("Macmini8,1") });
    f.add({ QStringLiteral("10.0.0.9"), QStringLiteral("two\nlines\tand a tab"),
        QStringLiteral("aa:bb:cc:dd:ee:ff"), QString(), QString() });
}

void TestNetworkScanExport::csvFilesAreExactAndReadBack_data()
{
    // Index 7 is not a known separator and must fall back to semicolon. The Python reader is then
    // given ";".
    QTest::addColumn<int>("separatorIndex");
    QTest::addColumn<QString>("separator");
    QTest::newRow("0 semicolon") << 0 << ";";
    QTest::newRow("1 comma") << 1 << ",";
    QTest::newRow("2 tab") << 2 << "\t";
    QTest::newRow("7 falls back to semicolon") << 7 << ";";
}

void TestNetworkScanExport::csvFilesAreExactAndReadBack()
{
    QFETCH(int, separatorIndex);
    QFETCH(QString, separator);
    ExportFixture f;
    addTrickyHosts(f);
    // "Bogus" stands for a hand-edited setting: it is neither in the names line nor in the rows.
    const QStringList columns = NetworkScanCSVExportDataConverters::allColumnNames()
        + QStringList { QStringLiteral("Bogus") };
    // The bytes are compared exactly with the stored file for this index, so any change in
    // quoting, escaping, column order or line ending shows up.
    const QByteArray csv = scanexport::csvForScan(f.scan, columns, separatorIndex);

    QFile golden(sourceFile(
        QStringLiteral("tests/scan/export/golden/scan-separator-%1.csv").arg(separatorIndex)));
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    QCOMPARE(csv, golden.readAll());

    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("scan.csv")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(csv);
    out.close();
    QString error;
    // The separator is passed to Python so it splits the names line and the rows with the same
    // character csvForScan used.
    const QByteArray json
        = runPython(QString::fromLatin1(kReadCsv), { out.fileName(), separator }, &error);
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    const QJsonArray lines = QJsonDocument::fromJson(json).array();
    // One names line plus three host rows. An unescaped line break inside a name would have
    // produced an extra line.
    QCOMPARE(lines.size(), 4);
    // Bogus is left out, so the names line holds exactly the known columns.
    QCOMPARE(strings(lines.at(0).toArray()), NetworkScanCSVExportDataConverters::allColumnNames());
    const QString detail14
        = ZQMACVendorLookup::sharedModelDetailForIdentifier(QStringLiteral("MacBookPro14,1"));
    const QString detailMini
        = ZQMACVendorLookup::sharedModelDetailForIdentifier(QStringLiteral("Macmini8,1"));
    // The first identifier must have a detail for its row check to mean something. The second may
    // be empty, and the third row then expects Unknown.
    QVERIFY(!detail14.isEmpty());
    // In address order; missing row values read "(null)", missing models "Unknown".
    QCOMPARE(strings(lines.at(1).toArray()),
        QStringList({ "two\\x0alines\\x09and a tab", "10.0.0.9", "aa:bb:cc:dd:ee:ff", "(null)",
            "Unknown", "Unknown" }));
    // The name keeps its separator and quotes after reading back, so csvForScan must have quoted
    // that field correctly.
    QCOMPARE(strings(lines.at(2).toArray()),
        QStringList({ QStringLiteral("Büro; \"Drucker\""), "10.0.0.10", "00:11:22:33:44:55",
            "Brother, Inc.", "MacBookPro14,1", detail14 }));
    QCOMPARE(strings(lines.at(3).toArray()),
        QStringList({ QStringLiteral("Zoë's Mac, Mini"), "10.0.0.100", "(null)", "Apple",
            "Macmini8,1", detailMini.isEmpty() ? QStringLiteral("Unknown") : detailMini }));
}

void TestNetworkScanExport::emptyScanGivesOnlyTheNamesLine()
{
    ExportFixture f;
    // With no hosts, only the names line is written. An empty column list still writes the "#"
    // line, which kReadCsv reads as no names.
    QCOMPARE(scanexport::csvForScan(
                 f.scan, NetworkScanCSVExportDataConverters::defaultExportStructure(), 0),
        QByteArray("#Name;IP Address;MAC Address\n"));
    QCOMPARE(scanexport::csvForScan(f.scan, {}, 1), QByteArray("#\n"));
}

void TestNetworkScanExport::separatorIndices_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("separator");
    // Indices outside 0 to 2, negative ones included, fall back to semicolon.
    QTest::newRow("0") << qint64(0) << ";";
    QTest::newRow("1") << qint64(1) << ",";
    QTest::newRow("2") << qint64(2) << "\t";
    QTest::newRow("3") << qint64(3) << ";";
    QTest::newRow("-1") << qint64(-1) << ";";
}

void TestNetworkScanExport::separatorIndices()
{
    QFETCH(qint64, index);
    QFETCH(QString, separator);
    QCOMPARE(NetworkScanCSVExportDataConverters::separatorForIndex(index), separator);
}

void TestNetworkScanExport::completionsIgnoreCaseAndAccents_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("completions");
    // Matching starts at the beginning of the whole column name, ignoring case and accents, so
    // "address" matches nothing and "dé" matches Detail. Results keep the order of allColumnNames,
    // and empty input returns every name.
    QTest::newRow("m") << "m" << QStringList { "MAC Address", "Model Identifier" };
    QTest::newRow("MA") << "MA" << QStringList { "MAC Address" };
    QTest::newRow("accent") << QStringLiteral("dé") << QStringList { "Detail" };
    QTest::newRow("ip") << "ip" << QStringList { "IP Address" };
    QTest::newRow("inside a word") << "address" << QStringList {};
    QTest::newRow("empty") << "" << NetworkScanCSVExportDataConverters::allColumnNames();
}

void TestNetworkScanExport::completionsIgnoreCaseAndAccents()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, completions);
    QCOMPARE(NetworkScanCSVExportDataConverters::completionsForSubstring(typed), completions);
}

void TestNetworkScanExport::proposedNamesHoldNoColonOrSlash_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : { "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "fa_IR", "pt_BR" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestNetworkScanExport::proposedNamesHoldNoColonOrSlash()
{
    QFETCH(QString, locale);
    // The default locale is restored right after the call and before any check, so a failing
    // QVERIFY cannot leave later cases with a changed locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    const QString name = scanexport::proposedFileName(
        QStringLiteral("Network Scan %1.csv"), QDateTime(QDate(2026, 12, 13), QTime(14, 5)));
    QLocale::setDefault(saved);
    QVERIFY2(
        !name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('/')), qPrintable(name));
    QVERIFY(name.startsWith(QStringLiteral("Network Scan ")));
    QVERIFY(name.endsWith(QStringLiteral(".csv")));
    // Only US English is checked in full: the medium date, then the short time with its colons
    // turned into dots.
    if (locale == QLatin1String("en_US"))
        QCOMPARE(name,
            QStringLiteral("Network Scan Dec 13, 2026, %1.csv")
                .arg(QLocale(locale)
                         .toString(QTime(14, 5), QLocale::ShortFormat)
                         .replace(':', '.')));
}

void TestNetworkScanExport::reportEscapesNetworkValuesAndCountsHosts()
{
    ExportFixture f;
    f.add({ QStringLiteral("10.0.0.10"), QStringLiteral("<b>x</b>"),
        QStringLiteral("00:11:22:33:44:55"), QStringLiteral("A & B"), QString() });
    // The second host has the smaller address but is added last, so the report order below depends
    // on the sort key, not insertion order.
    f.add({ QStringLiteral("10.0.0.9"), QStringLiteral("nine"), QString(), QString(), QString() });
    QString html, error;
    QVERIFY2(scanexport::renderReport(f.scan, scanexport::plainPrintTemplatePath(), &html, &error),
        qPrintable(error));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<b>x</b>")));
    QVERIFY(html.contains(QStringLiteral("A &amp; B")));
    QVERIFY(html.contains(QStringLiteral("2 hosts found")));
    // The report lists hosts by numeric address, so .9 comes before .10.
    QVERIFY(html.indexOf(QStringLiteral("10.0.0.9")) < html.indexOf(QStringLiteral("10.0.0.10")));

    ExportFixture empty;
    // A scan with no hosts still renders, with a zero count. The same html and error strings are
    // reused.
    QVERIFY(
        scanexport::renderReport(empty.scan, scanexport::plainPrintTemplatePath(), &html, &error));
    QVERIFY(html.contains(QStringLiteral("0 hosts found")));
}

void TestNetworkScanExport::reportWithMissingTemplateFails()
{
    ExportFixture f;
    QString html, error;
    QVERIFY(!scanexport::renderReport(
        f.scan, QStringLiteral("/nonexistent/template.txt"), &html, &error));
    // On failure, the error text names the template path it could not use.
    QVERIFY(error.contains(QStringLiteral("/nonexistent/template.txt")));
}

void TestNetworkScanExport::exporterHtmlAndCsvReadBack()
{
    ExportFixture f;
    addTrickyHosts(f);
    // A script tag as a name becomes the fourth host, at 10.0.0.11.
    f.add({ QStringLiteral("10.0.0.11"), QStringLiteral("<script>alert(1)</script>"), QString(),
        QString(), QString() });

    QString html;
    // The non-null placeholder marks the callback as not yet called. The check below passes only
    // if the callback replaced it with a null error.
    platform::Error htmlError { QStringLiteral("not called"), 0, {} };
    ZQNetworkScanExporter::generateHTMLFromScan(
        f.scan, [&](const platform::Error &e, const QString &text) {
            htmlError = e;
            html = text;
        });
    QVERIFY(htmlError.isNull());
    QTemporaryDir dir;
    QFile htmlFile(dir.filePath(QStringLiteral("scan.html")));
    QVERIFY(htmlFile.open(QIODevice::WriteOnly));
    htmlFile.write(html.toUtf8());
    htmlFile.close();
    // Every cell's text, as a browser's parser sees it: no markup came from the names.
    const char *readCells = R"(
import html.parser, json, sys
class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.cells = []; self.tags = []; self.inside = False
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'td': self.inside = True; self.cells.append('')
    def handle_endtag(self, tag):
        if tag == 'td': self.inside = False
    def handle_data(self, data):
        if self.inside: self.cells[-1] += data
p = Cells(); p.feed(open(sys.argv[1], encoding='utf-8').read())
print(json.dumps({'cells': p.cells, 'scripts': p.tags.count('script') + p.tags.count('b')}))
)";
    QString error;
    const QJsonObject parsed = QJsonDocument::fromJson(
        runPython(QString::fromLatin1(readCells), { htmlFile.fileName() }, &error))
                                   .object();
    QVERIFY2(!parsed.isEmpty(), qPrintable(error));
    // This counts script and b start tags. Any count above zero means a name was turned into
    // markup.
    QCOMPARE(parsed.value(QStringLiteral("scripts")).toInt(), 0);
    const QStringList cells = strings(parsed.value(QStringLiteral("cells")).toArray());
    // Each address and each tricky name must appear as one whole cell, exactly once.
    for (const QString &expected : { QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.10"),
             QStringLiteral("10.0.0.11"), QStringLiteral("10.0.0.100"),
             QStringLiteral("<script>alert(1)</script>"), QStringLiteral("Büro; \"Drucker\"") })
        QVERIFY2(cells.count(expected) == 1, qPrintable(expected));

    QString csv;
    ZQNetworkScanExporter::generateCSVFromScan(
        f.scan, [&](const platform::Error &e, const QString &text) {
            // A QVERIFY inside the lambda only returns from the lambda, not from the test, so a
            // failure here is recorded but the test goes on.
            QVERIFY(e.isNull());
            csv = text;
        });
    QFile csvFile(dir.filePath(QStringLiteral("scan.csv")));
    QVERIFY(csvFile.open(QIODevice::WriteOnly));
    // kReadCsv asserts that the first line starts with "#", so one is added in front of the
    // exporter's own names line.
    csvFile.write(("#" + csv).toUtf8()); // its first line names the columns, as ours does
    csvFile.close();
    const QJsonArray rows
        = QJsonDocument::fromJson(runPython(QString::fromLatin1(kReadCsv),
                                      { csvFile.fileName(), QStringLiteral(",") }, &error))
              .array();
    // The names line plus four hosts, in address order, so index 1 is 10.0.0.9.
    QVERIFY2(rows.size() == 5, qPrintable(error + csv));
    QCOMPARE(strings(rows.at(1).toArray()).mid(0, 2),
        QStringList({ "two\\x0alines\\x09and a tab", "10.0.0.9" }));
    QCOMPARE(strings(rows.at(2).toArray()).value(0), QStringLiteral("Büro; \"Drucker\""));
    QCOMPARE(strings(rows.at(3).toArray()).value(0), QStringLiteral("<script>alert(1)</script>"));
    QCOMPARE(strings(rows.at(4).toArray()).mid(0, 2),
        QStringList({ QStringLiteral("Zoë's Mac, Mini"), "10.0.0.100" }));
}

void TestNetworkScanExport::namesReadAsInTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // "evil<U+202E>txet" would read "eviltext", and turn the rest of a CSV line with it.
    QTest::newRow("right-to-left override") << QString("evil\u202etxet") << "evil\\u202etxet";
    QTest::newRow("isolates") << QString("\u2066nas\u2069 2") << "\\u2066nas\\u2069 2";
    QTest::newRow("right-to-left mark") << QString("nas\u200f") << "nas\\u200f";
    // QStringLiteral: a text made from UTF-8 loses a byte-order mark at its start.
    QTest::newRow("byte-order mark") << QStringLiteral("\ufeffnas") << "\\ufeffnas";
    // Would clear the terminal that shows the file.
    QTest::newRow("escape byte") << QString("nas\x1b[2J") << "nas\\x1b[2J";
    // A line break becomes \x0a, the same form the CSV cases above expect.
    QTest::newRow("line break") << QString("nas\nlab") << "nas\\x0alab";
    QTest::newRow("plain text unchanged") << QString("B\u00fcro-Drucker (2. OG) \u53f0\u6240")
                                          << QString("B\u00fcro-Drucker (2. OG) \u53f0\u6240");
    // The zero-width joiner is a format character, but it is kept so the emoji sequence is not
    // split.
    QTest::newRow("joiner in an emoji kept")
        << QString("dev \U0001f469\u200d\U0001f4bb") << QString("dev \U0001f469\u200d\U0001f4bb");
}

// The CSV export, the printed list and the report show a host's names as the window does:
// control and format characters as escapes that read back to the one name, other text as it
// is.
void TestNetworkScanExport::namesReadAsInTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    ExportFixture f;
    // The name is also used as the model identifier, so the CSV row contains it twice.
    ZQNetHost *host = f.add({ QStringLiteral("10.0.0.7"), name, QStringLiteral("00:11:22:33:44:55"),
        QStringLiteral("Apple"), name });
    host->setPlainName(name);
    host->setNetbiosName(name);
    host->setBonjourName(name);
    // When escaping changes nothing, the raw name is expected in the outputs, so the negative
    // checks apply only when it changed.
    const bool changed = name != shown;

    const QByteArray csv = scanexport::csvForScan(f.scan,
        { QStringLiteral("Name"), QStringLiteral("IP Address"), QStringLiteral("MAC Address"),
            QStringLiteral("Model Identifier") },
        1);
    // With the comma separator, no field is quoted: escaping has already removed line breaks, and
    // none of these names contain a comma or a quote.
    QCOMPARE(QString::fromUtf8(csv),
        QStringLiteral(
            "#Name,IP Address,MAC Address,Model Identifier\n%1,10.0.0.7,00:11:22:33:44:55,%1\n")
            .arg(shown));

    QString html, error;
    QVERIFY2(scanexport::renderReport(f.scan, scanexport::plainPrintTemplatePath(), &html, &error),
        qPrintable(error));
    // The report cell holds the escaped form, with HTML escaping applied on top of it.
    QVERIFY2(
        html.contains(QStringLiteral("<td>%1</td>").arg(shown.toHtmlEscaped())), qPrintable(html));
    QVERIFY(!changed || !html.contains(name));

    // The full page and the CSV the exporter makes show the name, the model, the NetBIOS and
    // the Bonjour name.
    QString page, table;
    ZQNetworkScanExporter::generateHTMLFromScan(
        f.scan, [&](const platform::Error &, const QString &text) { page = text; });
    ZQNetworkScanExporter::generateCSVFromScan(
        f.scan, [&](const platform::Error &, const QString &text) { table = text; });
    for (const QString &text : { page, table }) {
        // Exactly four occurrences are required. A column left raw, or any further column showing
        // the name, changes the count.
        QVERIFY2(text.count(shown) == 4, qPrintable(text));
        QVERIFY2(!changed || !text.contains(name), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestNetworkScanExport)
#include "TestNetworkScanExport.moc"
