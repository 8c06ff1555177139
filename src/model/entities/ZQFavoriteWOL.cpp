#include "model/entities/ZQFavoriteWOL.h"

#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQNetHost.h"
#include "model/keychain/ZQKeychain.h"
#include "model/net/ZQNetTools.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/store/UndoManager.h"

#include <QSignalBlocker>

namespace {

// The older favourites list's keys.
const QString kName = QStringLiteral("Name");
const QString kIP = QStringLiteral("IP");
const QString kSubnet = QStringLiteral("Subnet");
const QString kMAC = QStringLiteral("MAC");
const QString kWOLEnabled = QStringLiteral("WOLEnabled");
const QString kRemoteHost = QStringLiteral("RemoteHost");
const QString kPort = QStringLiteral("Port");
const QString kPortSleep = QStringLiteral("PortSleep");
const QString kSleepEnabled = QStringLiteral("SleepEnabled");
const QString kSleepUsername = QStringLiteral("SleepUsername");
const QString kSleepPasswordKey = QStringLiteral("SleepPasswordKey");
const QString kIconName = QStringLiteral("IconName");
const QString kConnectViaInternetEnabled = QStringLiteral("ConnectViaInternetEnabled");

// By store (its UUID): the keys of the keychain entries its favourites wrote.
const QString kKeychainKeysSetting = QStringLiteral("pKeychainKeysOfFavorites");

// How a missing text reads inside a key made in earlier versions; kept so their keys match.
QString orNullText(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace

ZQFavoriteContainer *ZQFavoriteWOL::container() const
{
    return toOneAs<ZQFavoriteContainer>(QStringLiteral("container"));
}

void ZQFavoriteWOL::setContainer(ZQFavoriteContainer *v)
{
    setToOne(QStringLiteral("container"), v);
}

ZQFavoriteWOL *ZQFavoriteWOL::wolFavoriteFromNetHost(ZQNetHost *host)
{
    if (!host || !host->managedObjectContext())
        return nullptr;
    auto *settings = host->managedObjectContext()->insertNewObject<ZQFavoriteWOL>();
    settings->setIpAddress(host->primaryIPAddressString());
    settings->setMacAddress(host->primaryMACAddressString());
    return settings;
}

QString ZQFavoriteWOL::keychainServiceForKey(const QString &key)
{
    return QStringLiteral("Tarvik SSH Login: %1").arg(key);
}

void ZQFavoriteWOL::setMacAddress(const QString &v)
{
    QString stored = v;
    if (!ZQNetTools::checkMACAddressValidity(v) && !v.contains(u':') && v.size() == 12) {
        QStringList pairs;
        for (int i = 0; i < 12; i += 2)
            pairs << v.mid(i, 2);
        const QString colonForm = pairs.join(u':');
        if (ZQNetTools::checkMACAddressValidity(colonForm))
            stored = colonForm;
    }
    const bool changed = stored != macAddress() || stored.isNull() != macAddress().isNull();
    setValue(QStringLiteral("macAddress"), stored);
    // The cached vendor belonged to the old address.
    if (ZQFavoriteContainer *node = container(); node && changed)
        node->setVendor(QString());
    // A password that waited for the entry's name goes into the keychain now.
    if (passwordWaitsForKeychainEntry())
        sshPasswordKey();
}

QString ZQFavoriteWOL::keychainKey() const
{
    const QString key = stringValue(QStringLiteral("sshPasswordKey"));
    if (!key.isEmpty())
        return key;
    // Without an address every new favourite would get the same entry ("New Favorite@(null)"),
    // and one computer would be sent another's password. Keys that older versions fixed that
    // way were saved with their records and are still used as they are.
    if (macAddress().isEmpty())
        return {};
    const ZQFavoriteContainer *node = container();
    return QStringLiteral("%1@%2").arg(orNullText(node ? node->name() : QString()), macAddress());
}

QString ZQFavoriteWOL::sshPasswordKey()
{
    QString key = stringValue(QStringLiteral("sshPasswordKey"));
    if (!key.isEmpty())
        return key;
    key = keychainKey();
    if (key.isEmpty())
        return {};
    {
        // Stored (and saved with the record) without announcing it: this runs inside a read.
        const QSignalBlocker quiet(this);
        setValue(QStringLiteral("sshPasswordKey"), key);
    }
    if (passwordWaitsForKeychainEntry())
        storePasswordInTheKeychain(keychainServiceForKey(key), sshUsername());
    return key;
}

bool ZQFavoriteWOL::passwordWaitsForKeychainEntry() const
{
    return m_passwordWaitsForKeychainEntry && storePasswordInKeychain() && !m_sshPassword.isEmpty();
}

QString ZQFavoriteWOL::keychainService()
{
    const QString key = sshPasswordKey();
    return key.isEmpty() ? QString() : keychainServiceForKey(key);
}

void ZQFavoriteWOL::setStorePasswordInKeychain(bool v)
{
    // Read where it is kept now, before the switch changes where it is looked for.
    ZQKeychainError failure;
    const QString current = sshPassword(&failure);
    if (current.isEmpty() && failure.code != 0) {
        // A password that could not be read is neither copied nor removed: it stays in the
        // keychain, unused while the switch is off.
        setValue(QStringLiteral("storePasswordInKeychain"), v);
        qCWarning(lcKeychain) << "the SSH password could not be read; its entry stays:"
                              << failure.code;
        emit sshPasswordChanged();
        return;
    }
    setLogin(current, v);
}

void ZQFavoriteWOL::stopKeepingPasswordLeavingItsEntry()
{
    setValue(QStringLiteral("storePasswordInKeychain"), false);
    emit sshPasswordChanged();
}

QString ZQFavoriteWOL::sshPassword()
{
    return sshPassword(nullptr);
}

QString ZQFavoriteWOL::sshPassword(ZQKeychainError *failure)
{
    // Kept in memory only, or the keychain refused to remove the entry it had: what the
    // keychain still holds is not this favourite's password any more.
    if (!storePasswordInKeychain() || m_keychainEntryDisowned)
        return m_sshPassword.isNull() ? QString("") : m_sshPassword;
    const QString service = keychainService();
    const QString account = sshUsername();
    ZQKeychainError error;
    const QString stored = service.isEmpty() || account.isEmpty()
        ? QString()
        : ZQKeychain::passwordForService(service, account, &error);
    if (!stored.isEmpty())
        return stored;
    if (failure && error.code != 0 && error.code != ZQKeychain::kNotFoundCode)
        *failure = error;
    return m_sshPassword.isNull() ? QString("") : m_sshPassword;
}

void ZQFavoriteWOL::setSshPassword(const QString &password)
{
    m_sshPassword = password;
    const QString service = keychainService();
    const QString account = sshUsername();
    m_keychainRefusal = QString();
    m_keychainRemovalRefusal = QString();
    m_keychainEntryDisowned = false;
    m_keychainEntrySharers.clear();
    // No entry yet: kept in memory until the favourite has a MAC address to name one.
    m_passwordWaitsForKeychainEntry = service.isEmpty();
    if (!service.isEmpty()) {
        // A cleared password leaves no entry: an empty secret would only stand for "none".
        ZQKeychainError error;
        if (storePasswordInKeychain() && !password.isEmpty())
            storePasswordInTheKeychain(service, account);
        else if (!account.isEmpty()
            && keychainEntryUsedByAnother(managedObjectContext(),
                stringValue(QStringLiteral("sshPasswordKey")), account, this,
                &m_keychainEntrySharers)) {
            // Another favourite's password too: it stays, and is not this one's any more.
            m_keychainEntryDisowned = true;
        } else if (!account.isEmpty()
            && !ZQKeychain::deletePasswordForService(service, account, &error)
            && error.code != ZQKeychain::kNotFoundCode) {
            // The old password stays in the keychain; it must not come back in place of the
            // one just set (or of none).
            m_keychainEntryDisowned = true;
            m_keychainRemovalRefusal
                = error.localizedDescription.isNull() ? QString("") : error.localizedDescription;
            qCWarning(lcKeychain) << "the keychain did not remove an SSH password:" << error.code;
        }
    }
    emit sshPasswordChanged();
}

void ZQFavoriteWOL::setLogin(const QString &password, bool keep)
{
    const bool switchedOn = keep && !storePasswordInKeychain();
    if (storePasswordInKeychain() != keep)
        setValue(QStringLiteral("storePasswordInKeychain"), keep);
    if (switchedOn && password.isEmpty()) {
        // No password to keep, and none cleared: what the keychain still holds under the
        // name (left there while it was off, never shown) is the favourite's again, not
        // removed unseen.
        m_sshPassword = password;
        m_keychainRefusal = QString();
        m_keychainRemovalRefusal = QString();
        m_keychainEntryDisowned = false;
        m_keychainEntrySharers.clear();
        emit sshPasswordChanged();
        return;
    }
    setSshPassword(password);
}

void ZQFavoriteWOL::storePasswordInTheKeychain(const QString &service, const QString &account)
{
    m_passwordWaitsForKeychainEntry = false;
    m_keychainEntryDisowned = false;
    m_keychainEntrySharers.clear();
    const QString password = m_sshPassword.isNull() ? QString("") : m_sshPassword;
    const QString key = stringValue(QStringLiteral("sshPasswordKey"));
    // Two favourites of one name and MAC address, with one user name, are one account on one
    // computer: they share the entry, and a new password is theirs together. The user learns
    // which others it replaced a password for.
    QStringList sharers;
    if (keychainEntryUsedByAnother(managedObjectContext(), key, account, this, &sharers)
        && ZQKeychain::passwordForService(service, account) != password)
        m_keychainEntrySharers = sharers;
    ZQKeychainError error;
    if (!ZQKeychain::setPassword(password, service, account, &error)) {
        m_keychainRefusal
            = error.localizedDescription.isNull() ? QString("") : error.localizedDescription;
        // What the keychain still holds is the password this one replaces: not to be used.
        m_keychainEntryDisowned = true;
        qCWarning(lcKeychain) << "the keychain did not store an SSH password:" << error.code;
        return;
    }
    // Remembered for the store, so that the entry can be found once the favourite is gone.
    const platform::store::ManagedObjectContext *context = managedObjectContext();
    if (context && context->persistentStoreCoordinator() && !key.isEmpty()) {
        const QString store = context->persistentStoreCoordinator()->storeUUID();
        QStringList keys = keychainKeysOfStore(store);
        if (!keys.contains(key))
            setKeychainKeysOfStore(store, keys << key);
    }
}

QStringList ZQFavoriteWOL::keychainKeysOfStore(const QString &storeUUID)
{
    return platform::UserDefaults::standard()
        .value(kKeychainKeysSetting)
        .toMap()
        .value(storeUUID)
        .toStringList();
}

void ZQFavoriteWOL::setKeychainKeysOfStore(const QString &storeUUID, const QStringList &keys)
{
    auto &defaults = platform::UserDefaults::standard();
    QVariantMap stores = defaults.value(kKeychainKeysSetting).toMap();
    if (keys.isEmpty())
        stores.remove(storeUUID);
    else
        stores.insert(storeUUID, keys);
    defaults.setValue(kKeychainKeysSetting, stores);
}

bool ZQFavoriteWOL::keychainEntryUsedByAnother(platform::store::ManagedObjectContext *context,
    const QString &key, const QString &user, const ZQFavoriteWOL *except, QStringList *names)
{
    if (!context || key.isEmpty() || user.isEmpty())
        return false;
    QList<const ZQFavoriteWOL *> users;
    platform::store::StoreError readFailure;
    const QList<ZQFavoriteWOL *> stored = context->fetch<ZQFavoriteWOL>({}, {}, 0, &readFailure);
    // What cannot be checked is not removed.
    if (readFailure.code != platform::store::StoreError::None)
        return true;
    for (const ZQFavoriteWOL *settings : stored)
        if (settings != except && settings->storePasswordInKeychain()
            && settings->sshUsername() == user && settings->keychainKey() == key)
            users << settings;
    // One that a step can bring back, or take back to a former login, may need the entry then.
    // Any key, user name and keychain switch it held counts.
    if (const platform::store::UndoManager *history = context->undoManager()) {
        auto had = [&](const ZQFavoriteWOL *settings, const QString &attribute, const QVariant &now,
                       const QVariant &wanted) {
            return now == wanted || history->formerValues(settings, attribute).contains(wanted);
        };
        for (const platform::store::ManagedObject *object : history->objectsStepsCanRestore()) {
            const auto *settings = qobject_cast<const ZQFavoriteWOL *>(object);
            if (!settings || settings == except || users.contains(settings))
                continue;
            if (had(settings, QStringLiteral("storePasswordInKeychain"),
                    settings->storePasswordInKeychain(), true)
                && had(settings, QStringLiteral("sshUsername"), settings->sshUsername(), user)
                && had(settings, QStringLiteral("sshPasswordKey"), settings->keychainKey(), key))
                users << settings;
        }
    }
    if (names) {
        names->clear();
        for (const ZQFavoriteWOL *settings : std::as_const(users)) {
            const ZQFavoriteContainer *node = settings->container();
            const QString name = node ? node->name() : settings->ipAddress();
            if (!names->contains(name))
                *names << name;
        }
    }
    return !users.isEmpty();
}

QString ZQFavoriteWOL::sshPasswordStorageWarning() const
{
    if (!storePasswordInKeychain())
        return {};
    if (!ZQKeychain::remembersPasswords())
        return tr("No keychain is available: the password is kept only until TarvikX quits.");
    if (keychainRefusedPassword())
        return tr("The keychain did not store the password: it is kept only until TarvikX "
                  "quits.");
    if (passwordWaitsForKeychainEntry())
        return tr("The keychain keeps the password once the favourite has a MAC address; "
                  "until then it is kept only until TarvikX quits.");
    return {};
}

bool ZQFavoriteWOL::canSSHConnect()
{
    return sshEnabled() && !sshUsername().isEmpty() && !sshPassword().isEmpty();
}

void ZQFavoriteWOL::awakeFromFetch()
{
    ManagedObject::awakeFromFetch();
    for (const char *flag : { "isPerformingWOL", "isPerformingSleep", "isPerformingRestart",
             "isPerformingCustomCommand", "isPerformingShutdown" })
        setPrimitiveValue(QString::fromLatin1(flag), QVariant());
    setPrimitiveValue(QStringLiteral("remoteLoginActivity"), QString(""));
}

QVariantMap ZQFavoriteWOL::backwardsCompatibilityDictionary() const
{
    const ZQFavoriteContainer *node = container();
    return {
        { kName, node ? node->name() : QString() },
        { kIP, ipAddress() },
        { kSubnet, subnet() },
        { kMAC, macAddress() },
        { kWOLEnabled, wolEnabled() },
        { kRemoteHost, host() },
        { kPort, QString::number(internetPortWOL()) },
        { kPortSleep, QString::number(internetPortSSH()) },
        { kSleepEnabled, sshEnabled() },
        { kSleepUsername, sshUsername() },
        { kSleepPasswordKey, stringValue(QStringLiteral("sshPasswordKey")) },
        { kIconName, node ? node->iconName() : QString() },
        { kConnectViaInternetEnabled, connectViaInternetEnabled() },
    };
}

void ZQFavoriteWOL::updateDataFromBackwardsCompatibilityDictionary(const QVariantMap &d)
{
    if (ZQFavoriteContainer *node = container()) {
        if (d.contains(kName))
            node->setName(d.value(kName).toString());
        if (d.contains(kIconName))
            node->setIconName(d.value(kIconName).toString());
    }
    if (d.contains(kIP))
        setIpAddress(d.value(kIP).toString());
    if (d.contains(kSubnet))
        setSubnet(d.value(kSubnet).toString());
    if (d.contains(kMAC))
        setMacAddress(d.value(kMAC).toString());
    if (d.contains(kWOLEnabled))
        setWolEnabled(d.value(kWOLEnabled).toBool());
    if (d.contains(kRemoteHost))
        setHost(d.value(kRemoteHost).toString());
    if (d.contains(kPort))
        setInternetPortWOL(d.value(kPort).toString().toLongLong());
    if (d.contains(kPortSleep))
        setInternetPortSSH(d.value(kPortSleep).toString().toLongLong());
    if (d.contains(kSleepEnabled))
        setSshEnabled(d.value(kSleepEnabled).toBool());
    if (d.contains(kSleepUsername))
        setSshUsername(d.value(kSleepUsername).toString());
    if (d.contains(kSleepPasswordKey))
        setSshPasswordKey(d.value(kSleepPasswordKey).toString());
    if (d.contains(kConnectViaInternetEnabled))
        setConnectViaInternetEnabled(d.value(kConnectViaInternetEnabled).toBool());
}
