#include "basestation/ZedAdedIzuvuDevice.h"

#include "basestation/APBSDeviceUtilities.h"
#include "basestation/BaseStationContract.h"
#include "basestation/BaseStationLog.h"
#include "basestation/MACAddressFormatterValueTransformer.h"
#include "basestation/ZedAdedIzuvuTXTRecord.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/NetService.h"

#include <limits>

#include <QHash>

namespace c = basestation::contract;
using platform::dnssd::NetService;

namespace {

// The communities the keychain refused to store or to remove, by station account, for the
// rest of the run: a station found anew (the mode shown again, the station announced again) is
// a new device and must be asked with what the user chose all the same. An empty entry stands
// for the default community (the stored one could not be removed).
QHash<QString, QString> &communitiesForThisRun()
{
    static QHash<QString, QString> communities;
    return communities;
}

QString communityAccount(const QString &identifier)
{
    return MACAddressFormatterValueTransformer::transformedValue(identifier);
}

// What an older version left in the settings for the station, in the clear: empty when it
// holds nothing usable, nullopt when there is nothing.
std::optional<QString> clearTextCommunity(const QString &identifier)
{
    const QVariantMap table
        = platform::UserDefaults::standard().value(c::kCommunitiesSetting).toMap();
    const auto found = table.constFind(identifier);
    if (found == table.cend())
        return std::nullopt;
    const QString community = found->toString();
    return community == QLatin1String("(null)") ? QString("") : community;
}

void dropClearTextCommunity(const QString &identifier)
{
    auto &defaults = platform::UserDefaults::standard();
    QVariantMap table = defaults.value(c::kCommunitiesSetting).toMap();
    if (table.remove(identifier) > 0)
        defaults.setValue(c::kCommunitiesSetting, table);
}

// These take what they need of the station by value: they serve a station whose device is
// gone as well.
QString storedCommunity(const QString identifier, ZQKeychainError *error)
{
    const QString account = communityAccount(identifier);
    const auto kept = communitiesForThisRun().constFind(account);
    if (kept != communitiesForThisRun().cend())
        return kept->isEmpty() ? ZedAdedIzuvuDevice::defaultCommunityString() : *kept;
    ZQKeychainError failure;
    QString stored
        = ZQKeychain::passwordForService(c::kCommunityKeychainService, account, &failure);
    if (stored.isEmpty() && failure.code != 0 && failure.code != ZQKeychain::kNotFoundCode) {
        // Polling with the default instead would end in blaming the community.
        qCWarning(lcBaseStation, "could not read the community of %s: %s", qPrintable(account),
            qPrintable(failure.localizedDescription));
        if (error)
            *error = failure;
        return QString();
    }
    if (stored.isEmpty()) {
        // A community an older version left in the clear moves to the keychain. It leaves the
        // settings only once a keychain that keeps it across runs holds it: one that refuses
        // it, or keeps it in memory alone, would lose it when the program quits.
        const std::optional<QString> legacy = clearTextCommunity(identifier);
        if (legacy && !legacy->isEmpty()) {
            if (!ZQKeychain::remembersPasswords()
                || !ZQKeychain::setPassword(*legacy, c::kCommunityKeychainService, account))
                return *legacy;
            stored = *legacy;
        }
        if (legacy)
            dropClearTextCommunity(identifier);
    }
    return stored.isEmpty() ? ZedAdedIzuvuDevice::defaultCommunityString() : stored;
}

bool storeCommunity(const QString identifier, const QString community, ZQKeychainError *error)
{
    const QString account = communityAccount(identifier);
    ZQKeychainError refused;
    const bool done = community.isEmpty()
        ? ZQKeychain::deletePasswordForService(c::kCommunityKeychainService, account, &refused)
            || refused.code == ZQKeychain::kNotFoundCode
        : ZQKeychain::setPassword(community, c::kCommunityKeychainService, account, &refused);
    // What the user chose replaces a community an older version left in the clear, also where
    // the keychain does not keep the new one: left there, the old one would come back at the
    // next start.
    dropClearTextCommunity(identifier);
    if (done) {
        communitiesForThisRun().remove(account);
        return true;
    }
    // What the user chose is what the station is asked with from now on, kept or not.
    communitiesForThisRun().insert(account, community);
    qCWarning(lcBaseStation, "could not %s the community of %s: %s",
        community.isEmpty() ? "remove" : "keep", qPrintable(account),
        qPrintable(refused.localizedDescription));
    if (error)
        *error = refused;
    return false;
}

} // namespace

