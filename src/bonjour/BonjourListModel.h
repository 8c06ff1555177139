#pragma once

#include "platform/dnssd/ServiceInstance.h"

#include <QAbstractListModel>
#include <QList>
#include <QSortFilterProxyModel>

namespace bonjour {

// The rows of one browser column: service types, instances or hosts, each kept as the
// browse result it came from (never as a service object that a browser or a sweep owns).
// Rows can be dragged; the first dragged row's shown text goes out as plain text.
class BonjourListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourListModel)

public:
    enum Role
    {
        NameRole = Qt::UserRole + 1, // the raw name: what the search field filters
        TypeRole,
        SortRole, // the raw value of the shown field
        DescribedRole, // true while the shown field goes through the type descriptions
    };
    enum class Field
    {
        Name,
        Type,
        HostName, // the name, a host name as the name service writes it
    };

    explicit BonjourListModel(Field shown = Field::Name, QObject *parent = nullptr);

    Field shownField() const { return m_shown; }
    // With descriptions on, the shown field is a service type and is shown by its description.
    bool showsDescriptions() const { return m_described; }
    void setShowsDescriptions(bool described);

    const QList<platform::dnssd::ServiceInstance> &rowsList() const { return m_rows; }
    platform::dnssd::ServiceInstance row(int index) const { return m_rows.value(index); }
    int indexOfName(const QString &name) const;
    int indexOf(const platform::dnssd::ServiceInstance &service) const;
    void append(const platform::dnssd::ServiceInstance &service);
    bool removeService(const platform::dnssd::ServiceInstance &service);
    void setRowsList(const QList<platform::dnssd::ServiceInstance> &rows);
    void clear();

    // The shown text of a row: one line, control characters escaped.
    QString shownText(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    Field m_shown;
    bool m_described = false;
    QList<platform::dnssd::ServiceInstance> m_rows;
};

// The arranged rows of a column: sorted by description (types shown by description) or by
// the raw text without case, and filtered by the search field's text ("name contains", case
// ignored). Dragging goes through to the list.
class BonjourSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourSortFilterModel)

public:
    explicit BonjourSortFilterModel(QObject *parent = nullptr);

    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
};

} // namespace bonjour
