/*
 * Renders a scan's bundled Mustache templates: each public method names a template and an
 * escaping, and renderResource reads it from the resource folder, fills it with the report
 * variables and calls the completion exactly once, before returning.
 */
#include "scan/export/ZQNetworkScanExporter.h"

#include "scan/export/MustacheScan.h"
#include "scan/export/NetworkScanExport.h"

#include <QFile>

namespace {

void renderResource(const ZQNetworkScan *scan, const QString &name,
    scanexport::mustache::Escaping escaping, const ZQNetworkScanExporter::Completion &completion)
{
    // ".mustache" is appended here, so callers pass the bare name.
    QFile file(
        scanexport::templateFolder() + QLatin1Char('/') + name + QStringLiteral(".mustache"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Code 1 means the template could not be read, code 2 that rendering failed; the text
        // passed with an error is always empty.
        platform::Error error { ZQNetworkScanExporter::ErrorDomain, 1, {} };
        error.userInfo.insert(QStringLiteral("NSLocalizedDescription"),
            QObject::tr("The template %1 cannot be read.").arg(name));
        completion(error, {});
        return;
    }
    QString text, why;
    if (!scanexport::mustache::render(QString::fromUtf8(file.readAll()),
            scanexport::mustache::reportVariables(scan), escaping, &text, &why)) {
        platform::Error error { ZQNetworkScanExporter::ErrorDomain, 2, {} };
        error.userInfo.insert(QStringLiteral("NSLocalizedDescription"), why);
        completion(error, {});
        return;
    }
    completion({}, text);
}

} // namespace

void ZQNetworkScanExporter::generateHTMLFromScan(
    const ZQNetworkScan *scan, const Completion &completion)
{
    renderResource(scan, QStringLiteral("ScanExportFullViewTemplate"),
        scanexport::mustache::Escaping::Html, completion);
}

void ZQNetworkScanExporter::generateCSVFromScan(
    const ZQNetworkScan *scan, const Completion &completion)
{
    renderResource(scan, QStringLiteral("ScanExportCSVTemplate"),
        scanexport::mustache::Escaping::Csv, completion);
}
