#pragma once

#include <vector>

#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

// Watches keys of the network-configuration store and posts every change through the default
// platform::NotificationCenter: name = the key, sender = this manager, user info = the key's
// current value (empty when the key is gone). A new manager watches every key.
// Lives and delivers on the main thread.
class ZQSCNotificationManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSCNotificationManager)

public:
    explicit ZQSCNotificationManager(QObject *parent = nullptr);
    ~ZQSCNotificationManager() override;

    // Replaces the watched set by exact keys and patterns (regular expressions matched against
    // the whole key). An invalid pattern refuses the whole set: it is logged and the previous
    // set stays. Answers whether the new set was taken.
    bool setObservedKeys(const QStringList &keys, const QStringList &regExes);

    QVariant valueForSCStoreKey(const QString &key) const;

private:
    void storeKeysChanged(const QStringList &keys);
    bool isObserved(const QString &key) const;

    QStringList m_keys;
    std::vector<QRegularExpression> m_patterns;
};
