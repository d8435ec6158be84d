/*
 * Pins the exact pixel values of the 32-bit blits and colour filters, and which parameter
 * combinations they refuse. Tests build tiny surfaces, run one operation through DibSurface::Blt
 * or g_pixelOps32 and compare whole pixels. Many run twice under ScopedForm, because the plain and
 * the packed arithmetic round differently and both results are part of the contract. A refusal is
 * a false return, while an operation with nothing to draw still succeeds.
 */
#include <gtest/gtest.h>

#include "gfx_test_support.h"

using namespace gfx_test;

namespace {

// One pixel of source s blended onto one pixel of destination d in a mode at opacity 255.
uint32_t BlendOne(uint32_t s, uint32_t d, int mode, bool mmx, uint32_t flags = 0, uint32_t alpha = 255) {
  ScopedForm form(mmx);
  auto src = Filled(1, 1, s), dst = Filled(1, 1, d);
  // Mode 0 at opacity 255 would otherwise be a straight copy that also takes the source's alpha;
  // the flag forces it through the blend, which keeps the destination's.
  BlitParams p = Params(static_cast<uint32_t>(mode) | kBlitNoShortcut | flags, alpha);
  EXPECT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  return Px(*dst, 0, 0);
}

TEST(BlendModes, AnchorsInBothForms) {
  // The plain and mmx fields hold the expected result of each form. The top byte in both is the
  // destination's alpha, since these modes change only the colour.
  struct Case {
    const char* name;
    int mode;
    uint32_t s, d, plain, mmx;
  };
  // Worked channels: add gives 0x80 + 0xA0 = 0x120, clamped to 0xFF; subtract takes source from
  // destination, so 0x10 - 0x20 clamps to 0 and 0x80 - 0x20 is 0x60. The forms part only at the
  // multiply and screen midpoints, where the packed one is one lower for multiply and one higher
  // for screen.
  const Case cases[] = {
      {"normal", 0, 0xFF102030, 0x40FFFFFF, 0x40102030, 0x40102030},
      {"add white", 1, 0xFFFFFFFF, 0x7F123456, 0x7FFFFFFF, 0x7FFFFFFF},
      {"add clamps", 1, 0x00808080, 0x00A01010, 0x00FF9090, 0x00FF9090},
      {"subtract", 2, 0x00202020, 0x00101080, 0x00000060, 0x00000060},
      {"multiply 128 on 255", 3, 0x00808080, 0x00FFFFFF, 0x00808080, 0x007F7F7F},
      {"multiply extremes", 3, 0x00FF0000, 0x00FF00FF, 0x00FF0000, 0x00FF0000},
      {"screen 127 on 0", 4, 0x007F7F7F, 0x00000000, 0x007F7F7F, 0x00808080},
      {"screen 128 on 0", 4, 0x00000000, 0x00808080, 0x00808080, 0x00818181},
      {"lighten", 5, 0x00105010, 0x00501050, 0x00505050, 0x00505050},
      {"darken", 6, 0x00105010, 0x00501050, 0x00101010, 0x00101010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendOne(c.s, c.d, c.mode, false), c.plain) << c.name << " plain";
    EXPECT_EQ(BlendOne(c.s, c.d, c.mode, true), c.mmx) << c.name << " packed";
  }
  // Half opacity interpolates with floor: 0 toward 255 at weight 129 gives 128, 255 toward 0 gives 126.
  EXPECT_EQ(BlendOne(0xFFFFFFFF, 0x00000000, 0, false, 0, 128), 0x00808080u);
  // Flooring goes toward minus infinity: 129 * -255 = -32895, shifted right by 8 is -129, and 255
  // - 129 = 126 = 0x7E.
  EXPECT_EQ(BlendOne(0x00000000, 0xFFFFFFFF, 0, false, 0, 128), 0xFF7E7E7Eu);
}

TEST(BlendModes, RefusalsAndNoOps) {
  auto src = Filled(2, 2, 0xFFFFFFFF), dst = Filled(2, 2, 0x11223344);
  BlitParams p = Params(0, 0);
  // Params drops the valid flag when alpha is 0, so it is set by hand here.
  p.flags = kBlitAlphaValid;  // opacity 0
  EXPECT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  p = Params(7, 128);
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p)) << "mode 7 has no operation";
  const Rect big{0, 0, 4, 4};
  p = Params(2, 128);
  EXPECT_FALSE(dst->Blt(&big, src.get(), nullptr, &p)) << "stretched blends need mode 0";
  BlitParams colour = Params(kBlitColorSource | kBlitPixelAlpha);
  colour.color = 0x80FFFFFF;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &colour)) << "a mask must be 8 bpp";
  // A fill colour with alpha 0 is accepted but draws nothing.
  colour = Params(kBlitColorSource);
  colour.color = 0x00FFFFFF;
  EXPECT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &colour));
  // Checked last, so it covers both the no-ops and the refusals above: none of them may have
  // touched this pixel.
  EXPECT_EQ(Px(*dst, 1, 1), 0x11223344u);
}

