#pragma once

#include <QLabel>

// A plain-text label that says what is wrong with the user's input, in the program's one error
// red, kept readable on whatever ground its window has (and has again after a palette change).
class ErrorTextLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(ErrorTextLabel)

public:
    explicit ErrorTextLabel(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void colourText();
};
