#include "ui/basestation/ZedAdedIzuvuEntryCell.h"

#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuDiscovery.h"
#include "model/entities/NameText.h"
#include "model/env/ZQIconInterface.h"
#include "ui/widgets/ZQTableView.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

ZedAdedIzuvuRoutersModel::ZedAdedIzuvuRoutersModel(
    ZedAdedIzuvuDiscovery *discovery, QObject *parent)
    : RowKeepingModel(parent)
    , m_discovery(discovery)
{
    connect(discovery, &ZedAdedIzuvuDiscovery::foundRoutersChanged, this,
        &ZedAdedIzuvuRoutersModel::reload);
    connect(discovery, &ZedAdedIzuvuDiscovery::deviceResolved, this,
        &ZedAdedIzuvuRoutersModel::deviceChanged);
    connect(discovery, &ZedAdedIzuvuDiscovery::deviceUpdated, this,
        &ZedAdedIzuvuRoutersModel::deviceChanged);
}

void ZedAdedIzuvuRoutersModel::reload()
{
    QList<QPointer<ZedAdedIzuvuDevice>> found;
    for (ZedAdedIzuvuDevice *device : m_discovery->foundRouters()) {
        found.append(device);
        // A member function, not a lambda: Qt refuses a unique connection to a lambda.
        connect(device, &ZedAdedIzuvuDevice::deviceChanged, this,
            &ZedAdedIzuvuRoutersModel::deviceSignalledChange, Qt::UniqueConnection);
    }
    updateRows(m_rows, found);
}

void ZedAdedIzuvuRoutersModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ZedAdedIzuvuRoutersModel::deviceSignalledChange()
{
    deviceChanged(qobject_cast<ZedAdedIzuvuDevice *>(sender()));
}

void ZedAdedIzuvuRoutersModel::deviceChanged(ZedAdedIzuvuDevice *device)
{
    const int row = rowOfDevice(device);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0));
}

int ZedAdedIzuvuRoutersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ZedAdedIzuvuRoutersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

ZedAdedIzuvuDevice *ZedAdedIzuvuRoutersModel::deviceAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

int ZedAdedIzuvuRoutersModel::rowOfDevice(const ZedAdedIzuvuDevice *device) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i) == device)
            return i;
    }
    return -1;
}

QVariant ZedAdedIzuvuRoutersModel::data(const QModelIndex &index, int role) const
{
    ZedAdedIzuvuDevice *device = deviceAt(index.row());
    if (!device)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return device->name();
    case IconNameRole:
        return device->iconName();
    case PrimaryIPRole:
        return device->primaryIP();
    case TypeRole:
        return device->type();
    case SystemStatusImageNameRole:
        return device->systemStatusImageName();
    case DeviceRole:
        return QVariant::fromValue(static_cast<QObject *>(device));
    default:
        return {};
    }
}

void ZedAdedIzuvuEntryCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF frame = option.rect;
    painter->save();
    const bool highlighted = option.state & QStyle::State_Selected;
    // The rows lie on the palette's list ground, so a dark theme gets dark rows. A selected row
    // takes the lists' selection colours, with the keyboard in the list or not.
    const QColor ground = option.palette.color(QPalette::Base);
    const ui::SelectedRowColors selection
        = highlighted ? ui::selectedRowColors(option, ground) : ui::SelectedRowColors {};
    const QColor fill = highlighted ? selection.fill : ground;
    painter->fillRect(frame, fill);
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0.0, QColor(0, 0, 0, int(0.05 * 255)));
    gradient.setColorAt(1.0, QColor(0, 0, 0, int(0.01 * 255)));
    painter->fillRect(frame, gradient);

    if (frame.width() > 120) {
        const QFont nameFont = ZedAdedIzuvuEntryCell::nameFont(option.font);
        const QFont smallFont = detailFont(option.font);
        const qreal textWidth = ZedAdedIzuvuEntryCell::textWidth(int(frame.width()));
        const auto draw = [&](const QString &text, const QFont &font, const QColor &color, qreal y,
                              qreal height) {
            painter->setFont(font);
            painter->setPen(color);
            const QRectF rect(frame.x() + 65, frame.y() + y, textWidth, height);
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(text, Qt::ElideRight, int(textWidth)));
        };
        // On the selection the texts take its text colours: black and grey would hardly read
        // on every fill. Elsewhere the name takes the palette's text where it reads on the
        // ground; the middle grey of the details stands as far from a dark ground as from a
        // light one.
        const QColor nameColor = highlighted
            ? selection.text
            : ui::readableOn(ground, option.palette.color(QPalette::Text));
        const QColor detailColor = highlighted ? selection.detail : QColor(Qt::darkGray);
        draw(model::escapedForDisplay(index.data(ZedAdedIzuvuRoutersModel::NameRole).toString()),
            nameFont, nameColor, 7, 25);
        draw(index.data(ZedAdedIzuvuRoutersModel::TypeRole).toString(), smallFont, detailColor, 27,
            16);
        draw(index.data(ZedAdedIzuvuRoutersModel::PrimaryIPRole).toString(), smallFont, detailColor,
            45, 16);
    }

    const QString iconName = index.data(ZedAdedIzuvuRoutersModel::IconNameRole).toString();
    if (!iconName.isEmpty())
        ZQIconInterface::icnsImageForImageName(iconName).paint(
            painter, QRect(int(frame.x() + 4), int(frame.y() + 10), 54, 54));

    const QString bubble
        = index.data(ZedAdedIzuvuRoutersModel::SystemStatusImageNameRole).toString();
    painter->setRenderHint(QPainter::Antialiasing);
    drawStatusBubble(painter,
        QRectF(frame.x() + frame.width() - 35, frame.y() + frame.height() / 2 - 12, 24, 24),
        bubble);

    painter->setPen(QPen(fill.lighter(115), 0.5)); // a lighter line: white on a light ground
    painter->drawLine(
        QPointF(frame.left(), frame.top() + 0.5), QPointF(frame.right(), frame.top() + 0.5));
    painter->setPen(QPen(QColor(0, 0, 0, int(0.2 * 255)), 0.5));
    painter->drawLine(
        QPointF(frame.left(), frame.bottom() - 0.5), QPointF(frame.right(), frame.bottom() - 0.5));
    painter->restore();
}

void ZedAdedIzuvuEntryCell::drawStatusBubble(
    QPainter *painter, const QRectF &rect, const QString &imageName)
{
    // The theme has no status bubbles: a green or yellow dot stands in for them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(imageName.endsWith(QLatin1String("Yellow")) ? QColor(0xf2, 0xc0, 0x1e)
                                                                  : QColor(0x4c, 0xbb, 0x3c));
    painter->drawEllipse(
        rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4));
    painter->restore();
}

// The row's places are laid out in pixels for text 18 and 12 pixels high; point sizes would
// come out a third larger here, running into the next line and cut short.
QFont ZedAdedIzuvuEntryCell::nameFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(18);
    return font;
}

QFont ZedAdedIzuvuEntryCell::detailFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

QSize ZedAdedIzuvuEntryCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}
