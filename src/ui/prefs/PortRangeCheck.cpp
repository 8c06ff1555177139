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

PortRangeCheck PortRangeCheck::check(const QString &start, const QString &end)
{
    const std::optional<qint64> s = fieldValue(start);
    const std::optional<qint64> e = fieldValue(end);
    if (!s || !e)
        return { false, tr("Startport and endport must be in the range of 1 ... 65535") };
    return check(*s, *e);
}

std::optional<qint64> PortRangeCheck::fieldValue(const QString &text)
{
    // Blanks around the number are no harm; anything else is not dropped but refused, so the
    // field never stands for another number than the one it shows.
    const QString number = text.trimmed();
    if (number.isEmpty())
        return 0;
    for (const QChar c : number)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool PortRangeCheck::takes(const QString &text)
{
    const std::optional<qint64> value = fieldValue(text);
    return value && (*value == 0 || isPort(*value));
}
