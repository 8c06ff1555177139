#pragma once

#include <memory>

class ZQSystemNetworkInterface;

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The parameters of one network scan: the IPv4 range to sweep and the addresses that bound
// it, the per-address time-out and the scan's switches. The scanner and its probes share one
// record (std::shared_ptr) and read it while the scan runs; copy() makes an independent one.
class NetworkScanContainer
{
public:
    // The most addresses one sweep may cover: a /16 subnet without its network and broadcast
    // addresses. A larger range would take hours and is refused instead of started.
    static constexpr qint64 kMaxScanAddresses = 65534;

    NetworkScanContainer() = default;

    // From a local interface record: its range and addresses, the defaults set. Nil for no
    // interface, and with *error = "range too large" for a range beyond kMaxScanAddresses.
    static std::unique_ptr<NetworkScanContainer> initScanContainerWithOSXInterfaces(
        const ZQSystemNetworkInterface *interface, QString *error = nullptr);
    // From a subnet record ("StartIP", "EndIP", "BroadcastAddress", "NetworkAddress") and the
    // own address, with the defaults set. Nil with *error = "range too large" when the range
    // holds more than kMaxScanAddresses addresses.
    static std::unique_ptr<NetworkScanContainer> initScanContainer(
        const QVariantMap &subnet, const QString &ownIP, QString *error = nullptr);

    // A new record with every property copied (no defaults run; the count is the source's).
    std::unique_ptr<NetworkScanContainer> copy() const;

    void setupDefaultScanParameters();
    void updateHostCount();

    // end - start + 1 on host-order values, as a signed 32-bit number (negative when the end
    // lies below the start); 0 when either text does not parse as dotted IPv4.
    static int maxNumbersOfHostsInRange(const QString &startIP, const QString &endIP);
    static bool isAdHocNetwork(const QString &ip);
    bool ipIsInScanRange(const QString &ip) const;

    // Why this range cannot be scanned, for the user: "range too large" when it holds more than
    // kMaxScanAddresses addresses; empty when it can.
    QString rangeError() const;

    QString startIP() const { return m_startIP; }
    // Only stores: a caller that narrows the range sets the start first and the end second.
    void setStartIP(const QString &ip) { m_startIP = ip; }
    QString endIP() const { return m_endIP; }
    // Stores and recounts the range; setting the same text again does nothing.
    void setEndIP(const QString &ip);
    QString ownIP() const { return m_ownIP; }
    void setOwnIP(const QString &ip) { m_ownIP = ip; }
    QString broadcastAddress() const { return m_broadcastAddress; }
    void setBroadcastAddress(const QString &ip) { m_broadcastAddress = ip; }
    QString networkAddress() const { return m_networkAddress; }
    void setNetworkAddress(const QString &ip) { m_networkAddress = ip; }
    int maxHostCount() const { return m_maxHostCount; }
    void setMaxHostCount(int count) { m_maxHostCount = count; }
    // Seconds per address; 0 when the record carries no time-out.
    double timeout() const { return m_timeout.toDouble(); }
    bool hasTimeout() const { return m_timeout.isValid(); }
    void setTimeout(const QVariant &seconds) { m_timeout = seconds; }

    bool isAdHocNetwork() const { return m_isAdHocNetwork; }
    void setIsAdHocNetwork(bool on) { m_isAdHocNetwork = on; }
    bool broadcastPingOnly() const { return m_broadcastPingOnly; }
    void setBroadcastPingOnly(bool on) { m_broadcastPingOnly = on; }
    bool resolveHostsViaDNS() const { return m_resolveHostsViaDNS; }
    void setResolveHostsViaDNS(bool on) { m_resolveHostsViaDNS = on; }
    bool includeSelfToScan() const { return m_includeSelfToScan; }
    void setIncludeSelfToScan(bool on) { m_includeSelfToScan = on; }
    int desiredInterface() const { return m_desiredInterface; }
    void setDesiredInterface(int index) { m_desiredInterface = index; }
    bool scanGeoPosition() const { return m_scanGeoPosition; }
    void setScanGeoPosition(bool on) { m_scanGeoPosition = on; }
    bool checkForInternet() const { return m_checkForInternet; }
    void setCheckForInternet(bool on) { m_checkForInternet = on; }
    bool checkIfNetworkKnown() const { return m_checkIfNetworkKnown; }
    void setCheckIfNetworkKnown(bool on) { m_checkIfNetworkKnown = on; }
    bool isPersonalHotspot() const { return m_isPersonalHotspot; }
    void setIsPersonalHotspot(bool on) { m_isPersonalHotspot = on; }

private:
    static std::unique_ptr<NetworkScanContainer> withAddresses(const QString &startIP,
        const QString &endIP, const QString &ownIP, const QString &broadcastAddress,
        const QString &networkAddress, QString *error);
    NetworkScanContainer(const NetworkScanContainer &) = default;
    NetworkScanContainer &operator=(const NetworkScanContainer &) = default;

    QString m_startIP;
    QString m_endIP;
    QString m_ownIP;
    QString m_broadcastAddress;
    QString m_networkAddress;
    int m_maxHostCount = 0;
    QVariant m_timeout; // invalid: no time-out stored
    bool m_isAdHocNetwork = false;
    bool m_broadcastPingOnly = false;
    bool m_resolveHostsViaDNS = false;
    bool m_includeSelfToScan = false;
    int m_desiredInterface = 0;
    bool m_scanGeoPosition = false;
    bool m_checkForInternet = false;
    bool m_checkIfNetworkKnown = false;
    bool m_isPersonalHotspot = false;
};
