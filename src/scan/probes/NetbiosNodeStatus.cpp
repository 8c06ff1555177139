#include "scan/probes/NetbiosNodeStatus.h"

namespace probes::netbios {

namespace {

constexpr int kHeaderLength = 12;
constexpr int kEncodedNameField = 34; // length byte, 32 letters, terminating zero
constexpr int kNameRecordLength = 18;
constexpr int kUnitIdentifierLength = 6;
constexpr quint16 kNodeStatusType = 0x0021;
constexpr quint16 kInternetClass = 0x0001;
constexpr quint16 kBroadcastQueryFlags = 0x0010;

class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_data(data)
    { }
    // Takes the next size bytes only when the datagram goes on past them.
    bool fits(int size) const { return qint64(m_offset) + size < m_data.size(); }
    int offset() const { return m_offset; }
    quint16 u16()
    {
        const quint16 v = quint16((quint8(m_data[m_offset]) << 8) | quint8(m_data[m_offset + 1]));
        m_offset += 2;
        return v;
    }
    quint32 u32()
    {
        const quint32 high = u16();
        return (high << 16) | u16();
    }
    quint8 u8() { return quint8(m_data[m_offset++]); }
    QByteArray bytes(int size)
    {
        const QByteArray b = m_data.mid(m_offset, size);
        m_offset += size;
        return b;
    }

private:
    const QByteArray &m_data;
    int m_offset = 0;
};

QString latin1UpToZero(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

} // namespace

QByteArray encodeName(const QByteArray &name, quint8 suffix)
{
    QByteArray raw;
    if (name == "*") {
        raw = QByteArrayLiteral("*") + QByteArray(15, '\0');
    } else {
        raw = name.left(15).leftJustified(15, ' ');
        raw.append(char(suffix));
    }
    QByteArray encoded;
    encoded.reserve(32);
    for (const char c : raw) {
        // Upper case in the C locale: ASCII letters only.
        const quint8 b = (c >= 'a' && c <= 'z') ? quint8(c - 'a' + 'A') : quint8(c);
        encoded.append(char('A' + (b >> 4)));
        encoded.append(char('A' + (b & 0x0F)));
    }
    return encoded;
}

QByteArray buildNodeStatusQuery(quint16 transactionId, const QByteArray &name)
{
    QByteArray query;
    query.reserve(kQueryLength);
    auto u16 = [&query](quint16 v) {
        query.append(char(v >> 8));
        query.append(char(v & 0xFF));
    };
    u16(transactionId);
    u16(kBroadcastQueryFlags);
    u16(1);
    u16(0);
    u16(0);
    u16(0);
    query.append(char(0x20));
    query.append(encodeName(name));
    query.append('\0');
    u16(kNodeStatusType);
    u16(kInternetClass);
    return query;
}

NodeStatusReply parseNodeStatusReply(const QByteArray &datagram)
{
    NodeStatusReply reply;
    Reader r(datagram);
    auto stopped = [&reply, &r]() {
        reply.offsetReached = r.offset();
        return reply;
    };
    if (!r.fits(kHeaderLength))
        return stopped();
    reply.transactionId = r.u16();
    reply.flags = r.u16();
    reply.questionCount = r.u16();
    reply.answerCount = r.u16();
    reply.authorityCount = r.u16();
    reply.additionalCount = r.u16();
    if (!r.fits(kEncodedNameField))
        return stopped();
    reply.questionName = latin1UpToZero(r.bytes(kEncodedNameField));
    if (!r.fits(4 + 4 + 2 + 1))
        return stopped();
    reply.questionType = r.u16();
    reply.questionClass = r.u16();
    reply.timeToLive = r.u32();
    reply.dataLength = r.u16();
    reply.numberOfNames = r.u8();
    if (!r.fits(kNameRecordLength * reply.numberOfNames))
        return stopped();
    for (int i = 0; i < reply.numberOfNames; ++i) {
        NameRecord record;
        record.name = latin1UpToZero(r.bytes(15));
        record.suffix = r.u8();
        record.flags = r.u16();
        record.group = (record.flags & 0x8000) != 0;
        reply.names.append(record);
    }
    if (!r.fits(kUnitIdentifierLength))
        return stopped();
    reply.unitIdentifier = r.bytes(kUnitIdentifierLength);
    reply.complete = true;
    return stopped();
}

std::optional<QString> workstationName(const NodeStatusReply &reply)
{
    for (const NameRecord &record : reply.names) {
        if (record.suffix == 0x00 && !record.group)
            return record.name;
    }
    return std::nullopt;
}

} // namespace probes::netbios
