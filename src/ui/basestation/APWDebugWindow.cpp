/*
 * Shows one station's debug data in a single shared top-level window: its interface debug records,
 * the port-mapping tool's WAN, LAN and USB status, and its static port forwardings. setApwDevice
 * picks the station's representation, and observe connects that representation's signals to the
 * reload slots. Bursts of record changes are merged into one queued reload of the debug table.
 * When a notification reports a device starting info gathering for the same station while the
 * shown model is no longer monitored, the window moves to that device's model and keeps the debug
 * mode it had.
 */
#include "ui/basestation/APWDebugWindow.h"

#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "model/entities/NameText.h"
#include "platform/NotificationCenter.h"
#include "ui/basestation/APWDetailTables.h"
#include "ui/basestation/APWPortMappingsViewController.h"
#include "ui/widgets/ElidedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// A null speed text gives an empty cell. Otherwise the value and its unit are joined by a space,
// so "12" with unit "U" reads "12 U".
QString speedText(APBSNetworkInterface *i, bool in)
{
    const QString text = in ? i->inSpeed() : i->outSpeed();
    if (text.isNull())
        return QString();
    return text + QLatin1Char(' ') + (in ? i->inSpeedUnit() : i->outSpeedUnit());
}

// The model's MAC text closes every octet with ":"; shown with that last one, the address
// reads as cut off.
QString macText(const QString &mac)
{
    return mac.endsWith(QLatin1Char(':')) ? mac.chopped(1) : mac;
}

// Bools become the translated Yes or No, and lists are joined with ", ", so ["a", "b"] reads "a,
// b". Any other value uses QVariant's own string form.
QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QApplication::translate("APWDebugWindow", "Yes")
                              : QApplication::translate("APWDebugWindow", "No");
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// The DHCP flags belong to the LAN side; the tool reports nothing of them for the WAN side.
void appendStatus(QList<QStringList> &rows, const QString &side,
    const std::optional<APBSNetworkInterfaceStatus> &status, bool withDhcpFlags)
{
    // A side whose status is absent adds no rows at all, not even empty ones.
    if (!status)
        return;
    // The titles are only marked for translation here and are translated when appended, in the
    // same context. An invalid QVariant marks a field to leave out, which is how the WAN side
    // drops the two DHCP flags.
    const std::pair<const char *, QVariant> fields[] = {
        { QT_TRANSLATE_NOOP("APWDebugWindow", "IP Address"), status->ipAddress },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Netmask"), status->netmask },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Connection"), status->connectionType },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Link"), status->link },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "IP Connection"), status->ipConnection },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "IP Link"), status->ipLink },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Down Speed"), status->downSpeed },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Up Speed"), status->upSpeed },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "Domain"), status->domain },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "DNS Servers"), status->dnsServer },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "DHCP Configurable"),
            withDhcpFlags ? QVariant(status->dhcpConfigurable) : QVariant() },
        { QT_TRANSLATE_NOOP("APWDebugWindow", "DHCP Forwarding"),
            withDhcpFlags ? QVariant(status->dhcpForwarding) : QVariant() },
    };
    // Each kept field becomes one row of side, translated title and value text, so with every
    // field valid the LAN side gives twelve rows and the WAN side ten.
    for (const auto &[name, value] : fields) {
        if (value.isValid())
            rows.append(
                { side, QApplication::translate("APWDebugWindow", name), valueText(value) });
    }
}

} // namespace

