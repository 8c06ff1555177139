/*
 * Shows the Wi-Fi clients of a base station in a table with a signal plot below it.
 * APWClientsTableModel keeps a list of clients taken from an APBSWiFiStatus and refreshes it when
 * the status reports a change. A family of cell delegates paints each column from the client
 * dictionary the model gives under ClientDictionaryRole. APWClientsController wires the table,
 * model, plot and two switches stored in user defaults. It refits the column widths whenever the
 * rows or the pane width change, passes the selected client to the plot, and offers a context menu
 * to edit a client's name and icon.
 */
#include "ui/basestation/APWClientsController.h"

#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/env/ZQIconInterface.h"
#include "platform/UserDefaults.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/basestation/APWPlotViews.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/widgets/APWGraphBox.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>
#include <tuple>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

// ---- model ----

APWClientsTableModel::APWClientsTableModel(QObject *parent)
    : RowKeepingModel(parent)
{ }

// The old connection is dropped first, so a status that is no longer shown cannot reload the rows.
// A null status leaves the model empty and unconnected. A full reset is used because the rows of
// another status have nothing to do with the current ones.
void APWClientsTableModel::setWiFiStatus(APBSWiFiStatus *status)
{
    QObject::disconnect(m_observation);
    m_status = status;
    if (status) {
        m_observation = connect(
            status, &APBSWiFiStatus::connectedClientsChanged, this, &APWClientsTableModel::reload);
    }
    beginResetModel();
    m_clients = status ? status->sortedConnectedClients() : QList<APBSClientRef>();
    endResetModel();
}

void APWClientsTableModel::reload()
{
    // The new list is read from the status on every call. Without a status it is empty, so every
    // row goes.
    updateRows(m_clients, m_status ? m_status->sortedConnectedClients() : QList<APBSClientRef>());
    // Those that stayed have new figures.
    if (!m_clients.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, Count - 1));
}

// The model is a flat table: any valid parent has no children, so views never look for a tree.
int APWClientsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_clients.size());
}

int APWClientsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count;
}

// Role checks run before the column switch. The dictionary and the S/N image are given for any
// column, and tool tips only for the name and address. Other roles get an empty variant. The
// colour and S/N columns give nothing for display; their cells draw from the dictionary and the
// image role instead.
QVariant APWClientsTableModel::data(const QModelIndex &index, int role) const
{
    const APBSClientRef client = clientAt(index.row());
    if (!client)
        return {};
    if (role == ClientDictionaryRole)
        return client->apbsWiFiClientDictionary();
    if (role == SignalToNoiseImageRole)
        return client->snRatioQualityImage();
    // A long name, and an address in a narrow pane, are cut in their columns; the tip gives
    // them whole, as plain text (a tip would take a name that starts with a tag for markup).
    if (role == Qt::ToolTipRole && index.column() == Name)
        return Qt::convertFromPlainText(model::escapedForDisplay(client->name()));
    if (role == Qt::ToolTipRole && index.column() == IPAddress)
        return Qt::convertFromPlainText(client->ipAddress());
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Name:
        return model::escapedForDisplay(client->name());
    case IPAddress:
        return client->ipAddress();
    case Mode:
        return client->supportedOpMode();
    case Signal:
        // Signal and noise are optional. A client without a reading shows an empty cell rather
        // than 0.
        return client->signalStrength() ? QVariant(*client->signalStrength()) : QVariant();
    case Rate:
        return client->wifiRate();
    case Noise:
        return client->signalNoise() ? QVariant(*client->signalNoise()) : QVariant();
    default:
        return {};
    }
}

QVariant APWClientsTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Only the column titles are given; the vertical header is hidden by the controller.
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Name");
    case IPAddress:
        return tr("IP Address");
    case Mode:
        return tr("Mode");
    case Signal:
        return tr("Signal");
    case Rate:
        return tr("Rate");
    case Noise:
        return tr("Noise");
    case ChartColor:
        return tr("Color");
    case SignalToNoise:
        return tr("S/N");
    default:
        return {};
    }
}

// ---- cells ----