TEST(BlendImage, OpaqueShortcutCopiesAlphaUnlessSuppressed) {
  for (bool mmx : {false, true}) {
    ScopedForm form(mmx);
    auto src = Filled(3, 1, 0x40AABBCC), a = Filled(3, 1, 0xFF000000), b = Filled(3, 1, 0xFF000000);
    BlitParams p = Params(0, 255);
    a->Blt(nullptr, src.get(), nullptr, &p);
    p.flags |= kBlitNoShortcut;
    b->Blt(nullptr, src.get(), nullptr, &p);
    // The copy brings the source's alpha 0x40 along, while the blend keeps the destination's 0xFF.
    // The third pixel is read because the packed form works in pairs and leaves it over.
    EXPECT_EQ(Px(*a, 2, 0), 0x40AABBCCu);
    EXPECT_EQ(Px(*b, 2, 0), 0xFFAABBCCu);
  }
}

TEST(BlendImageAlpha, PerPixelOpacityAndThePairedPackedForm) {
  // Destination 255 toward source 0 at per-pixel opacity 128: lerp gives 127; the packed form's
  // paired pixels add the destination before dividing and give 128, its odd last pixel 127.
  auto src = Filled(3, 1, 0x80000000), dst = Filled(3, 1, 0xFFFFFFFF);
  BlitParams p = Params(kBlitPixelAlpha);
  {
    ScopedForm form(false);
    ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
    EXPECT_EQ(Px(*dst, 0, 0), 0xFF7E7E7Eu);
  }
  // The first blit changed the destination, so it is refilled to give both forms the same start.
  dst->FillRect(nullptr, 0xFFFFFFFF);
  {
    ScopedForm form(true);
    ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
    // The packed form gives 0x7F = 127 for the two paired pixels, and 0x7E = 126 for the single
    // one left over, the same as the plain form.
    EXPECT_EQ(Px(*dst, 0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(Px(*dst, 1, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(Px(*dst, 2, 0), 0xFF7E7E7Eu);
  }
  // A transparent source pixel leaves the destination alone; the constant opacity scales the rest.
  auto half = Filled(1, 1, 0xFF000000), white = Filled(1, 1, 0xFFFFFFFF);
  // Source alpha 255 scaled by constant opacity 128 is 128 again, hence the same 0x7E as above.
  p = Params(kBlitPixelAlpha, 128);
  white->Blt(nullptr, half.get(), nullptr, &p);
  EXPECT_EQ(Px(*white, 0, 0), 0xFF7E7E7Eu);
}

TEST(Stretch, SmoothStretchKeepsTransparentColourOutInThePlainForm) {
  // 2x2 with one transparent red pixel, stretched smoothly to 4x4.
  const auto make = [] {
    auto s = Filled(2, 2, 0xFF0000FF);
    Px(*s, 1, 1) = 0x00FF0000;  // transparent red
    return s;
  };
  for (bool mmx : {false, true}) {
    ScopedForm form(mmx);
    auto src = make(), dst = Surface(32, 4, 4);
    const Rect d{0, 0, 4, 4};
    BlitParams p = Params(kBlitSmooth);
    ASSERT_TRUE(dst->Blt(&d, src.get(), nullptr, &p));
    // Every visible source pixel has blue 255, so a lower blue in a visible result means that the
    // transparent red was mixed in.
    bool darkened = false;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t c = Px(*dst, x, y);
        if (Alpha(c) != 0 && Blue(c) != 255) darkened = true;
      }
    EXPECT_EQ(darkened, mmx) << (mmx ? "the packed copy has no substitution" : "plain substitutes");
  }
  // Slot 5 substitutes in both forms; with flag 0x40000 it does not, and small opacities count as 0.
  for (bool mmx : {false, true}) {
    ScopedForm form(mmx);
    auto src = make(), dst = Filled(4, 4, 0xFFFFFFFF);
    const Rect d{0, 0, 4, 4};
    BlitParams p = Params(kBlitSmooth | kBlitPixelAlpha);
    ASSERT_TRUE(dst->Blt(&d, src.get(), nullptr, &p));
    // Blue over white lowers red and green equally; any leak of the transparent red would make red
    // the larger.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Red(Px(*dst, x, y)), Green(Px(*dst, x, y)));
  }
}

TEST(Stretch, CutFactorsDropTheSmallestOpacities) {
  for (uint32_t cut : {0u, uint32_t{kBlitSmoothCut}}) {
    auto src = Filled(2, 2, 0x02FFFFFF), dst = Filled(4, 4, 0xFF000000);
    const Rect d{0, 0, 4, 4};
    BlitParams p = Params(kBlitSmooth | kBlitPixelAlpha | cut);
    ASSERT_TRUE(dst->Blt(&d, src.get(), nullptr, &p));
    // Weight 3 on white gives 3 * 255 >> 8 = 2; with the cut the weight is 0 and the black stays.
    EXPECT_EQ(Blue(Px(*dst, 1, 1)), cut ? 0 : 2) << "opacity 2 weighs 3, or nothing with the cut factors";
  }
}

TEST(Stretch, NearestSamplingAndEightBitSources) {
  auto grey = Surface(8, 2, 1);
  // The entry's bytes are blue, green, red, reserved, so 1, 2, 3, 4 read as the pixel 0x04030201.
  // Doubling both sizes sends source column 1 to columns 2 and 3 of both rows.
  grey->Pixels().Colors()[7] = {1, 2, 3, 4};
  Px8(*grey, 1, 0) = 7;
  auto dst = Surface(32, 4, 2);
  const Rect d{0, 0, 4, 2};
  ASSERT_TRUE(dst->Blt(&d, grey.get(), nullptr, nullptr));
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
  EXPECT_EQ(Px(*dst, 2, 1), 0x04030201u) << "the entry is written whole, reserved byte as alpha";
  EXPECT_EQ(Px(*dst, 3, 0), 0x04030201u);
}

TEST(RuleTransition, TableRampAndInversion) {
  // The source is white; each column's rule value is its x; the destination starts black.
  const auto run = [](int level, int softness, bool withRule) {
    auto src = Filled(256, 1, 0xFFFFFFFF), dst = Filled(256, 1, 0xFF000000), rule = Surface(8, 256, 1);
    for (int x = 0; x < 256; ++x) {
      Px8(*rule, x, 0) = static_cast<uint8_t>(x);
      // With no rule image the column number goes into the source's alpha, leaving its colour
      // white.
      if (!withRule) Px(*src, x, 0) = static_cast<uint32_t>(x) << 24 | 0xFFFFFF;
    }
    BlitParams p = Params(kBlitRule);
    // In a rule blit the color field carries the transition level, not a colour.
    p.color = static_cast<uint32_t>(level);
    p.softness = softness;
    p.mask = withRule ? rule.get() : nullptr;
    EXPECT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
    std::vector<int> shown(256);
    for (int x = 0; x < 256; ++x) shown[x] = Blue(Px(*dst, x, 0));
    return shown;
  };
  // Up to level 256 a hard edge shows rule values below level - 1: 128 shows 0 to 126, and 255
  // shows 0 to 253.
  std::vector<int> v = run(128, 0, true);
  EXPECT_EQ(v[126], 255);
  EXPECT_EQ(v[127], 0);
  // Above 256 the picture is inverted: 384 is 256 + 128, so the same edge now shows 127 and up.
  v = run(384, 0, true);
  EXPECT_EQ(v[126], 0);
  EXPECT_EQ(v[127], 255);
  // The edge is at 0 here, so not even rule value 0 shows.
  v = run(1, 0, true);
  EXPECT_EQ(*std::max_element(v.begin(), v.end()), 0);
  v = run(255, 0, true);
  EXPECT_EQ(v[253], 255);
  EXPECT_EQ(v[254], 0);
  EXPECT_EQ(v[255], 0);
  // Level 256 is fully shown, including rule values 254 and 255 that level 255 still hides.
  v = run(256, 0, true);
  EXPECT_EQ(*std::min_element(v.begin(), v.end()), 255);
  // A soft edge of 4 values: 255, 191, 128, 64 of the picture at rule values 9 to 12 (L' = 10).
  v = run(10, 4, true);
  // The picture fades by about 64 per rule value: 255, 192, 128, 64 at 9 to 12, then 0 from 13.
  EXPECT_EQ(v[8], 255);
  EXPECT_EQ(v[9], 255);
  EXPECT_EQ(v[10], 192);
  EXPECT_EQ(v[11], 128);
  EXPECT_EQ(v[12], 64);
  EXPECT_EQ(v[13], 0);
  // Without a rule image the source's alpha is the rule.
  v = run(128, 0, false);
  EXPECT_EQ(v[100], 255);
  EXPECT_EQ(v[200], 0);
}

TEST(RuleTransition, PixelAlphaAlsoWeighsByTheSourceAlphaAndTheRuleOffsetApplies) {
  auto src = Filled(2, 1, 0x80FFFFFF), dst = Filled(2, 1, 0xFF000000), rule = Surface(8, 3, 2);
  Px8(*rule, 1, 1) = 0;    // rule pixel of source (0, 0) with offset (1, 1): shown
  Px8(*rule, 2, 1) = 200;  // of source (1, 0): hidden
  BlitParams p = Params(kBlitRule | kBlitPixelAlpha);
  p.color = 128;
  p.mask = rule.get();
  p.maskX = 1;
  p.maskY = 1;
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  // The rule fully shows this pixel, so only the source alpha 0x80 weakens it: 129 * 255 >> 8 =
  // 128 = 0x80. The destination's alpha stays 0xFF.
  EXPECT_EQ(Px(*dst, 0, 0), 0xFF808080u) << "g_mulTable[255][128] = 128 weighs 129";
  EXPECT_EQ(Px(*dst, 1, 0), 0xFF000000u);
}

TEST(RuleTransition, Refusals) {
  auto src = Filled(4, 4, 0xFFFFFFFF), dst = Filled(4, 4, 0), grey = Surface(8, 4, 4),
       rule = Surface(8, 2, 2);
  BlitParams p = Params(kBlitRule);
  // Levels run from 0 to 512. Each step below mends the field that caused the previous refusal, so
  // that the next one has a single cause.
  p.color = 513;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p));
  p.color = 100;
  p.softness = 512;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p));
  p.softness = 0;
  p.flags |= kBlitPixelAlpha;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p)) << "0x800 needs an 8 bpp rule image";
  p.mask = rule.get();
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p)) << "the rule image must cover the area";
  p.mask = nullptr;
  // A rule cannot be combined with a blend mode, here mode 3.
  p.flags = kBlitRule | 3;
  EXPECT_FALSE(dst->Blt(nullptr, src.get(), nullptr, &p));
  p.flags = kBlitRule;
  EXPECT_FALSE(dst->Blt(nullptr, grey.get(), nullptr, &p));
  // The highest level is accepted and shows nothing: even a source alpha of 255 leaves the
  // destination at 0.
  p.color = 512;
  EXPECT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  EXPECT_EQ(Px(*dst, 0, 0), 0u);
}

