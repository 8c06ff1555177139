#pragma once

#include "basestation/APBSClient.h"
#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSStateEngine.h"
#include "basestation/APBSWiFiStatus.h"
#include "basestation/SNMPInterface.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class APBSRepresentation;

// Which interface of the station plays a role: its name there (ifDescr), the role (the key
// of the role record) and its ifIndex once the interface table listed it (-1 before).
struct APBSInterfaceMappingTableEntry
{
    QString bsdName;
    QString nativeInterfaceKey;
    int interfaceNumber = -1;
    bool isActive() const { return interfaceNumber != -1; }
};

class APBSRepresentationDelegate
{
public:
    virtual ~APBSRepresentationDelegate() = default;
    virtual QString primaryIPForAPBSRepresentation(APBSRepresentation *) { return QString(); }
    virtual QString communityStringForAPBSRepresentation(APBSRepresentation *) { return QString(); }
    virtual QString baseStationPasswordForAPBSRepresentation(APBSRepresentation *)
    {
        return QString();
    }
    virtual bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) { return false; }
    virtual void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) { }
    virtual void apbsRepresentationVeryfiedSNMPConnection(APBSRepresentation *) { }
    virtual void apbsRepresentationCouldNotVeryfySNMPConnection(APBSRepresentation *) { }
    virtual void apbsRepresentationGaveUpVeryfyingSNMPConnection(APBSRepresentation *) { }
    virtual void apbsRepresentationIPForSNMPConnectionUnknown(APBSRepresentation *) { }
};

