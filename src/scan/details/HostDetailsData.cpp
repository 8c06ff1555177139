/*
 * Turns a host or service record into the texts the host details pane shows: the information rows
 * with their icon names, online-state labels, TXT lines, the grouped rows of a service's details,
 * the ports tab's header texts and the link that explains a port. All functions here are free and
 * keep no state. Visible strings go through tr under the "HostDetails" context, and names that
 * come from the network pass through model::escapedForDisplay or model::hostNameForDisplay before
 * they are shown.
 */
#include "scan/details/HostDetailsData.h"

#include "model/entities/GlobalData.h"
#include "model/entities/NameText.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/ident/ZQMACVendorLookup.h"
#include "platform/DateFormats.h"
#include "platform/dnssd/TxtRecord.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace hostdetails {

namespace {

// The site that explains ports: the program's own domain.
const QString kPortInformationDomain = QStringLiteral("quillmoss.com");

// All free functions here share one translation context, "HostDetails", through this helper.
QString tr(const char *text)
{
    return QCoreApplication::translate("HostDetails", text);
}

} // namespace

// A null host, a host without a primary MAC, or a MAC without a note each give an empty string.
QString noteText(const ZQNetHost *host)
{
    const ZQMACAddress *mac = host ? host->primaryMACAddress() : nullptr;
    const ZQNetHostNote *note = mac ? mac->note() : nullptr;
    return note ? note->text() : QString();
}

QList<HostAdditionalInfoElementData> additionalInfoElements(
    const ZQNetHost *host, bool overviewMode)
{
    QList<HostAdditionalInfoElementData> rows;
    if (!host)
        return rows;
    // An empty note adds no row, so the note row appears only when there is text.
    const QString note = noteText(host);
    if (!note.isEmpty())
        rows.append({ QStringLiteral("notesIcon"), tr("Note:"), note });
    if (overviewMode) {
        const ZQNetworkScan *scan = host->parentScan();
        rows.append({ QStringLiteral("lastSeenCellIcon"), tr("Last time seen"),
            scan ? platform::mediumDateShortTime(scan->scanDate()) : QString() });
    }
    // Exactly one of the hidden or visible rows is always added. A missing round-trip time shows
    // as 0ms, and a time of 12.7 truncates to "12ms".
    if (host->hidden())
        rows.append({ QStringLiteral("pingCellIcon"), tr("Host was hidden"),
            tr("Did not reply to ping request") });
    else
        rows.append({ QStringLiteral("pingCellIcon"), tr("Host was visible"),
            tr("Replied to ping in: %1ms").arg(int(host->rttMilliseconds().value_or(0))) });
    if (!host->primaryMACAddress())
        rows.append({ QStringLiteral("noMACIcon"), tr("No MAC Address found"),
            tr("Can not show notes, custom icons or names ...") });
    // This row reuses the missing-MAC icon.
    if (!host->gotAliveProof())
        rows.append({ QStringLiteral("noMACIcon"), tr("Online status uncertain"),
            tr("Based on potentially cached data") });
    if (host->isGateway())
        rows.append({ QStringLiteral("gatewayCellIcon"), tr("Host is gateway"),
            tr("Traffic is routed through this host") });
    if (host->isRouter())
        rows.append({ QStringLiteral("routerCellIcon"), tr("Host is router"),
            tr("Did reply to network address ping") });
    if (host->isOwnDevice())
        rows.append({ QStringLiteral("ownDeviceCellIcon"), tr("Own Device"),
            tr("Host performed the network scan") });
    // The model identifier feeds two lookups: the description fills the main text and the detail
    // fills the sub text.
    const QString model = host->macModelIdentifier();
    if (!model.isEmpty())
        rows.append({ QStringLiteral("deviceInfo"),
            tr("Model: %1").arg(ZQMACVendorLookup::sharedModelDescriptionForIdentifier(model)),
            ZQMACVendorLookup::sharedModelDetailForIdentifier(model) });
    if (!host->netbiosName().isEmpty())
        rows.append({ QStringLiteral("netbiosDeviceCellIcon"), tr("NetBIOS detected"),
            model::escapedForDisplay(host->netbiosName()) });
    return rows;
}

