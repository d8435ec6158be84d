/*
 * Builds small cursor files in memory, byte by byte, and checks what the parser makes of them. A
 * good file is a directory with one entry followed by an image, either a bitmap with its
 * transparency mask or a PNG. Parsed pixels are compared as 0xAARRGGBB values, top row first.
 * Damaged copies of a good file must be refused, and the last test goes through a real file to a
 * cursor handle.
 */
#include "platform/cursor.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>

namespace {

using platform::CursorImage;
using platform::ParseCursorFile;

// Low byte first, whatever the byte order of the host; bits above the low 16 are dropped.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A cursor file with one image; hotspot (hx, hy).
std::string CursorFile(const std::string& image, int width, int height, int hx, int hy) {
  std::string f;
  Put16(f, 0);
  Put16(f, 2);
  Put16(f, 1);
  f += static_cast<char>(width);
  f += static_cast<char>(height);
  f += '\0';
  f += '\0';
  Put16(f, hx);
  Put16(f, hy);
  Put32(f, static_cast<uint32_t>(image.size()));
  // The image starts right after the 6-byte header and the single 16-byte entry: 6 + 16 = 22.
  Put32(f, 22);
  return f + image;
}

std::string DibHeader(int width, int height, int bits, int colors) {
  std::string h;
  Put32(h, 40);
  Put32(h, width);
  // The stored height covers the colour rows and the equally tall mask after them, so a 2-row
  // image states 4.
  Put32(h, height * 2);
  Put16(h, 1);
  Put16(h, bits);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, colors);
  Put32(h, 0);
  return h;
}

TEST(CursorFile, OneBitImageUsesItsMaskForTransparency) {
  // 2x2: top row white | black-transparent, bottom row black | white. Rows stored bottom-up.
  std::string image = DibHeader(2, 2, 1, 2);
  Put32(image, 0x00000000);  // palette 0 black
  Put32(image, 0x00FFFFFF);  // palette 1 white
  // Each row is one byte of bits, most significant first, padded to 4 bytes.
  image += std::string("\x40\0\0\0", 4);  // bottom row: 0 1 -> black, white
  // The explicit length keeps the zero padding; without it the string would end at the first zero
  // byte.
  image += std::string("\x80\0\0\0", 4);  // top row: 1 0 -> white, black
  image += std::string("\0\0\0\0", 4);    // AND bottom: both shown
  image += std::string("\x40\0\0\0", 4);  // AND top: second pixel transparent
  auto cursor = ParseCursorFile(CursorFile(image, 2, 2, 1, 0));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->width, 2);
  EXPECT_EQ(cursor->height, 2);
  EXPECT_EQ(cursor->hotX, 1);
  EXPECT_EQ(cursor->hotY, 0);
  EXPECT_EQ(cursor->pixels, (std::vector<uint32_t>{0xFFFFFFFF, 0x00000000, 0xFF000000, 0xFFFFFFFF}));
}

TEST(CursorFile, PalettedAndTrueColourImages) {
  struct Case {
    int bits;
    std::string row;  // one pixel, padded to 4 bytes
    uint32_t expected;
  } cases[] = {
      {4, std::string("\x10\0\0\0", 4), 0xFF00FF00},       // index 1 in the high nibble
      {8, std::string("\x01\0\0\0", 4), 0xFF00FF00},       // index 1
      {24, std::string("\x30\x20\x10\0", 4), 0xFF102030},  // B, G, R
  };
  for (const Case& c : cases) {
    // Up to 8 bits the header announces two palette entries, the second one green; a 24-bit pixel
    // carries its own colour.
    std::string image = DibHeader(1, 1, c.bits, c.bits <= 8 ? 2 : 0);
    if (c.bits <= 8) {
      Put32(image, 0x00000000);
      Put32(image, 0x0000FF00);
    }
    image += c.row;
    image += std::string(4, '\0');  // AND mask: shown
    auto cursor = ParseCursorFile(CursorFile(image, 1, 1, 0, 0));
    ASSERT_TRUE(cursor) << c.bits;
    EXPECT_EQ(cursor->pixels, std::vector<uint32_t>{c.expected}) << c.bits;
  }
}

TEST(CursorFile, ThirtyTwoBitImageKeepsItsAlpha) {
  std::string image = DibHeader(1, 1, 32, 0);
  // The alpha of 0x80 must come through unchanged, without scaling the colour.
  Put32(image, 0x80102030);
  Put32(image, 0);
  auto cursor = ParseCursorFile(CursorFile(image, 1, 1, 0, 0));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->pixels, std::vector<uint32_t>{0x80102030});
}

TEST(CursorFile, PngImage) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = 2;
  info.height = 1;
  info.format = PNG_FORMAT_BGRA;
  uint32_t pixels[2] = {0xFF0000FF, 0x7F00FF00};
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second one writes the data and sets
  // size to the bytes used.
  ASSERT_TRUE(png_image_write_to_memory(&info, nullptr, &size, 0, pixels, 0, nullptr));
  std::string png(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&info, png.data(), &size, 0, pixels, 0, nullptr));
  png.resize(size);
  auto cursor = ParseCursorFile(CursorFile(png, 2, 1, 1, 0));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->pixels, (std::vector<uint32_t>{0xFF0000FF, 0x7F00FF00}));
}

TEST(CursorFile, BrokenFilesAreRefused) {
  std::string good = CursorFile(DibHeader(1, 1, 32, 0) + std::string(8, '\0'), 1, 1, 0, 0);
  std::string icon = good;
  icon[2] = 1;  // an icon, not a cursor
  // Drops the pixel and its mask row, 4 bytes each, while the entry still claims them.
  std::string shortImage = good.substr(0, good.size() - 8);
  std::string offsetPast = good;
  // Low byte of the image offset, which now points to 127 in a 70-byte file.
  offsetPast[18] = '\x7F';
  std::string badBits = good;
  // The bit count sits 14 bytes into the bitmap header; 16 is a depth the parser must refuse.
  badBits[22 + 14] = 16;
  for (const std::string& bytes : {std::string(), icon, shortImage, offsetPast, badBits})
    EXPECT_FALSE(ParseCursorFile(bytes));
}

TEST(CursorFile, AMissingFileGivesNoCursor) {
  EXPECT_EQ(platform::LoadCursorFromFile("no-such-cursor.cur"), nullptr);
  std::string path = ::testing::TempDir() + "cursor0.cur";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path, std::ios::binary)
      << CursorFile(DibHeader(1, 1, 32, 0) + std::string(8, '\0'), 1, 1, 0, 0);
  platform::CursorHandle cursor = platform::LoadCursorFromFile(path);
  ASSERT_NE(cursor, nullptr);
  EXPECT_NE(platform::GetCursorImage(cursor), nullptr);
  EXPECT_TRUE(platform::DestroyCursor(cursor));
}

}  // namespace
