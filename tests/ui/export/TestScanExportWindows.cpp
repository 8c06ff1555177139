/*
 * Exercises the scan export windows without a lab: the CSV export dialog and its column entry, the
 * save panels of the CSV and PDF exports, and the PDF report written by the plain-list controller.
 * It also covers printing through the print dialog and the page setup dialog. Each test builds its
 * scan with an ExportFixture and reads results back from disk, through contents() for CSV and the
 * pdftext helpers for PDF. init clears the stored column structure and separator before every
 * test, and cleanup closes any message box a test left open, so column choices and alerts do not
 * carry over. writeReport is the shared path that drives a report export to its end.
 */
#include "PdfText.h"
#include "platform/UserDefaults.h"
#include "scan/export/ExportFixture.h"
#include "scan/export/NetworkScanCSVExportDataConverters.h"
#include "scan/export/NetworkScanExport.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/export/NetworkScanCSVExportController.h"
#include "ui/scanner/export/NetworkScanPlainListExportViewController.h"
#include "ui/scanner/export/NetworkScanReportExportViewController.h"
#include "ui/scanner/export/SharedPrinter.h"

#include <unistd.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using Converters = NetworkScanCSVExportDataConverters;

namespace {

using uitest::screenshotFolder;

QByteArray contents(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so comparing it with expected bytes
    // simply fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void closeAlerts()
{
    // Closes every visible message box among the top-level widgets, so a failing test's alert does
    // not remain for the next one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            box->close();
}

// Where a key typed now goes: an open pop-up (the column completions) takes it first.
QWidget *keyTarget(QWidget *focused)
{
    // Return sent to the entry while a completion pop-up is open would be taken by the pop-up, so
    // keys go to the pop-up then.
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? popup : focused;
}

bool mount(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("mount"), args);
    // True only when mount finished within 10 seconds, exited normally and returned 0.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes the report of the scan to the path and waits for it.
bool writeReport(ZQNetworkScan *scan, const QString &path, QString *why)
{
    auto *list = new NetworkScanPlainListExportViewController(nullptr);
    list->setNetworkScan(scan);
    list->setExportPath(path);
    QSignalSpy done(list, &NetworkScanPlainListExportViewController::exportFinished);
    QSignalSpy failed(list, &NetworkScanPlainListExportViewController::exportFailed);
    list->startExport();
    // The isEmpty check accepts a finish signalled during startExport itself, which wait() does
    // not count because it waits for a new emission. Without any finish, why gets the first
    // argument of the first exportFailed, or "no answer" when neither signal came within 20
    // seconds.
    if (!done.wait(20000) && done.isEmpty()) {
        *why = failed.isEmpty() ? QStringLiteral("no answer") : failed.first().first().toString();
        return false;
    }
    return true;
}

} // namespace

class TestScanExportWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { closeAlerts(); }
    void columnChoiceIsKeptAndReset();
    void exportGoesThroughTheSavePanel();
    void cellsASpreadsheetWouldRunAreWrittenAsText();
    void returnInTheColumnEntry_data();
    void returnInTheColumnEntry();
    void savePanelsOpenWhereTheUserSavedLast();
    void unwritableDestinationKeepsTheOldFile();
    void reportOfSeveralPages();
    void reportOfAnEmptyScanAndOfMarkup();
    void reportShowsNamesAsTheWindowDoes();
    void reportThroughItsSavePanel();
    void savePanelsAddTheirSuffix_data();
    void savePanelsAddTheirSuffix();
    void missingTemplateWritesNothing();
    void scanDeletedMeanwhileWritesNothing_data();
    void scanDeletedMeanwhileWritesNothing();
    void printToFileGivesTheSameText();
    void printerThatCannotStartIsSaid();
    void pageSetupWithoutAPrinterShapesTheReport();
};

void TestScanExportWindows::init()
{
    // Both stored choices are removed so each test starts as if nothing had been exported, unless
    // it stores its own structure.
    platform::UserDefaults::standard().remove(NetworkScanCSVExportController::FieldStructureKey);
    platform::UserDefaults::standard().remove(NetworkScanCSVExportController::SeparatorIndexKey);
}

