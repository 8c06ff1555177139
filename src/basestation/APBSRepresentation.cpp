/*
 * Represents one base station reached over SNMP. Requests go out through a lazily made SNMP
 * interface, each tagged with a key; every reply comes back through setRawValue, which counts it
 * toward the answering state and dispatches it by key to a raw_ handler that parses and stores the
 * values. The mapping table, built from the model code, ties the station's BSD interface names to
 * role keys and their per-role records, and it fills in interface numbers as the interface table
 * is read. start and stop bump a run counter so work begun in an earlier run can tell it was
 * superseded.
 */
#include "basestation/APBSRepresentation.h"

#include "basestation/APBSDeviceUtilities.h"
#include "basestation/BaseStationContract.h"
#include "basestation/BaseStationLog.h"
#include "model/net/ZQIPStringTools.h"

#include <algorithm>
#include <limits>

namespace c = basestation::contract;

// These role keys are the values in the mapping table and the keys of m_roleInterfaces. All three
// Wi-Fi families, guest and bridge included, start with "wifi", which raw_InterfaceInfo relies on
// to choose members of the combined record.
const QString APBSRepresentation::kWan = QStringLiteral("wanInterface");
const QString APBSRepresentation::kLan = QStringLiteral("lanInterface");
const QString APBSRepresentation::kWiFi24 = QStringLiteral("wifi_2_4GhzInterface");
const QString APBSRepresentation::kWiFi5 = QStringLiteral("wifi_5GhzInterface");
const QString APBSRepresentation::kGuest24 = QStringLiteral("wifiGuest_2_4GhzInterface");
const QString APBSRepresentation::kGuest5 = QStringLiteral("wifiGuest_5GhzInterface");
const QString APBSRepresentation::kBridge5 = QStringLiteral("wifiBridge_5GhzInterface");

