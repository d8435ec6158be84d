// Image decoders: PNG colour types and depths, JPEG geometry and colours, TIFF layouts and
// compressions, and the BMP helpers. Pictures are written by the libraries' own writers.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>

#include "gfx/dib_surface.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "resource/image_decode.h"
#include "support/image_writer.h"

using testsupport::PngSpec;
using testsupport::TiffSpec;

namespace {

// Encodes small pictures in memory, decodes them, and compares header fields, colour table entries
// and chosen pixels with values worked out by hand. Png and Tiff join the two steps for their
// formats; HeaderOf, TableEntry and PixelAt then read the block, which is a 40-byte header, an
// optional colour table, and rows stored bottom up with padding to four bytes. Pixels come out
// blue first, so expected strings reverse the RGB order of the samples. BoxCounter observes the
// PNG error box by standing in as the message box handler while it lives.
BitmapInfoHeader HeaderOf(const DibBlock& block) {
  BitmapInfoHeader header;
  std::memcpy(&header, block.get(), sizeof header);
  return header;
}

// The table starts right after the 40-byte header, four bytes an entry. Read as a little-endian
// number, an entry is 0x00RRGGBB. The caller must ask only for entries the depth has, since
// nothing here checks i.
uint32_t TableEntry(const DibBlock& block, uint32_t i) {
  uint32_t entry;
  std::memcpy(&entry, block.get() + 40 + 4 * i, 4);
  return entry;
}

// The bytes of pixel x of picture row y (0 = top), whatever the depth (the byte holding it below 8).
const uint8_t* PixelAt(const DibBlock& block, uint32_t x, uint32_t y) {
  BitmapInfoHeader h = HeaderOf(block);
  uint32_t stride = DibStride(static_cast<uint32_t>(h.biWidth), h.biBitCount);
  // Rows are stored bottom up, so picture row 0 is the last in memory. For height 2, y = 0 gives
  // stored row 1 and y = 1 gives stored row 0.
  const uint8_t* row = DibGetBits(block.get()) + (h.biHeight - 1 - y) * stride;
  // The multiplication comes first, so depths below 8 round down to the holding byte: x = 3 at 4
  // bits is 12 / 8 = byte 1.
  return row + x * h.biBitCount / 8;
}

// Byte strings that may hold zero bytes.
std::string operator""_b(const char* text, size_t length) {
  return std::string(text, length);
}

std::string Bytes(const uint8_t* p, size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

DibBlock Png(const PngSpec& spec) {
  std::string png = testsupport::EncodePng(spec);
  return PngToDib(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()));
}

// Counts message boxes and answers OK.
struct BoxCounter {
  // The handler captures this, so the counter must stay where it was built and outlive each box it
  // is to count. The text and title arrive as views and are copied into strings, because the tests
  // read them after the call has returned.
  BoxCounter() {
    previous = platform::SetMessageBoxHandler(
        [this](platform::Window*, std::string_view text, std::string_view title, uint32_t flags) {
          ++count;
          lastText = text;
          lastTitle = title;
          lastFlags = flags;
          return platform::kIdOk;
        });
  }
  // Puts back the handler found at construction, so later tests do not call into a dead object.
  ~BoxCounter() { platform::SetMessageBoxHandler(previous); }
  int count = 0;
  std::string lastText, lastTitle;
  uint32_t lastFlags = 0;
  platform::MessageBoxHandler previous;
};

// The length of expected decides how many bytes are compared, so a literal with a zero byte needs
// an explicit length or the _b suffix, or it would be cut short and check less.
struct PngCase {
  const char* name;
  PngSpec spec;
  uint16_t bpp;
  uint32_t clrUsed;
  uint32_t x, y;         // a pixel to look at (y from the top)
  std::string expected;  // its bytes (for depths below 8, the byte holding it)
};

TEST(PngDecode, ColourTypesDepthsAndTransparency) {
  // Without tRNS a palette picture keeps its indices; with it, pixels become 32-bit colour and
  // alpha. In "palette 4 with tRNS" the byte 01 holds indices 0 and 1, so pixel 1 takes entry 1
  // (40, 50, 60) with alpha 0: 3c 32 28 00. "grey 2" widens to a byte a pixel: 1b is 0, 1, 2, 3,
  // so pixel 3 is 03. A grey tRNS value is a 16-bit key: level 7 turns transparent and 9 stays
  // opaque. "RGB 16" keeps the high byte of each sample.
  const PngCase cases[] = {
      {"palette 8, no tRNS",
       {3, 2, 3, 8, false, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {}, "\x00\x01\x02\x02\x01\x00"_b},
       8,
       3,
       1,
       1,
       "\x01"},
      {"palette 4 with tRNS",
       {2, 1, 3, 4, false, {10, 20, 30, 40, 50, 60}, {128, 0}, "\x01"},
       32,
       0,
       1,
       0,
       "\x3c\x32\x28\x00"_b},
      {"palette 4 with tRNS, first",
       {2, 1, 3, 4, false, {10, 20, 30, 40, 50, 60}, {128, 0}, "\x01"},
       32,
       0,
       0,
       0,
       std::string("\x1e\x14\x0a\x80", 4)},
      {"grey 4", {2, 1, 0, 4, false, {}, {}, "\x3f"}, 4, 16, 0, 0, "\x3f"},
      {"grey 2", {4, 1, 0, 2, false, {}, {}, "\x1b"}, 8, 4, 3, 0, "\x03"},
      {"grey 8 with tRNS",
       {2, 1, 0, 8, false, {}, {0, 7}, "\x07\x09"},
       32,
       0,
       0,
       0,
       std::string("\x07\x07\x07\x00", 4)},
      {"grey 8 with tRNS, opaque",
       {2, 1, 0, 8, false, {}, {0, 7}, "\x07\x09"},
       32,
       0,
       1,
       0,
       "\x09\x09\x09\xff"},
      {"grey alpha", {1, 1, 4, 8, false, {}, {}, "\x50\x60"}, 32, 0, 0, 0, "\x50\x50\x50\x60"},
      {"RGB 16", {1, 1, 2, 16, false, {}, {}, "\x11\x22\x33\x44\x55\x66"}, 24, 0, 0, 0, "\x55\x33\x11"},
      {"RGB with tRNS",
       {2, 1, 2, 8, false, {}, {0, 1, 0, 2, 0, 3}, "\x01\x02\x03\x04\x05\x06"},
       32,
       0,
       1,
       0,
       "\x06\x05\x04\xff"},
      {"RGBA", {1, 1, 6, 8, false, {}, {}, "\x01\x02\x03\x04"}, 32, 0, 0, 0, "\x03\x02\x01\x04"},
      {"RGB, bottom row",
       {1, 2, 2, 8, false, {}, {}, "\x01\x02\x03\x04\x05\x06"},
       24,
       0,
       0,
       1,
       "\x06\x05\x04"},
  };
  for (const PngCase& c : cases) {
    DibBlock dib = Png(c.spec);
    ASSERT_TRUE(dib) << c.name;
    BitmapInfoHeader h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, static_cast<int32_t>(c.spec.width));
    EXPECT_EQ(h.biHeight, static_cast<int32_t>(c.spec.height));
    EXPECT_EQ(h.biBitCount, c.bpp) << c.name;
    EXPECT_EQ(h.biClrUsed, c.clrUsed) << c.name;
    // PNG blocks leave the image size at zero, unlike the JPEG and TIFF blocks checked further
    // down.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(Bytes(PixelAt(dib, c.x, c.y), c.expected.size()), c.expected) << c.name;
  }
}

