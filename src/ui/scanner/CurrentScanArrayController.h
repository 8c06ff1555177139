#pragma once

#include <QAbstractListModel>
#include <QPointer>

class ZQNetHost;
class ZQNetworkOverviewHostDisplayContainer;
class ZQNetworkScan;

namespace platform::store {
class ManagedObjectContext;
}

// The rows of the host list: the display records of the hosts of the current scan, or, in
// overview mode, of every host seen in that scan's network. The search text and the sort key
// act on the fetched rows; `arrangedObjects` is what the table shows.
class CurrentScanArrayController : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY(CurrentScanArrayController)

public:
    enum Role
    {
        RecordRole = Qt::UserRole + 1, // the row's ZQNetworkOverviewHostDisplayContainer
    };

    explicit CurrentScanArrayController(QObject *parent = nullptr);

    ZQNetworkScan *currentScan() const;
    // Keeps the scan and always fetches again.
    void setCurrentScan(ZQNetworkScan *scan);
    bool networkOverviewMode() const { return m_networkOverviewMode; }
    // Takes effect at the next fetch.
    void setNetworkOverviewMode(bool on) { m_networkOverviewMode = on; }
    void triggerFetch();

    // Rows whose name, address, hardware address or vendor contain the text (any case).
    QString filterPredicate() const { return m_filter; }
    void setFilterPredicate(const QString &text);
    // One ascending key: "sortKey" (the address as a number), "name" or "vendor" (localised,
    // any case).
    QString sortKey() const { return m_sortKey; }
    void setSortKey(const QString &key);

    QList<ZQNetworkOverviewHostDisplayContainer *> arrangedObjects() const;
    ZQNetworkOverviewHostDisplayContainer *recordAtRow(int row) const;
    ZQNetHost *hostForRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void arrangedObjectsChanged();

private:
    // The fetched rows, filtered and sorted.
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> arranged() const;
    // Follows the context's changes to the rows of the scan shown.
    void watchContext(platform::store::ManagedObjectContext *context);
    // The rows of the scan shown (or of its network), in the fetched order.
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> fetchContent() const;
    // After a fetch: the list starts over, without a selection.
    void rearrange();
    // After rows came or went in the context (a scan merged in, whichever window ran it; an
    // undone deletion): rows are removed and inserted one by one, so the selection, the pane
    // it drives and that pane's port scan stay with every row that stays. Records of other
    // scans change nothing here.
    void followContent();
    void updateRows(const QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> &wanted);
    // After a change of the search text or the sort key: the same records, so the selection
    // stays on its record wherever that moves.
    void rearrangeInPlace();
    // The order of the sort key: a before b.
    bool sortsBefore(const ZQNetworkOverviewHostDisplayContainer *a,
        const ZQNetworkOverviewHostDisplayContainer *b) const;
    // A renamed row (the name-and-icon editor) is drawn again at once, and moves to its new
    // place when the list is sorted by name. The search text is not applied again: a row the
    // user is looking at does not vanish as it is renamed.
    void watchArrangedRows();
    void rowDidChange(ZQNetworkOverviewHostDisplayContainer *record);
    // The row the arranged row would have after sorting again.
    int sortedRowOf(int from) const;
    // The General settings the rows draw from changed: every row is drawn again.
    void settingChanged(const QString &key);

    QPointer<ZQNetworkScan> m_currentScan;
    // The context whose undo and redo (hosts brought back or taken away) the list follows.
    QPointer<platform::store::ManagedObjectContext> m_watchedContext;
    bool m_networkOverviewMode = false;
    QString m_filter;
    QString m_sortKey = QStringLiteral("sortKey");
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> m_content;
    QList<QPointer<ZQNetworkOverviewHostDisplayContainer>> m_arranged;
    QList<QMetaObject::Connection> m_rowConnections;
};
