/*
 * Widget tests for the network scanner's host list and the other lists that share its row style.
 * Hosts, scans and Wi-Fi networks are created in the app delegate's managed object context. Rows
 * are then painted by the real cells, or shown in real views inside a window, and checked three
 * ways: pixel by pixel against reference drawings, against contrast thresholds, or through the
 * rows and signals of CurrentScanArrayController. init() turns both MAC switches off and deletes
 * the store before every test, so each test starts empty. addHost and paintRow are the shared
 * helpers: one creates a host with its display record, the other paints that record's row.
 */
#include "bonjour/BonjourServiceDetails.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "model/entities/ZQWSScanResultEntry.h"
#include "model/env/ZQUserAddedIconManager.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/basestation/ZedAdedIzuvuEntryCell.h"
#include "ui/bonjour/BonjourBrowserCells.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ScanEntryCell.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanProgressViewController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/wifi/WiFiScanEntryCells.h"
#include "wifi/WiFiAntennaTableModel.h"
#include "wifi/WiFiNetworkListModel.h"

#include <memory>

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

// Width of every painted row and reference image; the text bands and the count column are measured
// from it.
constexpr int kWidth = 400;
// Matches the cell's own row height, so the option rect, the reference images and the painted row
// all cover exactly one row.
constexpr int kHeight = ScanEntryCell::RowHeight;

// An opaque grey with equal red, green and blue: 0 gives black, 1 gives white, and 2/3 gives the
// light grey used for dimmed text.
QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

// The ground of a plain host row: the palette's alternate ground.
QColor hostRowGround()
{
    // Taken from the application palette, which is also where the style option handed to the cell
    // gets its colours when no widget palette is set.
    return QApplication::palette().color(QPalette::AlternateBase);
}

// A row as the cell should draw one text: the row's ground, then the text in the given size
// and colour with its top-left corner at the point.
QImage referenceText(const QString &text, int pixelSize, const QColor &colour, QPointF topLeft)
{
    // Same size and format as paintRow's image, but filled with the row ground rather than white,
    // because the cell is expected to cover the white with that ground before drawing text.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(hostRowGround());
    QPainter painter(&image);
    // differenceIn compares exact pixel values, so the reference has to be drawn with the same
    // antialiasing as the cell or glyph edges would differ.
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    // drawText places text by its baseline, so the ascent is added to turn the given top-left
    // corner into a baseline; with an ascent of 14, text at (65, 7) sits on baseline y = 21.
    painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), text);
    return image;
}

// Where two images differ inside a rectangle (empty when they agree).
QString differenceIn(const QImage &a, const QImage &b, const QRect &area)
{
    // Walks the area row by row; QRect's right() and bottom() are inclusive. It stops at the first
    // pixel that differs and reports its position with both ARGB values in hex.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 vs %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 0, 16)
                    .arg(b.pixel(x, y), 0, 16);
    // An empty string, so QCOMPARE against QString() passes only when every pixel in the area
    // matches.
    return {};
}

// Compares red, green and blue separately and ignores alpha; each channel may be off by the
// tolerance (3 of 255 by default) to absorb rounding in blended colours.
bool near(QRgb pixel, const QColor &expected, int tolerance = 3)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
        && qAbs(qGreen(pixel) - expected.green()) <= tolerance
        && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

using uitest::describe;

} // namespace

// Each slot with a _data partner is run once per data row; its QFETCH values come from those rows.
class TestHostList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowTexts_data();
    void rowTexts();
    void rowGroundAndLines_data();
    void rowGroundAndLines();
    void selectedRowStandsOut_data();
    void selectedRowStandsOut();
    void rowIcons_data();
    void rowIcons();
    void overviewFlagWaitsForTheNextFetch();
    void renamedRowIsDrawnAgain();
    void renamedRowMovesToItsPlace_data();
    void renamedRowMovesToItsPlace();
    void everyRowIsDrawnAgainWhenTheGeneralSettingsChange();
    void tableShowsTheViewBehindIt();
    void progressViewSwapsWithAView();
    void namesFromTheNetworkReadAsTheyAre_data();
    void namesFromTheNetworkReadAsTheyAre();

private:
    // The single context every test inserts into; init() deletes the store behind it before each
    // test.
    ManagedObjectContext *context()
    {
        return TarvikX_AppDelegate::instance()->managedObjectContext();
    }
    // Creates a host in the scan, optionally in a network, and gives it a display record: vendor,
    // MAC and icon are fixed, and the sort key comes from the address's last part.
    ZQNetworkOverviewHostDisplayContainer *addHost(ZQNetworkScan *scan, ZQNetwork *network,
        const QString &name, const QString &ip, qint64 services);
    // The one row of a scan with one host, painted by a real cell on white.
    QImage paintRow(ZQNetworkOverviewHostDisplayContainer *record, bool highlighted, bool dimmed);
    // Saves a solid PNG of the given size and colour and registers it with the user icon manager.
    // It returns the name the manager gave the new icon, or an empty string if any step fails.
    QString userIcon(const QSize &size, const QColor &colour);
};

// Runs once before all tests, so every setting the cells read has its bundled value before any
// test changes one.
void TestHostList::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
}

void TestHostList::init()
{
    // Both MAC switches off gives the vendor on the second line and the address on the third;
    // tests that want MACs switch them on again.
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("pShowMACInOverview"), false);
    defaults.setValue(QStringLiteral("pShowMACInIPField"), false);
    // Deleting the store gives every test an empty store; if deletion fails the test stops here
    // instead of running on leftover objects.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
}

