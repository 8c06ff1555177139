/*
 * Reads and writes the key/value strings of DNS-SD TXT data as an ordered list of entries.
 * decode() walks the length-prefixed strings and keeps the first valid occurrence of each key.
 * encode() writes the entries back in order. insert(), contains() and value() match keys without
 * regard to case.
 */
#include "platform/dnssd/TxtRecord.h"

namespace platform::dnssd {

namespace {

// An empty key covers both empty strings and strings that begin with "=".
bool isValidKey(const QByteArray &key)
{
    if (key.isEmpty())
        return false;
    for (char c : key) {
        const uchar u = uchar(c);
        if (u < 0x20 || u > 0x7E || c == '=')
            return false;
    }
    return true;
}

} // namespace

TxtRecord TxtRecord::decode(const QByteArray &data)
{
    TxtRecord record;
    int offset = 0;
    while (offset < data.size()) {
        // For example, "\x03a=1\x01b" gives key "a" with value "1" after reading 4 bytes, then key
        // "b" with no value, ending at offset 6, the data size.
        const int length = uchar(data[offset]);
        ++offset;
        // A truncated last string stops the decoding, and the entries before it are kept.
        if (offset + length > data.size())
            break;
        const QByteArray item = data.mid(offset, length);
        offset += length;
        const qsizetype equals = item.indexOf('=');
        const QByteArray key = equals < 0 ? item : item.left(equals);
        if (!isValidKey(key))
            continue;
        const QString keyText = QString::fromLatin1(key);
        if (record.contains(keyText))
            continue;
        if (equals < 0)
            record.m_entries.append({ keyText, std::nullopt });
        else
            record.m_entries.append({ keyText, item.mid(equals + 1) });
    }
    return record;
}

QByteArray TxtRecord::encode() const
{
    QByteArray out;
    for (const Entry &entry : m_entries) {
        QByteArray item = entry.key.toLatin1();
        if (entry.value)
            item += '=' + *entry.value;
        // The one-byte length prefix limits each key=value string to 255 bytes.
        if (item.size() > 255)
            continue; // cannot be carried in one string
        out.append(char(item.size()));
        out.append(item);
    }
    if (out.isEmpty())
        out.append('\0');
    return out;
}

void TxtRecord::insert(const QString &key, const std::optional<QByteArray> &value)
{
    for (Entry &entry : m_entries) {
        // An existing key keeps its position and its original spelling, and only its value is
        // replaced.
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = value;
            return;
        }
    }
    m_entries.append({ key, value });
}

bool TxtRecord::contains(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QByteArray> TxtRecord::value(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    // A missing key and a key without a value both give nullopt here. contains() tells the two
    // apart.
    return std::nullopt;
}

} // namespace platform::dnssd
