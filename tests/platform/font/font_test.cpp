/*
 * Creates fonts, measures text and draws it into small in-memory canvases whose pixels are then
 * read back. Text and face names are passed as CP932, so Japanese literals are converted first.
 * Many checks rest on cell arithmetic: ascent, descent and advance widths are worked out by hand
 * and the ink has to stay inside the resulting cell. The replaced global operator new counts
 * allocations, which the last test compares before and after repeated drawing.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/text_encoding.h"

// Counts allocations on every thread, so that a test can see a warm font draw without allocating.
// The replacement pair is malloc and free throughout, which the compiler cannot see across files.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  // Only the total is read and no other data is published through it, so relaxed ordering is
  // enough.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for a size of 0, which would look like exhausted memory, so such a
  // request asks for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace platform {
namespace {

const std::string kGothic = Utf8ToCp932("ＭＳ ゴシック");
const std::string kMincho = Utf8ToCp932("ＭＳ 明朝");
const std::string kA = Utf8ToCp932("あ");

// A positive height asks for the height of the whole cell and a negative one for the em, as in the
// Windows LOGFONT. Weight and italic keep their defaults, and tests that need them change the
// returned copy.
LogFont Describe(const std::string& face, int32_t height) {
  LogFont font;
  font.height = height;
  font.charSet = 1;
  // faceName is a fixed array, so a name that is too long is cut to fit.
  CopyCp932Bounded(font.faceName, sizeof font.faceName, face);
  return font;
}

// An 8 bits-per-pixel canvas, top-down.
struct Canvas {
  int32_t width, height;
  std::vector<uint8_t> pixels;
  // A fill that is neither the text nor the background colour lets a test tell untouched pixels
  // from painted ones.
  Canvas(int32_t w, int32_t h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  // The first width is the length of a row in bytes and the second its length in pixels, equal at
  // 8 bits per pixel. The target points into this canvas, so it must not outlive it.
  GlyphTarget Target() { return GlyphTarget{pixels.data(), width, width, height, 8}; }
  uint8_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
  // The bounding box of every pixel holding `value`; empty (right <= left) when none does.
  Rect BoxOf(uint8_t value) const {
    // Starts inside out, so the first match sets all four sides. Right and bottom are exclusive: a
    // single match at (3, 5) gives 3, 5, 4, 6, and no match leaves right at 0.
    Rect box{width, height, 0, 0};
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (At(x, y) == value) {
          box.left = std::min(box.left, x), box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }
};

TEST(Font, SystemGothicAt16HasFullAndHalfWidthCellsWithInkInside) {
  auto font = Font::Create(Describe(kGothic, 16));
  ASSERT_NE(font, nullptr);
  // The requested face may be served by another font file, so the path of the file in use is what
  // gets checked.
  EXPECT_NE(font->FacePath().find("gothic"), std::string::npos) << font->FacePath();
  const TextMetrics& metrics = font->Metrics();
  EXPECT_EQ(metrics.height, 16);
  EXPECT_EQ(metrics.ascent, 14);  // 16 x 220 / 256 = 13.75
  // The descent is what the rounded ascent leaves of the cell, 16 - 14.
  EXPECT_EQ(metrics.descent, 2);

  struct Case {
    std::string text;
    int32_t width;
  } cases[] = {{kA, 16}, {"A", 8}, {Utf8ToCp932("漢"), 16}, {"g", 8}};
  // Full-width characters advance by the cell height of 16 and half-width ones by half of it.
  for (const Case& c : cases) {
    SCOPED_TRACE(Cp932ToUtf8(c.text));
    TextExtent extent = font->Measure(c.text);
    EXPECT_EQ(extent.cx, c.width);
    EXPECT_EQ(extent.cy, 16);
    // With the text at (10, 10), a full-width cell covers 10 to 25 in both directions. The fill of
    // 7 marks what lies outside it.
    Canvas canvas(40, 40, 7);
    font->Draw(canvas.Target(), 10, 10, nullptr, c.text, 255, 0, true);
    Rect ink = canvas.BoxOf(255);
    ASSERT_LT(ink.left, ink.right) << "no coverage";
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 10 + c.width);
    EXPECT_LE(ink.bottom, 26);
    // The cell is text or background, nothing around it is touched.
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        bool inCell = x >= 10 && x < 10 + c.width && y >= 10 && y < 26;
        uint8_t p = canvas.At(x, y);
        // Just the two exact colours are accepted inside the cell, so an edge blended between them
        // would fail.
        ASSERT_TRUE(inCell ? p == 0 || p == 255 : p == 7) << x << "," << y;
      }
    }
  }
}

TEST(Font, SystemMinchoUsesTheMinchoStandIn) {
  auto font = Font::Create(Describe(kMincho, 32));
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->FacePath().find("mincho"), std::string::npos) << font->FacePath();
  EXPECT_EQ(font->Metrics().ascent, 28);  // 32 x 220 / 256 = 27.5, rounded
  EXPECT_EQ(font->Metrics().descent, 4);
  // Two full-width characters of 32 and two half-width ones of 16 add up to 96.
  EXPECT_EQ(font->Measure(kA + kA + "AB").cx, 32 + 32 + 16 + 16);
}

TEST(Font, OtherFacesFillTheCellWithTheirAscentAndDescent) {
  // IPAGothic by its own name: win ascent 1802, descent 401 of 2048 units per em.
  auto font = Font::Create(Describe("IPAGothic", 16));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Metrics().height, 16);
  EXPECT_EQ(font->Metrics().ascent, 13);  // 16 x 1802 / 2203 = 13.09
  EXPECT_EQ(font->Metrics().descent, 3);
  // The em is 16 x 2048 / 2203 = 14.87, rounded to 15, which leaves 16 - 15 = 1 pixel of leading.
  EXPECT_EQ(font->Metrics().internalLeading, 1);  // the em is 15 pixels
  // A full-width glyph advances by one em, so the width is 15 although the cell is 16 high.
  EXPECT_EQ(font->Measure(kA).cx, 15);
  EXPECT_EQ(font->Measure(kA).cy, 16);
}

TEST(Font, UnknownFacesFallBackToAJapaneseFace) {
  // The empty name asks for no face in particular and has to take the same fallback as an unknown
  // one.
  for (const std::string& face : {std::string("No Such Face 123"), std::string()}) {
    auto font = Font::Create(Describe(face, 16));
    ASSERT_NE(font, nullptr) << face;
    EXPECT_NE(font->FacePath().find("gothic"), std::string::npos) << font->FacePath();
    EXPECT_GT(font->Measure(kA).cx, 0);
  }
}

TEST(Font, OutOfRangeHeightsMakeNoFont) {
  EXPECT_EQ(Font::Create(Describe(kGothic, 100000)), nullptr);
  EXPECT_EQ(Font::Create(Describe(kGothic, -100000)), nullptr);
  // The sign only selects em over cell height, so -100000 is refused for its size and not for
  // being negative.
  auto byEm = Font::Create(Describe(kGothic, -16));
  ASSERT_NE(byEm, nullptr);
  EXPECT_EQ(byEm->Measure(kA).cx, 16);
}

TEST(Font, TruncatedAndUnmappableCharactersNeverBreakTheText) {
  auto font = Font::Create(Describe(kGothic, 16));
  ASSERT_NE(font, nullptr);
  // A lead byte with no trail byte is no character: it neither measures nor draws.
  EXPECT_EQ(font->Measure("A\x82").cx, 8);
  Canvas a(32, 16), truncated(32, 16);
  font->Draw(a.Target(), 0, 0, nullptr, "A", 255, 0, true);
  font->Draw(truncated.Target(), 0, 0, nullptr, "A\x82", 255, 0, true);
  EXPECT_EQ(a.pixels, truncated.pixels);
  // A pair with no mapping is one character, shown with the default glyph.
  const std::string unmapped = "\x85\x40";
  int32_t width = font->Measure(unmapped).cx;
  EXPECT_GE(width, 0);
  // The A adds its usual 8 pixels, so decoding has to resume on the right byte after an unmapped
  // pair.
  EXPECT_EQ(font->Measure(unmapped + "A").cx, width + 8);
  Canvas canvas(64, 16);
  // No pixels are compared here; the drawing only has to return.
  font->Draw(canvas.Target(), 0, 0, nullptr, unmapped + "A", 255, 0, true);
}

TEST(Font, ClippedTextEqualsUnclippedTextInsideTheClip) {
  auto font = Font::Create(Describe(kGothic, 16));
  ASSERT_NE(font, nullptr);
  const std::string text = kA + "Ag" + Utf8ToCp932("漢字");
  // The fill of 9 matches neither the text colour 255 nor the background 1, so painting outside
  // the clip shows up in both cases.
  Canvas full(80, 24, 9), clipped(80, 24, 9);
  font->Draw(full.Target(), 3, 4, nullptr, text, 255, 1, true);
  Rect clip{11, 7, 40, 15};
  font->Draw(clipped.Target(), 3, 4, &clip, text, 255, 1, true);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      // Right and bottom are exclusive, so the clip holds x from 11 to 39 and y from 7 to 14.
      bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      ASSERT_EQ(clipped.At(x, y), inside ? full.At(x, y) : 9) << x << "," << y;
    }
  // Text partly outside the target is cut at its edges.
  Canvas small(10, 10);
  font->Draw(small.Target(), -5, -5, nullptr, text, 255, 1, true);
  // At 2^30 the text lies wholly beyond the right and bottom edges, while start plus text width
  // still fits in 32 bits. Neither of these two calls has its pixels compared.
  font->Draw(small.Target(), 1 << 30, 1 << 30, nullptr, text, 255, 1, true);
}

TEST(Font, TransparentTextLeavesTheBackground) {
  auto font = Font::Create(Describe(kGothic, 16));
  ASSERT_NE(font, nullptr);
  Canvas canvas(16, 16, 5);
  font->Draw(canvas.Target(), 0, 0, nullptr, kA, 200, 0, false);
  // The canvas was filled with 5, so a right edge of 0 means that no pixel received the background
  // colour.
  EXPECT_EQ(canvas.BoxOf(0).right, 0);
  EXPECT_LT(canvas.BoxOf(200).left, canvas.BoxOf(200).right);
}

TEST(Font, DrawsWholeWordsAt32BitsPerPixel) {
  auto font = Font::Create(Describe(kGothic, 16));
  ASSERT_NE(font, nullptr);
  // Each byte of this fill differs from the same byte of both colours, so a pixel that was skipped
  // or only partly written fails the comparison.
  std::vector<uint32_t> pixels(16 * 16, 0x11223344u);
  GlyphTarget target{reinterpret_cast<uint8_t*>(pixels.data()), 16 * 4, 16, 16, 32};
  font->Draw(target, 0, 0, nullptr, kA, 0x00FFFFFFu, 0x00000000u, true);
  int ink = 0;
  for (uint32_t p : pixels) {
    ASSERT_TRUE(p == 0x00FFFFFFu || p == 0) << std::hex << p;
    ink += p != 0;
  }
  EXPECT_GT(ink, 10);
}

TEST(Font, ItalicAndBoldAreSynthesised) {
  LogFont upright = Describe(kGothic, 32);
  LogFont slanted = upright;
  slanted.italic = 1;
  LogFont heavy = upright;
  heavy.weight = kFwBold;
  auto regular = Font::Create(upright);
  auto italic = Font::Create(slanted);
  auto bold = Font::Create(heavy);
  ASSERT_TRUE(regular && italic && bold);
  EXPECT_EQ(regular->Metrics().italic, 0);
  EXPECT_EQ(italic->Metrics().italic, 1);
  // Slanting shears the glyph and leaves its advance alone, while emboldening makes the advance
  // wider.
  EXPECT_EQ(italic->Measure("I").cx, regular->Measure("I").cx);
  EXPECT_GT(bold->Measure("I").cx, regular->Measure("I").cx);
  Canvas r(48, 32), i(48, 32), b(48, 32);
  regular->Draw(r.Target(), 0, 0, nullptr, "I", 255, 0, false);
  italic->Draw(i.Target(), 0, 0, nullptr, "I", 255, 0, false);
  bold->Draw(b.Target(), 0, 0, nullptr, "I", 255, 0, false);
  // The slant moves the top of the stroke right of its foot.
  Rect upper = r.BoxOf(255), slantedBox = i.BoxOf(255);
  EXPECT_GT(slantedBox.right - slantedBox.left, upper.right - upper.left);
  auto count = [](const Canvas& c) {
    int n = 0;
    for (uint8_t p : c.pixels) n += p == 255;
    return n;
  };
  EXPECT_GT(count(b), count(r));
}

TEST(Font, AWarmFontDrawsWithoutAllocating) {
  auto font = Font::Create(Describe(kGothic, 64));
  ASSERT_NE(font, nullptr);
  const std::string text = kA + "Ag" + Utf8ToCp932("漢字");
  Canvas canvas(400, 64);
  // Read after the font and canvas exist, so their own allocations stay out of the comparison.
  long cold = g_allocations.load();
  font->Draw(canvas.Target(), 0, 0, nullptr, text, 255, 0, true);
  long before = g_allocations.load();
  EXPECT_GT(before, cold);  // the first drawing renders and keeps the glyphs
  for (int i = 0; i < 10; ++i) {
    // Each round starts at another x, so the kept glyphs have to serve whatever position they are
    // drawn at.
    font->Draw(canvas.Target(), i, 0, nullptr, text, 255, 0, true);
    font->Measure(text);
  }
  EXPECT_EQ(g_allocations.load(), before);
}

}  // namespace
}  // namespace platform