TEST(PngDecode, TablesAndRowPadding) {
  // No pixel rows are supplied because only the table matters here. Entry 0 is red 10, green 20,
  // blue 30, which reads as 0x000a141e.
  DibBlock palette = Png({3, 1, 3, 8, false, {10, 20, 30, 40, 50, 60}, {}, ""});
  EXPECT_EQ(TableEntry(palette, 0), 0x000a141eu);
  EXPECT_EQ(TableEntry(palette, 1), 0x0028323cu);
  DibBlock grey4 = Png({1, 1, 0, 4, false, {}, {}, ""});
  // Sixteen grey levels are spread over 0 to 255 in steps of 17, so level 15 is full white. The
  // factor 0x010101 copies the level into blue, green and red.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(TableEntry(grey4, i), i * 17 * 0x010101u);
  // Four levels need steps of 85: level 1 is 85, level 2 is 170. The table has four entries
  // although the pixels are stored as whole bytes.
  DibBlock grey2 = Png({1, 1, 0, 2, false, {}, {}, ""});
  EXPECT_EQ(TableEntry(grey2, 1), 85 * 0x010101u);
  EXPECT_EQ(TableEntry(grey2, 2), 170 * 0x010101u);
  // 33 one-bit pixels fill 5 bytes in the PNG but 8 in the block, where a row ends on a four-byte
  // boundary. The last three bytes of the row must be zero, not leftovers.
  DibBlock bilevel = Png({33, 2, 0, 1, false, {}, {}, std::string("\xff\x00\x00\x00\x80", 5)});
  EXPECT_EQ(HeaderOf(bilevel).biBitCount, 1);
  EXPECT_EQ(HeaderOf(bilevel).biClrUsed, 2u);
  EXPECT_EQ(DibStride(33, 1), 8u);
  EXPECT_EQ(Bytes(PixelAt(bilevel, 0, 0), 8), std::string("\xff\x00\x00\x00\x80\x00\x00\x00", 8));
}

