#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

// "日本語" in CP932 and UTF-8, written as bytes so no editor re-encodes them.
constexpr char kNihongoCp932[] = "\x93\xfa\x96\x7b\x8c\xea";
constexpr char kNihongoUtf8[] = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";

TEST(TextEncoding, RoundTripsJapaneseAndAscii) {
  EXPECT_EQ(platform::Cp932ToUtf8(kNihongoCp932), kNihongoUtf8);
  EXPECT_EQ(platform::Utf8ToCp932(kNihongoUtf8), kNihongoCp932);
  EXPECT_EQ(platform::Cp932ToUtf8("abc\\~"), "abc\\~");
  EXPECT_EQ(platform::Cp932ToUtf8(""), "");
}

TEST(TextEncoding, HalfWidthKatakanaIsOneByte) {
  // 0xB1 is half-width katakana "a" in CP932.
  EXPECT_EQ(platform::Cp932ToUtf8("\xb1"), "\xef\xbd\xb1");
}

TEST(TextEncoding, BadInputIsReplacedNotDropped) {
  EXPECT_EQ(platform::Cp932ToUtf8("a\x93"), "a\xef\xbf\xbd");   // lead byte without its trail
  EXPECT_EQ(platform::Utf8ToCp932("a\xf0\x9f\x98\x80" "b"), "a?b");  // no CP932 form
}

TEST(TextEncoding, PrefixNeverSplitsADoubleByteCharacter) {
  struct Case {
    const char* text;
    std::size_t max;
    std::size_t expected;
  };
  const Case cases[] = {
      {kNihongoCp932, 6, 6}, {kNihongoCp932, 5, 4}, {kNihongoCp932, 1, 0},
      {"a\x93\xfa", 2, 1},   {"abc", 2, 2},         {"ab", 10, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Cp932PrefixLength(c.text, c.max), c.expected) << c.text << " max " << c.max;
  }
  char buffer[4];
  platform::CopyCp932Bounded(buffer, sizeof buffer, kNihongoCp932);
  EXPECT_STREQ(buffer, "\x93\xfa");
}

}  // namespace
