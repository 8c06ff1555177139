#include "platform/dnssd/DnsName.h"

#include "platform/dnssd/DnsConstants.h"

#include <QHash>

namespace platform::dnssd {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool labelsEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace

DnsName::DnsName(QList<QByteArray> labels)
    : m_labels(std::move(labels))
{ }

std::optional<DnsName> DnsName::fromString(QStringView text)
{
    if (text == u".")
        return DnsName();
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> labels;
    QByteArray label;
    int wire = 1;
    bool pending = false; // a label has begun (even an escaped empty one is not allowed)
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '.') {
            if (!pending)
                return std::nullopt; // empty label (".." or a leading dot)
            labels.append(label);
            wire += int(label.size()) + 1;
            label.clear();
            pending = false;
            continue;
        }
        pending = true;
        if (c != '\\') {
            label.append(c);
        } else {
            if (i + 1 >= utf8.size())
                return std::nullopt;
            const char next = utf8[i + 1];
            if (next >= '0' && next <= '9') {
                if (i + 3 >= utf8.size())
                    return std::nullopt;
                int value = 0;
                for (int k = 1; k <= 3; ++k) {
                    const char d = utf8[i + k];
                    if (d < '0' || d > '9')
                        return std::nullopt;
                    value = value * 10 + (d - '0');
                }
                if (value > 255)
                    return std::nullopt;
                label.append(char(value));
                i += 3;
            } else {
                label.append(next);
                i += 1;
            }
        }
        if (label.size() > kMaxLabelLength)
            return std::nullopt;
    }
    if (pending) {
        labels.append(label);
        wire += int(label.size()) + 1;
    }
    if (wire > kMaxNameWireLength)
        return std::nullopt;
    return DnsName(std::move(labels));
}

DnsName DnsName::parse(QStringView text)
{
    return fromString(text).value_or(DnsName());
}

std::optional<DnsName> DnsName::read(const QByteArray &message, int &offset)
{
    const int size = int(message.size());
    const auto *bytes = reinterpret_cast<const uchar *>(message.constData());
    QList<QByteArray> labels;
    int position = offset;
    int resumeAt = -1; // where the caller goes on once the first pointer was followed
    int lowestStart = offset; // pointers must go below every place read so far
    int wire = 1;
    for (;;) {
        if (position < 0 || position >= size)
            return std::nullopt;
        const uchar length = bytes[position];
        if ((length & 0xC0) == 0xC0) {
            if (position + 1 >= size)
                return std::nullopt;
            const int target = ((length & 0x3F) << 8) | bytes[position + 1];
            if (target >= lowestStart)
                return std::nullopt; // forward or self pointer: could loop
            if (resumeAt < 0)
                resumeAt = position + 2;
            lowestStart = target;
            position = target;
            continue;
        }
        if ((length & 0xC0) != 0)
            return std::nullopt; // the extended label types are not in use
        if (length == 0) {
            offset = resumeAt >= 0 ? resumeAt : position + 1;
            return DnsName(std::move(labels));
        }
        if (position + 1 + length > size)
            return std::nullopt;
        wire += length + 1;
        if (wire > kMaxNameWireLength)
            return std::nullopt;
        labels.append(QByteArray(reinterpret_cast<const char *>(bytes + position + 1), length));
        position += 1 + length;
    }
}

void DnsName::write(QByteArray &out) const
{
    for (const QByteArray &label : m_labels) {
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
}

QByteArray DnsName::toWire() const
{
    QByteArray out;
    write(out);
    return out;
}

int DnsName::wireLength() const
{
    int length = 1;
    for (const QByteArray &label : m_labels)
        length += int(label.size()) + 1;
    return length;
}

QString escapeLabel(const QByteArray &label)
{
    // Valid UTF-8 stays as text; only the separator, the escape character and control
    // bytes are escaped, so instance names like "Büro Drucker" read naturally.
    QString text = QString::fromUtf8(label);
    if (text.toUtf8() != label) {
        // Not valid UTF-8: escape every byte outside printable ASCII.
        text.clear();
        for (char c : label) {
            const uchar u = uchar(c);
            if (u < 0x20 || u > 0x7E)
                text += QStringLiteral("\\%1").arg(int(u), 3, 10, QLatin1Char('0'));
            else if (c == '.' || c == '\\') {
                text += QLatin1Char('\\');
                text += QLatin1Char(c);
            } else
                text += QLatin1Char(c);
        }
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('.') || ch == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            out += QStringLiteral("\\%1").arg(int(ch.unicode()), 3, 10, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

QString DnsName::toString() const
{
    if (m_labels.isEmpty())
        return QStringLiteral(".");
    QString text;
    for (const QByteArray &label : m_labels) {
        text += escapeLabel(label);
        text += QLatin1Char('.');
    }
    return text;
}

QString DnsName::labelText(int index) const
{
    if (index < 0 || index >= m_labels.size())
        return {};
    return QString::fromUtf8(m_labels[index]);
}

DnsName DnsName::parent(int count) const
{
    if (count >= m_labels.size())
        return DnsName();
    return DnsName(m_labels.mid(count));
}

DnsName DnsName::prepended(const QByteArray &label) const
{
    QList<QByteArray> labels = m_labels;
    labels.prepend(label);
    return DnsName(std::move(labels));
}

DnsName DnsName::appended(const DnsName &suffix) const
{
    return DnsName(m_labels + suffix.m_labels);
}

bool DnsName::endsWith(const DnsName &suffix) const
{
    const qsizetype skip = m_labels.size() - suffix.m_labels.size();
    if (skip < 0)
        return false;
    for (qsizetype i = 0; i < suffix.m_labels.size(); ++i) {
        if (!labelsEqual(m_labels[skip + i], suffix.m_labels[i]))
            return false;
    }
    return true;
}

QByteArray DnsName::key() const
{
    QByteArray wire = toWire();
    for (char &c : wire)
        c = lowerAscii(c);
    return wire;
}

bool operator==(const DnsName &a, const DnsName &b)
{
    if (a.m_labels.size() != b.m_labels.size())
        return false;
    for (qsizetype i = 0; i < a.m_labels.size(); ++i) {
        if (!labelsEqual(a.m_labels[i], b.m_labels[i]))
            return false;
    }
    return true;
}

size_t qHash(const DnsName &name, size_t seed)
{
    return ::qHash(name.key(), seed);
}

} // namespace platform::dnssd
