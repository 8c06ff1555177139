#pragma once

#include <QImage>
#include <QWidget>

// A ground of fine grey noise: a fixed 128 x 128 pattern added (plus-lighter) over the whole
// view from its origin, after clearing it.
class ZQNoiseView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQNoiseView)

public:
    explicit ZQNoiseView(QWidget *parent = nullptr);

    // The tile: 8-bit grey, each byte a draw of std::minstd_rand seeded with 124, modulo 256,
    // times `scale`, cut to a whole number. Made once per scale.
    static QImage noiseTile(double scale);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The source list's ground: the flat colour "204;210;218;255" with a stronger noise (0 to 7)
// added over it.
class ZQSourceListStyleGradientView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSourceListStyleGradientView)

public:
    explicit ZQSourceListStyleGradientView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