TEST(DestAlpha, TextOnATransparentCanvasAndOpaqueLayers) {
  for (bool mmx : {false, true}) {
    ScopedForm form(mmx);
    auto canvas = Surface(32, 3, 1), glyph = Surface(8, 3, 1);
    Px8(*glyph, 0, 0) = 255;
    Px8(*glyph, 1, 0) = 128;
    BlitParams p = Params(0x8E0);
    p.color = 0xFF336699;
    ASSERT_TRUE(canvas->Blt(nullptr, glyph.get(), nullptr, &p));
    // Colour is stored unscaled by coverage: the half covered pixel keeps 0x336699 in full and
    // only its alpha drops to 0x80.
    EXPECT_EQ(Px(*canvas, 0, 0), 0xFF336699u);
    EXPECT_EQ(Px(*canvas, 1, 0), 0x80336699u) << "alpha is g_unionTable[0][128]";
    EXPECT_EQ(Px(*canvas, 2, 0), 0x00336699u)
        << "coverage 0 on a transparent pixel takes the colour, alpha 0";
  }
  // An opaque destination is blended with o and stays opaque (slots 6, 7, 13).
  auto src = Filled(1, 1, 0x80FFFFFF), dst = Filled(1, 1, 0xFF000000);
  BlitParams p = Params(kBlitDestAlpha, 128);
  // Computed from the library's own tables rather than written as a literal. Constant opacity 128
  // and a source alpha of 0x80 are the same strength, so both blits below must reach this value.
  const uint32_t opaqueMix = 0xFF000000u | g_byteSpread[255 * Weight(g_weightTable[255][128]) >> 8] >> 8;
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  EXPECT_EQ(Px(*dst, 0, 0), opaqueMix);
  dst->FillRect(nullptr, 0xFF000000);
  p = Params(kBlitDestAlpha | kBlitPixelAlpha);
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  EXPECT_EQ(Px(*dst, 0, 0), opaqueMix);
  auto layer = Filled(1, 1, 0x80000000);
  BlitParams colour = Params(kBlitColorSource | kBlitDestAlpha);
  colour.color = 0x80FFFFFF;
  // A plain colour fill needs no source surface, so null is passed.
  ASSERT_TRUE(layer->Blt(nullptr, nullptr, nullptr, &colour));
  EXPECT_EQ(Alpha(Px(*layer, 0, 0)), g_unionTable[128][128]);
  EXPECT_EQ(Blue(Px(*layer, 0, 0)), Weight(g_weightTable[128][128]) * 255 >> 8);
  // A blend mode together with destination alpha is refused.
  colour.flags |= 3;
  EXPECT_FALSE(layer->Blt(nullptr, nullptr, nullptr, &colour));
}