namespace {

// A neutral grey at one third brightness, used for secondary text before textColor adjusts it to
// the ground.
const QColor kDarkGrey = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
constexpr int kMinimumCellSide = 40;
// The narrowest a short column is drawn: a three-digit number or a light, with its margins.
constexpr int kLeastCellWidth = 28;

// Works on a copy, so the option's font is never changed for other cells.
QFont pixelFont(const QFont &base, int pixels, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QSize imageSize(const QString &name)
{
    const QList<QSize> sizes = ZQIconInterface::icnsImageForImageName(name).availableSizes();
    // An image name with no available sizes is measured as 16 by 16.
    return sizes.isEmpty() ? QSize(16, 16) : sizes.first();
}
// The cells' font sizes are in pixels: in points they would come out a third larger on a
// 96-dpi screen and overflow the rows.

void drawImageCentred(QPainter *painter, const QRect &cell, const QString &name)
{
    // The size is bounded to the cell, so an image never spills over it. For a 28 by 40 cell at
    // 0,0, QRect::center is 13,19, and a 16 by 16 image lands at 5,11.
    const QIcon icon = ZQIconInterface::icnsImageForImageName(name);
    const QSize size = imageSize(name).boundedTo(cell.size());
    const QRect target(cell.center() - QPoint(size.width() / 2, size.height() / 2), size);
    icon.paint(painter, target);
}

} // namespace

QVariantMap ZedAdedIzuvuWifiClientCell::dictionary(const QModelIndex &index)
{
    // The map is empty when the row has no client, because the model then returns an invalid
    // variant. Every lookup below then yields an invalid value.
    return index.data(APWClientsTableModel::ClientDictionaryRole).toMap();
}

bool ZedAdedIzuvuWifiClientCell::highlighted(const QStyleOptionViewItem &option)
{
    return option.state & QStyle::State_Selected;
}

QColor ZedAdedIzuvuWifiClientCell::textColor(
    const QStyleOptionViewItem &option, const QColor &unselected)
{
    // On the selection the texts take its text colour, as in every other list: black and
    // grey would hardly read on the highlight. Elsewhere they keep their greys, moved away from
    // a dark list ground until they read.
    return highlighted(option)
        ? option.palette.color(QPalette::HighlightedText)
        : ui::apartFrom(option.palette.color(QPalette::Base), unselected, ui::kTextContrast);
}

// The row background alone (the mode cell) needs no width of its own.
QSize ZedAdedIzuvuWifiClientCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kMinimumCellSide, kMinimumCellSide);
}

int ZedAdedIzuvuWifiClientCell::engravedTextWidth(const QString &text, const QFont &font)
{
    // drawEngravedText keeps 5 points free on either side.
    return QFontMetrics(font).horizontalAdvance(text) + 10 + 1;
}

QSize ZedAdedIzuvuWifiClientCell::engravedTextCellSize(const QString &text, const QFont &font)
{
    // A single digit 8 pixels wide needs 19, so it is raised to 28. The height is always the
    // 40-pixel minimum.
    return QSize(std::max(kLeastCellWidth, engravedTextWidth(text, font)), kMinimumCellSide);
}

void ZedAdedIzuvuWifiClientCell::drawBackground(
    QPainter *painter, const QStyleOptionViewItem &option)
{
    // Painter state is saved and restored around the drawing, so callers paint their contents on a
    // clean painter afterwards.
    const QRectF r = option.rect;
    painter->save();
    // The rows lie on the palette's list ground (white in a light theme): a fixed white table
    // glared in a dark window.
    const QColor fill = highlighted(option) ? option.palette.color(QPalette::Highlight)
                                            : option.palette.color(QPalette::Base);
    painter->fillRect(r, fill);
    // A faint dark gradient, from 5 percent alpha at the top to 3 percent at the bottom, gives the
    // row some depth over the flat fill.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.05f));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.03f));
    painter->fillRect(r, shade);
    painter->setPen(QPen(fill.lighter(115), 0.5)); // a lighter line: white on a light ground
    // The half-pixel offsets keep the 0.5-wide lines inside the row instead of straddling its edge
    // into the next one.
    painter->drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
    painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.2f), 0.5));
    painter->drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    painter->drawLine(QPointF(r.right(), r.top()), QPointF(r.right(), r.bottom()));
    painter->restore();
}