TEST(PngDecode, InterlacedGivesTheSamePixels) {
  std::string rows;
  // 13 has no factor in common with 256, so all 243 sample bytes differ and a pixel put in the
  // wrong place by an interlace pass cannot go unnoticed.
  for (int i = 0; i < 9 * 9 * 3; ++i) rows += static_cast<char>(i * 13);
  DibBlock plain = Png({9, 9, 2, 8, false, {}, {}, rows});
  DibBlock interlaced = Png({9, 9, 2, 8, true, {}, {}, rows});
  ASSERT_TRUE(plain && interlaced);
  // Covers the header and all nine rows, padding included: 27 bytes of pixels make a stride of 28.
  // A 24-bit block has no colour table, so the rows start at byte 40.
  EXPECT_EQ(std::memcmp(plain.get(), interlaced.get(), 40 + DibStride(9, 24) * 9), 0);
}

TEST(PngDecode, CutPictureIsAnErrorWithTheBox) {
  std::string png = testsupport::EncodePng({16, 16, 2, 8, false, {}, {}, std::string(768, 'x')});
  BoxCounter boxes;
  // The cuts fall near the end of the file, inside the chunk header after IHDR (which ends at byte
  // 33), right after the signature, and before anything at all. Each must return null and raise
  // exactly one box.
  for (size_t cut : {png.size() - 20, size_t{40}, size_t{8}, size_t{0}}) {
    int before = boxes.count;
    EXPECT_FALSE(PngToDib(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(cut))) << cut;
    EXPECT_EQ(boxes.count, before + 1) << cut;
  }
  // These fields hold the last box, the one for the empty input.
  EXPECT_EQ(boxes.lastTitle, "libpng error");
  EXPECT_EQ(boxes.lastFlags, platform::kMbIconError);
  EXPECT_NE(boxes.lastText.find("\n\nOnMemory:\n"), std::string::npos);
}