TEST(ChannelMasks, CopyAndFillOnlyTheMaskedBits) {
  auto dst = Filled(2, 1, 0x11223344), grey = Surface(8, 2, 1);
  Px8(*grey, 0, 0) = 0xAB;
  BlitParams p = Params(kBlitChannelMask);
  p.channelMask = 0xFF000000;
  ASSERT_TRUE(dst->Blt(nullptr, grey.get(), nullptr, &p));
  // The 8-bit value lands in the masked alpha byte only, 0x11 becoming 0xAB, and the other three
  // bytes stay. The second source pixel is 0, so its alpha is cleared.
  EXPECT_EQ(Px(*dst, 0, 0), 0xAB223344u);
  EXPECT_EQ(Px(*dst, 1, 0), 0x00223344u);
  BlitParams fill = Params(kBlitColorSource | kBlitChannelMask);
  fill.channelMask = 0x0000FF00;
  fill.color = 0xFFFFFFFF;
  ASSERT_TRUE(dst->Blt(nullptr, grey.get(), nullptr, &fill));
  // Only the green byte turns 0xFF; the alpha from the copy before remains.
  EXPECT_EQ(Px(*dst, 0, 0), 0xAB22FF44u);
  const Rect wide{0, 0, 1, 1}, srcWide{0, 0, 2, 1};
  EXPECT_FALSE(dst->Blt(&wide, grey.get(), &srcWide, &p)) << "sizes must match";
}

