#pragma once
// Script-facing text is CP932 (Shift-JIS) bytes everywhere in the runtime; it is converted to UTF-8
// only where it leaves for the screen's UI, the debug output or a file name. This is the one
// converter, so every place that crosses that border agrees on the mapping.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// CP932 bytes to UTF-8. A byte sequence that has no mapping becomes U+FFFD and the conversion goes on.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932 bytes. A character that CP932 cannot hold becomes '?'.
std::string Utf8ToCp932(std::string_view utf8);

// True for a byte that opens a CP932 double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The longest prefix of `text` of at most `maxBytes` bytes that does not end in the middle of a
// double-byte character.
std::size_t Cp932PrefixLength(std::string_view text, std::size_t maxBytes);

// Copies `text` into a fixed buffer of `capacity` bytes (capacity >= 1), NUL-terminated, cut on a
// character boundary when it does not fit.
void CopyCp932Bounded(char* buffer, std::size_t capacity, std::string_view text);

}  // namespace platform