ZQNetworkOverviewHostDisplayContainer *TestHostList::addHost(ZQNetworkScan *scan,
    ZQNetwork *network, const QString &name, const QString &ip, qint64 services)
{
    // The host joins the scan before the record exists; paintRow later finds the scan through
    // record->parentNetHost()->parentScan().
    auto *host = context()->insertNewObject<ZQNetHost>();
    scan->addHostsObject(host);
    // The network is optional. overviewFlagWaitsForTheNextFetch passes one so that hosts from two
    // scans of the same network can be shown together.
    if (network)
        host->setParentNetwork(network);
    auto *row = context()->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    row->setName(name);
    row->setVendor(QStringLiteral("Synology"));
    row->setHostIP(ip);
    row->setSortKey(ip.section('.', 3).toLongLong());
    // Every host gets this MAC and the vendor above; rowTexts expects exactly these strings on the
    // detail lines.
    row->setMacAddress(QStringLiteral("00:11:32:00:00:21"));
    row->setNumberOfServices(services);
    row->setIcon(QStringLiteral("pc_default_type"));
    host->setNetworkOverViewDisplayContainer(row);
    return row;
}

QImage TestHostList::paintRow(
    ZQNetworkOverviewHostDisplayContainer *record, bool highlighted, bool dimmed)
{
    // A controller built on the record's own scan, so the record's row index can be looked up in
    // arrangedObjects wherever the sort puts it.
    CurrentScanArrayController controller;
    controller.setCurrentScan(record->parentNetHost()->parentScan());
    ScanEntryCell cell;
    // A dimmed row is one whose host is marked as absent from the last scan.
    cell.setHostIsNotInLastScan(dimmed);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, kWidth, kHeight);
    // Only State_Selected is set, never focus, so a highlighted row here is painted as a selection
    // without the keyboard; rowGroundAndLines holds it to the matching contrast threshold.
    if (highlighted)
        option.state |= QStyle::State_Selected;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    // A white fill shows where the cell leaves pixels unpainted; tests then compare those pixels
    // with the row ground, not with white.
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.paint(&painter, option, controller.index(controller.arrangedObjects().indexOf(record)));
    return image;
}

QString TestHostList::userIcon(const QSize &size, const QColor &colour)
{
    // The image file is written into a temporary folder that exists only for the length of this
    // call.
    QTemporaryDir dir;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString file = dir.filePath("icon.png");
    if (!image.save(file))
        return {};
    auto &icons = ZQUserAddedIconManager::sharedInstance();
    // The icon descriptions before the drag are kept, so the one added by this call can be picked
    // out afterwards.
    const QVariantMap before = icons.allUserSavedIconDescriptions();
    if (!icons.addDraggedIconWithURL(file))
        return {};
    // The first description whose imageName was not present before is the new icon. If the manager
    // reused an existing name, nothing is new and the result is empty.
    for (const QVariant &entry : icons.allUserSavedIconDescriptions()) {
        const QString name = entry.toMap().value("imageName").toString();
        bool known = false;
        for (const QVariant &old : before)
            known = known || old.toMap().value("imageName").toString() == name;
        if (!known)
            return name;
    }
    return {};
}

// Each row sets both MAC switches, dimming and the service count, then gives the expected second
// line, third line and count text. The overview switch chooses vendor or MAC for the second line,
// the IP-field switch chooses address or MAC for the third.
void TestHostList::rowTexts_data()
{
    QTest::addColumn<bool>("macInOverview");
    QTest::addColumn<bool>("macInIpField");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<qint64>("services");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("servicesText");
    const QString mac = "00:11:32:00:00:21";
    // A count of 1 reads "1 Service", 3 reads "3 Services", and 0 shows no count at all.
    QTest::newRow("vendor and address") << false << false << false << qint64(1) << "Synology"
                                        << "10.0.0.21"
                                        << "1 Service";
    QTest::newRow("hardware address on both lines")
        << true << true << false << qint64(3) << mac << mac << "3 Services";
    QTest::newRow("hardware address instead of the address")
        << false << true << false << qint64(0) << "Synology" << mac << "";
    QTest::newRow("dimmed") << true << false << true << qint64(2) << mac << "10.0.0.21"
                            << "2 Services";
}

void TestHostList::rowTexts()
{
    QFETCH(bool, macInOverview);
    QFETCH(bool, macInIpField);
    QFETCH(bool, dimmed);
    QFETCH(qint64, services);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, servicesText);
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("pShowMACInOverview"), macInOverview);
    defaults.setValue(QStringLiteral("pShowMACInIPField"), macInIpField);
    // A scan with a single host, so paintRow paints its only row.
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    ZQNetworkOverviewHostDisplayContainer *record
        = addHost(scan, nullptr, "nas", "10.0.0.21", services);
    const QImage row = paintRow(record, false, dimmed);

    const QColor light = grey(2.0 / 3.0);
    const QColor name = dimmed ? light : QColor(Qt::black);
    const QColor detail = dimmed ? light : grey(1.0 / 3.0);
    const QColor count = dimmed ? light : grey(0.65);
    // Each text on its own band of the row, right of the icon and left of the count.
    const QRect nameBand(65, 7, kWidth - 65 - 20, 20);
    const QRect secondBand(65, 27, kWidth - 65 - 80, 17);
    const QRect thirdBand(65, 45, kWidth - 65 - 80, 17);
    const QRect countBand(kWidth - 75, 45, 75, 17);
    // Each reference holds one text only and is compared inside that text's band only, so the
    // other texts on the row cannot cause a mismatch.
    QCOMPARE(differenceIn(row, referenceText("nas", 18, name, { 65, 7 }), nameBand), QString());
    QCOMPARE(
        differenceIn(row, referenceText(second, 12, detail, { 65, 27 }), secondBand), QString());
    QCOMPARE(differenceIn(row, referenceText(third, 12, detail, { 65, 45 }), thirdBand), QString());
    // The count is drawn at x = 400 - 75 = 325, on the same band height as the third line.
    QCOMPARE(
        differenceIn(row, referenceText(servicesText, 12, count, { kWidth - 75.0, 45 }), countBand),
        QString());
}

