#pragma once

#include <QFrame>
#include <QPointer>

// The editor's floating frame: a frameless tool window below its anchor. It closes on Escape
// or on a mouse press in another window of the program (menus and pop-up lists opened from it
// excepted), but not when it loses activation, so a file dragged in from another program can
// still be dropped onto it.
class EditNameAndIconPopover : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY(EditNameAndIconPopover)

public:
    explicit EditNameAndIconPopover(QWidget *content);
    ~EditNameAndIconPopover() override;

    QWidget *contentWidget() const { return m_content; }
    // Below the anchor, centred on it; without one, in the middle of the screen.
    void showRelativeTo(QWidget *anchor);
    // Gives the content back without deleting it.
    QWidget *takeContent();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_content;
    bool m_closedSent = false;
};
