#pragma once

#include <QWidget>

class QLabel;
class ZQSpinningProgressIndicator;

// What a pane shows when nothing is selected: a message, with a spinner while work goes on.
class NoSelectionInfoViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(NoSelectionInfoViewController)

public:
    explicit NoSelectionInfoViewController(QWidget *parent = nullptr);

    void displayMessage(const QString &text);
    void displayActivityMessage(const QString &text);

    QLabel *messageTextField() const { return m_messageTextField; }
    ZQSpinningProgressIndicator *activityIndicator() const { return m_activityIndicator; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void greyOut();

    QLabel *m_messageTextField;
    ZQSpinningProgressIndicator *m_activityIndicator;
};
