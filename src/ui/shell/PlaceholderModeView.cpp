/*
 * Builds the placeholder body: an enlarged bold heading and the message, both as centred, wrapped
 * plain text, held between two stretches so that they sit in the middle of the view. The message
 * label is what takes focus first.
 */
#include "ui/shell/PlaceholderModeView.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderModeView::PlaceholderModeView(
    const QString &title, const QString &message, QWidget *parent)
    : ZQViewController(parent)
    , m_message(new QLabel(message, this))
{
    auto *heading = new QLabel(title, this);
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    heading->setFont(f);
    for (QLabel *label : { heading, m_message }) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    // A label takes no keyboard focus by default; strong focus lets the message serve as the
    // initial first responder.
    m_message->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(m_message);
    layout->addStretch();
}

QWidget *PlaceholderModeView::zqInitialFirstResponder()
{
    return m_message;
}
