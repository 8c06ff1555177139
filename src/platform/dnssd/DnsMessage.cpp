#include "platform/dnssd/DnsMessage.h"

#include "platform/dnssd/DnsConstants.h"

#include <QStringList>
#include <QtEndian>

namespace platform::dnssd {

namespace {

// Big-endian integers, bounds-checked on read.
template<typename T> bool readInt(const QByteArray &data, int &offset, T &value)
{
    if (offset < 0 || offset + int(sizeof(T)) > data.size())
        return false;
    value = qFromBigEndian<T>(data.constData() + offset);
    offset += int(sizeof(T));
    return true;
}

template<typename T> void appendInt(QByteArray &out, T value)
{
    char buffer[sizeof(T)];
    qToBigEndian(value, buffer);
    out.append(buffer, sizeof(T));
}

bool readU16(const QByteArray &data, int &offset, quint16 &value)
{
    return readInt(data, offset, value);
}

void appendU16(QByteArray &out, quint16 value)
{
    appendInt(out, value);
}

// Reads a name that must end exactly inside [offset, end) of the record data; compression
// pointers may still point anywhere earlier in the message.
bool readNameWithin(const QByteArray &message, int &offset, int end, DnsName &name)
{
    std::optional<DnsName> read = DnsName::read(message, offset);
    if (!read || offset > end)
        return false;
    name = std::move(*read);
    return true;
}

// The type bitmap of an NSEC record: blocks of <window, length 1-32, bits> in ascending
// window order, the window and length fields `fieldSize` bytes wide.
bool readTypeBitmap(const QByteArray &data, int fieldSize, QList<quint16> &types)
{
    types.clear();
    int offset = 0;
    int previousWindow = -1;
    while (offset < data.size()) {
        if (data.size() - offset < 2 * fieldSize)
            break;
        int window = 0;
        int length = 0;
        for (int i = 0; i < fieldSize; ++i) {
            window = window * 256 + quint8(data[offset + i]);
            length = length * 256 + quint8(data[offset + fieldSize + i]);
        }
        offset += 2 * fieldSize;
        if (window > 255 || window <= previousWindow || length < 1 || length > 32
            || data.size() - offset < length)
            break;
        previousWindow = window;
        for (int i = 0; i < length; ++i) {
            const quint8 bits = quint8(data[offset + i]);
            for (int bit = 0; bit < 8; ++bit) {
                if (bits & (0x80 >> bit))
                    types.append(quint16(window * 256 + i * 8 + bit));
            }
        }
        offset += length;
    }
    if (offset == data.size() && !data.isEmpty())
        return true;
    types.clear();
    return false;
}

// Decodes the typed fields and the canonical data of one record.
bool decodeRecordData(const QByteArray &message, int start, int length, DnsRecord &record)
{
    const int end = start + length;
    int offset = start;
    switch (record.type) {
    case RRType::A:
        if (length != 4)
            return false;
        record.address = QHostAddress(qFromBigEndian<quint32>(message.constData() + start));
        record.rdata = message.mid(start, length);
        return true;
    case RRType::AAAA: {
        if (length != 16)
            return false;
        Q_IPV6ADDR bytes;
        memcpy(bytes.c, message.constData() + start, 16);
        record.address = QHostAddress(bytes);
        record.rdata = message.mid(start, length);
        return true;
    }
    case RRType::PTR:
    case RRType::CNAME:
    case RRType::NS:
        if (!readNameWithin(message, offset, end, record.target) || offset != end)
            return false;
        record.rdata = record.target.toWire();
        return true;
    case RRType::SRV:
        if (!readU16(message, offset, record.priority) || !readU16(message, offset, record.weight)
            || !readU16(message, offset, record.port) || offset > end
            || !readNameWithin(message, offset, end, record.target) || offset != end)
            return false;
        record.rdata.clear();
        appendU16(record.rdata, record.priority);
        appendU16(record.rdata, record.weight);
        appendU16(record.rdata, record.port);
        record.target.write(record.rdata);
        return true;
    case RRType::NSEC: {
        // The next name is read with compression allowed: responders differ on it.
        if (!readNameWithin(message, offset, end, record.target))
            return false;
        record.rdata = record.target.toWire();
        record.rdata.append(message.mid(offset, end - offset));
        // An NSEC record only adds to what the other records say: a bitmap that cannot be
        // read leaves its list empty rather than costing the whole message. Some responders
        // write the window number and length as 16-bit fields.
        const QByteArray bitmap = message.mid(offset, end - offset);
        if (!readTypeBitmap(bitmap, 1, record.types))
            readTypeBitmap(bitmap, 2, record.types);
        return true;
    }
    default:
        // TXT and everything else stay raw; TXT is decoded by TxtRecord when read.
        record.rdata = message.mid(start, length);
        return true;
    }
}

bool readRecord(const QByteArray &message, int &offset, DnsRecord &record, ParseError &error)
{
    std::optional<DnsName> name = DnsName::read(message, offset);
    quint16 rrClass = 0;
    quint16 length = 0;
    if (!name || !readU16(message, offset, record.type) || !readU16(message, offset, rrClass)
        || !readInt(message, offset, record.ttl) || !readU16(message, offset, length)) {
        error = ParseError::BadRecord;
        return false;
    }
    if (offset + int(length) > message.size()) {
        error = ParseError::BadRecord;
        return false;
    }
    record.name = std::move(*name);
    record.cacheFlush = (rrClass & kCacheFlushBit) != 0;
    record.rrClass = rrClass & ~kCacheFlushBit;
    // The OPT pseudo-record uses the class as a size and the TTL as flags; it is no cache entry.
    if (record.type == RRType::OPT) {
        record.rrClass = rrClass;
        record.cacheFlush = false;
    }
    if (!decodeRecordData(message, offset, length, record)) {
        error = ParseError::BadRecordData;
        return false;
    }
    offset += length;
    return true;
}

bool readRecords(
    const QByteArray &message, int &offset, quint16 count, QList<DnsRecord> &out, ParseError &error)
{
    // Each record takes at least 11 bytes, which bounds what a forged count can make us reserve.
    out.reserve(qMin<qsizetype>(count, (message.size() - offset) / 11 + 1));
    for (quint16 i = 0; i < count; ++i) {
        DnsRecord record;
        if (!readRecord(message, offset, record, error))
            return false;
        out.append(std::move(record));
    }
    return true;
}

void writeRecord(QByteArray &out, const DnsRecord &record)
{
    record.name.write(out);
    appendU16(out, record.type);
    appendU16(out, quint16(record.rrClass | (record.cacheFlush ? kCacheFlushBit : 0)));
    appendInt(out, record.ttl);
    appendU16(out, quint16(record.rdata.size()));
    out.append(record.rdata);
}

} // namespace

bool DnsRecord::sameRecord(const DnsRecord &other) const
{
    return type == other.type && rrClass == other.rrClass && name == other.name
        && (rdata == other.rdata
            || (!target.isRoot() && target == other.target && priority == other.priority
                && weight == other.weight && port == other.port));
}

QString DnsRecord::toString() const
{
    QString data;
    switch (type) {
    case RRType::A:
    case RRType::AAAA:
        data = address.toString();
        break;
    case RRType::PTR:
    case RRType::CNAME:
    case RRType::NS:
        data = target.toString();
        break;
    case RRType::NSEC: {
        QStringList listed;
        for (quint16 listedType : types)
            listed.append(QString::number(listedType));
        data = target.toString() + QLatin1Char(' ') + listed.join(QLatin1Char(','));
        break;
    }
    case RRType::SRV:
        data = QStringLiteral("%1 %2 %3 %4")
                   .arg(priority)
                   .arg(weight)
                   .arg(port)
                   .arg(target.toString());
        break;
    default:
        data = QString::fromLatin1(rdata.toHex());
    }
    return QStringLiteral("%1 %2 type %3 %4")
        .arg(name.toString(), QString::number(ttl), QString::number(type), data);
}

DnsRecord DnsRecord::makePtr(const DnsName &name, const DnsName &target, quint32 ttl)
{
    DnsRecord record;
    record.name = name;
    record.type = RRType::PTR;
    record.ttl = ttl;
    record.target = target;
    record.rdata = target.toWire();
    return record;
}

DnsRecord DnsRecord::makeSrv(const DnsName &name, quint16 port, const DnsName &target, quint32 ttl)
{
    DnsRecord record;
    record.name = name;
    record.type = RRType::SRV;
    record.ttl = ttl;
    record.port = port;
    record.target = target;
    appendU16(record.rdata, 0);
    appendU16(record.rdata, 0);
    appendU16(record.rdata, port);
    target.write(record.rdata);
    return record;
}

DnsRecord DnsRecord::makeTxt(const DnsName &name, const QByteArray &txt, quint32 ttl)
{
    DnsRecord record;
    record.name = name;
    record.type = RRType::TXT;
    record.ttl = ttl;
    record.rdata = txt;
    return record;
}

DnsRecord DnsRecord::makeAddress(const DnsName &name, const QHostAddress &address, quint32 ttl)
{
    DnsRecord record;
    record.name = name;
    record.ttl = ttl;
    record.address = address;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        record.type = RRType::A;
        appendInt(record.rdata, address.toIPv4Address());
    } else {
        record.type = RRType::AAAA;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        record.rdata = QByteArray(reinterpret_cast<const char *>(bytes.c), 16);
    }
    return record;
}

