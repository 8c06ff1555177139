#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::dnssd {

// The key/value pairs of a DNS-SD TXT record. A key given without "=" has no value (nullopt);
// "key=" has an empty value. Keys are matched case-insensitively and, as DNS-SD asks, only the
// first occurrence of a key counts. Entries keep the order of the record.
class TxtRecord
{
public:
    struct Entry
    {
        QString key;
        std::optional<QByteArray> value;
    };

    TxtRecord() = default;

    // Decodes raw TXT data: a sequence of length-prefixed strings. Empty strings, strings that
    // begin with "=" and keys with bytes outside printable ASCII are skipped; a string whose
    // length runs past the data ends the decoding.
    static TxtRecord decode(const QByteArray &data);
    // The wire form; an empty record is one empty string, as a TXT record must hold one.
    QByteArray encode() const;

    void insert(const QString &key, const std::optional<QByteArray> &value);
    bool contains(const QString &key) const;
    std::optional<QByteArray> value(const QString &key) const;
    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

} // namespace platform::dnssd