void TestScanExportWindows::columnChoiceIsKeptAndReset()
{
    ExportFixture f;
    auto *dialog = new NetworkScanCSVExportController(nullptr);
    dialog->setNetworkScan(f.scan);
    dialog->show();
    // Nothing stored: no columns, and nothing to export.
    QVERIFY(dialog->exportStructure().isEmpty());
    QVERIFY(!dialog->exportButton()->isEnabled());
    // Six columns are offered in the palette while none is chosen.
    QCOMPARE(dialog->exportStructurePalette()->count(), 6);

    // The button named "reset" installs the default structure and stores it with separator index
    // 0.
    dialog->findChild<QPushButton *>(QStringLiteral("reset"))->click();
    QCOMPARE(dialog->exportStructure(), Converters::defaultExportStructure());
    QVERIFY(dialog->exportButton()->isEnabled());
    auto &defaults = platform::UserDefaults::standard();
    QCOMPARE(defaults.stringListValue(NetworkScanCSVExportController::FieldStructureKey),
        Converters::defaultExportStructure());
    QCOMPARE(defaults.intValue(NetworkScanCSVExportController::SeparatorIndexKey), 0);

    // A column typed with another case and accents, and a separator picked.
    dialog->columnEntry()->setText(QStringLiteral("dé"));
    // Return adds the column that "dé" matches regardless of case and accents; the header written
    // below shows that it became Detail.
    QTest::keyClick(dialog->columnEntry(), Qt::Key_Return);
    dialog->separatorChoice()->setCurrentIndex(2);
    QCOMPARE(defaults.intValue(NetworkScanCSVExportController::SeparatorIndexKey), 2);
    // Separator index 2 is the tab.
    QCOMPARE(dialog->csvSeperatorCharacter(), QStringLiteral("\t"));
    QVERIFY(dialog->grab().save(screenshotFolder() + QStringLiteral("/csv-export-dialog.png")));
    QTemporaryDir dir;
    QVERIFY(dialog->startExportAtLocation(dir.filePath(QStringLiteral("a.csv"))));
    dialog->close();

    // The next export starts from that choice; a hand-edited unknown name is not offered.
    defaults.setValue(NetworkScanCSVExportController::FieldStructureKey,
        QStringList { "Detail", "Bogus", "Name" });
    NetworkScanCSVExportController again(nullptr);
    // The unknown "Bogus" is dropped, and the other names keep their stored order.
    QCOMPARE(again.exportStructure(), QStringList({ "Detail", "Name" }));
    QCOMPARE(again.separatorChoice()->currentIndex(), 2);
    // Only a header line, starting with # and joined by tabs: this fixture adds no host, and
    // Detail follows the default columns.
    QCOMPARE(contents(dir.filePath(QStringLiteral("a.csv"))),
        QByteArray("#Name\tIP Address\tMAC Address\tDetail\n"));

    // Columns taken out again: selected, then Delete or Backspace.
    QListWidget *chosen = again.exportStructureList();
    // Row 0 is Detail, so Delete leaves Name; Backspace then removes Name, and the empty structure
    // disables Export again.
    chosen->setCurrentRow(0);
    QTest::keyClick(chosen, Qt::Key_Delete);
    QCOMPARE(again.exportStructure(), QStringList { "Name" });
    QVERIFY(again.exportButton()->isEnabled());
    chosen->setCurrentRow(0);
    QTest::keyClick(chosen, Qt::Key_Backspace);
    QVERIFY(again.exportStructure().isEmpty());
    QVERIFY(!again.exportButton()->isEnabled());
}

void TestScanExportWindows::exportGoesThroughTheSavePanel()
{
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    platform::UserDefaults::standard().setValue(
        NetworkScanCSVExportController::FieldStructureKey, Converters::allColumnNames());
    QWidget window;
    window.show();
    NetworkScanCSVExportController *dialog
        = NetworkScanCSVExportController::startCSVExportOfNetworkScan(f.scan, &window);
    QSignalSpy written(dialog, &NetworkScanCSVExportController::exportWritten);
    dialog->exportButton()->click();
    QFileDialog *panel = dialog->savePanel();
    QVERIFY(panel);
    QCOMPARE(panel->windowTitle(), QStringLiteral("Choose destination for CSV Export"));
    // The name comes from the template and the scan's date; it must hold no ':', so the date puts
    // no colon into the file name.
    const QString proposed
        = scanexport::proposedFileName(QStringLiteral("Network Scan %1.csv"), f.scan->scanDate());
    QVERIFY2(!proposed.contains(':'), qPrintable(proposed));
    QTemporaryDir dir;
    panel->setDirectory(dir.path());
    panel->selectFile(dir.filePath(proposed));
    // accept is called by name, as a user's OK would, after the panel is pointed at the temporary
    // folder.
    QMetaObject::invokeMethod(panel, "accept");
    QTRY_COMPARE(written.count(), 1);
    // exportWritten carries the path written, and the bytes must equal csvForScan of all columns
    // with separator 0.
    QCOMPARE(written.first().first().toString(), dir.filePath(proposed));
    QCOMPARE(contents(dir.filePath(proposed)),
        scanexport::csvForScan(f.scan, Converters::allColumnNames(), 0));
}

