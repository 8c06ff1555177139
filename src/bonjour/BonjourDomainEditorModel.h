#pragma once

#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourEntryTableModel.h"

#include <memory>

#include <QAbstractTableModel>
#include <QStringList>
#include <QStringListModel>

namespace platform {
class UserDefaults;
}
namespace platform::dnssd {
class ServiceBrowser;
}

namespace bonjour {

// The user's domains as the editor shows them: the domain text (editable) and its on/off switch.
class BonjourUserDomainsModel : public BonjourEntryTableModel<UserDomainEntry>
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourUserDomainsModel)

public:
    enum Column
    {
        StateColumn,
        DomainColumn,
        ColumnCount
    };

    explicit BonjourUserDomainsModel(QObject *parent = nullptr);

    // An enabled entry with an empty domain at the end; answers its row.
    int add();

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// What the domain editor works on while it is open: the system's browsable domains (from a
// browser of its own) and a copy of the stored user list, saved only on request.
class BonjourDomainEditorModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourDomainEditorModel)

public:
    explicit BonjourDomainEditorModel(platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~BonjourDomainEditorModel() override;

    // Fills the user list from the settings (every entry, in stored order), empties the
    // system list and browses for domains again. False (and "Error initializing Bonjour scan"
    // in the log) when no browser can be made; the lists are filled all the same.
    bool open();
    // Completes the trailing "." of each non-empty domain and stores the whole list.
    void save();
    void close();

    QStringListModel *systemDomainsModel() { return &m_system; }
    BonjourUserDomainsModel *userDomainsModel() { return &m_user; }
    // Why the stored list could not be read at the last opening; empty when it could.
    QString loadError() const { return m_loadError; }

    void didFindDomain(const QString &domain);
    void didRemoveDomain(const QString &domain);

private:
    platform::UserDefaults &m_defaults;
    QStringListModel m_system;
    BonjourUserDomainsModel m_user;
    std::unique_ptr<platform::dnssd::ServiceBrowser> m_browser;
    QString m_loadError;
};

} // namespace bonjour