TEST(PngDecode, WarningsGoToTheDebugOutput) {
  // A text chunk with a broken checksum is an ancillary-chunk warning: the picture still decodes.
  std::string png = testsupport::EncodePng({1, 1, 2, 8, false, {}, {}, "\x01\x02\x03"});
  // Insert a tEXt chunk with a wrong CRC after IHDR (8 signature bytes + 25 bytes of IHDR).
  std::string chunk = "\x00\x00\x00\x05tEXtk\0"_b + "abcBAD!";
  // The chunk declares 5 data bytes: the keyword k, its zero terminator and abc. The four
  // characters BAD! then stand where the checksum belongs, so the chunk is well formed apart from
  // that.
  png.insert(33, chunk);
  BoxCounter boxes;
  platform::DebugCapture debug;
  DibBlock dib = PngToDib(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()));
  EXPECT_TRUE(dib);
  EXPECT_EQ(boxes.count, 0);
  EXPECT_NE(debug.Text().find("libpng warning: "), std::string::npos) << debug.Text();
}

TEST(JpegDecode, RowStrideAndPadding) {
  // 101 pixels of 3 bytes are 303, so the stride of 304 leaves one padding byte. An odd width is
  // needed for the padding to show.
  std::string samples(101 * 3, '\x80');
  std::string jpeg = testsupport::EncodeJpeg(101, 1, 3, samples);
  DibBlock dib = JpegToDib(reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size()));
  ASSERT_TRUE(dib);
  BitmapInfoHeader h = HeaderOf(dib);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biSizeImage, 304u);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 0);
  // Byte 303 of the row is the padding byte, which must be zeroed because the decoder fills only
  // 303.
  EXPECT_EQ(dib.get()[40 + 303], 0);
}

// A 16 x 32 picture: the top half red, the bottom half blue, in grey, RGB or CMYK.
TEST(JpegDecode, GeometryAndColours) {
  // top and bottom are in the encoder's sample order, topBgr and bottomBgr in the block's order,
  // so red goes in as ff 00 00 and is expected as 00 00 ff.
  struct Case {
    const char* name;
    int components;
    std::string top, bottom;  // one pixel's samples
    std::string topBgr, bottomBgr;
  };
  // In the CMYK case the samples ff 00 00 ff mean no cyan, full magenta, full yellow and no black,
  // which is red; 00 00 ff ff is cyan plus magenta, which is blue.
  const Case cases[] = {
      {"RGB", 3, "\xff\x00\x00"_b, std::string("\x00\x00\xff", 3), std::string("\x00\x00\xff", 3),
       std::string("\xff\x00\x00", 3)},
      {"grey", 1, "\xc8", "\x32", "\xc8\xc8\xc8", "\x32\x32\x32"},
      // Adobe CMYK is stored inverted: 255 means no ink.
      {"CMYK", 4, std::string("\xff\x00\x00\xff", 4), std::string("\x00\x00\xff\xff", 4),
       std::string("\x00\x00\xff", 3), std::string("\xff\x00\x00", 3)},
  };
  for (const Case& c : cases) {
    std::string samples;
    for (int i = 0; i < 16 * 16; ++i) samples += c.top;
    for (int i = 0; i < 16 * 16; ++i) samples += c.bottom;
    std::string jpeg = testsupport::EncodeJpeg(16, 32, c.components, samples);
    DibBlock dib =
        JpegToDib(reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size()));
    ASSERT_TRUE(dib) << c.name;
    EXPECT_EQ(HeaderOf(dib).biWidth, 16);
    EXPECT_EQ(HeaderOf(dib).biHeight, 32);
    for (int k = 0; k < 3; ++k) {
      // JPEG is lossy, so each channel may be off by 4. Both points lie well inside their half,
      // and a half is 16 rows, a whole number of 8 x 8 blocks, so no block mixes the two colours.
      // The cast to uint8_t matters where char is signed: ff would otherwise compare as -1.
      EXPECT_NEAR(PixelAt(dib, 4, 4)[k], static_cast<uint8_t>(c.topBgr[k]), 4) << c.name << " top " << k;
      EXPECT_NEAR(PixelAt(dib, 4, 28)[k], static_cast<uint8_t>(c.bottomBgr[k]), 4)
          << c.name << " bottom " << k;
    }
  }
}