// Names come from any device on the network (and from the user): a spreadsheet opening the file
// would run those that start like a formula. They are written as text; the report keeps them
// as they are.
void TestScanExportWindows::cellsASpreadsheetWouldRunAreWrittenAsText()
{
    ExportFixture f;
    const QStringList names { QStringLiteral("=HYPERLINK(\"http://x.test/\";\"a\")"),
        QStringLiteral("+1+2"), QStringLiteral("-3+4"), QStringLiteral("@SUM(1;2)"),
        QStringLiteral("\tcmd|' /C calc'!A0"), QStringLiteral("\rnext"),
        QStringLiteral("a=b+c-d@e"), QStringLiteral("'quoted"),
        // A spreadsheet that splits on another separator than the one chosen starts a cell
        // after it.
        QStringLiteral("x,=1+2"), QStringLiteral("x;=1+2"), QStringLiteral("x\t=1+2"),
        QStringLiteral("x\n=1+2") };
    for (int i = 0; i < names.size(); ++i)
        f.add({ QStringLiteral("10.0.0.%1").arg(i + 1), names.at(i), QString(), QString(),
            QString() });
    platform::UserDefaults::standard().setValue(NetworkScanCSVExportController::FieldStructureKey,
        QStringList { QStringLiteral("Name"), QStringLiteral("IP Address") });
    QWidget window;
    window.show();
    NetworkScanCSVExportController *dialog
        = NetworkScanCSVExportController::startCSVExportOfNetworkScan(f.scan, &window);
    QSignalSpy written(dialog, &NetworkScanCSVExportController::exportWritten);
    dialog->exportButton()->click();
    QFileDialog *panel = dialog->savePanel();
    QVERIFY(panel);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.csv"));
    panel->setDirectory(dir.path());
    panel->selectFile(path);
    QMetaObject::invokeMethod(panel, "accept");
    QTRY_COMPARE(written.count(), 1);
    // Separator 0 is ';'. A cell starting with =, +, - or @ gets a leading apostrophe and is
    // quoted, with inner quotes doubled, e.g. +1+2 becomes "'+1+2". Tab, CR and LF are written as
    // the text \x09, \x0d and \x0a. Cells holding a comma or a semicolon are quoted, and the other
    // names pass unchanged.
    QCOMPARE(contents(path),
        QByteArray("#Name;IP Address\n"
                   "\"'=HYPERLINK(\"\"http://x.test/\"\";\"\"a\"\")\";10.0.0.1\n"
                   "\"'+1+2\";10.0.0.2\n"
                   "\"'-3+4\";10.0.0.3\n"
                   "\"'@SUM(1;2)\";10.0.0.4\n"
                   "\\x09cmd|' /C calc'!A0;10.0.0.5\n"
                   "\\x0dnext;10.0.0.6\n"
                   "a=b+c-d@e;10.0.0.7\n"
                   "'quoted;10.0.0.8\n"
                   "\"x,=1+2\";10.0.0.9\n"
                   "\"x;=1+2\";10.0.0.10\n"
                   "x\\x09=1+2;10.0.0.11\n"
                   "x\\x0a=1+2;10.0.0.12\n"));
    // Whatever separator is chosen.
    for (int separator : { 1, 2 }) {
        // Separators 1 and 2 must end with the same four lines as separator 0 for the names that
        // hold another separator or a line break.
        const QByteArray csv
            = scanexport::csvForScan(f.scan, { QStringLiteral("Name") }, separator);
        QVERIFY2(
            csv.endsWith("\n\"x,=1+2\"\n\"x;=1+2\"\nx\\x09=1+2\nx\\x0a=1+2\n"), csv.constData());
    }

    const QString pdf = dir.filePath(QStringLiteral("names.pdf"));
    QString why;
    QVERIFY2(writeReport(f.scan, pdf, &why), qPrintable(why));
    // In the report these names appear as typed, with no apostrophe added in front.
    const QString text = pdftext::layoutText(pdf);
    for (const QString &name : { QStringLiteral("+1+2"), QStringLiteral("-3+4"),
             QStringLiteral("@SUM(1;2)"), QStringLiteral("a=b+c-d@e") }) {
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('\'') + name), qPrintable(text));
    }
}

void TestScanExportWindows::returnInTheColumnEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added"); // the column Return adds; none when refused
    QTest::newRow("a name that is no column") << "Bogus" << QString();
    QTest::newRow("a long name that is no column") << QString("Bogus").repeated(40) << QString();
    QTest::newRow("a column's first letters") << "ve"
                                              << "Vendor";
    QTest::newRow("a column's whole name") << "Detail"
                                           << "Detail";
}