void ZedAdedIzuvuWifiClientCell::drawEngravedText(QPainter *painter,
    const QStyleOptionViewItem &option, const QString &text, const QFont &font, int height)
{
    const QRect r = option.rect;
    // The text box starts 5 in and 12 down and is 10 narrower than the cell, matching the margins
    // that engravedTextWidth adds. Its height is the caller's: 20 for single-line figures, 40 for
    // the quality numbers.
    const QRect box(r.x() + 5, r.y() + 12, r.width() - 10, height);
    painter->save();
    painter->setFont(font);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    // On the selection the lighter copy is left out, as it would show as a second outline against
    // the highlight.
    if (!highlighted(option)) {
        // The engraving: a lighter copy below, white on a light ground.
        painter->setPen(option.palette.color(QPalette::Base).lighter(115));
        painter->drawText(box.translated(0, 1), Qt::AlignLeft | Qt::AlignTop, shown);
    }
    painter->setPen(textColor(option, kDarkGrey));
    painter->drawText(box, Qt::AlignLeft | Qt::AlignTop, shown);
    painter->restore();
}

void ZedAdedIzuvuWifiClientCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Draws nothing but the row background.
    drawBackground(painter, option);
}

void ZedAdedIzuvuWifiClientNameIconCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    const QVariantMap d = dictionary(index);
    const QRect r = option.rect;
    painter->save();
    QFont big = option.font;
    big.setPixelSize(16);
    QFont small = option.font;
    small.setPixelSize(12);
    // The text column begins 50 in, beside the icon, and keeps 5 free on the right. A 200-wide
    // cell leaves 145 for text, and a cell under 55 leaves 0.
    const int textWidth = std::max(0, r.width() - 55);
    painter->setFont(big);
    painter->setPen(textColor(option, QColor::fromRgbF(0.1f, 0.1f, 0.1f)));
    painter->drawText(QRect(r.x() + 50, r.y() + 5, textWidth, 20), Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(big).elidedText(d.value("name").toString(), Qt::ElideRight, textWidth));
    painter->setFont(small);
    painter->setPen(textColor(option, kDarkGrey));
    painter->drawText(QRect(r.x() + 50, r.y() + 20, textWidth, 20), Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(small).elidedText(d.value("vendor").toString(), Qt::ElideRight, textWidth));
    // The icon is 38 points square, at 5,1 inside the 40-high row.
    ZQIconInterface::icnsImageForImageName(d.value("iconName").toString())
        .paint(painter, QRect(r.x() + 5, r.y() + 1, 38, 38));
    painter->restore();
}

QSize ZedAdedIzuvuWifiClientNameIconCell::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The texts start 50 points in, beside the icon, and keep 5 free at the right.
    const QVariantMap d = dictionary(index);
    // The wider of the two lines decides the width. Fonts of 16 and 12 pixels are used, as in
    // paint, so the measure matches what is drawn.
    const int text = std::max(
        QFontMetrics(pixelFont(option.font, 16)).horizontalAdvance(d.value("name").toString()),
        QFontMetrics(pixelFont(option.font, 12)).horizontalAdvance(d.value("vendor").toString()));
    return QSize(55 + text + 1, kMinimumCellSide);
}

QSize ZedAdedIzuvuWifiClientIPCell::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Measured with the same 13-pixel font that paint uses, so a column sized from this hint shows
    // the address unelided.
    return engravedTextCellSize(
        dictionary(index).value("ipAddress").toString(), pixelFont(option.font, 13));
}

QSize ZedAdedIzuvuWifiClientRateCell::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return engravedTextCellSize(
        dictionary(index).value("wifiRate").toString(), pixelFont(option.font, 13));
}

