/*
 * Keeps the host list's rows as a list model built from the store's display records.
 * setCurrentScan and triggerFetch make a full fetch, which resets the model and drops the
 * selection. A change of search text or sort key goes through rearrangeInPlace, which keeps each
 * selected record selected. Rows added or deleted in the watched context go through followContent
 * and updateRows, which remove, move and insert single rows. A rename or new icon of a shown row
 * goes through rowDidChange. m_content holds the fetched order and m_arranged the shown rows; both
 * hold QPointers, so a deleted record reads as null.
 */
#include "ui/scanner/CurrentScanArrayController.h"

#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "ui/scanner/ScanEntryCell.h"

#include <algorithm>

using platform::store::Key;
using platform::store::ManagedObjectContext;
using platform::store::SortDescriptor;

CurrentScanArrayController::CurrentScanArrayController(QObject *parent)
    : QAbstractListModel(parent)
{
    // Only the two MAC display keys lead to a redraw; settingChanged ignores every other key.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::changed, this,
        &CurrentScanArrayController::settingChanged);
}

ZQNetworkScan *CurrentScanArrayController::currentScan() const
{
    return m_currentScan;
}

void CurrentScanArrayController::setCurrentScan(ZQNetworkScan *scan)
{
    m_currentScan = scan;
    // Always fetches, even for the scan already shown.
    triggerFetch();
}

void CurrentScanArrayController::triggerFetch()
{
    // The context is read again at each fetch, so a replaced context is followed from the next
    // fetch on.
    watchContext(GlobalData::sharedInstance()->managedObjectContext());
    // m_content must be filled before rearrange, which filters and sorts it.
    m_content = fetchContent();
    rearrange();
}

void CurrentScanArrayController::watchContext(ManagedObjectContext *context)
{
    // Connecting the same context twice would run followContent twice for each change.
    if (context == m_watchedContext)
        return;
    // Drops only the connections this controller holds to the old context's objectsDidChange.
    if (m_watchedContext)
        disconnect(m_watchedContext, &ManagedObjectContext::objectsDidChange, this, nullptr);
    m_watchedContext = context;
    if (!context)
        return;
    // Only inserted and deleted ids are read. The first display-container id found triggers one
    // refetch and returns, so a change of many rows costs a single fetch.
    connect(context, &ManagedObjectContext::objectsDidChange, this,
        [this](const platform::store::SaveChanges &changes) {
            // Rows that come or go (a scan merged in, an undone deletion); changed rows tell
            // themselves.
            for (const QList<platform::store::ObjectID> *ids :
                { &changes.inserted, &changes.deleted })
                for (const platform::store::ObjectID &id : *ids)
                    if (id.entity()
                        && id.entity()->name
                            == QLatin1String("ZQNetworkOverviewHostDisplayContainer")) {
                        // Without a scan fetchContent returns an empty list, so there is nothing
                        // to follow.
                        if (m_currentScan)
                            followContent();
                        return;
                    }
        });
}

QList<QPointer<ZQNetworkOverviewHostDisplayContainer>>
CurrentScanArrayController::fetchContent() const
{
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> content;
    // Without a scan the list is empty: a nil comparison would match every host of every
    // scan without a network.
    if (!m_watchedContext || !m_currentScan)
        return content;
    // In overview mode a scan without a parent network gives null here, and the per-scan predicate
    // below is used instead.
    ZQNetwork *network = m_networkOverviewMode ? m_currentScan->parentNetwork() : nullptr;
    // A scan outside any known network has no overview of its own: its hosts are shown.
    const platform::store::Predicate predicate = network
        ? Key(QStringLiteral("parentNetHost.parentNetwork")) == network
        : Key(QStringLiteral("parentNetHost.parentScan")) == m_currentScan.data();
    // The store's ascending sortKey order is the fetched order that the stable sort and
    // sortedRowOf fall back on for ties.
    const auto rows = m_watchedContext->fetch<ZQNetworkOverviewHostDisplayContainer>(
        predicate, { SortDescriptor::asc(QStringLiteral("sortKey")) });
    for (ZQNetworkOverviewHostDisplayContainer *row : rows)
        content.append(row);
    return content;
}

void CurrentScanArrayController::followContent()
{
    m_content = fetchContent();
    const QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> wanted = arranged();
    // The lists compare by pointer, so only a change in which records are shown, or in their
    // order, goes on.
    if (wanted == m_arranged)
        return; // another window's scan, say: nothing of this list changed
    updateRows(wanted);
    watchArrangedRows();
    emit arrangedObjectsChanged();
}