void TestScanExportWindows::returnInTheColumnEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, added);
    ExportFixture f;
    platform::UserDefaults::standard().setValue(
        NetworkScanCSVExportController::FieldStructureKey, Converters::defaultExportStructure());
    QWidget window;
    window.show();
    NetworkScanCSVExportController *dialog
        = NetworkScanCSVExportController::startCSVExportOfNetworkScan(f.scan, &window);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QLineEdit *entry = dialog->columnEntry();
    // A size change is handed up one layout per round.
    const auto settle = [] {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    // Measured before typing, so a refused name can be shown not to widen the dialog.
    const int minimumWidth = dialog->minimumSizeHint().width();
    const int width = dialog->width();
    entry->setFocus();
    QTest::keyClicks(entry, typed);
    // For "ve" a completion pop-up may be open, and it then takes the Return.
    QTest::keyClick(keyTarget(entry), Qt::Key_Return);

    // Return in the entry is about the entry: the dialog stays, no save panel opens.
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->savePanel());
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("columnEntryProblem"));
    QVERIFY(problem);
    if (added.isEmpty()) {
        // Refused: the structure stays the default, the entry keeps its text and the problem label
        // shows.
        QCOMPARE(dialog->exportStructure(), Converters::defaultExportStructure());
        QCOMPARE(entry->text(), typed);
        QVERIFY(problem->isVisible());
        // Said whole, wrapped under the entry: what was typed never widens the sheet.
        const QString said = QString(problem->text()).remove(QChar(0x200b));
        QVERIFY2(said.contains(typed), qPrintable(said));
        settle();
        // After settling, the minimum and actual widths must equal those measured before typing,
        // even for the 200-letter name.
        QCOMPARE(dialog->minimumSizeHint().width(), minimumWidth);
        QCOMPARE(dialog->width(), width);
        const QString cut = uitest::linesCutByTheLabel(problem);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QVERIFY(dialog->grab().save(
            screenshotFolder() + QStringLiteral("/csv-export-unknown-column.png")));
        // Mending the name takes the word away.
        QTest::keyClick(entry, Qt::Key_Backspace);
        QVERIFY(!problem->isVisible());
    } else {
        // Accepted: the matched column is appended to the default structure, e.g. "ve" appends
        // Vendor, and the entry empties.
        QCOMPARE(dialog->exportStructure(), Converters::defaultExportStructure() << added);
        QTRY_COMPARE(entry->text(), QString());
        QVERIFY(!problem->isVisible());
    }

    // With nothing typed, Return is the dialog's Export.
    entry->clear();
    QTest::keyClick(entry, Qt::Key_Return);
    QTRY_VERIFY(dialog->savePanel());
    // The panel is rejected, so no file is written.
    dialog->savePanel()->reject();
}

