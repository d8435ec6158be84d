/*
 * Reads numbers and comma fields out of script text, pads numbers, widens half-width characters
 * and works out substring ranges. The functions keep no state between calls; the numeric field
 * reader is built from the field splitter and the number reader, so a missing field and a field
 * without digits both read as 0. The width conversion walks its input by CP932 character, while
 * the field and substring code counts plain bytes.
 */
#include "script/text_functions.h"

#include <algorithm>
#include <cstdio>

#include "platform/text_encoding.h"

int32_t ScriptAtoi(std::string_view text) {
  std::size_t i = 0;
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" reads as 1.
  uint32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  // Negating while still unsigned also covers the lowest value: "-2147483648" accumulates
  // 2147483648, which is its own negation modulo 2^32 and converts to INT32_MIN.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::optional<std::string> GetFieldString(std::string_view text, int32_t k) {
  if (k < 0) return std::nullopt;
  std::size_t begin = 0;
  // Each pass skips one comma. For "a,,c", k = 1 sets begin to 2, where the next comma also
  // stands, so the field is empty; k = 3 runs out of commas and yields no field.
  for (int32_t field = 0; field < k; ++field) {
    std::size_t comma = text.find(',', begin);
    if (comma == std::string_view::npos) return std::nullopt;
    begin = comma + 1;
  }
  std::size_t end = text.find(',', begin);
  if (end == std::string_view::npos) end = text.size();
  // After a trailing comma begin equals text.size(), which substr still accepts, so the last field
  // is empty.
  return std::string(text.substr(begin, end - begin));
}

int32_t GetFieldNumber(std::string_view text, int32_t k) {
  std::optional<std::string> field = GetFieldString(text, k);
  return field ? ScriptAtoi(*field) : 0;
}

std::string FormatItoa(int32_t value, int32_t width, bool zeroPad) {
  if (width == 0) return std::to_string(value);
  // A width is a padding request, not a size to allocate: ITOA(n, 2147483647) would ask for 2 GB,
  // and widths near the ends of the range make the C formatter fail outright.
  width = std::clamp(width, -kMaxItoaWidth, kMaxItoaWidth);
  // A negative width passed through the asterisk means left alignment, which also overrides zero
  // padding: value 5 with width -3 gives "5" and two blanks either way.
  const char* format = zeroPad ? "%0*d" : "%*d";
  int needed = std::snprintf(nullptr, 0, format, static_cast<int>(width), static_cast<int>(value));
  if (needed < 0) return std::to_string(value);
  // The measured length leaves out the terminating null that the second snprintf writes, so one
  // extra byte is reserved and then cut off.
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, static_cast<int>(width), static_cast<int>(value));
  text.resize(static_cast<std::size_t>(needed));
  return text;
}

namespace {

// Code page 932 full-width forms of 0x20-0x7E, in byte order.
constexpr uint16_t kFullWidthAscii[0x7F - 0x20] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B,
    0x8143, 0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262,
    0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D,
    0x818F, 0x816E, 0x814F, 0x8151, 0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,
};

// Full-width forms of the half-width katakana and punctuation 0xA1-0xDF, in byte order.
constexpr uint16_t kFullWidthKana[0xE0 - 0xA1] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385,
    0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352,
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384,
    0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

}  // namespace

std::string HanToZen(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // Double-byte characters are copied as a pair, so that a trail byte in the ASCII or katakana
    // range is not widened by itself.
    if (platform::IsCp932LeadByte(byte)) {
      // A lone lead byte at the very end ends the conversion.
      if (i + 1 >= text.size()) break;
      out += text[i];
      out += text[++i];
      continue;
    }
    uint16_t wide = 0;
    if (byte >= 0x20 && byte <= 0x7E)
      wide = kFullWidthAscii[byte - 0x20];
    else if (byte >= 0xA1 && byte <= 0xDF)
      wide = kFullWidthKana[byte - 0xA1];
    // Zero marks a byte with no entry in either table, such as a line feed, which is copied as it
    // is. "A" (0x41) takes entry 0x21 and becomes the bytes 0x82 0x60.
    if (wide) {
      out += static_cast<char>(wide >> 8);
      out += static_cast<char>(wide & 0xFF);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

SubstrRange ComputeSubstrRange(int64_t textLength, int32_t start, int32_t length) {
  SubstrRange range;
  range.start = start;
  range.length = length;
  // The order matters, because a negative length is applied to the start already counted from the
  // end. With 10 bytes, start -3 and length -2, start becomes 7, then 5, and the length 2.
  if (range.start < 0) range.start += textLength;
  if (range.length < 0) {
    range.start += range.length;
    range.length = -range.length;
  }
  range.inside = range.start >= 0 && range.start + range.length <= textLength;
  return range;
}