// Every call shows, raises and activates the window. If the window has been destroyed, the
// QPointer is null and the next call builds a new one.
APWDebugWindow *APWDebugWindow::sharedAPWDebuggerWindow()
{
    // Made once and kept for the rest of the process; a widget must not outlive the
    // application object, so it goes first thing when that object is destroyed.
    static QPointer<APWDebugWindow> shared;
    if (!shared) {
        shared = new APWDebugWindow;
        qAddPostRoutine([] { delete shared.data(); });
    }
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

// With no parent, Qt::Window makes this a top-level window. Its children are owned through the
// `this` parent.
APWDebugWindow::APWDebugWindow()
    : QWidget(nullptr, Qt::Window)
    , m_title(new ElidedLabel(this))
    , m_monitoring(new QLabel(this))
    , m_debugInfoTable(apwdetail::makeTable(this))
    , m_statusTable(apwdetail::makeTable(this))
    , m_portMappingsTable(apwdetail::makeTable(this))
    , m_refreshInfo(new QPushButton(this))
    , m_refreshNatUtil(new QPushButton(tr("Run Port-Mapping Tool"), this))
    , m_toolMessage(new QLabel(this))
{
    setWindowTitle(tr("Base Station Debug"));
    m_title->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    m_monitoring->setTextFormat(Qt::PlainText);
    m_monitoring->setWordWrap(true);
    m_monitoring->hide();
    layout->addWidget(m_monitoring);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_debugInfoTable);
    auto *tool = new QSplitter(Qt::Horizontal, split);
    tool->addWidget(m_statusTable);
    tool->addWidget(m_portMappingsTable);
    split->addWidget(tool);
    layout->addWidget(split, 1);
    auto *buttons = new QHBoxLayout;
    m_toolMessage->setTextFormat(Qt::PlainText);
    m_toolMessage->setWordWrap(true);
    buttons->addWidget(m_toolMessage, 1);
    buttons->addWidget(m_refreshInfo);
    buttons->addWidget(m_refreshNatUtil);
    layout->addLayout(buttons);
    connect(m_refreshInfo, &QPushButton::clicked, this, &APWDebugWindow::refreshInfoButtonPressed);
    connect(m_refreshNatUtil, &QPushButton::clicked, this,
        &APWDebugWindow::refreshNatUtilButtonPressed);
    resize(900, 560);
    // The device arrives as a QObject under "device" in the user info. The qobject_cast gives null
    // for anything else, and deviceStartedInfoGathering ignores null. Passing `this` as the
    // context ties the observer to this window's lifetime.
    platform::NotificationCenter::defaultCenter().addObserver(
        ZedAdedIzuvuDevice::kDidStartInfoGatheringNotification,
        [this](const platform::Notification &n) {
            deviceStartedInfoGathering(qobject_cast<ZedAdedIzuvuDevice *>(
                n.userInfo.value(QStringLiteral("device")).value<QObject *>()));
        },
        this);
    // No device is set yet, so the tables get their headers with no rows, and the buttons start
    // disabled.
    reloadDebugInfo();
    reloadToolResults();
    updateButtons();
}

// The representation must be set before observe and the reloads, since all of them read
// m_representation and not the device.
void APWDebugWindow::setApwDevice(ZedAdedIzuvuDevice *device)
{
    m_apwDevice = device;
    // The model is kept, also once its station's row is gone; the window then shows what it
    // last had.
    m_representation = device ? device->sharedDeviceRepresentation() : nullptr;
    observe();
    m_title->setText(device ? model::escapedForDisplay(device->name()) : QString());
    reloadDebugInfo();
    reloadToolResults();
    updateButtons();
}

// Old connections are dropped first; otherwise a previous station's signals would keep reloading
// tables that now show another station.
void APWDebugWindow::observe()
{
    for (const QMetaObject::Connection &c : std::as_const(m_observations))
        disconnect(c);
    m_observations.clear();
    if (APBSRepresentation *apbs = m_representation.get()) {
        m_observations << connect(apbs, &APBSRepresentation::interfaceDebugInfoChanged, this,
            &APWDebugWindow::scheduleDebugInfoReload)
                       << connect(apbs, &APBSRepresentation::natUtilResultsChanged, this,
                              &APWDebugWindow::reloadToolResults)
                       << connect(apbs, &APBSRepresentation::monitoringChanged, this,
                              &APWDebugWindow::updateButtons)
                       << connect(apbs, &APBSRepresentation::debugModeChanged, this,
                              &APWDebugWindow::updateButtons)
                       << connect(apbs->natUtilInterface(),
                              &APBSNatUtilInterface::updateInProgressChanged, this,
                              &APWDebugWindow::updateButtons);
    }
}

// The window switches only when all of these hold: a device and a shown model exist, the shown
// model is no longer monitored, the device belongs to the same station, and the device does not
// already use this model.
void APWDebugWindow::deviceStartedInfoGathering(ZedAdedIzuvuDevice *device)
{
    APBSRepresentation *apbs = m_representation.get();
    if (!device || !apbs || apbs->isMonitoring() || !device->isStationOf(*apbs)
        || (device->hasDeviceRepresentation() && device->deviceRepresentation() == apbs))
        return;
    // The station shown is polled again, by a device made anew for it: the window's model is
    // one nothing will poll again.
    const bool debugMode = apbs->debugMode();
    // The debug mode is read before the switch because setApwDevice replaces m_representation. It
    // is then set on the new model so polling continues as it was.
    setApwDevice(device);
    m_representation->setDebugMode(debugMode);
}

// Toggles the flag, and updateButtons then relabels the button to match it.
void APWDebugWindow::refreshInfoButtonPressed()
{
    if (m_representation)
        m_representation->setDebugMode(!m_representation->debugMode());
    updateButtons();
}

// Only starts the tool. Its results come back through natUtilResultsChanged, which
// reloadToolResults handles.
void APWDebugWindow::refreshNatUtilButtonPressed()
{
    if (m_representation && m_representation->natUtilInterface())
        m_representation->natUtilInterface()->updateData();
}

