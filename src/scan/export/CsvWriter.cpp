#include "scan/export/CsvWriter.h"

#include <algorithm>

CsvWriter::CsvWriter(QChar delimiter)
    : m_delimiter(delimiter)
{ }

void CsvWriter::writeComment(const QString &text)
{
    m_data += '#';
    m_data += text.toUtf8();
    m_data += '\n';
}

void CsvWriter::writeLineOfFields(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << quotedField(field, m_delimiter);
    m_data += quoted.join(m_delimiter).toUtf8();
    m_data += '\n';
}

namespace {

// A spreadsheet opening the file runs a cell that starts with one of these as a formula, and
// names come from any device on the network. The usual safe form (OWASP's advice on CSV
// injection) puts a single quote before such a cell, inside its quotes, so it reads as text.
bool startsLikeAFormula(const QString &field)
{
    static constexpr QStringView starts = u"=+-@\t\r";
    return !field.isEmpty() && starts.contains(field.front());
}

// Quotes and line ends, and every usual separator whichever one the file was written with: a
// spreadsheet may split the file on another one, and a field holding it would start a new cell
// there, past the formula guard, which only looks at the field's start.
bool needsQuotes(const QString &field, QChar delimiter)
{
    static constexpr QStringView special = u",;\t\"\r\n";
    return field.contains(delimiter)
        || std::any_of(field.cbegin(), field.cend(), [](QChar c) { return special.contains(c); });
}

} // namespace

QString CsvWriter::quotedField(const QString &field, QChar delimiter)
{
    const bool formula = startsLikeAFormula(field);
    if (!formula && !needsQuotes(field, delimiter))
        return field;
    QString out = formula ? QLatin1Char('\'') + field : field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
