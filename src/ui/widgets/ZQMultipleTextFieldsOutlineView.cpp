#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

ZQMultipleTextFieldsOutlineView::ZQMultipleTextFieldsOutlineView(QWidget *parent)
    : QWidget(parent)
{ }

void ZQMultipleTextFieldsOutlineView::setDataValues(const QStringList &values)
{
    if (values == m_dataValues)
        return;
    qDeleteAll(m_textFieldArray);
    m_textFieldArray.clear();
    m_dataValues = values;

    QFont font;
    font.setFamilies({ QStringLiteral("Lucida Grande"), QApplication::font().family() });
    font.setPointSize(12);
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto *field = new QLabel(values.at(i), this);
        field->setTextFormat(Qt::PlainText);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        field->setFont(font);
        field->setPalette(palette);
        // 18 points tall, 16 apart: each field's top lies 2 points over the previous one's
        // foot, the first one 2 points over the view's top edge.
        field->setGeometry(0, 16 * int(i) - 2, width(), 18);
        field->show();
        m_textFieldArray.append(field);
    }
    fitTexts();
}

int ZQMultipleTextFieldsOutlineView::widestFieldWidth() const
{
    int widest = 0;
    for (qsizetype i = 0; i < m_textFieldArray.size() && i < m_dataValues.size(); ++i)
        widest = std::max(widest, wholeWidth(m_textFieldArray.at(i), m_dataValues.at(i)));
    return widest;
}

int ZQMultipleTextFieldsOutlineView::wholeWidth(const QLabel *field, const QString &value)
{
    const QFontMetrics metrics(field->font());
    return std::max(metrics.horizontalAdvance(value), metrics.boundingRect(value).width());
}

void ZQMultipleTextFieldsOutlineView::fitTexts()
{
    for (qsizetype i = 0; i < m_textFieldArray.size() && i < m_dataValues.size(); ++i) {
        QLabel *field = m_textFieldArray.at(i);
        const QString &value = m_dataValues.at(i);
        // Cut in the middle: an address keeps its start and its scope.
        const bool fits = wholeWidth(field, value) <= field->width();
        field->setText(fits ? value
                            : QFontMetrics(field->font())
                                  .elidedText(value, Qt::ElideMiddle, field->width()));
        field->setToolTip(fits ? QString() : value);
    }
}

void ZQMultipleTextFieldsOutlineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QLabel *field : std::as_const(m_textFieldArray))
        field->resize(width(), field->height());
    fitTexts();
}
