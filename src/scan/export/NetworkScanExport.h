#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class ZQNetHost;
class ZQNetworkScan;

// What the CSV export, the printed list and the PDF report make of a scan, apart from any
// window: the hosts in their order, the CSV text, the filled report template.
namespace scanexport {

// Whether the scan can still be exported: an export that waited for its destination may find it
// deleted meanwhile, alone (from a history, the object then stays behind detached from its
// store) or with the whole database (the object is gone).
bool scanStillExists(const ZQNetworkScan *scan);

// The scan's hosts by their row's sort key (the address as a number: 10.0.0.9 before
// 10.0.0.10), whatever order a list shows, so one scan always gives the same file.
QList<ZQNetHost *> hostsInAddressOrder(const ZQNetworkScan *scan);

// The names a CSV export knows, in the given order; any other name (a hand-edited setting) is
// left out of the file altogether.
QStringList knownColumns(const QStringList &names);

// The whole CSV file: the "#" line of the known column names joined by the separator, then one
// line per host.
QByteArray csvForScan(const ZQNetworkScan *scan, const QStringList &columns, qint64 separatorIndex);

// A proposed file name: the pattern ("Network Scan %1.csv") filled with the scan date in medium
// date and short time, with ":" and "/" (which some locales' dates hold) replaced by ".".
QString proposedFileName(const QString &pattern, const QDateTime &scanDate);

// The folder an export's save dialog opens in: the one the user last saved an export into,
// while it is still there, else the user's documents folder, else the home folder; never the
// folder the program happened to be started from.
QString saveFolder(const QString &lastUsed);

// The printable host list's template, filled with the scan's values: "scanName", "scanDate"
// (short date and time), "ownIP", "hostsFound" and "hosts" (each host's own values and its
// row's, by key, in address order). Values are HTML-escaped wherever the template uses
// {{name}}. Answers false with a reason when the template cannot be read or rendered.
bool renderReport(
    const ZQNetworkScan *scan, const QString &templatePath, QString *html, QString *error);

// The report template that ships with the program, and the folder its resources live in.
QString plainPrintTemplatePath();
QString templateFolder();

} // namespace scanexport
