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
    // The bars' colour on `ground` beside a text of colour `text`: the text at 64 % over the
    // ground (on a white list, the dark grey the bars always had), moved further from the
    // ground where that is too faint to make out, as on a lit row.
    static QColor barColor(const QColor &ground, const QColor &text);
    // Draws the bars as the view does: the drawing in `color`, over a shadow one point below
    // that sets it off (white under dark bars, black under light ones). Nothing for a count
    // outside 0 to 4.
    static void drawBars(QPainter *painter, const QRectF &bounds, int count, const QColor &color);

    QSize sizeHint() const override { return { 22, 16 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_numberOfBars = 0;
};