void APWDebugWindow::updateButtons()
{
    APBSRepresentation *apbs = m_representation.get();
    // The debug mode outlives the monitoring, but only a monitored station is polled: the
    // button tells what happens to the polling, not what the flag holds.
    const bool monitored = apbs && apbs->isMonitoring();
    m_refreshInfo->setText(
        monitored && apbs->debugMode() ? tr("Stop Debug Polling") : tr("Start Debug Polling"));
    m_refreshInfo->setEnabled(monitored);
    m_monitoring->setText(apbs && !monitored
            ? tr("This base station is not being monitored, so nothing is read for this "
                 "window. Select it in the list to see it here again.")
            : QString());
    m_monitoring->setVisible(!m_monitoring->text().isEmpty());
    // The button stays disabled while a tool run is in progress, so a second run cannot start on
    // top of it.
    m_refreshNatUtil->setEnabled(apbs != nullptr && !apbs->natUtilInterface()->updateInProgress());
    m_toolMessage->setText(APWPortMappingsViewController::toolStatusText(apbs));
}

// One row per debug record, with nine cells in the same order as the headers passed in
// reloadDebugInfo. Admin and operational state are shown as up or down.
QList<QStringList> APWDebugWindow::debugInfoRows() const
{
    QList<QStringList> rows;
    if (!m_representation)
        return rows;
    for (APBSNetworkInterfaceDebug *i : m_representation->interfaceDebugInfo()) {
        rows.append({ QString::number(i->interfaceNumber()), i->bsdName(), QString::number(i->type),
            macText(i->macAddress), i->adminStatus() ? tr("up") : tr("down"),
            i->operationalStatus() ? tr("up") : tr("down"), QString::number(i->lastChange),
            speedText(i, true), speedText(i, false) });
    }
    return rows;
}

// Rows are added in a fixed order: the WAN rows, then the LAN rows, then a single USB row when
// flags exist.
QList<QStringList> APWDebugWindow::statusRows() const
{
    QList<QStringList> rows;
    if (!m_representation)
        return rows;
    appendStatus(rows, tr("WAN"), m_representation->wanInterfaceStatus(), false);
    appendStatus(rows, tr("LAN"), m_representation->lanInterfaceStatus(), true);
    if (const auto usb = m_representation->usbFlags())
        rows.append({ tr("USB"), tr("Flags"), valueText(*usb) });
    return rows;
}

// Many record signals within one event-loop pass cause one reload: the first queues it, and the
// rest return while it is pending.
void APWDebugWindow::scheduleDebugInfoReload()
{
    if (m_debugInfoReloadPending)
        return;
    m_debugInfoReloadPending = true;
    QMetaObject::invokeMethod(this, &APWDebugWindow::reloadDebugInfo, Qt::QueuedConnection);
}

// The connections are rebuilt on each reload because the record list may have changed. Records no
// longer listed are disconnected.
void APWDebugWindow::observeDebugRecords()
{
    for (const QMetaObject::Connection &c : std::as_const(m_recordObservations))
        disconnect(c);
    m_recordObservations.clear();
    if (!m_representation)
        return;
    for (APBSNetworkInterfaceDebug *record : m_representation->interfaceDebugInfo()) {
        m_recordObservations << connect(record, &APBSNetworkInterface::inOctetsChanged, this,
            &APWDebugWindow::scheduleDebugInfoReload)
                             << connect(record, &APBSNetworkInterface::calculatedSpeedArrayChanged,
                                    this, &APWDebugWindow::scheduleDebugInfoReload);
    }
}

void APWDebugWindow::reloadDebugInfo()
{
    // The flag is cleared before reloading, so a change that arrives during or after this reload
    // queues a fresh one.
    m_debugInfoReloadPending = false;
    observeDebugRecords();
    apwdetail::fillTable(m_debugInfoTable,
        { tr("Number"), tr("Name"), tr("Type"), tr("MAC Address"), tr("Admin"), tr("Operational"),
            tr("Last Change"), tr("In"), tr("Out") },
        debugInfoRows());
}

// With no model, or no forwardings, both tables keep their titles and show no rows.
void APWDebugWindow::reloadToolResults()
{
    apwdetail::fillTable(m_statusTable, { tr("Side"), tr("Key"), tr("Value") }, statusRows());
    QList<QStringList> mappings;
    if (m_representation) {
        if (const auto forwardings = m_representation->staticPortForwardings()) {
            for (const APBSStaticPortForwarding &p : *forwardings) {
                mappings.append({ p.description, p.serviceName, p.ipAddress, p.tcpPublicPorts,
                    p.tcpPrivatePorts, p.udpPublicPorts, p.udpPrivatePorts,
                    p.entryEnabled ? tr("Yes") : tr("No") });
            }
        }
    }
    apwdetail::fillTable(
        m_portMappingsTable, APWPortMappingsViewController::columnTitles(), mappings);
    // The tool's status text depends on its results, so the buttons and message are refreshed
    // after each reload.
    updateButtons();
}
