#pragma once

#include "bonjour/BonjourEntryTableModel.h"

#include <optional>

#include <QList>
#include <QString>

namespace platform {
class UserDefaults;
}

namespace bonjour {

inline const QString kServicesToPublishKey = QStringLiteral("pBBServicesToPublish");

// One service the user keeps in the list to publish. Nothing publishes it. A field the user
// never set stays unset, also through saving and loading.
struct ZQBBPublishedServiceEntry
{
    std::optional<QString> name;
    std::optional<QString> serviceType;
    std::optional<int> protocolMode; // 0 TCP, 1 UDP
    std::optional<bool> isActive;

    bool operator==(const ZQBBPublishedServiceEntry &) const = default;
};

// The stored list: a settings array of maps holding only the fields that are set. A stored
// value that cannot be read gives an empty list and, in `error`, why; it stays stored until
// the list is saved.
QList<ZQBBPublishedServiceEntry> loadServicesToPublish(
    platform::UserDefaults &defaults, QString *error = nullptr);
void saveServicesToPublish(
    platform::UserDefaults &defaults, const QList<ZQBBPublishedServiceEntry> &entries);

// The sheet's table: name, service type, protocol and active, edited in place.
class BonjourPublishListModel : public BonjourEntryTableModel<ZQBBPublishedServiceEntry>
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourPublishListModel)

public:
    enum Column
    {
        NameColumn,
        TypeColumn,
        ProtocolColumn,
        ActiveColumn,
        ColumnCount
    };

    explicit BonjourPublishListModel(QObject *parent = nullptr);

    // A new entry with every field unset, at the end; answers its row.
    int add();

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace bonjour
