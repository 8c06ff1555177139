/*
 * Holds the engine's locale-free number parsing and formatting, ASCII case-insensitive comparison
 * and in-place tokenising of writable C texts. The parsers read up to the first character that
 * does not fit and never report overflow: they wrap in unsigned arithmetic instead. The tokenisers
 * write zero bytes into the caller's text and return pointers into it, so their results live only
 * as long as that text.
 */
#include "snmp/TextHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace snmp {

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Accumulates in unsigned arithmetic so that an over-long number wraps instead of overflowing
// a signed value.
long long Accumulate(const char *p, int base, bool upperHexOnly, bool *anyDigit)
{
    // A sign is accepted only at the very start; text such as " 5" gives 0 because a blank is not
    // a digit.
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned long long value = 0;
    bool any = false;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else if (base == 16 && !upperHexOnly && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else
            break;
        value = value * unsigned(base) + unsigned(digit);
        any = true;
    }
    if (anyDigit)
        *anyDigit = any;
    // A negative value is negated in unsigned arithmetic. For "-12", value is 12, 0 - 12 wraps to
    // 2^64 - 12, and the cast gives -12.
    return static_cast<long long>(negative ? 0 - value : value);
}

} // namespace

long long ParseDecimal(const char *text)
{
    return text ? Accumulate(text, 10, true, nullptr) : 0;
}

int ParseDecimal32(const char *text)
{
    // Only the low 32 bits are kept: "4294967297" gives 1.
    return static_cast<int>(static_cast<unsigned>(ParseDecimal(text)));
}

long long ParseHex(const char *text)
{
    // Upper-case only: "1f" gives 1 because parsing stops at the 'f'.
    return text ? Accumulate(text, 16, true, nullptr) : 0;
}

long long ParseNumberInBase(const char *text, int base, bool *ok)
{
    // No sign is allowed here, and any base other than 10 or 16 gives -1.
    const bool startsWell
        = text && ((base == 10 && IsDecimalDigit(*text)) || (base == 16 && IsHexDigit(*text)));
    if (ok)
        *ok = startsWell;
    if (!startsWell)
        return -1;
    return Accumulate(text, base, false, nullptr);
}

double ParseFloat(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    double sign = 1;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    double value = 0;
    while (IsDecimalDigit(*p))
        value = value * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (IsDecimalDigit(*p)) {
            value += (*p++ - '0') * scale;
            scale /= 10;
        }
    }
    // An 'e' counts as an exponent only when a digit follows it, or a sign and then a digit; "3e"
    // gives 3 and leaves the 'e' unread.
    if ((*p == 'e' || *p == 'E')
        && (IsDecimalDigit(p[1]) || ((p[1] == '-' || p[1] == '+') && IsDecimalDigit(p[2])))) {
        ++p;
        const long long exponent = ParseDecimal(p);
        // Clamping keeps the exponent inside int range. Past about 308 the result is infinity, or
        // 0 for very negative exponents, as pow gives. "-12.5e3" gives 12.5 × 1000 with a negative
        // sign, which is -12500.
        const int clamped = exponent > 400 ? 400 : exponent < -400 ? -400 : int(exponent);
        value *= std::pow(10.0, clamped);
    }
    return sign * value;
}

bool ParseFlag(const char *text)
{
    return EqualsNoCase(text, "True") || EqualsNoCase(text, "yes") || EqualsNoCase(text, "1");
}

int FormatDecimal(long long value, InlineBuffer &out)
{
    // 24 bytes hold the 20 digits of the longest 64-bit value, a sign and the terminator.
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%lld", value);
    return out.Assign(text, n);
}

