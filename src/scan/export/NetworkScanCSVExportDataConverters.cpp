#include "scan/export/NetworkScanCSVExportDataConverters.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"

namespace {

const QString kName = QStringLiteral("Name");
const QString kIPAddress = QStringLiteral("IP Address");
const QString kMACAddress = QStringLiteral("MAC Address");
const QString kVendor = QStringLiteral("Vendor");
const QString kModelIdentifier = QStringLiteral("Model Identifier");
const QString kDetail = QStringLiteral("Detail");

// The row's values are written as the object's description, so a missing one reads "(null)";
// readers of earlier files may look for that text.
QString describedRowValue(
    const ZQNetHost *host, QString (ZQNetworkOverviewHostDisplayContainer::*get)() const)
{
    const ZQNetworkOverviewHostDisplayContainer *row
        = host ? host->networkOverViewDisplayContainer() : nullptr;
    const QString value = row ? (row->*get)() : QString();
    return value.isNull() ? QStringLiteral("(null)") : value;
}

QString orUnknown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

// Case and diacritics folded, as a "begins with" match ignoring both sees text.
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toCaseFolded();
}

} // namespace

QStringList NetworkScanCSVExportDataConverters::allColumnNames()
{
    return { kName, kIPAddress, kMACAddress, kVendor, kModelIdentifier, kDetail };
}

namespace {

// A column's text as the host gives it.
NetworkScanCSVExportDataConverters::DataAccessor columnText(const QString &identifier)
{
    if (identifier == kName)
        return [](const ZQNetHost *h) {
            return describedRowValue(h, &ZQNetworkOverviewHostDisplayContainer::name);
        };
    if (identifier == kIPAddress)
        return [](const ZQNetHost *h) {
            return describedRowValue(h, &ZQNetworkOverviewHostDisplayContainer::hostIP);
        };
    if (identifier == kMACAddress)
        return [](const ZQNetHost *h) {
            return describedRowValue(h, &ZQNetworkOverviewHostDisplayContainer::macAddress);
        };
    if (identifier == kVendor)
        return [](const ZQNetHost *h) {
            return describedRowValue(h, &ZQNetworkOverviewHostDisplayContainer::vendor);
        };
    if (identifier == kModelIdentifier)
        return
            [](const ZQNetHost *h) { return orUnknown(h ? h->macModelIdentifier() : QString()); };
    if (identifier == kDetail)
        return [](const ZQNetHost *h) {
            return orUnknown(h ? h->macModelYearIdentifier() : QString());
        };
    return {};
}

} // namespace

NetworkScanCSVExportDataConverters::DataAccessor
NetworkScanCSVExportDataConverters::dataAccessorBlockForIdentifier(const QString &identifier)
{
    const DataAccessor text = columnText(identifier);
    if (!text)
        return {};
    // Names come from the network or were typed: a control or format character in a cell
    // would run in a terminal that shows the file (an escape byte) or turn the rest of the
    // line, address and MAC included (U+202E). The file writes them as the window shows them
    // ("\x1b", "\u202e"), which reads back to the one name; text without them stays as it is.
    return [text](const ZQNetHost *host) { return model::escapedForDisplay(text(host)); };
}

QList<NetworkScanCSVExportDataConverters::DataAccessor>
NetworkScanCSVExportDataConverters::dataConvertersForIdentifiers(const QStringList &identifiers)
{
    QList<DataAccessor> out;
    for (const QString &identifier : identifiers) {
        if (DataAccessor accessor = dataAccessorBlockForIdentifier(identifier))
            out << accessor;
    }
    return out;
}

QList<NetworkScanCSVExportDataConverters::DataAccessor>
NetworkScanCSVExportDataConverters::defaultDataConverters()
{
    return dataConvertersForIdentifiers(defaultExportStructure());
}

QString NetworkScanCSVExportDataConverters::defaultDataConvertersDescription()
{
    return defaultExportStructure().join(QStringLiteral(", "));
}

QStringList NetworkScanCSVExportDataConverters::defaultExportStructure()
{
    return { kName, kIPAddress, kMACAddress };
}

QStringList NetworkScanCSVExportDataConverters::completionsForSubstring(const QString &typed)
{
    const QString prefix = folded(typed);
    QStringList out;
    for (const QString &name : allColumnNames()) {
        if (folded(name).startsWith(prefix))
            out << name;
    }
    return out;
}

QString NetworkScanCSVExportDataConverters::separatorForIndex(qint64 index)
{
    switch (index) {
    case 1:
        return QStringLiteral(",");
    case 2:
        return QStringLiteral("\t");
    default:
        return QStringLiteral(";");
    }
}