// Codes 3, 4 and 5 share one label, so the caller cannot tell them apart from the text alone.
std::optional<QString> onlineStateText(qint32 state)
{
    switch (state) {
    case 0:
        return tr("Unknown");
    case 1:
        return tr("Checking");
    case 2:
        return tr("Host Reachable");
    case 3:
    case 4:
    case 5:
        return tr("Host Unreachable");
    case 6:
        return tr("Cannot Check: Ping Not Permitted");
    case 7:
        return tr("Cannot Check: Ping Failed");
    default:
        return std::nullopt;
    }
}

QStringList txtLines(const ZQNetService *service)
{
    QStringList lines;
    // A null service, or one without TXT data, gives an empty list.
    if (!service || !service->hasTXTRecordData())
        return lines;
    const auto record = platform::dnssd::TxtRecord::decode(service->TXTRecordData());
    for (const auto &entry : record.entries()) {
        if (entry.value)
            lines << QStringLiteral("%1 = %2").arg(entry.key, QString::fromUtf8(*entry.value));
        else
            lines << entry.key;
    }
    return lines;
}

// groupRows holds the indices of the title rows. group() records out.rows.size() before it
// appends, so "Service Name:" is row 0, the name row 1 and "Service Type:" row 2. The indices
// after the addresses shift with the number of addresses.
BonjourDetailRows bonjourDetailRows(const ZQNetService *service, const QStringList &txt)
{
    BonjourDetailRows out;
    // Names, types, host names and TXT entries come from the network: one line each, which
    // reads as it is.
    const auto shown = [](const QString &text) { return model::escapedForDisplay(text); };
    auto group = [&](const QString &title) {
        out.groupRows.insert(out.rows.size());
        out.rows << title;
    };
    const QString type = service ? service->type() : QString();
    // The lookup key is the first dot part of the type, so "_ipp._tcp." looks up "_ipp". An
    // unknown type or a null service gives an empty map, which leads to the fallback text.
    const QVariantMap description = GlobalData::sharedInstance()
                                        ->servicesData()
                                        .value(type.section(QLatin1Char('.'), 0, 0))
                                        .toMap();
    group(tr("Service Name:"));
    out.rows << (service ? shown(service->name()) : QString());
    group(tr("Service Type:"));
    out.rows << (description.contains(QStringLiteral("Description"))
            ? description.value(QStringLiteral("Description")).toString()
            : tr("No description in database..."));
    group(tr("DNS-SD Name:"));
    out.rows << shown(type);
    group(tr("Host:"));
    out.rows << (service ? model::hostNameForDisplay(service->hostName()) : QString());
    group(tr("Service Addresses:"));
    if (service) {
        for (const ZQIPAddress *address : service->sortedAddresses())
            out.rows << address->ip();
    }
    group(tr("Port:"));
    out.rows << (service ? QString::number(service->port()) : QString());
    group(tr("TXT Data:"));
    if (txt.isEmpty())
        out.rows << tr("No TXT data available...");
    else
        for (const QString &line : txt)
            out.rows << shown(line);
    return out;
}

QString portsScanningDetailText(qint64 scanned, qint64 total)
{
    return tr("Scanned %1 of %2 ports.").arg(scanned).arg(total);
}

QString portsResultDetailText(qint64 openPorts, qint64 scanned)
{
    // Zero and one get their own sentences. Otherwise the plural "s" is passed as an argument, so
    // 3 and 120 give "Found 3 open ports (120 scanned).".
    if (openPorts == 0)
        return tr("No open ports found.");
    if (openPorts == 1)
        return tr("Found 1 open port (%1 scanned).").arg(scanned);
    return tr("Found %1 open port%2 (%3 scanned).")
        .arg(openPorts)
        .arg(QStringLiteral("s"))
        .arg(scanned);
}

QUrl portInformationPage(qint64 port, const QStringList &uiLanguages)
{
    // Only the first preferred language counts, cut to two lowercase letters: "de-DE" becomes
    // "de", and an empty list gives "" and so "www".
    QString label = uiLanguages.value(0).left(2).toLower();
    // A one-letter code is doubled ("d" becomes "dd"). It then matches none of the three and falls
    // back to "www".
    if (label.size() == 1)
        label += label;
    if (label != QLatin1String("de") && label != QLatin1String("es")
        && label != QLatin1String("ru"))
        label = QStringLiteral("www");
    // The label becomes the subdomain of kPortInformationDomain, and the port number is the last
    // path segment.
    return QUrl(QStringLiteral("https://%1.%2/tcp-udp-port-finder/%3")
                    .arg(label, kPortInformationDomain)
                    .arg(port));
}

} // namespace hostdetails
