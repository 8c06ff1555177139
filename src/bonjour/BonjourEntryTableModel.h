#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace bonjour {

// A table of the user's own entries, one a row, that a sheet edits in place: filled whole,
// grown by one entry at the end, and shortened by removing rows. The columns and what a cell
// shows and takes are the subclass's.
template<typename Entry> class BonjourEntryTableModel : public QAbstractTableModel
{
public:
    BonjourEntryTableModel(int columns, QObject *parent)
        : QAbstractTableModel(parent)
        , m_columns(columns)
    { }

    const QList<Entry> &entries() const { return m_entries; }
    void setEntries(const QList<Entry> &entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }

    bool removeRows(int row, int count, const QModelIndex &parent = {}) override
    {
        if (parent.isValid() || row < 0 || count <= 0 || row + count > m_entries.size())
            return false;
        beginRemoveRows({}, row, row + count - 1);
        m_entries.remove(row, count);
        endRemoveRows();
        return true;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }

protected:
    // Puts `entry` at the end; answers its row.
    int append(const Entry &entry)
    {
        const int row = int(m_entries.size());
        beginInsertRows({}, row, row);
        m_entries.append(entry);
        endInsertRows();
        return row;
    }

    QList<Entry> m_entries;

private:
    const int m_columns;
};

} // namespace bonjour
