#pragma once

#include <QColor>
#include <QWidget>

// A box in `boxColor` with a light grey one-point border and corners of radius 4.
class ViewWithRoundedCorners : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ViewWithRoundedCorners)
    Q_PROPERTY(QColor boxColor READ boxColor WRITE setBoxColor)

public:
    explicit ViewWithRoundedCorners(QWidget *parent = nullptr);

    QColor boxColor() const { return m_boxColor; }
    void setBoxColor(const QColor &color);
    void setBoxBackgroundColor(const QColor &color) { setBoxColor(color); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_boxColor;
};
