#include "basestation/APBSClient.h"
#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "basestation/ManualClock.h"
#include "basestation/RecordingSNMPInterface.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/NetService.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/basestation/APWDebugWindow.h"
#include "ui/basestation/APWDetailSidebarController.h"
#include "ui/basestation/APWInterfacesViewController.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/basestation/APWPortMappingsViewController.h"
#include "ui/basestation/APWTypeViewController.h"
#include "ui/basestation/BadgeView.h"
#include "ui/basestation/Badger.h"
#include "ui/basestation/ZedAdedIzuvuDetailController.h"
#include "ui/basestation/ZedAdedIzuvuEntryCell.h"
#include "ui/basestation/ZedAdedIzuvuInteractionController.h"
#include "ui/basestation/ZedAdedIzuvuMiscController.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/widgets/APWGraphBox.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>
#include <tuple>

#include <QAreaSeries>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

APBSClientNaming noNaming()
{
    APBSClientNaming n;
    n.savedNameAndIcon = [](const QString &) { return std::nullopt; };
    n.ownMacAddresses = [] { return QStringList(); };
    n.deviceName = [] { return QString(); };
    n.ownIconName = [] { return QString(); };
    n.vendorForMAC = [](const QString &) { return QStringLiteral("Vendor"); };
    return n;
}

APBSClientRef polled(const QString &mac, int strength, int noise)
{
    auto c = std::make_shared<APBSClient>();
    c->setMacAddress(mac);
    c->setWifiRate(144);
    c->addWifiStrengthSnapshot({ QDateTime(), strength, noise });
    return c;
}

// One-second intervals of the given speeds (kByte/s) on an interface.
void feed(APBSNetworkInterface &i, const QList<std::pair<qint64, qint64>> &speeds)
{
    quint64 in = 0;
    quint64 out = 0;
    i.addThroughputSnapshot({ 0, 0, 0, {} }, kStart);
    qint64 t = 0;
    for (const auto &[kin, kout] : speeds) {
        ++t;
        in += quint64(kin) * 1024;
        out += quint64(kout) * 1024;
        i.addThroughputSnapshot({ t * 100, in, out, {} }, kStart.addSecs(t));
        i.calculateSpeedSnapshot(kStart.addSecs(t));
    }
}

// A reply of several values, in the order asked.
QList<SNMPReplyItem> values(const QStringList &texts)
{
    QList<SNMPReplyItem> list;
    for (const QString &t : texts)
        list << SNMPReplyItem { QStringLiteral("1.3.6.1"), t, t.toUtf8(), 4 };
    return list;
}

// "syAP=115" and the like as one TXT string.
QByteArray txt(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return char(bytes.size()) + bytes;
}

std::unique_ptr<ZedAdedIzuvuDevice> makeDevice(const QString &txtString)
{
    auto device = std::make_unique<ZedAdedIzuvuDevice>(nullptr);
    device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
    device->setRepresentationSetUp(
        [](APBSRepresentation *apbs) { apbs->setClientNaming(noNaming()); });
    device->interpretTXTData(txt(txtString));
    return device;
}

// A station the polling can run for without a network: its requests are recorded, not sent,
// its timers wait on a clock nobody advances and its DNS-SD checks are left out.
std::unique_ptr<ZedAdedIzuvuDevice> offlineStation(const QString &name, ManualClock *clock)
{
    // The service as DNS-SD found it; nothing asks it anything.
    auto device = std::make_unique<ZedAdedIzuvuDevice>(new platform::dnssd::NetService(
        QStringLiteral("local."), QStringLiteral("_airport._tcp."), name));
    device->setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
    device->setRepresentationSetUp([clock](APBSRepresentation *apbs) {
        apbs->setClientNaming(noNaming());
        apbs->setSNMPInterfaceFactory([] { return std::make_unique<RecordingSNMPInterface>(); });
        apbs->setStateEngineSetUp([clock](APBSStateEngine *engine) {
            engine->setClock(clock);
            engine->setCheckerFactory([](const QString &, const QString &, const QString &) {
                return std::unique_ptr<BonjourServiceChecker>();
            });
        });
    });
    device->interpretTXTData(txt(QStringLiteral("syAP=114")));
    device->setName(name);
    device->setPrimaryIP(QStringLiteral("198.51.100.1"));
    return device;
}

// One interface as the debug polling reads it.
QList<SNMPReplyItem> debugInfo(const QString &name)
{
    return values({ "1", "100", name, "6", "", "1", "1", "0", "1000", "2000" });
}

// Where the layout's shown widgets are now, each one's top against the previous one's foot:
// a hidden widget must leave no gap, a grown one must not run into the next.
QString stackingFault(QLayout *layout)
{
    const QWidget *previous = nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        const QWidget *widget = layout->itemAt(i)->widget();
        if (!widget || widget->isHidden())
            continue;
        if (previous
            && widget->geometry().top() != previous->geometry().bottom() + 1 + layout->spacing())
            return QStringLiteral("item %1 at %2, the one before ends at %3")
                .arg(i)
                .arg(widget->y())
                .arg(previous->geometry().bottom());
        previous = widget;
    }
    return {};
}

QFont badgeFont(int pointSize)
{
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSize(pointSize);
    return font;
}

// The ink of a cell painted in pure red on pure blue, inside `area`: the most green any pixel
// carries (grey or black ink would) and the rows that hold red ink, each once.
struct Ink
{
    int mostGreen = 0;
    QList<int> redRows;
    bool inRows(int from, int to) const
    {
        return std::any_of(
            redRows.cbegin(), redRows.cend(), [&](int y) { return y >= from && y < to; });
    }
};

Ink inkIn(const QImage &image, const QRect &area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink.mostGreen = std::max(ink.mostGreen, pixel.green());
            if (pixel.red() > 200 && (ink.redRows.isEmpty() || ink.redRows.last() != y))
                ink.redRows << y;
        }
    }
    return ink;
}

// A cell painted on white as a selected row whose highlight is pure blue and whose
// highlighted text is pure red, so that `inkIn` can tell the text's colour.
QImage paintSelected(
    const QAbstractItemDelegate &delegate, const QRect &rect, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    option.palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    option.palette.setColor(QPalette::HighlightedText, QColor(255, 0, 0));
    QImage image(rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
    }
    return image;
}

} // namespace