QSize ZedAdedIzuvuWifiClientQualityCell::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap d = dictionary(index);
    // The width follows the current mode: the light image plus 4 pixels of margin, or the bold
    // number as drawEngravedText paints it. Switching modes therefore changes the hint, and
    // applyTrafficLightSettings refits the columns.
    const int width = m_trafficLightMode
        ? imageSize(imageNameFor(d)).width() + 4
        : engravedTextWidth(textFor(d), pixelFont(option.font, 13, true));
    return QSize(std::max(kLeastCellWidth, width), kMinimumCellSide);
}

QSize ZedAdedIzuvuWifiClientSignalToNoiseCell::sizeHint(
    const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QString image = index.data(APWClientsTableModel::SignalToNoiseImageRole).toString();
    return QSize(std::max(kLeastCellWidth, imageSize(image).width() + 4), kMinimumCellSide);
}

QSize ZedAdedIzuvuWifiClientChartColorCell::sizeHint(
    const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The swatch is a square of the row's height.
    return QSize(kMinimumCellSide + 2, kMinimumCellSide);
}

void ZedAdedIzuvuWifiClientIPCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    QFont f = option.font;
    f.setPixelSize(13);
    drawEngravedText(painter, option, dictionary(index).value("ipAddress").toString(), f, 20);
}

void ZedAdedIzuvuWifiClientRateCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    QFont f = option.font;
    f.setPixelSize(13);
    drawEngravedText(painter, option, dictionary(index).value("wifiRate").toString(), f, 20);
}

QString ZedAdedIzuvuWifiClientQualityCell::imageNameFor(const QVariantMap &d) const
{
    // A missing value draws nothing in either mode. This helper yields a name only in light mode,
    // and textFor only in number mode, so exactly one of them is ever non-empty.
    const QVariant v = d.value(key());
    if (!m_trafficLightMode || !v.isValid())
        return QString();
    return imageNameForValue(v.toInt());
}

QString ZedAdedIzuvuWifiClientQualityCell::textFor(const QVariantMap &d) const
{
    const QVariant v = d.value(key());
    if (m_trafficLightMode || !v.isValid())
        return QString();
    // The value is shown as a whole number, so a fractional reading would lose its fraction here.
    return QString::number(v.toLongLong());
}

void ZedAdedIzuvuWifiClientQualityCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    const QVariantMap d = dictionary(index);
    // In light mode a cell whose value is missing, or maps to no image name, shows only the
    // background.
    if (m_trafficLightMode) {
        const QString image = imageNameFor(d);
        if (!image.isEmpty())
            drawImageCentred(painter, option.rect, image);
        return;
    }
    QFont f = option.font;
    f.setPixelSize(13);
    f.setBold(true);
    // The 40-high box covers the whole row, unlike the 20 used for the address and rate.
    drawEngravedText(painter, option, textFor(d), f, 40);
}

QString ZedAdedIzuvuWifiClientSignalCell::imageNameForValue(int value) const
{
    // A raw reading goes first to a quality level and then to that level's image name.
    return APBSClient::signalQualityImageNameForSignalStrength(APBSClient::signalQuality(value));
}

QString ZedAdedIzuvuWifiClientNoiseCell::imageNameForValue(int value) const
{
    return APBSClient::noiseQualityImageNameForSignalStrength(APBSClient::noiseQuality(value));
}

void ZedAdedIzuvuWifiClientSignalToNoiseCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    // The image name comes from the model's own role rather than the dictionary. An empty name
    // leaves only the background.
    const QString image = index.data(APWClientsTableModel::SignalToNoiseImageRole).toString();
    if (!image.isEmpty())
        drawImageCentred(painter, option.rect, image);
}

