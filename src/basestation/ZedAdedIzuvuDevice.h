#pragma once

#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"

#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform::dnssd {
class NetService;
}

class ZedAdedIzuvuDevice;
struct ZQKeychainError;

class ZedAdedIzuvuDeviceDelegate
{
public:
    virtual ~ZedAdedIzuvuDeviceDelegate() = default;
    virtual void zedAdedIzuvuDeviceDidVerifySNMPConnection(ZedAdedIzuvuDevice *) { }
    virtual void zedAdedIzuvuDeviceGaveUpVerifingSNMPConnection(ZedAdedIzuvuDevice *) { }
    // The keychain could not be read (locked, its prompt dismissed, no answer): the station is
    // not polled.
    virtual void zedAdedIzuvuDeviceCouldNotReadCommunity(
        ZedAdedIzuvuDevice *, const ZQKeychainError &)
    { }
};

// One base station found by DNS-SD: what its TXT record says (model, identifier, error flag,
// radios), the addresses the mode controller resolved, its SNMP community and the SNMP model
// that polls it. Main thread only.
class ZedAdedIzuvuDevice : public QObject, public APBSRepresentationDelegate
{
    Q_OBJECT

public:
    // Posted (sender: the device; user info "device": the device as QObject) when its
    // monitoring starts.
    static const QString kDidStartInfoGatheringNotification;

    // The saved name and icon of an identifier (normalised MAC text); tests replace it.
    using SavedNameAndIcon = std::function<std::optional<APBSClientNaming::Saved>(const QString &)>;

    // Takes the service (as a child).
    explicit ZedAdedIzuvuDevice(platform::dnssd::NetService *service, QObject *parent = nullptr);
    ~ZedAdedIzuvuDevice() override;

    static QStringList zedAdedIzuvuDeviceKeys();

    QString name() const { return m_name; }
    void setName(const QString &name);
    platform::dnssd::NetService *netService() const { return m_netService; }
    qint64 syAp() const { return m_syAp; }
    QString type() const { return m_type; }
    QString detailedType() const { return m_detailedType; }
    QString primaryIP() const { return m_primaryIP; }
    void setPrimaryIP(const QString &ip);
    QStringList v4IPAddresses() const { return m_v4IPAddresses; }
    QStringList v6IPAddresses() const { return m_v6IPAddresses; }
    void setIPAddresses(const QStringList &v4, const QStringList &v6);
    bool isResolved() const { return m_isResolved; }
    void setResolved(bool resolved) { m_isResolved = resolved; }
    QString iconName() const { return m_iconName; }
    QString uniqueIdentifier() const { return m_uniqueIdentifier; }
    bool hasErrors() const { return m_hasErrors; }
    bool snmpConnectionVerified() const { return m_snmpConnectionVerified; }
    bool analyzingFinished() const { return m_analyzingFinished; }
    QString bonjourName() const { return m_bonjourName; }
    QString macAddress2_4Ghz() const { return m_macAddress2_4Ghz; }
    QString channel2_4Ghz() const { return m_channel2_4Ghz; }
    QString macAddress5Ghz() const { return m_macAddress5Ghz; }
    QString channel5Ghz() const { return m_channel5Ghz; }

    QString systemStatusDescription() const;
    QString systemStatusImageName() const;
    QStringList externalV4IPAddresses();
    QVariantMap zedAdedIzuvuDeviceDictionary() const;

    // Decodes the service's TXT record (or the given data) into the device and its model.
    void interpretTXTData();
    void interpretTXTData(const QByteArray &txtRecordData);

    bool canBeMonitored() const;
    void startInfoGathering();
    void stopInfoGathering();
    bool isMonitoring() const;
    // Why the station, asked to be polled, is not: its connection was given up, or its
    // community could not be read. Over once the station answers, or its polling is stopped
    // or started again.
    enum class Trouble
    {
        None,
        GaveUp,
        CommunityUnread
    };
    Trouble trouble() const { return m_trouble; }
    // Whether a model is one of this station's: made for the same service in the same domain.
    // A station found anew (the mode shown again, the station announced again) gets a new
    // device with a model of its own; an older model may still be held elsewhere.
    bool isStationOf(const APBSRepresentation &apbs) const;
    bool isSNMPConnectionValidated() const;
    void checkForUserAssignedIconAndName();
    // A name and icon the user just saved for this station, taken as the saved ones are
    // (empty values change nothing). The store the lookup reads hears of the save only a
    // moment later.
    void applyUserAssignedNameAndIcon(const QString &name, const QString &iconName);
    void setSavedNameAndIconLookup(SavedNameAndIcon lookup)
    {
        m_savedNameAndIcon = std::move(lookup);
    }

