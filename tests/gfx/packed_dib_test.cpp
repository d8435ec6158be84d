#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/packed_dib.h"

namespace {

constexpr uint32_t kDepths[] = {1, 4, 8, 16, 24, 32};

// Which source -> destination pairs have a converter (rows: source depth, columns: destination).
constexpr bool kConvertible[6][6] = {
    {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
    {0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
};

TEST(PackedDibConvert, EveryPairOfDepthsSucceedsOrFailsAsTheMatrixSays) {
  for (int si = 0; si < 6; ++si)
    for (int di = 0; di < 6; ++di) {
      PackedDib src, dst;
      ASSERT_TRUE(src.Create(16, 4, kDepths[si]));
      ASSERT_TRUE(dst.Create(16, 4, kDepths[di]));
      EXPECT_EQ(dst.ConvertFrom(0, 0, &src, nullptr), kConvertible[si][di])
          << kDepths[si] << " -> " << kDepths[di];
    }
}

TEST(PackedDibConvert, ColourAnchors) {
  PackedDib src, grey, wide;
  ASSERT_TRUE(src.Create(4, 1, 24));
  ASSERT_TRUE(grey.Create(4, 1, 8));
  const uint8_t bgr[] = {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};  // white, red, green, blue
  std::memcpy(src.Row(0), bgr, sizeof bgr);
  ASSERT_TRUE(grey.ConvertFrom(0, 0, &src, nullptr));
  EXPECT_EQ(grey.Row(0)[0], 255);
  EXPECT_EQ(grey.Row(0)[1], 76);
  EXPECT_EQ(grey.Row(0)[2], 149);
  EXPECT_EQ(grey.Row(0)[3], 29);

  // 5:5:5 expansion replicates the top bits; 32-bit results are opaque.
  PackedDib s16;
  ASSERT_TRUE(s16.Create(2, 1, 16));
  ASSERT_TRUE(wide.Create(2, 1, 32));
  const uint8_t px16[] = {0xFF, 0x7F, 0x01, 0x00};
  std::memcpy(s16.Row(0), px16, sizeof px16);
  ASSERT_TRUE(wide.ConvertFrom(0, 0, &s16, nullptr));
  const uint8_t expect[] = {255, 255, 255, 255, 8, 0, 0, 255};
  EXPECT_EQ(std::memcmp(wide.Row(0), expect, sizeof expect), 0);
}

TEST(PackedDibConvert, SubByteEdgesKeepTheDestinationsOtherPixels) {
  PackedDib one, dst1, four, dst4;
  ASSERT_TRUE(one.Create(16, 1, 1));
  ASSERT_TRUE(dst1.Create(16, 1, 1));
  one.Row(0)[0] = 0xFF;
  one.Row(0)[1] = 0xFF;
  dst1.Row(0)[1] = 0x00;
  // Three pixels into byte 1: its three high bits come from the source, the rest stay.
  const Rect three{0, 0, 3, 1};
  ASSERT_TRUE(dst1.ConvertFrom(8, 0, &one, &three));
  EXPECT_EQ(dst1.Row(0)[1], 0xE0);
  EXPECT_FALSE(dst1.ConvertFrom(3, 0, &one, nullptr)) << "1 -> 1 needs a byte-aligned destination";

  ASSERT_TRUE(four.Create(4, 1, 4));
  ASSERT_TRUE(dst4.Create(4, 1, 4));
  four.Row(0)[0] = 0x12;
  four.Row(0)[1] = 0x34;
  dst4.Row(0)[0] = 0xAB;
  dst4.Row(0)[1] = 0xCD;
  // An odd source start moves nibbles; a row ending in a high nibble keeps the low one.
  const Rect odd{1, 0, 4, 1};
  ASSERT_TRUE(dst4.ConvertFrom(0, 0, &four, &odd));
  EXPECT_EQ(dst4.Row(0)[0], 0x23);
  EXPECT_EQ(dst4.Row(0)[1], 0x4D);
  EXPECT_FALSE(dst4.ConvertFrom(1, 0, &four, nullptr));

  // Index copies never look at the tables: a set bit becomes index 1.
  PackedDib bytes;
  ASSERT_TRUE(bytes.Create(8, 1, 8));
  one.Row(0)[0] = 0x81;
  ASSERT_TRUE(bytes.ConvertFrom(0, 0, &one, nullptr));
  const uint8_t idx[] = {1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(bytes.Row(0), idx, 8), 0);
}

TEST(PackedDibConvert, TopDownSourceLandsTheRightWayUpAndClipsTogether) {
  // A top-down 32-bit source (negative height) whose pixel value encodes its position.
  PackedDib src, dst;
  ASSERT_TRUE(src.Create(4, -3, 32));
  ASSERT_TRUE(dst.Create(4, 3, 32));
  EXPECT_GT(src.Pitch(), 0);
  EXPECT_LT(dst.Pitch(), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(src.Row(y))[x] = 0xFF000000u | (y << 8) | x;
  ASSERT_TRUE(dst.ConvertFrom(0, 0, &src, nullptr));
  EXPECT_EQ(reinterpret_cast<uint32_t*>(dst.Row(2))[3], 0xFF000203u);
  // Bottom-up storage: the displayed top row is the last row in memory.
  EXPECT_EQ(dst.Row(0), dst.Bits() + 2 * 16);

  // A source rectangle past the source's edge and a destination past the destination's: pixel
  // (x + i, y + j) always comes from (left + i, top + j).
  PackedDib out;
  ASSERT_TRUE(out.Create(4, 3, 32));
  const Rect r{2, 1, 6, 5};
  ASSERT_TRUE(out.ConvertFrom(-1, 1, &src, &r));
  const auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(out.Row(y))[x]; };
  EXPECT_EQ(at(0, 1), 0xFF000103u);
  EXPECT_EQ(at(0, 2), 0xFF000203u);
  EXPECT_EQ(at(1, 1), 0u);
  // Wholly outside: success, nothing drawn.
  EXPECT_TRUE(out.ConvertFrom(10, 10, &src, nullptr));
}

TEST(PackedDibConvert, BitfieldsThirtyTwoIsStillBgraAndWideMasksUseTheirTopBits) {
  struct {
    BitmapInfoHeader h;
    uint32_t masks[3];
  } info{};
  info.h = {40, 2, 1, 1, 32, kBiBitfields, 0, 0, 0, 0, 0};
  info.masks[0] = 0x000000FF;  // nonsense for 32 bpp: ignored
  info.masks[1] = 0x0000FF00;
  info.masks[2] = 0x00FF0000;
  PackedDib bf, plain;
  ASSERT_TRUE(bf.CreateCopy(reinterpret_cast<BitmapInfo*>(&info)));
  ASSERT_TRUE(plain.Create(2, 1, 32));
  const uint8_t px[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(bf.Row(0), px, 8);
  ASSERT_TRUE(plain.ConvertFrom(0, 0, &bf, nullptr));
  EXPECT_EQ(std::memcmp(plain.Row(0), px, 8), 0);

  // A channel wider than 8 bits packs and expands through its top 8 bits.
  const ChannelMask ten{4, 10};
  EXPECT_EQ(ChannelMasks::Pack(0xAB, ten), 0xABu << 6);
  EXPECT_EQ(ChannelMasks::Expand(0xABu << 6, ten), 0xAB);
  EXPECT_EQ(ChannelMasks::Expand(0x7C00, ChannelMask{10, 5}), 0xFF);
}

TEST(PackedDibHeader, DamagedHeadersAreRejected) {
  struct Case {
    int32_t w, h;
    uint16_t bpp;
    uint32_t clrUsed, compression, size;
  };
  const Case bad[] = {{0, 1, 8, 0, 0, 40},   {-4, 1, 8, 0, 0, 40}, {4, 0, 8, 0, 0, 40},
                      {4, 1, 8, 257, 0, 40}, {4, 1, 1, 3, 0, 40},  {4, 1, 4, 17, 0, 40},
                      {4, 1, 7, 0, 0, 40},   {4, 1, 8, 0, 1, 40},  {4, 1, 8, 0, 0, 39}};
  for (const Case& c : bad) {
    BitmapInfoHeader h{c.size, c.w, c.h, 1, c.bpp, c.compression, 0, 0, 0, c.clrUsed, 0};
    EXPECT_FALSE(PackedDib::CheckHeader(&h)) << c.w << "x" << c.h << " bpp " << c.bpp;
  }
  BitmapInfoHeader ok{40, 4, -1, 1, 8, 0, 0, 0, 0, 256, 0};
  EXPECT_TRUE(PackedDib::CheckHeader(&ok));
}

TEST(PackedDibHeader, AttachWithLengthRejectsTablesAndRowsThatDoNotFit) {
  // 8 bpp, 4 x 2, two colours: 40 + 8 + 2 rows of 4 bytes = 56 bytes.
  std::vector<uint8_t> block(56, 0);
  BitmapInfoHeader h{40, 4, 2, 1, 8, 0, 0, 0, 0, 2, 0};
  std::memcpy(block.data(), &h, sizeof h);
  auto* info = reinterpret_cast<BitmapInfo*>(block.data());
  PackedDib dib;
  EXPECT_TRUE(dib.Attach(info, block.size(), nullptr));
  PackedDib shortRows, shortTable, hugeHeader, bigClr16;
  EXPECT_FALSE(shortRows.Attach(info, 55, nullptr));
  EXPECT_FALSE(shortTable.Attach(info, 44, nullptr));
  info->bmiHeader.biSize = 0x7FFFFFF0;
  EXPECT_FALSE(hugeHeader.Attach(info, block.size(), nullptr));
  info->bmiHeader = h;
  info->bmiHeader.biBitCount = 16;
  info->bmiHeader.biClrUsed = 0x40000000;
  EXPECT_FALSE(bigClr16.Attach(info, block.size(), nullptr));
  // A colour count that wraps to 0 once the three masks are added (found by the fuzzer).
  PackedDib wrapped;
  info->bmiHeader.biCompression = kBiBitfields;
  info->bmiHeader.biClrUsed = 0xFFFFFFFD;
  EXPECT_FALSE(wrapped.Attach(info, block.size(), nullptr));
  EXPECT_EQ(bigClr16.Info(), nullptr) << "a failed attach leaves the object unchanged";

  // Indices past a short table read as black.
  info->bmiHeader = h;
  PackedDib pal, wide;
  ASSERT_TRUE(pal.Attach(info, block.size(), nullptr));
  pal.Colors()[0] = {10, 20, 30, 0};
  pal.Colors()[1] = {40, 50, 60, 0};
  pal.Row(0)[0] = 1;
  pal.Row(0)[1] = 200;
  ASSERT_TRUE(wide.Create(4, 2, 24));
  ASSERT_TRUE(wide.ConvertFrom(0, 0, &pal, nullptr));
  const uint8_t expect[] = {40, 50, 60, 0, 0, 0};
  EXPECT_EQ(std::memcmp(wide.Row(0), expect, 6), 0);
}

TEST(PackedDibHeader, AttachingReleasesAnOwnedBlockAndNeverFreesTheAttachedOne) {
  std::vector<uint8_t> block(40 + 4 * 2 + 4, 0);
  BitmapInfoHeader h{40, 1, 1, 1, 8, 0, 0, 0, 0, 2, 0};
  std::memcpy(block.data(), &h, sizeof h);
  {
    PackedDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 32));
    ASSERT_TRUE(dib.Attach(reinterpret_cast<BitmapInfo*>(block.data()), block.size(), nullptr));
    EXPECT_FALSE(dib.Owns());
  }  // the sanitizer build catches a free of `block` or a leak of the created block here
  EXPECT_EQ(block[0], 40);
}

TEST(PackedDibHeader, SizesThatDoNotFitAreRefused) {
  PackedDib dib;
  EXPECT_FALSE(dib.Create(1, INT32_MIN, 32));
  EXPECT_FALSE(dib.Create(INT32_MAX, 1, 32));
  EXPECT_FALSE(dib.Create(65536, 65536, 32));
  EXPECT_TRUE(dib.Create(3, 2, 24));
  EXPECT_EQ(dib.Header().biSizeImage, 2u * 12u);
  // The grey table of a created palette DIB: entry i is floor(255 i / 2^bpp).
  PackedDib four;
  ASSERT_TRUE(four.Create(1, 1, 4));
  EXPECT_EQ(four.ColorCount(), 16u);
  EXPECT_EQ(four.Colors()[15].rgbRed, 239);
}

TEST(ClipRectPair, TrimsBothRectanglesTogether) {
  struct Case {
    Rect a, b;
    bool ok;
    Rect a2, b2;
  };
  const Rect boundsA{0, 0, 10, 10}, boundsB{0, 0, 5, 5};
  const Case cases[] = {
      {{-2, -3, 3, 2}, {0, 0, 5, 5}, true, {0, 0, 3, 2}, {2, 3, 5, 5}},
      {{8, 8, 13, 13}, {0, 0, 5, 5}, true, {8, 8, 10, 10}, {0, 0, 2, 2}},
      {{0, 0, 5, 5}, {-1, 3, 4, 8}, true, {1, 0, 5, 2}, {0, 3, 4, 5}},
      {{10, 0, 15, 5}, {0, 0, 5, 5}, false, {}, {}},
  };
  for (const Case& c : cases) {
    Rect a = c.a, b = c.b;
    EXPECT_EQ(ClipRectPair(&a, &b, &boundsA, &boundsB), c.ok);
    if (c.ok) {
      EXPECT_EQ(a, c.a2);
      EXPECT_EQ(b, c.b2);
    }
  }
}

}  // namespace