const QString ZedAdedIzuvuDevice::kDidStartInfoGatheringNotification
    = QStringLiteral("ZedAdedIzuvuDeviceDidStartInfoGatheringNotification");

ZedAdedIzuvuDevice::ZedAdedIzuvuDevice(NetService *service, QObject *parent)
    : QObject(parent)
    , m_name(service ? service->name() : QString())
    , m_netService(service)
    , m_savedNameAndIcon(APBSClientNaming::system().savedNameAndIcon)
{
    if (m_netService)
        m_netService->setParent(this);
}

ZedAdedIzuvuDevice::~ZedAdedIzuvuDevice()
{
    // The model goes first: its polling refers to this object as its delegate. A model that
    // someone else still holds stops and forgets this object.
    if (m_deviceRepresentation && m_deviceRepresentation.use_count() > 1) {
        m_deviceRepresentation->stop();
        m_deviceRepresentation->setDelegate(nullptr);
    }
    m_deviceRepresentation.reset();
}

QStringList ZedAdedIzuvuDevice::zedAdedIzuvuDeviceKeys()
{
    static const QStringList keys { QStringLiteral("name"), QStringLiteral("iconName"),
        QStringLiteral("primaryIP"), QStringLiteral("type"),
        QStringLiteral("systemStatusImageName") };
    return keys;
}

void ZedAdedIzuvuDevice::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit deviceChanged();
}

void ZedAdedIzuvuDevice::setPrimaryIP(const QString &ip)
{
    if (ip == m_primaryIP)
        return;
    m_primaryIP = ip;
    emit deviceChanged();
}

void ZedAdedIzuvuDevice::setIPAddresses(const QStringList &v4, const QStringList &v6)
{
    m_v4IPAddresses = v4;
    m_v6IPAddresses = v6;
    emit deviceChanged();
}

QString ZedAdedIzuvuDevice::systemStatusDescription() const
{
    return m_hasErrors ? tr("Errors reported") : tr("Normal");
}

QString ZedAdedIzuvuDevice::systemStatusImageName() const
{
    return m_hasErrors ? QStringLiteral("cellStatusBubbleYellow")
                       : QStringLiteral("cellStatusBubbleGreen");
}

QStringList ZedAdedIzuvuDevice::externalV4IPAddresses()
{
    const auto status = deviceRepresentation()->wanInterfaceStatus();
    const QString address = status ? status->ipAddress.toString() : QString();
    return { address.isEmpty() ? tr("Unknown") : address };
}

QVariantMap ZedAdedIzuvuDevice::zedAdedIzuvuDeviceDictionary() const
{
    return { { QStringLiteral("name"), m_name }, { QStringLiteral("iconName"), m_iconName },
        { QStringLiteral("primaryIP"), m_primaryIP }, { QStringLiteral("type"), m_type },
        { QStringLiteral("systemStatusImageName"), systemStatusImageName() } };
}

// TXT record

void ZedAdedIzuvuDevice::interpretTXTData()
{
    interpretTXTData(m_netService ? m_netService->txtRecordData() : QByteArray());
}

void ZedAdedIzuvuDevice::interpretTXTData(const QByteArray &txtRecordData)
{
    const ZedAdedIzuvuTXTRecord txt = ZedAdedIzuvuTXTRecord::decode(txtRecordData);
    if (txt.syAp)
        setSyAp(*txt.syAp);
    APBSRepresentation *apbs = deviceRepresentation();
    apbs->setTxtData(txt.fields);
    if (!txt.networkName.isEmpty())
        apbs->wifiStatus()->setWifiNetworkName(txt.networkName);
    if (!txt.uniqueIdentifier.isEmpty())
        m_uniqueIdentifier = txt.uniqueIdentifier;
    m_hasErrors = txt.hasErrors;
    checkForUserAssignedIconAndName();
    if (txt.radio5Ghz) {
        m_macAddress5Ghz = txt.radio5Ghz->macAddress;
        m_channel5Ghz = txt.radio5Ghz->channel;
    }
    if (txt.radio2_4Ghz) {
        m_macAddress2_4Ghz = txt.radio2_4Ghz->macAddress;
        m_channel2_4Ghz = txt.radio2_4Ghz->channel;
    }
    emit deviceChanged();
}

