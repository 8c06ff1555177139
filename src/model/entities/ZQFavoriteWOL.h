#pragma once

#include "platform/store/ManagedObject.h"

#include <QStringList>
#include <QVariantMap>

class ZQFavoriteContainer;
struct ZQKeychainError;
class ZQNetHost;

// The wake and SSH settings of one favourite. The SSH password is never stored with them: it
// lives in the keychain (when the user asks for that) under a service named after the
// favourite's key, with the SSH user name as the account, or else in memory until the
// program ends.
class ZQFavoriteWOL : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString ipAddress READ ipAddress WRITE setIpAddress NOTIFY ipAddressChanged)
    Q_PROPERTY(QString subnet READ subnet WRITE setSubnet NOTIFY subnetChanged)
    Q_PROPERTY(bool connectViaInternetEnabled READ connectViaInternetEnabled WRITE
            setConnectViaInternetEnabled NOTIFY connectViaInternetEnabledChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(qint64 internetPortWOL READ internetPortWOL WRITE setInternetPortWOL NOTIFY
            internetPortWOLChanged)
    Q_PROPERTY(qint64 internetPortSSH READ internetPortSSH WRITE setInternetPortSSH NOTIFY
            internetPortSSHChanged)
    Q_PROPERTY(QString macAddress READ macAddress WRITE setMacAddress NOTIFY macAddressChanged)
    Q_PROPERTY(bool wolEnabled READ wolEnabled WRITE setWolEnabled NOTIFY wolEnabledChanged)
    Q_PROPERTY(bool sshEnabled READ sshEnabled WRITE setSshEnabled NOTIFY sshEnabledChanged)
    Q_PROPERTY(QString sshUsername READ sshUsername WRITE setSshUsername NOTIFY sshUsernameChanged)
    Q_PROPERTY(QString sshPasswordKey READ sshPasswordKey WRITE setSshPasswordKey NOTIFY
            sshPasswordKeyChanged)
    Q_PROPERTY(bool storePasswordInKeychain READ storePasswordInKeychain WRITE
            setStorePasswordInKeychain NOTIFY storePasswordInKeychainChanged)
    Q_PROPERTY(bool connectViaInternet READ connectViaInternet WRITE setConnectViaInternet NOTIFY
            connectViaInternetChanged)
    Q_PROPERTY(bool isPerformingWOL READ isPerformingWOL WRITE setIsPerformingWOL NOTIFY
            isPerformingWOLChanged)
    Q_PROPERTY(bool isPerformingSleep READ isPerformingSleep WRITE setIsPerformingSleep NOTIFY
            isPerformingSleepChanged)
    Q_PROPERTY(bool isPerformingRestart READ isPerformingRestart WRITE setIsPerformingRestart NOTIFY
            isPerformingRestartChanged)
    Q_PROPERTY(bool isPerformingCustomCommand READ isPerformingCustomCommand WRITE
            setIsPerformingCustomCommand NOTIFY isPerformingCustomCommandChanged)
    Q_PROPERTY(bool isPerformingShutdown READ isPerformingShutdown WRITE setIsPerformingShutdown
            NOTIFY isPerformingShutdownChanged)
    Q_PROPERTY(QString remoteLoginActivity READ remoteLoginActivity WRITE setRemoteLoginActivity
            NOTIFY remoteLoginActivityChanged)
    Q_PROPERTY(QString sshPassword READ sshPassword WRITE setSshPassword NOTIFY sshPasswordChanged)
    Q_PROPERTY(
        QString sshPasswordStorageWarning READ sshPasswordStorageWarning NOTIFY sshPasswordChanged)

public:
    // Inserts a record with the host's primary IP and MAC address texts; not saved.
    static ZQFavoriteWOL *wolFavoriteFromNetHost(ZQNetHost *host);
    // The keychain service of a favourite's key. A fixed text, never a translated one: a
    // change of language must still find every saved password.
    static QString keychainServiceForKey(const QString &key);

    QString ipAddress() const { return stringValue(QStringLiteral("ipAddress")); }
    void setIpAddress(const QString &v) { setValue(QStringLiteral("ipAddress"), v); }
    QString subnet() const { return stringValue(QStringLiteral("subnet")); }
    void setSubnet(const QString &v) { setValue(QStringLiteral("subnet"), v); }
    bool connectViaInternetEnabled() const
    {
        return boolValue(QStringLiteral("connectViaInternetEnabled"));
    }
    void setConnectViaInternetEnabled(bool v)
    {
        setValue(QStringLiteral("connectViaInternetEnabled"), v);
    }
    QString host() const { return stringValue(QStringLiteral("host")); }
    void setHost(const QString &v) { setValue(QStringLiteral("host"), v); }
    qint64 internetPortWOL() const { return integerValue(QStringLiteral("internetPortWOL")); }
    void setInternetPortWOL(qint64 v) { setValue(QStringLiteral("internetPortWOL"), v); }
    qint64 internetPortSSH() const { return integerValue(QStringLiteral("internetPortSSH")); }
    void setInternetPortSSH(qint64 v) { setValue(QStringLiteral("internetPortSSH"), v); }
    QString macAddress() const { return stringValue(QStringLiteral("macAddress")); }
    // Stores a valid MAC text as it is, twelve hex digits without separators in the colon
    // form, anything else unchanged. A new address drops the favourite's cached vendor.
    void setMacAddress(const QString &v);
    bool wolEnabled() const { return boolValue(QStringLiteral("wolEnabled")); }
    void setWolEnabled(bool v) { setValue(QStringLiteral("wolEnabled"), v); }
    bool sshEnabled() const { return boolValue(QStringLiteral("sshEnabled")); }
    void setSshEnabled(bool v) { setValue(QStringLiteral("sshEnabled"), v); }
    QString sshUsername() const { return stringValue(QStringLiteral("sshUsername")); }
    void setSshUsername(const QString &v) { setValue(QStringLiteral("sshUsername"), v); }
    // The key of the keychain item, fixed at the first read once the favourite has a MAC
    // address, as "<name>@<MAC>" (a missing name reads "(null)"), so renaming the favourite
    // does not lose its password. Empty, and nothing fixed, while there is no MAC address.
    QString sshPasswordKey();
    void setSshPasswordKey(const QString &v) { setValue(QStringLiteral("sshPasswordKey"), v); }
    // The key as sshPasswordKey() answers it, without fixing it.
    QString keychainKey() const;
    // The keys of the keychain entries that favourites of the store (by its UUID) stored, kept
    // in the settings beyond the favourites' own life: what a store never wrote (another
    // store's, one set aside) is never taken for an entry of its favourites.
    static QStringList keychainKeysOfStore(const QString &storeUUID);
    static void setKeychainKeysOfStore(const QString &storeUUID, const QStringList &keys);
    // Whether a favourite other than `except` uses the keychain entry of `key` and `user`: one
    // that `context` holds and that keeps its password in the keychain, or one that Undo or
    // Redo can bring back with that key and user name (deleted, or with them among its former
    // values). Two favourites of one name and MAC address share an entry: it goes only while
    // this is false. *names gets those favourites' names, for the user; a context whose
    // favourites cannot be read answers true.
    static bool keychainEntryUsedByAnother(platform::store::ManagedObjectContext *context,
        const QString &key, const QString &user, const ZQFavoriteWOL *except,
        QStringList *names = nullptr);
    bool storePasswordInKeychain() const
    {
        return boolValue(QStringLiteral("storePasswordInKeychain"));
    }
    // Stores the flag and applies the current password again: on, it goes into the keychain;
    // off, the keychain item is deleted (unless another favourite uses it) and the password
    // kept in memory only.
    void setStorePasswordInKeychain(bool v);
    bool connectViaInternet() const { return boolValue(QStringLiteral("connectViaInternet")); }
    void setConnectViaInternet(bool v) { setValue(QStringLiteral("connectViaInternet"), v); }
    bool isPerformingWOL() const { return boolValue(QStringLiteral("isPerformingWOL")); }
    void setIsPerformingWOL(bool v) { setValue(QStringLiteral("isPerformingWOL"), v); }
    bool isPerformingSleep() const { return boolValue(QStringLiteral("isPerformingSleep")); }
    void setIsPerformingSleep(bool v) { setValue(QStringLiteral("isPerformingSleep"), v); }
    bool isPerformingRestart() const { return boolValue(QStringLiteral("isPerformingRestart")); }
    void setIsPerformingRestart(bool v) { setValue(QStringLiteral("isPerformingRestart"), v); }
    bool isPerformingCustomCommand() const
    {
        return boolValue(QStringLiteral("isPerformingCustomCommand"));
    }
    void setIsPerformingCustomCommand(bool v)
    {
        setValue(QStringLiteral("isPerformingCustomCommand"), v);
    }
    bool isPerformingShutdown() const { return boolValue(QStringLiteral("isPerformingShutdown")); }
    void setIsPerformingShutdown(bool v) { setValue(QStringLiteral("isPerformingShutdown"), v); }
    QString remoteLoginActivity() const
    {
        return stringValue(QStringLiteral("remoteLoginActivity"));
    }
    void setRemoteLoginActivity(const QString &v)
    {
        setValue(QStringLiteral("remoteLoginActivity"), v);
    }

    ZQFavoriteContainer *container() const;
    void setContainer(ZQFavoriteContainer *v);

    bool canWOL() const { return true; }
    bool canSSHConnect();
    // The keychain's password when it has one and the favourite keeps it there, else the one
    // last set in memory, else "".
    QString sshPassword();
    // The same; *failure says why when the keychain could not be read (not when it simply
    // has no password for the favourite).
    QString sshPassword(ZQKeychainError *failure);
    // Keeps the password in memory and, as storePasswordInKeychain says, writes it to the
    // keychain or deletes the keychain item. An item another favourite uses is not deleted:
    // it stays theirs, and this favourite no longer reads it (keychainEntrySharers).
    void setSshPassword(const QString &password);
    // The password and where it is kept, applied in one step: unlike setting the flag first,
    // the keychain is not read for the password it is about to be given. Switching the
    // keychain on without a password removes nothing: what it holds is used again.
    void setLogin(const QString &password, bool keep);
    // Keeps the password out of the keychain from now on without touching the entry there,
    // which could not be read: it stays, unused, rather than being removed unseen.
    void stopKeepingPasswordLeavingItsEntry();
    // The keychain refused to remove the entry the password last set (or cleared) replaces:
    // it stays there, and is not used in place of the password set.
    bool keychainKeptRemovedPassword() const { return !m_keychainRemovalRefusal.isNull(); }
    // Why, as the keychain said it.
    QString keychainRemovalRefusal() const { return m_keychainRemovalRefusal; }
    // The other favourites that share the keychain entry the password last set (or cleared)
    // went to: the entry stayed for them where it would have gone, or they use the new
    // password written there from now on too. Empty when none does.
    QStringList keychainEntrySharers() const { return m_keychainEntrySharers; }
    // The keychain refused the password last set: it is kept in memory only.
    bool keychainRefusedPassword() const { return !m_keychainRefusal.isNull(); }
    // Why, as the keychain said it (locked, denied, no answer).
    QString keychainRefusal() const { return m_keychainRefusal; }
    // What the user must be told when the password they asked to keep will be forgotten at
    // the end of the program (no keychain on this desktop, or it refused the password); empty
    // otherwise.
    QString sshPasswordStorageWarning() const;

    // The record in the dictionary form of the older favourites list, and back.
    QVariantMap backwardsCompatibilityDictionary() const;
    void updateDataFromBackwardsCompatibilityDictionary(const QVariantMap &dictionary);

signals:
    void ipAddressChanged();
    void subnetChanged();
    void connectViaInternetEnabledChanged();
    void hostChanged();
    void internetPortWOLChanged();
    void internetPortSSHChanged();
    void macAddressChanged();
    void wolEnabledChanged();
    void sshEnabledChanged();
    void sshUsernameChanged();
    void sshPasswordKeyChanged();
    void storePasswordInKeychainChanged();
    void connectViaInternetChanged();
    void isPerformingWOLChanged();
    void isPerformingSleepChanged();
    void isPerformingRestartChanged();
    void isPerformingCustomCommandChanged();
    void isPerformingShutdownChanged();
    void remoteLoginActivityChanged();
    void sshPasswordChanged();

protected:
    void awakeFromFetch() override;

private:
    // Empty while the favourite has no keychain entry.
    QString keychainService();
    // A password to keep in the keychain, set before the entry could be named.
    bool passwordWaitsForKeychainEntry() const;
    void storePasswordInTheKeychain(const QString &service, const QString &account);

    QString m_sshPassword; // in memory only, for this run
    QString m_keychainRefusal; // null while the keychain took the password last set
    QString m_keychainRemovalRefusal; // why the entry the last set replaces stayed
    QStringList m_keychainEntrySharers; // other favourites the last set's entry is theirs too
    bool m_keychainEntryDisowned = false; // that entry stayed: it is not read in its place
    bool m_passwordWaitsForKeychainEntry = false;
};
