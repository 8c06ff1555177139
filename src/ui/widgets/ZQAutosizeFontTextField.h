#pragma once

#include <QFont>
#include <QLabel>

// A one-line text that shrinks its font, half a point at a time, until it fits 20 points
// inside the field's width, and is drawn centred vertically without bezel or ground. It stops
// shrinking at 6 points and then cuts the text with an ellipsis. The field's own font stays.
class ZQAutosizeFontTextField : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQAutosizeFontTextField)

public:
    explicit ZQAutosizeFontTextField(QWidget *parent = nullptr);

    struct Fit
    {
        QFont font;
        QString text;
    };
    static constexpr qreal smallestPointSize = 6;
    // The font and text shown for `text` in `font` within `width`.
    static Fit fitText(const QString &text, const QFont &font, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
};