TEST(Blur, BoxAveragesWithEdgeReplication) {
  auto src = Surface(32, 3, 1), dst = Surface(32, 3, 1);
  Px(*src, 1, 0) = 0xFFFFFFFF;
  BlitParams p = Params(kBlitBlur);
  p.radius = 1;
  ASSERT_TRUE(dst->Blt(nullptr, src.get(), nullptr, &p));
  // With radius 1 each window holds three samples and the bright pixel falls in all of them: 255 /
  // 3 = 85 = 0x55. At the ends the missing sample repeats the black edge pixel.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(*dst, x, 0), 0x55555555u) << x;

  // The last column repeats at the right edge; a clipped area still reads the pixels beside it.
  auto ramp = Surface(32, 4, 1), out = Surface(32, 4, 1);
  for (int x = 0; x < 4; ++x) Px(*ramp, x, 0) = static_cast<uint32_t>(30 * x) * 0x01010101u;
  p.radius = 2;
  const Rect last{3, 0, 4, 1};
  ASSERT_TRUE(out->Blt(&last, ramp.get(), &last, &p));
  // The window spans columns 1 to 5; 4 and 5 lie past the edge and repeat column 3, giving 360 / 5
  // = 72.
  EXPECT_EQ(Blue(Px(*out, 3, 0)), (30 + 60 + 90 * 3) / 5);
  EXPECT_EQ(Px(*out, 2, 0), 0u);

  // Wide radii keep exact sums (401 x 255 does not fit 16 bits); the reciprocal rounds down to 254.
  auto flat = Filled(300, 1, 0xFFFFFFFF), wide = Surface(32, 300, 1);
  p.radius = 200;
  ASSERT_TRUE(wide->Blt(nullptr, flat.get(), nullptr, &p));
  EXPECT_EQ(Px(*wide, 150, 0), 0xFEFEFEFEu);
  p.radius = -1;
  EXPECT_FALSE(wide->Blt(nullptr, flat.get(), nullptr, &p));
}

