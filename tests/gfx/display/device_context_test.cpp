/*
 * Exercises drawing between device contexts: plain, stretched and scrolling copies, then text
 * output. Held ties a surface to its memory context, and Number gives each pixel a value that
 * names its own position, so a single read shows where a copied pixel came from. The tests draw
 * through the context and read the result from the surface, which works because both refer to the
 * same pixels. The expected values follow from how each operation is cut to its buffers and
 * rectangles.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_support.h"
#include "gfx/dib_surface.h"
#include "platform/device_context.h"
#include "platform/device_context_blit.h"
#include "platform/text_encoding.h"

namespace {

using display_test::MakeSurface;
using display_test::PixelAt;
using platform::DeviceContext;

// A surface and its memory context, released together.
struct Held {
  // The surface member is declared before dc and so is initialised first; dc is obtained from it.
  explicit Held(std::unique_ptr<DibSurface> s) : surface(std::move(s)), dc(surface->GetMemDC()) {}
  // The destructor body runs before the members are destroyed, so the context is given back while
  // its surface still exists.
  ~Held() { surface->ReleaseMemDC(); }
  std::unique_ptr<DibSurface> surface;
  DeviceContext* dc;
};

// The row goes in bits 8 to 15 and the column in the low byte: (3, 1) becomes 0x80000103. The 0x80
// on top reveals whether the fourth byte was copied too.
void Number(DibSurface& surface) {
  for (int32_t y = 0; y < surface.Height(); ++y)
    for (int32_t x = 0; x < surface.Width(); ++x) *surface.Pixel32(x, y) = 0x80000000u | uint32_t(y << 8 | x);
}

TEST(DeviceContextCopies, BitBltCopiesAllFourBytesCutToBothBuffers) {
  Held src(MakeSurface(8, 8, 0));
  Number(*src.surface);
  Held dst(MakeSurface(6, 6, 0xFF00FF00));
  // Starting at x = -1 loses the first column, so target column 0 takes source column 2 + 1 = 3.
  // Five columns end after target column 3, and the ten rows stop at the target's last row, 5,
  // which takes source row 4.
  ASSERT_TRUE(platform::BitBlt(dst.dc, -1, 2, 5, 10, src.dc, 2, 1, platform::kSrcCopy));
  EXPECT_EQ(PixelAt(*dst.surface, 0, 2), 0x80000000u | (1 << 8 | 3));  // alpha kept
  EXPECT_EQ(PixelAt(*dst.surface, 3, 5), 0x80000000u | (4 << 8 | 6));
  EXPECT_EQ(PixelAt(*dst.surface, 4, 2), 0xFF00FF00u);  // past the copied width
  EXPECT_EQ(PixelAt(*dst.surface, 0, 1), 0xFF00FF00u);
  EXPECT_FALSE(platform::BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00EE0086));
  EXPECT_FALSE(platform::BitBlt(nullptr, 0, 0, 2, 2, src.dc, 0, 0, platform::kSrcCopy));
}

TEST(DeviceContextCopies, OverlappingCopiesAndDepthConversion) {
  Held one(MakeSurface(8, 8, 0));
  Number(*one.surface);
  // Source and target overlap in one buffer. Copying forwards in place would carry pixel (0, 0)
  // down the diagonal; (6, 6) must hold what (5, 5) held before the copy.
  ASSERT_TRUE(platform::BitBlt(one.dc, 1, 1, 6, 6, one.dc, 0, 0, platform::kSrcCopy));
  EXPECT_EQ(PixelAt(*one.surface, 6, 6), 0x80000000u | (5 << 8 | 5));
  EXPECT_EQ(PixelAt(*one.surface, 1, 1), 0x80000000u);
  Held grey(MakeSurface(4, 4, 0, 8));
  *grey.surface->Pixel8(1, 1) = 200;
  Held wide(MakeSurface(4, 4, 0xFFFFFFFF));
  ASSERT_TRUE(platform::BitBlt(wide.dc, 0, 0, 4, 4, grey.dc, 0, 0, platform::kSrcCopy));
  // Index 200 becomes the grey 0xC8 in three channels, with a zero top byte.
  EXPECT_EQ(PixelAt(*wide.surface, 1, 1), 0x00C8C8C8u);
  *wide.surface->Pixel32(2, 2) = 0xFF303030;
  ASSERT_TRUE(platform::BitBlt(grey.dc, 0, 0, 4, 4, wide.dc, 0, 0, platform::kSrcCopy));
  EXPECT_EQ(*grey.surface->Pixel8(2, 2), 0x30);
}

TEST(DeviceContextCopies, StretchBltScalesAndMirrors) {
  Held src(MakeSurface(2, 2, 0));
  Number(*src.surface);
  Held dst(MakeSurface(4, 4, 0));
  // Each source pixel fills a 2 x 2 block, so target (2, 1) shows source (1, 0) and (3, 3) shows
  // source (1, 1).
  ASSERT_TRUE(platform::StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, platform::kSrcCopy));
  EXPECT_EQ(PixelAt(*dst.surface, 1, 1), 0x80000000u);
  EXPECT_EQ(PixelAt(*dst.surface, 2, 1), 0x80000001u);
  EXPECT_EQ(PixelAt(*dst.surface, 3, 3), 0x80000101u);
  // A width of -4 from x = 4 covers columns 0 to 3, mirrored: column 0 shows the source's right
  // column.
  ASSERT_TRUE(platform::StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, platform::kSrcCopy));
  EXPECT_EQ(PixelAt(*dst.surface, 0, 0), 0x80000001u);
  EXPECT_EQ(PixelAt(*dst.surface, 3, 0), 0x80000000u);
}

TEST(DeviceContextCopies, ScrollDCMovesOnlyInsideTheRectangles) {
  Held held(MakeSurface(6, 10, 0));
  Number(*held.surface);
  platform::Rect area{1, 2, 5, 9};
  // Rows move up by 3 within rows 2 to 8, so rows 2 to 5 receive rows 5 to 8. Row 6 would need row
  // 9, which exists on the surface but lies outside the rectangle.
  ASSERT_TRUE(platform::ScrollDC(held.dc, 0, -3, &area, &area));
  EXPECT_EQ(PixelAt(*held.surface, 1, 2), 0x80000000u | (5 << 8 | 1));
  EXPECT_EQ(PixelAt(*held.surface, 4, 5), 0x80000000u | (8 << 8 | 4));
  EXPECT_EQ(PixelAt(*held.surface, 4, 6), 0x80000000u | (6 << 8 | 4));  // nothing scrolled in: kept
  EXPECT_EQ(PixelAt(*held.surface, 0, 2), 0x80000000u | (2 << 8 | 0));  // outside: untouched
  EXPECT_EQ(PixelAt(*held.surface, 1, 1), 0x80000000u | (1 << 8 | 1));
}

TEST(DeviceContextText, ExtTextOutFillsAndClipsInTheSelectedColours) {
  Held held(MakeSurface(40, 20, 77, 8));
  DeviceContext* dc = held.dc;
  platform::TextExtent extent;
  EXPECT_FALSE(dc->GetTextExtentPoint32("A", &extent));  // no font selected
  platform::LogFont description;
  description.height = 16;
  platform::CopyCp932Bounded(description.faceName, sizeof description.faceName,
                             platform::Utf8ToCp932("ＭＳ ゴシック"));
  auto font = platform::Font::Create(description);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(dc->SelectFont(font.get()), nullptr);
  ASSERT_TRUE(dc->GetTextExtentPoint32("AB", &extent));
  // At a height of 16 each half-width letter advances by 8, so two give 16.
  EXPECT_EQ(extent.cx, 16);
  platform::TextMetrics metrics;
  ASSERT_TRUE(dc->GetTextMetrics(&metrics));
  EXPECT_EQ(metrics.ascent + metrics.descent, 16);
  dc->SetTextColor(0x0F0F0F);  // the grey table's entry 15
  dc->SetBkColor(0x020202);
  platform::Rect rect{0, 0, 30, 20};
  ASSERT_TRUE(dc->ExtTextOut(2, 2, DeviceContext::kEtoOpaque | DeviceContext::kEtoClipped, &rect, "AB"));
  int text = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      uint8_t p = *held.surface->Pixel8(x, y);
      // Columns from 30 on lie outside the rectangle and keep the initial 77. Inside, only the
      // background 2 and the text 15 may occur, so glyph edges are not blended.
      if (x >= 30) {
        ASSERT_EQ(p, 77) << x << "," << y;
      } else {
        ASSERT_TRUE(p == 2 || p == 15) << x << "," << y;
      }
      text += p == 15;
    }
  // The opaque fill alone would satisfy the loop; this count shows that glyphs were drawn.
  EXPECT_GT(text, 10);
  // The font is declared after the surface and dies first, so it is deselected here. The call
  // returns the font that was selected until now.
  EXPECT_EQ(dc->SelectFont(nullptr), font.get());
}

}  // namespace