// The same checks run for a plain row and for a selected one.
void TestHostList::rowGroundAndLines_data()
{
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("plain") << false;
    QTest::newRow("selected") << true;
}

void TestHostList::rowGroundAndLines()
{
    QFETCH(bool, highlighted);
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    // A row with no services, so no count is drawn.
    const QImage row = paintRow(addHost(scan, nullptr, "nas", "10.0.0.21", 0), highlighted, false);
    // (2, 30) is at the row's left edge, left of the icon (which starts at x = 4) and halfway
    // down, so only the ground is painted there.
    const QColor ground = row.pixel(2, 30);
    // Since paintRow never sets focus, the selected ground must differ from the plain ground by at
    // least the contrast required without focus.
    if (highlighted)
        QVERIFY2(ui::contrastRatio(ground, hostRowGround()) >= ui::kSelectedRowContrastWithoutFocus,
            qPrintable(describe(row.pixel(2, 30))));
    else
        QVERIFY2(near(row.pixel(2, 30), hostRowGround()), qPrintable(describe(row.pixel(2, 30))));
    // Half-point lines across the top and bottom pixel rows, so each covers half a row: a
    // lighter one on top (white on a plain row), black at alpha 0.2 below.
    QVERIFY2(near(row.pixel(200, 1), ground), qPrintable(describe(row.pixel(200, 1))));
    // On a plain row, half white over the ground averages its lightness with 1, treating the
    // ground as grey: a ground at 0.9 gives about 0.95. On a selected row the top line only has to
    // be lighter than the fill.
    const QColor top = row.pixel(200, 0);
    if (highlighted)
        QVERIFY2(top.lightnessF() > ground.lightnessF(), qPrintable(describe(top.rgb())));
    else
        QVERIFY2(near(top.rgb(), grey((hostRowGround().lightnessF() + 1.0) / 2)),
            qPrintable(describe(top.rgb())));
    // Black at alpha 0.2 over half a pixel darkens the bottom row by 10%: each channel is
    // multiplied by 0.9, so 240 becomes 216.
    const QRgb bottom = row.pixel(200, kHeight - 1);
    const QColor expectedBottom
        = QColor::fromRgbF(ground.redF() * 0.9f, ground.greenF() * 0.9f, ground.blueF() * 0.9f);
    QVERIFY2(near(bottom, expectedBottom), qPrintable(describe(bottom)));
    // The line covers only the last pixel row; the row above it must be untouched ground.
    QVERIFY2(near(row.pixel(200, kHeight - 2), ground),
        qPrintable(describe(row.pixel(200, kHeight - 2))));
}

void TestHostList::selectedRowStandsOut_data()
{
    // Six lists times four palettes times two focus states give 48 rows, named like "host list,
    // dark, without the keyboard".
    QTest::addColumn<QString>("list");
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("listHasKeyboard");
    const QPalette light = uitest::lightPalette();
    const QPalette dark = uitest::darkPalette();
    // Palettes whose highlight alone would not do: almost the row's grey, or so dark that
    // its own highlighted text (black) cannot be read on it.
    QPalette pale = light;
    // A highlight almost as light as a plain row, with white highlighted text that would hardly
    // read on it.
    pale.setColor(QPalette::Highlight, QColor(230, 230, 230));
    pale.setColor(QPalette::HighlightedText, Qt::white);
    QPalette deep = light;
    // A near-black highlight whose palette pairs it with black text.
    deep.setColor(QPalette::Highlight, QColor(16, 24, 48));
    deep.setColor(QPalette::HighlightedText, Qt::black);
    for (const char *list : { "host list", "favourites outline", "base-station list",
             "Bonjour column", "Bonjour details", "Wi-Fi list" }) {
        for (const auto &[name, palette] :
            { std::pair { "light", light }, std::pair { "dark", dark },
                std::pair { "pale highlight", pale }, std::pair { "deep highlight", deep } }) {
            QTest::addRow("%s, %s, with the keyboard", list, name)
                << QString::fromLatin1(list) << palette << true;
            QTest::addRow("%s, %s, without the keyboard", list, name)
                << QString::fromLatin1(list) << palette << false;
        }
    }
}

