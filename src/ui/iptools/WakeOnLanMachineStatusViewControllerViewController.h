#pragma once

#include "ui/widgets/Popover.h"

#include <memory>

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class ZQSpinningProgressIndicator;
class ZQWOLCapabilityMonitor;

// The popover that tells whether this computer can be woken: wake for network access, power,
// wake on wireless. Each showing reads everything afresh through a new monitor. It lives in its
// popover, which its owner keeps as a Qt child and which is hidden, not deleted, when it
// closes. Made without an owner, it deletes its popover itself.
class WakeOnLanMachineStatusViewControllerViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(WakeOnLanMachineStatusViewControllerViewController)

public:
    explicit WakeOnLanMachineStatusViewControllerViewController(QWidget *owner = nullptr);
    ~WakeOnLanMachineStatusViewControllerViewController() override;

    void showPopup(QWidget *sender);
    void refresh();

    Popover *popover() const { return m_popover; }
    ZQWOLCapabilityMonitor *monitor() const { return m_monitor.get(); }
    QLabel *wakeForNetworkAccessImage() const { return m_networkImage; }
    QLabel *powerImage() const { return m_powerImage; }
    QLabel *wakeOnWirelessImage() const { return m_wirelessImage; }
    ZQSpinningProgressIndicator *wakeOnWirelessSpinner() const { return m_spinner; }
    // Shown in place of the spinner when the wireless check failed.
    QLabel *wakeOnWirelessFailure() const { return m_wirelessFailure; }
    // Opens the power settings elsewhere; this desktop has none to open, so it stays hidden.
    QPushButton *energySaverButton() const { return m_energySaverButton; }
    // The image name each status image shows.
    static QString imageNameOf(const QLabel *label);

private:
    void dropMonitor();
    void setImage(QLabel *label, bool available);

    QPointer<Popover> m_popover;
    bool m_ownsPopover = false; // made without an owner
    std::unique_ptr<ZQWOLCapabilityMonitor> m_monitor;
    QLabel *m_networkImage;
    QLabel *m_powerImage;
    QLabel *m_wirelessImage;
    ZQSpinningProgressIndicator *m_spinner;
    QLabel *m_wirelessFailure;
    QPushButton *m_energySaverButton;
};
