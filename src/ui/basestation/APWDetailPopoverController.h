#pragma once

#include "ui/widgets/Popover.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QWidget;
class ZedAdedIzuvuDevice;

// What the station's detail popovers share: one popover while shown, made on the first
// opening and forgotten when it closes, so the next opening makes a new one. While it is shown
// its content follows the device and the device's model.
class APWDetailPopoverController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(APWDetailPopoverController)

public:
    ~APWDetailPopoverController() override;

    ZedAdedIzuvuDevice *apwDevice() const { return m_apwDevice; }
    void setApwDevice(ZedAdedIzuvuDevice *device);

    Popover *popover() const { return m_popover; }
    void makePopoverIfNeeded();
    // Shows the popover below the view, its content filled from the device.
    virtual void showDetailsPopoverWithPositioningView(QWidget *view);

protected:
    explicit APWDetailPopoverController(QObject *parent);
    // The popover's content, made with each new popover (which owns it).
    virtual QWidget *makeContentView() = 0;
    // Fills the content from the device; called only while there is content.
    virtual void fill() = 0;
    // The content went with its popover.
    virtual void contentViewGone() = 0;
    bool hasContent() const { return m_popover != nullptr; }
    // Fills the shown content once, on the next turn of the event loop (for records that
    // change many times in one reading).
    void scheduleRefresh();

private:
    void popoverDidClose();
    void refreshIfShown();

    QPointer<ZedAdedIzuvuDevice> m_apwDevice;
    QList<QMetaObject::Connection> m_observations;
    QPointer<Popover> m_popover;
    bool m_refreshPending = false;
};