// The rows follow the palette, and the selected row stands clearly apart from its neighbours,
// with the keyboard in the list and without it, and the names (and a favourite's lock) read on
// both: in the host list, the IP tools' favourites, the list of base stations, the Bonjour
// browser's columns and the Wi-Fi list.
void TestHostList::selectedRowStandsOut()
{
    QFETCH(QString, list);
    QFETCH(QPalette, palette);
    QFETCH(bool, listHasKeyboard);
    // What the lists show outlives the window.
    CurrentScanArrayController controller;
    QStandardItemModel rows;
    QWidget window;
    window.setPalette(palette);
    // The window holds three rows of list above a 30-pixel line edit; the line edit exists to take
    // the keyboard away from the list in the "without the keyboard" rows.
    window.resize(kWidth, 3 * kHeight + 30);
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 3 * kHeight, kWidth, 30);

    QAbstractItemView *view = nullptr;
    QWidget *shown = nullptr; // the list, or the pane that holds it
    QModelIndex selected, plain;
    QRect nameArea; // where the name is drawn, from the row's top-left corner
    bool locked = false; // favourites that allow SSH carry a lock at the row's right end
    // Two hosts, of which the first row is selected. The name area skips the 65-pixel icon column.
    if (list == QLatin1String("host list")) {
        auto *table = new ScanEntrysTableView(&window);
        table->setModel(&controller);
        table->setItemDelegate(new ScanEntryCell(table));
        auto *scan = context()->insertNewObject<ZQNetworkScan>();
        addHost(scan, nullptr, "nas", "10.0.0.21", 2);
        addHost(scan, nullptr, "printer", "10.0.0.22", 0);
        controller.setCurrentScan(scan);
        view = table;
        shown = table;
        selected = controller.index(0, 0);
        plain = controller.index(1, 0);
        nameArea = QRect(65, 10, 75, 17);
    } else if (list == QLatin1String("favourites outline")) {
        auto *pane = new IPToolsFavoritesViewController(&window);
        // Both favourites carry SSH, so both the selected and the plain row show a lock whose
        // contrast is checked further down.
        pane->zqViewWillAppear(false);
        ZQFavoriteContainer *first = pane->treeController()->addNewFavorite(nullptr);
        ZQFavoriteContainer *second = pane->treeController()->addNewFavorite(nullptr);
        for (ZQFavoriteContainer *favorite : { first, second })
            favorite->wolFavorite()->setSshEnabled(true);
        locked = true;
        pane->selectContainer(first);
        view = pane->outlineView();
        shown = pane;
        selected = pane->treeController()->indexForContainer(first);
        plain = pane->treeController()->indexForContainer(second);
        nameArea = QRect(40, 4, 60, 13);
    } else if (list.startsWith(QLatin1String("Bonjour"))) {
        const bool details = list == QLatin1String("Bonjour details");
        auto *table = new BonjourBrowserTableView(details, &window);
        for (const char *name : { "_http._tcp.", "_ssh._tcp." }) {
            auto *row = new QStandardItem(QString::fromLatin1(name));
            // The second value row of a details group lies on the alternate ground.
            row->setData(rows.rowCount() == 1, bonjour::BonjourServiceDetails::AlternateRole);
            rows.appendRow(row);
        }
        table->setModel(&rows);
        view = table;
        shown = table;
        selected = rows.index(0, 0);
        plain = rows.index(1, 0);
        nameArea = QRect(10, 8, 60, 20);
    } else if (list == QLatin1String("Wi-Fi list")) {
        // A plain table whose rows take the Wi-Fi row height and whose name cell reads each row's
        // ZQWSNetwork from NetworkRole.
        auto *table = new QTableView(&window);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->setDefaultSectionSize(WiFiScanEntryTableRowView::RowHeight);
        for (const char *name : { "Harbour", "Meadow" }) {
            // Measured in the latest round, so the name is meant to read in full.
            auto *network = context()->insertNewObject<ZQWSNetwork>();
            network->setSsid(QString::fromLatin1(name));
            auto *antenna = context()->insertNewObject<ZQWSAntenna>();
            network->addAntennasObject(antenna);
            auto *entry = context()->insertNewObject<ZQWSScanResultEntry>();
            // A measured entry dated now puts the network in the latest round, so its name is
            // meant to read in full.
            entry->setResultType(ZQWSAntenna::kMeasured);
            entry->setDate(QDateTime::currentDateTimeUtc());
            antenna->addScanEntrysObject(entry);
            auto *row = new QStandardItem;
            row->setData(
                QVariant::fromValue<QObject *>(network), WiFiNetworkListModel::NetworkRole);
            rows.appendRow(row);
        }
        table->setModel(&rows);
        table->setItemDelegate(new WiFiScanEntryNameCell(table));
        view = table;
        shown = table;
        selected = rows.index(0, 0);
        plain = rows.index(1, 0);
        nameArea = QRect(12, 4, 80, 20);
    } else {
        // The only list name left is "base-station list". Spacing 0 keeps the rows flush, so the
        // row corners line up with visualRect.
        auto *stationList = new QListView(&window);
        for (const char *name : { "Attic Station", "Cellar Station" }) {
            auto *row = new QStandardItem;
            row->setData(QString::fromLatin1(name), ZedAdedIzuvuRoutersModel::NameRole);
            row->setData(QStringLiteral("Base Station"), ZedAdedIzuvuRoutersModel::TypeRole);
            row->setData(QStringLiteral("10.0.0.1"), ZedAdedIzuvuRoutersModel::PrimaryIPRole);
            rows.appendRow(row);
        }
        stationList->setModel(&rows);
        stationList->setItemDelegate(new ZedAdedIzuvuEntryCell(stationList));
        stationList->setSpacing(0);
        view = stationList;
        shown = stationList;
        selected = rows.index(0, 0);
        plain = rows.index(1, 0);
        nameArea = QRect(65, 10, 75, 18);
    }
    // The list or its pane fills the three row heights above the line edit.
    shown->setGeometry(0, 0, kWidth, 3 * kHeight);
    window.show();
    // The window must be active before focus can be moved to the list or to the line edit.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->selectionModel()->select(
        selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    (listHasKeyboard ? static_cast<QWidget *>(view) : other)->setFocus();
    QTRY_VERIFY(listHasKeyboard ? view->hasFocus() : other->hasFocus());

    const QImage shot = window.grab().toImage();
    // Maps a row's top-left corner from viewport coordinates into the window, so it can index the
    // window screenshot.
    const auto corner = [view, &window](const QModelIndex &index) {
        return view->viewport()->mapTo(&window, view->visualRect(index).topLeft());
    };
    const QPoint selectedCorner = corner(selected);
    const QPoint plainCorner = corner(plain);
    const QColor selectedFill = shot.pixel(selectedCorner + QPoint(2, 30));
    // The fill runs the whole row, the indentation of a nested row too.
    const QPoint rowStart(
        view->viewport()->mapTo(&window, QPoint(0, 0)).x() + 2, selectedCorner.y() + 30);
    QCOMPARE(describe(shot.pixel(rowStart)), describe(selectedFill.rgb()));
    // A plain row follows the palette: it lies close to the window's ground, light in a light
    // window and dark in a dark one, not as a light slab in a dark window.
    const QColor plainGround = shot.pixel(plainCorner + QPoint(2, 30));
    const QColor windowGround = palette.color(QPalette::Window);
    const double besideWindow = ui::contrastRatio(plainGround, windowGround);
    // A contrast ratio of at most 1.5 against the window colour keeps plain rows close to the
    // palette's own ground.
    QVERIFY2(besideWindow <= 1.5,
        qPrintable(QStringLiteral("%1 in %2: %3")
                       .arg(describe(plainGround.rgb()), describe(windowGround.rgb()))
                       .arg(besideWindow)));
    const double apart = ui::contrastRatio(selectedFill, plainGround);
    // The selection must stand apart from a plain row by the larger threshold when the list has
    // the keyboard and by the smaller one when it does not.
    QVERIFY2(apart >= (listHasKeyboard ? ui::kSelectedRowContrastWithFocus
                                       : ui::kSelectedRowContrastWithoutFocus),
        qPrintable(QStringLiteral("%1 on %2: %3")
                       .arg(describe(selectedFill.rgb()), describe(plainGround.rgb()))
                       .arg(apart)));
    // The strongest pixel of each name stands out from its row's ground as plain text does:
    // on the selection, and in the row beside it; so does the lock of a favourite.
    const auto strongestContrast = [&shot](const QRect &area, const QColor &ground) {
        // Returns the strongest contrast any pixel in the area reaches against the given ground;
        // the name area is first moved to the row's corner in window coordinates.
        return uitest::strongestContrast(shot, area, ground);
    };
    const double selectedName
        = strongestContrast(nameArea.translated(selectedCorner), selectedFill);
    QVERIFY2(
        selectedName >= ui::kSelectedRowTextContrast, qPrintable(QString::number(selectedName)));
    const double plainName = strongestContrast(nameArea.translated(plainCorner), plainGround);
    QVERIFY2(plainName >= ui::kSelectedRowTextContrast, qPrintable(QString::number(plainName)));
    // Only the favourites outline draws a lock, so the other lists end here.
    if (!locked)
        return;
    // The lock is looked for in the last 20 pixels of the row, mapped into the window like the row
    // corners.
    const auto lockArea = [&](const QModelIndex &index) {
        const QRect row = view->visualRect(index);
        const QRect end(row.right() - 20, row.top(), 20, row.height());
        return QRect(view->viewport()->mapTo(&window, end.topLeft()), end.size());
    };
    const double selectedLock = strongestContrast(lockArea(selected), selectedFill);
    QVERIFY2(
        selectedLock >= ui::kSelectedRowTextContrast, qPrintable(QString::number(selectedLock)));
    const double plainLock = strongestContrast(lockArea(plain), plainGround);
    QVERIFY2(plainLock >= ui::kSelectedRowTextContrast, qPrintable(QString::number(plainLock)));
}