TEST(Blur, ColourThroughABlurredMask) {
  auto mask = Surface(8, 3, 1), dst = Filled(3, 1, 0xFF000000);
  Px8(*mask, 1, 0) = 255;
  BlitParams p = Params(kBlitColorSource | kBlitBlur | kBlitPixelAlpha);
  p.radius = 1;
  p.color = 0xFFFFFFFF;
  ASSERT_TRUE(dst->Blt(nullptr, mask.get(), nullptr, &p));
  // Blurring spreads the single 255 evenly, so each mask pixel is 85 and acts as the opacity of
  // white over black.
  EXPECT_EQ(Blue(Px(*dst, 0, 0)), (255 * Weight(g_mulTable[255][85])) >> 8);
  EXPECT_EQ(Alpha(Px(*dst, 0, 0)), 255);
  // A blurred colour fill works only as a mask, so it is refused without kBlitPixelAlpha.
  p.flags &= ~kBlitPixelAlpha;
  EXPECT_FALSE(dst->Blt(nullptr, mask.get(), nullptr, &p));
}

TEST(ColourFilters, FormsAndRefusals) {
  auto src = Filled(2, 1, 0x800000FF), dst = Surface(32, 2, 1);
  const Rect r{0, 0, 2, 1};
  AdjustParams ap;
  {
    ScopedForm form(false);
    ASSERT_TRUE(g_pixelOps32->Greyscale(dst.get(), &r, src.get(), &r, &ap));
    EXPECT_EQ(Px(*dst, 0, 0), 0x801D1D1Du) << "29 in the plain form";
  }
  {
    ScopedForm form(true);
    ASSERT_TRUE(g_pixelOps32->Greyscale(dst.get(), &r, src.get(), &r, &ap));
    EXPECT_EQ(Px(*dst, 0, 0), 0x801C1C1Cu) << "28 in the packed form";
  }
  // Unlike a Blt at opacity 0, which leaves the destination alone, the filter still writes and
  // yields the unfiltered source.
  ap.flags = AdjustParams::kAlphaValid;
  ap.alpha = 0;
  ASSERT_TRUE(g_pixelOps32->Greyscale(dst.get(), &r, src.get(), &r, &ap));
  EXPECT_EQ(Px(*dst, 1, 0), 0x800000FFu) << "alpha 0 gives the source unchanged";

  // Resets the flags and alpha, or the following filters would also run at alpha 0.
  ap = AdjustParams{};
  ASSERT_TRUE(g_pixelOps32->Invert(dst.get(), &r, src.get(), &r, &ap));
  EXPECT_EQ(Px(*dst, 0, 0), 0x80FFFF00u);

  // Scale: offsets far outside the old table's range clamp arithmetically.
  ap.multipliers[0] = 512;
  ap.offsets[1] = -1000;
  ap.offsets[2] = 2000;
  for (bool mmx : {false, true}) {
    ScopedForm form(mmx);
    auto mid = Filled(1, 1, 0x40404040);
    const Rect one{0, 0, 1, 1};
    // Source and destination are the same surface, so the filter has to work in place. Green is
    // driven to 0 by -1000 and the others stop at 255 instead of wrapping; alpha is untouched.
    ASSERT_TRUE(g_pixelOps32->ScaleChannels(mid.get(), &one, mid.get(), &one, &ap));
    EXPECT_EQ(Px(*mid, 0, 0), 0x40FF00FFu);
  }

  AdjustParams hls;
  hls.colorize = 1;
  hls.hue = -240;  // 120 after the one addition of 360: green
  ASSERT_TRUE(g_pixelOps32->AdjustHls(dst.get(), &r, src.get(), &r, &hls));
  EXPECT_EQ(Px(*dst, 0, 0), 0x8000FE00u);
  // An excessive lightness saturates to white and still leaves alpha at 0x80.
  hls.lightnessOffset = 100000;
  ASSERT_TRUE(g_pixelOps32->AdjustHls(dst.get(), &r, src.get(), &r, &hls));
  EXPECT_EQ(Px(*dst, 0, 0), 0x80FFFFFFu);

  // Reaches x = 3 on surfaces two pixels wide. The filters refuse such a rectangle on either side
  // instead of clipping it.
  const Rect outside{1, 0, 3, 1};
  EXPECT_FALSE(g_pixelOps32->Invert(dst.get(), &outside, src.get(), &r, &ap));
  EXPECT_FALSE(g_pixelOps32->Invert(dst.get(), &r, src.get(), &outside, &ap));
  auto grey = Surface(8, 2, 1);
  EXPECT_FALSE(g_pixelOps32->Invert(dst.get(), &r, grey.get(), &r, &ap));
}

}  // namespace
