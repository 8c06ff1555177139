#pragma once

#include "platform/dnssd/ServiceInstance.h"

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace platform::dnssd {
class NetService;
}

namespace bonjour {

struct DetailRow
{
    QString text;
    bool header = false;

    bool operator==(const DetailRow &) const = default;
};

// The rows of the details table: labelled groups of name, type description, DNS-SD type,
// host, addresses, port and TXT entries. Every value is one line with control characters
// escaped.
QList<DetailRow> detailRows(const QString &name, const QString &type, const QString &hostName,
    const QList<QHostAddress> &addresses, int port, const QStringList &txtRows);
// The TXT rows in record order: "key = value" (a value that is not UTF-8 reads "(null)"),
// "key = " for an empty value, the key alone for a key without "=".
QStringList txtRows(const QByteArray &txtRecordData);
// An address as text: dotted decimal, or the IPv6 form without a zone.
QString addressText(const QHostAddress &address);
// Rows drawn in the alternate colour: an even distance from the nearest header above.
bool shouldUseAlternateColorForRow(const QList<DetailRow> &rows, int row);

// The details column: resolves its own copy of the selected instance (60 s), keeps its TXT
// rows current while it stays selected, and builds the address that opens it. Main thread.
class BonjourServiceDetails : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY(BonjourServiceDetails)

public:
    static constexpr double kResolveTimeout = 60.0;
    enum Role
    {
        HeaderRole = Qt::UserRole + 1,
        AlternateRole,
    };
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit BonjourServiceDetails(QObject *parent = nullptr);
    ~BonjourServiceDetails() override;

    std::optional<platform::dnssd::ServiceInstance> serviceToWatch() const { return m_watched; }
    // Another service clears the rows at once and starts resolving it; none shows nothing.
    void setServiceToWatch(const std::optional<platform::dnssd::ServiceInstance> &service);

    bool isWorking() const { return m_isWorking; }
    // The text shown over the empty table: empty while rows are shown or resolving goes on.
    QString statusMessage() const { return m_statusMessage; }
    const QList<DetailRow> &rows() const { return m_rows; }
    QStringList txtDataArray() const { return m_txt; }
    // Whether the service's type is one the system opens (the connect area is shown).
    bool canConnect() const { return m_canConnect; }
    // The address Connect opens; empty until the service is resolved or when none can be made.
    QString connectUrl() const { return m_connectUrl; }
    QString connectIconName() const;
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }
    // Seconds a resolution may take (60 unless changed; tests shorten it).
    void setResolveTimeout(double seconds) { m_resolveTimeout = seconds; }
    // Opens connectUrl() when there is one; answers whether the opener took it.
    bool connectToService();
    platform::dnssd::NetService *netService() const { return m_service.get(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    void isWorkingChanged(bool working);
    void serviceToWatchChanged();
    void detailsChanged();

private:
    void resolved();
    void notResolved();
    void txtUpdated(const QByteArray &data);
    void rebuildRows();
    void setRows(const QList<DetailRow> &rows);
    void setWorking(bool working);

    std::optional<platform::dnssd::ServiceInstance> m_watched;
    std::unique_ptr<platform::dnssd::NetService> m_service;
    bool m_isWorking = false;
    bool m_canConnect = false;
    QString m_connectUrl;
    QString m_statusMessage;
    QStringList m_txt;
    QList<DetailRow> m_rows;
    UrlOpener m_opener;
    double m_resolveTimeout = kResolveTimeout;
};

} // namespace bonjour
