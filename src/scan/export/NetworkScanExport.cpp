/*
 * Turns a scan into what its exports write: hosts in sort-key order, CSV bytes built by CsvWriter
 * from the column converters, a file name and a save folder for the dialog, and the report
 * template rendered by the Mustache layer with HTML escaping.
 */
#include "scan/export/NetworkScanExport.h"

#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/DateFormats.h"
#include "scan/export/CsvWriter.h"
#include "scan/export/MustacheScan.h"
#include "scan/export/NetworkScanCSVExportDataConverters.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace scanexport {

bool scanStillExists(const ZQNetworkScan *scan)
{
    return scan && !scan->isDeleted() && scan->managedObjectContext();
}

QList<ZQNetHost *> hostsInAddressOrder(const ZQNetworkScan *scan)
{
    // A null scan gives an empty list, so its CSV then holds only the header line.
    QList<ZQNetHost *> hosts = scan ? scan->hosts() : QList<ZQNetHost *>();
    auto key = [](const ZQNetHost *h) {
        const ZQNetworkOverviewHostDisplayContainer *row = h->networkOverViewDisplayContainer();
        // Hosts without a row take key 0 and sort among any other keys of 0.
        return row ? row->sortKey() : 0;
    };
    // Equal keys (rows without one) keep a fixed order too.
    std::stable_sort(hosts.begin(), hosts.end(), [&](const ZQNetHost *a, const ZQNetHost *b) {
        const qint64 ka = key(a), kb = key(b);
        if (ka != kb)
            return ka < kb;
        return a->primaryIPAddressString() < b->primaryIPAddressString();
    });
    return hosts;
}

QStringList knownColumns(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        if (NetworkScanCSVExportDataConverters::dataAccessorBlockForIdentifier(name))
            out << name;
    }
    return out;
}

QByteArray csvForScan(const ZQNetworkScan *scan, const QStringList &columns, qint64 separatorIndex)
{
    const QString separator = NetworkScanCSVExportDataConverters::separatorForIndex(separatorIndex);
    // Filtering first keeps the header in step with the fields: each name kept has a converter, so
    // the nth header name heads the nth field of every line.
    const QStringList names = knownColumns(columns);
    const auto converters = NetworkScanCSVExportDataConverters::dataConvertersForIdentifiers(names);
    // separatorForIndex always answers one character, which is all the writer takes.
    CsvWriter writer(separator.at(0));
    writer.writeComment(names.join(separator));
    for (const ZQNetHost *host : hostsInAddressOrder(scan)) {
        QStringList fields;
        for (const auto &converter : converters)
            fields << converter(host);
        writer.writeLineOfFields(fields);
    }
    return writer.data();
}

QString proposedFileName(const QString &pattern, const QDateTime &scanDate)
{
    QString date = platform::mediumDateShortTime(scanDate);
    // A "/" would split the name into folders and ":" is refused by some file systems; a time of
    // 10:15 becomes 10.15.
    date.replace(QLatin1Char(':'), QLatin1Char('.'));
    date.replace(QLatin1Char('/'), QLatin1Char('.'));
    // The pattern needs a %1 for the date to appear in the name.
    return pattern.arg(date);
}

QString saveFolder(const QString &lastUsed)
{
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir())
        return lastUsed;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString templateFolder()
{
    // A Qt resource path, so templates are read from inside the program rather than from disk.
    return QStringLiteral(":/export");
}

QString plainPrintTemplatePath()
{
    return templateFolder() + QStringLiteral("/plainPrintNetworkScanTemplate.txt");
}

bool renderReport(
    const ZQNetworkScan *scan, const QString &templatePath, QString *html, QString *error)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QObject::tr("The report template %1 cannot be read: %2")
                         .arg(templatePath, file.errorString());
        return false;
    }
    return mustache::render(QString::fromUtf8(file.readAll()), mustache::reportVariables(scan),
        mustache::Escaping::Html, html, error);
}

} // namespace scanexport
