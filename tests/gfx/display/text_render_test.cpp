/*
 * Checks how text is measured and drawn on a surface, mostly with antialiasing both off and on,
 * and how 4 x 4 blocks of coverage shrink to one byte. With antialiasing the text goes through a
 * face four times as large, so many expectations are large sizes divided by four. Each TextTest
 * gets its own cleared surface and releases the shared graphics environment afterwards, so no work
 * surface carries over to the next test. Fonts are attached to a surface by pointer and are
 * declared before they are attached.
 */
#include "gfx/text_render.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display_support.h"
#include "gfx/dib_surface.h"
#include "gfx/gfx_environment.h"
#include "gfx/text_font.h"
#include "platform/text_encoding.h"

// Allocations through operator new so far in this test program (allocation_count.cpp).
size_t AllocationCount();

namespace {

using display_test::MakeSurface;
using display_test::PixelAt;
using display_test::Pixels;

// The text calls take CP932 bytes, so the literals are converted once here.
const std::string kGothic = platform::Utf8ToCp932("ＭＳ ゴシック");
const std::string kA = platform::Utf8ToCp932("あ");

// The expected bytes are not always the plain sum: one covered pixel gives 15, but eight give 127
// rather than 120 and sixteen give 246 rather than 240. The result is written in place, so block n
// of the first row ends up at byte n of the same buffer.
TEST(Downsample4x4, SumsEachBlockOfCoverage) {
  // Four blocks side by side with 0, 1, 8 and 16 covered pixels (15 each), then a second block row.
  struct Case {
    int covered;
    uint8_t expected;
  } cases[] = {{0, 0}, {1, 15}, {8, 127}, {16, 246}};
  for (int32_t pitch : {16, -16}) {
    std::vector<uint8_t> buffer(16 * 8, 0);
    // With a negative pitch the top row is the last one in memory: it starts at byte 112, and row
    // 7 is found at 112 - 7 * 16 = 0.
    uint8_t* top = pitch > 0 ? buffer.data() : buffer.data() + 16 * 7;  // rows may run either way
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return top[y * pitch + x]; };
    for (int block = 0; block < 4; ++block) {
      for (int n = 0; n < cases[block].covered; ++n) {
        // Pixels fill a block row by row, so n = 5 lands in column 1 of its second row and eight
        // pixels cover the upper half.
        at(block * 4 + n % 4, n / 4) = 15;
        at(block * 4 + n % 4, 4 + n / 4) = 15;  // the same pattern in the second block row
      }
    }
    // The last two arguments count result pixels: 16 x 8 coverage bytes become 4 x 2.
    Downsample4x4(top, pitch, 4, 2);
    for (int block = 0; block < 4; ++block) {
      EXPECT_EQ(at(block, 0), cases[block].expected) << cases[block].covered << " pitch " << pitch;
      EXPECT_EQ(at(block, 1), cases[block].expected) << cases[block].covered << " pitch " << pitch;
    }
  }
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { surface = MakeSurface(128, 64, 0); }
  void TearDown() override { ReleaseGfxEnvironment(); }
  Rect Measure(const std::string& text) {
    // The box starts at -1, so a call that reports success without writing it is noticed.
    Rect box{-1, -1, -1, -1};
    EXPECT_TRUE(surface->MeasureText(text.c_str(), &box));
    return box;
  }
  std::unique_ptr<DibSurface> surface;
};

TEST_F(TextTest, MeasuresTheCellAtBothSizes) {
  TextFont font(kGothic.c_str(), 16);
  Rect box;
  EXPECT_FALSE(surface->MeasureText(kA.c_str(), &box));  // no font yet
  surface->SetFont(&font);
  for (uint32_t antialias : {0u, 1u}) {
    surface->SetAntialias(antialias);
    // The large face measures 64 pixels here, and a quarter of that gives the same 16 as the small
    // face. Empty text has no width but keeps the line's height.
    EXPECT_EQ(Measure(kA), (Rect{0, 0, 16, 16})) << antialias;
    EXPECT_EQ(Measure("A"), (Rect{0, 0, 8, 16})) << antialias;
    EXPECT_EQ(Measure(""), (Rect{0, 0, 0, 16})) << antialias;
  }
}

