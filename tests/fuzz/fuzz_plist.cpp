/*
 * Parses arbitrary bytes as a property list; any valid result must serialize and parse again to a
 * valid value, or the run traps.
 */
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QVariant value = platform::PropertyList::parse(input);
    if (value.isValid()) {
        // Whatever parses must survive a round trip.
        const QVariant again = platform::PropertyList::parse(platform::PropertyList::serialize(value));
        if (!again.isValid())
            __builtin_trap();
    }
    return 0;
}
