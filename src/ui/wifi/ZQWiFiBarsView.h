#pragma once

#include <QImage>
#include <QWidget>

// 0 to 4 signal bars. The five drawings are made once for the whole program; any other count
// draws nothing.
class ZQWiFiBarsView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWiFiBarsView)
    Q_PROPERTY(int numberOfBars READ numberOfBars WRITE setNumberOfBars)

public:
    explicit ZQWiFiBarsView(QWidget *parent = nullptr);

    int numberOfBars() const { return m_numberOfBars; }
    // Redraws only when the count changes.
    void setNumberOfBars(int count);
    // The drawing of `count` bars ("wifiBars0" to "wifiBars4"); null outside 0 to 4.
    static QImage imageForBarCount(int count);
    // Draws the bars as the view does: a white shadow one point below, the drawing at 0.8
    // opacity over it. Nothing for a count outside 0 to 4.
    static void drawBars(QPainter *painter, const QRectF &bounds, int count);

    QSize sizeHint() const override { return { 22, 16 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_numberOfBars = 0;
};