int FormatUnsignedDecimal(unsigned long long value, InlineBuffer &out)
{
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%llu", value);
    return out.Assign(text, n);
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int CompareNoCase(const char *a, const char *b)
{
    // The limit size_t(-1) makes the comparison run until the texts differ or both end.
    return CompareNoCase(a, b, std::size_t(-1));
}

int CompareNoCase(const char *a, const char *b, std::size_t n)
{
    a = a ? a : "";
    b = b ? b : "";
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = static_cast<unsigned char>(FoldAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(FoldAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both characters are equal here, so a zero means both texts ended together. When one text
        // is shorter, its terminator differs from the other text's character, so the shorter text
        // sorts first.
        if (ca == 0)
            return 0;
    }
    return 0;
}

bool EqualsNoCase(const char *a, const char *b)
{
    return CompareNoCase(a, b) == 0;
}

const char *FindNoCase(const char *haystack, const char *needle)
{
    if (!haystack || !needle)
        return nullptr;
    const std::size_t n = std::strlen(needle);
    // The terminator position is tested too, so an empty needle matches at the start of the
    // haystack. A mismatch at the haystack's terminator stops each comparison before it reads past
    // the end.
    for (const char *p = haystack;; ++p) {
        if (CompareNoCase(p, needle, n) == 0)
            return p;
        if (*p == 0)
            return nullptr;
    }
}

char *CutAt(char *text, char separator)
{
    if (!text)
        return nullptr;
    char *at = std::strchr(text, separator);
    // With separator 0, strchr finds the terminator; nullptr is returned and nothing is written.
    if (!at || separator == 0)
        return nullptr;
    *at = 0;
    return at + 1;
}

char *NextToken(char **cursor, const char *delimiters, char *found)
{
    if (found)
        *found = 0;
    if (!cursor || !*cursor)
        return nullptr;
    char *start = *cursor;
    char *end = start + std::strcspn(start, delimiters ? delimiters : "");
    // For "a,b" with ",": the first call returns "a" with *found ',', the second returns "b" with
    // *found 0 and sets *cursor to nullptr, and the third returns nullptr.
    if (*end) {
        if (found)
            *found = *end;
        *end = 0;
        *cursor = end + 1;
    } else {
        *cursor = nullptr;
    }
    return start;
}

bool SplitHeaderLine(char *line, char **name, char **value)
{
    char *rest = CutAt(line, ':');
    if (!rest)
        return false;
    // Only the value loses its leading blanks; the name keeps any blanks that come before the
    // colon.
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    *name = line;
    *value = rest;
    return true;
}

std::size_t FormatUnsigned(
    std::uint64_t value, std::size_t width, char fill, char *out, std::size_t outSize)
{
    char digits[21];
    std::size_t n = 0;
    // Digits are collected least significant first; a 64-bit value has at most 20 of them.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    std::size_t total = n > width ? n : width;
    if (outSize == 0)
        return 0;
    // When out is too small, the text is cut to outSize - 1 characters, keeping the leading
    // digits. For 12345 with width 0 and outSize 4, the result is "123".
    if (total >= outSize)
        total = outSize - 1;
    std::size_t pos = 0;
    // Fill characters take the places that the digits do not: 42 with width 5 and fill '0' gives
    // "00042".
    for (; pos + n < total; ++pos)
        out[pos] = fill;
    for (std::size_t i = 0; pos < total; ++pos, ++i)
        out[pos] = digits[n - 1 - i];
    out[total] = 0;
    return total;
}

std::size_t DotStuff(const char *text, std::size_t length, char *out, int *stuffedLines)
{
    std::size_t pos = 0;
    int stuffed = 0;
    bool lineStart = true;
    for (std::size_t i = 0; i < length; ++i) {
        // A line starts at the first byte and after each '\n'. ".a\n.b" becomes "..a\n..b" with 2
        // lines stuffed.
        if (lineStart && text[i] == '.') {
            out[pos++] = '.';
            ++stuffed;
        }
        out[pos++] = text[i];
        lineStart = text[i] == '\n';
    }
    out[pos] = 0;
    if (stuffedLines)
        *stuffedLines = stuffed;
    return pos;
}

} // namespace snmp
