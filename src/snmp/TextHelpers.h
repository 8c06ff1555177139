#pragma once

#include "snmp/InlineBuffer.h"

#include <cstddef>
#include <cstdint>

// Number and text routines of the engine. They work on C texts and ASCII only: the engine's texts
// are protocol texts (OIDs, numbers, setting names), never user language.
namespace snmp {

// An optional "+" or "-", then decimal digits up to the first non-digit; 0 when no digit follows.
long long ParseDecimal(const char *text);
int ParseDecimal32(const char *text);
// An optional sign, then the digits 0-9 and A-F (upper case only) up to the first other character.
long long ParseHex(const char *text);
// Base 10 needs a decimal digit first, base 16 a digit or a letter A-F/a-f first; otherwise the
// result is -1 and *ok is false.
long long ParseNumberInBase(const char *text, int base, bool *ok);
// Decimal floating-point text such as "-12.5e3"; stops at the first character that cannot belong.
double ParseFloat(const char *text);
// Setting flags: on for "True", "yes" or "1" (ASCII case ignored), off for anything else.
bool ParseFlag(const char *text);
// Replaces `out` with the decimal text of `value`.
int FormatDecimal(long long value, InlineBuffer &out);
int FormatUnsignedDecimal(unsigned long long value, InlineBuffer &out);

bool IsDecimalDigit(char c);
bool IsHexDigit(char c);
bool IsBlank(char c); // space, tab, CR, LF

// ASCII letters folded; other bytes compared as they are.
int CompareNoCase(const char *a, const char *b);
int CompareNoCase(const char *a, const char *b, std::size_t n);
bool EqualsNoCase(const char *a, const char *b);
const char *FindNoCase(const char *haystack, const char *needle);

// Cuts `text` at the first `separator`: the separator becomes a zero byte and the rest is
// returned (nullptr when the separator does not occur).
char *CutAt(char *text, char separator);
// The token at *cursor up to any of `delimiters`: the delimiter found is returned in *found (0 at
// the end), replaced by a zero byte, and *cursor moves past it. Returns nullptr once exhausted.
char *NextToken(char **cursor, const char *delimiters, char *found);
// "Name: value" header lines: splits at the first colon, skipping blanks after it.
bool SplitHeaderLine(char *line, char **name, char **value);

// Decimal text of `value` padded on the left with `fill` to at least `width` characters. `out`
// must hold at least 21 bytes and `width` + 1.
std::size_t FormatUnsigned(
    std::uint64_t value, std::size_t width, char fill, char *out, std::size_t outSize);

// Doubles a dot at the start of every line; returns the bytes written (without the terminating
// zero) and the number of lines stuffed. `out` must hold twice the input plus one byte.
std::size_t DotStuff(const char *text, std::size_t length, char *out, int *stuffedLines);

} // namespace snmp