void TestScanExportWindows::savePanelsOpenWhereTheUserSavedLast()
{
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    platform::UserDefaults::standard().setValue(
        NetworkScanCSVExportController::FieldStructureKey, Converters::allColumnNames());
    // The program was started from a folder of its own, and the user's home is new.
    QTemporaryDir startedIn;
    QTemporaryDir home;
    const QString oldCurrent = QDir::currentPath();
    const QByteArray oldHome = qgetenv("HOME");
    // The current folder and HOME are changed for the whole process; the scope guard puts both
    // back even when a check fails.
    QVERIFY(QDir::setCurrent(startedIn.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    auto restore = qScopeGuard([&] {
        QDir::setCurrent(oldCurrent);
        qputenv("HOME", oldHome);
    });
    QWidget window;
    window.show();
    // The report's start call opens its save panel at once, while the CSV dialog opens one only
    // when Export is clicked.
    auto openPanel = [&](bool csv) -> QFileDialog * {
        if (!csv)
            return NetworkScanReportExportViewController::startExportOfNetworkScan(f.scan, &window)
                ->savePanel();
        auto *dialog = NetworkScanCSVExportController::startCSVExportOfNetworkScan(f.scan, &window);
        dialog->exportButton()->click();
        return dialog->savePanel();
    };
    auto opensIn = [&](bool csv, const QString &folder) {
        QFileDialog *panel = openPanel(csv);
        QVERIFY(panel);
        // Folders are compared as absolute paths, so the test does not depend on how the path is
        // spelled.
        QCOMPARE(panel->directory().absolutePath(), QDir(folder).absolutePath());
        panel->reject();
    };

    // Nothing saved yet: the home folder, or the documents folder once there is one.
    opensIn(true, home.path());
    opensIn(false, home.path());
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    opensIn(true, documents);
    opensIn(false, documents);

    // Saved into a folder from one panel: both open there next time.
    QTemporaryDir chosen;
    QFileDialog *panel = openPanel(false);
    QVERIFY(panel);
    panel->setDirectory(chosen.path());
    panel->selectFile(chosen.filePath(QStringLiteral("report.pdf")));
    QMetaObject::invokeMethod(panel, "accept");
    // The report is written after accept, so the test waits up to 20 seconds for the file before
    // the next panels open.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(chosen.filePath(QStringLiteral("report.pdf"))), 20000);
    opensIn(true, chosen.path());
    opensIn(false, chosen.path());

    // That folder gone: the documents folder again.
    QVERIFY(chosen.remove());
    opensIn(true, documents);

    // An export that fails (the scan deleted while its panel was open) leaves its folder
    // unremembered: the next panels open where the last export was written.
    f.ctx->deleteObject(f.scan);
    QVERIFY(f.ctx->save());
    QTemporaryDir failedIn;
    // Each failed export must leave failedIn empty and both panels in documents: chosen was
    // removed, so documents is the fallback, and failedIn is not taken up as the last folder.
    for (bool csv : { true, false }) {
        QFileDialog *panel = openPanel(csv);
        QVERIFY(panel);
        panel->setDirectory(failedIn.path());
        panel->selectFile(
            failedIn.filePath(csv ? QStringLiteral("scan.csv") : QStringLiteral("scan.pdf")));
        QMetaObject::invokeMethod(panel, "accept");
        QTRY_VERIFY(uitest::openAlert(QStringLiteral("exportFailedAlert")));
        closeAlerts();
        QVERIFY(QDir(failedIn.path()).isEmpty());
        opensIn(true, documents);
        opensIn(false, documents);
    }
}

void TestScanExportWindows::unwritableDestinationKeepsTheOldFile()
{
    // Runs only as root inside the harness, since the bind mount below changes the mount table.
    if (qEnvironmentVariable("TARVIK_TEST_HARNESS") != QLatin1String("1") || geteuid() != 0)
        QSKIP("needs root in the harness's own mount namespace (scripts/test.sh)");
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old export\n");
    }
    // The folder is bind-mounted onto itself and that mount remounted read-only, so the old file
    // can be read but not replaced; the guard unmounts it afterwards.
    QVERIFY(mount({ "--bind", dir.path(), dir.path() }));
    QVERIFY(mount({ "-o", "remount,bind,ro", dir.path() }));
    auto unmount
        = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), { dir.path() }); });

    NetworkScanCSVExportController dialog(nullptr);
    dialog.setNetworkScan(f.scan);
    dialog.resetToDefaultExportStructure();
    // The export must report failure, raise the alert and leave the old bytes as they were.
    QVERIFY(!dialog.startExportAtLocation(path));
    QTRY_VERIFY(uitest::openAlert(QStringLiteral("exportFailedAlert")));
    QCOMPARE(contents(path), QByteArray("the old export\n"));

    // The PDF report too.
    QString why;
    QVERIFY(!writeReport(f.scan, dir.filePath(QStringLiteral("scan.pdf")), &why));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("scan.pdf"))));
}

