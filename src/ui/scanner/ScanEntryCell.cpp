#include "ui/scanner/ScanEntryCell.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/env/ZQIconInterface.h"
#include "platform/UserDefaults.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/widgets/ZQTableView.h"

#include <algorithm>

#include <QPainter>
#include <QTextOption>

namespace {

QFont systemFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

} // namespace

ScanEntryCell::ScanEntryCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QSize ScanEntryCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), RowHeight };
}

void ScanEntryCell::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_willDisplayCell)
        m_willDisplayCell(const_cast<ScanEntryCell *>(this), index.row());
    auto *record = qobject_cast<ZQNetworkOverviewHostDisplayContainer *>(
        index.data(CurrentScanArrayController::RecordRole).value<QObject *>());
    if (!record)
        return;
    const bool dimmed = m_hostIsNotInLastScan;
    const bool highlighted = option.state & QStyle::State_Selected;
    const QRectF frame = option.rect;
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();

    // The rows lie on the palette's alternate ground, a shade off the plain list ground, so a
    // dark theme gets dark rows. A selected row takes the list's selection colours: a slightly
    // darker grey was hard to tell from its neighbours, with the keyboard in the list or not.
    const QColor ground = option.palette.color(QPalette::AlternateBase);
    const ui::SelectedRowColors selection
        = highlighted ? ui::selectedRowColors(option, ground) : ui::SelectedRowColors {};
    const QColor fill = highlighted ? selection.fill : ground;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillRect(frame, fill);

    // The palette's text and the classic dark grey (one third white) where they read on the
    // ground, else black or white; on a selected row the selection's texts. The light grey of a
    // dimmed row and of the service count (two thirds white) is meant to be faint, and a middle
    // grey stays as faint on a dark ground as on a light one.
    const QColor lightGrey = highlighted ? selection.detail : grey(2.0 / 3.0);
    const QColor darkGrey
        = highlighted ? selection.detail : ui::readableOn(ground, grey(1.0 / 3.0));
    const QColor black = highlighted ? selection.text
                                     : ui::readableOn(ground, option.palette.color(QPalette::Text));
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);

    // The x offsets are measured from the cell's own left edge, the name's width from the
    // view's, as the rows were always laid out.
    const double textX = x + 65;
    const double nameWidth = std::max(0.0, w - (x + 65) - 20);
    painter->setFont(systemFont(18));
    painter->setPen(dimmed ? lightGrey : black);
    const QString name = painter->fontMetrics().elidedText(
        model::escapedForDisplay(record->name()), Qt::ElideRight, int(nameWidth));
    painter->drawText(QRectF(textX, y + 7, nameWidth, 25), name, oneLine);

    auto &defaults = platform::UserDefaults::standard();
    const QString second
        = defaults.boolValue(ShowMACInOverviewKey) ? record->macAddress() : record->vendor();
    const QString third
        = defaults.boolValue(ShowMACInIPFieldKey) ? record->macAddress() : record->hostIP();
    painter->setFont(systemFont(12));
    painter->setPen(dimmed ? lightGrey : darkGrey);
    const QFontMetricsF small(painter->font());
    painter->drawText(QPointF(textX, y + 27 + small.ascent()), second);
    painter->drawText(QPointF(textX, y + 45 + small.ascent()), third);

    const qint64 services = record->numberOfServices();
    if (services >= 1) {
        const QString text
            = services == 1 ? tr("%1 Service").arg(services) : tr("%1 Services").arg(services);
        painter->setPen(dimmed || highlighted ? lightGrey : grey(0.65));
        painter->drawText(QPointF(x + w - 75, y + 45 + small.ascent()), text);
    }

    const QIcon icon = ZQIconInterface::icnsImageForImageName(record->icon());
    if (!icon.isNull()) {
        const QSize natural = icon.actualSize(QSize(128, 128));
        if (natural == QSize(128, 128)) {
            painter->setOpacity(dimmed ? 0.2 : 1.0);
            painter->drawPixmap(QRectF(x + 4, y + 10, 54, 54), icon.pixmap(QSize(128, 128)),
                QRectF(0, 0, 128, 128));
        } else {
            const double box = dimmed ? 50 : 54;
            const QRectF fit = ZQIconInterface::proportionallyScale(natural, QSizeF(box, box));
            const QRectF target(x + 31 - fit.width() / 2, y + 14, fit.width(), fit.height());
            painter->setOpacity(dimmed ? 0.4 : 1.0);
            painter->drawPixmap(target, icon.pixmap(natural), QRectF(QPointF(), natural));
        }
        painter->setOpacity(1.0);
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(fill.lighter(115), 0.5)); // a lighter line: white on a light ground
    painter->drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
    painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.2f), 0.5));
    painter->drawLine(QPointF(x, y + h - 0.5), QPointF(x + w, y + h - 0.5));
    painter->restore();
}
