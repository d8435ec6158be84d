/*
 * These tests cover a surface from its geometry to its drawing: clipping, stretch setup, the
 * choice of a driver operation from the blit flags, creation, the memory device context and the
 * shared work surface. Tables give the rectangles before and after a call. Rectangles exclude
 * their right and bottom edges, and a source whose left exceeds its right, or top its bottom, is
 * mirrored. Clip and origin are state of the destination surface and affect later calls, so the
 * table loops set what they depend on before each call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "platform/device_context.h"

using namespace gfx_test;

namespace {

TEST(DibSurfaceClip, ClipBlitRectsTable) {
  auto dst = Surface(32, 10, 10);
  // The clip and the origin are destination state, d and s go in, and d2 and s2 are the expected
  // results. A refused row leaves d2 and s2 empty, as they are not compared.
  struct Case {
    const char* name;
    Rect clip;
    int32_t xo, yo;
    Rect d, s, srcBounds;
    bool ok;
    Rect d2, s2;
  };
  // A cut on one side of a rectangle must cut the other rectangle by the same amount. With source
  // columns 2 to 6 and bounds ending at 4, two columns go from both, leaving d 0 to 2 and s 2 to
  // 4. An origin of 8 moves d to 8 to 12, and the clip at 10 then leaves s 0 to 2. A mirrored
  // source comes back in ascending order, so after the call its edges no longer show the
  // mirroring.
  const Case cases[] = {
      {"inside",
       {0, 0, 10, 10},
       0,
       0,
       {1, 1, 4, 4},
       {0, 0, 3, 3},
       {0, 0, 3, 3},
       true,
       {1, 1, 4, 4},
       {0, 0, 3, 3}},
      {"clip left and top",
       {2, 3, 10, 10},
       0,
       0,
       {0, 0, 4, 5},
       {0, 0, 4, 5},
       {0, 0, 4, 5},
       true,
       {2, 3, 4, 5},
       {2, 3, 4, 5}},
      {"source past its right edge",
       {0, 0, 10, 10},
       0,
       0,
       {0, 0, 4, 1},
       {2, 0, 6, 1},
       {0, 0, 4, 1},
       true,
       {0, 0, 2, 1},
       {2, 0, 4, 1}},
      {"origin offset",
       {0, 0, 10, 10},
       8,
       0,
       {0, 0, 4, 1},
       {0, 0, 4, 1},
       {0, 0, 4, 1},
       true,
       {8, 0, 10, 1},
       {0, 0, 2, 1}},
      // Mirrored: the first destination column shows source column s.left - 1.
      {"mirrored past the source's right edge",
       {0, 0, 10, 10},
       0,
       0,
       {0, 0, 4, 1},
       {6, 0, 2, 1},
       {0, 0, 4, 1},
       true,
       {2, 0, 4, 1},
       {2, 0, 4, 1}},
      {"mirrored, clipped at the left",
       {1, 0, 10, 10},
       0,
       0,
       {0, 0, 4, 1},
       {4, 0, 0, 1},
       {0, 0, 4, 1},
       true,
       {1, 0, 4, 1},
       {0, 0, 3, 1}},
      {"mirrored, clipped at the right",
       {0, 0, 3, 10},
       0,
       0,
       {0, 0, 4, 1},
       {4, 0, 0, 1},
       {0, 0, 4, 1},
       true,
       {0, 0, 3, 1},
       {1, 0, 4, 1}},
      {"mirrored rows",
       {0, 0, 10, 10},
       0,
       0,
       {0, 0, 1, 3},
       {0, 3, 1, 0},
       {0, 0, 1, 2},
       true,
       {0, 1, 1, 3},
       {0, 0, 1, 2}},
      {"outside", {0, 0, 10, 10}, 0, 0, {10, 0, 12, 1}, {0, 0, 2, 1}, {0, 0, 2, 1}, false, {}, {}},
  };
  for (const Case& c : cases) {
    dst->clip = c.clip;
    dst->xOrigin = c.xo;
    dst->yOrigin = c.yo;
    // ClipBlitRects writes its results into both rectangles, so it works on copies of the table's
    // values.
    Rect d = c.d, s = c.s;
    EXPECT_EQ(dst->ClipBlitRects(&d, &s, &c.srcBounds), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(d, c.d2) << c.name;
      EXPECT_EQ(s, c.s2) << c.name;
    }
  }
}

TEST(DibSurfaceClip, ClipDestRectAndSetClipRect) {
  auto dst = Surface(32, 10, 10);
  Rect r{-5, 2, 20, 30};
  dst->xOrigin = 1;
  // The origin is added before clipping: x from -5 to 20 becomes -4 to 21 and is cut to 0 to 10,
  // while y from 2 to 30 is cut to 2 to 10.
  ASSERT_TRUE(dst->ClipDestRect(&r));
  EXPECT_EQ(r, (Rect{0, 2, 10, 10}));
  const Rect wide{-3, -3, 50, 4};
  // A clip larger than the surface is trimmed to its bounds, so the stored clip never admits
  // pixels outside the surface.
  dst->SetClipRect(&wide);
  EXPECT_EQ(dst->clip, (Rect{0, 0, 10, 4}));
  const Rect inverted{6, 0, 2, 10};
  // An inverted clip is accepted and leaves nothing to draw, which ClipDestRect reports as false.
  // A null clip afterwards restores the full bounds.
  dst->SetClipRect(&inverted);
  Rect any{0, 0, 10, 10};
  EXPECT_FALSE(dst->ClipDestRect(&any));
  dst->SetClipRect(nullptr);
  EXPECT_EQ(dst->clip, dst->Bounds());
}

TEST(DibSurfaceClip, SetupStretchTable) {
  auto dst = Surface(32, 100, 100);
  struct Case {
    const char* name;
    Rect clip, d, s, bounds;
    bool ok;
    Rect d2, s2;
    uint32_t xFrac, yFrac;
    uint64_t xStep, yStep;
  };
  // Steps are source pixels per destination pixel with 32 fraction bits: 0x80000000 is 0.5 and
  // 0x200000000 is 2.0. The start fractions hold just the lower 32 bits, with the whole part in
  // the source rectangle's edge.
  const uint64_t half = 0x80000000ull, two = 0x200000000ull;
  // The step comes from the rectangles before clipping, which keeps the scale of a partly hidden
  // image. Clipping 3 columns at a step of 0.5 starts at source position 1.5: s.left is 1 and the
  // fraction 0x80000000. Six source columns over eight give a step of 0.75, or 0xC0000000; if the
  // bounds end at 4, then 4 / 0.75 = 5.33 columns fit and 5 are kept. Mirrored, the first six of
  // eight columns use three source columns counted from the right, 1 to 4.
  const Case cases[] = {
      {"double",
       {0, 0, 100, 100},
       {0, 0, 8, 8},
       {0, 0, 4, 4},
       {0, 0, 4, 4},
       true,
       {0, 0, 8, 8},
       {0, 0, 4, 4},
       0,
       0,
       half,
       half},
      {"halve",
       {0, 0, 100, 100},
       {0, 0, 2, 2},
       {0, 0, 4, 4},
       {0, 0, 4, 4},
       true,
       {0, 0, 2, 2},
       {0, 0, 4, 4},
       0,
       0,
       two,
       two},
      {"clip at the left: start fraction",
       {3, 0, 100, 100},
       {0, 0, 8, 8},
       {0, 0, 4, 4},
       {0, 0, 4, 4},
       true,
       {3, 0, 8, 8},
       {1, 0, 4, 4},
       0x80000000u,
       0,
       half,
       half},
      {"source past the bounds",
       {0, 0, 100, 100},
       {0, 0, 8, 8},
       {-2, 0, 4, 4},
       {0, 0, 4, 4},
       true,
       {2, 0, 8, 8},
       {0, 0, 4, 4},
       0,
       0,
       0xC0000000ull,
       half},
      {"source past the right bound",
       {0, 0, 100, 100},
       {0, 0, 8, 8},
       {0, 0, 6, 4},
       {0, 0, 4, 4},
       true,
       {0, 0, 5, 8},
       {0, 0, 4, 4},
       0,
       0,
       0xC0000000ull,
       half},
      {"mirrored, clip at the right",
       {0, 0, 6, 100},
       {0, 0, 8, 8},
       {4, 0, 0, 4},
       {0, 0, 4, 4},
       true,
       {0, 0, 6, 8},
       {1, 0, 4, 4},
       0,
       0,
       half,
       half},
      {"mirrored, clip at the left",
       {2, 0, 100, 100},
       {0, 0, 8, 8},
       {4, 0, 0, 4},
       {0, 0, 4, 4},
       true,
       {2, 0, 8, 8},
       {0, 0, 3, 4},
       0,
       0,
       half,
       half},
      {"empty source", {0, 0, 100, 100}, {0, 0, 8, 8}, {0, 0, 0, 4}, {0, 0, 4, 4}, false, {}, {}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    dst->clip = c.clip;
    Rect d = c.d, s = c.s;
    StretchState st;
    EXPECT_EQ(dst->SetupStretch(&d, &s, &c.bounds, &st), c.ok) << c.name;
    // After a refusal the rectangles and the stretch state have no agreed content, so they are not
    // compared.
    if (!c.ok) continue;
    EXPECT_EQ(d, c.d2) << c.name;
    EXPECT_EQ(s, c.s2) << c.name;
    EXPECT_EQ(st.xFractionStart, c.xFrac) << c.name;
    EXPECT_EQ(st.yFractionStart, c.yFrac) << c.name;
    EXPECT_EQ(st.xStep, c.xStep) << c.name;
    EXPECT_EQ(st.yStep, c.yStep) << c.name;
  }
}

TEST(DibSurfaceClip, PrepareStretchKeepsSmoothingOnlyWhenEverySampleHasNeighbours) {
  auto dst = Surface(32, 100, 100), src = Surface(32, 10, 10);
  struct Case {
    Rect d, s;
    bool smooth;
  };
  // Smoothing needs a second source pixel in the direction it blends and more than half the source
  // size in the destination: 10 to 6 keeps it, 10 to 5 drops it. Each direction is checked by
  // itself, and one failing is enough to turn it off.
  const Case cases[] = {{{0, 0, 20, 20}, {0, 0, 10, 10}, true},
                        {{0, 0, 20, 20}, {0, 0, 1, 10}, false},
                        {{0, 0, 5, 20}, {0, 0, 10, 10}, false},
                        {{0, 0, 6, 6}, {0, 0, 10, 10}, true},
                        {{0, 0, 20, 5}, {0, 0, 10, 10}, false}};
  for (const Case& c : cases) {
    Rect d = c.d, s = c.s;
    // The flag goes in as the request and comes back as the decision.
    bool smooth = true;
    StretchState st;
    PrepareStretch(dst.get(), &st, &d, src.get(), &s, &smooth);
    EXPECT_EQ(smooth, c.smooth) << c.d.right << "x" << c.d.bottom;
    if (c.smooth) {
      // The source gives up its last column, 10 becoming 9, so that the rightmost sample still has
      // a neighbour to blend with.
      EXPECT_EQ(s.right, c.s.right - 1);
    }
  }
}

// Records every slot that runs, then lets the real driver do the work.
class RecordingDriver : public PixelOps32 {
 public:
  // Holds the slots in call order, the first one called at the front. It is not cleared between
  // blits.
  std::vector<int> slots;
// The slot is recorded before the real operation runs, so an operation that forwards appears ahead
// of its target. The qualified call avoids recursion, while a virtual call made inside PixelOps32
// lands in these overrides again and is recorded as well.
#define VELDRAN_RECORD(slot, name, Params)                                                            \
  bool name(DibSurface* d, const Rect* dr, DibSurface* s, const Rect* sr, const Params* p) override { \
    slots.push_back(slot);                                                                            \
    return PixelOps32::name(d, dr, s, sr, p);                                                         \
  }
  VELDRAN_RECORD(0, Blur, BlitParams)
  VELDRAN_RECORD(1, CopyChannels, BlitParams)
  VELDRAN_RECORD(2, Copy, BlitParams)
  VELDRAN_RECORD(3, RuleTransition, BlitParams)
  VELDRAN_RECORD(4, BlendImage, BlitParams)
  VELDRAN_RECORD(5, BlendImageAlpha, BlitParams)
  VELDRAN_RECORD(6, ImageToDestAlpha, BlitParams)
  VELDRAN_RECORD(7, ImageAlphaToDestAlpha, BlitParams)
  VELDRAN_RECORD(8, ColorThroughBlurredMask, BlitParams)
  VELDRAN_RECORD(9, FillChannels, BlitParams)
  VELDRAN_RECORD(10, Fill, BlitParams)
  VELDRAN_RECORD(11, BlendColor, BlitParams)
  VELDRAN_RECORD(12, BlendColorMask, BlitParams)
  VELDRAN_RECORD(13, ColorToDestAlpha, BlitParams)
  VELDRAN_RECORD(14, ColorMaskToDestAlpha, BlitParams)
#undef VELDRAN_RECORD
};

TEST(DibSurfaceBlt, FlagsChooseTheSlotAndOperationsForward) {
  struct Case {
    uint32_t flags;
    int32_t radius, level;
    uint32_t alpha;
    std::vector<int> slots;
  };
  const uint32_t colour = kBlitColorSource;
  // The list shows the chain of forwards. A blur with radius 0 is a plain image blend, and that
  // blend is opaque and so becomes a copy: 0, 4, 2. A rule at level 256 is complete and takes the
  // same way from slot 3. With kBlitPixelAlpha set, the chain ends in slot 5, since the source's
  // own alpha has to be applied.
  const Case cases[] = {
      {0, 0, 0, 0, {2}},
      {0x10, 0, 0, 128, {4}},
      {0x10, 0, 0, 255, {4, 2}},  // opaque shortcut
      {0x10 | kBlitNoShortcut, 0, 0, 255, {4}},
      {kBlitPixelAlpha, 0, 0, 0, {5}},
      {kBlitDestAlpha, 0, 0, 0, {6}},
      {kBlitDestAlpha | kBlitPixelAlpha, 0, 0, 0, {7}},
      {kBlitChannelMask, 0, 0, 0, {1}},
      {kBlitBlur, 3, 0, 0, {0}},
      {kBlitBlur, 0, 0, 0, {0, 4, 2}},
      {kBlitBlur | kBlitPixelAlpha, 0, 0, 0, {0, 5}},
      {kBlitRule, 0, 100, 0, {3}},
      {kBlitRule, 0, 256, 0, {3, 4, 2}},
      {kBlitRule | kBlitPixelAlpha, 0, 256, 0, {3, 5}},
      {kBlitRule | kBlitBlur, 0, 100, 0, {3}},  // the rule flag wins
      {colour, 0, 0, 0, {11}},
      {colour | kBlitPixelAlpha, 0, 0, 0, {12}},
      {colour | kBlitDestAlpha, 0, 0, 0, {13}},
      {colour | kBlitDestAlpha | kBlitPixelAlpha, 0, 0, 0, {14}},
      {colour | kBlitChannelMask, 0, 0, 0, {9}},
      {colour | kBlitBlur | kBlitPixelAlpha, 2, 0, 0, {8}},
      {colour | kBlitBlur, 0, 0, 0, {8, 11}},
      {colour | kBlitBlur | kBlitPixelAlpha, 0, 0, 0, {8, 12}},
      {colour | kBlitRule, 0, 0, 0, {11}},  // a colour source has no rule transition
  };
  for (const Case& c : cases) {
    // Declared before the surfaces and therefore destroyed after them, so the driver outlives the
    // surface that points to it.
    RecordingDriver rec;
    auto dst = Surface(32, 4, 4), src = Surface(32, 4, 4), mask = Surface(8, 4, 4);
    dst->SetDriver(&rec);
    BlitParams p = Params(c.flags, c.alpha);
    p.radius = c.radius;
    // A partial mask keeps the channel operations in their own slots; with all bits set, slot 9
    // would forward to the fill.
    p.channelMask = 0x00FF0000;
    // The rule level travels in the colour field.
    if (c.level) p.color = static_cast<uint32_t>(c.level);
    const bool colorSource = (c.flags & colour) == colour;
    // A colour source takes its coverage from an 8 bpp mask. The return value is ignored because
    // the recorded slots are what counts here.
    dst->Blt(nullptr, colorSource ? mask.get() : src.get(), nullptr, &p);
    EXPECT_EQ(rec.slots, c.slots) << "flags 0x" << std::hex << c.flags;
  }

  // Channel mask all ones: slot 9 becomes the fill; an 8 bpp source turns slot 5 into slot 4.
  RecordingDriver rec;
  auto dst = Surface(32, 4, 4), grey = Surface(8, 4, 4);
  dst->SetDriver(&rec);
  BlitParams p = Params(colour | kBlitChannelMask);
  p.channelMask = 0xFFFFFFFF;
  dst->Blt(nullptr, grey.get(), nullptr, &p);
  p = Params(kBlitPixelAlpha);
  dst->Blt(nullptr, grey.get(), nullptr, &p);
  // Both blits add to the same list: 9 and 10 belong to the channel fill, and 5, 4 and 2 to the
  // image blit, whose 8 bpp source has no alpha per pixel.
  EXPECT_EQ(rec.slots, (std::vector<int>{9, 10, 5, 4, 2}));
}

TEST(DibSurfaceBlt, CompiledBlitsRefuseAndEightBitSurfacesGetTheirDriver) {
  auto dst = Surface(32, 4, 4), src = Filled(4, 4, 0xFF112233);
  BlitParams p = Params(kBlitCompiled);
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p));
  // A refused blit must leave the destination as it was.
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
  auto grey = Surface(8, 4, 4);
  // A surface takes its driver from its depth when no other has been set.
  EXPECT_EQ(grey->Driver(), g_pixelOps8);
  EXPECT_EQ(dst->Driver(), g_pixelOps32);
  EXPECT_FALSE(grey->Blt(nullptr, src.get(), nullptr, &p));
}

TEST(DibSurfaceBlt, CopiesMirrorAndSelfCopiesStayPut) {
  auto src = Surface(32, 4, 1), dst = Surface(32, 4, 1);
  for (int x = 0; x < 4; ++x) Px(*src, x, 0) = 0xFF000000u | x;
  BlitParams p = Params(kBlitMirrorX | kBlitAlphaValid, 255);
  // The source rectangle reaches two columns past the right edge: those are the destination's
  // first columns, which therefore stay untouched.
  const Rect sr{2, 0, 6, 1};
  dst->Blt(nullptr, src.get(), &sr, &p);
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
  EXPECT_EQ(Px(*dst, 1, 0), 0u);
  // Mirrored, destination column x shows source column 5 - x, so column 2 gets source column 3 and
  // column 3 gets source column 2.
  EXPECT_EQ(Px(*dst, 2, 0), 0xFF000003u);
  EXPECT_EQ(Px(*dst, 3, 0), 0xFF000002u);

  // With no source, rectangles or parameters, the pixels must stay as they are.
  dst->Blt(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Px(*dst, 2, 0), 0xFF000003u);
  // An opacity above 255 fails and draws nothing.
  BlitParams bad = Params(kBlitAlphaValid);
  bad.alpha = 256;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &bad));
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
}

TEST(DibSurfaceBlt, ClippedDrawKeepsEachPixelsSource) {
  auto src = Surface(32, 8, 8);
  // Each pixel holds its own row and column, so a sample taken one source pixel away changes the
  // value and fails the comparison.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Px(*src, x, y) = 0xFF000000u | y << 8 | x;
  auto full = Surface(32, 16, 16), clipped = Surface(32, 16, 16);
  const Rect d{1, 1, 15, 13};  // stretched 8x8 -> 14x12
  full->Blt(&d, src.get(), nullptr, nullptr);
  const Rect window{4, 3, 9, 11};
  clipped->SetClipRect(&window);
  // The clipped blit starts partway into the image and must continue from the sample the full blit
  // uses there. If the source restarted at the window's corner or the step were taken from the
  // clipped size, the two surfaces would differ inside the window.
  clipped->Blt(&d, src.get(), nullptr, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 9 && y >= 3 && y < 11;
      EXPECT_EQ(Px(*clipped, x, y), inside ? Px(*full, x, y) : 0u) << x << "," << y;
    }
}

TEST(DibSurfaceBlt, FillRectWithoutRectangleFillsTheClipMovedByTheOrigin) {
  auto s = Surface(32, 6, 6);
  s->xOrigin = 4;
  const Rect clip{0, 0, 5, 6};
  s->SetClipRect(&clip);
  // Without a rectangle the clip, columns 0 to 5, is moved by the origin to 4 to 9 and then
  // clipped again to 0 to 5. Column 4 alone is left, which is why columns 3 and 5 stay empty.
  EXPECT_TRUE(s->FillRect(nullptr, 0x80FF0000));
  EXPECT_EQ(Px(*s, 3, 0), 0u);
  EXPECT_EQ(Px(*s, 4, 5), 0x80FF0000u);
  EXPECT_EQ(Px(*s, 5, 0), 0u);
}

TEST(DibSurfaceCreate, LayoutLimitsAndPalette) {
  auto s = Surface(32, 3, 2);
  // Three pixels of four bytes make a 12-byte row. The pitch is negative because the top row lies
  // last in memory, so stepping down the image moves back through it.
  EXPECT_EQ(s->Pixels().Pitch(), -12);
  EXPECT_EQ(s->Pixels().Row(1), s->Pixels().Bits()) << "bottom-up for a positive height";
  EXPECT_EQ(s->clip, (Rect{0, 0, 3, 2}));
  auto grey = Surface(8, 5, -2);
  // Five one-byte pixels are padded to a multiple of four bytes, and a negative height stores the
  // rows top-down, hence the positive pitch.
  EXPECT_EQ(grey->Pixels().Pitch(), 8);
  EXPECT_EQ(grey->Pixels().ColorCount(), 256u);
  // A new 8 bpp surface has a grey palette in which each entry equals its index.
  EXPECT_EQ(grey->Pixels().Colors()[200].rgbGreen, 200);

  DibSurface big(32);
  // Limits of creation: INT32_MIN has no positive counterpart to serve as a row count, 40000 x
  // 40000 pixels of four bytes need 6.4 billion bytes, more than 32 bits can count, and a width of
  // 0 holds no pixels. The requested depth survives these failures.
  EXPECT_FALSE(big.Create(1, INT32_MIN));
  EXPECT_FALSE(big.Create(40000, 40000));
  EXPECT_FALSE(big.Create(0, 5));
  EXPECT_EQ(big.RequestedBpp(), 32u);
  // A surface without pixels is no source: nothing is read from it, stretched or not.
  auto dst = Surface(32, 4, 4);
  const Rect d{0, 0, 4, 4}, s4{0, 0, 2, 2};
  EXPECT_FALSE(dst->Blt(&d, &big, &s4, nullptr));
  EXPECT_FALSE(dst->Blt(&s4, &big, &s4, nullptr));
}

TEST(DibSurfaceCreate, FromPackedDibCopiesAtMost256Colours) {
  // A 1 bpp block whose header claims 2 colours: both are taken over; the rest of the grey table stays.
  PackedDib one;
  ASSERT_TRUE(one.Create(8, 1, 1));
  // Palette entries are stored as blue, green, red, so the 3 is red.
  one.Colors()[1] = {1, 2, 3, 0};
  // At 1 bpp the leftmost pixel is the top bit of the byte, so 0x80 gives the first pixel index 1.
  one.Row(0)[0] = 0x80;
  DibSurface s(8);
  ASSERT_TRUE(s.CreateFromPackedDib(&one));
  EXPECT_EQ(Px8(s, 0, 0), 1);
  EXPECT_EQ(s.Pixels().Colors()[1].rgbRed, 3);
  EXPECT_EQ(s.Pixels().Colors()[2].rgbRed, 2);

  // An 8 bpp block attached without its length claims more entries than it has room for; the
  // surface's 256-entry table is never overrun.
  std::vector<uint8_t> block(40 + 4 * 256 + 4, 0);
  BitmapInfoHeader h{40, 4, 1, 1, 8, 0, 0, 0, 0, 256, 0};
  std::memcpy(block.data(), &h, sizeof h);
  PackedDib dib;
  ASSERT_TRUE(dib.Attach(reinterpret_cast<BitmapInfo*>(block.data()), block.size(), nullptr));
  DibSurface t(8);
  EXPECT_TRUE(t.CreateFromPackedDib(&dib));
}

TEST(DibSurfaceDc, GetTwiceReleaseOnceKeepsTheDc) {
  auto s = Surface(32, 4, 3);
  platform::DeviceContext* dc = s->GetMemDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(s->GetMemDC(), dc);
  // The return value is the number of holders left: two gets and one release leave 1, so dc is
  // still usable below. A release beyond the last one stays at 0.
  EXPECT_EQ(s->ReleaseMemDC(), 1);
  EXPECT_EQ(dc->Buffer().width, 4);
  // The DC draws into the surface's own pixels.
  dc->Row(0)[0] = 0x7F;
  EXPECT_EQ(Px(*s, 0, 0), 0x7Fu);
  EXPECT_EQ(s->ReleaseMemDC(), 0);
  EXPECT_EQ(s->ReleaseMemDC(), 0);
  // A context asked for after the last release starts out as a new one, whatever the old one held.
  dc = s->GetMemDC();
  ASSERT_NE(dc, nullptr);
  dc->SetTextColor(0x123456);
  dc->SetBkMode(platform::DeviceContext::kTransparent);
  EXPECT_EQ(s->ReleaseMemDC(), 0);
  dc = s->GetMemDC();
  ASSERT_NE(dc, nullptr);
  // Each setter returns the previous value, which is how the defaults are read here: black text,
  // white background, opaque mode and no font selected.
  EXPECT_EQ(dc->SetTextColor(0), 0u);
  EXPECT_EQ(dc->SetBkColor(0), 0xFFFFFFu);
  EXPECT_EQ(dc->SetBkMode(platform::DeviceContext::kOpaque), platform::DeviceContext::kOpaque);
  EXPECT_EQ(dc->SelectFont(nullptr), nullptr);
  // The new context is bound to the surface's pixels again, with row 0 at the top scan line.
  EXPECT_EQ(dc->Row(0), s->Pixels().Scan0());
  EXPECT_EQ(s->ReleaseMemDC(), 0);
  DibSurface none(32);
  // A surface that was never created has no pixels to draw into and gives no context.
  EXPECT_EQ(none.GetMemDC(), nullptr);
}

TEST(GfxEnvironment, WorkSurfaceGrowsWhenTooSmallInEitherDirection) {
  GfxEnvironment* env = GetGfxEnvironment();
  DibSurface* first = env->GetWorkSurface(200, 10);
  ASSERT_NE(first, nullptr);
  // A request that fits in both directions returns the surface already there.
  EXPECT_EQ(env->GetWorkSurface(150, 5), first);
  // Width 100 would fit but height 20 does not, so a new surface is made with exactly the
  // requested size; the old width of 200 is not carried over. The pointer in first is not used
  // after this.
  DibSurface* second = env->GetWorkSurface(100, 20);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Width(), 100);
  EXPECT_EQ(second->Height(), 20);
  EXPECT_EQ(second->Bpp(), 8u);
  // Releasing is not final: the next request must yield a usable environment again. The pointers
  // obtained before the release are not touched afterwards.
  ReleaseGfxEnvironment();
  EXPECT_NE(GetGfxEnvironment(), nullptr);
}

}  // namespace