// The SNMP-backed model of one base station: it sets up the SNMP client for the station's
// address and community, sends the requests the polling asks for, and turns each reply,
// through the handler of its "raw_" key, into interface records with counter samples, Wi-Fi
// and DHCP clients, the bridge-mode flag and capability states. It also takes the WAN/LAN
// status and port forwardings from the port-mapping tool. Main thread only.
class APBSRepresentation : public QObject,
                           public SNMPInterfaceDelegate,
                           public APBSStateEngineDelegate,
                           public APBSWiFiStatusDelegate,
                           public APBSNatUtilInterfaceDelegate
{
    Q_OBJECT

public:
    // Counts from the station are bounded before they drive requests.
    static constexpr int kMaxInterfaces = 256;
    // Polling cycles in a row without any reply after which the station no longer answers.
    static constexpr int kSilentCyclesBeforeNoAnswer = 5;
    static constexpr int kMaxDhcpClients = 511;

    // Role keys, as the mapping table names them.
    static const QString kWan;
    static const QString kLan;
    static const QString kWiFi24;
    static const QString kWiFi5;
    static const QString kGuest24;
    static const QString kGuest5;
    static const QString kBridge5;

    // A reply: one value's text, or the objects of a reply of two or more.
    using RawValue = std::variant<QString, QList<SNMPReplyItem>>;
    using SNMPInterfaceFactory = std::function<std::unique_ptr<SNMPInterface>()>;

    APBSRepresentation(const QString &ip, const QString &communityString,
        const QString &bonjourName, QObject *parent = nullptr);
    ~APBSRepresentation() override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString bonjourDomain() const { return m_bonjourDomain; }
    void setBonjourDomain(const QString &domain) { m_bonjourDomain = domain; }
    QString primaryIP() const { return m_primaryIP; }
    QString communityString() const { return m_communityString; }
    qint64 syAp() const { return m_syAp; }
    // Also marks the capabilities this model does not offer (state 2).
    void setSyAp(qint64 syAp);
    QMap<QString, QString> txtData() const { return m_txtData; }
    void setTxtData(const QMap<QString, QString> &fields) { m_txtData = fields; }
    void setDelegate(APBSRepresentationDelegate *delegate) { m_delegate = delegate; }

    // Made on first use; tests may hand in their own client (with this object as delegate).
    SNMPInterface *snmpInterface();
    void setSNMPInterfaceFactory(SNMPInterfaceFactory factory) { m_factory = std::move(factory); }
    void setClientNaming(APBSClientNaming naming) { m_naming = std::move(naming); }
    // The polling; made on first use, dropped at stop.
    APBSStateEngine *stateEngine();
    bool hasStateEngine() const { return m_stateEngine != nullptr; }
    // Applied to each engine when it is made (tests: clock, DNS-SD checkers).
    void setStateEngineSetUp(std::function<void(APBSStateEngine *)> setUp)
    {
        m_engineSetUp = std::move(setUp);
    }

    int snmpConnectionStatus() const { return m_snmpConnectionStatus; }
    std::optional<qint64> systemUptime() const { return m_systemUptime; }
    QString systemFirmware() const { return m_systemFirmware; }

    const QMap<QString, APBSInterfaceMappingTableEntry> &interfaceMappingTable() const
    {
        return m_mappingTable;
    }
    QList<APBSNetworkInterface *> interfaces() const { return m_interfaces; }
    QList<APBSNetworkInterface *> sortedInterfaces() const;
    // The record of a role key, made on first use; nullptr for an unknown key.
    APBSNetworkInterface *interfaceForRole(const QString &roleKey);
    APBSNetworkInterface *wanInterface() { return interfaceForRole(kWan); }
    APBSNetworkInterface *lanInterface() { return interfaceForRole(kLan); }
    APBSNetworkInterface *wifi_2_4GhzInterface() { return interfaceForRole(kWiFi24); }
    APBSNetworkInterface *wifi_5GhzInterface() { return interfaceForRole(kWiFi5); }
    APBSNetworkInterface *wifiGuest_2_4GhzInterface() { return interfaceForRole(kGuest24); }
    APBSNetworkInterface *wifiGuest_5GhzInterface() { return interfaceForRole(kGuest5); }
    APBSNetworkInterface *wifiBridge_5GhzInterface() { return interfaceForRole(kBridge5); }
    APBSNetworkCombinedInterface *artificialCombinedWiFiInterface();
    // Filled by the debug polling only; switched off, the rows stay without their rates.
    QList<APBSNetworkInterfaceDebug *> interfaceDebugInfo() const;

    // Survives stop: a station monitored again goes on with the debug polling it had. Debug
    // replies that come while it is off are not taken.
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on);
    bool bridgeModeActive() const { return m_bridgeModeActive; }
    int airTunesActive() const { return m_airTunesActive; }
    void setAirTunesActive(int state);
    int diskSharingActive() const { return m_diskSharingActive; }
    void setDiskSharingActive(int state);

    // Made on first use; stop drops it (wifiStatusChanged), and the next use makes a new one.
    APBSWiFiStatus *wifiStatus();
    const QMap<QString, APBSClientRef> &dhcpClients() const { return m_dhcpClients; }

    APBSNatUtilInterface *natUtilInterface() const { return m_natUtil.get(); }
    std::optional<APBSNetworkInterfaceStatus> wanInterfaceStatus() const { return m_wanStatus; }
    std::optional<APBSNetworkInterfaceStatus> lanInterfaceStatus() const { return m_lanStatus; }
    std::optional<QVariant> usbFlags() const { return m_usbFlags; }
    std::optional<QList<APBSStaticPortForwarding>> staticPortForwardings() const
    {
        return m_portForwardings;
    }
    QVariantMap staticPortMappings() const { return m_staticPortMappings; }

    // Monitoring. start answers whether the SNMP client could be set up (and the polling
    // started).
    bool start();
    void stop();
    // Whether the polling runs (from start until stop).
    bool isMonitoring() const { return m_stateEngine && m_stateEngine->shouldBeRunning(); }
    // Whether the monitored station answers: no longer once it sent nothing through
    // kSilentCyclesBeforeNoAnswer polling cycles in a row, again with its next reply. Speeds
    // computed meanwhile are 0 for want of samples, not because nothing flows.
    bool answering() const { return m_answering; }
    // When the station's last reply came; invalid before the first.
    QDateTime lastReplyTime() const { return m_lastReplyTime; }
    // The engine ends each polling cycle with this: it counts the cycles without a reply.
    void pollingCycleEnded();
    // Whether the interface table was read since the start: a row of it came, or it has none.
    // The start-up's port check and capabilities need it.
    bool interfaceTableRead() const { return m_interfaceTableRead; }
    // False also when a stop or another start came while the delegate was being asked.
    bool activateSNMPInterface();

    // Requests; the replies come back under their "raw_" keys.
    void validateSNMPConnection() { requestSystemInfo(); }
    void requestSystemInfo();
    void updateAvailableInterfaces();
    void requestInterfaceInfoForIndex(int index);
    void updateAllInterfacesThroughput();
    void getThroughputForInterface(int index);
    void requestAllWiFiClients();
    void requestNumberOfWiFiClients();
    void requestAllDHCPClients();
    void debug_RequestFullInterfaceInformation();
    void requestDebugInterfaceInfoForIndex(int index);

    void determinAPBSCapabilitysBasedOnAvailableInterfaces();
    void updateInterfaceMappingTable();
    // The role key of an interface name; null for an unknown name.
    QString nativeInterfaceNameForBSDInterfaceName(const QString &bsdName) const;
    const APBSInterfaceMappingTableEntry *mappingTableEntryForBSDInterfaceName(
        const QString &bsdName) const;
    std::optional<qint64> largestTroughputOfAllInterfaces();

    // A reply under its key; unknown keys and values of the wrong kind are ignored.
    void setRawValue(const QString &key, const RawValue &value);

    // SNMPInterfaceDelegate
    void gotMultiValueAnswerForKey(const QList<SNMPReplyItem> &items, const QString &key) override;
    void gotSingleValueAnswerForKey(const QString &value, const QString &key) override;
    void setValueForKey(const QString &value, const QString &key) override;
    // APBSStateEngineDelegate
    void apbsStateEngineVeryfiedSNMPConnection(APBSStateEngine *engine) override;
    void apbsStateEngineCouldNotVeryfySNMPConnection(APBSStateEngine *engine) override;
    void apbsStateEngineGaveUpVeryfyingSNMPConnection(APBSStateEngine *engine) override;
    // APBSWiFiStatusDelegate
    void apbsWiFiStatusNeedsDHCPRefresh(APBSWiFiStatus *status) override;
    // APBSNatUtilInterfaceDelegate
    void apbsNatUtilInterfaceDidGetResults(
        APBSNatUtilInterface *tool, const APBSNatUtilResults &results) override;

