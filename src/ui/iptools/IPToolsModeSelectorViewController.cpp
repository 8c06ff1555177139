/*
 * Builds a fixed 30-pixel-high strip holding one bold title label; the stretches added before and
 * after the label keep it centred however wide the strip becomes.
 */
#include "ui/iptools/IPToolsModeSelectorViewController.h"

#include <QHBoxLayout>

IPToolsModeSelectorViewController::IPToolsModeSelectorViewController(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(tr("Wake on LAN")))
{
    setObjectName(QStringLiteral("IPToolsModeSelectorViewController"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addStretch();
    setFixedHeight(30);
}