TEST(JpegDecode, BadInputGivesNull) {
  // The pointer is valid and only the length is zero, so this checks that the length alone
  // decides.
  EXPECT_FALSE(JpegToDib(reinterpret_cast<const uint8_t*>("x"), 0));
  std::string junk(300, 'j');
  EXPECT_FALSE(JpegToDib(reinterpret_cast<const uint8_t*>(junk.data()), 300));
  EXPECT_FALSE(JpegToBitmap32(reinterpret_cast<const uint8_t*>(junk.data()), 300));
  // A cut picture decodes what is there (the rest grey) without reading past the data.
  std::string jpeg = testsupport::EncodeJpeg(64, 64, 3, std::string(64 * 64 * 3, '\x40'));
  EXPECT_TRUE(
      JpegToDib(reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size() - 40)));
  // 65500 x 65500 in the frame header: a block that would not fit 32 bits is refused unallocated.
  size_t frame = jpeg.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  // After the two marker bytes come a two-byte length and one byte of precision, so height is at 5
  // and width at 7, high byte first. ff dc is 65500, and 65500 x 65500 x 3 is about 12.9 billion
  // bytes, beyond 32 bits.
  for (size_t at : {frame + 5, frame + 7}) jpeg.replace(at, 2, "\xff\xdc");
  EXPECT_FALSE(JpegToDib(reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size())));
}

TEST(JpegDecode, Bitmap32AndClone) {
  std::string jpeg = testsupport::EncodeJpeg(8, 8, 3, std::string(8 * 8 * 3, '\x10'));
  auto surface =
      JpegToBitmap32(reinterpret_cast<const uint8_t*>(jpeg.data()), static_cast<uint32_t>(jpeg.size()));
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->Bpp(), 32u);
  EXPECT_EQ(surface->Width(), 8);
  // The picture is one flat grey, so any pixel would do. The mask takes blue, the lowest byte, and
  // the tolerance allows for JPEG loss.
  EXPECT_NEAR(*surface->Pixel32(3, 3) & 0xFF, 0x10, 3);
  auto clone = CloneDibSurface32(surface.get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->Height(), 8);
  // No lossy step lies between the surface and its clone, so here the pixels must match exactly.
  EXPECT_EQ(*clone->Pixel32(3, 3), *surface->Pixel32(3, 3));
}

DibBlock Tiff(const TiffSpec& spec) {
  std::string tiff = testsupport::EncodeTiff(spec);
  return TiffToDib(reinterpret_cast<const uint8_t*>(tiff.data()), static_cast<uint32_t>(tiff.size()));
}

// Builds a TIFF colour map, which stores all reds, then all greens, then all blues. Entry i is (i,
// 2i, 3i) modulo 256, times scale, so the channels of an entry differ and a swap shows. With scale
// 257 an 8-bit value fills the 16-bit range: 3 becomes 771 and 255 becomes 65535.
std::vector<uint16_t> Ramp(uint32_t entries, uint32_t scale) {
  std::vector<uint16_t> map;
  for (int c = 0; c < 3; ++c) {
    for (uint32_t i = 0; i < entries; ++i) map.push_back(static_cast<uint16_t>((i * (c + 1)) % 256 * scale));
  }
  return map;
}

