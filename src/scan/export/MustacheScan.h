#pragma once

#include <QString>
#include <QVariant>

class ZQNetworkScan;

// Scans as Mustache sees them. Values are given as plain Qt values; the renderer turns them
// into the template engine's own, so its headers stay in one file.
namespace scanexport::mustache {

enum class Escaping
{
    Html, // {{name}} writes the value HTML-escaped
    Csv, // {{name}} writes the value as one CSV field (quoted when it must be)
};

// "scanName", "scanDate", "ownIP", "hostsFound" and "hosts", each host a map of its own values
// and its row's ("networkOverViewDisplayContainer", and the row's keys at the host's level).
QVariantMap reportVariables(const ZQNetworkScan *scan);

bool render(const QString &templateText, const QVariantMap &variables, Escaping escaping,
    QString *out, QString *error);

} // namespace scanexport::mustache
