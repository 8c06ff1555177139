#pragma once

#include <QString>

namespace model {

// A name as the user gives it to a host, a favourite, a client or a group: line breaks and
// tabs become spaces, other control characters go. They arrive by pasting, and would
// otherwise reach the lists, the CSV export and the report.
QString cleanedName(const QString &typed);

// How escapedForDisplay writes a character it escapes.
enum class EscapeForm
{
    // "\n", "\r", "\t", "\x1b", "\u202e", "\U000e0001"; a backslash itself as "\\".
    Backslash,
    // The character's UTF-8 bytes as a link escapes them: "%0A", "%E2%80%AE".
    Percent,
};

// A text from the network or the user as one line that reads as it is: line breaks, other
// control characters and format characters (direction overrides and marks, zero-width and
// invisible characters) are shown as escapes, so a name can neither break its row nor turn the
// text around it ("Web<U+202E>txet" would read "Webtext").
QString escapedForDisplay(const QString &text, EscapeForm form = EscapeForm::Backslash);

} // namespace model