// The base-station views over a model fed by hand: the throughput tab per model, the clients
// table with its cells and the signal chart following the selection.
class TestBaseStationViews : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rep = std::make_unique<APBSRepresentation>("198.51.100.1", "public", "Station");
        m_rep->setClientNaming(noNaming());
        // Settings start empty for every test row.
        QFile::remove(m_dir.filePath("d.conf"));
        m_defaults = std::make_unique<platform::UserDefaults>(m_dir.filePath("d.conf"));
    }
    void cleanup()
    {
        m_rep.reset();
        m_defaults.reset();
    }

    void typeViewPerModel_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("wanBox");
        QTest::addColumn<bool>("wanChart");
        QTest::newRow("102 two boxes") << qint64(102) << true << false << false;
        QTest::newRow("107 two boxes") << qint64(107) << true << false << false;
        QTest::newRow("115 empty WAN box") << qint64(115) << true << true << false;
        QTest::newRow("119 none") << qint64(119) << false << false << false;
        QTest::newRow("108 three charts") << qint64(108) << true << true << true;
    }
    void typeViewPerModel()
    {
        QFETCH(qint64, code);
        QFETCH(bool, made);
        QFETCH(bool, wanBox);
        QFETCH(bool, wanChart);
        m_rep->setSyAp(code);
        auto view = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        QCOMPARE(bool(view), made);
        if (!view)
            return;
        QCOMPARE(view->wifiPlotView()->interface(), m_rep->artificialCombinedWiFiInterface());
        QCOMPARE(view->lanPlotView()->interface(), m_rep->lanInterface());
        QCOMPARE(bool(view->graphBoxWan()), wanBox);
        QCOMPARE(bool(view->wanPlotView()), wanChart);
        if (wanChart)
            QCOMPARE(view->wanPlotView()->interface(), m_rep->wanInterface());
        view->resize(520, 560);
        view->show();
        widgettest::saveScreenshot(
            *view, QStringLiteral("basestation-throughput-%1.png").arg(code));
    }

    void throughputChartDrawsItsModel()
    {
        m_rep->setSyAp(108);
        auto view = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        APBSNetworkInterface *lan = m_rep->lanInterface();
        // Below the line before any traffic.
        QCOMPARE(view->lanInSpeedTextField()->palette().color(QPalette::WindowText),
            APWTypeViewController::speedTextColor(0));
        feed(*lan, { { 12, 30 }, { 10, 20 } });
        APWThroughputPlotView *chart = view->lanPlotView();
        // Out is larger in total, so "I" is drawn in front (last).
        QCOMPARE(chart->drawnOrder(), (QStringList { "O", "I" }));
        QCOMPARE(chart->plot("I")->upperSeries()->points(), chart->chartModel().points("I"));
        QCOMPARE(chart->plot("I")->upperSeries()->at(0), QPointF(0, 25));
        // The areas are filled without an outline, which would rise from 0 where the history
        // begins; the lines over them carry the series' pens.
        for (const QString id : { "I", "O" }) {
            QCOMPARE(chart->plot(id)->pen().style(), Qt::NoPen);
            QCOMPARE(chart->line(id)->points(), chart->chartModel().points(id));
            QCOMPARE(chart->line(id)->pen().widthF(), 2.0);
        }
        QCOMPARE(
            view->lanInSpeedTextField()->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(view->lanInSpeedTextField()->text().contains("10"));
        QVERIFY(view->lanPlotLegend()->inLabel()->text().startsWith("In: "));
        // A later, larger in total brings "O" to the front.
        feed(*lan, { { 500, 0 }, { 500, 0 } });
        QCOMPARE(chart->drawnOrder(), (QStringList { "I", "O" }));
        QCOMPARE(chart->plot("O")->upperSeries()->points(), chart->chartModel().points("O"));

        // A view made anew leaves the old one's charts without their interfaces.
        view.reset();
        auto again = APWTypeViewController::viewControllerForSyAP(m_rep.get());
        QCOMPARE(again->lanPlotView()->interface(), lan);
    }

    void trafficLights_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("noise");
        QTest::addColumn<QString>("signalImage");
        QTest::addColumn<QString>("noiseImage");
        QTest::newRow("good") << -69 << -91 << "apwCapabilityIndicatorActive"
                              << "apwCapabilityIndicatorActive";
        QTest::newRow("fair") << -70 << -90 << "apwCapabilityIndicatorInactive"
                              << "apwCapabilityIndicatorInactive";
        QTest::newRow("poor") << -80 << -85 << "apwCapabilityIndicatorOffline"
                              << "apwCapabilityIndicatorOffline";
    }
    void trafficLights()
    {
        QFETCH(int, signal);
        QFETCH(int, noise);
        QFETCH(QString, signalImage);
        QFETCH(QString, noiseImage);
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:01", signal, noise) });
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 1);
        const QVariantMap row = clients.wifiClientsModel()
                                    ->index(0, APWClientsTableModel::Signal)
                                    .data(APWClientsTableModel::ClientDictionaryRole)
                                    .toMap();
        // Off: the numbers as text.
        QCOMPARE(clients.signalCell()->textFor(row), QString::number(signal));
        QVERIFY(clients.signalCell()->imageNameFor(row).isEmpty());
        // Switching the settings on changes the cells at once.
        m_defaults->setValue(APWClientsController::kSignalTrafficLightKey, true);
        m_defaults->setValue(APWClientsController::kNoiseTrafficLightKey, true);
        QCOMPARE(clients.signalCell()->imageNameFor(row), signalImage);
        QCOMPARE(clients.noiseCell()->imageNameFor(row), noiseImage);
        QVERIFY(clients.signalCell()->textFor(row).isEmpty());
        m_defaults->setValue(APWClientsController::kNoiseTrafficLightKey, false);
        QCOMPARE(clients.noiseCell()->textFor(row), QString::number(noise));
    }

    void selectionHighlightsThePlot()
    {
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients(
            { polled("00:1b:63:00:00:01", -55, -92), polled("00:1b:63:00:00:02", -75, -92) });
        clients.resize(640, 480);
        clients.show();
        APWWiFiClientStrengthPlotView *plot = clients.wifiStrengthPlot();
        QCOMPARE(plot->drawnOrder().size(), 2);
        QTableView *table = clients.wifiClientsTable();
        table->selectRow(0);
        const QString first = clients.selectedClient()->macAddress();
        QCOMPARE(plot->chartModel().selectedClientMAC(), first);
        QCOMPARE(plot->drawnOrder().last(), first);
        QCOMPARE(plot->plot(first)->pen().widthF(), 2.5);
        // The same clients polled again keep the selection.
        m_rep->wifiStatus()->addNewClients(
            { polled("00:1b:63:00:00:01", -56, -92), polled("00:1b:63:00:00:02", -74, -92) });
        QCOMPARE(clients.selectedClient()->macAddress(), first);
        // The line runs through the two samples only, not down from an edge to the first.
        QCOMPARE(plot->plot(first)->points(), (QList<QPointF> { { 0, -56 }, { 1, -55 } }));
        widgettest::saveScreenshot(clients, QStringLiteral("basestation-clients.png"));

        table->clearSelection();
        QVERIFY(plot->chartModel().selectedClientMAC().isEmpty());
        QCOMPARE(plot->plot(first)->pen().widthF(), 2.0);
        QVERIFY(!clients.editNameIconOfRow(5));

        // A client away for one poll: its line breaks there, in two pieces of its colour.
        const QString second = QStringLiteral("00:1b:63:00:00:02");
        m_rep->wifiStatus()->addNewClients({ polled(first, -57, -92) });
        m_rep->wifiStatus()->addNewClients({ polled(first, -58, -92), polled(second, -73, -92) });
        const QList<QLineSeries *> runs = plot->plotRuns(second);
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(0)->points(), QList<QPointF> { QPointF(0, -73) });
        QCOMPARE(runs.at(1)->points(), (QList<QPointF> { { 2, -74 }, { 3, -75 } }));
        QCOMPARE(runs.at(1)->pen(), runs.at(0)->pen());
        QCOMPARE(plot->drawnOrder().size(), 2);
    }

    // No title or cell of the clients table is cut but the name and, in a narrow pane, the
    // address: each short column is as wide as its title and cells need, the address too while
    // the name keeps its icon and the start of its text, and the name takes the rest (both are
    // whole in their tips). The mode column, whose cells draw nothing, takes no room. Only a
    // pane too narrow for the least of the name and the address scrolls sideways.
    void clientColumnsFitTheirContents_data()
    {
        QTest::addColumn<int>("paneWidth");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nameWhole");
        QTest::addColumn<bool>("addressWhole");
        QTest::addColumn<bool>("scrolls");
        const QString family = QStringLiteral("Kitchen iPad of the whole family");
        QTest::newRow("wide") << 1000 << family << true << true << false;
        QTest::newRow("long name") << 1000
                                   << QStringLiteral("<b>") + family
                + QStringLiteral("</b>, upstairs in the room by the "
                                 "stairs, the one with the blue case")
                                   << false << true << false;
        QTest::newRow("narrow") << 420 << family << false << true << false;
        QTest::newRow("narrower") << 380 << family << false << false << false;
        QTest::newRow("too narrow") << 300 << family << false << false << true;
    }
    void clientColumnsFitTheirContents()
    {
        QFETCH(int, paneWidth);
        QFETCH(QString, name);
        QFETCH(bool, nameWhole);
        QFETCH(bool, addressWhole);
        QFETCH(bool, scrolls);
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:01", -55, -92) });
        const QString address = QStringLiteral("198.51.100.203");
        const APBSClientRef client
            = m_rep->wifiStatus()->connectedClientsDict().value("00:1b:63:00:00:01");
        client->setName(name);
        client->setIpAddress(address);
        clients.displayModeChanged();
        clients.resize(paneWidth, 480);
        clients.show();
        QTableView *table = clients.wifiClientsTable();
        QHeaderView *header = table->horizontalHeader();
        QVERIFY(header->isSectionHidden(APWClientsTableModel::Mode));
        for (const int c :
            { APWClientsTableModel::Signal, APWClientsTableModel::Rate, APWClientsTableModel::Noise,
                APWClientsTableModel::ChartColor, APWClientsTableModel::SignalToNoise }) {
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                qPrintable(clients.wifiClientsModel()
                               ->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                               .toString()));
        }
        QFont big = table->font();
        big.setPixelSize(16);
        QFont small = table->font();
        small.setPixelSize(13);
        // The name starts 50 points in, beside the icon; the other texts 5 points in.
        QCOMPARE(header->sectionSize(APWClientsTableModel::Name)
                >= 55 + QFontMetrics(big).horizontalAdvance(name),
            nameWhole);
        QCOMPARE(header->sectionSize(APWClientsTableModel::IPAddress)
                >= 10 + QFontMetrics(small).horizontalAdvance(address),
            addressWhole);
        // Cut, the name still shows its icon and the first letters.
        QVERIFY(header->sectionSize(APWClientsTableModel::Name)
            >= 55 + QFontMetrics(big).horizontalAdvance(name.left(3)));
        QVERIFY(header->sectionSize(APWClientsTableModel::Rate)
            >= 10 + QFontMetrics(small).horizontalAdvance("144"));
        if (scrolls) {
            QVERIFY(header->length() > table->viewport()->width());
            QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        } else {
            QCOMPARE(header->length(), table->viewport()->width());
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        }
        const QModelIndex addressCell
            = clients.wifiClientsModel()->index(0, APWClientsTableModel::IPAddress);
        QTextDocument addressTip;
        addressTip.setHtml(addressCell.data(Qt::ToolTipRole).toString());
        QCOMPARE(addressTip.toPlainText(), address);
        // The tip gives the whole name, as text and not as markup.
        const QString tip = clients.wifiClientsModel()
                                ->index(0, APWClientsTableModel::Name)
                                .data(Qt::ToolTipRole)
                                .toString();
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), name);
        widgettest::saveScreenshot(clients,
            QStringLiteral("basestation-clients-%1%2.png")
                .arg(paneWidth)
                .arg(paneWidth == 1000 && !nameWhole ? QStringLiteral("-long-name") : QString()));
    }

    // Drawn on the selection, each text of the row reads on the fill beside it: the name, the
    // type and the address.
    void selectedStationRowTextsRead()
    {
        QStandardItemModel model(1, 1);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, QStringLiteral("Test Base A"), ZedAdedIzuvuRoutersModel::NameRole);
        model.setData(index, QStringLiteral("AirPort Extreme"), ZedAdedIzuvuRoutersModel::TypeRole);
        model.setData(
            index, QStringLiteral("198.51.100.1"), ZedAdedIzuvuRoutersModel::PrimaryIPRole);
        const QRect rect(0, 0, 260, ZedAdedIzuvuEntryCell::kRowHeight);
        const QImage image = paintSelected(ZedAdedIzuvuEntryCell(), rect, index);
        widgettest::saveImage(image, QStringLiteral("basestation-row-selected.png"));
        // Each line's strongest pixel in the texts' column, short of the status dot on the
        // right, against the fill at the row's left edge half-way down the line.
        for (const auto &[line, top, bottom] : { std::tuple { "name", 7, 27 },
                 std::tuple { "type", 29, 43 }, std::tuple { "address", 47, 61 } }) {
            const double strongest
                = uitest::strongestContrast(image, QRect(65, top, rect.width() - 100, bottom - top),
                    image.pixelColor(2, (top + bottom) / 2));
            QVERIFY2(strongest >= ui::kSelectedRowTextContrast,
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(line)).arg(strongest)));
        }
    }

    void viewsFollowThePalette_data()
    {
        uitest::addPaletteRows({ "throughput legend", "capability", "sort bar",
            "unsupported model warning", "clients table", "not answering" });
    }

    // The texts on the window's ground and the grounds the mode shades itself follow the
    // palette: each ground lies near the window's, light in a light window and dark in a dark
    // one, and each text reads on its ground.
    void viewsFollowThePalette()
    {
        QFETCH(QString, view);
        QFETCH(QPalette, palette);
        QWidget window;
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        QWidget *ground = nullptr;
        QWidget *text = nullptr;
        QTableView *table = nullptr; // or the name cell of its first row
        if (view == QLatin1String("throughput legend")) {
            auto *legend = new APWThroughputPlotViewLegend;
            legend->setFixedSize(300, 20);
            layout->addWidget(legend);
            ground = legend;
            text = legend->inLabel();
        } else if (view == QLatin1String("capability")) {
            auto *capability = new APBSCapabilityView;
            capability->setFixedSize(240, 20);
            layout->addWidget(capability);
            ground = capability;
            for (QLabel *label : capability->findChildren<QLabel *>())
                text = label->text().isEmpty() ? text : label;
        } else if (view == QLatin1String("clients table")) {
            auto *clients = new APWClientsController(nullptr, m_defaults.get());
            clients->setApbsRepresentation(m_rep.get());
            m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:01", -55, -92) });
            m_rep->wifiStatus()->connectedClientsDict().value("00:1b:63:00:00:01")->setName("desk");
            clients->displayModeChanged();
            clients->setFixedSize(900, 300);
            layout->addWidget(clients);
            table = clients->wifiClientsTable();
        } else if (view == QLatin1String("not answering")) {
            auto *detail = new ZedAdedIzuvuDetailController;
            detail->setFixedSize(900, 500);
            layout->addWidget(detail);
            // As a station that stopped answering shows it.
            QLabel *strip = detail->notAnsweringTF();
            strip->setText(QStringLiteral("The base station does not answer."));
            strip->show();
            ground = text = strip;
        } else {
            auto *mode = new ZedAdedIzuvuInteractionController;
            mode->setFixedSize(1000, 500);
            layout->addWidget(mode);
            if (view == QLatin1String("sort bar")) {
                ground = mode->sortByView();
                for (QPushButton *button : mode->sortButtons())
                    text = button->isChecked() ? text : button;
            } else {
                ground = mode->warningView();
                ground->setGeometry(300, 0, 700, 500);
                ground->show();
                ground->raise();
                text = ground->findChild<QLabel *>();
            }
        }
        QVERIFY(text || table);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = window.grab().toImage();
        widgettest::saveImage(shot,
            QStringLiteral("basestation-palette-%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag())
                         .replace(QRegularExpression("\\W+"), "-")));
        QString fault;
        if (table) {
            // The name beside the icon, on the ground at the cell's top right, below the line
            // lighter than the row along its top.
            const QRect cell
                = table->visualRect(table->model()->index(0, APWClientsTableModel::Name));
            const QPoint corner = table->viewport()->mapTo(&window, cell.topLeft());
            fault = uitest::textOnGroundFault(shot, palette.color(QPalette::Window),
                corner + QPoint(cell.width() - 3, 3),
                QRect(corner + QPoint(50, 0), cell.size() - QSize(50, 0)));
        } else {
            fault = uitest::textOnGroundFault(shot, window, *ground, *text);
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Every text of a selected client row is drawn in the highlighted-text colour: the name and
    // maker beside the icon, the address, the rate and the signal and noise numbers.
    void selectedClientRowDrawsHighlightedText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("textLeft");
        QTest::addColumn<QList<int>>("inkedBands");
        // The name cell's texts start beside the icon: the name above, the maker below.
        QTest::newRow("name and maker")
            << int(APWClientsTableModel::Name) << 50 << QList<int> { 5, 21, 23, 38 };
        QTest::newRow("address") << int(APWClientsTableModel::IPAddress) << 5
                                 << QList<int> { 12, 32 };
        QTest::newRow("rate") << int(APWClientsTableModel::Rate) << 5 << QList<int> { 12, 32 };
        QTest::newRow("signal") << int(APWClientsTableModel::Signal) << 5 << QList<int> { 12, 32 };
        QTest::newRow("noise") << int(APWClientsTableModel::Noise) << 5 << QList<int> { 12, 32 };
    }
    void selectedClientRowDrawsHighlightedText()
    {
        QFETCH(int, column);
        QFETCH(int, textLeft);
        QFETCH(QList<int>, inkedBands);
        APWClientsController clients(nullptr, m_defaults.get());
        QStandardItemModel model(1, APWClientsTableModel::Count);
        const QModelIndex index = model.index(0, column);
        // A name without descenders, so that the maker's line below has ink of its own only.
        model.setData(index,
            QVariantMap { { "name", "Hall Mac" }, { "vendor", "Apple" },
                { "iconName", "com.apple.mac" }, { "ipAddress", "198.51.100.203" },
                { "wifiRate", "144" }, { "signalStrength", -55 }, { "signalNoise", -92 } },
            APWClientsTableModel::ClientDictionaryRole);
        const QRect rect(0, 0, 220, 40);
        // Pure blue under pure red: any grey or black ink would carry green or no red.
        const QImage image = paintSelected(
            *clients.wifiClientsTable()->itemDelegateForColumn(column), rect, index);
        widgettest::saveImage(
            image, QStringLiteral("basestation-client-selected-%1.png").arg(column));
        // The texts' part of the cell, short of the edge lines.
        const QRect texts(textLeft, 2, rect.width() - textLeft - 3, rect.height() - 4);
        const Ink ink = inkIn(image, texts);
        QVERIFY2(ink.mostGreen < 40, qPrintable(QString::number(ink.mostGreen)));
        for (int band = 0; band + 1 < inkedBands.size(); band += 2) {
            const int from = inkedBands.at(band);
            const int to = inkedBands.at(band + 1);
            QVERIFY2(ink.inRows(from, to),
                qPrintable(QStringLiteral("no red ink in rows %1 to %2").arg(from).arg(to)));
        }
    }

    // The totals of the legend are drawn whole, however many digits they have, and stay in
    // their order at the legend's right end as they grow.
    void legendShowsWholeTotals_data()
    {
        QTest::addColumn<qint64>("kBytesIn");
        QTest::addColumn<qint64>("kBytesOut");
        QTest::newRow("kilobytes") << qint64(12) << qint64(30);
        QTest::newRow("past 100 MB") << qint64(109916) << qint64(104858);
        QTest::newRow("hundreds of GB") << qint64(1024) * 1024 * 999 << qint64(1024) * 1024 * 512;
    }
    void legendShowsWholeTotals()
    {
        QFETCH(qint64, kBytesIn);
        QFETCH(qint64, kBytesOut);
        APBSNetworkInterface lan(QStringLiteral("LAN"));
        APWThroughputPlotViewLegend legend;
        legend.resize(420, 20);
        legend.show();
        QVERIFY(QTest::qWaitForWindowExposed(&legend));
        legend.setInterface(&lan);
        // The totals grow after the legend has been laid out.
        feed(lan, { { kBytesIn, kBytesOut } });
        QLabel *in = legend.inLabel();
        QLabel *out = legend.outLabel();
        QVERIFY2(in->text().startsWith("In: "), qPrintable(in->text()));
        QVERIFY2(out->text().startsWith("Out: "), qPrintable(out->text()));
        for (QLabel *label : { in, out }) {
            QVERIFY2(label->contentsRect().width()
                    >= QFontMetrics(label->font()).horizontalAdvance(label->text()),
                qPrintable(QStringLiteral("%1 in %2 points")
                               .arg(label->text())
                               .arg(label->contentsRect().width())));
        }
        QVERIFY(in->x() >= 0);
        // Right-aligned, the "Out" text starts where its label's room ends: a space at least
        // stays between the two texts.
        const int outTextLeft = out->contentsRect().right() + out->x()
            - QFontMetrics(out->font()).horizontalAdvance(out->text());
        QVERIFY2(outTextLeft - in->geometry().right() >= 4,
            qPrintable(QString::number(outTextLeft - in->geometry().right())));
        QVERIFY(out->geometry().right() < legend.width());
        widgettest::saveScreenshot(
            legend, QStringLiteral("basestation-legend-%1.png").arg(kBytesIn));
    }

    // The boxes of capabilities the model lacks take no room, and the address lists push the
    // boxes down, at once, before the event loop gets to the layout.
    void sidebarStacksOnlyShownBoxes_data()
    {
        QTest::addColumn<QString>("syAP");
        QTest::newRow("102 without guest Wi-Fi and disk") << "102";
        QTest::newRow("115 without disk") << "115";
    }
    void sidebarStacksOnlyShownBoxes()
    {
        QFETCH(QString, syAP);
        auto device = makeDevice(QStringLiteral("syAP=%1").arg(syAP));
        device->setIPAddresses({ QStringLiteral("198.51.100.28"), QStringLiteral("169.254.1.5") },
            { QStringLiteral("fe80::203:93ff:fe00:2") });
        APWDetailSidebarController sidebar;
        sidebar.resize(280, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        sidebar.setApwDevice(device.get());
        QVERIFY(sidebar.capabilityBoxDiskSharing()->isHidden());
        QVERIFY(!sidebar.capabilityBoxAirTunes()->isHidden());
        QVERIFY2(
            stackingFault(sidebar.layout()).isEmpty(), qPrintable(stackingFault(sidebar.layout())));
        QLayout *addresses = sidebar.ipV4TextFieldsView()->parentWidget()->layout();
        QVERIFY2(stackingFault(addresses).isEmpty(), qPrintable(stackingFault(addresses)));
        QCOMPARE(sidebar.ipV4TextFieldsView()->textFieldArray().size(), 2);
        widgettest::saveScreenshot(sidebar, QStringLiteral("basestation-sidebar-%1.png").arg(syAP));

        // No station: no model, so the Wi-Fi box alone, and no addresses.
        sidebar.setApwDevice(nullptr);
        QVERIFY(sidebar.capabilityBoxAirTunes()->isHidden());
        QVERIFY2(
            stackingFault(sidebar.layout()).isEmpty(), qPrintable(stackingFault(sidebar.layout())));
        QVERIFY2(stackingFault(addresses).isEmpty(), qPrintable(stackingFault(addresses)));
    }

    // A long IPv6 address (a scoped link-local one) does not widen the sidebar: it is cut to
    // what the other texts need, whole in its tooltip, and shown whole again once there is
    // room. IPv4 addresses stay whole.
    void sidebarCutsALongIPv6Address_data()
    {
        QTest::addColumn<QStringList>("v4");
        QTest::addColumn<QStringList>("v6");
        const QString linkLocal = QStringLiteral("fe80::203:93ff:fe00:28%lan0");
        QTest::newRow("IPv6 only") << QStringList() << QStringList { linkLocal };
        QTest::newRow("IPv4 and IPv6")
            << QStringList { QStringLiteral("198.51.100.28"), QStringLiteral("169.254.1.5") }
            << QStringList { linkLocal };
        QTest::newRow("two IPv6") << QStringList()
                                  << QStringList { QStringLiteral("fe80::1"), linkLocal };
    }
    void sidebarCutsALongIPv6Address()
    {
        QFETCH(QStringList, v4);
        QFETCH(QStringList, v6);
        auto device = makeDevice(QStringLiteral("syAP=115"));
        // The same station without IPv6 addresses: what the other texts need.
        device->setIPAddresses(v4, {});
        APWDetailSidebarController sidebar;
        sidebar.setApwDevice(device.get());
        const int needed = sidebar.sizeHint().width();
        const int least = sidebar.minimumSizeHint().width();

        device->setIPAddresses(v4, v6);
        sidebar.refresh();
        QCOMPARE(sidebar.sizeHint().width(), needed);
        QCOMPARE(sidebar.minimumSizeHint().width(), least);
        sidebar.resize(needed, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        const auto shown = [](ZQMultipleTextFieldsOutlineView *view) {
            QStringList texts;
            for (QLabel *field : view->textFieldArray()) {
                texts << field->text();
                // What is shown fits the field.
                if (QFontMetrics(field->font()).horizontalAdvance(field->text()) > field->width())
                    texts << QStringLiteral("(overflows)");
            }
            return texts;
        };
        QCOMPARE(shown(sidebar.ipV4TextFieldsView()), v4);
        const QList<QLabel *> fields = sidebar.ipV6TextFieldsView()->textFieldArray();
        QCOMPARE(fields.size(), v6.size());
        QLabel *cut = fields.last();
        QVERIFY2(cut->text() != v6.last() && cut->text().contains(QChar(0x2026)),
            qPrintable(cut->text()));
        QVERIFY2(!shown(sidebar.ipV6TextFieldsView()).contains(QStringLiteral("(overflows)")),
            qPrintable(shown(sidebar.ipV6TextFieldsView()).join(' ')));
        QCOMPARE(cut->toolTip(), v6.last());
        // A short address beside it stays whole, without a tip.
        if (fields.size() > 1) {
            QCOMPARE(fields.first()->text(), v6.first());
            QVERIFY(fields.first()->toolTip().isEmpty());
        }
        widgettest::saveScreenshot(sidebar,
            QStringLiteral("basestation-sidebar-ipv6-%1.png")
                .arg(QTest::currentDataTag())
                .replace(' ', '-'));

        // With the room, the whole address and no tip.
        sidebar.resize(needed + 200, 600);
        QTRY_COMPARE(shown(sidebar.ipV6TextFieldsView()), v6);
        QVERIFY(cut->toolTip().isEmpty());
    }

    void clientsFollowTheStatusAfterARestart()
    {
        const QString a = QStringLiteral("00:1b:63:00:00:01");
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients(
            { polled(a, -55, -92), polled("00:1b:63:00:00:02", -75, -92) });
        APWWiFiClientStrengthPlotView *plot = clients.wifiStrengthPlot();
        const QColor colourOfA = m_rep->wifiStatus()->connectedClientsDict().value(a)->chartColor();
        QVERIFY(colourOfA.isValid());

        // Stopping drops the status with its clients; the rows go with it.
        m_rep->stop();
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 0);
        // The next polls fill the new status: the table and the chart follow it.
        m_rep->wifiStatus()->addNewClients(
            { polled(a, -60, -92), polled("00:1b:63:00:00:03", -70, -90) });
        QCOMPARE(clients.wifiClientsModel()->rowCount(), 2);
        QCOMPARE(clients.wifiClientsModel()->clientAt(0).get(),
            m_rep->wifiStatus()->sortedConnectedClients().first().get());
        // The new record's line starts at its one sample.
        QCOMPARE(plot->plot(a)->points(), QList<QPointF> { QPointF(0, -60) });
        // The client that left keeps its plot, without a line where it has no sample.
        QCOMPARE(plot->drawnOrder().size(), 3);
        const QString left = QStringLiteral("00:1b:63:00:00:02");
        QCOMPARE(plot->chartModel().yValue(left, 0), APWClientStrengthChartModel::kUnknownClient);
        QCOMPARE(plot->plot(left)->count(), 0);
        // The client's new record shows the colour its plot kept.
        QCOMPARE(m_rep->wifiStatus()->connectedClientsDict().value(a)->chartColor(), colourOfA);
        clients.wifiClientsTable()->selectRow(0);
        QCOMPARE(plot->plot(a)->pen().color(), colourOfA);
        QCOMPARE(plot->plot(a)->pen().widthF(), 2.5);
    }

    void detailPaneTabsPerModel_data()
    {
        QTest::addColumn<QString>("syAP");
        QTest::addColumn<bool>("typeView");
        QTest::addColumn<bool>("wanBox");
        QTest::addColumn<bool>("wanChart");
        QTest::newRow("114 three charts") << "114" << true << true << true;
        QTest::newRow("115 empty WAN box") << "115" << true << true << false;
        QTest::newRow("102 two boxes") << "102" << true << false << false;
        QTest::newRow("119 no charts") << "119" << false << false << false;
    }
    void detailPaneTabsPerModel()
    {
        QFETCH(QString, syAP);
        QFETCH(bool, typeView);
        QFETCH(bool, wanBox);
        QFETCH(bool, wanChart);
        ZedAdedIzuvuDevice device(nullptr);
        device.setSavedNameAndIconLookup([](const QString &) { return std::nullopt; });
        device.setRepresentationSetUp(
            [](APBSRepresentation *apbs) { apbs->setClientNaming(noNaming()); });
        device.interpretTXTData(txt(QStringLiteral("syAP=%1,waMA=00-1B-63-00-00-02").arg(syAP)));
        APBSRepresentation *apbs = device.deviceRepresentation();
        ZedAdedIzuvuDetailController detail;
        detail.resize(900, 640);
        detail.show();
        detail.setApwDevice(&device);
        // The clients page follows the device from the start; the throughput page only once a
        // connection was verified.
        QCOMPARE(detail.clientsTabController()->apbsRepresentation(), apbs);
        QCOMPARE(detail.displayModeTabView()->widget(1), detail.clientsTabController());
        QVERIFY(!detail.typeViewController());

        detail.updateDisplay();
        QPointer<APWTypeViewController> first = detail.typeViewController();
        QCOMPARE(bool(first), typeView);
        if (!first)
            return;
        QVERIFY(detail.displayModeTabView()->widget(0)->isAncestorOf(first));
        QCOMPARE(bool(first->graphBoxWan()), wanBox);
        QCOMPARE(bool(first->wanPlotView()), wanChart);
        QCOMPARE(first->lanPlotView()->interface(), apbs->lanInterface());
        feed(*apbs->lanInterface(), { { 40, 20 }, { 30, 10 } });
        QCOMPARE(
            first->lanInSpeedTextField()->palette().color(QPalette::WindowText), QColor(Qt::white));
        widgettest::saveScreenshot(detail, QStringLiteral("basestation-detail-%1.png").arg(syAP));

        // Every display makes a new view; the old one is gone with its charts.
        detail.updateDisplay();
        QVERIFY(!first);
        QVERIFY(detail.typeViewController());
        QCOMPARE(detail.typeViewController()->lanPlotView()->interface(), apbs->lanInterface());
        QCOMPARE(
            detail.displayModeTabView()->widget(0)->findChildren<APWTypeViewController *>().size(),
            1);
    }

    void renameShowsAfterConfirmation()
    {
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:07", -55, -92) });
        clients.show();
        QVERIFY(clients.editNameIconOfRow(0));
        auto *editor = EditNameAndIconManager::sharedManager()->editViewContentViewController();
        editor->nameTextField()->setText(QStringLiteral("Hall <b>tablet</b>"));
        QSignalSpy changed(clients.wifiClientsModel(), &QAbstractItemModel::dataChanged);
        QTest::mouseClick(editor->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(clients.wifiClientsModel()->index(0, 0).data().toString(),
            QStringLiteral("Hall <b>tablet</b>"));
        EditNameAndIconManager::sharedManager()->closePopover();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The clients' row menu stays up while the station is polled: a client joining in front
    // of the one clicked happens under it. "Edit Name and Icon…" edits the client the menu was
    // opened on, not the one now in its row.
    void clientMenuActsOnTheClientClicked()
    {
        const QString clickedMac = QStringLiteral("00:1b:63:00:00:0b");
        APWClientsController clients(nullptr, m_defaults.get());
        clients.setApbsRepresentation(m_rep.get());
        m_rep->wifiStatus()->addNewClients(
            { polled("00:1b:63:00:00:05", -55, -92), polled(clickedMac, -60, -92) });
        clients.resize(640, 480);
        clients.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clients));
        APWClientsTableModel *model = clients.wifiClientsModel();
        QTableView *table = clients.wifiClientsTable();
        QCOMPARE(model->clientAt(1)->macAddress(), clickedMac);
        const QPoint at = table->visualRect(model->index(1, APWClientsTableModel::Name)).center();

        auto *editor = EditNameAndIconManager::sharedManager();
        bool chosen = false;
        QTimer chooser; // the item is chosen once the menu is up, after the next poll
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            chooser.stop();
            m_rep->wifiStatus()->addNewClients({ polled("00:1b:63:00:00:01", -50, -92),
                polled("00:1b:63:00:00:05", -55, -92), polled(clickedMac, -60, -92) });
            // Chosen as the user does, so the menu answers with the item.
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
            chosen = true;
        });
        chooser.start(10);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &request);
        QTRY_VERIFY(chosen);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(model->clientAt(1)->macAddress() != clickedMac);
        const auto *edited
            = std::get_if<std::shared_ptr<APBSClient>>(&editor->currentObjectBeeingEdited());
        QVERIFY(edited && *edited);
        QCOMPARE((*edited)->macAddress(), clickedMac);
        editor->closePopover();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each of the three popovers: shown twice, the same popover; closed, the next is new.
    void popoverIsReusedWhileShown_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("details") << 0;
        QTest::newRow("interfaces") << 1;
        QTest::newRow("port mappings") << 2;
    }
    void popoverIsReusedWhileShown()
    {
        QFETCH(int, which);
        auto device = makeDevice("syAP=114");
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.show();
        QPushButton *button = QList<QPushButton *> { pane.deviceDetailsButton(),
            pane.interfaceOverviewButton(), pane.portMappingsButton() }[which];
        APWDetailPopoverController *controller
            = QList<APWDetailPopoverController *> { pane.miscController(),
                  pane.interfacesController(), pane.portMappingsController() }[which];
        button->click();
        QPointer<Popover> first = controller->popover();
        QVERIFY(first && first->isShown());
        QCOMPARE(controller->apwDevice(), device.get());
        button->click();
        QCOMPARE(controller->popover(), first.data());
        first->hide();
        QVERIFY(!controller->popover());
        QTRY_VERIFY(!first);
        button->click();
        QVERIFY(controller->popover() && controller->popover()->isShown());
        controller->popover()->hide();
    }

    void detailsShowUnknownUntilTheToolReports()
    {
        auto device = makeDevice("syAP=114");
        device->setIPAddresses({ "198.51.100.1", "10.0.1.1" }, { "fe80::215:6dff:fe00:1" });
        QWidget anchor;
        anchor.show();
        ZedAdedIzuvuMiscController details;
        details.setApwDevice(device.get());
        details.showDetailsPopoverWithPositioningView(&anchor);
        QCOMPARE(
            details.internalV4IPList()->dataValues(), (QStringList { "198.51.100.1", "10.0.1.1" }));
        QCOMPARE(details.externalV4IPList()->dataValues(), QStringList { "Unknown" });
        QCOMPARE(details.v6IPList()->dataValues(), QStringList { "fe80::215:6dff:fe00:1" });
        QVERIFY(details.dnsServersList()->dataValues().isEmpty());
        QCOMPARE(details.backsideImageName(), QStringLiteral("apwAirportExtremeBacksideSmall"));
        QCOMPARE(details.iconImageName(), QStringLiteral("com.apple.airport-extreme"));
        QVERIFY(!details.backsideImageView()->pixmap().isNull());

        // The tool's report reaches the popover while it is shown.
        APBSNatUtilResults results;
        APBSNetworkInterfaceStatus wan;
        wan.ipAddress = QStringLiteral("203.0.113.1");
        wan.dnsServer = QStringList { "198.51.100.53", "198.51.100.54" };
        results.wan = wan;
        APBSRepresentation *apbs = device->deviceRepresentation();
        apbs->apbsNatUtilInterfaceDidGetResults(apbs->natUtilInterface(), results);
        QCOMPARE(details.externalV4IPList()->dataValues(), QStringList { "203.0.113.1" });
        QCOMPARE(details.dnsServersList()->dataValues(),
            (QStringList { "198.51.100.53", "198.51.100.54" }));
        widgettest::saveScreenshot(
            *details.popover(), QStringLiteral("basestation-popover-details.png"));
        details.popover()->hide();
    }

    // The stand-in port-mapping tool, run from the debug window: its mappings fill the
    // popover and the window, its WAN and LAN status the window's rows; texts stay plain.
    void toolResultsFillPopoverAndDebugWindow()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", qgetenv("TARVIK_SOURCE_DIR") + "/scripts/lab/fixtures/natutil:" + path);
        auto device = makeDevice("syAP=114");
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.show();
        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QCOMPARE(window->apwDevice(), device.get());
        QVERIFY(window->statusRows().isEmpty());
        QSignalSpy reported(
            device->deviceRepresentation(), &APBSRepresentation::natUtilResultsChanged);
        window->refreshNatUtilButton()->click();
        QVERIFY(reported.wait(20000));
        qputenv("PATH", path);

        const QList<QStringList> status = window->statusRows();
        QVERIFY(status.contains(QStringList { "WAN", "IP Address", "203.0.113.1" }));
        QVERIFY(status.contains(QStringList { "WAN", "DNS Servers", "198.51.100.1" }));
        QVERIFY(status.contains(QStringList { "LAN", "Netmask", "255.255.255.0" }));
        QVERIFY(status.contains(QStringList { "LAN", "DHCP Configurable", "Yes" }));
        QVERIFY(!status.contains(QStringList { "WAN", "DHCP Configurable", "No" }));
        QVERIFY(status.contains(QStringList { "USB", "Flags", "5" }));
        QCOMPARE(window->statusTable()->rowCount(), status.size());
        QCOMPARE(window->portMappingsTable()->rowCount(), 2);
        widgettest::saveScreenshot(*window, QStringLiteral("basestation-debug-tool.png"));

        pane.portMappingsButton()->click();
        APWPortMappingsViewController *mappings = pane.portMappingsController();
        QCOMPARE(mappings->tableView()->rowCount(), 2);
        QCOMPARE(mappings->tableView()->item(0, 1)->text(), QStringLiteral("web"));
        QCOMPARE(mappings->tableView()->item(0, 2)->text(), QStringLiteral("198.51.100.24"));
        QCOMPARE(mappings->tableView()->item(1, 7)->text(), QStringLiteral("No"));
        widgettest::saveScreenshot(
            *mappings->popover(), QStringLiteral("basestation-popover-portmappings.png"));
        mappings->popover()->hide();

        // Markup from the tool stays text.
        APBSNatUtilResults results;
        APBSStaticPortForwarding mapping;
        mapping.description = QStringLiteral("<b>web</b>");
        results.portForwardings = { mapping };
        APBSRepresentation *apbs = device->deviceRepresentation();
        apbs->apbsNatUtilInterfaceDidGetResults(apbs->natUtilInterface(), results);
        pane.portMappingsButton()->click();
        QCOMPARE(mappings->tableView()->item(0, 0)->text(), QStringLiteral("<b>web</b>"));
        mappings->popover()->hide();
        window->setApwDevice(nullptr);
    }

    // Without the tool the popover and the window say why nothing came, as plain text; the
    // popover also says where the tool is run before it ran.
    void aMissingToolIsTold()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        auto device = makeDevice("syAP=114");
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.show();
        pane.portMappingsButton()->click();
        APWPortMappingsViewController *mappings = pane.portMappingsController();
        QVERIFY(mappings->messageLabel()->isVisibleTo(mappings->popover()));
        QVERIFY(mappings->messageLabel()->text().contains("debug window"));
        mappings->popover()->hide();

        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        qputenv("PATH", QFile::encodeName(empty.path()));
        window->refreshNatUtilButton()->click();
        APBSNatUtilInterface *tool = device->deviceRepresentation()->natUtilInterface();
        QTRY_VERIFY_WITH_TIMEOUT(!tool->updateInProgress(), 20000);
        qputenv("PATH", path);
        const QString told = QStringLiteral("The port-mapping tool could not be started.");
        QCOMPARE(window->toolMessageLabel()->text(), told);
        QCOMPARE(window->toolMessageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(window->refreshNatUtilButton()->isEnabled());
        pane.portMappingsButton()->click();
        QCOMPARE(mappings->messageLabel()->text(), told);
        QCOMPARE(mappings->messageLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(mappings->tableView()->rowCount(), 0);
        widgettest::saveScreenshot(*window, QStringLiteral("basestation-debug-tool-missing.png"));
        mappings->popover()->hide();
        window->setApwDevice(nullptr);
    }

    // The interface rows give the bytes counted since the monitoring began in and out with
    // their unit, as the throughput legend does; an interface without speeds shows none.
    void interfaceRowsShowTheBytesWithUnits()
    {
        auto device = makeDevice("syAP=114");
        APBSRepresentation *apbs = device->deviceRepresentation();
        apbs->updateInterfaceMappingTable();
        apbs->setRawValue("raw_InterfaceInfo",
            values({ "100", "2", "mgi1", "6", "", "1", "1000000", "3000000" }));
        apbs->setRawValue(
            "raw_InterfaceInfo", values({ "100", "6", "bridge0", "209", "", "1", "5000", "5000" }));
        // One second later: 2 MiB more in, 1 MiB more out.
        apbs->setRawValue(
            "raw_ThroughputForInterface", values({ "mgi1", "200", "3097152", "4048576" }));
        apbs->wanInterface()->calculateSpeedSnapshot();
        QWidget anchor;
        anchor.show();
        APWInterfacesViewController interfaces;
        interfaces.setApwDevice(device.get());
        interfaces.showDetailsPopoverWithPositioningView(&anchor);
        QCOMPARE(APWInterfacesViewController::columnTitles().mid(5),
            (QStringList { "Data In", "Data Out" }));
        const QList<QStringList> rows = interfaces.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(1), QStringLiteral("mgi1"));
        QCOMPARE(rows.at(0).mid(5), (QStringList { "2.00 MB", "1024 KB" }));
        QCOMPARE(rows.at(1).value(1), QStringLiteral("bridge0"));
        QCOMPARE(rows.at(1).mid(5), (QStringList { "", "" }));
        QCOMPARE(interfaces.interfacesTableView()->item(0, 6)->text(), QStringLiteral("1024 KB"));
        interfaces.popover()->hide();
    }

    void debugButtonTwiceLeavesDebugModeOff()
    {
        ManualClock clock;
        auto device = offlineStation(QStringLiteral("Station"), &clock);
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        pane.debugInfoButton()->click();
        QCOMPARE(APWDebugWindow::sharedAPWDebuggerWindow(), window);
        QVERIFY(window->isVisible());
        APBSRepresentation *apbs = device->deviceRepresentation();
        QVERIFY(!apbs->debugMode());
        window->refreshInfoButton()->click();
        QVERIFY(apbs->debugMode());
        window->refreshInfoButton()->click();
        QVERIFY(!apbs->debugMode());
        device->stopInfoGathering();
        window->setApwDevice(nullptr);
    }

    // Stopping the debug polling leaves no rates standing in the window; the rows stay.
    void debugTableEmptiesWhenTheDebugPollingStops()
    {
        ManualClock clock;
        auto device = offlineStation(QStringLiteral("Station"), &clock);
        device->startInfoGathering();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        window->setApwDevice(device.get());
        QPushButton *button = window->refreshInfoButton();
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        APBSRepresentation *apbs = device->deviceRepresentation();
        apbs->setRawValue("raw_InterfaceDebugInfo", debugInfo("mgi0"));
        apbs->setRawValue("raw_InterfaceDebugInfo",
            values({ "1", "200", "mgi0", "6", "", "1", "1", "0", "204800", "102400" }));
        apbs->interfaceDebugInfo().constFirst()->calculateSpeedSnapshot();
        // The first row's name, In and Out as the table shows them.
        const auto shown = [window] {
            QTableWidget *table = window->debugInfoTable();
            QStringList cells;
            for (int column : { 1, 7, 8 }) {
                const QTableWidgetItem *item = table->item(0, column);
                cells << (item ? item->text() : QStringLiteral("(none)"));
            }
            return cells;
        };
        QTRY_VERIFY(!shown().value(1).isEmpty() && shown().value(1) != "(none)");

        button->click();
        QCOMPARE(button->text(), QStringLiteral("Start Debug Polling"));
        QTRY_COMPARE(shown(), (QStringList { "mgi0", "", "" }));
        QCOMPARE(window->debugInfoTable()->rowCount(), 1);
        device->stopInfoGathering();
        window->setApwDevice(nullptr);
    }

    // The window follows the monitoring of the station it holds: a stopped station is offered
    // no debug polling and the window says it is not monitored; monitored again, it is polled
    // as before, also when a device made anew for the station polls it.
    void debugWindowFollowsTheMonitoring()
    {
        ManualClock clock;
        auto device = offlineStation(QStringLiteral("Station A"), &clock);
        ZedAdedIzuvuDetailController pane;
        pane.setApwDevice(device.get());
        pane.show();
        device->startInfoGathering();
        QVERIFY(device->isMonitoring());
        pane.debugInfoButton()->click();
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        QPushButton *button = window->refreshInfoButton();
        QLabel *told = window->monitoringLabel();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Start Debug Polling"));
        QVERIFY(!told->isVisibleTo(window));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QPointer<APBSRepresentation> apbs = device->deviceRepresentation();
        apbs->setRawValue("raw_InterfaceDebugInfo", debugInfo("mgi0"));
        QTRY_COMPARE(window->debugInfoTable()->rowCount(), 1);

        // Another station selected: this one stops, and nothing polls it, whatever the debug
        // flag kept for its next monitoring.
        device->stopInfoGathering();
        QVERIFY(apbs->debugMode());
        QCOMPARE(button->text(), QStringLiteral("Start Debug Polling"));
        QVERIFY(!button->isEnabled());
        QVERIFY(told->isVisibleTo(window));
        QVERIFY(told->text().contains("not being monitored"));
        QCOMPARE(told->textFormat(), Qt::PlainText);
        QTRY_COMPARE(window->debugInfoTable()->rowCount(), 0);

        // Selected again: polled again, with the debug polling it had.
        device->startInfoGathering();
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QVERIFY(button->isEnabled());
        QVERIFY(!told->isVisibleTo(window));
        apbs->setRawValue("raw_InterfaceDebugInfo", debugInfo("mgi0"));
        QTRY_COMPARE(window->debugInfoTable()->rowCount(), 1);

        // The mode is left while it is monitored: its row goes, the window keeps the stopped
        // model and says so.
        pane.setApwDevice(nullptr);
        device.reset();
        QVERIFY(apbs);
        QCOMPARE(window->apbsRepresentation(), apbs.data());
        QVERIFY(!apbs->isMonitoring());
        QCOMPARE(button->text(), QStringLiteral("Start Debug Polling"));
        QVERIFY(!button->isEnabled());
        QVERIFY(told->isVisibleTo(window));
        QTRY_COMPARE(window->debugInfoTable()->rowCount(), 0);
        widgettest::saveScreenshot(*window, QStringLiteral("basestation-debug-not-monitored.png"));

        // Another station polled meanwhile is not this one.
        auto other = offlineStation(QStringLiteral("Station B"), &clock);
        other->startInfoGathering();
        QCOMPARE(window->apbsRepresentation(), apbs.data());
        QVERIFY(told->isVisibleTo(window));
        other->stopInfoGathering();

        // Back in the mode, the station has a new row, and a new device polls it: the window
        // goes on with that one at once, with the debug polling it had.
        auto again = offlineStation(QStringLiteral("Station A"), &clock);
        pane.setApwDevice(again.get());
        again->startInfoGathering();
        QVERIFY(!apbs);
        QCOMPARE(window->apwDevice(), again.get());
        QCOMPARE(window->apbsRepresentation(), again->deviceRepresentation());
        QVERIFY(again->deviceRepresentation()->debugMode());
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        QVERIFY(button->isEnabled());
        QVERIFY(!told->isVisibleTo(window));
        again->deviceRepresentation()->setRawValue("raw_InterfaceDebugInfo", debugInfo("mgi1"));
        QTRY_COMPARE(window->debugInfoTable()->rowCount(), 1);
        QCOMPARE(window->debugInfoTable()->item(0, 1)->text(), QStringLiteral("mgi1"));
        // Debug pressed for it changes nothing.
        pane.debugInfoButton()->click();
        QCOMPARE(window->apbsRepresentation(), again->deviceRepresentation());
        QCOMPARE(button->text(), QStringLiteral("Stop Debug Polling"));
        again->stopInfoGathering();
        window->setApwDevice(nullptr);
    }

    // The window keeps the model of its station past the station's row.
    void debugWindowKeepsTheModelOfARemovedStation()
    {
        auto device = makeDevice("syAP=114");
        APWDebugWindow *window = APWDebugWindow::sharedAPWDebuggerWindow();
        window->setApwDevice(device.get());
        QPointer<APBSRepresentation> apbs = device->deviceRepresentation();
        device.reset();
        QVERIFY(apbs);
        QCOMPARE(window->apbsRepresentation(), apbs.data());
        QVERIFY(!window->apwDevice());
        // Never monitored: no debug polling is offered. The action still answers, and asks
        // nobody for an address.
        QVERIFY(!window->refreshInfoButton()->isEnabled());
        window->refreshInfoButtonPressed();
        QVERIFY(apbs->debugMode());
        QVERIFY(!apbs->start());
        window->setApwDevice(nullptr);
        QVERIFY(!apbs);
    }

    void badgeOverTheApplicationIcon_data()
    {
        QTest::addColumn<double>("download");
        QTest::addColumn<double>("upload");
        QTest::addColumn<QStringList>("images"); // bottom first
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("idle") << 0.0 << 0.0 << QStringList() << QStringList();
        QTest::newRow("below 0.1") << 0.09 << 0.05 << QStringList() << QStringList();
        QTest::newRow("download") << 1234.4 << 0.0 << QStringList { "DownloadBadge" }
                                  << QStringList { "1234" };
        QTest::newRow("upload") << 0.0 << 56.6 << QStringList { "UploadBadge" }
                                << QStringList { "57" };
        QTest::newRow("both") << 88000.0 << 0.1 << QStringList { "UploadBadge", "DownloadBadge" }
                              << QStringList { "0", "88000" };
    }
    void badgeOverTheApplicationIcon()
    {
        QFETCH(double, download);
        QFETCH(double, upload);
        QFETCH(QStringList, images);
        QFETCH(QStringList, texts);
        QImage appImage(64, 64, QImage::Format_ARGB32);
        appImage.fill(QColor(40, 90, 160));
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(appImage)));
        QSystemTrayIcon tile(QApplication::windowIcon());
        const qint64 appIconKey = tile.icon().cacheKey();
        Badger badger(&tile);
        // Made, it leaves the tile alone.
        QCOMPARE(tile.icon().cacheKey(), appIconKey);
        const QImage iconOnly = badger.badgeView()->renderedImage();

        badger.updateBadgeWithDownloadUpload(download, upload);
        const QList<BadgeView::Badge> badges = badger.badgeView()->badges();
        QStringList shownImages;
        QStringList shownTexts;
        for (const BadgeView::Badge &b : badges) {
            shownImages << b.imageName;
            shownTexts << b.text;
            QVERIFY(b.fontPointSize < BadgeView::kStartFontPointSize);
            QVERIFY(QFontMetricsF(badgeFont(b.fontPointSize)).horizontalAdvance(b.text)
                <= b.imageRect.width());
            QVERIFY(QRectF(badger.badgeView()->rect()).contains(b.imageRect));
        }
        QCOMPARE(shownImages, images);
        QCOMPARE(shownTexts, texts);
        if (badges.size() == 2)
            QCOMPARE(badges[1].imageRect.bottom() + 2, badges[0].imageRect.top());
        // Rates that change redraw the tile; the picture is the icon alone without badges.
        QCOMPARE(tile.icon().cacheKey() != appIconKey, download != 0 || upload != 0);
        QCOMPARE(badger.badgeView()->renderedImage() == iconOnly, images.isEmpty());
        if (images.size() == 2) {
            widgettest::saveImage(badger.badgeView()->renderedImage(4), "basestation-badge.png");
            badger.setQuitting();
            QCOMPARE(badger.badgeView()->badges().size(), 1);
            QCOMPARE(badger.badgeView()->badges()[0].imageName, QStringLiteral("QuitBadge"));
            QCOMPARE(badger.badgeView()->badges()[0].imageRect.center().y(), 20.0);
        }
        QApplication::setWindowIcon(QIcon());
    }

    void badgeTextShrinksUntilItFits()
    {
        const QSizeF badge(40, 16);
        const int digit = BadgeView::fittingFontPointSize("8", badge);
        const int many = BadgeView::fittingFontPointSize("888888", badge);
        QVERIFY(many < digit);
        QVERIFY(QFontMetricsF(badgeFont(many)).horizontalAdvance("888888") <= badge.width());
        QVERIFY(QFontMetricsF(badgeFont(many + 1)).horizontalAdvance("888888") > badge.width() - 4
            || QFontMetricsF(badgeFont(many + 1)).height() > badge.height());
        QCOMPARE(BadgeView::fittingFontPointSize("8", QSizeF(400, 160)), 26);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<APBSRepresentation> m_rep;
    std::unique_ptr<platform::UserDefaults> m_defaults;
};

TARVIK_ISOLATED_TEST_MAIN(TestBaseStationViews)
#include "TestBaseStationViews.moc"