signals:
    void snmpConnectionStatusChanged(int status); // on every uptime reply, too
    void systemInfoChanged();
    void interfacesChanged();
    void interfaceDebugInfoChanged();
    void capabilitiesChanged();
    void dhcpClientsChanged();
    void natUtilResultsChanged();
    void monitoringChanged(bool monitoring);
    void answeringChanged(bool answering);
    void debugModeChanged(bool on);
    // The Wi-Fi status object was dropped: who follows its clients takes wifiStatus() again.
    void wifiStatusChanged();

private:
    int modelCode() const;
    void setSnmpConnectionStatus(int status);
    void setAnswering(bool answering);
    // Forgets the replies counted so far: the station counts as answering.
    void resetAnswering();
    void setBridgeModeActive(bool on);
    void applyModifier(APBSNetworkInterface *interface);

    void raw_Uptime(const RawValue &value);
    void raw_SystemFirmware(const RawValue &value);
    void raw_InterfaceCount(const RawValue &value);
    void raw_InterfaceInfo(const RawValue &value);
    void raw_ThroughputForInterface(const RawValue &value);
    void raw_NumberOfWiFiClientsForAllInfo(const RawValue &value);
    void raw_AnalyzeWifiOverview(const RawValue &value);
    void raw_NumberOfDHCPClientsForAllInfo(const RawValue &value);
    void raw_AnalyzeDHCPOverview(const RawValue &value);
    void raw_NumberOfWiFiClients(const RawValue &value);
    void raw_InterfaceCountDebugInfo(const RawValue &value);
    void raw_InterfaceDebugInfo(const RawValue &value);
    void throughputSample(
        const QString &name, const QString &timestamp, const QString &in, const QString &out);

    QString m_name;
    QString m_bonjourDomain;
    QString m_primaryIP;
    QString m_communityString;
    qint64 m_syAp = -1;
    QMap<QString, QString> m_txtData;
    APBSRepresentationDelegate *m_delegate = nullptr; // not owned

    SNMPInterfaceFactory m_factory;
    APBSClientNaming m_naming;
    std::unique_ptr<SNMPInterface> m_snmp;
    std::unique_ptr<APBSStateEngine> m_stateEngine;
    std::function<void(APBSStateEngine *)> m_engineSetUp;
    int m_snmpConnectionStatus = 3;
    bool m_answering = true;
    bool m_interfaceTableRead = false;
    quint64 m_runs = 0; // counts starts and stops: one that changes it overtakes a waiting start
    int m_repliesThisCycle = 0;
    int m_silentCycles = 0;
    QDateTime m_lastReplyTime;
    std::optional<qint64> m_systemUptime;
    QString m_systemFirmware;

    QMap<QString, APBSInterfaceMappingTableEntry> m_mappingTable;
    QList<APBSNetworkInterface *> m_interfaces; // not owned: role and other records below
    QHash<QString, std::shared_ptr<APBSNetworkInterface>> m_roleInterfaces;
    QList<std::shared_ptr<APBSNetworkInterface>> m_otherInterfaces;
    std::unique_ptr<APBSNetworkCombinedInterface> m_combined;
    QList<std::shared_ptr<APBSNetworkInterfaceDebug>> m_debugInterfaces;

    bool m_debugMode = false;
    bool m_bridgeModeActive = false;
    int m_airTunesActive = 3;
    int m_diskSharingActive = 3;

    std::unique_ptr<APBSWiFiStatus> m_wifiStatus;
    QMap<QString, APBSClientRef> m_dhcpClients;

    std::unique_ptr<APBSNatUtilInterface> m_natUtil;
    std::optional<APBSNetworkInterfaceStatus> m_wanStatus;
    std::optional<APBSNetworkInterfaceStatus> m_lanStatus;
    std::optional<QVariant> m_usbFlags;
    std::optional<QList<APBSStaticPortForwarding>> m_portForwardings;
    QVariantMap m_staticPortMappings;
};
