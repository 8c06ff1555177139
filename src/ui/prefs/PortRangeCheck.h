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
};
