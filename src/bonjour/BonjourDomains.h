#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {
class UserDefaults;
}
namespace platform::dnssd {
class ServiceBrowser;
}

namespace bonjour {

inline const QString kUserStoredBonjourDomainsKey = QStringLiteral("pUserStoredBonjourDomains");
inline const QString kBrowseByHostModeKey = QStringLiteral("pBonjourBrowserBrowseByHostMode");
inline const QString kDisplayModeKey = QStringLiteral("BonjourBrowserDisplayModePrefIdentifier");

// One entry of the user's domain list: the domain as typed (ends in "." once saved) and
// whether the browser offers it.
struct UserDomainEntry
{
    QString domain;
    bool state = true;

    bool operator==(const UserDomainEntry &) const = default;
};

// The stored user domains. A stored value that is not a list of {"domain", "state"} maps gives
// an empty list and, in `error`, why; the stored value is left as it is.
QList<UserDomainEntry> storedUserDomains(
    platform::UserDefaults &defaults, QString *error = nullptr);
// Whether the setting holds at least one entry (enabled or not).
bool hasStoredUserDomains(platform::UserDefaults &defaults);
void storeUserDomains(platform::UserDefaults &defaults, const QList<UserDomainEntry> &entries);
// Ends every non-empty domain that lacks it with "."; nothing else of the text changes.
void checkUserDomainsForCorrectSyntax(QList<UserDomainEntry> &entries);

// What the domain icon shows.
enum class DomainIcon
{
    Bonjour, // the generic Bonjour image
    ThisComputer, // "local.": this computer's own icon
    Cloud,
    MobileMe,
};
DomainIcon iconForDomain(const QString &domain);

// One item of the domain pop-up.
struct DomainMenuItem
{
    enum Kind
    {
        Heading, // disabled: "System:", "User:", "No custom domains defined..."
        Domain,
        Separator,
        Manage, // "Manage Bonjour Domains..."
    };
    Kind kind = Domain;
    QString title;

    bool operator==(const DomainMenuItem &) const = default;
};

// The browse domains the mode can choose from: those the system reports (by its own domain
// browser) and the enabled user domains from the settings, the current domain, the pop-up's
// items and the label's cycling. Main thread.
class BonjourDomainList : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourDomainList)

public:
    explicit BonjourDomainList(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~BonjourDomainList() override;

    // Replaces the domain browser and asks for browsable domains; false (and the log's
    // "Error initializing Bonjour scan") when no browser can be made.
    bool startBrowsingDomains();
    void stopBrowsingDomains();

    QString bonjourDomain() const { return m_bonjourDomain; }
    // An equal text changes nothing; otherwise stores it and emits bonjourDomainChanged.
    void setBonjourDomain(const QString &domain);

    // System domains, then enabled user domains (key and value the domain text).
    QMap<QString, QString> availableBonjourDomainsDict() const { return m_available; }
    QMap<QString, QString> availableSystemBonjourDomainsDict() const { return m_system; }
    QMap<QString, QString> availableUserBonjourDomainsDict();
    // Rebuilds the available domains from the system domains and the stored user list.
    void updateDomainInformation();

    // The items of the pop-up, in order.
    QList<DomainMenuItem> domainMenuItems();
    // The domain a click on the label moves to: the entry after the current one in sorted
    // system domains followed by sorted enabled user domains, the first after the last; an
    // empty text when the current domain is not in that list.
    QString nextDomainForCycle();
    // Sets the domain when the available domains hold `title`; answers whether they did.
    bool selectDomainFromMenu(const QString &title);

    // Called by the domain browser; public so that the burst logic can be driven directly.
    void didFindDomain(const QString &domain, bool moreComing);
    void didRemoveDomain(const QString &domain, bool moreComing);

signals:
    void bonjourDomainChanged(const QString &domain);
    // The available domains changed: the pop-up and the label are to be rebuilt.
    void domainsChanged();

private:
    void settingChanged(const QString &key);

    platform::UserDefaults &m_defaults;
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_browser;
    QString m_bonjourDomain = QStringLiteral("local.");
    QMap<QString, QString> m_available;
    QMap<QString, QString> m_system;
    std::optional<QMap<QString, QString>> m_user; // built on first use
};

} // namespace bonjour
