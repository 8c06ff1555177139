#include "ui/widgets/NoSelectionInfoViewController.h"

#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQTableView.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

NoSelectionInfoViewController::NoSelectionInfoViewController(QWidget *parent)
    : QWidget(parent)
    , m_messageTextField(new QLabel(this))
    , m_activityIndicator(new ZQSpinningProgressIndicator(this))
{
    setObjectName(QStringLiteral("NoSelectionInfoViewController"));
    m_messageTextField->setTextFormat(Qt::PlainText);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setWordWrap(true);
    m_activityIndicator->setFixedSize(24, 24);
    greyOut();
    m_activityIndicator->setDisplayedWhenStopped(false);
    m_activityIndicator->stopAnimation();

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_messageTextField);
    layout->addStretch();
}

void NoSelectionInfoViewController::greyOut()
{
    // Half-way from the window's text to its ground, so the placeholder stays quieter than the
    // panes' real texts, yet moved apart until it reads: the fixed mid grey it had before fell
    // short on light and dark windows alike.
    const QColor ground = palette().color(QPalette::Window);
    const QColor grey = ui::quietText(ground, palette().color(QPalette::WindowText), 0.5);
    QPalette pal = m_messageTextField->palette();
    pal.setColor(QPalette::WindowText, grey);
    m_messageTextField->setPalette(pal);
    m_activityIndicator->setColor(grey);
}

void NoSelectionInfoViewController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        greyOut();
}

void NoSelectionInfoViewController::displayMessage(const QString &text)
{
    m_activityIndicator->stopAnimation();
    m_activityIndicator->setVisible(false);
    m_messageTextField->setText(text);
}

void NoSelectionInfoViewController::displayActivityMessage(const QString &text)
{
    displayMessage(text);
    m_activityIndicator->setVisible(true);
    m_activityIndicator->startAnimation();
}