TEST(TiffDecode, LayoutsAndCompressions) {
  std::string rgb = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";  // 2 x 2
  struct Case {
    const char* name;
    TiffSpec spec;
    uint16_t bpp;
    uint32_t x, y;
    std::string expected;
  };
  // Pixel (1, 1) of the 2 x 2 picture is 0a 0b 0c and is expected blue first. The compressed and
  // single-row-strip cases must give the same picture from other storage. 16-bit samples are
  // written low byte first, so 00 11 is 0x1100 and keeps 11. "grey 2" widens to a byte a pixel,
  // and the last pixel of 1b is 3. "bilevel" keeps its bits as stored even though zero means
  // white; the colour table carries that meaning instead.
  const Case cases[] = {
      {"RGB", {2, 2, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 0, false, {}, rgb}, 24, 1, 1, "\x0c\x0b\x0a"},
      {"RGB LZW",
       {2, 2, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0, false, {}, rgb},
       24,
       0,
       1,
       "\x09\x08\x07"},
      {"RGB PackBits",
       {2, 2, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS, 0, false, {}, rgb},
       24,
       1,
       0,
       "\x06\x05\x04"},
      {"RGB strips of one row",
       {2, 2, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, false, {}, rgb},
       24,
       0,
       1,
       "\x09\x08\x07"},
      {"RGBA",
       {1, 2, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, false, {}, "\x01\x02\x03\x04\x05\x06\x07\x08"},
       32,
       0,
       1,
       "\x07\x06\x05\x08"},
      {"RGB 16",
       {1, 1, 3, 16, PHOTOMETRIC_RGB, COMPRESSION_NONE, 0, false, {}, "\x00\x11\x00\x22\x00\x33"_b},
       24,
       0,
       0,
       "\x33\x22\x11"},
      {"palette 8",
       {2, 1, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, Ramp(256, 257), "\x05\x07"},
       8,
       1,
       0,
       "\x07"},
      {"palette 4",
       {2, 1, 1, 4, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, Ramp(16, 257), "\x5a"},
       4,
       0,
       0,
       "\x5a"},
      {"grey 8",
       {2, 1, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, {}, "\x10\x20"},
       8,
       1,
       0,
       "\x20"},
      {"bilevel",
       {9, 1, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 0, false, {}, "\xa5\x80"},
       1,
       0,
       0,
       "\xa5"},
      {"grey 16",
       {1, 1, 1, 16, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, {}, "\x00\x7f"_b},
       8,
       0,
       0,
       "\x7f"},
      {"grey 2",
       {4, 1, 1, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, {}, "\x1b"},
       8,
       3,
       0,
       "\x03"},
      {"grey alpha",
       {1, 1, 2, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, {}, "\x40\x80"},
       32,
       0,
       0,
       "\x40\x40\x40\x80"},
  };
  for (const Case& c : cases) {
    DibBlock dib = Tiff(c.spec);
    ASSERT_TRUE(dib) << c.name;
    BitmapInfoHeader h = HeaderOf(dib);
    EXPECT_EQ(h.biBitCount, c.bpp) << c.name;
    EXPECT_EQ(h.biXPelsPerMeter, 2834);
    // The size field counts pixels without row padding: the 2 x 2 RGB picture reports 12 bytes
    // although its two rows occupy 8 each, and the nine-pixel bilevel row reports 1. It must not
    // be used as the length of the pixel data.
    EXPECT_EQ(h.biSizeImage, c.bpp * c.spec.width * c.spec.height / 8) << c.name;
    EXPECT_EQ(Bytes(PixelAt(dib, c.x, c.y), c.expected.size()), c.expected) << c.name;
  }
}

TEST(TiffDecode, ColourTables) {
  // 16-bit colour-map values are scaled by 255 / 65535; a map of 8-bit values is used as it is.
  DibBlock wide =
      Tiff({1, 1, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, Ramp(256, 257), "\x00"_b});
  ASSERT_TRUE(wide);
  // Entry 3 is red 3, green 6, blue 9, with blue in the lowest byte. In the wide map red is stored
  // as 771, and 771 * 255 / 65535 is 3 again, so both maps must yield the same table.
  EXPECT_EQ(TableEntry(wide, 3), (9u << 0) | (6u << 8) | (3u << 16));
  DibBlock narrow =
      Tiff({1, 1, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, Ramp(256, 1), "\x00"_b});
  ASSERT_TRUE(narrow);
  EXPECT_EQ(TableEntry(narrow, 3), (9u << 0) | (6u << 8) | (3u << 16));
  DibBlock big =
      Tiff({1, 1, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, Ramp(256, 200), "\x00"_b});
  // Shows that the scaling truncates. Entry 1 holds 200, 400 and 600, which scale to 0.78, 1.56
  // and 2.33, so red is 0, green 1 and blue 2. Rounding would give 1, 2 and 2.
  EXPECT_EQ(TableEntry(big, 1), 600u * 255 / 65535 | (400u * 255 / 65535) << 8 | (200u * 255 / 65535) << 16);
  DibBlock grey = Tiff({2, 1, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, {}, "\x10\x20"});
  EXPECT_EQ(TableEntry(grey, 0x20), 0x202020u);
  DibBlock white = Tiff({9, 1, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 0, false, {}, "\x00\x00"_b});
  // When zero means white, the table runs from white to black and the pixel bits need no
  // inversion.
  EXPECT_EQ(TableEntry(white, 0), 0xFFFFFFu);
  EXPECT_EQ(TableEntry(white, 1), 0u);
}

