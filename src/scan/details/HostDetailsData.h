#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class ZQNetHost;
class ZQNetService;

// What the host details pane shows of a host, apart from any window.

// One row of the host's information list.
struct HostAdditionalInfoElementData
{
    QString iconName;
    QString mainText;
    QString subText;

    bool operator==(const HostAdditionalInfoElementData &) const = default;
};

namespace hostdetails {

// The information rows, in their fixed order: note, last seen (overview mode only), ping,
// missing MAC, uncertain online state, gateway, router, own device, model, NetBIOS.
QList<HostAdditionalInfoElementData> additionalInfoElements(
    const ZQNetHost *host, bool overviewMode);
// The note of the host's MAC record; empty without one.
QString noteText(const ZQNetHost *host);

// The text for a state of the online watch (0 no address ... 6 not permitted to ping, 7 no
// pinger for another reason); none for others.
std::optional<QString> onlineStateText(qint32 state);

// A service's TXT entries as lines, in the record's own order: "key = value" (the value as
// UTF-8, invalid bytes as replacement characters) or the key alone for an entry without "=".
QStringList txtLines(const ZQNetService *service);

struct BonjourDetailRows
{
    QStringList rows;
    QSet<int> groupRows;
};
// The rows of a service's details: name, description, DNS-SD type, host, addresses, port and
// TXT lines, each under its group row. Missing values are empty text.
BonjourDetailRows bonjourDetailRows(const ZQNetService *service, const QStringList &txtLines);

// The ports tab's header texts.
QString portsScanningDetailText(qint64 scanned, qint64 total);
QString portsResultDetailText(qint64 openPorts, qint64 scanned);

// The web page that explains a port, in the user's first preferred language where the site
// has one (de, es, ru), else its main site.
QUrl portInformationPage(qint64 port, const QStringList &uiLanguages);

} // namespace hostdetails
