#pragma once

#include "ui/shell/ZQViewController.h"

class QLabel;

// The body of a mode whose tool has not been built into this program yet: a title and a line
// that says so, so the mode bar and the window can switch to it like to any other mode.
class PlaceholderModeView : public ZQViewController
{
    Q_OBJECT
    Q_DISABLE_COPY(PlaceholderModeView)

public:
    PlaceholderModeView(const QString &title, const QString &message, QWidget *parent = nullptr);

    QWidget *zqInitialFirstResponder() override;

private:
    QLabel *m_message;
};