void ZedAdedIzuvuWifiClientChartColorCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    drawBackground(painter, option);
    const QColor colour = dictionary(index).value("chartColor").value<QColor>();
    if (!colour.isValid())
        return;
    const QRect r = option.rect;
    // For a 42 by 40 cell the side is 36. The max keeps the side at least 1 in a cell narrower
    // than 5.
    const int side = std::max(1, std::min(r.width(), r.height()) - 4);
    const QRect swatch(0, 0, side, side);
    // The colour shows through the mask's shape, then the cover lies over it.
    QImage colourLayer(
        swatch.size() * painter->device()->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    colourLayer.setDevicePixelRatio(painter->device()->devicePixelRatio());
    colourLayer.fill(Qt::transparent);
    {
        QPainter mask(&colourLayer);
        mask.setOpacity(0.9);
        ZQIconInterface::icnsImageForImageName(QStringLiteral("apwChartColorCellColorCoverMask"))
            .paint(&mask, swatch);
        mask.setOpacity(1.0);
        // SourceIn keeps the colour only where the mask left alpha, so the swatch takes the mask's
        // shape at 90 percent opacity.
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.fillRect(swatch, colour);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawImage(QPoint(r.x() + 2, r.y() + 2), colourLayer);
    painter->setOpacity(0.8);
    ZQIconInterface::icnsImageForImageName(QStringLiteral("apwChartColorCellColorCover"))
        .paint(painter, swatch.translated(r.x() + 2, r.y() + 2));
    painter->restore();
}

// ---- controller ----

APWClientsController::APWClientsController(QWidget *parent, platform::UserDefaults *defaults)
    : QWidget(parent)
    , m_defaults(defaults ? defaults : &platform::UserDefaults::standard())
    , m_table(new ZQTableView(this))
    , m_model(new APWClientsTableModel(this))
    , m_graphBox(new APWGraphBox(this))
    , m_plot(new APWWiFiClientStrengthPlotView)
    , m_signalCell(new ZedAdedIzuvuWifiClientSignalCell(this))
    , m_noiseCell(new ZedAdedIzuvuWifiClientNoiseCell(this))
    , m_signalSwitch(new QCheckBox(tr("Signal as light")))
    , m_noiseSwitch(new QCheckBox(tr("Noise as light")))
{
    // Each column gets its own cell delegate, all parented to the controller. The signal and noise
    // cells are kept in members because the switches change their mode later.
    setModelClearingSelectionOfGoneRows(m_table, m_model);
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::Name, new ZedAdedIzuvuWifiClientNameIconCell(this));
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::IPAddress, new ZedAdedIzuvuWifiClientIPCell(this));
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::Mode, new ZedAdedIzuvuWifiClientModeCell(this));
    m_table->setItemDelegateForColumn(APWClientsTableModel::Signal, m_signalCell);
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::Rate, new ZedAdedIzuvuWifiClientRateCell(this));
    m_table->setItemDelegateForColumn(APWClientsTableModel::Noise, m_noiseCell);
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::ChartColor, new ZedAdedIzuvuWifiClientChartColorCell(this));
    m_table->setItemDelegateForColumn(
        APWClientsTableModel::SignalToNoise, new ZedAdedIzuvuWifiClientSignalToNoiseCell(this));
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(42);
    m_table->horizontalHeader()->setMinimumSectionSize(24);
    // Its cells draw only their background: an empty column would take the room of others.
    m_table->horizontalHeader()->setSectionHidden(APWClientsTableModel::Mode, true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The columns follow the pane's width and what the rows hold.
    m_table->viewport()->installEventFilter(this);
    // Each of these signals can change the widths the rows need, so each triggers a refit.
    connect(m_model, &QAbstractItemModel::modelReset, this, &APWClientsController::fitColumns);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &APWClientsController::fitColumns);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &APWClientsController::fitColumns);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &APWClientsController::fitColumns);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this,
        &APWClientsController::showContextMenu);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &APWClientsController::tableViewSelectionDidChange);
    // A reset (another station) or the selected client leaving drops the selection without a
    // selection change.
    connect(m_model, &QAbstractItemModel::modelReset, this,
        &APWClientsController::tableViewSelectionDidChange);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
        &APWClientsController::tableViewSelectionDidChange);

    m_graphBox->setMinimumHeight(150);
    m_graphBox->addViewToContentView(m_plot);

    // The display switches: each is its setting, kept for the next run.
    auto *switches = new QHBoxLayout;
    switches->setContentsMargins(4, 0, 4, 0);
    switches->addStretch();
    // The init-capture copies the key, since a structured binding cannot be captured by a lambda
    // before C++20. Each toggle stores its key first and then refreshes the rows.
    for (const auto &[box, key, name] :
        { std::tuple { m_signalSwitch, kSignalTrafficLightKey, "signalTrafficLightSwitch" },
            std::tuple { m_noiseSwitch, kNoiseTrafficLightKey, "noiseTrafficLightSwitch" } }) {
        box->setObjectName(QLatin1String(name));
        switches->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, key = key](bool on) {
            m_defaults->setValue(key, on);
            displayModeChanged();
        });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(switches);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_graphBox, 1);

    // The switches and cell modes are set from the stored values before the constructor returns.
    // Later changes made elsewhere arrive through the changed signal below.
    applyTrafficLightSettings();
    connect(m_defaults, &platform::UserDefaults::changed, this, [this](const QString &key) {
        if (key == kSignalTrafficLightKey || key == kNoiseTrafficLightKey)
            applyTrafficLightSettings();
    });
}

