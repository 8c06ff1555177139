#include "ui/widgets/ElidedLabel.h"

#include <algorithm>

#include <QDialog>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), m_mode, textRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone; the height of the whole text.
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins frame = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026)) + 2 * margin()
        + frame.left() + frame.right();
    return { std::min(whole.width(), ellipsis), whole.height() };
}

QSize ElidedLabel::sizeHint() const
{
    QSize whole = QLabel::sizeHint();
    // A sheet or dialog takes the width its fields ask for, and the label is cut to what is
    // left: sized to a long name, it would push its buttons out of the window it covers.
    const QWidget *shownIn = window();
    if (shownIn != this
        && (qobject_cast<const QDialog *>(shownIn) || shownIn->windowType() == Qt::Sheet))
        return { minimumSizeHint().width(), whole.height() };
    if (const QScreen *shown = screen())
        whole.setWidth(std::min(whole.width(), shown->availableGeometry().width() / 2));
    return whole;
}

QString elidedMenuText(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    return metrics.elidedText(text, Qt::ElideRight, metrics.averageCharWidth() * kMenuTextChars);
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // Whole, it is drawn as any label draws it (a selectable one keeps its selection).
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(),
        int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(), shown,
        foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}
