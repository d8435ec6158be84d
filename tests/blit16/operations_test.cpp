/*
 * Runs the 16-bit blit operations on small images and compares the pixels with values worked out
 * beforehand. The operations mostly come from g_opTables, whose row is the form times four plus
 * the policy and whose column is the slot; rows 0 to 3 are the integer form and 4 to 7 the SIMD
 * form. Each test that draws first calls BuildBlendTables, so it can run on its own. The last test
 * pins the layout of the tables, on which the indexing in the others rests.
 */
#include "blit16/operations.h"

#include <gtest/gtest.h>

#include <cstring>

#include "blit16/image.h"
#include "blit16/tables.h"

namespace {

using blit16::BltFunc;
using blit16::BltParam;
using blit16::g_opTables;
using blit16::testing::Image;

// The order is the column order of the tables, so a value added or moved here must match them. The
// names fill columns 0 to 13; columns 14 and 15 hold null pointers.
enum Slot {
  kCopy,
  kBright,
  kBlend,
  kAdd,
  kSub,
  kRule,
  kRulecut,
  kBrightAddmark,
  kBrightSubmark,
  kCopyBlendmark,
  kXor,
  kBlendDstmark,
  kBlendDstkey,
  kAnd
};
// For a plain copy these decide bit 15, the mark, of the drawn pixel: kMsrc takes the source's
// mark, kMclr clears it, kMset sets it and kMinv writes the opposite of the destination's. Under
// kMinv, 0x1234 copied onto 0x8000 stays 0x1234, but onto 0x0000 it becomes 0x9234. The order is
// the row order within each form.
enum Policy { kMsrc, kMclr, kMset, kMinv };
constexpr const char* kFormNames[] = {"integer", "simd"};

constexpr uint16_t Rgb(int r, int g, int b) {
  // Five bits a channel with bit 15 left clear: Rgb(1, 2, 3) is 0x0400 | 0x0040 | 0x0003, or
  // 0x0443. The channels are not masked, so a value above 31 would run into the next one.
  return static_cast<uint16_t>(r << 10 | g << 5 | b);
}

// One pixel's worth of input and the pixel expected from it. The rows of the table are filled by
// position, so defaulted fields can only be left out from the end: a row that needs sourceKey must
// also spell out rule and ruleXor.
struct Case {
  const char* what;
  Slot slot;
  Policy policy;
  // Only bits 16 to 23 choose the keying, so 0xFF00FFFF acts as 0. For a copy, 0x40000 and 0x50000
  // skip a pixel of the key colour, and 0x50000 also skips a marked source. The key is compared
  // without the mark: a source of 0x0002 matches a sourceKey of 0x8002.
  uint32_t flags;
  // Blend, add and sub count in steps of 1/32. Blend 16 of 31 over 0 is 15.5, cut to 15. Add 8 of
  // 5 is 1.25, so 10 becomes 11, while sub rounds the same amount up to 2 and makes 10 into 8.
  // Bright runs to 64: below 32 it scales towards black, above it moves towards white, so 48 turns
  // 10 into 10 + 21 * 16 / 32 = 20.5, cut to 20.
  uint8_t level;
  uint16_t source, destination;
  uint16_t want;
  uint16_t rule = 0, ruleXor = 0, sourceKey = 0, destKey = 0, andMask = 0;
};

// Expected pixels worked out by hand from what each operation is meant to do.
const Case kCases[] = {
    {"blend 16 of blue 31 over 0", kBlend, kMclr, 0, 16, Rgb(0, 0, 31), 0, Rgb(0, 0, 15)},
    {"blend 16 of white over black", kBlend, kMclr, 0, 16, 0x7FFF, 0, Rgb(15, 15, 15)},
    {"blend 32 gives the source", kBlend, kMclr, 0, 32, Rgb(3, 17, 29), Rgb(30, 1, 8), Rgb(3, 17, 29)},
    {"blend 0 gives the destination", kBlend, kMclr, 0, 0, Rgb(3, 17, 29), Rgb(30, 1, 8), Rgb(30, 1, 8)},
    {"add 32 of 20 onto 20 saturates", kAdd, kMclr, 0, 32, Rgb(20, 20, 20), Rgb(20, 20, 20), 0x7FFF},
    {"add 8 rounds down", kAdd, kMclr, 0, 8, Rgb(5, 5, 5), Rgb(10, 0, 31), Rgb(11, 1, 31)},
    {"sub 32 of 20 from 10 stops at 0", kSub, kMclr, 0, 32, Rgb(20, 20, 20), Rgb(10, 10, 10), 0},
    {"sub 8 rounds the amount up", kSub, kMclr, 0, 8, Rgb(5, 5, 5), Rgb(10, 31, 0), Rgb(8, 29, 0)},
    {"bright 64 is white", kBright, kMclr, 0, 64, Rgb(1, 2, 3), 0, 0x7FFF},
    {"bright 0 is black", kBright, kMclr, 0, 0, 0x7FFF, 0x1234, 0},
    {"bright 16 halves", kBright, kMclr, 0, 16, 0x7FFF, 0x1234, Rgb(15, 15, 15)},
    {"bright 48 is half way to white", kBright, kMclr, 0, 48, Rgb(0, 31, 10), 0, Rgb(15, 31, 20)},
    {"bright 40", kBright, kMclr, 0, 40, 0, 0, Rgb(7, 7, 7)},
    {"rule 0 keeps the destination", kRule, kMclr, 0, 0, 0x7FFF, Rgb(4, 5, 6), Rgb(4, 5, 6), 31},
    {"rule 64 takes the source", kRule, kMclr, 0, 64, Rgb(9, 8, 7), 0x7FFF, Rgb(9, 8, 7), 0},
    {"rule 32 at rule value 15 blends at 16", kRule, kMclr, 0, 32, Rgb(0, 0, 31), 0, Rgb(0, 0, 15), 15},
    {"rule value through the XOR", kRule, kMclr, 0, 32, Rgb(0, 0, 31), 0, Rgb(0, 0, 15), 0x10, 0x1F},
    {"rule 48 at rule value 0 blends at 16", kRule, kMclr, 0, 48, Rgb(0, 0, 31), 0, Rgb(0, 0, 15), 0},
    {"rulecut below the level takes the source", kRulecut, kMclr, 0, 16, Rgb(1, 2, 3), Rgb(4, 5, 6),
     Rgb(1, 2, 3), 15},
    {"rulecut at the level keeps the destination colour and takes the source mark", kRulecut, kMsrc, 0, 16,
     0x9234, 0x4321, 0xC321, 16},
    {"0x50000 skips a marked source", kCopy, kMsrc, 0x50000, 0, 0x8001, 0x1234, 0x1234, 0, 0, 0x0002},
    {"0x50000 skips the key colour", kCopy, kMsrc, 0x50000, 0, 0x0002, 0x1234, 0x1234, 0, 0, 0x8002},
    {"0x40000 skips the key colour even when marked", kBlend, kMsrc, 0x40000, 32, 0x8002, 0x1234, 0x1234, 0,
     0, 0x0002},
    {"0x40000 draws a marked source of another colour", kCopy, kMsrc, 0x40000, 0, 0x8001, 0x1234, 0x8001, 0,
     0, 0x0002},
    {"0x10000 draws the key colour", kCopy, kMsrc, 0x10000, 0, 0x0002, 0x1234, 0x0002, 0, 0, 0x0002},
    {"0x20000 skips nothing", kCopy, kMsrc, 0x20000, 0, 0x8002, 0x1234, 0x8002, 0, 0, 0x0002},
    {"bits outside 16-23 do not count", kCopy, kMsrc, 0xFF00FFFF, 0, 0x8002, 0x1234, 0x8002},
    {"0x70000 is no keying", kCopy, kMsrc, 0x70000, 0, 0x8002, 0x1234, 0x8002, 0, 0, 0x0002},
    {"msrc copy", kCopy, kMsrc, 0, 0, 0x1234, 0x8000, 0x1234},
    {"mclr copy", kCopy, kMclr, 0, 0, 0x9234, 0x8000, 0x1234},
    {"mset copy", kCopy, kMset, 0, 0, 0x1234, 0x0000, 0x9234},
    {"minv clears the mark of a marked destination", kCopy, kMinv, 0, 0, 0x1234, 0x8000, 0x1234},
    {"minv sets the mark of an unmarked destination", kCopy, kMinv, 0, 0, 0x9234, 0x0000, 0x9234},
    {"minv on a blend", kBlend, kMinv, 0, 16, Rgb(0, 0, 31), 0x8000, Rgb(0, 0, 15)},
    {"xor under msrc takes the source mark", kXor, kMsrc, 0, 0, 0x9F00, 0x0F0F, 0x900F},
    {"xor under msrc with marks keyed", kXor, kMsrc, 0x10000, 0, 0x1F00, 0x8F0F, 0x100F},
    {"xor under msrc with the key", kXor, kMsrc, 0x40000, 0, 0x9F00, 0x8F0F, 0x900F, 0, 0, 0x0001},
    {"xor under mset", kXor, kMset, 0, 0, 0x1F00, 0x0F0F, 0x900F},
    {"copy_blendmark keeps the destination under the key", kCopyBlendmark, kMsrc, 0, 32, 0x0002, 0x1234,
     0x1234, 0, 0, 0x8002},
    {"copy_blendmark ignores the flags", kCopyBlendmark, kMsrc, 0x10000, 16, 0x801F, 0x0000, 0x800F, 0, 0,
     0x0002},
    {"copy_blendmark copies other sources", kCopyBlendmark, kMclr, 0x50000, 16, 0x0003, 0x8000, 0x0003, 0, 0,
     0x0002},
    {"bright_addmark unmarked brightens", kBrightAddmark, kMsrc, 0, 16, Rgb(20, 0, 20), Rgb(5, 5, 5),
     Rgb(10, 0, 10)},
    {"bright_addmark marked adds", kBrightAddmark, kMsrc, 0x10000, 16, 0x8000 | Rgb(20, 0, 20), Rgb(5, 5, 5),
     0x8000 | Rgb(15, 5, 15)},
    {"bright_addmark knows only the key", kBrightAddmark, kMclr, 0x50000, 32, 0x8001, 0x1234, Rgb(4, 17, 21),
     0, 0, 0x0002},
    {"bright_addmark skips the key", kBrightAddmark, kMclr, 0x40000, 32, 0x8002, 0x1234, 0x1234, 0, 0,
     0x0002},
    {"bright_submark unmarked brightens", kBrightSubmark, kMsrc, 0, 16, Rgb(20, 0, 20), Rgb(5, 5, 5),
     Rgb(10, 0, 10)},
    {"bright_submark marked subtracts", kBrightSubmark, kMsrc, 0, 16, 0x8000 | Rgb(20, 0, 20), Rgb(15, 7, 5),
     0x8000 | Rgb(5, 7, 0)},
    {"blend_dstmark copies onto a marked destination", kBlendDstmark, kMset, 0, 16, 0x1234, 0x8000, 0x9234},
    {"blend_dstmark minv on a marked destination", kBlendDstmark, kMinv, 0, 16, 0x1234, 0x8000, 0x1234},
    {"blend_dstmark blends onto an unmarked one", kBlendDstmark, kMsrc, 0, 16, 0x801F, 0x0000, 0x800F},
    {"blend_dstkey blends onto the key colour", kBlendDstkey, kMclr, 0, 16, Rgb(0, 0, 31), 0x8000, 0x000F, 0,
     0, 0, 0x0000},
    {"blend_dstkey copies elsewhere", kBlendDstkey, kMsrc, 0, 16, 0x801F, 0x0001, 0x801F, 0, 0, 0, 0x8000},
    {"and under msrc ANDs the marks", kAnd, kMsrc, 0, 0, 0xFFFF, 0x1234, 0x801F, 0, 0, 0, 0, 0x801F},
    {"and under msrc without the source mark", kAnd, kMsrc, 0, 0, 0x7FFF, 0x1234, 0x001F, 0, 0, 0, 0, 0x801F},
    {"and under mclr", kAnd, kMclr, 0, 0, 0xFFFF, 0x1234, 0x001F, 0, 0, 0, 0, 0x801F},
    {"and under minv", kAnd, kMinv, 0, 0, 0x7FFF, 0x0000, 0x801F, 0, 0, 0, 0, 0x001F},
    // Levels beyond an operation's range count as its top level.
    {"blend above 32", kBlend, kMclr, 0, 200, Rgb(3, 17, 29), Rgb(30, 1, 8), Rgb(3, 17, 29)},
    {"add above 32", kAdd, kMclr, 0, 100, Rgb(4, 4, 4), Rgb(4, 4, 4), Rgb(8, 8, 8)},
    {"sub above 32", kSub, kMclr, 0, 100, Rgb(4, 4, 4), Rgb(10, 10, 10), Rgb(6, 6, 6)},
    {"bright above 64", kBright, kMclr, 0, 255, 0, 0, 0x7FFF},
    {"rule above 64", kRule, kMclr, 0, 255, Rgb(9, 8, 7), 0x7FFF, Rgb(9, 8, 7), 0},
    {"rulecut above 32", kRulecut, kMclr, 0, 200, Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(1, 2, 3), 31},
    {"bright_addmark above 32", kBrightAddmark, kMclr, 0, 64, Rgb(20, 0, 20), 0, Rgb(20, 0, 20)},
    {"bright_submark above 32", kBrightSubmark, kMclr, 0, 64, Rgb(20, 0, 20), 0, Rgb(20, 0, 20)},
};

// Runs a 9-pixel row (two groups of four and one pixel over) through both forms.
TEST(Operations, EdgeCasesInBothForms) {
  blit16::BuildBlendTables();
  for (const Case& c : kCases) {
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(::testing::Message() << c.what << " (" << kFormNames[form] << ")");
      BltParam p;
      p.flags = c.flags;
      p.level = c.level;
      p.sourceKey = c.sourceKey;
      p.destKey = c.destKey;
      p.andMask = c.andMask;
      for (uint16_t& lane : p.ruleXor) lane = c.ruleXor;
      constexpr int kWidth = 9;
      uint16_t source[kWidth], destination[kWidth], rule[kWidth];
      // With equal pixels throughout, an error in the groups of four shows at pixels 0 to 7 and
      // one in the remainder at pixel 8.
      for (int x = 0; x < kWidth; ++x) source[x] = c.source, destination[x] = c.destination, rule[x] = c.rule;
      // A height of 1 needs no step to a second row, so the pitches can be 0. SIMD with kMinv is
      // row 1 * 4 + 3 = 7.
      g_opTables[form * 4 + c.policy][c.slot](destination, source, rule, kWidth, &p, 0, 0, 0, 1);
      // ASSERT ends the whole test at the first wrong pixel, so the cases after it are then not
      // run.
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(destination[x], c.want) << "pixel " << x;
    }
  }
}

