#pragma once

#include "platform/Error.h"

#include <functional>

#include <QString>

class ZQNetworkScan;

// Renders a whole scan through the program's Mustache templates: a full HTML view and a CSV
// list. The CSV template's values are quoted as CSV fields, never HTML-escaped.
class ZQNetworkScanExporter
{
public:
    using Completion = std::function<void(const platform::Error &error, const QString &text)>;

    static void generateHTMLFromScan(const ZQNetworkScan *scan, const Completion &completion);
    static void generateCSVFromScan(const ZQNetworkScan *scan, const Completion &completion);

    static inline const QString ErrorDomain = QStringLiteral("ZQNetworkScanExporterErrorDomain");
};
