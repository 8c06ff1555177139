#include "basestation/ZedAdedIzuvuTXTRecord.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// Any TXT data decodes without harm, and what the device takes agrees with the fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ZedAdedIzuvuTXTRecord record = ZedAdedIzuvuTXTRecord::decode(input);
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it) {
        check(!it.key().contains(QLatin1Char(',')) && !it.key().contains(QLatin1Char('=')));
        check(!it.value().contains(QLatin1Char(',')) && !it.value().contains(QLatin1Char('=')));
    }
    check(record.syAp.has_value() == record.fields.contains(QStringLiteral("syAP")));
    check(record.uniqueIdentifier == record.fields.value(QStringLiteral("waMA")));
    check(record.hasErrors
        == ZedAdedIzuvuTXTRecord::interpreteSyFl(record.fields.value(QStringLiteral("syFl"))));
    if (record.radio5Ghz)
        check(!record.radio5Ghz->channel.isEmpty());
    return 0;
}