TEST(Operations, EmptyAreasDrawNothing) {
  blit16::BuildBlendTables();
  // Zero and negative sizes both count as empty; a loop that counts down and stops at 0 alone
  // would run far past the buffers on -1.
  const int sizes[][2] = {{0, 1}, {1, 0}, {0, 0}, {-1, 3}, {5, -2}};
  BltParam p;
  p.level = 16;
  for (int table = 0; table < 8; ++table) {
    for (int slot = 0; slot < blit16::kOperationCount; ++slot) {
      for (const auto& size : sizes) {
        uint16_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8}, destination[8], rule[8] = {};
        std::memset(destination, 0x5A, sizeof destination);
        g_opTables[table][slot](destination, source, rule, size[0], &p, 16, 16, 16, size[1]);
        for (uint16_t d : destination) ASSERT_EQ(d, 0x5A5A) << "table " << table << " slot " << slot;
      }
    }
  }
}

// The SIMD forms give lane k of the rule XOR to pixel k of every group of four; pixels after the last
// group use lane 0, as the integer forms do.
TEST(Operations, SimdRuleTakesEachLaneOfTheXor) {
  blit16::BuildBlendTables();
  const uint16_t s = Rgb(1, 2, 3), d = Rgb(4, 5, 6);
  // On rule pixels of 0 the lanes give rule values 31, 0, 0, 31. At level 32 the soft rule takes the
  // source for 31 and keeps the destination for 0; at level 16 the hard rule does the opposite.
  struct {
    BltFunc f;
    uint8_t level;
    // Nine pixels use lanes 0 to 3 twice and then lane 0 once more, which is why the last value
    // equals the first.
    uint16_t want[9];
  } members[] = {{blit16::blt16mmx_rule_mclr, 32, {s, d, d, s, s, d, d, s, s}},
                 {blit16::blt16mmx_rulecut_mclr, 16, {d, s, s, d, d, s, s, d, d}}};
  for (const auto& m : members) {
    BltParam p;
    p.level = m.level;
    // The rule pixels are 0, and 0 XOR a lane is the lane, so these are the rule values
    // themselves. For the hard rule at level 16, 31 is not below the level and keeps the
    // destination, while 0 is below it and takes the source.
    const uint16_t lanes[4] = {31, 0, 0, 31};
    std::memcpy(p.ruleXor, lanes, sizeof lanes);
    uint16_t source[9], destination[9], rule[9] = {};
    for (int x = 0; x < 9; ++x) source[x] = s, destination[x] = d;
    m.f(destination, source, rule, 9, &p, 0, 0, 0, 1);
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(destination[x], m.want[x]) << "level " << int(m.level) << " pixel " << x;
  }
}

