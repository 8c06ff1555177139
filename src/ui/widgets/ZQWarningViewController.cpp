#include "ui/widgets/ZQWarningViewController.h"

#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQTableView.h"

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
    shadeGround();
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

void ZQWarningViewController::shadeGround()
{
    // Drawn from the list's ground and text, which this view leaves as it finds them (it sets
    // its own window colours): a shade off the list's ground with a grey text, light in a light
    // palette as before and dark in a dark one, where a fixed light grey glared.
    const QColor base = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    const QColor ground = ui::mixColors(base, text, 0.043);
    ui::setGroundAndText(this, ground, ui::mixColors(text, ground, 0.37));
}

void ZQWarningViewController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Its own setPalette() sends one as well; the colours worked out then are those already
    // set, and an unchanged palette sends no further one.
    if (event->type() == QEvent::PaletteChange)
        shadeGround();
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
