/*
 * Builds a record for one network link from its sysfs description. The link's kind picks type
 * strings, an icon and a translated display name from a fixed table, and the link's name keys its
 * live state. networkInterfaceWithSCInterface makes the record and calls analyzeSCInterface, which
 * fills it and reads the current link and IPv4 state. It then registers two observers on the
 * default notification center, and the destructor removes them. Each notification re-reads its
 * state and tells the delegate; link changes are also posted as
 * kTarvikNotificationInterfaceLinkStatusChange.
 */
#include "model/env/ZQSystemOSXNetworkInterface.h"

#include "model/env/ZQSCNotificationManager.h"
#include "platform/netlink/Sysfs.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <QCoreApplication>

namespace {

struct KindInfo
{
    platform::LinkKind kind;
    const char *type; // the configuration's interface type
    const char *hardware; // the configuration entity of the hardware
    const char *icon;
    const char *name; // display name, translated
};

// Only the kinds listed here get a record. Bond and VLAN reuse Ethernet's hardware entity. The
// Wi-Fi type string "IEEE80211" is the one interfaceInactiveDescriptionStringForType tests for.
constexpr KindInfo kKinds[] = {
    { platform::LinkKind::Ethernet, "Ethernet", "Ethernet", "networkScannerSettingsEthernet",
        QT_TRANSLATE_NOOP("ZQSystemOSXNetworkInterface", "Ethernet") },
    { platform::LinkKind::IEEE80211, "IEEE80211", "AirPort", "networkScannerSettingsAirport",
        QT_TRANSLATE_NOOP("ZQSystemOSXNetworkInterface", "Wi-Fi") },
    { platform::LinkKind::Bond, "Bond", "Ethernet", "networkScannerSettingsBondedEthernet",
        QT_TRANSLATE_NOOP("ZQSystemOSXNetworkInterface", "Bond") },
    { platform::LinkKind::VLAN, "VLAN", "Ethernet", "networkScannerSettingsCiscoIPSec",
        QT_TRANSLATE_NOOP("ZQSystemOSXNetworkInterface", "VLAN") },
};

// A linear scan; nullptr for an unlisted kind, which makes analyzeSCInterface return false.
const KindInfo *kindInfo(platform::LinkKind kind)
{
    for (const KindInfo &info : kKinds) {
        if (info.kind == kind)
            return &info;
    }
    return nullptr;
}

} // namespace

// The copy takes the descriptive fields and link state but gets no notification manager, no
// observer tokens and no delegate. It receives no updates, and its destructor removes nothing.
ZQSystemOSXNetworkInterface::ZQSystemOSXNetworkInterface(const ZQSystemOSXNetworkInterface &other)
    : ZQSystemNetworkInterface(other)
    , interfaceDescription(other.interfaceDescription)
    , scPropNetworkInterfaceType(other.scPropNetworkInterfaceType)
    , scNetworkInterfaceType(other.scNetworkInterfaceType)
    , scNetworkInterfaceHardwareType(other.scNetworkInterfaceHardwareType)
    , iconName(other.iconName)
    , linkStatus(other.linkStatus)
{
    delegate = nullptr;
}

ZQSystemOSXNetworkInterface::~ZQSystemOSXNetworkInterface()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    if (m_linkObserver)
        center.removeObserver(m_linkObserver);
    if (m_ipv4Observer)
        center.removeObserver(m_ipv4Observer);
}

std::unique_ptr<ZQSystemOSXNetworkInterface>
ZQSystemOSXNetworkInterface::networkInterfaceWithSCInterface(const platform::SysfsLink &link)
{
    auto record = std::make_unique<ZQSystemOSXNetworkInterface>();
    record->linkStatus = false;
    // An unsupported kind returns null before any observer is added, so the discarded record's
    // tokens are still 0.
    if (!record->analyzeSCInterface(link))
        return nullptr;
    auto &center = platform::NotificationCenter::defaultCenter();
    ZQSystemOSXNetworkInterface *self = record.get();
    const void *manager = self->scNotificationManager();
    // The observers go in the destructor, before the record does.
    self->m_linkObserver = center.addObserver(self->linkKey(), manager,
        [self](const platform::Notification &) { self->linkStatusDidChange(); });
    self->m_ipv4Observer = center.addObserver(self->ipv4Key(), manager,
        [self](const platform::Notification &) { self->ipV4StatusDidChange(); });
    return record;
}

