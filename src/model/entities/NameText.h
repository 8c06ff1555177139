#pragma once

#include <QString>

namespace model {

// A name as the user gives it to a host, a favourite, a client or a group: line breaks and
// tabs become spaces, other control characters go. They arrive by pasting, and would
// otherwise reach the lists, the CSV export and the report.
QString cleanedName(const QString &typed);

} // namespace model
