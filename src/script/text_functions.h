#pragma once
// The text helpers behind the built-in functions: number reading, comma fields, number formatting,
// the half-width to full-width conversion and the byte range of SUBSTR. Pure functions on CP932 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The C atoi of `text`: leading blanks, an optional sign, digits up to the first other byte; 0 when
// there are none. Values outside 32 bits wrap, as the compiler's number literals do.
int32_t ScriptAtoi(std::string_view text);

// Field k of a comma-separated text (k from 0; nothing trimmed; an empty field is a field).
std::optional<std::string> GetFieldString(std::string_view text, int32_t k);
// ScriptAtoi of field k, 0 when there is no field k.
int32_t GetFieldNumber(std::string_view text, int32_t k);

// ITOA and ITOAZ: "%d" for width 0, else "%*d" (ITOA) or "%0*d" (ITOAZ). Widths beyond
// kMaxItoaWidth either way pad to kMaxItoaWidth characters.
constexpr int32_t kMaxItoaWidth = 1024;
std::string FormatItoa(int32_t value, int32_t width, bool zeroPad);

// Every single-byte character replaced by its full-width double-byte form of code page 932.
std::string HanToZen(std::string_view text);

// The range SUBSTR takes: a negative start counts from the end, a negative length takes the bytes
// before start. Computed in 64 bits, so no start and length overflow.
struct SubstrRange {
  int64_t start = 0;
  int64_t length = 0;
  bool inside = false;  // start >= 0 and start + length <= the text's length
};
SubstrRange ComputeSubstrRange(int64_t textLength, int32_t start, int32_t length);