// Rows are found from the first row's address by the pitch, which may be negative; the rule image has
// its own pitch.
TEST(Operations, RowsFollowTheirPitches) {
  blit16::BuildBlendTables();
  for (bool bottomUp : {false, true}) {
    // The destination lies the other way up from the source and the rule, and the paddings 3, 1
    // and 7 give pitches of 16, 12 and 24 bytes before the sign. An operation that steps one image
    // by another's pitch therefore lands on wrong pixels.
    Image src(5, 3, 3, bottomUp), dst(5, 3, 1, !bottomUp), rule(5, 3, 7, bottomUp);
    // Each source pixel carries its own row and column in its colour, so a mixed-up row or column
    // is noticed; the blue of 31 keeps it different from the 0 underneath.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) src.At(x, y) = Rgb(y, x, 31), dst.At(x, y) = 0, rule.At(x, y) = y * 10;
    BltParam p;
    p.level = 15;  // rule values 0 and 10 fall below the level, 20 does not
    for (int form = 0; form < 2; ++form) {
      // Each form gets a fresh copy, since pixels drawn by the first would hide what the second
      // fails to draw.
      Image out = dst;
      g_opTables[form * 4 + kMclr][kRulecut](out.Row0(), src.Row0(), rule.Row0(), 5, &p, out.Pitch(),
                                             src.Pitch(), rule.Pitch(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
          EXPECT_EQ(out.At(x, y), y < 2 ? src.At(x, y) : 0) << kFormNames[form] << " " << x << "," << y;
    }
  }
}

TEST(OperationTables, LayoutBySlotFormAndPolicy) {
  using namespace blit16;
  // Written out by name in the order of Slot. Together with the SIMD list below it checks the
  // columns in both forms, and the list of and operations further down checks the order of the
  // rows.
  const BltFunc integerMsrc[16] = {blt16_copy_msrc,
                                   blt16_bright_msrc,
                                   blt16_blend_msrc,
                                   blt16_add_msrc,
                                   blt16_sub_msrc,
                                   blt16_rule_msrc,
                                   blt16_rulecut_msrc,
                                   blt16_bright_addmark_msrc,
                                   blt16_bright_submark_msrc,
                                   blt16_copy_blendmark_msrc,
                                   blt16_xor_msrc,
                                   blt16_blend_dstmark_msrc,
                                   blt16_blend_dstkey_msrc,
                                   blt16_and_msrc,
                                   nullptr,
                                   nullptr};
  const BltFunc simdMinv[16] = {blt16mmx_copy_minv,
                                blt16mmx_bright_minv,
                                blt16mmx_blend_minv,
                                blt16mmx_add_minv,
                                blt16mmx_sub_minv,
                                blt16mmx_rule_minv,
                                blt16mmx_rulecut_minv,
                                blt16mmx_bright_addmark_minv,
                                blt16mmx_bright_submark_minv,
                                blt16mmx_copy_blendmark_minv,
                                blt16mmx_xor_minv,
                                blt16mmx_blend_dstmark_minv,
                                blt16mmx_blend_dstkey_minv,
                                blt16mmx_and_minv,
                                nullptr,
                                nullptr};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(blt16_optable_msrc[i], integerMsrc[i]) << i;
    EXPECT_EQ(blt16mmx_optable_minv[i], simdMinv[i]) << i;
  }
  const BltFunc ands[8] = {blt16_and_msrc,    blt16_and_mclr,    blt16_and_mset,    blt16_and_minv,
                           blt16mmx_and_msrc, blt16mmx_and_mclr, blt16mmx_and_mset, blt16mmx_and_minv};
  const BltFunc* named[8] = {blt16_optable_msrc,    blt16_optable_mclr,    blt16_optable_mset,
                             blt16_optable_minv,    blt16mmx_optable_msrc, blt16mmx_optable_mclr,
                             blt16mmx_optable_mset, blt16mmx_optable_minv};
  for (int table = 0; table < 8; ++table) {
    SCOPED_TRACE(::testing::Message() << "table " << table);
    // Both sides are compared as pointers, so this asks for the same storage and not just for
    // equal contents.
    EXPECT_EQ(named[table], g_opTables[table]);
    EXPECT_EQ(g_opTables[table][13], ands[table]);
    EXPECT_EQ(g_opTables[table][14], nullptr);
    EXPECT_EQ(g_opTables[table][15], nullptr);
    for (int slot = 0; slot < 14; ++slot) {
      EXPECT_NE(g_opTables[table][slot], nullptr);
      // The counter runs through the 8 * 16 entries as row * 16 + column, so table 2, slot 5 is
      // 37. The null columns are left out, and so is the entry itself; the other 111 must be
      // different functions, which catches one entered twice.
      for (int other = 0; other < 8 * 16; ++other) {
        if (other != table * 16 + slot && other % 16 < 14) {
          EXPECT_NE(g_opTables[table][slot], g_opTables[other / 16][other % 16]);
        }
      }
    }
  }
}

}  // namespace
