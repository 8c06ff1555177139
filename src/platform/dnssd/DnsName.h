#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace platform::dnssd {

// A domain name as its list of raw labels. Labels are bytes: a service instance label is free
// UTF-8 and may itself hold dots, so the presentation form escapes "." and "\" inside a label
// (and bytes outside printable ASCII as \DDD). Names compare case-insensitively in ASCII.
class DnsName
{
public:
    DnsName() = default;
    explicit DnsName(QList<QByteArray> labels);

    // Parses the presentation form ("Office\.Mac._http._tcp.local.", trailing dot optional).
    // Answers nullopt for an empty label, a label over 63 bytes, a name over 255 bytes or a
    // broken escape.
    static std::optional<DnsName> fromString(QStringView text);
    // Same, for text known to be well formed; an invalid text gives the root name.
    static DnsName parse(QStringView text);

    // Reads a possibly compressed name at `offset` of a whole message; on success `offset`
    // moves past the name as it stands at that place. Every length is checked, pointers must
    // point strictly backwards (so they cannot loop) and the expanded name stays within 255
    // bytes.
    static std::optional<DnsName> read(const QByteArray &message, int &offset);

    // Appends the uncompressed wire form.
    void write(QByteArray &out) const;
    QByteArray toWire() const;
    int wireLength() const;

    QString toString() const; // always ends in "."; the root is "."
    const QList<QByteArray> &labels() const { return m_labels; }
    bool isRoot() const { return m_labels.isEmpty(); }
    int labelCount() const { return int(m_labels.size()); }
    QString labelText(int index) const; // one label as UTF-8 text, unescaped

    // The name without its first `count` labels.
    DnsName parent(int count = 1) const;
    DnsName prepended(const QByteArray &label) const;
    DnsName appended(const DnsName &suffix) const;
    bool endsWith(const DnsName &suffix) const;

    // Lower-cased wire form: the key for hashing and comparing.
    QByteArray key() const;

    friend bool operator==(const DnsName &a, const DnsName &b);
    friend bool operator!=(const DnsName &a, const DnsName &b) { return !(a == b); }

private:
    QList<QByteArray> m_labels;
};

size_t qHash(const DnsName &name, size_t seed = 0);

// Escapes one label for the presentation form.
QString escapeLabel(const QByteArray &label);

} // namespace platform::dnssd
