#pragma once

#include <optional>

#include <QString>

// The Port scan pane's check of its range fields (whole numbers, 0 for an empty field).
struct PortRangeCheck
{
    bool passes = false;
    // The message to show; none leaves the shown one as it is, an empty one clears it.
    std::optional<QString> message;

    static PortRangeCheck check(qint64 start, qint64 end);
    // The fields' texts; text that is no whole number fails like a port out of range.
    static PortRangeCheck check(const QString &start, const QString &end);

    // The whole number a field holds: 0 when it is empty, none for any other text.
    static std::optional<qint64> fieldValue(const QString &text);
    // Whether the field holds what a port field takes: nothing, 0 (emptied) or a port.
    static bool takes(const QString &text);
};
