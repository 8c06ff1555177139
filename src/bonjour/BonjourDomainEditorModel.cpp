/*
 * Backs the Bonjour domain editor with a two-column table over the user's domain entries and an
 * editor object that loads those entries from the settings, lists the domains a system browser
 * reports, and writes the edited list back on request. open comes first: it loads the stored list,
 * empties the system list and replaces any running browser. Edits in the table change only the
 * in-memory copy until save normalises the trailing dots and stores it. close gives up the
 * browser.
 */
#include "bonjour/BonjourDomainEditorModel.h"

#include "bonjour/BonjourBrowsing.h"
#include "bonjour/BonjourLogging.h"
#include "bonjour/BonjourText.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/ServiceBrowser.h"

namespace bonjour {

BonjourUserDomainsModel::BonjourUserDomainsModel(QObject *parent)
    : BonjourEntryTableModel(ColumnCount, parent)
{ }

int BonjourUserDomainsModel::add()
{
    // The new entry has empty text and is switched on; its row is the old entry count, so with
    // three entries it answers 3.
    return append({ QString(), true });
}

QVariant BonjourUserDomainsModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end answer nothing instead of reading outside m_entries.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const UserDomainEntry &entry = m_entries.at(index.row());
    // The state column answers only the check role. The domain column gives the raw text for
    // editing and the displayText form for display.
    if (index.column() == StateColumn && role == Qt::CheckStateRole)
        return entry.state ? Qt::Checked : Qt::Unchecked;
    if (index.column() == DomainColumn) {
        if (role == Qt::EditRole)
            return entry.domain;
        if (role == Qt::DisplayRole)
            return displayText(entry.domain);
    }
    return {};
}

bool BonjourUserDomainsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return false;
    UserDomainEntry &entry = m_entries[index.row()];
    // A check state is stored as "equals Qt::Checked", so a partial check is stored as off. Any
    // other column and role pair is refused without a signal.
    if (index.column() == StateColumn && role == Qt::CheckStateRole)
        entry.state = value.toInt() == Qt::Checked;
    else if (index.column() == DomainColumn && role == Qt::EditRole)
        entry.domain = value.toString();
    else
        return false;
    emit dataChanged(index, index, { role });
    return true;
}

Qt::ItemFlags BonjourUserDomainsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The state column can be checked but not edited, and the domain column the other way round.
    return index.column() == StateColumn ? flags | Qt::ItemIsUserCheckable
                                         : flags | Qt::ItemIsEditable;
}

QVariant BonjourUserDomainsModel::headerData(
    int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == StateColumn ? tr("On") : tr("Domain");
}

BonjourDomainEditorModel::BonjourDomainEditorModel(
    platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{ }

BonjourDomainEditorModel::~BonjourDomainEditorModel() = default;

bool BonjourDomainEditorModel::open()
{
    m_loadError.clear();
    // On a read error storedUserDomains answers an empty list, so the table empties and the reason
    // stays in m_loadError.
    m_user.setEntries(storedUserDomains(m_defaults, &m_loadError));
    if (!m_loadError.isEmpty())
        qCWarning(lcBonjour).noquote() << m_loadError;
    m_system.setStringList({});
    // The previous browser is retired before a new one is made, so only one reports into this
    // model.
    close();
    m_browser = browseDomains(
        this, [this](const QString &domain, bool) { didFindDomain(domain); },
        [this](const QString &domain, bool) { didRemoveDomain(domain); });
    return m_browser != nullptr;
}

void BonjourDomainEditorModel::save()
{
    QList<UserDomainEntry> entries = m_user.entries();
    // The normalised copy goes back into the table, so the editor shows the dotted text that is
    // stored.
    checkUserDomainsForCorrectSyntax(entries);
    m_user.setEntries(entries);
    storeUserDomains(m_defaults, entries);
}

void BonjourDomainEditorModel::close()
{
    retire(m_browser, this);
}

void BonjourDomainEditorModel::didFindDomain(const QString &domain)
{
    QStringList list = m_system.stringList();
    // Domains are appended as reported, with no check for one already listed.
    list.append(domain);
    m_system.setStringList(list);
}

void BonjourDomainEditorModel::didRemoveDomain(const QString &domain)
{
    QStringList list = m_system.stringList();
    // Only the first equal text goes. The list is set only when something was removed, so an
    // unknown domain causes no reset.
    if (list.removeOne(domain))
        m_system.setStringList(list);
}

} // namespace bonjour