TEST(TiffDecode, RefusesWhatCannotBeLaidOut) {
  EXPECT_FALSE(Tiff({16, 16, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 0, true, {}, ""}));  // tiled
  std::string junk = "II*\x00junkjunkjunk"_b;
  // The first four bytes are a valid little-endian TIFF signature; the directory offset after them
  // is junk and points far outside the data.
  EXPECT_FALSE(TiffToDib(reinterpret_cast<const uint8_t*>(junk.data()), static_cast<uint32_t>(junk.size())));
  std::string tiff =
      testsupport::EncodeTiff({4, 4, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE, 0, false, {}, ""});
  // Twenty bytes keep the 8-byte file header but cut off what follows, so opening fails on missing
  // data, not on a bad signature.
  EXPECT_FALSE(TiffToDib(reinterpret_cast<const uint8_t*>(tiff.data()), 20));
}

TEST(DibHelpers, CreateRoundsTheDepth) {
  struct Case {
    uint16_t asked, depth;
    uint32_t tableBytes;
  };
  // A depth with no format of its own goes up to the next supported one: 2 becomes 4, 5 becomes 8,
  // 25 becomes 32, and 16 becomes 24. Depths up to 8 carry a table of 2^depth four-byte entries,
  // so 4 bits need 64 bytes; 24 and 32 have none.
  for (Case c : {Case{0, 1, 8}, Case{2, 4, 64}, Case{5, 8, 1024}, Case{16, 24, 0}, Case{25, 32, 0}}) {
    DibBlock dib = DibCreate(3, 2, c.asked);
    ASSERT_TRUE(dib);
    BitmapInfoHeader h = HeaderOf(dib);
    EXPECT_EQ(h.biBitCount, c.depth);
    // Padding is left out of the size, and the division truncates: 3 x 2 pixels at 1 bit are 6
    // bits, which gives 0.
    EXPECT_EQ(h.biSizeImage, c.depth * 3u * 2u / 8u);
    EXPECT_EQ(h.biYPelsPerMeter, 2834);
    EXPECT_EQ(DibGetBits(dib.get()) - dib.get(), static_cast<ptrdiff_t>(40 + c.tableBytes));
  }
  // 70000 x 70000 pixels of 4 bytes are 19.6 billion bytes, too many for a 32-bit size, so no
  // block may come back.
  EXPECT_FALSE(DibCreate(70000, 70000, 32));
}

TEST(DibHelpers, GetBitsSkipsEveryFileHeader) {
  std::string bmp = testsupport::EncodeBmp(1, 1, 8, std::vector<uint32_t>(256), "\x01\x00\x00\x00"_b);
  // Puts a second 14-byte file header in front of a complete BMP. The info header then starts at
  // byte 28, which is still a multiple of 4 in the aligned buffer.
  std::string twice = bmp.substr(0, 14) + bmp;
  alignas(4) uint8_t buffer[2000];
  std::memcpy(buffer, twice.data(), twice.size());
  EXPECT_EQ(DibGetBits(buffer), buffer + 28 + 40 + 1024);
  // Starting at the info header itself must lead to the same pixels: 40 bytes of header and 256
  // entries of 4 bytes are skipped, and no file header is required.
  EXPECT_EQ(DibGetBits(buffer + 28), buffer + 28 + 40 + 1024);
}