namespace {

// The leading integer of a text, as the station's numbers are read: blanks, a sign, digits;
// 0 when there are none; saturated at the 64-bit limits.
qint64 longLongValue(const QString &text)
{
    // Reading stops at the first non-digit. For example, "  -12abc" gives -12 and "abc" gives 0.
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 value = 0;
    // The negative limit is one larger because the magnitude of the 64-bit minimum exceeds the
    // maximum by one.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size() && text.at(i).isDigit(); ++i) {
        const quint64 digit = quint64(text.at(i).digitValue());
        // The check comes before the multiply, so value*10+digit can never pass the limit.
        // "9223372036854775808" therefore saturates at the maximum.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    if (negative)
        return value == quint64(std::numeric_limits<qint64>::max()) + 1
            ? std::numeric_limits<qint64>::min()
            : -qint64(value);
    return qint64(value);
}

int intValue(const QString &text)
{
    return int(std::clamp<qint64>(
        longLongValue(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Counters are unsigned; a text that is no number counts as 0.
quint64 counterValue(const QString &text)
{
    return quint64(std::max<qint64>(0, longLongValue(text)));
}

const QString *singleValue(const APBSRepresentation::RawValue &value)
{
    // Each returns null when the reply holds the other kind of value, and the handlers then drop
    // the reply.
    return std::get_if<QString>(&value);
}

const QList<SNMPReplyItem> *items(const APBSRepresentation::RawValue &value)
{
    return std::get_if<QList<SNMPReplyItem>>(&value);
}

struct RoleRecord
{
    const QString *key;
    const char *description;
};

} // namespace

APBSRepresentation::APBSRepresentation(
    const QString &ip, const QString &communityString, const QString &bonjourName, QObject *parent)
    : QObject(parent)
    , m_name(bonjourName)
    , m_primaryIP(ip)
    , m_communityString(communityString)
    , m_naming(APBSClientNaming::system())
    , m_natUtil(std::make_unique<APBSNatUtilInterface>())
{
    // Results of the port-mapping tool come back to this object, and the tool is pointed at the
    // Bonjour name.
    m_natUtil->setDelegate(this);
    m_natUtil->setBaseStationName(bonjourName);
}

APBSRepresentation::~APBSRepresentation()
{
    // The records the combined interface refers to go after it.
    m_combined.reset();
    // Clearing the delegates keeps any late SNMP or tool callback from reaching this object while
    // it is being destroyed.
    if (m_snmp)
        m_snmp->setDelegate(nullptr);
    m_natUtil->setDelegate(nullptr);
}

int APBSRepresentation::modelCode() const
{
    // An out-of-range value yields -1, the same code an unknown model has.
    if (m_syAp < std::numeric_limits<int>::min() || m_syAp > std::numeric_limits<int>::max())
        return -1;
    return int(m_syAp);
}

void APBSRepresentation::setSyAp(qint64 syAp)
{
    m_syAp = syAp;
    const int code = modelCode();
    // State 2 is the value used wherever a model cannot do a feature. A capable model leaves the
    // current state untouched rather than resetting it.
    if (!APBSDeviceUtilities::canAirTunesForSyAP(code))
        m_airTunesActive = 2;
    if (!APBSDeviceUtilities::canDiskSharingForSyAP(code))
        m_diskSharingActive = 2;
    if (!APBSDeviceUtilities::canGuestWiFiForSyAP(code))
        wifiStatus()->setGuestWiFiActive(2);
    emit capabilitiesChanged();
}

void APBSRepresentation::setAirTunesActive(int state)
{
    m_airTunesActive = state;
    emit capabilitiesChanged();
}

void APBSRepresentation::setDiskSharingActive(int state)
{
    m_diskSharingActive = state;
    emit capabilitiesChanged();
}

void APBSRepresentation::setBridgeModeActive(bool on)
{
    m_bridgeModeActive = on;
    emit capabilitiesChanged();
}

SNMPInterface *APBSRepresentation::snmpInterface()
{
    if (!m_snmp) {
        // The factory, when set, replaces the default SNMP interface. The delegate is wired once,
        // when the interface is created.
        m_snmp = m_factory ? m_factory() : std::make_unique<SNMPInterface>();
        m_snmp->setDelegate(this);
    }
    return m_snmp.get();
}

APBSWiFiStatus *APBSRepresentation::wifiStatus()
{
    if (!m_wifiStatus) {
        m_wifiStatus = std::make_unique<APBSWiFiStatus>(m_naming);
        m_wifiStatus->setDelegate(this);
        // The network name comes from the Bonjour TXT data held at creation time.
        m_wifiStatus->setWifiNetworkName(m_txtData.value(c::kTxtNetworkName));
        // A status made anew (after stop) must not forget that this model has no guest Wi-Fi.
        if (m_syAp != -1 && !APBSDeviceUtilities::canGuestWiFiForSyAP(modelCode()))
            m_wifiStatus->setGuestWiFiActive(2);
    }
    return m_wifiStatus.get();
}

APBSNetworkInterface *APBSRepresentation::interfaceForRole(const QString &roleKey)
{
    static const RoleRecord roles[] = {
        { &kWan, "WAN" },
        { &kLan, "LAN" },
        { &kWiFi24, "WiFi 2.4Ghz" },
        { &kWiFi5, "WiFi 5Ghz" },
        { &kGuest24, "Guest WiFi 2.4Ghz" },
        { &kGuest5, "GuestWiFi 5Ghz" },
        { &kBridge5, "WiFi Bridge 5Ghz" },
    };
    // Records are made on first use and kept until stop. An unknown key gets no record and returns
    // nullptr.
    if (const auto found = m_roleInterfaces.constFind(roleKey); found != m_roleInterfaces.cend())
        return found->get();
    for (const RoleRecord &role : roles) {
        if (*role.key == roleKey) {
            auto record
                = std::make_shared<APBSNetworkInterface>(QString::fromLatin1(role.description));
            m_roleInterfaces.insert(roleKey, record);
            return record.get();
        }
    }
    return nullptr;
}

APBSNetworkCombinedInterface *APBSRepresentation::artificialCombinedWiFiInterface()
{
    if (!m_combined)
        m_combined = std::make_unique<APBSNetworkCombinedInterface>(
            QStringLiteral("Combined WiFi Interface"));
    return m_combined.get();
}

QList<APBSNetworkInterfaceDebug *> APBSRepresentation::interfaceDebugInfo() const
{
    QList<APBSNetworkInterfaceDebug *> list;
    // The pointers are owned by m_debugInterfaces and stay valid only until stop clears it.
    for (const auto &record : m_debugInterfaces)
        list.append(record.get());
    return list;
}

QList<APBSNetworkInterface *> APBSRepresentation::sortedInterfaces() const
{
    QList<APBSNetworkInterface *> sorted = m_interfaces;
    // The stable sort keeps discovery order for interfaces that share a number.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto *a, const auto *b) { return a->interfaceNumber() < b->interfaceNumber(); });
    return sorted;
}

bool APBSRepresentation::start()
{
    // Bumping the counter makes any activateSNMPInterface still running further up the stack give
    // up.
    ++m_runs;
    resetAnswering();
    m_interfaceTableRead = false;
    m_mappingTable.clear();
    // Status 3 marks the start; raw_Uptime later sets 1 once the station has answered.
    setSnmpConnectionStatus(3);
    // If activation fails, the state engine is never started.
    if (!activateSNMPInterface())
        return false;
    stateEngine()->start();
    if (isMonitoring())
        emit monitoringChanged(true);
    return true;
}

void APBSRepresentation::setDebugMode(bool on)
{
    if (m_debugMode == on)
        return;
    // Switching debug mode off clears only the rates of the debug records; the rows stay as they
    // were last read.
    m_debugMode = on;
    // The debug table's rates are what the debug polling measures: once it stops they no
    // longer tell how fast anything is, and go. The rows stay as they were last read.
    if (!on) {
        for (const auto &record : std::as_const(m_debugInterfaces))
            record->clearSpeedHistory();
    }
    emit debugModeChanged(on);
}

APBSStateEngine *APBSRepresentation::stateEngine()
{
    if (!m_stateEngine) {
        m_stateEngine = std::make_unique<APBSStateEngine>(this);
        m_stateEngine->setDelegate(this);
        // The optional set-up hook runs once on each new engine, so it also runs again after stop
        // has dropped the old one.
        if (m_engineSetUp)
            m_engineSetUp(m_stateEngine.get());
    }
    return m_stateEngine.get();
}

void APBSRepresentation::apbsStateEngineVeryfiedSNMPConnection(APBSStateEngine *)
{
    if (m_delegate)
        m_delegate->apbsRepresentationVeryfiedSNMPConnection(this);
}

void APBSRepresentation::apbsStateEngineCouldNotVeryfySNMPConnection(APBSStateEngine *) { }

void APBSRepresentation::apbsStateEngineGaveUpVeryfyingSNMPConnection(APBSStateEngine *)
{
    if (m_delegate)
        m_delegate->apbsRepresentationGaveUpVeryfyingSNMPConnection(this);
}

void APBSRepresentation::stop()
{
    // Bumping the counter makes a start in progress that is waiting on the delegate give up.
    ++m_runs;
    const bool wasMonitoring = isMonitoring();
    if (m_stateEngine) {
        m_stateEngine->stop();
        // Dropped later: stop may come from inside one of the engine's own callbacks.
        m_stateEngine.release()->deleteLater();
    }
    // Whatever is still on its way (replies, a walk, a tool run) is dropped with its owner.
    if (m_snmp) {
        // The delegate is cleared before the pending requests are cancelled, so no cancelled reply
        // can reach a handler.
        m_snmp->setDelegate(nullptr);
        m_snmp->cancelPendingRequests();
    }
    m_natUtil->cancel();
    // A new status is made on the next use, and wifiStatus() then reapplies the missing guest
    // Wi-Fi of this model.
    m_wifiStatus.reset();
    m_snmp.reset();
    m_interfaces.clear();
    m_mappingTable.clear();
    m_debugInterfaces.clear();
    // The combined record holds raw pointers to the role records, so it goes before
    // m_roleInterfaces is cleared.
    m_combined.reset();
    m_roleInterfaces.clear();
    m_otherInterfaces.clear();
    m_dhcpClients.clear();
    m_wanStatus.reset();
    m_lanStatus.reset();
    m_usbFlags.reset();
    m_portForwardings.reset();
    emit interfacesChanged();
    emit interfaceDebugInfoChanged();
    emit dhcpClientsChanged();
    emit natUtilResultsChanged();
    emit wifiStatusChanged();
    // Answering is set back to true, so a later start does not begin as silent.
    resetAnswering();
    m_interfaceTableRead = false;
    if (wasMonitoring)
        emit monitoringChanged(false);
}

bool APBSRepresentation::activateSNMPInterface()
{
    // A stop or another start from inside the delegate's answers ends this start.
    const quint64 run = m_runs;
    m_primaryIP = m_delegate ? m_delegate->primaryIPForAPBSRepresentation(this) : QString();
    m_communityString
        = m_delegate ? m_delegate->communityStringForAPBSRepresentation(this) : QString();
    // The delegate's answers may have called stop or start, which would have changed the counter.
    if (run != m_runs)
        return false;
    if (m_primaryIP.isEmpty()) {
        if (m_delegate)
            m_delegate->apbsRepresentationIPForSNMPConnectionUnknown(this);
        return false;
    }
    SNMPInterface *snmp = snmpInterface();
    // The interface is switched off before its host, version and community change, and is switched
    // back on at the end.
    if (snmp->active())
        snmp->setActive(false);
    // The table is rebuilt from the model code, which drops every interface number learned before;
    // it stays empty while the model is unknown.
    updateInterfaceMappingTable();
    snmp->setSNMPVersion(c::kSnmpVersion);
    snmp->setCommunity(m_communityString);
    // An address of neither family sets no remote host.
    switch (ZQIPStringTools::addressTypeOfIP(m_primaryIP)) {
    case ZQIPStringTools::kFamilyIPv4:
        snmp->setRemoteHost(m_primaryIP);
        break;
    case ZQIPStringTools::kFamilyIPv6:
        snmp->config(QStringLiteral("UseIPV6=true"));
        snmp->setRemoteHost(m_primaryIP);
        break;
    default:
        break;
    }
    snmp->setTimeout(0);
    snmp->setActive(true);
    return true;
}

void APBSRepresentation::pollingCycleEnded()
{
    // Each cycle without a reply adds to the silent count. Answering drops to false only after
    // kSilentCyclesBeforeNoAnswer such cycles in a row, and setRawValue resets the count on any
    // reply.
    m_silentCycles = m_repliesThisCycle > 0 ? 0 : m_silentCycles + 1;
    m_repliesThisCycle = 0;
    if (m_silentCycles >= kSilentCyclesBeforeNoAnswer)
        setAnswering(false);
}

void APBSRepresentation::setAnswering(bool answering)
{
    // The signal and the log line come only on a change.
    if (m_answering == answering)
        return;
    m_answering = answering;
    if (!answering)
        qCInfo(lcBaseStation, "%s stopped answering", qPrintable(m_primaryIP));
    emit answeringChanged(answering);
}

void APBSRepresentation::resetAnswering()
{
    m_repliesThisCycle = 0;
    m_silentCycles = 0;
    setAnswering(true);
}

void APBSRepresentation::setSnmpConnectionStatus(int status)
{
    m_snmpConnectionStatus = status;
    emit snmpConnectionStatusChanged(status);
}

// Requests

void APBSRepresentation::requestSystemInfo()
{
    snmpInterface()->getSNMPValueForID(
        c::kStationUptime, 1, QString(), 4, QStringLiteral("raw_Uptime"));
    snmpInterface()->getSNMPValueForID(
        c::kStationFirmware, 1, QString(), 4, QStringLiteral("raw_SystemFirmware"));
}

void APBSRepresentation::updateAvailableInterfaces()
{
    snmpInterface()->getSNMPValueForID(
        c::kIfNumber, 1, QString(), 4, QStringLiteral("raw_InterfaceCount"));
}

void APBSRepresentation::requestInterfaceInfoForIndex(int index)
{
    // The order of these OIDs is the order raw_InterfaceInfo reads: uptime, ifIndex, name, type,
    // address, admin status, in, out. Adding or moving one means changing its eight indices and
    // its size check.
    snmpInterface()->getSNMPValuesForIDs(
        { c::kSysUpTime, c::kIfIndex.arg(index), c::kIfDescr.arg(index), c::kIfType.arg(index),
            c::kIfPhysAddress.arg(index), c::kIfAdminStatus.arg(index), c::kIfInOctets.arg(index),
            c::kIfOutOctets.arg(index) },
        QStringLiteral("raw_InterfaceInfo"));
}

void APBSRepresentation::updateAllInterfacesThroughput()
{
    for (const APBSInterfaceMappingTableEntry &entry : std::as_const(m_mappingTable)) {
        // Only entries whose number an interface-table reply has filled in are polled; before that
        // the table holds -1 and nothing is asked.
        if (entry.interfaceNumber >= 0)
            getThroughputForInterface(entry.interfaceNumber);
    }
}

void APBSRepresentation::getThroughputForInterface(int index)
{
    // The order is name, uptime, in, out, the order in which raw_ThroughputForInterface passes the
    // values to throughputSample.
    snmpInterface()->getSNMPValuesForIDs(
        { c::kIfDescr.arg(index), c::kSysUpTime, c::kIfInOctets.arg(index),
            c::kIfOutOctets.arg(index) },
        QStringLiteral("raw_ThroughputForInterface"));
}

void APBSRepresentation::requestAllWiFiClients()
{
    snmpInterface()->getSNMPValueForID(
        c::kWiFiClientCount, 1, QString(), 4, QStringLiteral("raw_NumberOfWiFiClientsForAllInfo"));
}

void APBSRepresentation::requestNumberOfWiFiClients()
{
    snmpInterface()->getSNMPValueForID(
        c::kWiFiClientCount, 1, QString(), 4, QStringLiteral("raw_NumberOfWiFiClients"));
}

void APBSRepresentation::requestAllDHCPClients()
{
    snmpInterface()->getSNMPValueForID(
        c::kDhcpClientCount, 1, QString(), 4, QStringLiteral("raw_NumberOfDHCPClientsForAllInfo"));
}

void APBSRepresentation::debug_RequestFullInterfaceInformation()
{
    snmpInterface()->getSNMPValueForID(
        c::kIfNumber, 1, QString(), 4, QStringLiteral("raw_InterfaceCountDebugInfo"));
}

void APBSRepresentation::requestDebugInterfaceInfoForIndex(int index)
{
    // These ten OIDs fix the positions raw_InterfaceDebugInfo reads, from ifIndex at 0 to the out
    // counter at 9.
    snmpInterface()->getSNMPValuesForIDs(
        { c::kIfIndex.arg(index), c::kSysUpTime, c::kIfDescr.arg(index), c::kIfType.arg(index),
            c::kIfPhysAddress.arg(index), c::kIfAdminStatus.arg(index), c::kIfOperStatus.arg(index),
            c::kIfLastChange.arg(index), c::kIfInOctets.arg(index), c::kIfOutOctets.arg(index) },
        QStringLiteral("raw_InterfaceDebugInfo"));
}

// Roles and capabilities

void APBSRepresentation::updateInterfaceMappingTable()
{
    if (m_syAp == -1)
        return;
    const int code = modelCode();
    const std::pair<QString, QString> roles[] = {
        { kWan, APBSDeviceUtilities::wanInterfaceNameForSyAP(code) },
        { kLan, APBSDeviceUtilities::lanInterfaceNameForSyAP(code) },
        { kWiFi24, APBSDeviceUtilities::wifi_2_4GhzInterfaceNameForSyAP(code) },
        { kWiFi5, APBSDeviceUtilities::wifi_5GhzInterfaceNameForSyAP(code) },
        { kGuest24, APBSDeviceUtilities::guestWifi_2_4GhzInterfaceNameForSyAP(code) },
        { kGuest5, APBSDeviceUtilities::guestWifi_5GhzInterfaceNameForSyAP(code) },
        { kBridge5, APBSDeviceUtilities::wifiBridge_5GhzInterfaceNameForSyAP(code) },
    };
    // The table is keyed by BSD name, and a role whose name the model lacks is left out. If two
    // roles shared a name, insert would keep the later one in the list.
    QMap<QString, APBSInterfaceMappingTableEntry> table;
    for (const auto &[role, bsdName] : roles) {
        if (!bsdName.isEmpty())
            table.insert(bsdName, APBSInterfaceMappingTableEntry { bsdName, role, -1 });
    }
    m_mappingTable = table;
}

QString APBSRepresentation::nativeInterfaceNameForBSDInterfaceName(const QString &bsdName) const
{
    const APBSInterfaceMappingTableEntry *entry = mappingTableEntryForBSDInterfaceName(bsdName);
    return entry ? entry->nativeInterfaceKey : QString();
}

const APBSInterfaceMappingTableEntry *APBSRepresentation::mappingTableEntryForBSDInterfaceName(
    const QString &bsdName) const
{
    // A null name returns nullptr before the lookup. A returned pointer points into m_mappingTable
    // and lives only until the table is rebuilt or cleared.
    if (bsdName.isNull())
        return nullptr;
    const auto found = m_mappingTable.constFind(bsdName);
    return found == m_mappingTable.cend() ? nullptr : &found.value();
}

void APBSRepresentation::applyModifier(APBSNetworkInterface *interface)
{
    const auto modifier
        = APBSDeviceUtilities::apbsRequiresTroughputModifierForInterface(interface, this);
    // Without a modifier for this interface, the current one, 1.0 unless set earlier, stays.
    if (!modifier)
        return;
    interface->setSpeedModifier(*modifier);
    // A debug record read before the check halves from its next speed on, not its next reply.
    for (const auto &record : std::as_const(m_debugInterfaces)) {
        if (record->bsdName() == interface->bsdName())
            record->setSpeedModifier(*modifier);
    }
}

void APBSRepresentation::determinAPBSCapabilitysBasedOnAvailableInterfaces()
{
    const int code = modelCode();
    const auto *wifi = mappingTableEntryForBSDInterfaceName(
        APBSDeviceUtilities::wifi_2_4GhzInterfaceNameForSyAP(code));
    // The Wi-Fi status is only ever raised to 1 here, never lowered.
    if (wifi && wifi->isActive())
        wifiStatus()->setWifiInterfaceStatus(1);

    if (m_delegate && m_delegate->apbsRepresentationShouldAnalyseInterfaces(this)) {
        const QString lanName = APBSDeviceUtilities::lanInterfaceNameForSyAP(code);
        const QString wanName = APBSDeviceUtilities::wanInterfaceNameForSyAP(code);
        if (!lanName.isEmpty() && !wanName.isEmpty()) {
            APBSNetworkInterface *wan = wanInterface();
            APBSNetworkInterface *lan = lanInterface();
            // Until the interface table listed both ports the next cycle tries again.
            if (!wan->bsdName().isEmpty() && !lan->bsdName().isEmpty()) {
                // A WAN port that is administratively down is read as bridge mode, and the
                // modifier then goes to the LAN record.
                if (wan->adminStatus()) {
                    setBridgeModeActive(false);
                    applyModifier(wan);
                } else {
                    setBridgeModeActive(true);
                    applyModifier(lan);
                }
                m_delegate->apbsRepresentationDidFinishInterfaceAnalysis(this);
            }
        } else {
            // A model lacking a LAN or a WAN name counts as not bridged, and its analysis is
            // finished at once.
            setBridgeModeActive(false);
            m_delegate->apbsRepresentationDidFinishInterfaceAnalysis(this);
        }
    }

    const auto *guest = mappingTableEntryForBSDInterfaceName(
        APBSDeviceUtilities::guestWiFiInterfaceNameForSyAP(code));
    // Guest Wi-Fi is marked active only outside bridge mode, and it is not marked inactive here.
    if (!m_bridgeModeActive && guest && guest->isActive())
        wifiStatus()->setGuestWiFiActive(1);
}

std::optional<qint64> APBSRepresentation::largestTroughputOfAllInterfaces()
{
    APBSCalculatedSpeedRef winner;
    auto consider = [&winner](const APBSCalculatedSpeedRef &candidate) {
        // The winner must be strictly larger, so on a tie the first candidate met stays.
        if (candidate && (!winner || candidate->largestValue() > winner->largestValue()))
            winner = candidate;
    };
    for (const APBSInterfaceMappingTableEntry &entry : std::as_const(m_mappingTable)) {
        if (entry.isActive())
            consider(interfaceForRole(entry.nativeInterfaceKey)->largestSpeedSnapshot());
    }
    // The combined Wi-Fi record counts only while the Wi-Fi interface status is 1.
    if (wifiStatus()->wifiInterfaceStatus() == 1)
        consider(artificialCombinedWiFiInterface()->largestSpeedSnapshot());
    // With no active entry having a largest interval, there is no value at all rather than zero.
    if (!winner)
        return std::nullopt;
    return winner->largestValue();
}

// Replies

void APBSRepresentation::gotMultiValueAnswerForKey(
    const QList<SNMPReplyItem> &items, const QString &key)
{
    setRawValue(key, items);
}

void APBSRepresentation::gotSingleValueAnswerForKey(const QString &value, const QString &key)
{
    setRawValue(key, value);
}

void APBSRepresentation::setValueForKey(const QString &value, const QString &key)
{
    setRawValue(key, value);
}

void APBSRepresentation::setRawValue(const QString &key, const RawValue &value)
{
    // Any reply, whatever becomes of it, shows that the station answers.
    ++m_repliesThisCycle;
    // This counts even a reply whose key has no handler.
    m_silentCycles = 0;
    m_lastReplyTime = QDateTime::currentDateTime();
    setAnswering(true);
    using Handler = void (APBSRepresentation::*)(const RawValue &);
    // The table is built once, on the first reply. Each key is the tag its request was sent with.
    static const QHash<QString, Handler> handlers {
        { QStringLiteral("raw_Uptime"), &APBSRepresentation::raw_Uptime },
        { QStringLiteral("raw_SystemFirmware"), &APBSRepresentation::raw_SystemFirmware },
        { QStringLiteral("raw_InterfaceCount"), &APBSRepresentation::raw_InterfaceCount },
        { QStringLiteral("raw_InterfaceInfo"), &APBSRepresentation::raw_InterfaceInfo },
        { QStringLiteral("raw_ThroughputForInterface"),
            &APBSRepresentation::raw_ThroughputForInterface },
        { QStringLiteral("raw_NumberOfWiFiClientsForAllInfo"),
            &APBSRepresentation::raw_NumberOfWiFiClientsForAllInfo },
        { QStringLiteral("raw_AnalyzeWifiOverview"), &APBSRepresentation::raw_AnalyzeWifiOverview },
        { QStringLiteral("raw_NumberOfDHCPClientsForAllInfo"),
            &APBSRepresentation::raw_NumberOfDHCPClientsForAllInfo },
        { QStringLiteral("raw_AnalyzeDHCPOverview"), &APBSRepresentation::raw_AnalyzeDHCPOverview },
        { QStringLiteral("raw_NumberOfWiFiClients"), &APBSRepresentation::raw_NumberOfWiFiClients },
        { QStringLiteral("raw_InterfaceCountDebugInfo"),
            &APBSRepresentation::raw_InterfaceCountDebugInfo },
        { QStringLiteral("raw_InterfaceDebugInfo"), &APBSRepresentation::raw_InterfaceDebugInfo },
    };
    const Handler handler = handlers.value(key);
    if (!handler) {
        qCDebug(lcBaseStation, "reply for unknown key %s ignored", qPrintable(key));
        return;
    }
    (this->*handler)(value);
}

void APBSRepresentation::raw_Uptime(const RawValue &value)
{
    const QString *text = singleValue(value);
    if (!text)
        return;
    m_systemUptime = longLongValue(*text);
    emit systemInfoChanged();
    // Any uptime reply marks the connection as verified with status 1.
    setSnmpConnectionStatus(1);
}

void APBSRepresentation::raw_SystemFirmware(const RawValue &value)
{
    if (const QString *text = singleValue(value)) {
        m_systemFirmware = *text;
        emit systemInfoChanged();
    }
}

void APBSRepresentation::raw_InterfaceCount(const RawValue &value)
{
    const QString *text = singleValue(value);
    if (!text)
        return;
    // The count is clamped to 0 through kMaxInterfaces. A zero count brings no info replies, so
    // the table is marked read here; otherwise the first info reply marks it.
    const qint64 n = std::clamp<qint64>(longLongValue(*text), 0, kMaxInterfaces);
    if (n == 0)
        m_interfaceTableRead = true;
    for (int index = 1; index <= n; ++index)
        requestInterfaceInfoForIndex(index);
}

void APBSRepresentation::raw_InterfaceInfo(const RawValue &value)
{
    const QList<SNMPReplyItem> *list = items(value);
    // A reply of any other shape is dropped without touching any record.
    if (!list || list->size() != 8)
        return;
    const qint64 timestamp = longLongValue(list->at(0).value);
    const int index = intValue(list->at(1).value);
    const QString name = list->at(2).value;
    const bool adminUp = intValue(list->at(5).value) == 1;
    const quint64 in = counterValue(list->at(6).value);
    const quint64 out = counterValue(list->at(7).value);

    const QString role = nativeInterfaceNameForBSDInterfaceName(name);
    APBSNetworkInterface *record = nullptr;
    if (role.isEmpty()) {
        // An interface without a role is matched by name against earlier unmatched ones, and a new
        // record with no description is made for a new name.
        for (const auto &other : std::as_const(m_otherInterfaces)) {
            if (other->bsdName() == name) {
                record = other.get();
                break;
            }
        }
        if (!record) {
            m_otherInterfaces.append(std::make_shared<APBSNetworkInterface>());
            record = m_otherInterfaces.last().get();
        }
    } else {
        record = interfaceForRole(role);
        // The name is already in the table, since it has a role, so this only stores the index
        // updateAllInterfacesThroughput needs.
        m_mappingTable[name].interfaceNumber = index;
        if (role.startsWith(QLatin1String("wifi")))
            artificialCombinedWiFiInterface()->addInterface(record);
    }
    record->setBsdName(name);
    record->setInOctets(in);
    record->setOutOctets(out);
    record->setAdminStatus(adminUp);
    record->setInterfaceNumber(index);
    // While the debug polling runs, its replies give each role interface its sample; the
    // table asked in the same cycle (the start-up's) would give it a second one a moment
    // later, and the speed would come from those two.
    if (role.isEmpty() || !m_debugMode)
        record->addThroughputSnapshot({ timestamp, in, out, {} });
    // A record is listed only once, however often the table is read.
    if (!m_interfaces.contains(record))
        m_interfaces.append(record);
    m_interfaceTableRead = true;
    emit interfacesChanged();
}

void APBSRepresentation::raw_ThroughputForInterface(const RawValue &value)
{
    const QList<SNMPReplyItem> *list = items(value);
    if (!list || list->size() != 4)
        return;
    // Item 0 is the name, item 1 the uptime, then the in and out counters.
    throughputSample(list->at(0).value, list->at(1).value, list->at(2).value, list->at(3).value);
}

void APBSRepresentation::throughputSample(
    const QString &name, const QString &timestamp, const QString &in, const QString &out)
{
    const QString role = nativeInterfaceNameForBSDInterfaceName(name);
    // Only interfaces with a role get throughput samples; the others are ignored.
    if (role.isEmpty())
        return;
    interfaceForRole(role)->addThroughputSnapshot(
        { longLongValue(timestamp), counterValue(in), counterValue(out), {} });
}

void APBSRepresentation::raw_NumberOfWiFiClientsForAllInfo(const RawValue &value)
{
    const QString *text = singleValue(value);
    if (!text)
        return;
    wifiStatus()->setNumberOfConnectedClients(intValue(*text));
    // The count is stored first; the walk's reply arrives separately under
    // raw_AnalyzeWifiOverview.
    snmpInterface()->walkSubtreeAtOID(
        c::kWiFiClientTable, QStringLiteral("raw_AnalyzeWifiOverview"));
}

void APBSRepresentation::raw_NumberOfWiFiClients(const RawValue &value)
{
    if (const QString *text = singleValue(value))
        wifiStatus()->setNumberOfConnectedClients(intValue(*text));
}

void APBSRepresentation::raw_AnalyzeWifiOverview(const RawValue &value)
{
    const QList<SNMPReplyItem> *list = items(value);
    if (!list) {
        qCWarning(lcBaseStation, "Analyze WiFi is of wrong data type");
        return;
    }
    // A table with an item count that is not a multiple of the column count is dropped whole. An
    // empty walk gives an empty client list.
    if (list->size() % c::kWiFiClientColumns != 0)
        return;
    // The walk gives the table column by column.
    const qsizetype n = list->size() / c::kWiFiClientColumns;
    auto cell = [&](qsizetype client, int column) -> const QString & {
        // The data is column-major. With two clients, client 1's column 3 is at index 1 + 3*2 = 7.
        return list->at(client + column * n).value;
    };
    QList<APBSClientRef> clients;
    for (qsizetype i = 0; i < n; ++i) {
        auto client = std::make_shared<APBSClient>();
        client->setMacAddress(cell(i, 0));
        client->setSupportedOpMode(cell(i, 2));
        client->setTimeAssociated(longLongValue(cell(i, 3)));
        client->setWifiRate(longLongValue(cell(i, 7)));
        client->addWifiStrengthSnapshot(
            { QDateTime(), intValue(cell(i, 5)), intValue(cell(i, 6)) });
        clients.append(client);
    }
    wifiStatus()->addNewClients(clients);
}

void APBSRepresentation::raw_NumberOfDHCPClientsForAllInfo(const RawValue &value)
{
    const QString *text = singleValue(value);
    if (!text)
        return;
    // The clamped count sets how many rows the bulk request asks for.
    const int n = int(std::clamp<qint64>(longLongValue(*text), 0, kMaxDhcpClients));
    snmpInterface()->getTableWithBulkRequest(2, n,
        { c::kSysObjectID, c::kDhcpGroup, c::kDhcpTable, c::kDhcpAddressColumn },
        QStringLiteral("raw_AnalyzeDHCPOverview"));
}

void APBSRepresentation::raw_AnalyzeDHCPOverview(const RawValue &value)
{
    const QList<SNMPReplyItem> *list = items(value);
    if (!list || list->size() < 2)
        return;
    // No more rows than the bulk request asked for; a larger count is no table of ours (and
    // its item count would not fit the arithmetic).
    const qint64 n = longLongValue(list->at(1).value);
    // Item 1 holds the row count, and the pairs of MAC and IP address start at index 2. For
    // example, three clients need 2*3+2 = 8 items.
    if (n < 0 || n > kMaxDhcpClients || list->size() != 2 * n + 2)
        return;
    QMap<QString, APBSClientRef> table;
    for (qsizetype i = 2; i + 1 < list->size(); i += 2) {
        auto client = std::make_shared<APBSClient>();
        client->setMacAddress(list->at(i).value);
        client->setIpAddress(list->at(i + 1).value);
        // A MAC address that appears twice keeps the later row.
        table.insert(client->macAddress(), client);
    }
    // The whole table is replaced, so a client missing from this reply disappears.
    m_dhcpClients = table;
    emit dhcpClientsChanged();
    wifiStatus()->setDhcpClientsDict(table);
}

void APBSRepresentation::raw_InterfaceCountDebugInfo(const RawValue &value)
{
    // Replies of a debug cycle that come after the debug polling was switched off.
    if (!m_debugMode)
        return;
    const QString *text = singleValue(value);
    if (!text)
        return;
    const qint64 n = std::clamp<qint64>(longLongValue(*text), 0, kMaxInterfaces);
    for (int index = 1; index <= n; ++index)
        requestDebugInterfaceInfoForIndex(index);
}

void APBSRepresentation::raw_InterfaceDebugInfo(const RawValue &value)
{
    const QList<SNMPReplyItem> *list = items(value);
    // Replies that arrive after debug mode was switched off are dropped like the count in
    // raw_InterfaceCountDebugInfo.
    if (!m_debugMode || !list || list->size() != 10)
        return;
    const QString name = list->at(2).value;
    APBSNetworkInterfaceDebug *record = nullptr;
    for (const auto &known : std::as_const(m_debugInterfaces)) {
        if (known->bsdName() == name) {
            record = known.get();
            break;
        }
    }
    const bool isNew = record == nullptr;
    std::shared_ptr<APBSNetworkInterfaceDebug> made;
    // A new record is filled in completely before it is appended, so interfaceDebugInfoChanged
    // announces a complete row.
    if (isNew) {
        made = std::make_shared<APBSNetworkInterfaceDebug>();
        record = made.get();
    }
    const quint64 in = counterValue(list->at(8).value);
    const quint64 out = counterValue(list->at(9).value);
    record->setInterfaceNumber(intValue(list->at(0).value));
    record->setBsdName(name);
    record->addThroughputSnapshot({ longLongValue(list->at(1).value), in, out, {} });
    record->type = intValue(list->at(3).value);
    // That text stands for an address the station does not have; otherwise the address is taken
    // from the reply's raw bytes.
    record->macAddress = list->at(4).value == QLatin1String("error: noSuchInstance")
        ? QStringLiteral("Not Available")
        : SNMPInterface::extractMACAddress(list->at(4).rawData);
    record->setAdminStatus(intValue(list->at(5).value) == 1);
    record->setOperationalStatus(intValue(list->at(6).value) == 1);
    record->lastChange = longLongValue(list->at(7).value);
    record->setInOctets(in);
    record->setOutOctets(out);
    // A port whose counters the station counts twice is halved in its role record; its debug
    // record reads the same counters and must be halved alike, or the debug table shows twice
    // the traffic the charts show.
    const QString role = nativeInterfaceNameForBSDInterfaceName(name);
    if (!role.isEmpty())
        record->setSpeedModifier(interfaceForRole(role)->speedModifier());
    if (isNew) {
        m_debugInterfaces.append(made);
        emit interfaceDebugInfoChanged();
    }
    // This is the role record's sample while debug mode is on, and it stands in for the one
    // raw_InterfaceInfo then skips.
    throughputSample(name, list->at(1).value, list->at(8).value, list->at(9).value);
}

void APBSRepresentation::apbsWiFiStatusNeedsDHCPRefresh(APBSWiFiStatus *)
{
    requestAllDHCPClients();
}

void APBSRepresentation::apbsNatUtilInterfaceDidGetResults(
    APBSNatUtilInterface *, const APBSNatUtilResults &results)
{
    // A part the tool did not report keeps its last value, whereas the port forwardings are always
    // replaced and empty when the output had no table.
    if (results.wan)
        m_wanStatus = results.wan;
    if (results.lan)
        m_lanStatus = results.lan;
    if (results.usbFlags)
        m_usbFlags = results.usbFlags;
    m_portForwardings = results.portForwardings;
    emit natUtilResultsChanged();
}
