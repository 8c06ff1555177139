#include "ui/prefs/PortRangeCheck.h"

#include <QCoreApplication>

namespace {

constexpr qint64 kLastPort = 65535;

bool isPort(qint64 value)
{
    return value >= 1 && value <= kLastPort;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("PreferencesPortscanViewController", text);
}

} // namespace

PortRangeCheck PortRangeCheck::check(qint64 start, qint64 end)
{
    if (start == 0 && end == 0)
        return { true, std::nullopt };
    if (isPort(start) && isPort(end) && start <= end)
        return { true, QString() };
    if (isPort(start) && end != 0 && start > end)
        return { false, tr("Endport must be greater or same as startport") };
    // A start port alone scans that one port.
    if (isPort(start) && end == 0)
        return { true, QString() };
    if (start != 0 || !isPort(end))
        return { false, tr("Startport and endport must be in the range of 1 ... 65535") };
    return { false, tr("Please enter a startport...") };
}
