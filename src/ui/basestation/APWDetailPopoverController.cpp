/*
 * Keeps one details popover for a station's device: it is made on first need with content from the
 * subclass's makeContentView, filled through the subclass's fill, refreshed while shown by signals
 * from the device, its model and the model's port-mapping tool, and dropped when it closes.
 * setApwDevice swaps those observations; popoverDidClose forgets the popover before telling the
 * subclass and deletes it later. The destructor deletes a popover still shown.
 */
#include "ui/basestation/APWDetailPopoverController.h"

#include "basestation/APBSNatUtilInterface.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "ui/widgets/Popover.h"

APWDetailPopoverController::APWDetailPopoverController(QObject *parent)
    : QObject(parent)
{ }

APWDetailPopoverController::~APWDetailPopoverController()
{
    // A popover still shown goes with its controller, now rather than at some later turn of
    // the event loop, so nothing of it can call back into a half-destroyed controller.
    if (m_popover) {
        disconnect(m_popover, nullptr, this, nullptr);
        delete m_popover.data();
    }
}

void APWDetailPopoverController::setApwDevice(ZedAdedIzuvuDevice *device)
{
    // The same device again changes nothing and skips the refresh, so its connections are never
    // made twice.
    if (device == m_apwDevice)
        return;
    // The old device's connections go first; otherwise its signals would keep refilling content
    // that now belongs to another device.
    for (const QMetaObject::Connection &c : std::as_const(m_observations))
        disconnect(c);
    m_observations.clear();
    m_apwDevice = device;
    if (device) {
        APBSRepresentation *apbs = device->deviceRepresentation();
        m_observations << connect(device, &ZedAdedIzuvuDevice::deviceChanged, this,
            &APWDetailPopoverController::refreshIfShown)
                       << connect(apbs, &APBSRepresentation::interfacesChanged, this,
                              &APWDetailPopoverController::refreshIfShown)
                       << connect(apbs, &APBSRepresentation::natUtilResultsChanged, this,
                              &APWDetailPopoverController::refreshIfShown)
                       << connect(apbs->natUtilInterface(),
                              &APBSNatUtilInterface::updateInProgressChanged, this,
                              &APWDetailPopoverController::refreshIfShown);
    }
    // Runs for a null device too, so fill must cope with having no device and clears what the old
    // one left.
    refreshIfShown();
}

void APWDetailPopoverController::makePopoverIfNeeded()
{
    // An existing popover is kept, so its content view is made once per popover.
    if (m_popover)
        return;
    m_popover = new Popover(makeContentView());
    connect(m_popover, &Popover::closed, this, &APWDetailPopoverController::popoverDidClose);
}

void APWDetailPopoverController::showDetailsPopoverWithPositioningView(QWidget *view)
{
    makePopoverIfNeeded();
    // Filled before showing, so the popover never appears with stale or empty content.
    fill();
    m_popover->showRelativeTo(view, Popover::Edge::Below);
}

void APWDetailPopoverController::refreshIfShown()
{
    // fill is only ever reached while a popover exists, which is the rule the subclasses rely on.
    if (m_popover)
        fill();
}

void APWDetailPopoverController::scheduleRefresh()
{
    // Calls before the next turn of the loop fold into one: ten record changes in a reading give a
    // single fill.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before refreshing, so a change during that fill can schedule
            // another one.
            m_refreshPending = false;
            refreshIfShown();
        },
        Qt::QueuedConnection);
}

void APWDetailPopoverController::popoverDidClose()
{
    // m_popover is cleared before contentViewGone, so the subclass already sees hasContent() as
    // false; deleteLater keeps the popover alive while its own closed signal is still being
    // delivered.
    Popover *closing = m_popover;
    m_popover = nullptr;
    contentViewGone();
    if (closing)
        closing->deleteLater();
}
