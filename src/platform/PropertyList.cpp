#include "platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform::PropertyList {

namespace {

// Deep nesting is refused before it can exhaust the stack.
constexpr int kMaxDepth = 256;

QVariant readValue(QXmlStreamReader &xml, int depth);

QVariant readDict(QXmlStreamReader &xml, int depth)
{
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key")) {
            xml.raiseError(QStringLiteral("expected <key> in <dict>"));
            return {};
        }
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement()) {
            xml.raiseError(QStringLiteral("<key> without a value"));
            return {};
        }
        QVariant value = readValue(xml, depth + 1);
        if (xml.hasError())
            return {};
        map.insert(key, value);
    }
    return map;
}

QVariant readArray(QXmlStreamReader &xml, int depth)
{
    QVariantList list;
    while (xml.readNextStartElement()) {
        QVariant value = readValue(xml, depth + 1);
        if (xml.hasError())
            return {};
        list.append(value);
    }
    return list;
}

// Called with the reader on a start element; leaves it on the matching end element.
QVariant readValue(QXmlStreamReader &xml, int depth)
{
    if (depth > kMaxDepth) {
        xml.raiseError(QStringLiteral("nesting too deep"));
        return {};
    }
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readDict(xml, depth);
    if (name == QLatin1String("array"))
        return readArray(xml, depth);
    if (name == QLatin1String("string"))
        return xml.readElementText();
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qlonglong v = xml.readElementText().trimmed().toLongLong(&ok);
        if (!ok)
            xml.raiseError(QStringLiteral("bad <integer>"));
        return v;
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double v = xml.readElementText().trimmed().toDouble(&ok);
        if (!ok)
            xml.raiseError(QStringLiteral("bad <real>"));
        return v;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool v = name == QLatin1String("true");
        xml.skipCurrentElement();
        return v;
    }
    if (name == QLatin1String("date")) {
        QDateTime t = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
        if (!t.isValid())
            xml.raiseError(QStringLiteral("bad <date>"));
        return t.toUTC();
    }
    if (name == QLatin1String("data")) {
        QByteArray text = xml.readElementText().toLatin1();
        text.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
        auto decoded
            = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            xml.raiseError(QStringLiteral("bad <data>"));
        return *decoded;
    }
    xml.raiseError(QStringLiteral("unknown element <%1>").arg(name.toString()));
    return {};
}

// XML 1.0 cannot carry every character a text may hold (control characters, lone surrogates,
// U+FFFE and U+FFFF), not even escaped: written as they are, they make the whole file
// unreadable. Each becomes U+FFFD instead, so the rest of the file reads back.
QString xmlText(const QString &text)
{
    const auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    QString out;
    bool replaced = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        if (!allowed(code) && !replaced) {
            out = text.left(i);
            replaced = true;
        }
        if (replaced) {
            if (allowed(code))
                out.append(text.constData() + i, pair ? 2 : 1);
            else
                out.append(QChar::ReplacementCharacter);
        }
        if (pair)
            ++i;
    }
    return replaced ? out : text;
}

void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), xmlText(it.key()));
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        writeValue(xml, map);
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant &v : value.toList())
            writeValue(xml, v);
        xml.writeEndElement();
        break;
    }
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        xml.writeTextElement(QStringLiteral("integer"), value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QMetaType::QDateTime:
        xml.writeTextElement(
            QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODate));
        break;
    case QMetaType::QByteArray:
        xml.writeTextElement(
            QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    default:
        xml.writeTextElement(QStringLiteral("string"), xmlText(value.toString()));
        break;
    }
}

} // namespace

QVariant parse(const QByteArray &data, QString *error)
{
    QXmlStreamReader xml(data);
    QVariant result;
    bool seenPlist = false;
    while (!xml.atEnd() && !xml.hasError()) {
        if (!xml.readNextStartElement())
            continue;
        if (!seenPlist && xml.name() == QLatin1String("plist")) {
            seenPlist = true;
            if (!xml.readNextStartElement())
                break;
        }
        if (!seenPlist) {
            xml.raiseError(QStringLiteral("not a property list"));
            break;
        }
        result = readValue(xml, 0);
        break;
    }
    if (xml.hasError() || !seenPlist || !result.isValid()) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("empty property list");
        return {};
    }
    return result;
}

QVariant readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return parse(file.readAll(), error);
}

QByteArray serialize(const QVariant &value)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, value);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool writeFile(const QString &path, const QVariant &value, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(value)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform::PropertyList
