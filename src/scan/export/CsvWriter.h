#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringList>

// Writes CSV text: UTF-8 without a byte-order mark, "\n" line ends, fields joined by the
// delimiter and quoted when they hold the delimiter, a comma, a semicolon, a tab, a quote, CR or
// LF, with quotes doubled.
// A field a spreadsheet would run as a formula (starting with =, +, -, @, tab or CR) is quoted
// with a single quote before its text.
class CsvWriter
{
public:
    explicit CsvWriter(QChar delimiter);

    // A line made of the number sign and the text, written as it stands.
    void writeComment(const QString &text);
    void writeLineOfFields(const QStringList &fields);

    static QString quotedField(const QString &field, QChar delimiter);

    const QByteArray &data() const { return m_data; }

private:
    QChar m_delimiter;
    QByteArray m_data;
};