void TestHostList::rowIcons_data()
{
    // Each row gives the icon's pixel size, whether the row is dimmed, the rectangle the icon
    // should fill and its expected opacity.
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<QRect>("drawn"); // where the icon lands in the row
    QTest::addColumn<double>("opacity");
    // A square icon lands in the 54-point square at (4, 10) as it is; a dimmed one fades to 0.2.
    QTest::newRow("square") << QSize(128, 128) << false << QRect(4, 10, 54, 54) << 1.0;
    QTest::newRow("square, dimmed") << QSize(128, 128) << true << QRect(4, 10, 54, 54) << 0.2;
    // Any other shape is scaled into 54 points (50 dimmed), centred on x = 31, top at 14.
    QTest::newRow("wide") << QSize(64, 32) << false << QRect(4, 14, 54, 27) << 1.0;
    // A 64×32 icon scales to 54×27, or to 50×25 when dimmed. Centred on x = 31, that puts the left
    // edge at 31 - 27 = 4, or at 31 - 25 = 6.
    QTest::newRow("wide, dimmed") << QSize(64, 32) << true << QRect(6, 14, 50, 25) << 0.4;
}

void TestHostList::rowIcons()
{
    QFETCH(QSize, iconSize);
    QFETCH(bool, dimmed);
    QFETCH(QRect, drawn);
    QFETCH(double, opacity);
    // An opaque pure-blue icon makes the expected blend easy to compute per channel.
    const QString icon = userIcon(iconSize, QColor(0, 0, 255));
    QVERIFY(!icon.isEmpty());
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    ZQNetworkOverviewHostDisplayContainer *record = addHost(scan, nullptr, "nas", "10.0.0.21", 0);
    record->setIcon(icon);
    const QImage row = paintRow(record, false, dimmed);

    const QColor ground = hostRowGround();
    // Blue at the given opacity over the ground: red and green keep (1 - opacity) of the ground,
    // and blue adds 255 × opacity. At 0.2 over a ground channel of 245, red becomes 196 and blue
    // 247.
    const QColor blended(int(std::lround(ground.red() * (1 - opacity))),
        int(std::lround(ground.green() * (1 - opacity))),
        int(std::lround(255 * opacity + ground.blue() * (1 - opacity))));
    // The corners and centre checked are kept inside the icon's antialiased edges: for (4, 10, 54,
    // 54) the points span x 5 to 55 and y 11 to 61.
    const QRect inside = drawn.adjusted(1, 1, -2, -2);
    for (const QPoint &p : { inside.topLeft(), inside.topRight(), inside.bottomLeft(),
             inside.bottomRight(), inside.center() })
        QVERIFY2(near(row.pixel(p), blended, 4),
            qPrintable(
                QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(describe(row.pixel(p)))));
    // For (4, 10, 54, 54) these points lie at x 2 and 58 and at y 8 and 64, just outside the drawn
    // rectangle, where only the ground may show.
    const QRect outside = drawn.adjusted(-2, -2, 1, 1);
    for (const QPoint &p :
        { outside.topLeft(), outside.bottomRight(), QPoint(outside.left(), drawn.center().y()),
            QPoint(outside.right(), drawn.center().y()) })
        QVERIFY2(near(row.pixel(p), ground),
            qPrintable(
                QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(describe(row.pixel(p)))));
}

