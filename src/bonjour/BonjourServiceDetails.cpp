/*
 * Feeds the service details table. setServiceToWatch clears the old rows and starts resolving a
 * fresh NetService for the selected instance. resolved() reads the TXT record, starts monitoring
 * and builds the connect address, and rebuildRows() turns the service's fields into rows through
 * detailRows(). While resolving, m_isWorking is true and TXT updates are ignored; afterwards each
 * TXT update rebuilds every row.
 */
#include "bonjour/BonjourServiceDetails.h"

#include "bonjour/BonjourBrowsing.h"
#include "bonjour/BonjourLogging.h"
#include "bonjour/BonjourRowDrag.h"
#include "bonjour/BonjourText.h"
#include "platform/dnssd/NetService.h"
#include "platform/dnssd/TxtRecord.h"
#include "scan/portscan/ZQNetHostHelpers.h"

#include <QSize>
#include <QStringDecoder>
#include <QTextDocument>

using platform::dnssd::NetService;
using platform::dnssd::ServiceInstance;

namespace bonjour {

QList<DetailRow> detailRows(const QString &name, const QString &type, const QString &hostName,
    const QList<QHostAddress> &addresses, int port, const QStringList &txt)
{
    QList<DetailRow> rows;
    auto header = [&](const QString &text) { rows.append({ text, true }); };
    // Values go through displayText, so each one is a single escaped line. Headers are the model's
    // translated labels and go in unchanged.
    auto value = [&](const QString &text) { rows.append({ displayText(text), false }); };
    header(BonjourServiceDetails::tr("Service Name:"));
    value(name);
    header(BonjourServiceDetails::tr("Service Type:"));
    const QString description = describedServiceType(type);
    value(description.isEmpty() ? BonjourServiceDetails::tr("No description in database...")
                                : description);
    header(BonjourServiceDetails::tr("DNS-SD Name:"));
    value(type);
    header(BonjourServiceDetails::tr("Host:"));
    // A host name comes in the name service's written form and goes through hostNameText rather
    // than displayText.
    if (hostName.isEmpty())
        value(QStringLiteral("(null)"));
    else
        rows.append({ hostNameText(hostName), false });
    header(BonjourServiceDetails::tr("Service Addresses:"));
    for (const QHostAddress &address : addresses)
        value(addressText(address));
    header(BonjourServiceDetails::tr("Port:"));
    value(QString::number(port));
    header(BonjourServiceDetails::tr("TXT Data:"));
    if (txt.isEmpty())
        value(BonjourServiceDetails::tr("No TXT data available..."));
    for (const QString &row : txt)
        rows.append({ row, false }); // escaped when parsed
    return rows;
}

QStringList txtRows(const QByteArray &txtRecordData)
{
    QStringList rows;
    const auto record = NetService::dictionaryFromTXTRecordData(txtRecordData);
    for (const auto &entry : record.entries()) {
        // A missing value, unlike an empty one, shows the key alone.
        if (!entry.value) {
            rows.append(displayText(entry.key));
            continue;
        }
        // A fresh stateless decoder is made for each entry, so one bad value's error cannot mark
        // the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*entry.value);
        if (decoder.hasError())
            text = QStringLiteral("(null)");
        rows.append(QStringLiteral("%1 = %2").arg(displayText(entry.key), displayText(text)));
    }
    return rows;
}

QString addressText(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toString();
    // Rebuilding the address from its 16 raw bytes drops any scope id, so a link-local address
    // prints without its zone.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return QHostAddress(address.toIPv6Address()).toString();
    qCWarning(lcBonjour, "Unknown IP family...");
    return QStringLiteral("(null)");
}

bool shouldUseAlternateColorForRow(const QList<DetailRow> &rows, int row)
{
    // Walks up to the nearest header. With a header at row 0, rows 2 and 4 are alternate and rows
    // 1 and 3 are not. The header itself and rows with no header above are never alternate.
    for (int i = row; i >= 0; --i) {
        if (i < rows.size() && rows.at(i).header)
            return (row - i) % 2 == 0 && row != i;
    }
    return false;
}

BonjourServiceDetails::BonjourServiceDetails(QObject *parent)
    : QAbstractListModel(parent)
{ }

BonjourServiceDetails::~BonjourServiceDetails() = default;

void BonjourServiceDetails::setServiceToWatch(const std::optional<ServiceInstance> &service)
{
    // Selecting the same instance again changes nothing and emits no signals, so a resolution in
    // progress keeps running.
    if (service == m_watched)
        return;
    m_watched = service;
    m_txt.clear();
    retire(m_service, this);
    // The previous service's rows never stand beside a new selection.
    setRows({});
    m_connectUrl.clear();
    m_statusMessage.clear();
    m_canConnect = false;
    if (m_watched) {
        m_service = std::make_unique<NetService>(*m_watched);
        // The signals are connected before resolving starts, so no result arrives before its
        // handler is in place.
        connect(m_service.get(), &NetService::didResolveAddress, this,
            &BonjourServiceDetails::resolved);
        connect(
            m_service.get(), &NetService::didNotResolve, this, &BonjourServiceDetails::notResolved);
        connect(m_service.get(), &NetService::didUpdateTXTRecordData, this,
            [this](NetService *, const QByteArray &data) { txtUpdated(data); });
        // Decided from the type alone, before resolving; the address itself waits for resolved().
        m_canConnect = ZQNetHostHelpers::canConnectWithServiceType(m_watched->type);
        // Working is set before resolving, so txtUpdated ignores TXT data until resolved() has
        // read it.
        setWorking(true);
        m_service->resolveWithTimeout(m_resolveTimeout);
    } else {
        setWorking(false);
    }
    emit serviceToWatchChanged();
    emit detailsChanged();
}

QString BonjourServiceDetails::connectIconName() const
{
    if (!m_watched)
        return {};
    return ZQNetHostHelpers::iconNameForBonjourServiceType(
        ZQNetHostHelpers::serviceNameStringFromServiceType(m_watched->type));
}

bool BonjourServiceDetails::connectToService()
{
    // Only an address that the launch builder made is opened, never text from the network.
    if (!m_canConnect || m_connectUrl.isEmpty() || !m_opener)
        return false;
    // StrictMode leaves malformed text as an invalid QUrl rather than a corrected one.
    return m_opener(QUrl(m_connectUrl, QUrl::StrictMode));
}

void BonjourServiceDetails::resolved()
{
    setWorking(false);
    m_txt = txtRows(m_service->txtRecordData());
    // Monitoring starts only after the first read; later TXT changes arrive through txtUpdated.
    m_service->startMonitoring();
    m_connectUrl = m_canConnect ? ZQNetHostHelpers::launchURLForService(*m_service) : QString();
    rebuildRows();
}

void BonjourServiceDetails::notResolved()
{
    setWorking(false);
    // The rows stay empty, as setServiceToWatch left them, and this message takes their place.
    m_statusMessage = tr("The service could not be resolved.");
    emit detailsChanged();
}

void BonjourServiceDetails::txtUpdated(const QByteArray &data)
{
    if (m_isWorking)
        return; // the rows come with the resolution
    m_txt = txtRows(data);
    rebuildRows();
}

void BonjourServiceDetails::rebuildRows()
{
    // Every field is read from the service again, so a TXT update also refreshes the host,
    // addresses and port.
    setRows(detailRows(m_service->name(), m_service->type(), m_service->hostName(),
        m_service->addresses(), m_service->port(), m_txt));
    emit detailsChanged();
}

void BonjourServiceDetails::setRows(const QList<DetailRow> &rows)
{
    // A full reset, since a rebuild can change both the row count and which rows are headers.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void BonjourServiceDetails::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged(working);
}

int BonjourServiceDetails::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BonjourServiceDetails::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DetailRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::ToolTipRole:
        // Plain text: a tip would take a name or TXT value that starts with a tag for markup.
        return Qt::convertFromPlainText(row.text);
    case HeaderRole:
        return row.header;
    case AlternateRole:
        return shouldUseAlternateColorForRow(m_rows, index.row());
    case Qt::SizeHintRole:
        // Header rows get height 20 and value rows get 34; the width is left at 0.
        return QSize(0, row.header ? 20 : 34);
    default:
        return {};
    }
}

Qt::ItemFlags BonjourServiceDetails::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    // Header rows are neither selectable nor drag-enabled, so only value text can be dragged out.
    if (m_rows.at(index.row()).header)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren; // cannot be selected
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
}

QStringList BonjourServiceDetails::mimeTypes() const
{
    return rowDragMimeTypes();
}

QMimeData *BonjourServiceDetails::mimeData(const QModelIndexList &indexes) const
{
    return rowDragMimeData(indexes, [this](int row) { return m_rows.value(row).text; });
}

} // namespace bonjour
