/*
 * Builds one address row: a frameless, read-only line edit that fills the row inside small
 * margins, so the address can be selected and copied but not edited.
 */
#include "ui/widgets/IPv6TableCellView.h"

#include <QHBoxLayout>
#include <QLineEdit>

IPv6TableCellView::IPv6TableCellView(QWidget *parent)
    : QWidget(parent)
    , m_mainTextField(new QLineEdit(this))
{
    m_mainTextField->setObjectName(QStringLiteral("mainTextField"));
    m_mainTextField->setReadOnly(true);
    m_mainTextField->setFrame(false);
    // The row's own ground shows through, selected or not.
    m_mainTextField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(m_mainTextField);
}
