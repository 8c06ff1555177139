#pragma once

#include "snmp/InlineBuffer.h"

#include <cstddef>
#include <cstdint>

// Japanese mail-header text: Shift-JIS <-> ISO-2022-JP, half-width katakana widening, Base64 and
// MIME encoded words (B and Q). Every routine that writes returns 0 or the buffer's
// InlineBuffer::ErrOutOfMemory at once, leaving the output as far as it got. Malformed input is
// never an error: it is copied through as each routine describes, and no routine reads past the
// end of its input (a cut escape, pair or "=" sequence is copied as it stands).
//
// Texts without a length are NUL-terminated; the forms with a length read exactly that many bytes.
namespace snmp {

struct BytePair
{
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    bool operator==(const BytePair &) const = default;
};

// Lead and trail of one Shift-JIS character to its JIS X 0208 row and cell (8-bit arithmetic, so
// bytes outside the ranges give a defined but meaningless pair).
BytePair ShiftJisToJis(std::uint8_t lead, std::uint8_t trail);
BytePair JisToShiftJis(std::uint8_t row, std::uint8_t cell);

bool IsShiftJisLead(std::uint8_t byte);
bool IsHalfWidthKatakana(std::uint8_t byte);

// The full-width Shift-JIS pair of a half-width katakana byte (0xA1-0xDF); `next` is the byte after
// it (0 at the end of the text). Returns true when `next` was a voiced or semi-voiced mark folded
// into the character, which the caller then skips. Any other byte gives the pair 0, 0.
bool WidenKatakana(std::uint8_t byte, std::uint8_t next, BytePair &wide);

// Appended to `out`. The result never ends in JIS mode.
int ShiftJisToIso2022Jp(const char *text, std::size_t length, InlineBuffer &out);
int ShiftJisToIso2022Jp(const char *text, InlineBuffer &out);
int Iso2022JpToShiftJis(const char *text, std::size_t length, InlineBuffer &out);
int Iso2022JpToShiftJis(const char *text, InlineBuffer &out);

// Appended to `out`; with `lineBreaks` the text is cut into lines of 64 characters joined by
// CR LF (none after the last).
int EncodeBase64(const void *bytes, std::size_t length, bool lineBreaks, InlineBuffer &out);
// In place: characters outside the alphabet are skipped, decoding stops at the first "=".
void DecodeBase64(InlineBuffer &buffer);

// "=?ISO-2022-JP?B?" + Base64 of the ISO-2022-JP form + "?=", appended.
int EncodeJisWord(const char *text, std::size_t length, bool lineBreaks, InlineBuffer &out);
int EncodeJisWord(const char *text, bool lineBreaks, InlineBuffer &out);
// One whole ISO-2022-JP encoded word to Shift-JIS, appended.
int DecodeJisWordB(const char *word, std::size_t length, InlineBuffer &out);
int DecodeJisWordQ(const char *word, std::size_t length, InlineBuffer &out);
// `out` becomes `text` with every ISO-2022-JP encoded word replaced by its Shift-JIS text.
int DecodeJisHeader(const char *text, InlineBuffer &out);

// `out` becomes the header text folded to `width`, with Shift-JIS runs and quoted sections holding
// high bytes written as encoded words when `encode` is set.
int EncodeHeaderText(const char *text, std::size_t width, bool encode, InlineBuffer &out);
// Appends name="value": plain, or with `encode` as folded encoded words when the value holds high
// bytes or a line break.
int EncodeHeaderParameter(
    const char *name, const char *value, std::size_t valueLength, bool encode, InlineBuffer &out);
// `out` becomes the text folded into lines, chunks with high bytes as encoded words.
int FoldHeader(const char *text, std::size_t width, bool encode, InlineBuffer &out);

enum class DecodedOutput
{
    Replace,
    Append
};
// Every encoded word of any charset replaced by its raw decoded bytes; the charset is not applied.
int DecodeEncodedWords(
    const char *text, InlineBuffer &target, DecodedOutput how = DecodedOutput::Replace);
// One encoded word's raw bytes appended, or the word unchanged when it is not a B or Q word.
int DecodeEncodedWord(const char *word, std::size_t length, InlineBuffer &out);
int DecodeEncodedWord(const char *word, InlineBuffer &out);
// Q decoding ("_" is a space, "=XX" a byte), appended.
int DecodeQ(const char *text, std::size_t length, InlineBuffer &out);

bool HasHighBytes(const char *text);
bool HasHighBytes(const void *bytes, std::size_t length);

} // namespace snmp
