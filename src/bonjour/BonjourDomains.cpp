/*
 * Keeps the user's Bonjour domains in the settings as a list of {"domain", "state"} maps and
 * merges them with the domains a system domain browser reports. BonjourDomainList holds the
 * reported domains in m_system, builds m_user lazily from the settings, and unites both into
 * m_available when a burst of browser reports ends or the stored list changes, emitting
 * domainsChanged each time. The pop-up and the label's cycling read m_system directly, while menu
 * selection checks m_available, which catches up only at the end of a burst.
 */
#include "bonjour/BonjourDomains.h"

#include "bonjour/BonjourBrowsing.h"
#include "bonjour/BonjourLogging.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/ServiceBrowser.h"

#include <algorithm>

namespace bonjour {

namespace {

const QString kDomainKey = QStringLiteral("domain");
const QString kStateKey = QStringLiteral("state");

// Member-domain suffixes of wide-area services whose domains get their own icons. None is
// known for this platform, so every such domain shows the Bonjour image.
const QStringList kCloudSuffixes;
const QStringList kMobileMeSuffixes;

bool containsAny(const QString &domain, const QStringList &suffixes)
{
    // The match is a case-insensitive substring anywhere in the domain, not only at its end.
    return std::any_of(suffixes.begin(), suffixes.end(),
        [&](const QString &suffix) { return domain.contains(suffix, Qt::CaseInsensitive); });
}

QStringList sortedKeys(const QMap<QString, QString> &map)
{
    QStringList keys = map.keys(); // QMap keys are already in plain ascending order
    return keys;
}

} // namespace

QList<UserDomainEntry> storedUserDomains(platform::UserDefaults &defaults, QString *error)
{
    const QVariant stored = defaults.value(kUserStoredBonjourDomainsKey);
    QList<UserDomainEntry> entries;
    // A missing or null setting means no entries and no error.
    if (!stored.isValid() || stored.isNull())
        return entries;
    if (stored.typeId() != QMetaType::QVariantList) {
        if (error)
            *error = QStringLiteral("The stored Bonjour domains are not a list.");
        return {};
    }
    for (const QVariant &item : stored.toList()) {
        if (item.typeId() != QMetaType::QVariantMap) {
            if (error)
                *error = QStringLiteral("A stored Bonjour domain is not a domain entry.");
            return {};
        }
        const QVariantMap map = item.toMap();
        const QVariant domain = map.value(kDomainKey);
        // An absent "domain" key is accepted and gives empty text; only a present non-text value
        // fails the whole read. For example, [{"domain": "example.com.", "state": true}, {"state":
        // false}] reads as two entries, the second empty and switched off, because a missing state
        // reads as false.
        if (domain.isValid() && domain.typeId() != QMetaType::QString) {
            if (error)
                *error = QStringLiteral("A stored Bonjour domain has no text.");
            return {};
        }
        entries.append({ domain.toString(), map.value(kStateKey).toBool() });
    }
    return entries;
}

bool hasStoredUserDomains(platform::UserDefaults &defaults)
{
    const QVariant stored = defaults.value(kUserStoredBonjourDomainsKey);
    // Any non-empty list counts, even one whose items storedUserDomains would reject.
    return stored.typeId() == QMetaType::QVariantList && !stored.toList().isEmpty();
}

void storeUserDomains(platform::UserDefaults &defaults, const QList<UserDomainEntry> &entries)
{
    QVariantList list;
    for (const UserDomainEntry &entry : entries)
        list.append(QVariantMap { { kDomainKey, entry.domain }, { kStateKey, entry.state } });
    defaults.setValue(kUserStoredBonjourDomainsKey, list);
}

void checkUserDomainsForCorrectSyntax(QList<UserDomainEntry> &entries)
{
    for (UserDomainEntry &entry : entries) {
        // "example.com" becomes "example.com."; empty text stays empty.
        if (!entry.domain.isEmpty() && !entry.domain.endsWith(QLatin1Char('.')))
            entry.domain = QStringLiteral("%1.").arg(entry.domain);
    }
}

DomainIcon iconForDomain(const QString &domain)
{
    if (domain.isEmpty())
        return DomainIcon::Bonjour;
    // The comparison is exact and case-sensitive, so "Local." falls through to the suffix checks.
    if (domain == QLatin1String("local."))
        return DomainIcon::ThisComputer;
    if (containsAny(domain, kCloudSuffixes))
        return DomainIcon::Cloud;
    if (containsAny(domain, kMobileMeSuffixes))
        return DomainIcon::MobileMe;
    return DomainIcon::Bonjour;
}

BonjourDomainList::BonjourDomainList(platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Every settings change reaches settingChanged, which ignores all keys but the user domain
    // list.
    connect(
        &m_defaults, &platform::UserDefaults::changed, this, &BonjourDomainList::settingChanged);
}

BonjourDomainList::~BonjourDomainList() = default;

bool BonjourDomainList::startBrowsingDomains()
{
    // The old browser is stopped first, so only one browser ever feeds m_system.
    stopBrowsingDomains();
    m_browser = browseDomains(
        this, &BonjourDomainList::didFindDomain, &BonjourDomainList::didRemoveDomain);
    return m_browser != nullptr;
}

void BonjourDomainList::stopBrowsingDomains()
{
    retire(m_browser, this);
}

void BonjourDomainList::setBonjourDomain(const QString &domain)
{
    if (domain == m_bonjourDomain)
        return;
    m_bonjourDomain = domain;
    emit bonjourDomainChanged(m_bonjourDomain);
}

QMap<QString, QString> BonjourDomainList::availableUserBonjourDomainsDict()
{
    // The cache is dropped only by updateDomainInformation. Switched-off entries are left out,
    // duplicate texts collapse into one key, and a read error is logged each time the cache is
    // rebuilt.
    if (!m_user) {
        QString error;
        QMap<QString, QString> user;
        for (const UserDomainEntry &entry : storedUserDomains(m_defaults, &error)) {
            if (entry.state)
                user.insert(entry.domain, entry.domain);
        }
        if (!error.isEmpty())
            qCWarning(lcBonjour).noquote() << error;
        m_user = user;
    }
    return *m_user;
}

void BonjourDomainList::updateDomainInformation()
{
    m_available.clear();
    m_user.reset();
    // System domains are copied first and user domains inserted over them, so a domain in both
    // lists appears once.
    m_available = m_system;
    const QMap<QString, QString> user = availableUserBonjourDomainsDict();
    for (auto it = user.begin(); it != user.end(); ++it)
        m_available.insert(it.key(), it.value());
}

QList<DomainMenuItem> BonjourDomainList::domainMenuItems()
{
    QList<DomainMenuItem> items;
    items.append({ DomainMenuItem::Heading, tr("System:") });
    for (const QString &domain : sortedKeys(m_system))
        items.append({ DomainMenuItem::Domain, domain });
    items.append(DomainMenuItem { DomainMenuItem::Separator, QString() });
    items.append({ DomainMenuItem::Heading, tr("User:") });
    // When every stored entry is switched off, the "User:" heading has no domains under it and no
    // "No custom domains defined..." line.
    if (hasStoredUserDomains(m_defaults)) {
        for (const QString &domain : sortedKeys(availableUserBonjourDomainsDict()))
            items.append({ DomainMenuItem::Domain, domain });
    } else {
        items.append({ DomainMenuItem::Heading, tr("No custom domains defined...") });
    }
    items.append(DomainMenuItem { DomainMenuItem::Separator, QString() });
    items.append({ DomainMenuItem::Manage, tr("Manage Bonjour Domains...") });
    return items;
}

QString BonjourDomainList::nextDomainForCycle()
{
    // With system {"local."} and user {"a.com.", "b.com."}, the list is ["local.", "a.com.",
    // "b.com."]: "local." gives "a.com." and "b.com." wraps to "local.". A domain in both lists
    // appears twice, and indexOf takes the first.
    QStringList all = sortedKeys(m_system);
    all += sortedKeys(availableUserBonjourDomainsDict());
    const qsizetype at = all.indexOf(m_bonjourDomain);
    if (at < 0)
        return {};
    return at + 1 < all.size() ? all.at(at + 1) : all.first();
}

bool BonjourDomainList::selectDomainFromMenu(const QString &title)
{
    // This checks m_available, so a domain reported in a burst that has not ended is not yet
    // selectable.
    if (!m_available.contains(title))
        return false;
    setBonjourDomain(title);
    return true;
}

void BonjourDomainList::didFindDomain(const QString &domain, bool moreComing)
{
    // While moreComing is true only m_system changes; the rebuild and the signal wait for the last
    // report of the burst.
    m_system.insert(domain, domain);
    if (!moreComing) {
        updateDomainInformation();
        emit domainsChanged();
    }
}

void BonjourDomainList::didRemoveDomain(const QString &domain, bool moreComing)
{
    m_system.remove(domain);
    if (!moreComing) {
        updateDomainInformation();
        emit domainsChanged();
    }
}

void BonjourDomainList::settingChanged(const QString &key)
{
    if (key != kUserStoredBonjourDomainsKey)
        return;
    updateDomainInformation();
    emit domainsChanged();
}

} // namespace bonjour
