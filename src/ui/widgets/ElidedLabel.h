#pragma once

#include <QLabel>

// A one-line plain-text label for a name the user or the network gave, or a line that holds
// one: as wide as its text where there is room, cut with an ellipsis where there is not (the
// whole text then in its tooltip). It asks for no width of its own, so a long name never
// widens the window it stands in, and wishes for no more than half the screen, so a sheet
// sized to its contents stays on the screen. text() is always the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(ElidedLabel)

public:
    explicit ElidedLabel(QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // The text as it is drawn now: whole, or cut to the label's width.
    QString shownText() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect textRect() const;

    Qt::TextElideMode m_mode;
};