void TestScanExportWindows::reportOfSeveralPages()
{
    ExportFixture f;
    // Inserted in text order, so a sort by text would put .100 before .9.
    QStringList expected;
    for (int i = 1; i <= 140; ++i)
        expected << QStringLiteral("10.0.0.%1").arg(i);
    QStringList shuffled = expected;
    std::sort(shuffled.begin(), shuffled.end());
    for (const QString &ip : shuffled)
        f.add({ ip, QStringLiteral("host-%1").arg(ip.section('.', 3)),
            QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Vendor"), QString() });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString why;
    QVERIFY2(writeReport(f.scan, pdf, &why), qPrintable(why));

    const QString text = pdftext::layoutText(pdf);
    QVERIFY(text.contains(QStringLiteral("Home scan")));
    QVERIFY(text.contains(QStringLiteral("140 hosts found")));
    int last = -1;
    for (const QString &ip : expected) {
        const QRegularExpression once(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(ip)));
        QCOMPARE(text.count(once), 1);
        const int at = text.indexOf(once);
        QVERIFY2(at > last, qPrintable(ip + " out of order"));
        last = at;
    }
    const pdftext::Info info = pdftext::info(pdf);
    // 140 hosts must take at least three pages.
    QVERIFY2(info.pages >= 3, qPrintable(QString::number(info.pages)));
    // The PDF's page size must match the shared printer's layout to within one point.
    const QSizeF page = ui::sharedPrinter()->pageLayout().fullRect(QPageLayout::Point).size();
    QVERIFY(qAbs(info.pageSize.width() - page.width()) < 1
        && qAbs(info.pageSize.height() - page.height()) < 1);
    const auto words = pdftext::wordBoxes(pdf);
    // More than four words per host over the whole report.
    QVERIFY(words.size() > 140 * 4);
    // The area inside the controller's margins, widened by half a point on each side to allow for
    // rounding in the box coordinates; every word box must lie within it.
    const QRectF inside(NetworkScanPlainListExportViewController::LeftMargin - 0.5,
        NetworkScanPlainListExportViewController::TopMargin - 0.5,
        page.width() - NetworkScanPlainListExportViewController::LeftMargin
            - NetworkScanPlainListExportViewController::RightMargin + 1,
        page.height() - NetworkScanPlainListExportViewController::TopMargin
            - NetworkScanPlainListExportViewController::BottomMargin + 1);
    for (const auto &[word, box] : words)
        QVERIFY2(inside.contains(box), qPrintable(word));
    pdftext::renderPages(pdf, QStringLiteral("report-several-pages"));
}

void TestScanExportWindows::reportOfAnEmptyScanAndOfMarkup()
{
    QTemporaryDir dir;
    QString why;
    ExportFixture empty;
    QVERIFY2(
        writeReport(empty.scan, dir.filePath(QStringLiteral("empty.pdf")), &why), qPrintable(why));
    // An empty scan still gives a report, with the count 0.
    QVERIFY(pdftext::layoutText(dir.filePath(QStringLiteral("empty.pdf")))
                .contains(QStringLiteral("0 hosts found")));
    pdftext::renderPages(dir.filePath(QStringLiteral("empty.pdf")), QStringLiteral("report-empty"));

    ExportFixture f;
    f.add({ "10.0.0.5", "<b>x</b>", "00:11:22:33:44:55", "<img src=\"/etc/passwd\">", QString() });
    const QString pdf = dir.filePath(QStringLiteral("markup.pdf"));
    QVERIFY2(writeReport(f.scan, pdf, &why), qPrintable(why));
    const QString text = pdftext::layoutText(pdf);
    // Markup in a name or a detail is printed as its characters, not interpreted.
    QVERIFY2(text.contains(QStringLiteral("<b>x</b>")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<img src=\"/etc/passwd\">")));
}

// "evil<U+202E>txet" read "eviltext" in the PDF, and an escape byte was a box: the report shows
// names as the host list does.
void TestScanExportWindows::reportShowsNamesAsTheWindowDoes()
{
    ExportFixture f;
    const QList<QPair<QString, QString>> names { { QString("evil\u202etxet"), "evil\\u202etxet" },
        { QString("nas\x1b[2J"), "nas\\x1b[2J" },
        { QString("\u2066lab\u2069"), "\\u2066lab\\u2069" },
        { QString("two\nlines"), "two\\x0alines" } };
    for (int i = 0; i < names.size(); ++i)
        f.add({ QStringLiteral("10.0.0.%1").arg(i + 1), names.at(i).first, QString(), QString(),
            QString() });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("names.pdf"));
    QString why;
    QVERIFY2(writeReport(f.scan, pdf, &why), qPrintable(why));
    const QString text = pdftext::layoutText(pdf);
    for (const auto &[name, shown] : names) {
        // Anchored at a line start: the shown text, spaces, then the host's IP, so each name stays
        // on its own row.
        const QRegularExpression row(
            QStringLiteral("^\\s*%1\\s+10\\.0\\.0\\.\\d").arg(QRegularExpression::escape(shown)),
            QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(row), qPrintable(shown + QLatin1Char('\n') + text));
    }
    // None of the raw code points may reach the extracted text.
    for (const char32_t hidden : { 0x202eu, 0x2066u, 0x2069u, 0x1bu })
        QVERIFY(!text.contains(QString::fromUcs4(&hidden, 1)));
    pdftext::renderPages(pdf, QStringLiteral("report-names"));
}

