#include "ui/widgets/ZQWarningViewController.h"

#include "ui/widgets/ImageStore.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ZQWarningViewController::ZQWarningViewController(QWidget *parent)
    : QWidget(parent)
    , m_warningLabel(new QLabel(this))
    , m_warningImageView(new QLabel(this))
    , m_actionButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("ZQWarningViewController"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(244, 244, 244));
    pal.setColor(QPalette::WindowText, QColor(90, 90, 90));
    setPalette(pal);
    m_warningLabel->setTextFormat(Qt::PlainText);
    m_warningLabel->setAlignment(Qt::AlignCenter);
    m_warningLabel->setWordWrap(true);
    m_warningImageView->setPixmap(ui::ImageStore::pixmap(QStringLiteral("NSCaution"), { 48, 48 }));
    m_warningImageView->setAlignment(Qt::AlignCenter);
    connect(
        m_actionButton, &QPushButton::clicked, this, &ZQWarningViewController::actionButtonClicked);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_warningImageView);
    layout->addWidget(m_warningLabel);
    layout->addWidget(m_actionButton, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ZQWarningViewController::autoresizeAndAddToView(QWidget *host, QWidget *sibling)
{
    if (!host)
        return;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(host);
    host->installEventFilter(this);
    setGeometry(host->rect());
    if (sibling && sibling->parentWidget() == host)
        stackUnder(sibling);
    else
        raise();
    show();
}

void ZQWarningViewController::actionButtonClicked()
{
    if (m_actionBlock)
        m_actionBlock();
}

bool ZQWarningViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
