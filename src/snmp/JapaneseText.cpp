/*
 * Converts Japanese mail-header text between Shift-JIS and ISO-2022-JP, and writes and reads MIME
 * encoded words, through InlineBuffer appends whose first nonzero result is returned at once.
 * Encoding passes text through ShiftJisToIso2022Jp, which tracks the current escape mode in a
 * JisMode, and then Base64 inside an "=?ISO-2022-JP?B?" ... "?=" frame. The header routines choose
 * which spans to encode and fold the rest. Decoding scans for "=?" and shares one WordEndFinder
 * across the scan to find each closing "?=" without searching the text again, then hands each word
 * to a B or Q decoder. When they encode or decode, the routines that replace `out` build the new
 * text in a local buffer and write `out` once, at the end.
 */
#include "snmp/JapaneseText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace snmp {

namespace {

// Full-width Shift-JIS pair of each half-width katakana byte 0xA1..0xDF. Made once with Python 3:
// each byte decoded as shift_jis, NFKC-normalised and encoded as shift_jis again; 0xDE and 0xDF,
// which NFKC turns into combining marks, are the spacing marks 81 4A and 81 4B instead.
constexpr std::uint8_t kKatakana[63][2] = {
    // clang-format off
    { 0x81, 0x42 }, { 0x81, 0x75 }, { 0x81, 0x76 }, { 0x81, 0x41 }, { 0x81, 0x45 }, { 0x83, 0x92 }, { 0x83, 0x40 }, { 0x83, 0x42 },
    { 0x83, 0x44 }, { 0x83, 0x46 }, { 0x83, 0x48 }, { 0x83, 0x83 }, { 0x83, 0x85 }, { 0x83, 0x87 }, { 0x83, 0x62 }, { 0x81, 0x5B },
    { 0x83, 0x41 }, { 0x83, 0x43 }, { 0x83, 0x45 }, { 0x83, 0x47 }, { 0x83, 0x49 }, { 0x83, 0x4A }, { 0x83, 0x4C }, { 0x83, 0x4E },
    { 0x83, 0x50 }, { 0x83, 0x52 }, { 0x83, 0x54 }, { 0x83, 0x56 }, { 0x83, 0x58 }, { 0x83, 0x5A }, { 0x83, 0x5C }, { 0x83, 0x5E },
    { 0x83, 0x60 }, { 0x83, 0x63 }, { 0x83, 0x65 }, { 0x83, 0x67 }, { 0x83, 0x69 }, { 0x83, 0x6A }, { 0x83, 0x6B }, { 0x83, 0x6C },
    { 0x83, 0x6D }, { 0x83, 0x6E }, { 0x83, 0x71 }, { 0x83, 0x74 }, { 0x83, 0x77 }, { 0x83, 0x7A }, { 0x83, 0x7D }, { 0x83, 0x7E },
    { 0x83, 0x80 }, { 0x83, 0x81 }, { 0x83, 0x82 }, { 0x83, 0x84 }, { 0x83, 0x86 }, { 0x83, 0x88 }, { 0x83, 0x89 }, { 0x83, 0x8A },
    { 0x83, 0x8B }, { 0x83, 0x8C }, { 0x83, 0x8D }, { 0x83, 0x8F }, { 0x83, 0x93 }, { 0x81, 0x4A }, { 0x81, 0x4B },
    // clang-format on
};

constexpr char kBase64Alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks every byte outside the alphabet, "=" and NUL included.
constexpr std::array<std::int8_t, 256> MakeBase64Decode()
{
    std::array<std::int8_t, 256> table {};
    for (auto &value : table)
        value = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<std::uint8_t>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
// Built at compile time, so looking up a byte is a single index with no range check: every one of
// the 256 values has an entry.
constexpr std::array<std::int8_t, 256> kBase64Decode = MakeBase64Decode();

// EncodeJisWord writes this frame and DecodeJisWordB strips it by length alone, so the two must
// stay the same length as kJisWordPrefixLength.
constexpr char kJisWordPrefix[] = "=?ISO-2022-JP?B?";
constexpr std::size_t kJisWordPrefixLength = 16; // also the Q form's
// ESC $ B switches ISO-2022-JP output into two-byte JIS mode and ESC ( B switches it back.
// Iso2022JpToShiftJis reads these by their second byte.
constexpr char kToJis[] = "\x1b$B";
constexpr char kToAscii[] = "\x1b(B";
// The break written between folded encoded words: CR LF and then a tab, so the next line continues
// the same header.
constexpr char kFoldBreak[] = "\r\n\t";
constexpr std::uint8_t kEscape = 0x1B;

const std::uint8_t *Bytes(const char *text)
{
    return reinterpret_cast<const std::uint8_t *>(text);
}

std::size_t Length(const char *text)
{
    // A null text counts as empty, so every routine that takes a NUL-terminated text also accepts
    // null.
    return text ? std::strlen(text) : 0;
}

bool IsValidTrail(std::uint8_t byte)
{
    // Checks the range only. ShiftJisToJis handles the 0x7F gap by its own arithmetic.
    return byte >= 0x40 && byte <= 0xFC;
}

bool IsLineBreak(std::uint8_t byte)
{
    return byte == '\r' || byte == '\n';
}

bool IsWhite(std::uint8_t byte)
{
    return byte == ' ' || byte == '\t' || IsLineBreak(byte);
}

int HexValue(std::uint8_t byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

std::uint8_t Upper(std::uint8_t byte)
{
    // ASCII letters only. Bytes 0x80 and above pass unchanged, so Shift-JIS pairs are never
    // changed by a case-free compare.
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

bool StartsWithNoCase(const std::uint8_t *text, std::size_t available, const char *prefix)
{
    // Returns false when fewer than strlen(prefix) bytes remain, so the compare never reads past
    // `available`.
    const std::size_t n = std::strlen(prefix);
    if (available < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (Upper(text[i]) != Upper(static_cast<std::uint8_t>(prefix[i])))
            return false;
    }
    return true;
}

// First "?=" at or after `from`, or `length` when there is none.
std::size_t FindWordEnd(const std::uint8_t *s, std::size_t from, std::size_t length)
{
    // Stops at length - 2, so `s[j + 1]` stays inside the text. With length 0 or 1 the result is
    // `length`.
    for (std::size_t j = from; j + 1 < length; ++j) {
        if (s[j] == '?' && s[j + 1] == '=')
            return j;
    }
    return length;
}

// FindWordEnd for the many "=?" of one text: every answer is remembered, so a text full of "=?"
// without a closing "?=" is searched to its end once, not once for each of them.
class WordEndFinder
{
public:
    // Holds one cached answer: a start position `m_from` and the first "?=" at or after it. Each
    // call either reuses that answer or replaces it.
    WordEndFinder(const std::uint8_t *s, std::size_t length)
        : m_s(s)
        , m_length(length)
    { }

    std::size_t From(std::size_t from)
    {
        // Example: once From(5) has found "?=" at 40, From(12) or From(40) returns 40 with no
        // search. If the text has no "?=" after 5, every later start gives `m_length`.
        if (m_known && from >= m_from && from <= m_end)
            return m_end;
        // No "?=" starts between m_from and m_end but the one at m_end: a search from just
        // before the range stops where the range begins.
        const bool before = m_known && from < m_from;
        // Searching up to m_from + 1 lets a "?=" that starts just before m_from and ends at m_from
        // be found, since FindWordEnd checks `s[j + 1]`.
        const std::size_t stop = before ? std::min(m_from + 1, m_length) : m_length;
        std::size_t end = FindWordEnd(m_s, from, stop);
        // When nothing is found before the cached range, the cached answer still holds for the
        // earlier start. When the whole text was searched, there is none.
        if (end >= stop)
            end = before ? m_end : m_length;
        m_known = true;
        m_from = from;
        m_end = end;
        return end;
    }

private:
    const std::uint8_t *m_s;
    std::size_t m_length;
    bool m_known = false;
    std::size_t m_from = 0;
    // Meaningful only while `m_known` is set. `m_from` is the start of the latest search.
    std::size_t m_end = 0; // first "?=" at or after m_from; m_length when none
};

std::size_t FindByte(const std::uint8_t *s, std::size_t from, std::size_t length, std::uint8_t byte)
{
    // Returns `length` when the byte is absent. Callers test `>= length` for "not found".
    for (std::size_t j = from; j < length; ++j) {
        if (s[j] == byte)
            return j;
    }
    return length;
}

bool StartsEncodedWord(const std::uint8_t *s, std::size_t i, std::size_t length)
{
    // Only the "=?" opener is checked here. EncodedWordEnd checks the rest of the frame.
    return i + 1 < length && s[i] == '=' && s[i + 1] == '?';
}

// End (one past "?=") of the encoded word starting at `i`: the charset's closing "?", the
// encoding's "?" and then "?=" must all be there; 0 when they are not.
std::size_t EncodedWordEnd(
    const std::uint8_t *s, std::size_t i, std::size_t length, WordEndFinder &closes)
{
    // The charset is everything up to the next "?". The byte after it is the encoding, and the
    // next "?" ends the encoding.
    const std::size_t charsetEnd = FindByte(s, i + 2, length, '?');
    if (charsetEnd >= length)
        return 0;
    const std::size_t encodingEnd = FindByte(s, charsetEnd + 1, length, '?');
    if (encodingEnd >= length)
        return 0;
    // The close is searched for only after the encoding's "?", so a "?=" inside the charset or
    // encoding never ends the word.
    const std::size_t close = closes.From(encodingEnd + 1);
    return close >= length ? 0 : close + 2;
}

// Tracks whether the output is in JIS mode, so an escape is written only when the mode actually
// changes. Each instance starts in ASCII mode.
class JisMode
{
public:
    explicit JisMode(InlineBuffer &out)
        : m_out(out)
    { }
    int ToJis()
    {
        if (m_jis)
            return 0;
        m_jis = true;
        return m_out.Append(kToJis, 3);
    }
    int ToAscii()
    {
        if (!m_jis)
            return 0;
        m_jis = false;
        return m_out.Append(kToAscii, 3);
    }

private:
    InlineBuffer &m_out;
    bool m_jis = false;
};

// The lead and trail are converted to row and cell, and JIS mode is switched on if needed before
// the two bytes are written.
int AppendJisPair(BytePair sjis, JisMode &mode, InlineBuffer &out)
{
    const BytePair jis = ShiftJisToJis(sjis.first, sjis.second);
    if (const int rc = mode.ToJis())
        return rc;
    const std::uint8_t bytes[2] = { jis.first, jis.second };
    return out.Append(bytes, 2);
}

} // namespace

BytePair ShiftJisToJis(std::uint8_t lead, std::uint8_t trail)
{
    // The lead gives half the row. Leads from 0xE0 use a second offset so that rows continue past
    // the 0x81..0x9F block. Example: lead 0x88 gives h = 0x18.
    const unsigned h = lead < 0xA0 ? lead - 0x70u : lead - 0xB0u;
    // Each lead covers two rows: trails below 0x9F give the odd row 2h-1, the rest the even row
    // 2h. For lead 0x88 with trail 0x40, row is 0x2F. With trail 0x9F, row is 0x30.
    const unsigned row = trail < 0x9F ? 2 * h - 1 : 2 * h;
    unsigned cell;
    // Subtracting 0x1F below 0x80 and 0x20 above closes the 0x7F gap: trail 0x7E gives cell 0x5F
    // and trail 0x80 gives cell 0x60. Trail 0x40 gives cell 0x21, and trail 0x9F (even row) gives
    // cell 0x21 too.
    if (trail < 0x80)
        cell = trail - 0x1Fu;
    else if (trail < 0x9F)
        cell = trail - 0x20u;
    else
        cell = trail - 0x7Eu;
    return { static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell) };
}

BytePair JisToShiftJis(std::uint8_t row, std::uint8_t cell)
{
    // Inverse of ShiftJisToJis. Example: row 0x30 gives lead 0x31 / 2 + 0x70 = 0x88. Row 0x5F is
    // the first to use 0xB0, giving lead 0x30 + 0xB0 = 0xE0.
    const unsigned lead = (row + 1u) / 2 + (row < 0x5F ? 0x70u : 0xB0u);
    unsigned trail;
    // Odd rows take the low trails, with the 0x7F gap skipped. Even rows start at 0x9F. Example:
    // row 0x2F with cell 0x21 gives trail 0x40, and row 0x30 with cell 0x21 gives trail 0x9F.
    if (row & 1)
        trail = cell + (cell < 0x60 ? 0x1Fu : 0x20u);
    else
        trail = cell + 0x7Eu;
    return { static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail) };
}

bool IsShiftJisLead(std::uint8_t byte)
{
    // Bytes 0xA0..0xDF are not leads, so half-width katakana are handled separately.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}

bool IsHalfWidthKatakana(std::uint8_t byte)
{
    return byte >= 0xA1 && byte <= 0xDF;
}

bool WidenKatakana(std::uint8_t byte, std::uint8_t next, BytePair &wide)
{
    // The pair is set to 0, 0 so the caller never reads a stale value.
    if (!IsHalfWidthKatakana(byte)) {
        wide = {};
        return false;
    }
    wide = { kKatakana[byte - 0xA1][0], kKatakana[byte - 0xA1][1] };
    // The voiced mark (next byte 0xDE) is folded only for 0xB3, 0xB6..0xC4 and this row. The
    // semi-voiced mark (0xDF) is folded for this row alone.
    const bool hRow = byte >= 0xCA && byte <= 0xCE; // ha .. ho
    if (next == 0xDE && (byte == 0xB3 || (byte >= 0xB6 && byte <= 0xC4) || hRow)) {
        // 0xB3's voiced form is a fixed pair and is not produced from the table by an offset.
        if (byte == 0xB3)
            wide = { 0x83, 0x94 };
        else if ((wide.second >= 0x4A && wide.second <= 0x67)
            || (wide.second >= 0x6E && wide.second <= 0x7A))
            wide.second += 1;
        return true;
    }
    // For this row the voiced form is the table trail plus 1 and the semi-voiced form plus 2. The
    // range checks keep other trails unchanged.
    if (next == 0xDF && hRow) {
        if (wide.second >= 0x6E && wide.second <= 0x7A)
            wide.second += 2;
        return true;
    }
    return false;
}

int ShiftJisToIso2022Jp(const char *text, std::size_t length, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    JisMode mode(out);
    // One JisMode spans the whole text, so consecutive double-byte characters share a single
    // escape into JIS mode.
    for (std::size_t i = 0; i < length;) {
        const std::uint8_t c = s[i];
        if (IsShiftJisLead(c)) {
            // A lead byte at the very end reads as one with a trail of 0: the text ends there.
            const std::uint8_t trail = i + 1 < length ? s[i + 1] : 0;
            // A trail byte of 0 also stops the conversion. Nothing from that position on is
            // written, apart from the closing switch back to ASCII.
            if (trail == 0)
                break;
            if (IsValidTrail(trail)) {
                if (const int rc = AppendJisPair({ c, trail }, mode, out))
                    return rc;
            } else if (const int rc = out.Append(s + i, 2)) {
                return rc;
            }
            i += 2;
        } else if (IsHalfWidthKatakana(c)) {
            BytePair wide;
            // At the end of the text the next byte is given as 0, which never counts as a mark.
            const bool absorbed = WidenKatakana(c, i + 1 < length ? s[i + 1] : 0, wide);
            if (const int rc = AppendJisPair(wide, mode, out))
                return rc;
            // A folded voiced or semi-voiced mark is consumed together with its base character.
            i += absorbed ? 2 : 1;
        } else {
            // Line breaks and every other single byte are written in ASCII mode.
            if (const int rc = mode.ToAscii())
                return rc;
            if (const int rc = out.AppendByte(c))
                return rc;
            ++i;
        }
    }
    return mode.ToAscii();
}

int ShiftJisToIso2022Jp(const char *text, InlineBuffer &out)
{
    return ShiftJisToIso2022Jp(text, Length(text), out);
}

int Iso2022JpToShiftJis(const char *text, std::size_t length, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    bool kanji = false;
    for (std::size_t i = 0; i < length;) {
        const std::uint8_t c = s[i];
        if (c == kEscape) {
            // ESC followed by "(" or "$" is taken as three bytes. Any other ESC sequence is taken
            // as two.
            const std::size_t size = i + 1 < length && (s[i + 1] == '(' || s[i + 1] == '$') ? 3 : 2;
            if (i + size > length) // an escape cut by the end stays as it is
                return out.Append(s + i, static_cast<long>(length - i));
            // Example: ESC $ B sets kanji mode and ESC ( B clears it. The third byte is not
            // checked.
            kanji = s[i + 1] == '$' || s[i + 1] == 'K';
            i += size;
        } else if (IsLineBreak(c)) {
            // A line break ends JIS mode even without an escape, so a missing ESC ( B never
            // carries over to the next line.
            kanji = false;
            if (const int rc = out.AppendByte(c))
                return rc;
            ++i;
        } else if (kanji && i + 1 < length) {
            const BytePair sjis = JisToShiftJis(c, s[i + 1]);
            const std::uint8_t bytes[2] = { sjis.first, sjis.second };
            if (const int rc = out.Append(bytes, 2))
                return rc;
            i += 2;
        } else {
            // ASCII, or the odd last byte of a JIS run, copied as it is.
            if (const int rc = out.AppendByte(c))
                return rc;
            ++i;
        }
    }
    return 0;
}

int Iso2022JpToShiftJis(const char *text, InlineBuffer &out)
{
    return Iso2022JpToShiftJis(text, Length(text), out);
}

int EncodeBase64(const void *bytes, std::size_t length, bool lineBreaks, InlineBuffer &out)
{
    const auto *s = static_cast<const std::uint8_t *>(bytes);
    for (std::size_t g = 0; g < length; g += 3) {
        // 48 input bytes make 64 output characters, so a CR LF goes before every group that starts
        // a new 64-character line and never at the end.
        if (lineBreaks && g > 0 && g % 48 == 0) {
            if (const int rc = out.Append("\r\n", 2))
                return rc;
        }
        const std::size_t left = length - g;
        // Bytes past the end count as 0. Example: a last group of one byte 0x4D gives bits
        // 0x4D0000, written as "TQ==".
        const std::uint32_t bits = (std::uint32_t(s[g]) << 16)
            | (left > 1 ? std::uint32_t(s[g + 1]) << 8 : 0) | (left > 2 ? s[g + 2] : 0);
        const char group[4] = {
            kBase64Alphabet[(bits >> 18) & 0x3F],
            kBase64Alphabet[(bits >> 12) & 0x3F],
            left > 1 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=',
            left > 2 ? kBase64Alphabet[bits & 0x3F] : '=',
        };
        if (const int rc = out.Append(group, 4))
            return rc;
    }
    return 0;
}

void DecodeBase64(InlineBuffer &buffer)
{
    std::uint8_t *d = buffer.Data();
    const std::size_t n = buffer.Length();
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int count = 0;
    // The first "=" ends decoding, so anything after padding is ignored.
    for (std::size_t i = 0; i < n && d[i] != '='; ++i) {
        const int value = kBase64Decode[d[i]];
        if (value < 0)
            continue;
        // Only the last 12 bits are kept, which is enough since at most 8 + 4 are pending. Example
        // for "TW": T = 19 and W = 22 give 19 << 6 | 22 = 1238 with count 12, so the byte 1238 >>
        // 4 = 77 is written and 4 bits stay pending.
        bits = ((bits << 6) | static_cast<std::uint32_t>(value)) & 0xFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Writing in place works because each output byte needs at least two input characters,
            // so `written` never passes `i`.
            d[written++] = static_cast<std::uint8_t>(bits >> count);
        }
    }
    // Only shrinks, so it cannot fail.
    buffer.Assign(nullptr, static_cast<long>(written));
}

int EncodeJisWord(const char *text, std::size_t length, bool lineBreaks, InlineBuffer &out)
{
    // The ISO-2022-JP form is built apart from `out`, because its full length has to be known
    // before it is Base64-encoded into the word.
    InlineBuffer jis;
    if (const int rc = ShiftJisToIso2022Jp(text, length, jis))
        return rc;
    if (const int rc = out.Append(kJisWordPrefix, kJisWordPrefixLength))
        return rc;
    if (const int rc = EncodeBase64(jis.Data(), jis.Length(), lineBreaks, out))
        return rc;
    return out.Append("?=", 2);
}

int EncodeJisWord(const char *text, bool lineBreaks, InlineBuffer &out)
{
    return EncodeJisWord(text, Length(text), lineBreaks, out);
}

int DecodeJisWordB(const char *word, std::size_t length, InlineBuffer &out)
{
    // Shorter than its own frame: nothing between "=?ISO-2022-JP?B?" and "?=".
    if (length < kJisWordPrefixLength + 2)
        return 0;
    InlineBuffer jis;
    // Drops the 16-byte prefix and the final "?=". The prefix is not compared; DecodeJisHeader
    // chooses the decoder by the letter at offset 14.
    if (const int rc
        = jis.Assign(word + kJisWordPrefixLength, long(length - kJisWordPrefixLength - 2)))
        return rc;
    DecodeBase64(jis);
    return Iso2022JpToShiftJis(jis.Text(), jis.Length(), out);
}

int DecodeJisWordQ(const char *word, std::size_t length, InlineBuffer &out)
{
    // Nineteen bytes leave at least one payload byte between the prefix and the "?=".
    if (length < kJisWordPrefixLength + 3)
        return 0;
    const std::uint8_t *s = Bytes(word);
    const std::size_t end = length - 2; // the closing "?="
    InlineBuffer jis;
    for (std::size_t i = kJisWordPrefixLength; i < end;) {
        int rc = 0;
        // "=XX" with two hex digits becomes one byte. Example: "=1B" gives 1 * 16 + 11 = 0x1B, the
        // escape that starts JIS mode.
        if (s[i] == '=' && i + 2 < end && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            rc = jis.AppendByte(
                static_cast<std::uint8_t>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 3;
        } else if (s[i] == '=' && i + 1 < end) {
            rc = jis.Append(s + i, 2);
            i += 2;
        } else {
            // A "=" cut by the end of the word stays as it is.
            rc = jis.AppendByte(s[i] == '_' ? ' ' : s[i]);
            ++i;
        }
        if (rc)
            return rc;
    }
    return Iso2022JpToShiftJis(jis.Text(), jis.Length(), out);
}

int DecodeJisHeader(const char *text, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    const std::size_t n = Length(text);
    // Building into `result` keeps `out` unchanged when an append fails, and lets `text` be
    // `out`'s own contents.
    InlineBuffer result;
    WordEndFinder closes(s, n);
    for (std::size_t i = 0; i < n;) {
        // Offset 14 is the encoding letter: 2 bytes for "=?" plus 12 for "ISO-2022-JP?". The check
        // `i + 14 < n` keeps that read inside the text.
        if (StartsEncodedWord(s, i, n) && StartsWithNoCase(s + i + 2, n - i - 2, "ISO-2022-JP?")
            && i + 14 < n) {
            // The closing "?=" is looked for after the "?" that ends the encoding letter: a Q
            // word's text starts with "=1B" (its escape), which would otherwise close it at once.
            const std::size_t close = closes.From(i + 16);
            if (close < n) {
                const char *word = text + i;
                const std::size_t wordLength = close + 2 - i;
                int rc = 0;
                // The letter is matched without regard to case, so "b" and "q" also work.
                switch (Upper(s[i + 14])) {
                case 'B':
                    rc = DecodeJisWordB(word, wordLength, result);
                    break;
                case 'Q':
                    rc = DecodeJisWordQ(word, wordLength, result);
                    break;
                default: // any other encoding is dropped
                    break;
                }
                if (rc)
                    return rc;
                // After a word, blanks are skipped only when another "=?" follows. If that "=?"
                // does not begin a full word, it is copied byte by byte.
                i = close + 2;
                // White space between two encoded words joins them.
                std::size_t next = i;
                while (next < n && IsWhite(s[next]))
                    ++next;
                if (StartsEncodedWord(s, next, n))
                    i = next;
                continue;
            }
        }
        if (const int rc = result.AppendByte(s[i]))
            return rc;
        ++i;
    }
    // Replaces `out` only after the whole text is decoded.
    return out.Assign(result.Data(), static_cast<long>(result.Length()));
}

int EncodeHeaderText(const char *text, std::size_t width, bool encode, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    const std::size_t n = Length(text);
    // Without encoding, or with no byte at 0x80 or above, the text is only folded.
    if (!encode || !HasHighBytes(s, n))
        return out.AssignFolded(text ? text : "", static_cast<long>(n), width);
    InlineBuffer result;
    bool quoted = false;
    std::size_t quoteStart = 0;
    for (std::size_t i = 0; i < n;) {
        int rc = 0;
        if (quoted) {
            if (s[i] == '"') {
                // `quoteStart` is the byte after the opening quote, so the section excludes both
                // quotes.
                const std::size_t sectionLength = i - quoteStart;
                if (HasHighBytes(s + quoteStart, sectionLength)) {
                    rc = EncodeJisWord(text + quoteStart, sectionLength, true, result);
                } else {
                    // A plain section is copied with its quotes, starting one byte before
                    // `quoteStart` and taking two more bytes.
                    rc = result.Append(s + quoteStart - 1, static_cast<long>(sectionLength + 2));
                }
                quoted = false;
            }
            ++i;
        } else if (IsShiftJisLead(s[i])) {
            const std::size_t start = i;
            // Pairs are consumed while each pair's first byte is a lead. A lead as the last byte
            // is taken alone. The whole run becomes a single encoded word.
            while (i < n && IsShiftJisLead(s[i]))
                i += i + 1 < n ? 2 : 1;
            rc = EncodeJisWord(text + start, i - start, true, result);
        } else if (s[i] == '"') {
            quoted = true;
            quoteStart = ++i;
        } else {
            rc = result.AppendByte(s[i++]);
        }
        if (rc)
            return rc;
    }
    // A quote left open at the end has the rest of the text written as an encoded word, whether or
    // not it holds high bytes.
    if (quoted) {
        if (const int rc = EncodeJisWord(text + quoteStart, n - quoteStart, true, result))
            return rc;
    }
    return out.AssignFolded(result.Text(), static_cast<long>(result.Length()), width);
}

int EncodeHeaderParameter(
    const char *name, const char *value, std::size_t valueLength, bool encode, InlineBuffer &out)
{
    const std::uint8_t *v = Bytes(value);
    bool lineBreak = false;
    // Stops at the first CR or LF, since one is enough to choose the encoded form.
    for (std::size_t i = 0; i < valueLength && !lineBreak; ++i)
        lineBreak = IsLineBreak(v[i]);
    // A line break may never reach the header raw: with encoding on it goes inside an encoded word
    // even when the value is otherwise plain ASCII.
    if (encode && (lineBreak || HasHighBytes(v, valueLength))) {
        if (const int rc = out.Append(kFoldBreak))
            return rc;
        if (const int rc = out.Append(name))
            return rc;
        if (const int rc = out.Append("=\"", 2))
            return rc;
        std::size_t start = 0;
        bool first = true;
        for (std::size_t i = 0; i < valueLength;) {
            // A lead and its trail are counted together, so a cut never splits a Shift-JIS pair.
            i += IsShiftJisLead(v[i]) && i + 1 < valueLength ? 2 : 1;
            // The first word gets up to 36 bytes, because it shares its line with the name. Later
            // words get 46. Example: a 100-byte value of pairs is cut at 36 and 82, and the last
            // 18 bytes go to the final word.
            if (i - start >= (first ? 36u : 46u) && i < valueLength) {
                if (!first) {
                    if (const int rc = out.Append(kFoldBreak))
                        return rc;
                }
                if (const int rc = EncodeJisWord(value + start, i - start, false, out))
                    return rc;
                start = i;
                first = false;
            }
        }
        // CR LF TAB goes between words only. The first word follows the opening quote directly.
        if (!first) {
            if (const int rc = out.Append(kFoldBreak))
                return rc;
        }
        // Only the last word is written with Base64 line breaks. The earlier pieces are short
        // enough that their Base64 fits on one line.
        if (const int rc = EncodeJisWord(value + start, valueLength - start, true, out))
            return rc;
        return out.AppendByte('"');
    }
    // Plain form: quotes and backslashes become quoted pairs and line breaks blanks, so the value
    // can neither end its quotes early nor start a header line of its own.
    if (const int rc = out.AppendByte(' '))
        return rc;
    if (const int rc = out.Append(name))
        return rc;
    if (const int rc = out.Append("=\"", 2))
        return rc;
    for (std::size_t i = 0; i < valueLength; ++i) {
        std::uint8_t c = v[i];
        if (c == '"' || c == '\\') {
            if (const int rc = out.AppendByte('\\'))
                return rc;
        } else if (IsLineBreak(c)) {
            c = ' ';
        }
        if (const int rc = out.AppendByte(c))
            return rc;
    }
    return out.AppendByte('"');
}

int FoldHeader(const char *text, std::size_t width, bool encode, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    const std::size_t n = Length(text);
    if (!encode || !HasHighBytes(s, n))
        return out.AssignFolded(text ? text : "", static_cast<long>(n), width);
    // Chunks are kept much shorter than `width`, leaving room for the Base64 and the frame.
    // Example: width 76 gives limit 26. Any width of 50 or less gives 10.
    const std::size_t limit = width > 50 ? width - 50 : 10;
    InlineBuffer result;
    InlineBuffer chunk;
    // Writes the chunk to `result`, as an encoded word if it holds any high byte and raw if not,
    // and empties it even when the write fails.
    const auto flush = [&]() -> int {
        int rc = 0;
        if (HasHighBytes(chunk.Data(), chunk.Length()))
            rc = EncodeJisWord(chunk.Text(), chunk.Length(), true, result);
        else
            rc = result.Append(chunk.Data(), static_cast<long>(chunk.Length()));
        chunk.Clear();
        return rc;
    };
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t c = IsLineBreak(s[i]) ? ' ' : s[i];
        const bool blank = c == ' ' || c == '\t';
        int rc = 0;
        // A Shift-JIS pair is added to the chunk whole. It starts a new line only once the chunk
        // is already past the limit, so a pair is never split across lines.
        if (IsShiftJisLead(c)) {
            const std::size_t size = i + 1 < n ? 2 : 1;
            if (chunk.Length() > limit) {
                if ((rc = flush()) == 0)
                    rc = result.Append(kFoldBreak);
            }
            if (rc == 0)
                rc = chunk.Append(s + i, static_cast<long>(size));
            i += size;
            if (rc)
                return rc;
            continue;
        }
        // Below the limit, a blank ends the chunk and is written raw between words. A comma ends
        // the chunk and stays inside it.
        if (chunk.Length() < limit) {
            if (blank) {
                if ((rc = flush()) == 0)
                    rc = result.AppendByte(c);
            } else if (c == ',') {
                if ((rc = chunk.AppendByte(c)) == 0)
                    rc = flush();
            } else {
                rc = chunk.AppendByte(c);
            }
        } else {
            // A comma here ends the flushed chunk's line rather than starting the next one, so a
            // list keeps its separators at the ends of lines, and it is written once. Any other
            // byte starts the next chunk, so a high byte there is encoded with what follows
            // instead of reaching the header raw.
            rc = flush();
            if (rc == 0 && c == ',')
                rc = result.AppendByte(c);
            if (rc == 0)
                rc = result.Append(kFoldBreak);
            if (rc == 0 && !blank && c != ',')
                rc = chunk.AppendByte(c);
        }
        if (rc)
            return rc;
        ++i;
    }
    // Flushes the last chunk, which may hold high bytes.
    if (const int rc = flush())
        return rc;
    return out.Assign(result.Data(), static_cast<long>(result.Length()));
}

int DecodeEncodedWords(const char *text, InlineBuffer &target, DecodedOutput how)
{
    const std::uint8_t *s = Bytes(text);
    const std::size_t n = Length(text);
    InlineBuffer result;
    WordEndFinder closes(s, n);
    for (std::size_t i = 0; i < n;) {
        if (StartsEncodedWord(s, i, n)) {
            // A zero result means the frame is incomplete. The "=" is then copied and the scan
            // moves on by one byte.
            if (const std::size_t end = EncodedWordEnd(s, i, n, closes)) {
                if (const int rc = DecodeEncodedWord(text + i, end - i, result))
                    return rc;
                i = end;
                // White space is held back and dropped when another encoded word follows.
                std::size_t next = i;
                while (next < n && IsWhite(s[next]))
                    ++next;
                // Blanks are dropped only when a complete word follows. Before a lone "=?" they
                // are kept.
                if (StartsEncodedWord(s, next, n) && EncodedWordEnd(s, next, n, closes))
                    i = next;
                continue;
            }
        }
        if (const int rc = result.AppendByte(s[i]))
            return rc;
        ++i;
    }
    // Append keeps what `target` already holds. Replace discards it, and does so only after the
    // whole text is decoded.
    if (how == DecodedOutput::Append)
        return target.Append(result.Data(), static_cast<long>(result.Length()));
    return target.Assign(result.Data(), static_cast<long>(result.Length()));
}

int DecodeEncodedWord(const char *word, std::size_t length, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(word);
    // The frame must be "=?" ... "?=" and longer than 2 bytes. Anything else is appended
    // unchanged.
    if (length > 2 && s[0] == '=' && s[1] == '?' && s[length - 2] == '?' && s[length - 1] == '=') {
        const std::size_t end = length - 2;
        const std::size_t charsetEnd = FindByte(s, 2, end, '?');
        // The encoding must be a single letter closed by "?". Example: "=?UTF-8?Q?a_b?=" has
        // length 15, charsetEnd 7 and payload 10, so "a_b" goes to DecodeQ and gives "a b".
        if (charsetEnd + 3 <= end && s[charsetEnd + 2] == '?') {
            const std::size_t payload = charsetEnd + 3;
            // Only B and Q are decoded, without regard to case. Any other letter falls through and
            // the word is copied unchanged.
            switch (Upper(s[charsetEnd + 1])) {
            case 'B': {
                InlineBuffer bytes;
                if (const int rc = bytes.Assign(s + payload, static_cast<long>(end - payload)))
                    return rc;
                DecodeBase64(bytes);
                return out.Append(bytes.Data(), static_cast<long>(bytes.Length()));
            }
            case 'Q':
                return DecodeQ(word + payload, end - payload, out);
            default:
                break;
            }
        }
    }
    return out.Append(word, static_cast<long>(length));
}

int DecodeEncodedWord(const char *word, InlineBuffer &out)
{
    return DecodeEncodedWord(word, Length(word), out);
}

int DecodeQ(const char *text, std::size_t length, InlineBuffer &out)
{
    const std::uint8_t *s = Bytes(text);
    for (std::size_t i = 0; i < length;) {
        int rc = 0;
        if (s[i] == '=') {
            // Example: "=3D" gives 3 * 16 + 13 = 61. Hex digits are accepted in either case.
            if (i + 2 < length && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
                rc = out.AppendByte(
                    static_cast<std::uint8_t>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
                i += 3;
            } else if (i + 1 < length) {
                rc = out.Append(s + i, 2);
                i += 2;
            } else {
                ++i; // a final "=" is dropped
            }
        } else {
            // Every other byte is copied, with "_" turned into a space.
            rc = out.AppendByte(s[i] == '_' ? ' ' : s[i]);
            ++i;
        }
        if (rc)
            return rc;
    }
    return 0;
}

bool HasHighBytes(const char *text)
{
    return HasHighBytes(text, Length(text));
}

bool HasHighBytes(const void *bytes, std::size_t length)
{
    const auto *s = static_cast<const std::uint8_t *>(bytes);
    // True at the first byte with the high bit set. An empty range gives false.
    for (std::size_t i = 0; i < length; ++i) {
        if (s[i] >= 0x80)
            return true;
    }
    return false;
}

} // namespace snmp
