#pragma once

#include <QWidget>

// The thin bar under a list (the window's count text sits in it): see-through, with a
// one-point blue-grey border.
class MainViewSmallBottomBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MainViewSmallBottomBar)

public:
    explicit MainViewSmallBottomBar(QWidget *parent = nullptr);

    static QColor borderColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