TEST_F(TextTest, DrawingAKnownCharacterAllocatesNothing) {
  TextFont font(kGothic.c_str(), 16);
  surface->SetFont(&font);
  const std::string line = kA + "A" + kA;
  for (uint32_t antialias : {0u, 1u}) {
    surface->SetAntialias(antialias);
    // Each antialias setting uses a different face, so each needs a warm-up of its own before
    // counting starts.
    ASSERT_TRUE(surface->DrawTextColor(2, 3, nullptr, line.c_str(), 0xFF204060));  // warm-up
    // The count covers the whole program, so anything in the loop that used operator new would be
    // counted too; the line is built beforehand for that reason.
    const size_t before = AllocationCount();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(surface->DrawTextColor(2 + i, 3, nullptr, line.c_str(), 0xFF204060));
      Rect box;
      ASSERT_TRUE(surface->MeasureText(line.c_str(), &box));
    }
    EXPECT_EQ(AllocationCount(), before) << antialias;
  }
}

TEST_F(TextTest, TheLargeBoxIsDividedRoundingUp) {
  TextFont font("IPAGothic", 9);  // four times: a 36-pixel cell whose em is 33 pixels
  surface->SetFont(&font);
  ASSERT_NE(font.GetHFont(true), nullptr);
  // Pins the face's real width, because the test means something only for a size that four does
  // not divide: 33 / 4 is 8.25, which rounds down to 8 and up to 9.
  ASSERT_EQ(font.GetHFont(true)->Measure(kA).cx, 33);
  surface->SetAntialias(1);
  EXPECT_EQ(Measure(kA), (Rect{0, 0, 9, 9}));
}

TEST_F(TextTest, AnItalicFaceWidensTheBoxByItsCell) {
  TextFont font(kGothic.c_str(), 16);
  // Set before the first measurement, since a face once made is kept until DeleteFonts.
  font.LogicalFont().italic = 1;
  surface->SetFont(&font);
  EXPECT_EQ(Measure("A"), (Rect{0, 0, 8 + 16, 16}));
  surface->SetAntialias(1);
  // The large letter is 32 wide, so 32 / 4 + 64 = 72; adding the cell before the division would
  // give 24.
  EXPECT_EQ(Measure("A"), (Rect{0, 0, 8 + 64, 16}));  // the large face's cell, added after dividing
}

TEST_F(TextTest, FontsAreMadeOnceAndRemadeAfterDeleting) {
  TextFont font(kGothic.c_str(), 16);
  platform::Font* large = font.GetHFont(true);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(font.GetHFont(true), large);
  EXPECT_EQ(large->Metrics().height, 64);
  EXPECT_EQ(font.GetHFont(false)->Metrics().height, 16);
  font.DeleteFonts();
  // The remade face is not compared with the old pointer, because an allocator may hand out the
  // same address again.
  ASSERT_NE(font.GetHFont(true), nullptr);
  EXPECT_EQ(font.GetHFont(true)->Metrics().height, 64);
  // Four times this height is 2^32, which no longer fits in 32 bits; the result is a null face,
  // and drawing with such a font reports failure.
  TextFont tooLarge(kGothic.c_str(), 0x40000000);
  EXPECT_EQ(tooLarge.GetHFont(true), nullptr);
  surface->SetFont(&tooLarge);
  EXPECT_FALSE(surface->DrawTextColor(0, 0, nullptr, "A", 0xFFFFFFFF));
}

TEST_F(TextTest, DrawsCoverageInTheColourAndEmptyTextDrawsNothing) {
  TextFont font(kGothic.c_str(), 16);
  surface->SetFont(&font);
  EXPECT_TRUE(surface->DrawTextColor(3, 4, nullptr, "", 0xFFFFFFFF));
  EXPECT_EQ(Pixels(*surface), Pixels(*MakeSurface(128, 64, 0)));
  for (uint32_t antialias : {0u, 1u}) {
    // Clears the previous round's text, which would otherwise be counted among this round's
    // alphas.
    surface->FillRect(nullptr, 0);
    surface->SetAntialias(antialias);
    ASSERT_TRUE(surface->DrawTextColor(3, 4, nullptr, kA.c_str(), 0xFFFFFFFF));
    // The coverage becomes the alpha of the white text.
    std::set<uint32_t> alphas;
    int covered = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        uint32_t alpha = PixelAt(*surface, x, y) >> 24;
        alphas.insert(alpha);
        if (alpha) {
          ++covered;
          EXPECT_EQ(PixelAt(*surface, x, y) & 0xFFFFFF, 0xFFFFFFu);
          // The 16-pixel cell drawn at (3, 4) spans columns 3 to 18 and rows 4 to 19.
          EXPECT_TRUE(x >= 3 && x < 19 && y >= 4 && y < 20) << x << "," << y;
        }
      }
    EXPECT_GT(covered, 20);
    if (antialias) {
      EXPECT_GT(alphas.size(), 2u);  // partly covered blocks
      // 246 is what a fully covered 4 x 4 block yields, so antialiased text never reaches 255.
      EXPECT_LE(*alphas.rbegin(), 246u);
    } else {
      EXPECT_EQ(alphas, (std::set<uint32_t>{0, 255}));  // covered or not
    }
  }
}

