#pragma once

#include <QString>

namespace model {

// A name as the user gives it to a host, a favourite, a client or a group: line breaks and
// tabs become spaces; other control characters, format characters (direction overrides and
// marks) and whatever is drawn as nothing (zero-width and invisible characters, a joiner or a
// variation selector where it joins or varies nothing) go. They arrive by pasting or with a
// name from the network taken over as it stands, and would otherwise reach the lists, the CSV
// export and the report. What is left is shown as it stands by escapedForDisplay.
QString cleanedName(const QString &typed);

// How escapedForDisplay writes a character it escapes.
enum class EscapeForm
{
    // The code point in hex: "\x0a", "\x1b", "\u0085", "\u202e", "\U000e0001" ("\x" only
    // below 0x80). A backslash stands as it is, except a run of them right before an escape or
    // before text that reads like one ("\x41" typed as such), which is doubled: "\\x41".
    Backslash,
    // The character's UTF-8 bytes as a link escapes them: "%0A", "%E2%80%AE".
    Percent,
};

// A text from the network or the user as one line that reads as it is: line breaks, other
// control characters, format characters (direction overrides and marks) and whatever is drawn
// as nothing (zero-width and invisible characters, "Pri<U+200D>nter" would read "Printer") are
// shown as escapes; joiners and variation selectors stay where they join letters or emoji or
// choose a symbol's form. So a name can neither break its row nor turn the text around it
// ("Web<U+202E>txet" would read "Webtext"). Everything else is shown as it stands, so a name
// the user typed reads as typed, and every shown text still reads back to one text only.
QString escapedForDisplay(const QString &text, EscapeForm form = EscapeForm::Backslash);

// A host name in the written form of the name service ("Lab\007Box.local.", where "\007",
// "\." and "\\" escape a label's own bytes) shown as escapedForDisplay shows any name: each
// label's own text, a dot inside a label as "\x2e", a byte that is no part of a UTF-8
// character as "\xff". A name that breaks the rules is shown the same way as far as it reads,
// a backslash that escapes nothing as "\x5c": different names never show alike.
QString hostNameForDisplay(const QString &name);

} // namespace model