bool DnsMessage::isResponse() const
{
    return (flags & kFlagResponse) != 0;
}

bool DnsMessage::isTruncated() const
{
    return (flags & kFlagTruncated) != 0;
}

std::optional<DnsMessage> DnsMessage::parse(const QByteArray &datagram, ParseError *error)
{
    ParseError failure = ParseError::None;
    auto fail = [&](ParseError why) -> std::optional<DnsMessage> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    DnsMessage message;
    int offset = 0;
    quint16 counts[4];
    if (!readU16(datagram, offset, message.id) || !readU16(datagram, offset, message.flags))
        return fail(ParseError::ShortHeader);
    for (quint16 &count : counts) {
        if (!readU16(datagram, offset, count))
            return fail(ParseError::ShortHeader);
    }
    message.questions.reserve(qMin<qsizetype>(counts[0], (datagram.size() - offset) / 5 + 1));
    for (quint16 i = 0; i < counts[0]; ++i) {
        DnsQuestion question;
        std::optional<DnsName> name = DnsName::read(datagram, offset);
        quint16 qclass = 0;
        if (!name || !readU16(datagram, offset, question.type)
            || !readU16(datagram, offset, qclass))
            return fail(ParseError::BadQuestion);
        question.name = std::move(*name);
        question.unicastResponse = (qclass & kUnicastResponseBit) != 0;
        question.qclass = qclass & ~kUnicastResponseBit;
        message.questions.append(std::move(question));
    }
    if (!readRecords(datagram, offset, counts[1], message.answers, failure)
        || !readRecords(datagram, offset, counts[2], message.authorities, failure)
        || !readRecords(datagram, offset, counts[3], message.additionals, failure))
        return fail(failure);
    if (error)
        *error = ParseError::None;
    return message;
}

QByteArray DnsMessage::encode() const
{
    QByteArray out;
    appendU16(out, id);
    appendU16(out, flags);
    appendU16(out, quint16(questions.size()));
    appendU16(out, quint16(answers.size()));
    appendU16(out, quint16(authorities.size()));
    appendU16(out, quint16(additionals.size()));
    for (const DnsQuestion &question : questions) {
        question.name.write(out);
        appendU16(out, question.type);
        appendU16(
            out, quint16(question.qclass | (question.unicastResponse ? kUnicastResponseBit : 0)));
    }
    for (const QList<DnsRecord> *section : { &answers, &authorities, &additionals }) {
        for (const DnsRecord &record : *section)
            writeRecord(out, record);
    }
    return out;
}

QString parseErrorText(ParseError error)
{
    switch (error) {
    case ParseError::None:
        return QStringLiteral("no error");
    case ParseError::ShortHeader:
        return QStringLiteral("short header");
    case ParseError::BadQuestion:
        return QStringLiteral("malformed question");
    case ParseError::BadRecord:
        return QStringLiteral("malformed record");
    case ParseError::BadRecordData:
        return QStringLiteral("record data does not fit its type");
    }
    return {};
}

} // namespace platform::dnssd
