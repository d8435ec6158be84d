/*
 * These tests pin down which blits an 8 bpp destination accepts and which bytes the accepted ones
 * leave behind. Most calls go through the surface's Blt or FillRect, while the mirrored copy and
 * the two adjust calls go straight to g_pixelOps8. The expected bytes are small enough to work out
 * by hand, and the checks on untouched pixels rely on a new surface starting at zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx_test_support.h"

using namespace gfx_test;

namespace {

TEST(PixelOps8, AcceptAndRefuseTable) {
  struct Case {
    const char* name;
    uint32_t flags, alpha, color;
    bool gray;  // source is 8 bpp (else 32 bpp)
    bool ok;
  };
  // The last two values of a row are the source depth and the expected answer. Blending passes at
  // the ends of the opacity range, 255 and 0, and is refused at 128; the alpha byte of a colour
  // source follows the same pattern.
  const Case cases[] = {
      {"copy", 0, 0, 0, true, true},
      {"copy from 32 bpp", 0, 0, 0, false, false},
      {"opaque blend", kBlitAlphaValid, 255, 0, true, true},
      {"blend at 128", kBlitAlphaValid, 128, 0, true, false},
      {"blend at 0", kBlitAlphaValid, 0, 0, true, true},
      {"blend mode 1", 1, 0, 0, true, false},
      {"no-shortcut blend", kBlitNoShortcut, 0, 0, true, false},
      {"image alpha", kBlitPixelAlpha, 0, 0, true, false},
      {"rule", kBlitRule, 0, 100, true, false},
      {"dest alpha", kBlitDestAlpha, 0, 0, true, false},
      {"image alpha to dest alpha", kBlitDestAlpha | kBlitPixelAlpha, 0, 0, true, false},
      {"channel copy", kBlitChannelMask, 0, 0, true, true},
      {"opaque colour", kBlitColorSource, 0, 0xFF000080, true, true},
      {"colour alpha 0", kBlitColorSource, 0, 0x00000080, true, true},
      {"colour alpha 128", kBlitColorSource, 0, 0x80000080, true, false},
      {"colour mask", kBlitColorSource | kBlitPixelAlpha, 0, 0xFF000080, true, false},
      {"colour to dest alpha", kBlitColorSource | kBlitDestAlpha, 0, 0xFF000080, true, false},
      {"colour channels", kBlitColorSource | kBlitChannelMask, 0, 0xFF000080, true, false},
      {"blurred mask", kBlitColorSource | kBlitBlur | kBlitPixelAlpha, 0, 0xFF000080, true, false},
      {"compiled", kBlitCompiled, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    auto dst = Surface(8, 4, 4), gray = Surface(8, 4, 4), wide = Surface(32, 4, 4);
    BlitParams p;
    p.flags = c.flags;
    p.alpha = c.alpha;
    p.color = c.color;
    // Set for all rows, so the channel copy row has a source byte selected; with the full top byte
    // it is a plain byte copy and therefore accepted.
    p.channelMask = 0xFF000000;
    EXPECT_EQ(dst->Blt(nullptr, c.gray ? gray.get() : wide.get(), nullptr, &p), c.ok) << c.name;
  }
  AdjustParams ap;
  auto dst = Surface(8, 2, 2);
  const Rect r{0, 0, 2, 2};
  EXPECT_FALSE(g_pixelOps8->Greyscale(dst.get(), &r, dst.get(), &r, &ap));
  EXPECT_FALSE(g_pixelOps8->Invert(dst.get(), &r, dst.get(), &r, &ap));
}

TEST(PixelOps8, FillBlendColourAndChannelCopies) {
  auto dst = Surface(8, 3, 1);
  EXPECT_TRUE(dst->FillRect(nullptr, 0x12345680));
  EXPECT_EQ(Px8(*dst, 2, 0), 0x80);

  // The alpha byte of a 32 bpp image becomes the 8 bpp mask.
  auto img = Surface(32, 3, 1);
  Px(*img, 0, 0) = 0xAB000000;
  Px(*img, 1, 0) = 0x11FFFFFF;
  BlitParams p;
  p.flags = kBlitChannelMask;
  p.channelMask = 0xFF000000;
  ASSERT_TRUE(dst->Blt(nullptr, img.get(), nullptr, &p));
  EXPECT_EQ(Px8(*dst, 0, 0), 0xAB);
  EXPECT_EQ(Px8(*dst, 1, 0), 0x11);
  EXPECT_EQ(Px8(*dst, 2, 0), 0x00);
  // A lower channel: green is the highest byte with bits set.
  p.channelMask = 0x0000F000;
  // Green is 0x55 and the mask selects its high nibble, giving 0x50. The low nibble of the old
  // mask byte 0xAB is outside the channel mask and stays, so the result is 0x5B.
  Px(*img, 0, 0) = 0x00005500;
  ASSERT_TRUE(dst->Blt(nullptr, img.get(), nullptr, &p));
  EXPECT_EQ(Px8(*dst, 0, 0), (0xAB & 0x0F) | 0x50);

  // The masked copy clips: a rectangle reaching past both surfaces draws only what lies inside.
  auto small = Surface(8, 2, 1), big = Surface(8, 4, 1);
  for (int x = 0; x < 4; ++x) Px8(*big, x, 0) = static_cast<uint8_t>(10 + x);
  p.channelMask = 0xFF000000;
  // Both rectangles are four wide, but destination columns 2 to 4 lie outside the two-pixel
  // surface. Column 1 survives and must still pair with source column 0, value 10; column 0 is
  // outside the rectangle and stays 0.
  const Rect d{1, 0, 5, 1}, s{0, 0, 4, 1};
  ASSERT_TRUE(small->Blt(&d, big.get(), &s, &p));
  EXPECT_EQ(Px8(*small, 0, 0), 0);
  EXPECT_EQ(Px8(*small, 1, 0), 10);
}

TEST(PixelOps8, MirroredCopyAndSmoothStretch) {
  auto src = Surface(8, 4, 1), dst = Surface(8, 4, 1);
  for (int x = 0; x < 4; ++x) Px8(*src, x, 0) = static_cast<uint8_t>(x + 1);
  BlitParams p;
  p.flags = kBlitMirrorX;
  p.channelMask = 0;
  // A left edge greater than the right one describes a mirrored source. Destination column 0 shows
  // source column left - 1 = 3, which holds 4.
  Rect sr{4, 0, 0, 1};
  const Rect dr = dst->Bounds();
  ASSERT_TRUE(g_pixelOps8->Copy(dst.get(), &dr, src.get(), &sr, &p));
  EXPECT_EQ(Px8(*dst, 0, 0), 4) << "the source's last column comes first";
  EXPECT_EQ(Px8(*dst, 3, 0), 1);

  auto quad = Surface(8, 2, 2), big = Surface(8, 4, 4);
  Px8(*quad, 0, 0) = 0;
  Px8(*quad, 1, 0) = 100;
  Px8(*quad, 0, 1) = 200;
  Px8(*quad, 1, 1) = 40;
  BlitParams smooth;
  smooth.flags = kBlitSmooth;
  const Rect four{0, 0, 4, 4};
  // Destination column 2 falls halfway between the two source columns, so (2,0) is (0 + 100) / 2 =
  // 50. At (2,2) all four pixels weigh the same: (0 + 100 + 200 + 40) / 4 = 85.
  ASSERT_TRUE(big->Blt(&four, quad.get(), nullptr, &smooth));
  EXPECT_EQ(Px8(*big, 0, 0), 0);
  EXPECT_EQ(Px8(*big, 2, 0), 50);
  EXPECT_EQ(Px8(*big, 0, 2), 100);
  EXPECT_EQ(Px8(*big, 2, 2), 85);
}

TEST(PixelOps8, BlurAndItsRadiusZeroForward) {
  auto src = Surface(8, 3, 1), dst = Surface(8, 3, 1);
  Px8(*src, 1, 0) = 255;
  BlitParams p;
  p.flags = kBlitBlur;
  p.radius = 1;
  // The edge results are 255 / 3 = 85: a border pixel still divides by a full three-wide window,
  // not by the two pixels inside the surface, which would give 127.
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  EXPECT_EQ(Px8(*dst, 0, 0), 85);
  EXPECT_EQ(Px8(*dst, 2, 0), 85);
  // Radius 0 is the plain image blit: the opaque copy, or (with 0x800) a refusal.
  p.radius = 0;
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  EXPECT_EQ(Px8(*dst, 0, 0), 0);
  EXPECT_EQ(Px8(*dst, 1, 0), 255);
  p.flags |= kBlitPixelAlpha;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p));
}

}  // namespace
