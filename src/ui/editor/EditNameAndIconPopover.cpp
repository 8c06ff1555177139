/*
 * Wraps one content widget in a frameless tool window, places it under an anchor or in the middle
 * of the screen, kept inside the screen's free area, and closes it on Escape or on a mouse press
 * in another window that is not a pop-up. An event filter on the whole application sees those
 * presses; the constructor installs it and the destructor removes it. Closing only hides the
 * frame, and hideEvent emits closed() once per showing, re-armed by showRelativeTo. takeContent
 * detaches the content so it outlives the frame.
 */
#include "ui/editor/EditNameAndIconPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

EditNameAndIconPopover::EditNameAndIconPopover(QWidget *content)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("editNameAndIconPopover"));
    setFrameShape(QFrame::StyledPanel);
    // Closing only hides the frame, so the same frame and its content can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    if (content) {
        layout->addWidget(content);
        content->show();
    }
    qApp->installEventFilter(this);
}

EditNameAndIconPopover::~EditNameAndIconPopover()
{
    qApp->removeEventFilter(this);
    // The content is unparented before QFrame deletes its children, so it survives the frame.
    takeContent();
}

QWidget *EditNameAndIconPopover::takeContent()
{
    QWidget *content = m_content;
    // A content widget that was since moved to another parent is left where it is.
    if (content && content->parent() == this) {
        content->hide();
        content->setParent(nullptr);
    }
    m_content.clear();
    return content;
}

void EditNameAndIconPopover::showRelativeTo(QWidget *anchor)
{
    // Sizes to the content first, because the placement below uses width() and height().
    adjustSize();
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    QPoint at;
    if (anchor) {
        const QRect r(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        at = QPoint(r.center().x() - width() / 2, r.bottom() + 4);
    } else if (screen) {
        at = screen->availableGeometry().center() - QPoint(width() / 2, height() / 2);
    }
    if (screen) {
        const QRect area = screen->availableGeometry();
        // std::max keeps the upper bound no lower than the lower bound. A frame wider than the
        // area therefore sits at its left edge: with left 0, right 999 and width 1200 the bound is
        // max(0, -201) = 0.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    m_closedSent = false;
    show();
    raise();
    activateWindow();
}

bool EditNameAndIconPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *window = widget ? widget->window() : nullptr;
        // Menus and pop-up lists are their own windows yet belong to what they were opened
        // from; a press there is no press elsewhere.
        if (window && window != this && window->windowType() != Qt::Popup)
            close();
    }
    return QFrame::eventFilter(watched, event);
}

void EditNameAndIconPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void EditNameAndIconPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Repeated hides between showings send closed() only once.
    if (!m_closedSent) {
        m_closedSent = true;
        emit closed();
    }
}