void ZedAdedIzuvuDevice::setSyAp(qint64 syAp)
{
    m_syAp = syAp;
    const int code
        = m_syAp < std::numeric_limits<int>::min() || m_syAp > std::numeric_limits<int>::max()
        ? -1
        : int(m_syAp);
    m_type = APBSDeviceUtilities::commonDescriptionForSyAP(code);
    m_detailedType = APBSDeviceUtilities::detailDescriptionForSyAP(code);
    deviceRepresentation()->setSyAp(syAp);
}

void ZedAdedIzuvuDevice::checkForUserAssignedIconAndName()
{
    if (m_uniqueIdentifier.isEmpty())
        return;
    const QString key = MACAddressFormatterValueTransformer::transformedValue(m_uniqueIdentifier);
    const std::optional<APBSClientNaming::Saved> saved
        = m_savedNameAndIcon ? m_savedNameAndIcon(key) : std::nullopt;
    if (saved && !saved->displayName.isEmpty())
        m_name = saved->displayName;
    if (saved && !saved->iconString.isEmpty())
        m_iconName = saved->iconString;
    else
        m_iconName = APBSDeviceUtilities::iconNameForCommonDescription(m_type);
    emit deviceChanged();
}

void ZedAdedIzuvuDevice::applyUserAssignedNameAndIcon(const QString &name, const QString &iconName)
{
    if (!name.isEmpty())
        m_name = name;
    if (!iconName.isEmpty())
        m_iconName = iconName;
    emit deviceChanged();
}

// Monitoring

bool ZedAdedIzuvuDevice::canBeMonitored() const
{
    return !m_primaryIP.isEmpty() && m_syAp != -1 && m_syAp < 119;
}

bool ZedAdedIzuvuDevice::isMonitoring() const
{
    return m_deviceRepresentation && m_deviceRepresentation->hasStateEngine()
        && m_deviceRepresentation->stateEngine()->shouldBeRunning();
}

bool ZedAdedIzuvuDevice::isSNMPConnectionValidated() const
{
    return m_deviceRepresentation && m_deviceRepresentation->hasStateEngine()
        && m_deviceRepresentation->stateEngine()->stateEngineMode() > 2;
}

bool ZedAdedIzuvuDevice::isStationOf(const APBSRepresentation &apbs) const
{
    return m_netService && !m_netService->name().isEmpty() && apbs.name() == m_netService->name()
        && apbs.bonjourDomain().compare(m_netService->domain(), Qt::CaseInsensitive) == 0;
}

void ZedAdedIzuvuDevice::startInfoGathering()
{
    if (!canBeMonitored() || isMonitoring())
        return;
    // Nothing of the program runs while the keychain answers (a stop, another station chosen,
    // the station's goodbye all come after this start).
    ZQKeychainError error;
    const QString community = snmpCommunityString(&error);
    if (community.isNull()) {
        m_trouble = Trouble::CommunityUnread;
        if (m_delegate)
            m_delegate->zedAdedIzuvuDeviceCouldNotReadCommunity(this, error);
        return;
    }
    m_trouble = Trouble::None;
    m_startCommunity = community;
    const bool started = deviceRepresentation()->start();
    m_startCommunity.reset();
    if (started) {
        platform::NotificationCenter::defaultCenter().post(kDidStartInfoGatheringNotification, this,
            { { QStringLiteral("device"), QVariant::fromValue<QObject *>(this) } });
    }
}

void ZedAdedIzuvuDevice::stopInfoGathering()
{
    deviceRepresentation()->stop();
    m_trouble = Trouble::None;
    const bool wasVerified = m_snmpConnectionVerified;
    m_snmpConnectionVerified = false;
    m_analyzingFinished = false;
    if (wasVerified)
        emit snmpConnectionVerifiedChanged(false);
}

