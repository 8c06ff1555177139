/*
 * Builds the template variables of a scan report and renders a mustache template with them through
 * mstch. reportVariables flattens a scan into a QVariantMap of strings, bools, maps and lists.
 * render converts that tree into mstch nodes and, for the length of the call, sets the engine's
 * global escape function to either HTML entity escaping or CSV field quoting. Because that setting
 * is global, rendering belongs on the application thread.
 */
#include "scan/export/MustacheScan.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/DateFormats.h"
#include "scan/export/CsvWriter.h"
#include "scan/export/NetworkScanExport.h"

#include <mstch/mstch.hpp>
#include <stdexcept>

#include <QCoreApplication>
#include <QThread>

namespace scanexport::mustache {

namespace {

// Names come from the network or were typed: the report shows them as the window does, so a
// direction override, a line break or an escape byte can neither turn nor hide the text
// around it (model::escapedForDisplay).
QString shown(const QString &name)
{
    return model::escapedForDisplay(name);
}

// A null row gives an empty map. Otherwise the same seven keys are always present.
QVariantMap rowValues(const ZQNetworkOverviewHostDisplayContainer *row)
{
    if (!row)
        return {};
    return {
        { QStringLiteral("name"), shown(row->name()) },
        { QStringLiteral("hostIP"), row->hostIP() },
        { QStringLiteral("macAddress"), row->macAddress() },
        { QStringLiteral("vendor"), row->vendor() },
        { QStringLiteral("icon"), row->icon() },
        { QStringLiteral("sortKey"), row->sortKey() },
        { QStringLiteral("numberOfServices"), row->numberOfServices() },
    };
}

// The host must be non-null. The row's keys are copied flat into the host's map and also nested
// under "networkOverViewDisplayContainer", so a template can use either form, and none of the host
// keys below overlap them.
QVariantMap hostValues(const ZQNetHost *host)
{
    QVariantMap values = rowValues(host->networkOverViewDisplayContainer());
    values.insert(QStringLiteral("networkOverViewDisplayContainer"),
        rowValues(host->networkOverViewDisplayContainer()));
    values.insert(QStringLiteral("ip"), host->primaryIPAddressString());
    values.insert(QStringLiteral("plainName"), shown(host->plainName()));
    values.insert(QStringLiteral("netbiosName"), shown(host->netbiosName()));
    values.insert(QStringLiteral("bonjourName"), shown(host->bonjourName()));
    // The model a device announces is text from the network as well.
    values.insert(QStringLiteral("macModelIdentifier"), shown(host->macModelIdentifier()));
    values.insert(QStringLiteral("macModelYearIdentifier"), host->macModelYearIdentifier());
    values.insert(QStringLiteral("hostType"), host->getHostTypeString());
    values.insert(QStringLiteral("rtt"), host->userfriendlyRTTString());
    values.insert(QStringLiteral("isGateway"), host->isGateway());
    values.insert(QStringLiteral("isRouter"), host->isRouter());
    values.insert(QStringLiteral("isOwnDevice"), host->isOwnDevice());
    return values;
}

// Bools stay bools so that sections act as conditions. Everything else, numbers included, becomes
// text, so 0 arrives as the string "0". Maps and lists convert recursively, with keys in UTF-8.
mstch::node toNode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QVariantMap: {
        mstch::map map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.emplace(it.key().toStdString(), toNode(it.value()));
        return map;
    }
    case QMetaType::QVariantList: {
        mstch::array array;
        for (const QVariant &item : value.toList())
            array.push_back(toNode(item));
        return array;
    }
    default:
        return value.toString().toStdString();
    }
}

// The engine's escape function is one global setting; each render sets the one it needs and
// puts the previous back, whatever happens inside.
class EscapeScope
{
public:
    // The previous function is saved on construction and restored by the destructor. That also
    // happens when mstch throws, since the scope is destroyed during unwinding.
    explicit EscapeScope(std::function<std::string(const std::string &)> escape)
        : m_saved(mstch::config::escape)
    {
        mstch::config::escape = std::move(escape);
    }
    ~EscapeScope() { mstch::config::escape = m_saved; }

private:
    std::function<std::string(const std::string &)> m_saved;
};

// Working byte by byte leaves UTF-8 intact, because the five escaped characters are ASCII and no
// byte of a multibyte UTF-8 sequence is ever ASCII.
std::string escapeHtml(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Each value becomes a whole comma-delimited field with the formula guard applied: "=1+1" turns
// into "'=1+1" inside double quotes, and "a,b" is simply quoted.
std::string escapeCsv(const std::string &text)
{
    return CsvWriter::quotedField(QString::fromStdString(text), QLatin1Char(',')).toStdString();
}

} // namespace

QVariantMap reportVariables(const ZQNetworkScan *scan)
{
    QVariantList hosts;
    // Hosts appear in address order, and hostsFound is that list's size written as text.
    const QList<ZQNetHost *> ordered = hostsInAddressOrder(scan);
    for (const ZQNetHost *host : ordered)
        hosts << hostValues(host);
    const ZQIPAddress *own = scan ? scan->ownIP() : nullptr;
    return {
        { QStringLiteral("scanName"), scan ? scan->name() : QString() },
        { QStringLiteral("scanDate"),
            scan ? platform::shortDateShortTime(scan->scanDate()) : QString() },
        { QStringLiteral("ownIP"), own ? own->ip() : QString() },
        { QStringLiteral("hostsFound"), QString::number(qulonglong(ordered.size())) },
        { QStringLiteral("hosts"), hosts },
    };
}

// Both out and error may be null. On a std::exception the result is false, and error, if given,
// receives a translated message that carries the engine's text.
bool render(const QString &templateText, const QVariantMap &variables, Escaping escaping,
    QString *out, QString *error)
{
    // Q_ASSERT checks only in debug builds; a release build relies on callers staying on the
    // application thread.
    Q_ASSERT(QThread::currentThread() == qApp->thread()); // the escape setting is global
    EscapeScope scope(escaping == Escaping::Html ? escapeHtml : escapeCsv);
    try {
        const std::string text = mstch::render(templateText.toStdString(), toNode(variables));
        if (out)
            *out = QString::fromStdString(text);
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QObject::tr("The template cannot be rendered: %1")
                         .arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace scanexport::mustache
