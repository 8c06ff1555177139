#pragma once

#include <QString>

namespace platform::store {

// One sort key of a fetch: a key path (through to-one relationships), its direction, and
// whether text compares without regard to case. Nil sorts before any value; ties keep row order.
struct SortDescriptor
{
    QString keyPath;
    bool ascending = true;
    bool caseInsensitive = false;

    static SortDescriptor asc(const QString &key) { return { key, true, false }; }
    static SortDescriptor desc(const QString &key) { return { key, false, false }; }
    static SortDescriptor ascCaseInsensitive(const QString &key) { return { key, true, true }; }
};

} // namespace platform::store