void TestScanExportWindows::reportThroughItsSavePanel()
{
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    QWidget window;
    window.show();
    auto *report = NetworkScanReportExportViewController::startExportOfNetworkScan(f.scan, &window);
    // The report's save panel is open right after the start call, with no button to click first.
    QFileDialog *panel = report->savePanel();
    QVERIFY(panel);
    QCOMPARE(panel->windowTitle(), QStringLiteral("Choose destination for Report"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.pdf"));
    panel->setDirectory(dir.path());
    panel->selectFile(path);
    QMetaObject::invokeMethod(panel, "accept");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
    // Retried until the extracted text holds the host's name.
    QTRY_VERIFY(pdftext::layoutText(path).contains(QStringLiteral("seven")));
}

void TestScanExportWindows::savePanelsAddTheirSuffix_data()
{
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("CSV, no suffix") << true << "report"
                                    << "report.csv";
    QTest::newRow("CSV, its suffix") << true << "report.csv"
                                     << "report.csv";
    QTest::newRow("PDF, no suffix") << false << "report"
                                    << "report.pdf";
    QTest::newRow("PDF, its suffix") << false << "report.pdf"
                                     << "report.pdf";
}

void TestScanExportWindows::savePanelsAddTheirSuffix()
{
    QFETCH(bool, csv);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    platform::UserDefaults::standard().setValue(
        NetworkScanCSVExportController::FieldStructureKey, Converters::allColumnNames());
    QWidget window;
    window.show();
    QFileDialog *panel = nullptr;
    if (csv) {
        auto *dialog = NetworkScanCSVExportController::startCSVExportOfNetworkScan(f.scan, &window);
        dialog->exportButton()->click();
        panel = dialog->savePanel();
    } else {
        panel = NetworkScanReportExportViewController::startExportOfNetworkScan(f.scan, &window)
                    ->savePanel();
    }
    QVERIFY(panel);
    QTemporaryDir dir;
    panel->setDirectory(dir.path());
    // As the user types it into the name field.
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(typed);
    QMetaObject::invokeMethod(panel, "accept");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(written)), 20000);
    // Exactly one file in the folder, so the suffix is added once and never doubled.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { written });
}

void TestScanExportWindows::missingTemplateWritesNothing()
{
    ExportFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    auto *list = new NetworkScanPlainListExportViewController(nullptr);
    list->setNetworkScan(f.scan);
    list->setExportPath(path);
    // The template path points at a file that does not exist.
    list->setTemplatePath(dir.filePath(QStringLiteral("missing.txt")));
    QSignalSpy failed(list, &NetworkScanPlainListExportViewController::exportFailed);
    list->startExport();
    // exportFailed must come during startExport itself, with the alert open and no file written.
    QCOMPARE(failed.count(), 1);
    QVERIFY(uitest::openAlert(QStringLiteral("exportFailedAlert")));
    QVERIFY(!QFile::exists(path));
}

void TestScanExportWindows::scanDeletedMeanwhileWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the whole database") << "database";
    QTest::newRow("from the history of this window") << "here";
    QTest::newRow("from another window's history") << "elsewhere";
}

void TestScanExportWindows::scanDeletedMeanwhileWritesNothing()
{
    QFETCH(QString, how);
    auto f = std::make_unique<ExportFixture>();
    f->add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    QVERIFY(f->ctx->save());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("scan.csv"));
    const QString pdf = dir.filePath(QStringLiteral("scan.pdf"));
    NetworkScanCSVExportController dialog(nullptr);
    dialog.setNetworkScan(f->scan);
    dialog.resetToDefaultExportStructure();
    auto *report = new NetworkScanPlainListExportViewController(nullptr);
    report->setNetworkScan(f->scan);
    report->setExportPath(pdf);
    QSignalSpy failed(report, &NetworkScanPlainListExportViewController::exportFailed);

    // The scan database is deleted in the preferences, or the scan alone from a history, while
    // both exports wait for their destination.
    if (how == "database") {
        // The fixture's context is released, as when the whole scan database is deleted.
        f->ctx.reset();
    } else if (how == "here") {
        f->ctx->deleteObject(f->scan);
        QVERIFY(f->ctx->save());
    } else {
        // A second context deletes the scan and saves, and its didSave is merged into the
        // fixture's context, as another window's history would do.
        auto other = f->newContext();
        connect(other.get(), &platform::store::ManagedObjectContext::didSave, f->ctx.get(),
            &platform::store::ManagedObjectContext::mergeChangesFromContextDidSave);
        other->deleteObject(other->objectWithID(f->scan->objectID()));
        QVERIFY(other->save());
    }
    // The CSV export must fail at once, with the alert and no file; the alert is closed before the
    // report tries.
    QVERIFY(!dialog.startExportAtLocation(csv));
    QVERIFY(uitest::openAlert(QStringLiteral("exportFailedAlert")));
    QVERIFY(!QFile::exists(csv));
    closeAlerts();
    report->startExport();
    // The report must fail the same way, signalling exportFailed once.
    QCOMPARE(failed.count(), 1);
    QVERIFY(uitest::openAlert(QStringLiteral("exportFailedAlert")));
    QVERIFY(!QFile::exists(pdf));
}

