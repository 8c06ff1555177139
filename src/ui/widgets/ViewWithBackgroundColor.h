#pragma once

#include <QColor>
#include <QWidget>

// A plain ground in one colour.
class ViewWithBackgroundColor : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ViewWithBackgroundColor)
    Q_PROPERTY(
        QColor desiredBackgroundColor READ desiredBackgroundColor WRITE setDesiredBackgroundColor)

public:
    explicit ViewWithBackgroundColor(QWidget *parent = nullptr);

    QColor desiredBackgroundColor() const { return m_color; }
    void setDesiredBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
