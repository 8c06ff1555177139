#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

class ZQNetHost;

// The columns a CSV export can hold, by name, and the text each gives for a host.
class NetworkScanCSVExportDataConverters
{
public:
    using DataAccessor = std::function<QString(const ZQNetHost *)>;

    // The six column names, in the order the palette shows them.
    static QStringList allColumnNames();
    // The text function of a column name; an empty function for any other name.
    static DataAccessor dataAccessorBlockForIdentifier(const QString &identifier);
    // The text functions of the names, in order; names without one are skipped.
    static QList<DataAccessor> dataConvertersForIdentifiers(const QStringList &identifiers);
    static QList<DataAccessor> defaultDataConverters();
    static QString defaultDataConvertersDescription();
    static QStringList defaultExportStructure();

    // Column names that begin with the typed text, ignoring case and diacritics.
    static QStringList completionsForSubstring(const QString &typed);

    // The separator of a stored index: 0 ";", 1 ",", 2 tab; anything else ";".
    static QString separatorForIndex(qint64 index);
};
