#include "iptools/TypedSubnetMask.h"

#include "model/net/ZQNetTools.h"

#include <QCoreApplication>

namespace iptools {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TypedSubnetMask", text);
}

} // namespace

QString TypedSubnetMask::problem(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    bool leadingZero = false;
    const auto mask = ZQNetTools::parseTypedIPv4(typed, &leadingZero);
    if (!mask) {
        if (leadingZero)
            return tr("%1 has a number with a leading zero, which some programs read as octal: "
                      "write 0, not 000.")
                .arg(typed);
        return tr("%1 is not a valid subnet mask: write four numbers from 0 to 255 separated by "
                  "dots, such as 255.255.255.0.")
            .arg(typed);
    }
    if (*mask == 0)
        return tr("%1 is not a valid subnet mask: it would take in every address; the shortest "
                  "mask is 128.0.0.0.")
            .arg(typed);
    // The ones from the top down to the lowest one, without a gap.
    const quint32 lowest = *mask & (~*mask + 1);
    if (*mask != ~(lowest - 1))
        return tr("%1 is not a valid subnet mask: its bits must be ones from the left and zeros "
                  "after them, such as 255.255.255.0 or 255.255.240.0.")
            .arg(typed);
    // A network of one or two addresses has no broadcast address to wake through.
    if (~*mask < 3u)
        return tr("%1 leaves no broadcast address to wake through: the longest mask is "
                  "255.255.255.252.")
            .arg(typed);
    return {};
}

} // namespace iptools
