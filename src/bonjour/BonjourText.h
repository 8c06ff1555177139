#pragma once

#include <QString>

// Texts the browser shows that came from the network (instance names, types, host names, TXT
// entries) and the descriptions of service types.
namespace bonjour {

// One line of plain text: control and format characters (line breaks, direction overrides)
// are shown as escapes ("\x0a", "\x1b", "\u202e"), so a name cannot break, fake or turn a
// row; the rest reads as it stands (model::escapedForDisplay).
QString displayText(const QString &text);
// A host name as the name service writes it ("Box\007.local."), shown in the same form:
// "Box\x07.local." (model::hostNameForDisplay).
QString hostNameText(const QString &hostName);

// The description of a service type from the types table, found by the text before the first
// "." ("_http" and "_http._tcp." alike); the value itself when the table does not describe it.
QString serviceTypeDescription(const QString &type);
// The description of the type's first label, or an empty text when the table has none.
QString describedServiceType(const QString &type);

// The order of rows sorted by description: both values through serviceTypeDescription,
// compared without case; the reverse when descending. Answers <0, 0 or >0.
int compareByDescription(const QString &a, const QString &b, bool ascending = true);

} // namespace bonjour