bool ZQSystemOSXNetworkInterface::analyzeSCInterface(const platform::SysfsLink &link)
{
    const KindInfo *info = kindInfo(link.kind);
    if (!info)
        return false;
    // This one is "Ethernet" for every kind; only the other type fields vary.
    scPropNetworkInterfaceType = QStringLiteral("Ethernet");
    scNetworkInterfaceType = QLatin1String(info->type);
    scNetworkInterfaceHardwareType = QLatin1String(info->hardware);
    iconName = QLatin1String(info->icon);
    // Example: an Ethernet link named "en0" gets the description "Ethernet (en0)" and bsdName
    // "en0". With an empty name, both are left as they were.
    if (!link.name.isEmpty()) {
        // Several links of one kind are common here, so the name tells them apart.
        interfaceDescription = QStringLiteral("%1 (%2)").arg(
            QCoreApplication::translate("ZQSystemOSXNetworkInterface", info->name), link.name);
        bsdName = link.name;
    }
    if (!bsdName.isEmpty()) {
        evaluateLinkStatus();
        evaluateIPv4Status();
        // Limits the manager to this link's two keys, e.g. "State:/Network/Interface/en0/Link" and
        // "State:/Network/Interface/en0/IPv4".
        scNotificationManager()->setObservedKeys({ linkKey(), ipv4Key() }, {});
    }
    return true;
}

QString ZQSystemOSXNetworkInterface::linkKey() const
{
    return QStringLiteral("State:/Network/Interface/%1/Link").arg(bsdName);
}

QString ZQSystemOSXNetworkInterface::ipv4Key() const
{
    return QStringLiteral("State:/Network/Interface/%1/IPv4").arg(bsdName);
}

ZQSCNotificationManager *ZQSystemOSXNetworkInterface::scNotificationManager()
{
    if (!m_scNotificationManager)
        m_scNotificationManager = std::make_unique<ZQSCNotificationManager>();
    return m_scNotificationManager.get();
}

void ZQSystemOSXNetworkInterface::evaluateLinkStatus()
{
    if (bsdName.isEmpty())
        return;
    // A missing or non-map value gives an empty map, and then linkStatus keeps its previous value.
    const QVariantMap link = scNotificationManager()->valueForSCStoreKey(linkKey()).toMap();
    if (link.contains(QStringLiteral("Active")))
        linkStatus = link.value(QStringLiteral("Active")).toBool();
}

void ZQSystemOSXNetworkInterface::evaluateIPv4Status()
{
    if (!bsdName.isEmpty())
        analyzeBSDInterfaceForSCInterface();
}

void ZQSystemOSXNetworkInterface::analyzeBSDInterfaceForSCInterface()
{
    ifaddrs *list = nullptr;
    // When the address list cannot be read, the current addresses are left untouched.
    if (getifaddrs(&list) != 0)
        return;
    const QByteArray name = bsdName.toLocal8Bit();
    const ifaddrs *found = nullptr;
    // Takes the first IPv4 entry whose name equals bsdName; entries with no address are skipped.
    for (const ifaddrs *entry = list; entry && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && name == entry->ifa_name)
            found = entry;
    }
    // An address that left the interface must leave the record too: offered as a scan range
    // it would sweep a network this machine is no longer on.
    if (found)
        analyzeBSDInterface(found);
    else
        clearAddresses();
    // Freed only after analyzeBSDInterface is done, since found points into this list.
    freeifaddrs(list);
}

void ZQSystemOSXNetworkInterface::linkStatusDidChange()
{
    // Re-read before posting, so notification observers and the delegate see the new value.
    evaluateLinkStatus();
    platform::NotificationCenter::defaultCenter().post(
        kTarvikNotificationInterfaceLinkStatusChange, this);
    if (delegate)
        delegate->zqSystemNetworkInterfaceLinkStatusChange(this, linkStatus);
}

void ZQSystemOSXNetworkInterface::ipV4StatusDidChange()
{
    evaluateIPv4Status();
    if (delegate)
        delegate->zqSystemNetworkInterfaceDidChangeIPv4Status(this);
}

QString ZQSystemOSXNetworkInterface::interfaceInactiveDescriptionStringForType(
    const QString &scNetworkInterfaceType)
{
    if (scNetworkInterfaceType == QLatin1String("IEEE80211"))
        return QCoreApplication::translate("ZQSystemOSXNetworkInterface", "Off");
    return QCoreApplication::translate("ZQSystemOSXNetworkInterface", "Not Connected");
}

std::unique_ptr<ZQSystemNetworkInterface> ZQSystemOSXNetworkInterface::copy() const
{
    // Uses new directly because std::make_unique cannot reach the private copy constructor.
    return std::unique_ptr<ZQSystemNetworkInterface>(new ZQSystemOSXNetworkInterface(*this));
}