void TestScanExportWindows::printToFileGivesTheSameText()
{
    ExportFixture f;
    for (int i = 1; i <= 12; ++i)
        f.add({ QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("printed-%1").arg(i),
            QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Vendor"), QString() });
    QTemporaryDir dir;
    QString why;
    QVERIFY2(writeReport(f.scan, dir.filePath(QStringLiteral("saved.pdf")), &why), qPrintable(why));

    QWidget window;
    window.show();
    auto *list = new NetworkScanPlainListExportViewController(&window);
    list->setNetworkScan(f.scan);
    // No export path is set, and the report goes through the print dialog, found under the window
    // by its object name.
    list->setShowPrintDialoge(true);
    QSignalSpy done(list, &NetworkScanPlainListExportViewController::exportFinished);
    list->startExport();
    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QPrintDialog *>(QStringLiteral("printDialog"))));
    QTRY_VERIFY(dialog->isVisible());
    // Without a print system the dialog offers printing to a PDF file; its name is typed in.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    QLineEdit *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(fileName);
    fileName->setText(printed);
    dialog->accept();
    QTRY_COMPARE(done.count(), 1);
    QTRY_VERIFY(QFile::exists(printed));
    // Comparing whitespace-split words ignores spacing differences between the printed and the
    // saved PDF.
    auto words = [](const QString &pdf) {
        return pdftext::layoutText(pdf).split(
            QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    };
    QCOMPARE(words(printed), words(dir.filePath(QStringLiteral("saved.pdf"))));
}

// The printer chosen in the dialog cannot start (here: a file in a folder that is not there,
// as a printer that refuses the job): the window says so, and nothing claims it was printed.
void TestScanExportWindows::printerThatCannotStartIsSaid()
{
    ExportFixture f;
    f.add({ "10.0.0.5", "seven", "00:11:22:33:44:55", "Vendor", QString() });
    QWidget window;
    window.show();
    auto *list = new NetworkScanPlainListExportViewController(&window);
    list->setNetworkScan(f.scan);
    list->setShowPrintDialoge(true);
    QSignalSpy done(list, &NetworkScanPlainListExportViewController::exportFinished);
    QSignalSpy failed(list, &NetworkScanPlainListExportViewController::exportFailed);
    list->startExport();
    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QPrintDialog *>(QStringLiteral("printDialog"))));
    QTRY_VERIFY(dialog->isVisible());
    QTemporaryDir dir;
    // The gone subfolder does not exist, so printing to that file cannot start.
    const QString printed = dir.filePath(QStringLiteral("gone/printed.pdf"));
    QLineEdit *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(fileName);
    fileName->setText(printed);
    dialog->accept();
    // Expected: exportFailed once, an alert saying it could not be printed, no exportFinished and
    // no file.
    QTRY_COMPARE(failed.count(), 1);
    QMessageBox *said = nullptr;
    QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("exportFailedAlert"))));
    QVERIFY2(
        said->text().contains(QStringLiteral("could not be printed")), qPrintable(said->text()));
    QCOMPARE(done.count(), 0);
    QVERIFY(!QFile::exists(printed));
}

TARVIK_ISOLATED_TEST_MAIN(TestScanExportWindows)

// With no printer installed (as here) Page Setup still chooses the paper the PDF report is
// written on, without the platform's dialog warning that it cannot edit a PDF printer.
void TestScanExportWindows::pageSetupWithoutAPrinterShapesTheReport()
{
    // Any warning mentioning QPageSetupDialog fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPageSetupDialog")));
    QPrinter *printer = ui::sharedPrinter();
    // The shared printer must not be a native printer here, which is the no-printer case.
    QVERIFY(printer->outputFormat() != QPrinter::NativeFormat);
    const QPageLayout before = printer->pageLayout();
    // The previous layout is restored at the end, so other tests keep their page size.
    const auto restore = qScopeGuard([&] { printer->setPageLayout(before); });
    QWidget window;
    QDialog *dialog = ui::makePageSetupDialog(&window);
    dialog->open();
    auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("paperSize"));
    auto *orientation = dialog->findChild<QComboBox *>(QStringLiteral("orientation"));
    QVERIFY(paper && orientation);
    // The combo boxes' data hold the enum values, so Letter and Landscape are found by data.
    paper->setCurrentIndex(paper->findData(int(QPageSize::Letter)));
    orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Landscape)));
    // Return accepts the dialog, which applies its choice to the shared printer.
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::Letter);
    QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);

    ExportFixture f;
    f.add({ QStringLiteral("10.0.0.1"), QStringLiteral("host-1"),
        QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Vendor"), QString() });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString why;
    QVERIFY2(writeReport(f.scan, pdf, &why), qPrintable(why));
    const QSizeF page = pdftext::info(pdf).pageSize;
    // Letter is 612 x 792 points; landscape swaps them to 792 x 612.
    QVERIFY2(qAbs(page.width() - 792) < 1 && qAbs(page.height() - 612) < 1,
        qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
}

#include "TestScanExportWindows.moc"
