#pragma once

#include "platform/store/ManagedObject.h"

class ZQFavoriteContainer;

// The wake and SSH settings of one favourite.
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

public:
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
    void setMacAddress(const QString &v) { setValue(QStringLiteral("macAddress"), v); }
    bool wolEnabled() const { return boolValue(QStringLiteral("wolEnabled")); }
    void setWolEnabled(bool v) { setValue(QStringLiteral("wolEnabled"), v); }
    bool sshEnabled() const { return boolValue(QStringLiteral("sshEnabled")); }
    void setSshEnabled(bool v) { setValue(QStringLiteral("sshEnabled"), v); }
    QString sshUsername() const { return stringValue(QStringLiteral("sshUsername")); }
    void setSshUsername(const QString &v) { setValue(QStringLiteral("sshUsername"), v); }
    QString sshPasswordKey() const { return stringValue(QStringLiteral("sshPasswordKey")); }
    void setSshPasswordKey(const QString &v) { setValue(QStringLiteral("sshPasswordKey"), v); }
    bool storePasswordInKeychain() const
    {
        return boolValue(QStringLiteral("storePasswordInKeychain"));
    }
    void setStorePasswordInKeychain(bool v)
    {
        setValue(QStringLiteral("storePasswordInKeychain"), v);
    }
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
};
