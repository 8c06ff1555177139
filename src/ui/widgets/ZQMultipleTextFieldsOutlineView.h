#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

// Text values one under another, 16 points apart from the top, each selectable. A value
// wider than the view is cut in its middle and shown whole in its tooltip.
class ZQMultipleTextFieldsOutlineView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQMultipleTextFieldsOutlineView)
    Q_PROPERTY(QStringList dataValues READ dataValues WRITE setDataValues)

public:
    explicit ZQMultipleTextFieldsOutlineView(QWidget *parent = nullptr);

    QStringList dataValues() const { return m_dataValues; }
    void setDataValues(const QStringList &values);

    QList<QLabel *> textFieldArray() const { return m_textFieldArray; }
    void setTextFieldArray(const QList<QLabel *> &fields) { m_textFieldArray = fields; }
    // The width the longest value needs to be shown whole.
    int widestFieldWidth() const;

protected:
    // The fields are as wide as the view.
    void resizeEvent(QResizeEvent *event) override;

private:
    static int wholeWidth(const QLabel *field, const QString &value);
    // Each field shows its value whole, or cut to the field's width.
    void fitTexts();

    QStringList m_dataValues;
    QList<QLabel *> m_textFieldArray; // children
};
