#include "snmp/JapaneseText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Length-given forms read from a block of exactly `size` bytes; the text forms from a copy with
// its terminating zero and nothing after it.
void run(const char *bytes, std::size_t size, const char *text, std::size_t width, bool flag)
{
    snmp::InlineBuffer out;
    snmp::ShiftJisToIso2022Jp(bytes, size, out);
    snmp::ShiftJisToIso2022Jp(text, out);
    snmp::Iso2022JpToShiftJis(bytes, size, out);
    snmp::Iso2022JpToShiftJis(text, out);
    snmp::EncodeBase64(bytes, size, flag, out);
    snmp::EncodeJisWord(bytes, size, flag, out);
    snmp::DecodeJisWordB(bytes, size, out);
    snmp::DecodeJisWordQ(bytes, size, out);
    snmp::DecodeEncodedWord(bytes, size, out);
    snmp::DecodeQ(bytes, size, out);
    snmp::HasHighBytes(bytes, size);
    snmp::EncodeHeaderParameter("name", bytes, size, flag, out);
    snmp::DecodeJisHeader(text, out);
    snmp::DecodeEncodedWords(text, out);
    snmp::DecodeEncodedWords(text, out, snmp::DecodedOutput::Append);
    snmp::EncodeHeaderText(text, width, flag, out);
    snmp::FoldHeader(text, width, flag, out);
    snmp::InlineBuffer base64;
    base64.Assign(bytes, static_cast<long>(size));
    snmp::DecodeBase64(base64);

    // An ISO-2022-JP text made from Shift-JIS never ends in JIS mode: unless the input itself
    // carried escape bytes (copied as they are), the last escape written leads back to ASCII.
    snmp::InlineBuffer jis;
    snmp::ShiftJisToIso2022Jp(bytes, size, jis);
    if (!(size && std::memchr(bytes, 0x1B, size))) {
        const std::uint8_t *d = jis.Data();
        for (std::size_t i = jis.Length(); i-- > 0;) {
            if (d[i] == 0x1B) {
                if (i + 2 >= jis.Length() || d[i + 1] != '(' || d[i + 2] != 'B')
                    __builtin_trap();
                break;
            }
        }
    }
    snmp::InlineBuffer encoded;
    snmp::EncodeBase64(bytes, size, flag, encoded);
    snmp::DecodeBase64(encoded);
    if (!encoded.Equals(bytes, size))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the line width and the flag.
    const std::size_t width = data[0] & 0x7F;
    const bool flag = data[0] & 0x80;
    ++data;
    --size;
    std::vector<char> exact(data, data + size);
    std::vector<char> text(data, data + size);
    text.push_back(0);
    run(exact.empty() ? nullptr : exact.data(), size, text.data(), width, flag);
    return 0;
}
