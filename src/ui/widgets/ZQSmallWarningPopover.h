#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class Popover;

// A transient popover below a view with a title, a subtitle and one button. The button runs
// the block and leaves the popover open; a click elsewhere closes it.
class ZQSmallWarningPopover : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSmallWarningPopover)

public:
    explicit ZQSmallWarningPopover(QWidget *parent = nullptr);
    ~ZQSmallWarningPopover() override;

    // The controller lives while its popover is shown and is deleted when it closes.
    static ZQSmallWarningPopover *warningWithPositioningView(QWidget *positioningView,
        const QString &title, const QString &subtitle, const QString &buttonTitle,
        std::function<void()> buttonPressedBlock);

    Popover *popover() const { return m_popover; }
    void makePopoverIfNeeded();
    void buttonPressed();

    QLabel *headerLabel() const { return m_headerLabel; }
    QLabel *subtitleLabel() const { return m_subtitleLabel; }
    QPushButton *button() const { return m_button; }

private:
    void popoverDidClose();

    QPointer<Popover> m_popover;
    QLabel *m_headerLabel;
    QLabel *m_subtitleLabel;
    QPushButton *m_button;
    std::function<void()> m_finishedBlock;
};
