#pragma once

#include <QComboBox>

class QKeyEvent;
class QWheelEvent;

// A pop-up of choices that may also hold commands: items that open something (a sheet, an
// editor) instead of choosing a value. The arrow keys, Home, End, typed letters and the wheel
// on the closed pop-up step through the choices only; a command is reached by opening the
// pop-up and choosing it. A command item carries `true` under CommandRole; the items live in
// the pop-up's standard item model.
class PopUpButton : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY(PopUpButton)

public:
    static constexpr int CommandRole = Qt::UserRole + 64;

    explicit PopUpButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    template<typename Step> void stepOverCommands(Step step);
};
