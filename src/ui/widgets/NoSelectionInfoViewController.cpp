#include "ui/widgets/NoSelectionInfoViewController.h"

#include "ui/widgets/ZQSpinningProgressIndicator.h"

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
    QPalette pal = m_messageTextField->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    m_messageTextField->setPalette(pal);
    m_activityIndicator->setFixedSize(24, 24);
    m_activityIndicator->setColor(QColor(128, 128, 128));
    m_activityIndicator->setDisplayedWhenStopped(false);
    m_activityIndicator->stopAnimation();

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_messageTextField);
    layout->addStretch();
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
