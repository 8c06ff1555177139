/*
 * Builds a small warning panel with a bold title, a wrapping subtitle and a right-aligned button,
 * and shows it inside a Popover below a given view. The static factory fills the texts, keeps the
 * button's callback and opens the popover. Each button click runs the callback, and the popover's
 * closed signal tears down both objects.
 */
#include "ui/widgets/ZQSmallWarningPopover.h"

#include "ui/widgets/Popover.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZQSmallWarningPopover::ZQSmallWarningPopover(QWidget *parent)
    : QWidget(parent)
    , m_headerLabel(new QLabel(this))
    , m_subtitleLabel(new QLabel(this))
    , m_button(new QPushButton(this))
{
    QFont bold = m_headerLabel->font();
    bold.setBold(true);
    m_headerLabel->setFont(bold);
    // Plain text, so a title with markup characters shows exactly as typed.
    for (QLabel *label : { m_headerLabel, m_subtitleLabel }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    connect(m_button, &QPushButton::clicked, this, &ZQSmallWarningPopover::buttonPressed);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headerLabel);
    layout->addWidget(m_subtitleLabel);
    layout->addWidget(m_button, 0, Qt::AlignRight);
}

ZQSmallWarningPopover::~ZQSmallWarningPopover() = default;

ZQSmallWarningPopover *ZQSmallWarningPopover::warningWithPositioningView(QWidget *positioningView,
    const QString &title, const QString &subtitle, const QString &buttonTitle,
    std::function<void()> buttonPressedBlock)
{
    auto *controller = new ZQSmallWarningPopover;
    // The popover must exist before it is shown at the end; this makes it once and connects its
    // closed signal.
    controller->makePopoverIfNeeded();
    controller->m_headerLabel->setText(title);
    controller->m_subtitleLabel->setText(subtitle);
    controller->m_button->setText(buttonTitle);
    controller->m_finishedBlock = std::move(buttonPressedBlock);
    controller->m_popover->showRelativeTo(positioningView, Popover::Edge::Below);
    return controller;
}

void ZQSmallWarningPopover::makePopoverIfNeeded()
{
    if (m_popover)
        return;
    m_popover = new Popover(this);
    connect(m_popover, &Popover::closed, this, &ZQSmallWarningPopover::popoverDidClose);
}

void ZQSmallWarningPopover::buttonPressed()
{
    // An empty block makes the click do nothing, and the popover stays open either way.
    if (m_finishedBlock)
        m_finishedBlock();
}

void ZQSmallWarningPopover::popoverDidClose()
{
    // The popover holds this controller as its content: once closed, both go.
    Popover *popover = m_popover;
    // Cleared first, so popover() answers null from here on and a repeated call skips the popover
    // branch.
    m_popover.clear();
    if (popover) {
        setParent(nullptr);
        // Deferred deletion, because this runs from inside the popover's own closed signal.
        popover->deleteLater();
    }
    deleteLater();
}