void TestHostList::overviewFlagWaitsForTheNextFetch()
{
    // One network with an older scan holding "speaker" (.25) and a newer scan holding "nas" (.21).
    auto *network = context()->insertNewObject<ZQNetwork>();
    auto *older = context()->insertNewObject<ZQNetworkScan>();
    auto *newer = context()->insertNewObject<ZQNetworkScan>();
    network->addScansObject(older);
    network->addScansObject(newer);
    addHost(older, network, "speaker", "10.0.0.25", 0);
    addHost(newer, network, "nas", "10.0.0.21", 0);
    auto names = [](CurrentScanArrayController &c) {
        QStringList list;
        for (auto *row : c.arrangedObjects())
            list << row->name();
        return list;
    };

    // Switching overview mode on leaves the rows as they were. Only the next fetch, here setting
    // the same scan again, adds the network's hosts from every scan, ordered by address.
    CurrentScanArrayController controller;
    controller.setCurrentScan(newer);
    QCOMPARE(names(controller), QStringList { "nas" });
    controller.setNetworkOverviewMode(true);
    QCOMPARE(names(controller), QStringList { "nas" });
    controller.setCurrentScan(newer); // the same scan fetches again
    QCOMPARE(names(controller), QStringList({ "nas", "speaker" })); // by address
    controller.setNetworkOverviewMode(false);
    // With overview mode off, triggerFetch goes back to the current scan's own hosts.
    controller.triggerFetch();
    QCOMPARE(names(controller), QStringList { "nas" });
    controller.setNetworkOverviewMode(true);
    // With overview on and no current scan, the controller shows no rows.
    controller.setCurrentScan(nullptr);
    QCOMPARE(controller.rowCount(), 0);
}

// The name-and-icon editor saves in a context of its own, merged into the main context: the
// list draws the renamed row again at once, not at its next fetch.
void TestHostList::renamedRowIsDrawnAgain()
{
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    ZQNetworkOverviewHostDisplayContainer *nas = addHost(scan, nullptr, "nas", "10.0.0.21", 0);
    addHost(scan, nullptr, "speaker", "10.0.0.25", 0);
    // The hosts are saved first, so the editor's separate context can reach the same record
    // through objectWithID.
    QVERIFY(context()->save());
    CurrentScanArrayController controller;
    controller.setCurrentScan(scan);
    // Sorted by address, .21 comes before .25, so the renamed record is row 0.
    QCOMPARE(controller.arrangedObjects().indexOf(nas), 0);
    // The spy is connected only after the controller is set up, so it records just the changes
    // caused by the edit.
    QSignalSpy redrawn(&controller, &QAbstractItemModel::dataChanged);

    ManagedObjectContext *editor = GlobalData::sharedInstance()->editNameIconTemporaryContext();
    auto *edited = qobject_cast<ZQNetworkOverviewHostDisplayContainer *>(
        editor->objectWithID(nas->objectID()));
    QVERIFY(edited);
    edited->setName(QStringLiteral("Office NAS"));
    edited->setIcon(QStringLiteral("ci_computer_search"));
    QVERIFY(editor->save());
    // The merge into the main context can arrive later, so the test waits for the new name. After
    // that, every dataChanged must cover row 0 alone.
    QTRY_COMPARE(nas->name(), QStringLiteral("Office NAS"));
    QCOMPARE(nas->icon(), QStringLiteral("ci_computer_search"));
    QVERIFY(!redrawn.isEmpty());
    for (const QList<QVariant> &change : std::as_const(redrawn)) {
        QCOMPARE(change.at(0).toModelIndex().row(), 0);
        QCOMPARE(change.at(1).toModelIndex().row(), 0);
    }
    QCOMPARE(controller.index(0).data().toString(), QStringLiteral("Office NAS"));
}

