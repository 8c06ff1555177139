#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

// What a base station's DNS-SD TXT record says, decoded once. Stations write several fields
// into one string ("syAP=114,waMA=...") or one field per string; both forms are merged, so a
// later string never hides an earlier one's fields. Pure; safe from any thread.
struct ZedAdedIzuvuTXTRecord
{
    struct Radio
    {
        QString macAddress;
        QString channel;
    };

    QMap<QString, QString> fields;
    std::optional<qint64> syAp; // "syAP", when present
    QString networkName; // "raNm"; empty when absent
    QString uniqueIdentifier; // "waMA"; empty when absent
    bool hasErrors = false; // bit 0x20 of "syFl"; an absent "syFl" reports none
    std::optional<Radio> radio2_4Ghz;
    std::optional<Radio> radio5Ghz;

    static ZedAdedIzuvuTXTRecord decode(const QByteArray &txtRecordData);
    static bool interpreteSyFl(const QString &flags);
    // The leading decimal number of a text (saturating); 0 when there is none.
    static qint64 leadingInteger(const QString &text);
};
