#include "scan/export/CsvWriter.h"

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

QString CsvWriter::quotedField(const QString &field, QChar delimiter)
{
    const bool special = field.contains(delimiter) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!special)
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}
