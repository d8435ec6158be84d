/*
 * Saves surfaces and packed bitmaps to real files, then reads the bytes back and checks them
 * against the BMP layout. The fixture gives each test its own temporary folder and little-endian
 * readers for header fields at fixed offsets. Most tests go through SaveBmp on a surface; the mask
 * test hands a PackedDib and an open MmioFile straight to BmpWriter. Pixel data starts at byte 54
 * after the plain headers, at 66 when three masks follow, and at 1078 when a 256-entry colour
 * table follows.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx_test_support.h"

using namespace gfx_test;
namespace fs = std::filesystem;

namespace {

class BmpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("veldran_bmp_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A file that cannot be opened gives an empty vector, so callers assert the size before they
  // index into it.
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  }
  static uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
  }

  fs::path dir_;
};

TEST_F(BmpFiles, ThirtyTwoBitSurfaceIsWrittenAsTwentyFourBit) {
  auto s = Surface(32, 800, 600);
  // The 0x80 in the top byte has no place in a 24-bit file; only 33 22 11 may appear at byte 54.
  Px(*s, 0, 599) = 0x80112233;  // bottom-left: the first pixel in the file
  const std::string path = Path("big.bmp");
  ASSERT_TRUE(s->SaveBmp(path.c_str(), nullptr));
  const std::vector<uint8_t> b = Read(path);
  // 800 * 3 = 2400 bytes a row is already a multiple of 4, so the size is 54 + 2400 * 600.
  ASSERT_EQ(b.size(), 1440054u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 1440054u);
  EXPECT_EQ(U32(b, 6), 0u);
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(U32(b, 18)), 800);
  // A positive height marks the rows as stored bottom-up, which is why the surface's last row
  // comes first in the file.
  EXPECT_EQ(static_cast<int32_t>(U32(b, 22)), 600);
  EXPECT_EQ(U16(b, 26), 1);
  EXPECT_EQ(U16(b, 28), 24);
  EXPECT_EQ(U32(b, 30), 0u);
  EXPECT_EQ(U32(b, 34), 1440000u);
  EXPECT_EQ(b[54], 0x33);
  EXPECT_EQ(b[55], 0x22);
  EXPECT_EQ(b[56], 0x11);
}

TEST_F(BmpFiles, RowsArePaddedAndAreasCut) {
  auto s = Surface(32, 10, 3);
  s->FillRect(nullptr, 0xFFFFFFFF);
  const std::string path = Path("narrow.bmp");
  ASSERT_TRUE(s->SaveBmp(path.c_str(), nullptr));
  std::vector<uint8_t> b = Read(path);
  // Ten pixels take 30 bytes, padded to 32. Byte 29 of the row is the last pixel's, and bytes 30
  // and 31 must be zero.
  ASSERT_EQ(b.size(), 54u + 3 * 32);
  EXPECT_EQ(U32(b, 34), 96u);
  EXPECT_EQ(b[54 + 29], 0xFF);
  EXPECT_EQ(b[54 + 30], 0x00);
  EXPECT_EQ(b[54 + 31], 0x00);

  // An area past the surface is cut to it; one wholly outside fails.
  const Rect past{8, 1, 20, 20};
  // Cut to the 10 x 3 surface, the area keeps columns 8 to 9 and rows 1 to 2. Two pixels take 6
  // bytes, padded to 8 a row.
  ASSERT_TRUE(s->SaveBmp(path.c_str(), &past));
  b = Read(path);
  EXPECT_EQ(U32(b, 18), 2u);
  EXPECT_EQ(U32(b, 22), 2u);
  EXPECT_EQ(b.size(), 54u + 2 * 8);
  // The right edge is exclusive, so an area that starts at column 10 has nothing in common with
  // the surface.
  const Rect outside{10, 0, 20, 3};
  EXPECT_FALSE(s->SaveBmp(Path("outside.bmp").c_str(), &outside));
  EXPECT_FALSE(fs::exists(Path("outside.bmp"))) << "a failed save leaves no empty file behind";
}

TEST_F(BmpFiles, EightBitSurfaceKeepsItsTableAndIndices) {
  auto s = Surface(8, 5, 2);
  Px8(*s, 4, 0) = 0x7E;  // top row: the last row in the file
  const std::string path = Path("grey.bmp");
  ASSERT_TRUE(s->SaveBmp(path.c_str(), nullptr));
  const std::vector<uint8_t> b = Read(path);
  // 14 + 40 bytes of headers and 256 colour entries of 4 bytes make 1078.
  EXPECT_EQ(U32(b, 10), 1078u);
  EXPECT_EQ(U16(b, 28), 8);
  ASSERT_EQ(b.size(), 1078u + 2 * 8);
  EXPECT_EQ(U32(b, 54 + 4 * 200), 0x00C8C8C8u);
  // Five indices are padded to 8 bytes, so the second row in the file starts at 1078 + 8.
  EXPECT_EQ(b[1078 + 8 + 4], 0x7E);
}

// A picture with masks after its 40-byte header.
void MakeBitfieldsDib(PackedDib* dib, int32_t width, int32_t height, uint16_t bpp, uint32_t r, uint32_t g,
                      uint32_t b) {
  // The masks must follow the header directly, because the cast below presents the block as a
  // BitmapInfo and they are read from where a colour table would start. The size field stays 40
  // and does not include them.
  struct {
    BitmapInfoHeader header;
    uint32_t masks[3];
  } block{};
  block.header.biSize = 40;
  block.header.biWidth = width;
  block.header.biHeight = height;
  block.header.biPlanes = 1;
  block.header.biBitCount = bpp;
  block.header.biCompression = kBiBitfields;
  block.masks[0] = r;
  block.masks[1] = g;
  block.masks[2] = b;
  ASSERT_TRUE(dib->CreateCopy(reinterpret_cast<const BitmapInfo*>(&block)));
}

TEST_F(BmpFiles, MasksStayWithSixteenBitRowsAndLeaveTwentyFourBitFiles) {
  // 5:6:5 rows are written as they are, under the same masks.
  PackedDib rgb565;
  MakeBitfieldsDib(&rgb565, 3, 1, 16, 0xF800, 0x07E0, 0x001F);
  const uint16_t pixels[3] = {0xF800, 0x07E0, 0x1234};
  std::memcpy(rgb565.Row(0), pixels, sizeof pixels);
  {
    // The inner scope ends the file object's life before the bytes are read back.
    MmioFile f;
    ASSERT_TRUE(f.Open(Path("565.bmp").c_str(), MmioFile::kWrite | MmioFile::kCreate));
    ASSERT_TRUE(BmpWriter(1).Write(&f, &rgb565, nullptr));
  }
  std::vector<uint8_t> b = Read(Path("565.bmp"));
  // 14 + 40 + 12 bytes of masks make 66, and three 16-bit pixels take 6 bytes, padded to 8.
  ASSERT_EQ(b.size(), 66u + 8);
  EXPECT_EQ(U32(b, 10), 66u);
  EXPECT_EQ(U32(b, 30), kBiBitfields);
  EXPECT_EQ(U32(b, 54), 0xF800u);
  EXPECT_EQ(U32(b, 58), 0x07E0u);
  EXPECT_EQ(U16(b, 66), 0xF800);
  EXPECT_EQ(U16(b, 68), 0x07E0);
  EXPECT_EQ(U16(b, 70), 0x1234);

  // A 32 bpp picture with masks becomes a plain 24 bpp file: no masks, B, G, R bytes.
  PackedDib bgra;
  MakeBitfieldsDib(&bgra, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF);
  const uint32_t pixel = 0x80112233;
  std::memcpy(bgra.Row(0), &pixel, 4);
  {
    MmioFile f;
    ASSERT_TRUE(f.Open(Path("32.bmp").c_str(), MmioFile::kWrite | MmioFile::kCreate));
    ASSERT_TRUE(BmpWriter(1).Write(&f, &bgra, nullptr));
  }
  b = Read(Path("32.bmp"));
  ASSERT_EQ(b.size(), 54u + 4);
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U16(b, 28), 24);
  EXPECT_EQ(U32(b, 30), kBiRgb);
  // Read as one word, the bytes are 33 22 11 and one byte of padding. The zero on top is that
  // padding; the source's 0x80 is gone.
  EXPECT_EQ(U32(b, 54), 0x00112233u);
}

TEST_F(BmpFiles, MissingFolderFailsAndCreatesNothing) {
  auto s = Surface(32, 2, 2);
  const std::string path = Path("missing/x.bmp");
  EXPECT_FALSE(s->SaveBmp(path.c_str(), nullptr));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(BmpFiles, FileOpenModes) {
  MmioFile f;
  // The refused opens must leave f usable, since the same object opens the file "a" next.
  EXPECT_FALSE(f.Open(Path("none").c_str(), MmioFile::kWrite)) << "without create the file must exist";
  EXPECT_FALSE(f.Open(Path("none").c_str(), MmioFile::kCreate)) << "no access requested";
  ASSERT_TRUE(f.Open(Path("a").c_str(), MmioFile::kWrite | MmioFile::kCreate));
  EXPECT_FALSE(f.Open(Path("b").c_str(), MmioFile::kWrite | MmioFile::kCreate)) << "already open";
  // These three bytes go to "a" even though opening "b" was refused in between: the failed call
  // leaves the open file alone. Their count is checked again after g reopens the file.
  EXPECT_EQ(f.Write("abc", 3), 3);
  EXPECT_TRUE(f.Close());
  MmioFile g;
  ASSERT_TRUE(g.Open(Path("a").c_str(), MmioFile::kWrite | MmioFile::kCreate | MmioFile::kOpenAlways));
  EXPECT_TRUE(g.Close());
  EXPECT_EQ(Read(Path("a")).size(), 3u) << "open-always keeps the contents";
  BmpWriter writer(1);
  auto s = Surface(32, 1, 1);
  EXPECT_FALSE(writer.Write(&g, &s->Pixels(), nullptr)) << "the file is closed";
}

}  // namespace