bool APWClientsController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is always passed on and never consumed, so the viewport handles its own resize as
    // usual.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

int APWClientsController::neededWidth(int column) const
{
    // The header's own hint is the floor, so a title wider than every value is never cut. Every
    // row is measured, so the cost grows with the number of clients.
    int width = m_table->horizontalHeader()->sectionSizeHint(column);
    QAbstractItemDelegate *cell = m_table->itemDelegateForColumn(column);
    if (!cell)
        return width;
    // The option is built from the viewport and the table's font, as close to what paint receives
    // as the cells need for measuring.
    QStyleOptionViewItem option;
    option.initFrom(m_table->viewport());
    option.font = m_table->font();
    for (int row = 0; row < m_model->rowCount(); ++row)
        width = std::max(width, cell->sizeHint(option, m_model->index(row, column)).width());
    return width;
}

void APWClientsController::fitColumns()
{
    using Model = APWClientsTableModel;
    QHeaderView *header = m_table->horizontalHeader();
    // A section is resized only when its width actually differs, so repeated refits with the same
    // figures leave the header alone.
    const auto setWidth = [header](int column, int width) {
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    };
    // The numbers, the colour and the light are short and never cut.
    int fixed = 0;
    for (const int column :
        { Model::Signal, Model::Rate, Model::Noise, Model::ChartColor, Model::SignalToNoise }) {
        const int width = neededWidth(column);
        setWidth(column, width);
        fixed += width;
    }
    // The name and the address share the rest, so that a long name never pushes the numbers
    // out of view. The address is whole while the name keeps its icon and the start of its
    // text; in a narrower pane the address is cut too (both are whole in their tips), and only
    // a pane too narrow for the least of both scrolls sideways.
    const int room = m_table->viewport()->width() - fixed;
    const int address = neededWidth(Model::IPAddress);
    // The lower bound never exceeds the upper, as std::clamp requires. For example, with room
    // minus the minimum name width at 60, a need of 100 and a least width of 80, the address gets
    // 80. If 150 were left, it would get 100.
    const int addressWidth
        = std::clamp(room - kMinimumNameWidth, std::min(kLeastAddressWidth, address), address);
    setWidth(Model::IPAddress, addressWidth);
    // The name never goes below its minimum, so the two columns together can exceed room. The
    // table then scrolls sideways.
    setWidth(Model::Name, std::max(kMinimumNameWidth, room - addressWidth));
}

void APWClientsController::setApbsRepresentation(APBSRepresentation *representation)
{
    // Setting the same representation again keeps the current connections and rows.
    if (representation == m_representation)
        return;
    QObject::disconnect(m_statusReplaced);
    m_representation = representation;
    m_plot->setApbsRepresentation(representation);
    // A null representation empties the rows and leaves no status connection behind.
    m_model->setWiFiStatus(representation ? representation->wifiStatus() : nullptr);
    if (representation) {
        // A restart of the monitoring replaces the status the rows come from.
        m_statusReplaced = connect(representation, &APBSRepresentation::wifiStatusChanged, this,
            [this] { m_model->setWiFiStatus(m_representation->wifiStatus()); });
    }
    followSavedNames();
}