void CurrentScanArrayController::updateRows(
    const QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> &wanted)
{
    // Gone rows (a record deleted with its store is null here, and never wanted) first.
    for (qsizetype row = m_arranged.size() - 1; row >= 0; --row) {
        // Walking from the last row down means each removal shifts only rows already checked.
        if (!m_arranged.at(row) || !wanted.contains(m_arranged.at(row))) {
            beginRemoveRows({}, int(row), int(row));
            m_arranged.removeAt(row);
            endRemoveRows();
        }
    }
    // staying is wanted without the new rows, in wanted's order. Example: with m_arranged [A, C]
    // after removals and wanted [C, D, A], staying is [C, A].
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> staying;
    for (const auto &record : wanted) {
        if (m_arranged.contains(record))
            staying.append(record);
    }
    // Rows that stay but changed places move with their selection.
    if (staying != m_arranged) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // After the removals every arranged record is in wanted, so each valid persistent index
        // finds its record in staying. In the example A moves from row 0 to row 1 and C from row 1
        // to row 0.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &at : from)
            to.append(at.isValid() ? index(int(staying.indexOf(m_arranged.at(at.row()))))
                                   : QModelIndex());
        m_arranged = staying;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // m_arranged is now wanted with some records left out, in the same order, so inserting each
    // mismatch in turn ends equal to wanted. Example: [C, A] against [C, D, A] gets D inserted at
    // row 1.
    for (qsizetype row = 0; row < wanted.size(); ++row) {
        if (row < m_arranged.size() && m_arranged.at(row) == wanted.at(row))
            continue;
        beginInsertRows({}, int(row), int(row));
        m_arranged.insert(row, wanted.at(row));
        endInsertRows();
    }
}

void CurrentScanArrayController::setFilterPredicate(const QString &text)
{
    // An unchanged text leaves the layout and the selection untouched.
    if (text == m_filter)
        return;
    m_filter = text;
    rearrangeInPlace();
}

void CurrentScanArrayController::setSortKey(const QString &key)
{
    if (key == m_sortKey)
        return;
    m_sortKey = key;
    rearrangeInPlace();
}

QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> CurrentScanArrayController::arranged() const
{
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> rows;
    // Records deleted since the fetch are null here and left out.
    for (const auto &row : std::as_const(m_content)) {
        if (!row)
            continue;
        // An empty search text keeps every row.
        if (!m_filter.isEmpty()) {
            const bool match = row->name().contains(m_filter, Qt::CaseInsensitive)
                || row->hostIP().contains(m_filter, Qt::CaseInsensitive)
                || row->macAddress().contains(m_filter, Qt::CaseInsensitive)
                || row->vendor().contains(m_filter, Qt::CaseInsensitive);
            if (!match)
                continue;
        }
        rows.append(row);
    }
    // Stable: rows that compare equal keep the fetched order.
    std::stable_sort(
        rows.begin(), rows.end(), [this](auto &a, auto &b) { return sortsBefore(a, b); });
    return rows;
}

void CurrentScanArrayController::rearrange()
{
    // A reset makes every view drop its selection and persistent indexes.
    beginResetModel();
    m_arranged = arranged();
    endResetModel();
    // Every change of m_arranged is followed by a new set of row connections.
    watchArrangedRows();
    emit arrangedObjectsChanged();
}