TEST_F(TextTest, ClippedTextEqualsUnclippedTextInsideTheClip) {
  TextFont font(kGothic.c_str(), 16);
  const std::string text = kA + "Ag" + platform::Utf8ToCp932("漢字");
  for (uint32_t antialias : {0u, 1u}) {
    auto full = MakeSurface(128, 64, 0xFF202020);
    auto clipped = MakeSurface(128, 64, 0xFF202020);
    full->SetFont(&font);
    clipped->SetFont(&font);
    full->SetAntialias(antialias);
    clipped->SetAntialias(antialias);
    ASSERT_TRUE(full->DrawTextColor(5, 6, nullptr, text.c_str(), 0xFFFFFF00));
    // The clip cuts through glyphs: the first one spans columns 5 to 20 and the clip starts at 13,
    // while rows 9 to 16 lie inside the text's 6 to 21.
    Rect clip{13, 9, 47, 17};
    ASSERT_TRUE(clipped->DrawTextColor(5, 6, &clip, text.c_str(), 0xFFFFFF00));
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        ASSERT_EQ(PixelAt(*clipped, x, y), inside ? PixelAt(*full, x, y) : 0xFF202020u)
            << x << "," << y << " antialias " << antialias;
      }
    Rect away{100, 50, 120, 60};
    auto before = Pixels(*clipped);
    // Text wholly outside the clip counts as success and changes no pixel.
    EXPECT_TRUE(clipped->DrawTextColor(5, 6, &away, text.c_str(), 0xFFFFFF00));
    EXPECT_EQ(Pixels(*clipped), before);
  }
}

// The work surface is shared by every text: what an earlier, larger text left in it must not show
// in the parts of a later box that its own glyph cell does not cover.
TEST_F(TextTest, EarlierTextsLeaveNothingBehind) {
  TextFont font("IPAGothic", 9);  // a box rounded up from 33 to 36 large pixels
  TextFont italic(kGothic.c_str(), 16);
  italic.LogicalFont().italic = 1;
  TextFont wide(kGothic.c_str(), 48);
  for (TextFont* later : {&font, &italic}) {
    for (uint32_t antialias : {0u, 1u}) {
      // Dropping the environment gives the reference text a newly made work surface.
      ReleaseGfxEnvironment();
      auto fresh = MakeSurface(128, 64, 0);
      fresh->SetFont(later);
      fresh->SetAntialias(antialias);
      ASSERT_TRUE(fresh->DrawTextColor(0, 0, nullptr, "A", 0xFFFFFFFF));
      // Fill the work surface with coverage first, then draw the same text.
      auto used = MakeSurface(128, 64, 0);
      used->SetFont(&wide);
      used->SetAntialias(antialias);
      const std::string block = platform::Utf8ToCp932("■■■■■■■■");
      ASSERT_TRUE(used->DrawTextColor(0, 0, nullptr, block.c_str(), 0xFFFFFFFF));
      // This clears only the target. The coverage of the wide text stays in the work surface, and
      // releasing the environment here would make the comparison pointless.
      used->FillRect(nullptr, 0);
      used->SetFont(later);
      ASSERT_TRUE(used->DrawTextColor(0, 0, nullptr, "A", 0xFFFFFFFF));
      EXPECT_EQ(Pixels(*used), Pixels(*fresh)) << "antialias " << antialias;
    }
  }
}

}  // namespace