// The two General preferences choose what the second and third line show: the list follows a
// change at once.
void TestHostList::everyRowIsDrawnAgainWhenTheGeneralSettingsChange()
{
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    addHost(scan, nullptr, "nas", "10.0.0.21", 0);
    addHost(scan, nullptr, "speaker", "10.0.0.25", 0);
    CurrentScanArrayController controller;
    controller.setCurrentScan(scan);
    QSignalSpy redrawn(&controller, &QAbstractItemModel::dataChanged);
    auto &defaults = platform::UserDefaults::standard();
    for (const char *key : { "pShowMACInOverview", "pShowMACInIPField" }) {
        // init() left both switches off, so setting one true is a real change. It must produce
        // exactly one dataChanged spanning both rows, 0 to 1.
        defaults.setValue(QString::fromLatin1(key), true);
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(redrawn.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(redrawn.first().at(1).toModelIndex().row(), 1);
        redrawn.clear();
    }
    // Other settings leave the rows alone.
    defaults.setValue(QStringLiteral("pNetworkScanCSVExportSeperatorIndex"), 1);
    // This key is not one of the two display switches, so it must not signal any change.
    QCOMPARE(redrawn.size(), 0);
}

void TestHostList::renamedRowMovesToItsPlace_data()
{
    // The sort key is passed to setSortKey: "name", or "sortKey", which is the address's last
    // part.
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QStringList>("shown");
    // alpha is 10.0.0.30, nas 10.0.0.21, speaker 10.0.0.25.
    QTest::newRow("by name, down") << "name"
                                   << "nas"
                                   << "Zeta NAS" << QStringList { "alpha", "speaker", "Zeta NAS" };
    QTest::newRow("by name, up") << "name"
                                 << "speaker"
                                 << "Aardvark" << QStringList { "Aardvark", "alpha", "nas" };
    QTest::newRow("by name, in place") << "name"
                                       << "nas"
                                       << "nas 2" << QStringList { "alpha", "nas 2", "speaker" };
    // Sorted by address, the rename changes no position: .21, .25, .30 stay in order.
    QTest::newRow("by address") << "sortKey"
                                << "nas"
                                << "Zeta NAS" << QStringList { "Zeta NAS", "speaker", "alpha" };
}

// A list sorted by name puts a host renamed in the name-and-icon editor in its new place at
// once; the selection goes with it.
void TestHostList::renamedRowMovesToItsPlace()
{
    QFETCH(QString, sortKey);
    QFETCH(QString, renamed);
    QFETCH(QString, newName);
    QFETCH(QStringList, shown);
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    QHash<QString, ZQNetworkOverviewHostDisplayContainer *> rows;
    for (const auto &[name, ip] :
        { std::pair { "alpha", "10.0.0.30" }, { "nas", "10.0.0.21" }, { "speaker", "10.0.0.25" } })
        rows.insert(name, addHost(scan, nullptr, name, ip, 0));
    QVERIFY(context()->save());
    CurrentScanArrayController controller;
    controller.setCurrentScan(scan);
    controller.setSortKey(sortKey);
    ZQNetworkOverviewHostDisplayContainer *record = rows.value(renamed);
    // A persistent index follows its row when the row moves, so it shows where the selection ends
    // up.
    const QPersistentModelIndex selected
        = controller.index(int(controller.arrangedObjects().indexOf(record)));
    // The move must come from row moves and a dataChanged on the new row, not from a model reset,
    // which would drop the selection.
    QSignalSpy reset(&controller, &QAbstractItemModel::modelReset);
    QSignalSpy redrawn(&controller, &QAbstractItemModel::dataChanged);

    ManagedObjectContext *editor = GlobalData::sharedInstance()->editNameIconTemporaryContext();
    auto *edited = qobject_cast<ZQNetworkOverviewHostDisplayContainer *>(
        editor->objectWithID(record->objectID()));
    QVERIFY(edited);
    edited->setName(newName);
    QVERIFY(editor->save());
    QTRY_COMPARE(record->name(), newName);

    QStringList names;
    for (int row = 0; row < controller.rowCount(); ++row)
        names << controller.index(row).data().toString();
    QCOMPARE(names, shown);
    // In "by name, down", nas moves from row 1 to row 2, and the persistent index must move with
    // it.
    QCOMPARE(selected.row(), int(shown.indexOf(newName)));
    QCOMPARE(controller.recordAtRow(selected.row()), record);
    QVERIFY(reset.isEmpty());
    QVERIFY(!redrawn.isEmpty());
    QCOMPARE(redrawn.last().at(0).toModelIndex().row(), selected.row());
}

// The table paints only its rows; below the last row, the mode view's own background shows
// through.
void TestHostList::tableShowsTheViewBehindIt()
{
    QWidget modeView;
    modeView.resize(300, 300);
    modeView.setAutoFillBackground(true);
    QPalette pal = modeView.palette();
    pal.setColor(QPalette::Window, QColor(230, 232, 235));
    modeView.setPalette(pal);
    auto *table = new ScanEntrysTableView(&modeView);
    table->setGeometry(modeView.rect());
    CurrentScanArrayController controller;
    table->setModel(&controller);
    table->setItemDelegate(new ScanEntryCell(table));
    auto *scan = context()->insertNewObject<ZQNetworkScan>();
    addHost(scan, nullptr, "nas", "10.0.0.21", 0);
    controller.setCurrentScan(scan);
    modeView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modeView));
    // The vertical header must use the cell's row height, so (150, 30) falls inside the single row
    // and (150, 200) falls below it.
    QCOMPARE(table->verticalHeader()->sectionSize(0), ScanEntryCell::RowHeight);
    const QImage shot = modeView.grab().toImage();
    // The row paints its own ground.
    QVERIFY2(
        near(shot.pixel(150, 30), hostRowGround(), 2), qPrintable(describe(shot.pixel(150, 30))));
    // Below the one row the mode view's own grey shows.
    QCOMPARE(QColor(shot.pixel(150, 200)), QColor(230, 232, 235));
}