void CurrentScanArrayController::rearrangeInPlace()
{
    // Must come before persistentIndexList is read, so the views hand over their persistent
    // indexes first.
    emit layoutAboutToBeChanged();
    // The new row of each record, looked up by pointer below.
    QHash<const ZQNetworkOverviewHostDisplayContainer *, int> newRows;
    const QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> rows = arranged();
    for (int row = 0; row < rows.size(); ++row)
        newRows.insert(rows.at(row).data(), row);
    // The selection and the current row follow their records; a record the search leaves
    // out loses them. The records are read from the rows as they were, the new indexes made
    // once the new rows are in place: a widened search puts a record past the old last row.
    const QModelIndexList from = persistentIndexList();
    // An invalid persistent index has row -1, so recordAtRow gives null, which is not in newRows
    // and maps to an invalid index.
    QList<const ZQNetworkOverviewHostDisplayContainer *> followed;
    followed.reserve(from.size());
    for (const QModelIndex &at : from)
        followed.append(recordAtRow(at.row()));
    m_arranged = rows;
    QModelIndexList to;
    to.reserve(from.size());
    for (const ZQNetworkOverviewHostDisplayContainer *record : std::as_const(followed)) {
        // A record the new search leaves out gets -1, and its persistent index becomes invalid.
        const int row = newRows.value(record, -1);
        to.append(row >= 0 ? index(row) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
    watchArrangedRows();
    emit arrangedObjectsChanged();
}

void CurrentScanArrayController::watchArrangedRows()
{
    // Without this a record that left the list would still reach rowDidChange, and one that stayed
    // would be connected twice.
    for (const QMetaObject::Connection &c : std::as_const(m_rowConnections))
        disconnect(c);
    m_rowConnections.clear();
    for (const auto &row : std::as_const(m_arranged)) {
        ZQNetworkOverviewHostDisplayContainer *record = row.data();
        if (!record)
            continue;
        // The lambda holds the raw pointer; rowDidChange looks it up in m_arranged, so a record no
        // longer shown does nothing.
        const auto changed = [this, record] { rowDidChange(record); };
        m_rowConnections << connect(
            record, &ZQNetworkOverviewHostDisplayContainer::nameChanged, this, changed);
        m_rowConnections << connect(
            record, &ZQNetworkOverviewHostDisplayContainer::iconChanged, this, changed);
    }
}

bool CurrentScanArrayController::sortsBefore(const ZQNetworkOverviewHostDisplayContainer *a,
    const ZQNetworkOverviewHostDisplayContainer *b) const
{
    // Any other key, including an unknown one, sorts by the record's sortKey.
    if (m_sortKey == QLatin1String("name") || m_sortKey == QLatin1String("vendor")) {
        const bool byName = m_sortKey == QLatin1String("name");
        // Case folding makes names like "Alpha" and "alpha" compare equal, so they keep their
        // fetched order.
        const QString ta = (byName ? a->name() : a->vendor()).toCaseFolded();
        const QString tb = (byName ? b->name() : b->vendor()).toCaseFolded();
        return QString::localeAwareCompare(ta, tb) < 0;
    }
    return a->sortKey() < b->sortKey();
}

void CurrentScanArrayController::rowDidChange(ZQNetworkOverviewHostDisplayContainer *record)
{
    // Linear search; from stays -1 when the record is not shown.
    int from = -1;
    for (int row = 0; row < m_arranged.size() && from < 0; ++row) {
        if (m_arranged.at(row).data() == record)
            from = row;
    }
    if (from < 0)
        return;
    int to = from;
    // A name or icon signal changes neither the vendor nor the sortKey order, so only a name sort
    // can move the row.
    if (m_sortKey == QLatin1String("name"))
        to = sortedRowOf(from);
    if (to != from) {
        // A move, not a reset: the selection and the scroll position stay with the rows.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        m_arranged.move(from, to);
        endMoveRows();
        emit arrangedObjectsChanged();
    }
    // Sent whether the row moved or not, so the new name and icon are drawn.
    const QModelIndex at = index(to);
    emit dataChanged(at, at);
}

int CurrentScanArrayController::sortedRowOf(int from) const
{
    // Where the stable sort of the fetched rows puts it: after every row that sorts before it,
    // and after the rows of an equal key that were fetched before it.
    const ZQNetworkOverviewHostDisplayContainer *moved = m_arranged.at(from);
    // Rows of an equal key are ordered by their position in the fetched list.
    const qsizetype fetchedAt = m_content.indexOf(m_arranged.at(from));
    int before = 0;
    for (int row = 0; row < m_arranged.size(); ++row) {
        const ZQNetworkOverviewHostDisplayContainer *other = m_arranged.at(row);
        if (!other)
            return from; // a record gone with its store: the list is fetched again anyway
        if (row == from)
            continue;
        // Example sorted by name: rows Ann, Bob, Cy, with Cy renamed to "Al". No other row sorts
        // before "al", so before stays 0 and the row moves to the top.
        if (sortsBefore(other, moved)
            || (!sortsBefore(moved, other) && m_content.indexOf(m_arranged.at(row)) < fetchedAt))
            ++before;
    }
    return before;
}

void CurrentScanArrayController::settingChanged(const QString &key)
{
    // An empty list has no rows to redraw, and index(-1) would be invalid.
    if (m_arranged.isEmpty())
        return;
    // Every row is redrawn, since each may show its MAC depending on these settings.
    if (key == ScanEntryCell::ShowMACInOverviewKey || key == ScanEntryCell::ShowMACInIPFieldKey)
        emit dataChanged(index(0), index(int(m_arranged.size()) - 1));
}

QList<ZQNetworkOverviewHostDisplayContainer *> CurrentScanArrayController::arrangedObjects() const
{
    QList<ZQNetworkOverviewHostDisplayContainer *> list;
    // Null rows are skipped, so this list can be shorter than rowCount.
    for (const auto &row : m_arranged) {
        if (row)
            list.append(row);
    }
    return list;
}

ZQNetworkOverviewHostDisplayContainer *CurrentScanArrayController::recordAtRow(int row) const
{
    // Gives null for a row out of range and for a record deleted since it was arranged.
    return row >= 0 && row < m_arranged.size() ? m_arranged.at(row).data() : nullptr;
}

ZQNetHost *CurrentScanArrayController::hostForRow(int row) const
{
    ZQNetworkOverviewHostDisplayContainer *record = recordAtRow(row);
    return record ? record->parentNetHost() : nullptr;
}

int CurrentScanArrayController::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(m_arranged.size());
}

QVariant CurrentScanArrayController::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and gets an empty value here.
    ZQNetworkOverviewHostDisplayContainer *record = recordAtRow(index.row());
    if (!record)
        return {};
    switch (role) {
    case RecordRole:
        // Wrapped as a QObject pointer, so a reader gets it back with qobject_cast.
        return QVariant::fromValue<QObject *>(record);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A name from the network reads as it is; sorting and filtering take it as received.
        return model::escapedForDisplay(record->name());
    default:
        return {};
    }
}