APBSRepresentation *ZedAdedIzuvuDevice::deviceRepresentation()
{
    if (!m_deviceRepresentation) {
        // The community is read as the polling starts, not here: the keychain may keep the
        // program waiting in the middle of whatever asked for the model.
        m_deviceRepresentation = std::make_shared<APBSRepresentation>(
            QString(), QString(), m_netService ? m_netService->name() : QString());
        m_deviceRepresentation->setDelegate(this);
        if (m_netService) {
            m_deviceRepresentation->setBonjourDomain(m_netService->domain());
            m_deviceRepresentation->setName(m_netService->name());
        }
        if (m_representationSetUp)
            m_representationSetUp(m_deviceRepresentation.get());
    }
    return m_deviceRepresentation.get();
}

std::shared_ptr<APBSRepresentation> ZedAdedIzuvuDevice::sharedDeviceRepresentation()
{
    deviceRepresentation();
    return m_deviceRepresentation;
}

void ZedAdedIzuvuDevice::apbsRepresentationDidFinishInterfaceAnalysis(APBSRepresentation *)
{
    m_analyzingFinished = true;
}

void ZedAdedIzuvuDevice::apbsRepresentationVeryfiedSNMPConnection(APBSRepresentation *)
{
    m_snmpConnectionVerified = true;
    // A late answer to the last try, after the connection was given up, ends that too.
    m_trouble = Trouble::None;
    emit snmpConnectionVerifiedChanged(true);
    if (m_delegate)
        m_delegate->zedAdedIzuvuDeviceDidVerifySNMPConnection(this);
}

void ZedAdedIzuvuDevice::apbsRepresentationGaveUpVeryfyingSNMPConnection(APBSRepresentation *)
{
    m_trouble = Trouble::GaveUp;
    if (m_delegate)
        m_delegate->zedAdedIzuvuDeviceGaveUpVerifingSNMPConnection(this);
}

// Community and password

QString ZedAdedIzuvuDevice::defaultCommunityString()
{
    const QString value
        = platform::UserDefaults::standard().stringValue(c::kDefaultCommunitySetting);
    return value.isEmpty() ? c::kDefaultCommunity : value;
}

QString ZedAdedIzuvuDevice::snmpCommunityString(ZQKeychainError *error)
{
    if (m_uniqueIdentifier.isEmpty())
        return m_snmpCommunityString.value_or(QString()).isEmpty() ? defaultCommunityString()
                                                                   : *m_snmpCommunityString;
    return storedCommunity(m_uniqueIdentifier, error);
}

bool ZedAdedIzuvuDevice::setSnmpCommunityString(const QString &community, ZQKeychainError *error)
{
    m_snmpCommunityString = community;
    if (m_uniqueIdentifier.isEmpty())
        return true;
    return storeCommunity(m_uniqueIdentifier, community, error);
}

bool ZedAdedIzuvuDevice::setSnmpCommunityStringForStation(
    const QString &identifier, const QString &community, ZQKeychainError *error)
{
    return !identifier.isEmpty() && storeCommunity(identifier, community, error);
}

bool ZedAdedIzuvuDevice::canCarryCommunity(const QString &community, QString *encoding)
{
    SNMPInterface *snmp = deviceRepresentation()->snmpInterface();
    if (encoding)
        *encoding = snmp->textEncodingName();
    return snmp->canCarryText(community);
}

QString ZedAdedIzuvuDevice::baseStationPassword()
{
    if (m_uniqueIdentifier.isEmpty())
        return QString();
    if (m_baseStationPassword)
        return *m_baseStationPassword;
    ZQKeychainError error;
    const QString password = ZQKeychain::passwordForService(c::kPasswordKeychainService,
        MACAddressFormatterValueTransformer::transformedValue(m_uniqueIdentifier), &error);
    // Kept for the run once the keychain has answered; a read that failed is tried again.
    if (!password.isEmpty() || error.code == 0 || error.code == ZQKeychain::kNotFoundCode)
        m_baseStationPassword = password;
    return password;
}