void TestHostList::progressViewSwapsWithAView()
{
    QWidget host;
    host.resize(400, 300);
    auto *list = new QWidget(&host);
    list->setGeometry(0, 0, 400, 300);
    host.show();
    ScanProgressViewController progress;
    progress.resize(320, 80);
    // The progress view takes the list's parent and is centred on the list's frame: (400 - 320) /
    // 2 = 40 and (300 - 80) / 2 = 110. The list is hidden.
    progress.replaceViewWithProgressView(list);
    QCOMPARE(progress.parentWidget(), &host);
    QCOMPARE(progress.geometry(), QRect(40, 110, 320, 80)); // centred on the list's frame
    QVERIFY(progress.isVisible());
    QVERIFY(!list->isVisible());
    // A graphics effect is present while the view fades in and is removed once the fade ends; QTRY
    // waits for that.
    QVERIFY(progress.graphicsEffect()); // fading in
    QTRY_VERIFY(!progress.graphicsEffect());
    // Swapping back shows the list at its old geometry, hides the progress view, and clears the
    // list's own fade effect when it finishes.
    progress.replaceProgressViewWithView(list);
    QVERIFY(list->isVisible());
    QVERIFY(!progress.isVisible());
    QCOMPARE(list->geometry(), QRect(0, 0, 400, 300));
    QTRY_VERIFY(!list->graphicsEffect());
}

void TestHostList::namesFromTheNetworkReadAsTheyAre_data()
{
    // Five lists that draw names received from the network, each checked with the same hostile
    // name.
    QTest::addColumn<QString>("list");
    for (const char *list :
        { "host list", "Wi-Fi list", "Wi-Fi networks", "access points", "base stations" })
        QTest::newRow(list) << QString::fromLatin1(list);
}

// A name from the network (a DNS, mDNS or NetBIOS name, an SSID, a station's name) with a
// line break or a direction override broke its row or turned the text after it around
// ("Evil\nWeb<U+202E>txet" read "Evil", "Webtext"); it is drawn escaped, and kept as received.
void TestHostList::namesFromTheNetworkReadAsTheyAre()
{
    QFETCH(QString, list);
    const QString name = QStringLiteral("Evil\nWeb\u202etxet");
    const QString shown = QStringLiteral("Evil\\x0aWeb\\u202etxet");
    // A painting surface that records every text drawn on it; its texts() are read after the
    // painter ends.
    uitest::DrawnTexts surface;
    QPainter painter(&surface);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, kWidth, kHeight);
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    QStandardItemModel rows;
    auto *row = new QStandardItem;
    rows.appendRow(row);
    // The same name is set as the SSID of both the network and its antenna, so whichever one a
    // list reads shows it.
    const auto wifiNetwork = [&] {
        auto *network = context()->insertNewObject<ZQWSNetwork>();
        network->setSsid(name);
        auto *antenna = context()->insertNewObject<ZQWSAntenna>();
        antenna->setSsid(name);
        network->addAntennasObject(antenna);
        return network;
    };
    if (list == "host list") {
        auto *scan = context()->insertNewObject<ZQNetworkScan>();
        ZQNetworkOverviewHostDisplayContainer *record
            = addHost(scan, nullptr, name, "10.0.0.21", 0);
        CurrentScanArrayController controller;
        controller.setCurrentScan(scan);
        const QModelIndex index = controller.index(0, 0);
        ScanEntryCell().paint(&painter, option, index);
        // The host list's display data is escaped by the controller, while the stored record keeps
        // the name exactly as received.
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(record->name(), name);
    } else if (list == "Wi-Fi list") {
        ZQWSNetwork *network = wifiNetwork();
        row->setData(QVariant::fromValue<QObject *>(network), WiFiNetworkListModel::NetworkRole);
        WiFiScanEntryNameCell().paint(&painter, option, rows.index(0, 0));
        QCOMPARE(network->ssid(), name);
    } else if (list == "Wi-Fi networks" || list == "access points") {
        ZQWSNetwork *network = wifiNetwork();
        // Saved before a model reads the network, through the context or through the antennas.
        QVERIFY(context()->save());
        std::unique_ptr<QAbstractItemModel> model;
        if (list == "access points") {
            auto antennas = std::make_unique<WiFiAntennaTableModel>();
            antennas->setAntennas(network->antennas());
            model = std::move(antennas);
        } else {
            auto networks = std::make_unique<WiFiNetworkListModel>();
            networks->setContext(context());
            model = std::move(networks);
        }
        QCOMPARE(model->rowCount(), 1);
        // A plain QStyledItemDelegate adds no escaping, so for these two lists the escaped text
        // has to come from the model's own data.
        QStyledItemDelegate().paint(&painter, option, model->index(0, 0));
    } else {
        row->setData(name, ZedAdedIzuvuRoutersModel::NameRole);
        row->setData(QStringLiteral("Base Station"), ZedAdedIzuvuRoutersModel::TypeRole);
        ZedAdedIzuvuEntryCell().paint(&painter, option, rows.index(0, 0));
    }
    // The painter is ended before the recorded texts are read.
    painter.end();
    const QStringList drawn = surface.texts();
    // The escaped name must be among the drawn texts, and no drawn text may still contain a raw
    // override or line feed.
    QVERIFY2(drawn.contains(shown), qPrintable(drawn.join(" | ")));
    for (const QString &text : drawn)
        QVERIFY2(!text.contains(QChar(0x202e)) && !text.contains(u'\n'), qPrintable(text));
}

// Runs the tests with settings and store in a temporary folder of their own.
TARVIK_ISOLATED_TEST_MAIN(TestHostList)

#include "TestHostList.moc"
