/*
 * Shows, in a popover, whether this computer can be woken, as rows of available and unavailable
 * images driven by a ZQWOLCapabilityMonitor. showPopup drops any earlier monitor, shows the
 * popover below the sender, then makes a fresh monitor, routes its five change signals to refresh,
 * starts it and refreshes once. refresh reads the monitor anew on each call and does nothing while
 * no monitor exists. The destructor stops the monitor and, only when the view was made without an
 * owner, deletes the popover.
 */
#include "ui/iptools/WakeOnLanMachineStatusViewControllerViewController.h"

#include "iptools/ZQWOLCapabilityMonitor.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/WidgetArt.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Each status label keeps the image name it was last given in this dynamic property, which
// imageNameOf reads back; a label never set gives an empty string.
const char *kImageNameProperty = "tarvikImageName";
}

WakeOnLanMachineStatusViewControllerViewController::
    WakeOnLanMachineStatusViewControllerViewController(QWidget *owner)
    : m_networkImage(new QLabel)
    , m_powerImage(new QLabel)
    , m_wirelessImage(new QLabel)
    , m_spinner(new ZQSpinningProgressIndicator)
    , m_wirelessFailure(new QLabel(tr("Could not be checked")))
    , m_energySaverButton(new QPushButton(tr("Energy Saver...")))
{
    setObjectName(QStringLiteral("WakeOnLanMachineStatusViewControllerViewController"));
    auto *layout = new QGridLayout(this);
    auto *title = new QLabel(tr("Wake on LAN for this computer"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title, 0, 0, 1, 3);
    layout->addWidget(new QLabel(tr("Wake for network access")), 1, 0);
    layout->addWidget(m_networkImage, 1, 2);
    layout->addWidget(new QLabel(tr("Connected to a power adapter")), 2, 0);
    layout->addWidget(m_powerImage, 2, 2);
    layout->addWidget(new QLabel(tr("Wake on wireless")), 3, 0);
    m_spinner->setFixedSize(14, 14);
    layout->addWidget(m_spinner, 3, 1);
    layout->addWidget(m_wirelessImage, 3, 2);
    m_wirelessFailure->setObjectName(QStringLiteral("wakeOnWirelessFailure"));
    m_wirelessFailure->setToolTip(
        tr("The wireless devices of this computer could not be read. They are checked again the "
           "next time this is shown."));
    // The failure text spans the spinner and image columns of the wireless row; refresh shows it
    // only when both of those are hidden, so the three never show together.
    layout->addWidget(m_wirelessFailure, 3, 1, 1, 2);
    m_wirelessFailure->hide();
    layout->addWidget(m_energySaverButton, 4, 0, 1, 3);
    m_energySaverButton->hide();
    m_spinner->hide();
    m_popover = new Popover(this, owner);
    // No owner means nothing else deletes the popover; the destructor reads this flag.
    m_ownsPopover = !owner;
}

WakeOnLanMachineStatusViewControllerViewController::
    ~WakeOnLanMachineStatusViewControllerViewController()
{
    dropMonitor();
    // Without an owner, the popover is this view's to delete; it holds this view, which
    // leaves it first. With one, this view goes as the popover goes.
    if (Popover *unowned = m_ownsPopover ? m_popover.data() : nullptr) {
        m_popover.clear();
        // Taking this view out of the popover first keeps the popover's deletion from deleting
        // this widget a second time while its destructor is already running.
        setParent(nullptr);
        delete unowned;
    }
}

QString WakeOnLanMachineStatusViewControllerViewController::imageNameOf(const QLabel *label)
{
    return label ? label->property(kImageNameProperty).toString() : QString();
}

void WakeOnLanMachineStatusViewControllerViewController::setImage(QLabel *label, bool available)
{
    const QString name = available ? QStringLiteral("statusAvailable_12x12")
                                   : QStringLiteral("statusUnavailable_12x12");
    label->setProperty(kImageNameProperty, name);
    label->setPixmap(ui::widgetArt(name, QSize(12, 12)));
    label->setToolTip(available ? tr("Available") : tr("Not available"));
}

void WakeOnLanMachineStatusViewControllerViewController::dropMonitor()
{
    if (!m_monitor)
        return;
    // Disconnecting before stopping keeps any signal sent while the monitor stops from reaching
    // refresh; once reset, refresh does nothing.
    m_monitor->disconnect(this);
    m_monitor->stopMonitoring();
    m_monitor.reset();
}

void WakeOnLanMachineStatusViewControllerViewController::showPopup(QWidget *sender)
{
    dropMonitor();
    m_popover->showRelativeTo(sender, Popover::Edge::Below);
    m_monitor = std::make_unique<ZQWOLCapabilityMonitor>();
    connect(m_monitor.get(), &ZQWOLCapabilityMonitor::wolPossibleChanged, this,
        &WakeOnLanMachineStatusViewControllerViewController::refresh);
    connect(m_monitor.get(), &ZQWOLCapabilityMonitor::wakeOnWirelessSupportedByHardwareChanged,
        this, &WakeOnLanMachineStatusViewControllerViewController::refresh);
    connect(m_monitor.get(), &ZQWOLCapabilityMonitor::wakeOnWirelessCheckFailedChanged, this,
        &WakeOnLanMachineStatusViewControllerViewController::refresh);
    connect(m_monitor.get(), &ZQWOLCapabilityMonitor::wakeForNetworkAccessChanged, this,
        &WakeOnLanMachineStatusViewControllerViewController::refresh);
    connect(m_monitor.get(), &ZQWOLCapabilityMonitor::permanentPowerSourceChanged, this,
        &WakeOnLanMachineStatusViewControllerViewController::refresh);
    m_monitor->startMonitoring();
    refresh();
}

void WakeOnLanMachineStatusViewControllerViewController::refresh()
{
    if (!m_monitor)
        return;
    setImage(m_networkImage, m_monitor->wakeForNetworkAccess());
    // A machine the monitor does not report as a laptop counts as powered; a laptop counts only on
    // a permanent source, so a laptop on battery shows the unavailable image.
    setImage(m_powerImage, m_monitor->permanentPowerSource() || !m_monitor->runningOnLaptop());
    const bool known = m_monitor->wakeOnWirelessStatusKnown();
    // Three cases: a known answer shows the image; no answer with a failed check shows the failure
    // text; no answer yet shows the turning spinner. A failure flag is ignored once the answer is
    // known.
    const bool failed = !known && m_monitor->wakeOnWirelessCheckFailed();
    // The spinner turns only while an answer can still come.
    if (known || failed) {
        m_spinner->stopAnimation();
        m_spinner->hide();
    } else {
        m_spinner->show();
        m_spinner->startAnimation();
    }
    m_wirelessFailure->setVisible(failed);
    if (known)
        setImage(m_wirelessImage, m_monitor->wakeOnWirelessSupportedByHardware());
    m_wirelessImage->setVisible(known);
}
