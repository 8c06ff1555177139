#pragma once

#include <QLabel>

// A one-line plain-text label for a name the user or the network gave, or a line that holds
// one: as wide as its text where there is room, cut with an ellipsis where there is not (the
// whole text then in its tooltip). It asks for no width of its own, so a long name never
// widens the window it stands in, and wishes for no more than half the screen; in a sheet or
// dialog it wishes for nothing, so the sheet keeps the width of its fields. text() is always
// the whole text.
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

// How many average characters of a name a menu item shows before it is cut: a menu as wide as
// a long name would cover the window it drops from.
inline constexpr int kMenuTextChars = 40;

// A name as a menu item shows it, cut with an ellipsis past kMenuTextChars; the item's tooltip
// holds the whole name.
QString elidedMenuText(const QString &text, const QFont &font);