void APWClientsController::followSavedNames()
{
    // The previous connection is always dropped, so there is at most one at a time. Without a
    // representation or a main context nothing is followed.
    QObject::disconnect(m_savedNamesChanged);
    platform::store::ManagedObjectContext *main
        = GlobalData::sharedInstance()->managedObjectContext();
    if (!m_representation || !main)
        return;
    // The names the user gave are records of the main context: Undo and Redo of a rename
    // change them there, and the rows show the client's name as it is now.
    m_savedNamesChanged = connect(main, &platform::store::ManagedObjectContext::objectsDidChange,
        this, [this](const platform::store::SaveChanges &changes) {
            const auto isName = [](const platform::store::ObjectID &id) {
                return id.entity() && id.entity()->name == QLatin1String("ZQHostDisplayFormatter");
            };
            // One matching change, in any of the three sets, is enough. The clients are renamed
            // once per notification, however many name records changed.
            for (const auto *ids : { &changes.inserted, &changes.updated, &changes.deleted }) {
                if (std::any_of(ids->cbegin(), ids->cend(), isName)) {
                    if (m_representation && m_representation->wifiStatus())
                        m_representation->wifiStatus()->renameClientsFromSavedNames();
                    return;
                }
            }
        });
}

void APWClientsController::applyTrafficLightSettings()
{
    // Both settings are read again even when only one changed, so the cells and switches always
    // agree with the stored values.
    const bool signal = m_defaults->boolValue(kSignalTrafficLightKey);
    const bool noise = m_defaults->boolValue(kNoiseTrafficLightKey);
    m_signalCell->setTrafficLightMode(signal);
    m_noiseCell->setTrafficLightMode(noise);
    // The switches follow a change made elsewhere without storing it again.
    const QSignalBlocker signalBlocker(m_signalSwitch);
    const QSignalBlocker noiseBlocker(m_noiseSwitch);
    m_signalSwitch->setChecked(signal);
    m_noiseSwitch->setChecked(noise);
    // A refit is needed because a light and a number need different widths. The repaint shows the
    // new mode at once.
    fitColumns();
    m_table->viewport()->update();
}

APBSClientRef APWClientsController::selectedClient() const
{
    // With single selection there is at most one row. A null client is returned when nothing is
    // selected.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return m_model->clientAt(rows.first().row());
}

void APWClientsController::tableViewSelectionDidChange()
{
    // A null pointer is passed when nothing is selected, so the plot can drop its mark.
    m_plot->markClientAsSelected(selectedClient().get());
}

void APWClientsController::displayModeChanged()
{
    // reload emits dataChanged for all rows, which also refits the columns through the
    // constructor's connection.
    m_model->reload();
    m_table->viewport()->update();
}

bool APWClientsController::editNameIconOfRow(int row)
{
    const APBSClientRef client = m_model->clientAt(row);
    // False for a row with no client. Otherwise the popover's own result is returned.
    if (!client)
        return false;
    return EditNameAndIconManager::showEditingPopoverForAPBSClient(client, this, this);
}

void APWClientsController::showContextMenu(const QPoint &pos)
{
    // A click below the last row gives row -1 from rowAt. When no client is found there, no menu
    // opens.
    const APBSClientRef clicked = m_model->clientAt(m_table->rowAt(pos.y()));
    if (!clicked)
        return;
    // The menu stays up while polls insert, remove and re-sort rows: its item acts on the
    // client it was opened on, by its address, wherever its row has gone, and on nothing once
    // it left. It opens without a loop of its own inside the table's event handling.
    const QString mac = clicked->macAddress();
    auto *menu = new QMenu;
    // The menu deletes itself when closed, since nothing else owns it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Edit Name and Icon…"), this, [this, mac] {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            // The client is looked up by its address at the moment the item is chosen. If it has
            // left, the loop ends without editing anything.
            if (m_model->clientAt(row)->macAddress() == mac) {
                editNameIconOfRow(row);
                return;
            }
        }
    });
    menu->popup(m_table->viewport()->mapToGlobal(pos));
}

void APWClientsController::confirmedNameIconChangeForObject(
    const editor::EditedObject &, const QString &, const QString &)
{
    // After a confirmed rename the rows are reloaded and repainted, so the new name and icon show
    // at once.
    displayModeChanged();
}
