/*
 * Filters the network store's batches of changed keys against exact keys and whole-key regular
 * expressions. It posts one notification for each watched key, carrying that key's current value.
 * The constructor watches every key through ".*" and connects to keysChanged; setObservedKeys can
 * replace the set at any time afterwards.
 */
#include "model/env/ZQSCNotificationManager.h"

#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/netlink/DynamicStore.h"

ZQSCNotificationManager::ZQSCNotificationManager(QObject *parent)
    : QObject(parent)
{
    // Anchored, ".*" matches any key, including an empty one.
    setObservedKeys({}, { QStringLiteral(".*") });
    connect(&platform::DynamicStore::shared(), &platform::DynamicStore::keysChanged, this,
        &ZQSCNotificationManager::storeKeysChanged);
}

ZQSCNotificationManager::~ZQSCNotificationManager() = default;

bool ZQSCNotificationManager::setObservedKeys(const QStringList &keys, const QStringList &regExes)
{
    std::vector<QRegularExpression> patterns;
    for (const QString &text : regExes) {
        // Anchoring makes the text match the whole key: "State:/Network/.*" matches
        // "State:/Network/Global/IPv4", while "Network" alone does not.
        QRegularExpression pattern(QRegularExpression::anchoredPattern(text));
        if (!pattern.isValid()) {
            qCWarning(lcModel, "%s desired keys could not be observed.",
                "-[ZQSCNotificationManager setObservedKeys:regExes:]");
            return false;
        }
        patterns.push_back(std::move(pattern));
    }
    m_keys = keys;
    m_patterns = std::move(patterns);
    return true;
}

QVariant ZQSCNotificationManager::valueForSCStoreKey(const QString &key) const
{
    return platform::DynamicStore::shared().value(key);
}

// An exact key is checked before the patterns; either one is enough.
bool ZQSCNotificationManager::isObserved(const QString &key) const
{
    if (m_keys.contains(key))
        return true;
    for (const QRegularExpression &pattern : m_patterns) {
        if (pattern.match(key).hasMatch())
            return true;
    }
    return false;
}

void ZQSCNotificationManager::storeKeysChanged(const QStringList &keys)
{
    const auto &store = platform::DynamicStore::shared();
    // Each key of the batch is tested and posted on its own, in batch order.
    for (const QString &key : keys) {
        if (isObserved(key))
            platform::NotificationCenter::defaultCenter().post(key, this, store.value(key).toMap());
    }
}
