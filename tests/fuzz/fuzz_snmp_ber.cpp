#include "snmp/Ber.h"
#include "snmp/SNMPMessage.h"
#include "snmp/VarBindList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ber = snmp::ber;

namespace {

// Every decoder over every item; constructed items are descended into, as the codec does.
void walk(ber::View run, int depth)
{
    std::uint8_t tag = 0;
    ber::View contents;
    while (ber::NextItem(run, tag, contents) == 0) {
        std::int64_t s = 0;
        std::uint32_t u = 0;
        std::uint64_t u64 = 0;
        ber::DecodeInt(contents, s);
        ber::DecodeUnsigned32(contents, u);
        ber::DecodeUnsigned64(contents, u64);
        snmp::InlineBuffer text;
        if (ber::OidContentsToText(contents, text) == 0) {
            // What decodes must encode again to the same text.
            snmp::InlineBuffer encoded;
            snmp::InlineBuffer again;
            if (ber::AppendOid(encoded, text.Text()) != 0
                || ber::ReadOid(ber::ViewOf(encoded), 0, again) != 0
                || std::strcmp(text.Text(), again.Text()) != 0)
                __builtin_trap();
        }
        if ((tag & 0x20) && depth < 16)
            walk(contents, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    walk({ data, size }, 0);
    snmp::InlineBuffer buffer;
    buffer.Assign(data, static_cast<long>(size));
    std::uint8_t tag = 0;
    if (ber::StripOuterHeader(buffer, &tag) == 0) {
        snmp::InlineBuffer item;
        for (int i = 0; i < 4; ++i)
            ber::ReadItem(ber::ViewOf(buffer), i, item, &tag);
    }
    // The whole received-message path of the codec, and what it accepts must build again.
    snmp::SNMPMessage message;
    snmp::VarBindList list;
    if (message.ParseHeaders(data, size) == 0 && message.ParsePdu(list) == 0) {
        snmp::InlineBuffer bindings;
        snmp::SNMPMessage::BuildVarBinds(list, false, bindings);
    }
    return 0;
}
