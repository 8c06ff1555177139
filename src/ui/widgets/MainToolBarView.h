#pragma once

#include <QWidget>

// The dark ground behind the mode bar and the window's own toolbar area.
class MainToolBarView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MainToolBarView)

public:
    explicit MainToolBarView(QWidget *parent = nullptr);

    static QColor backgroundColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