    // Stored in the keychain under the station's identifier; the default community setting
    // when none is stored. Null with *error set when the keychain could not be read (locked,
    // or no answer in time).
    QString snmpCommunityString(ZQKeychainError *error = nullptr);
    // An empty community removes the stored one. False with *error set when the keychain
    // refused to store or remove it: what was set is then used for this station, also when
    // it is found anew, until the program quits.
    bool setSnmpCommunityString(const QString &community, ZQKeychainError *error = nullptr);
    // The same for a station by its identifier, whose device may be gone.
    static bool setSnmpCommunityStringForStation(
        const QString &identifier, const QString &community, ZQKeychainError *error = nullptr);
    static QString defaultCommunityString();
    // Whether the community reaches the station as it is: the text encoding the station is
    // sent it in (its name in *encoding) must carry every character.
    bool canCarryCommunity(const QString &community, QString *encoding = nullptr);

    QString baseStationPassword();
    void setBaseStationPassword(const QString &password) { m_baseStationPassword = password; }

    APBSRepresentation *deviceRepresentation();
    // The same model for a holder that must keep it past this device (the debug window): once
    // the device is gone the model is stopped and no longer asks the device anything.
    std::shared_ptr<APBSRepresentation> sharedDeviceRepresentation();
    bool hasDeviceRepresentation() const { return m_deviceRepresentation != nullptr; }
    // Applied to the model when it is made (tests).
    void setRepresentationSetUp(std::function<void(APBSRepresentation *)> setUp)
    {
        m_representationSetUp = std::move(setUp);
    }

    void setDelegate(ZedAdedIzuvuDeviceDelegate *delegate) { m_delegate = delegate; }
    ZedAdedIzuvuDeviceDelegate *delegate() const { return m_delegate; }

    // APBSRepresentationDelegate
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override { return m_primaryIP; }
    // The one read as the polling started.
    QString communityStringForAPBSRepresentation(APBSRepresentation *) override
    {
        return m_startCommunity ? *m_startCommunity : snmpCommunityString();
    }
    QString baseStationPasswordForAPBSRepresentation(APBSRepresentation *) override
    {
        return baseStationPassword();
    }
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override
    {
        return !m_analyzingFinished;
    }
    void apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *) override;
    void apbsRepresentationVeryfiedSNMPConnection(APBSRepresentation *) override;
    void apbsRepresentationGaveUpVeryfyingSNMPConnection(APBSRepresentation *) override;

signals:
    // Anything the list row or the detail pane shows.
    void deviceChanged();
    void snmpConnectionVerifiedChanged(bool verified);

private:
    void setSyAp(qint64 syAp);

    QString m_name;
    platform::dnssd::NetService *m_netService; // child
    qint64 m_syAp = -1;
    QString m_type;
    QString m_detailedType;
    QString m_primaryIP;
    QStringList m_v4IPAddresses;
    QStringList m_v6IPAddresses;
    bool m_isResolved = false;
    QString m_iconName;
    QString m_uniqueIdentifier;
    bool m_hasErrors = false;
    bool m_snmpConnectionVerified = false;
    bool m_analyzingFinished = false;
    Trouble m_trouble = Trouble::None;
    QString m_bonjourName;
    QString m_macAddress2_4Ghz;
    QString m_channel2_4Ghz;
    QString m_macAddress5Ghz;
    QString m_channel5Ghz;
    std::optional<QString> m_snmpCommunityString; // the last one set, for a station without id
    std::optional<QString> m_startCommunity; // while the model starts
    std::optional<QString> m_baseStationPassword;
    std::shared_ptr<APBSRepresentation> m_deviceRepresentation;
    std::function<void(APBSRepresentation *)> m_representationSetUp;
    SavedNameAndIcon m_savedNameAndIcon;
    ZedAdedIzuvuDeviceDelegate *m_delegate = nullptr; // not owned
};