// A BMP file image placed two bytes into an aligned buffer, as the loaders place it.
struct BmpImage {
  // The file header is 14 bytes, so an offset of 2 puts the info header at byte 16, where its
  // 32-bit fields are aligned. data() and size() hide the two extra bytes. Pointers that
  // DibGetInfo returns lie in storage, so the image must outlive them.
  explicit BmpImage(const std::string& bytes) : storage(bytes.size() + 2) {
    std::memcpy(storage.data() + 2, bytes.data(), bytes.size());
  }
  uint8_t* data() { return storage.data() + 2; }
  uint32_t size() const { return static_cast<uint32_t>(storage.size() - 2); }
  std::vector<uint8_t> storage;
};

TEST(DibHelpers, GetInfoChecksAndReportsTheStride) {
  BmpImage good(testsupport::EncodeBmp(101, 2, 24, {}, std::string(304 * 2, '\x11')));
  uint32_t offset = 0, stride = 0;
  BitmapInfo* info = DibGetInfo(good.data(), good.size(), &offset, &stride);
  ASSERT_NE(info, nullptr);
  // 303 bytes of pixels round up to 304. The pixel offset is 14 + 40 bytes as there is no table,
  // and the image size here does include padding: 2 x 304 = 608.
  EXPECT_EQ(stride, 304u);
  EXPECT_EQ(offset, 54u);
  EXPECT_EQ(info->bmiHeader.biSizeImage, 608u);

  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string header12 = testsupport::EncodeBmp(1, 1, 24, {}, "abcd");
  // Byte 14 is the low byte of the info header's size field, changed from 40 to 12 to claim a
  // header too small to accept.
  header12[14] = 12;
  std::string notBm = testsupport::EncodeBmp(1, 1, 24, {}, "abcd");
  notBm[0] = 'X';
  // Each image breaks one rule: the pixel rows lack their last byte, the file stops 6 bytes into
  // the 1024-byte table, it stops before the info header ends at byte 54, the header size is too
  // small, or the signature is wrong.
  const Case bad[] = {
      {"rows cut", testsupport::EncodeBmp(101, 2, 24, {}, std::string(304 * 2 - 1, '\x11'))},
      {"table cut", testsupport::EncodeBmp(1, 1, 8, std::vector<uint32_t>(256), "").substr(0, 60)},
      {"header cut", testsupport::EncodeBmp(1, 1, 24, {}, "abcd").substr(0, 40)},
      {"small header", header12},
      {"not BM", notBm},
  };
  for (const Case& c : bad) {
    BmpImage image(c.bytes);
    // Also shows that the offset and stride results are optional: null may be passed for both.
    EXPECT_EQ(DibGetInfo(image.data(), image.size(), nullptr, nullptr), nullptr) << c.name;
  }
}

TEST(DibHelpers, BmpToHBitmapInBothForms) {
  BmpImage image(
      testsupport::EncodeBmp(2, 1, 8, {0x00112233, 0x00445566}, std::string("\x01\x00\x00\x00", 4)));
  // With a last argument of 0 the indices are resolved to 32-bit pixels. Pixel 0 has index 1,
  // colour 0x00445566, so the first byte is its blue, 66; pixel 1 has index 0, and byte 4 is 33.
  auto screen = BmpToHBitmap(image.data(), image.size(), 0);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->bpp, 32u);
  EXPECT_EQ(screen->bits[0], 0x66);
  EXPECT_EQ(screen->bits[4], 0x33);
  // With 1 the bitmap keeps its 8-bit indices, its two-entry table and the padded four-byte row
  // unchanged.
  auto section = BmpToHBitmap(image.data(), image.size(), 1);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->bpp, 8u);
  EXPECT_EQ(section->colors, (std::vector<uint32_t>{0x00112233, 0x00445566}));
  EXPECT_EQ(section->bits, (std::vector<uint8_t>{1, 0, 0, 0}));
}

}  // namespace
