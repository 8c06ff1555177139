/*
 * Shows service instances in a single column holding one chosen field (name, type or host name),
 * with a proxy that sorts and searches them. The list model answers the raw name and type through
 * custom roles and its display text through shownText, which can replace a type by its
 * description. The proxy sorts on SortRole, uses DescribedRole to choose description order, and
 * filters on NameRole. Rows are added or removed one at a time or replaced whole, and a drag
 * carries the shown text of each row.
 */
#include "bonjour/BonjourListModel.h"

#include "bonjour/BonjourRowDrag.h"
#include "bonjour/BonjourText.h"

#include <QTextDocument>

namespace bonjour {

BonjourListModel::BonjourListModel(Field shown, QObject *parent)
    : QAbstractListModel(parent)
    , m_shown(shown)
{ }

void BonjourListModel::setShowsDescriptions(bool described)
{
    // Only the text of the rows changes, so every row is reported changed instead of resetting the
    // model; an empty list has no range to report.
    if (m_described == described)
        return;
    m_described = described;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int BonjourListModel::indexOfName(const QString &name) const
{
    // This is a linear scan that answers the first match, or -1.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).name == name)
            return i;
    }
    return -1;
}

int BonjourListModel::indexOf(const platform::dnssd::ServiceInstance &service) const
{
    return int(m_rows.indexOf(service));
}

void BonjourListModel::append(const platform::dnssd::ServiceInstance &service)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(service);
    endInsertRows();
}

bool BonjourListModel::removeService(const platform::dnssd::ServiceInstance &service)
{
    // Only the first equal row is removed. When none matches, the answer is false and the model is
    // untouched.
    const int at = indexOf(service);
    if (at < 0)
        return false;
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
    return true;
}

void BonjourListModel::setRowsList(const QList<platform::dnssd::ServiceInstance> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void BonjourListModel::clear()
{
    // An already empty list is not reset again, so views keep their state.
    if (m_rows.isEmpty())
        return;
    setRowsList({});
}

QString BonjourListModel::shownText(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const auto &entry = m_rows.at(row);
    // The host-name field reads the name and goes through hostNameText, ignoring m_described. The
    // name and type fields pass through serviceTypeDescription when descriptions are on.
    const QString raw = m_shown == Field::Type ? entry.type : entry.name;
    if (m_shown == Field::HostName)
        return hostNameText(raw);
    return displayText(m_described ? serviceTypeDescription(raw) : raw);
}

int BonjourListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BonjourListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto &entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(index.row());
    case Qt::ToolTipRole:
        // Plain text: a tip would take a name that starts with a tag for markup.
        return Qt::convertFromPlainText(shownText(index.row()));
    case NameRole:
        return entry.name;
    case TypeRole:
        return entry.type;
    case SortRole:
        // Sorting uses the raw field, not the shown text, so host rows sort by name.
        return m_shown == Field::Type ? entry.type : entry.name;
    case DescribedRole:
        return m_described;
    default:
        return {};
    }
}

Qt::ItemFlags BonjourListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

QStringList BonjourListModel::mimeTypes() const
{
    return rowDragMimeTypes();
}

QMimeData *BonjourListModel::mimeData(const QModelIndexList &indexes) const
{
    return rowDragMimeData(indexes, [this](int row) { return shownText(row); });
}

BonjourSortFilterModel::BonjourSortFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Dynamic sorting keeps rows ordered as they are appended, so the sort set here lasts.
    setDynamicSortFilter(true);
    setSortRole(BonjourListModel::SortRole);
    sort(0, Qt::AscendingOrder);
}

void BonjourSortFilterModel::setSearchText(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    invalidateFilter();
}

bool BonjourSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString a = left.data(BonjourListModel::SortRole).toString();
    const QString b = right.data(BonjourListModel::SortRole).toString();
    // The flag is the same for the whole source model, so reading it from the left index decides
    // for both.
    if (left.data(BonjourListModel::DescribedRole).toBool())
        return compareByDescription(a, b) < 0;
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

bool BonjourSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An empty search accepts every row.
    if (m_search.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // The search matches the raw name anywhere, case-insensitively, so a row showing a description
    // is found by its name, not by that description.
    return index.data(BonjourListModel::NameRole)
        .toString()
        .contains(m_search, Qt::CaseInsensitive);
}

} // namespace bonjour
