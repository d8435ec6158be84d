// The 32 bpp pixel-operation driver: copies, fills, the blend modes, channel masks, rule transitions,
// compositing onto the destination's alpha, the box blurs and the colour filters.

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/blend_tables.h"
#include "gfx/pixel_common.h"
#include "gfx/pixel_ops.h"

// constinit turns any need for run-time construction into a compile error, so the driver is usable
// even from the initialisers of other globals.
constinit PixelOps32 g_pixelOps32Driver;

using pixel_common::CurrentForm;
using pixel_common::FlagsOf;
using pixel_common::Form;
using pixel_common::ModeOf;
using pixel_common::StretchPlan;
using pixel_ref::BlendPixel;
using pixel_ref::Channel;
using pixel_ref::Lerp;

namespace {

// Modes 0 to 6 are accepted. The drawing methods compare against this before handing the mode to a
// row function.
constexpr int kModes = 7;

// The colour an 8 bpp source contributes: its colour-table entry, read as B, G, R, A.
uint32_t PaletteColor(const DibSurface* src, uint8_t index) {
  // The reserved byte of the entry lands in the alpha position: blue 0x10, green 0x20, red 0x30
  // and reserved 0 give 0x00302010.
  const RgbQuad q = src->Pixels().PaletteEntry(index);
  return uint32_t{q.rgbBlue} | uint32_t{q.rgbGreen} << 8 | uint32_t{q.rgbRed} << 16 |
         uint32_t{q.rgbReserved} << 24;
}

// Any depth other than 8 is read as 32 bpp, so callers must have checked the depth first.
uint32_t SourcePixel(const DibSurface* src, int32_t x, int32_t y) {
  return src->Bpp() == 8 ? PaletteColor(src, *src->Pixel8(x, y)) : *src->Pixel32(x, y);
}

// Interpolates alpha along with the colours. Each Lerp result has to stay within 0 to 255, or its
// bits would spill into the next channel.
uint32_t LerpPixel4(uint32_t a, uint32_t b, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= static_cast<uint32_t>(Lerp(Channel(a, shift), Channel(b, shift), w)) << shift;
  return out;
}

// Transparent pixels never lend their colour to an edge: each takes its neighbour's colour with its
// own (zero) alpha, first within the rows, then between them.
void SubstituteTransparent(uint32_t& p00, uint32_t& p01, uint32_t& p10, uint32_t& p11) {
  // At most one pixel of the pair changes, and its alpha stays zero: 0x00FFFFFF beside 0xFF102030
  // becomes 0x00102030. Without this the white would bleed into the edge.
  const auto fixRow = [](uint32_t& left, uint32_t& right) {
    if ((left >> 24) == 0)
      left = right & 0x00FFFFFFu;
    else if ((right >> 24) == 0)
      right = left & 0x00FFFFFFu;
  };
  fixRow(p00, p01);
  fixRow(p10, p11);
  // The alpha tests still hold after fixRow, which writes only zero alphas. The rows must be fixed
  // first: a row with one visible pixel has by now spread its colour to both, and that is what the
  // empty row takes over.
  if ((p00 >> 24) == 0 && (p01 >> 24) == 0) {
    p00 = p10 & 0x00FFFFFFu;
    p01 = p11 & 0x00FFFFFFu;
  } else if ((p10 >> 24) == 0 && (p11 >> 24) == 0) {
    p10 = p00 & 0x00FFFFFFu;
    p11 = p01 & 0x00FFFFFFu;
  }
}

// Blends along the two rows, then between them. The row results are already cut to 8 bits a
// channel, so swapping the axes could change the outcome.
uint32_t Bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int wx, int wy) {
  return LerpPixel4(LerpPixel4(p00, p01, wx), LerpPixel4(p10, p11, wx), wy);
}

// The sample of destination position (i, j) of a stretch plan: the nearest pixel, or the bilinear
// value of it and its right and lower neighbours (optionally after the transparent-neighbour fix).
uint32_t StretchSample(const DibSurface* src, const StretchPlan& plan, int i, int j, bool substitute) {
  const int32_t x = plan.col[i], y = plan.row[j];
  if (!plan.smooth) return SourcePixel(src, x, y);
  // Reading x + 1 and y + 1 stays inside the source because a smoothed plan ends one column and
  // one row early.
  uint32_t p00 = SourcePixel(src, x, y), p01 = SourcePixel(src, x + 1, y);
  uint32_t p10 = SourcePixel(src, x, y + 1), p11 = SourcePixel(src, x + 1, y + 1);
  // Palette colours are left out because their alpha is only the reserved byte of the colour
  // table. If all four were zero, the substitution would turn every sample into the colour of p11.
  if (substitute && src->Bpp() == 32) SubstituteTransparent(p00, p01, p10, p11);
  return Bilinear(p00, p01, p10, p11, plan.wx[i], plan.wy[j]);
}

bool IsImage(const DibSurface* s) {
  return s && (s->Bpp() == 8 || s->Bpp() == 32);
}

// The clipped same-size area of an operation, with the loop size; false when nothing is left.
struct Area {
  // Filled by ClipSame or ClipFill and meaningful only after they return true; ClipFill leaves s
  // untouched.
  Rect d, s;
  int w = 0, h = 0;
};

bool ClipSame(const DibSurface* dst, const Rect* dr, const DibSurface* src, const Rect* sr, Area* a) {
  // Clipping edits the rectangles in place, so it works on copies and the caller's own stay intact
  // for forwarding. Both pointers must be non-null.
  a->d = *dr;
  a->s = *sr;
  const Rect bounds = src->Bounds();
  if (!dst->ClipBlitRects(&a->d, &a->s, &bounds)) return false;
  a->w = a->d.right - a->d.left;
  a->h = a->d.bottom - a->d.top;
  return true;
}

// The counterpart of ClipSame for operations that read no source.
bool ClipFill(const DibSurface* dst, const Rect* dr, Area* a) {
  a->d = *dr;
  if (!dst->ClipDestRect(&a->d)) return false;
  a->w = a->d.right - a->d.left;
  a->h = a->d.bottom - a->d.top;
  return true;
}

// Full-width rows of two surfaces with the same pitch lie in one block each, a constant distance
// apart, so a single move copies them (overlap included) in memory order.
bool CopyRowsAsOneBlock(DibSurface* dst, const DibSurface* src, const Area& a) {
  const ptrdiff_t pitch = dst->Pixels().Pitch();
  if (pitch != src->Pixels().Pitch() || a.w != dst->Width() || a.w != src->Width()) return false;
  // With a negative pitch the bottom row has the lowest address, so the block starts there: for
  // rows 0 to 9 the move begins at row 9. Full width means the area starts at column 0.
  const int32_t firstD = pitch < 0 ? a.d.bottom - 1 : a.d.top, firstS = pitch < 0 ? a.s.bottom - 1 : a.s.top;
  std::memmove(dst->Pixel32(0, firstD), src->Pixel32(0, firstS), 4 * static_cast<size_t>(a.w) * a.h);
  return true;
}

// Every row of a clipped area: the destination row and the source column and row.
template <class F>
void ForRows(const DibSurface* dst, const Area& a, F&& f) {
  // Rows run from top to bottom. The callback gets a pointer to the first destination pixel but
  // only coordinates for the source, since the source may be 8 or 32 bpp.
  for (int j = 0; j < a.h; ++j) f(dst->Pixel32(a.d.left, a.d.top + j), a.s.left, a.s.top + j);
}

// --- Stretched blends ------------------------------------------------------------------------------

// The stretched image blend in mode 0; `weigh` gives the weight of each sample.
template <class Weigh>
bool StretchBlend(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, bool smooth,
                  bool substitute, Weigh&& weigh) {
  StretchPlan plan;
  // An empty plan counts as success: there was nothing to draw, which is no reason to refuse the
  // call.
  if (!pixel_common::MakeStretchPlan(dst, *dr, src, *sr, smooth, &plan)) return true;
  for (int j = 0; j < plan.Height(); ++j) {
    uint32_t* d = dst->Pixel32(plan.d.left, plan.d.top + j);
    for (int i = 0; i < plan.Width(); ++i) {
      // The weight is taken from the finished sample, so a caller can make it depend on the
      // interpolated pixel rather than on one source pixel.
      const uint32_t s = StretchSample(src, plan, i, j, substitute);
      d[i] = BlendPixel(0, s, d[i], weigh(s), false);
    }
  }
  return true;
}

}  // namespace

// --- Slot 2: copy -----------------------------------------------------------------------------------

bool PixelOps32::Copy(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const BlitParams* p) {
  if (!IsImage(src)) return false;
  // A size change needs the sampling plan. Pixels are written without blending, and the
  // transparent-neighbour substitution applies only in the plain form.
  if (RectSizesDiffer(dr, sr)) {
    const Form form = CurrentForm();
    StretchPlan plan;
    if (!pixel_common::MakeStretchPlan(dst, *dr, src, *sr, (FlagsOf(p) & kBlitSmooth) != 0, &plan))
      return true;
    for (int j = 0; j < plan.Height(); ++j) {
      uint32_t* d = dst->Pixel32(plan.d.left, plan.d.top + j);
      for (int i = 0; i < plan.Width(); ++i) d[i] = StretchSample(src, plan, i, j, !form.mmx);
    }
    return true;
  }
  // A source rectangle with swapped edges asks for a mirrored copy. The direction comes from the
  // caller's rectangle, while the loops below use a.s as an ordered one and count back from its
  // right or bottom edge.
  const bool mirrorX = sr->left > sr->right, mirrorY = sr->top > sr->bottom;
  Area a;
  if (!ClipSame(dst, dr, src, sr, &a)) return true;
  // The block move keeps rows and columns in their order, so it is tried only for an unmirrored 32
  // bpp source.
  if (src->Bpp() == 32 && !mirrorX && !mirrorY && CopyRowsAsOneBlock(dst, src, a)) return true;
  for (int j = 0; j < a.h; ++j) {
    const int32_t sy = mirrorY ? a.s.bottom - 1 - j : a.s.top + j;
    uint32_t* d = dst->Pixel32(a.d.left, a.d.top + j);
    if (src->Bpp() == 32 && !mirrorX) {
      // memmove rather than memcpy, since source and destination may be the same surface with
      // overlapping columns.
      std::memmove(d, src->Pixel32(a.s.left, sy), 4 * static_cast<size_t>(a.w));
      continue;
    }
    // Reached for 8 bpp sources, which need the colour table, and for mirrored columns: with
    // a.s.right = 10 the first pixel read is column 9.
    for (int i = 0; i < a.w; ++i) d[i] = SourcePixel(src, mirrorX ? a.s.right - 1 - i : a.s.left + i, sy);
  }
  return true;
}

// --- Slot 4: image at a constant opacity -----------------------------------------------------------

bool PixelOps32::BlendImage(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                            const BlitParams* p) {
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  // Zero opacity succeeds before the mode and the source are looked at, so even an unsupported
  // mode or a null source returns true here.
  if (a == 0) return true;
  const int mode = ModeOf(p);
  if (mode >= kModes || !IsImage(src)) return false;
  // At full opacity in mode 0 the blend is replaced by a copy, which also takes over the scaling.
  // kBlitNoShortcut keeps the call on the blending path.
  if (!(FlagsOf(p) & kBlitNoShortcut) && a == 255 && mode == 0)
    return dst->Driver()->Copy(dst, dr, src, sr, p);
  const Form form = CurrentForm();
  const int m = static_cast<int>(Weight(a));
  if (RectSizesDiffer(dr, sr)) {
    // Stretching exists for mode 0 only. Sources of 8 bpp are then sampled by nearest pixel even
    // if smoothing was asked for, unlike in Copy.
    if (mode != 0) return false;
    const bool smooth = src->Bpp() == 32 && (FlagsOf(p) & kBlitSmooth);
    return StretchBlend(dst, dr, src, sr, smooth, !form.mmx, [m](uint32_t) { return m; });
  }
  if (src->Bpp() == 8 && mode != 0) return false;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  // A blend of a surface onto itself may read pixels it has just written; the reference loop keeps
  // that pixel-by-pixel order, so the vector rows run only between two surfaces.
  const SimdKernels* simd = src == dst ? nullptr : form.simd;
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    // Palette sources are blended pixel by pixel because the row functions expect 32 bpp pixels;
    // the check above has already limited them to mode 0.
    if (src->Bpp() == 8) {
      const uint8_t* s = src->Pixel8(sx, sy);
      for (int i = 0; i < area.w; ++i) d[i] = BlendPixel(0, PaletteColor(src, s[i]), d[i], m, form.mmx);
    } else if (simd) {
      simd->blendImageRow(mode, d, src->Pixel32(sx, sy), area.w, m);
    } else {
      pixel_ref::BlendImageRow(mode, form.mmx, d, src->Pixel32(sx, sy), area.w, m);
    }
  });
  return true;
}

// --- Slot 5: image with its own alpha ---------------------------------------------------------------

bool PixelOps32::BlendImageAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                 const BlitParams* p) {
  // A source without an alpha channel has only the constant opacity to offer. A null source goes
  // the same way and is judged by BlendImage.
  if (!src || src->Bpp() != 32) return dst->Driver()->BlendImage(dst, dr, src, sr, p);
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  const int mode = ModeOf(p);
  if (mode >= kModes) return false;
  // One table row, picked by the constant opacity and indexed by a pixel's alpha, gives the
  // combined opacity without a multiplication per pixel.
  const uint8_t* mulRow = g_mulTable[a].data();
  if (RectSizesDiffer(dr, sr)) {
    if (mode != 0) return false;
    const uint32_t f = FlagsOf(p);
    const bool cut = (f & kBlitSmoothCut) != 0;
    StretchPlan plan;
    if (!pixel_common::MakeStretchPlan(dst, *dr, src, *sr, (f & kBlitSmooth) != 0, &plan)) return true;
    // The cut factors apply only if smoothing is still on after the plan was made. This reads
    // plan.smooth instead of the flag because planning can change it.
    const auto& factors = plan.smooth && cut ? g_alphaFactorCut : g_alphaFactor;
    for (int j = 0; j < plan.Height(); ++j) {
      uint32_t* d = dst->Pixel32(plan.d.left, plan.d.top + j);
      for (int i = 0; i < plan.Width(); ++i) {
        // With kBlitSmoothCut the neighbours keep their own colours; otherwise transparent ones
        // take over a neighbour's colour before interpolation.
        const uint32_t s = StretchSample(src, plan, i, j, !cut);
        d[i] = BlendPixel(0, s, d[i], factors[mulRow[s >> 24]][0], false);
      }
    }
    return true;
  }
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  const Form form = CurrentForm();
  // The aliasing rule of BlendImage holds here too: a surface drawn onto itself uses the reference
  // loop.
  const SimdKernels* simd = src == dst ? nullptr : form.simd;
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    if (simd)
      simd->blendImageAlphaRow(mode, d, src->Pixel32(sx, sy), area.w, mulRow);
    else
      pixel_ref::BlendImageAlphaRow(mode, form.mmx, d, src->Pixel32(sx, sy), area.w, mulRow);
  });
  return true;
}

// --- Slots 10, 11, 12: fill and colour blends ------------------------------------------------------

bool PixelOps32::Fill(DibSurface* dst, const Rect* dr, DibSurface*, const Rect*, const BlitParams* p) {
  Area area;
  if (!ClipFill(dst, dr, &area)) return true;
  // All 32 bits are stored, alpha included, with no blending. Null parameters fill with 0.
  const uint32_t color = p ? p->color : 0;
  for (int j = 0; j < area.h; ++j) std::fill_n(dst->Pixel32(area.d.left, area.d.top + j), area.w, color);
  return true;
}

bool PixelOps32::BlendColor(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                            const BlitParams* p) {
  const uint32_t color = p ? p->color : 0;
  const uint32_t a = color >> 24;
  // Null parameters give colour 0 and so end here, reporting success without touching the
  // destination.
  if (a == 0) return true;
  const int mode = ModeOf(p);
  if (mode >= kModes) return false;
  // An opaque colour in mode 0 becomes a plain fill, which also writes the colour's alpha byte of
  // 255 into the destination.
  if (!(FlagsOf(p) & kBlitNoShortcut) && a == 255 && mode == 0)
    return dst->Driver()->Fill(dst, dr, src, sr, p);
  Area area;
  if (!ClipFill(dst, dr, &area)) return true;
  const Form form = CurrentForm();
  const int m = static_cast<int>(Weight(a));
  for (int j = 0; j < area.h; ++j) {
    uint32_t* d = dst->Pixel32(area.d.left, area.d.top + j);
    // No aliasing test is needed as in the image blends, because the row function reads no second
    // surface.
    if (form.simd)
      form.simd->blendColorRow(mode, d, area.w, color, m);
    else
      pixel_ref::BlendColorRow(mode, form.mmx, d, area.w, color, m);
  }
  return true;
}

bool PixelOps32::BlendColorMask(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                const BlitParams* p) {
  // The mask must be 8 bpp and of the same size, as there is no stretched path. This check
  // precedes the opacity test, so a bad mask is refused even for an invisible colour.
  if (!src || src->Bpp() != 8 || RectSizesDiffer(dr, sr)) return false;
  const uint32_t color = p ? p->color : 0;
  const uint32_t a = color >> 24;
  if (a == 0) return true;
  const int mode = ModeOf(p);
  if (mode >= kModes) return false;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  const Form form = CurrentForm();
  // Maps each mask value to the colour's opacity scaled by it, so the row functions need no
  // separate opacity.
  const uint8_t* mulRow = g_mulTable[a].data();
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    const uint8_t* mask = src->Pixel8(sx, sy);
    if (form.simd)
      form.simd->blendColorMaskRow(mode, d, mask, area.w, color, mulRow);
    else
      pixel_ref::BlendColorMaskRow(mode, form.mmx, d, mask, area.w, color, mulRow);
  });
  return true;
}

// --- Slots 1 and 9: channel masks -------------------------------------------------------------------

bool PixelOps32::CopyChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                              const BlitParams* p) {
  if (!IsImage(src) || RectSizesDiffer(dr, sr)) return false;
  const uint32_t mask = p ? p->channelMask : 0;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    for (int i = 0; i < area.w; ++i) {
      // An 8 bpp value goes through g_byteSpread here and not through the colour table, so the
      // palette has no influence on channel copies.
      const uint32_t s = src->Bpp() == 8 ? g_byteSpread[*src->Pixel8(sx + i, sy)] : *src->Pixel32(sx + i, sy);
      // Merges bit by bit: with mask 0xFF000000, destination 0x11223344 and source 0xAA556677 give
      // 0xAA223344. A zero mask leaves the pixel as it was.
      d[i] = (d[i] & ~mask) | (s & mask);
    }
  });
  return true;
}

bool PixelOps32::FillChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                              const BlitParams* p) {
  const uint32_t mask = p ? p->channelMask : 0;
  // With all bits selected nothing of the old pixel survives, so the read and merge can be
  // skipped.
  if (mask == 0xFFFFFFFFu) return dst->Driver()->Fill(dst, dr, src, sr, p);
  Area area;
  if (!ClipFill(dst, dr, &area)) return true;
  const uint32_t color = p ? p->color : 0;
  for (int j = 0; j < area.h; ++j) {
    uint32_t* d = dst->Pixel32(area.d.left, area.d.top + j);
    for (int i = 0; i < area.w; ++i) d[i] = (d[i] & ~mask) | (color & mask);
  }
  return true;
}

// --- Slot 3: rule transition ------------------------------------------------------------------------

namespace {

// The opacity of every rule value for level L (1 to 511, not 256) and softness S.
void BuildRuleTable(int level, int softness, uint32_t a, uint8_t* table) {
  // Levels above 256 run the same ramp inverted: the XOR with 255 turns opaque into clear, and l
  // restarts at 1. l is at least 1, which keeps the index l - 1 valid.
  const int v = level > 256 ? 255 : 0;
  const int l = level > 256 ? level - 256 : level;
  const auto& mul = g_mulTable[a];
  int i = 0;
  for (; i <= l - 2; ++i) table[i] = mul[255 ^ v];
  // The soft edge falls from 255 over softness entries. Level 100 with softness 4 gives 255, 192,
  // 128 and 64 at 99 to 102, then 0 (before scaling by the opacity). Softness 0 skips the loop, so
  // nothing is divided by zero, and a ramp running past 255 is cut off.
  for (int k = 0; l - 1 + k < std::min(256, l - 1 + softness); ++k)
    table[l - 1 + k] = mul[(255 - k * 255 / softness) ^ v];
  for (i = std::max(l - 1 + softness, l - 1); i < 256; ++i) table[i] = mul[v];
}

}  // namespace

bool PixelOps32::RuleTransition(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                const BlitParams* p) {
  if (!p) return false;
  const int32_t level = static_cast<int32_t>(p->color);
  const uint32_t f = p->flags;
  // At the midpoint the whole image shows, so the rule is not needed. Forwarding before the checks
  // below leaves size, depth and mode to the rules of the receiving blend.
  if (level == 256) {
    return (f & kBlitPixelAlpha) ? dst->Driver()->BlendImageAlpha(dst, dr, src, sr, p)
                                 : dst->Driver()->BlendImage(dst, dr, src, sr, p);
  }
  if (!src || RectSizesDiffer(dr, sr) || level < 0 || level > 512 || p->softness < 0 || p->softness > 511 ||
      src->Bpp() != 32)
    return false;
  // Both ends of the range leave the destination unchanged, and BuildRuleTable must not be given
  // level 0.
  if (level == 0 || level == 512) return true;
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  // Tested after clipping, so an unsupported mode is refused only when there is something to draw.
  if (ModeOf(p) != 0) return false;
  const DibSurface* rule = p->mask;
  // Without a mask the source's alpha serves as the rule value. If that alpha is also wanted as
  // opacity, the rule has to come from a separate 8 bpp surface.
  if ((f & kBlitPixelAlpha) && (!rule || rule->Bpp() != 8)) return false;
  int64_t rx = 0, ry = 0;
  if (rule) {
    // The mask offset is relative to source coordinates, so clipping moves the mask along: maskX 5
    // with a clipped left edge of 10 starts at column 15. The sums are 64-bit so large offsets
    // cannot wrap past the range check.
    rx = int64_t{p->maskX} + area.s.left;
    ry = int64_t{p->maskY} + area.s.top;
    // A mask that does not cover the whole clipped area is refused, not clipped, because the loops
    // index it without further checks.
    if (rx < 0 || ry < 0 || rx + area.w > rule->Width() || ry + area.h > rule->Height()) return false;
  }
  uint8_t table[256];
  BuildRuleTable(level, p->softness, a, table);
  uint16_t ruleWeights[256];
  // Weights are worked out once for the 256 rule values, so the rows without pixel alpha need just
  // one lookup per pixel.
  for (int v = 0; v < 256; ++v) ruleWeights[v] = static_cast<uint16_t>(Weight(table[v]));
  const Form form = CurrentForm();
  std::vector<uint16_t> weights(static_cast<size_t>(area.w));
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    const uint32_t* s = src->Pixel32(sx, sy);
    const uint8_t* r = rule ? rule->Pixels().Row(static_cast<int32_t>(ry + (sy - area.s.top))) + rx : nullptr;
    // The pixel's alpha scales the rule opacity before conversion to a weight, so this case cannot
    // use ruleWeights.
    if (f & kBlitPixelAlpha) {
      for (int i = 0; i < area.w; ++i)
        weights[i] = static_cast<uint16_t>(Weight(g_mulTable[table[r[i]]][s[i] >> 24]));
    } else if (r) {
      for (int i = 0; i < area.w; ++i) weights[i] = ruleWeights[r[i]];
    } else {
      for (int i = 0; i < area.w; ++i) weights[i] = ruleWeights[s[i] >> 24];
    }
    // The weighted row gives the same bits in both forms, so the kernels may run in the plain form
    // too. A surface drawn onto itself still takes the reference loop.
    if (form.anyForm && src != dst)
      form.anyForm->blendWeightsRow(d, s, weights.data(), area.w);
    else
      pixel_ref::BlendWeightsRow(d, s, weights.data(), area.w);
  });
  return true;
}

// --- Slots 6, 7, 13, 14: compositing onto the destination's alpha -----------------------------------

namespace {

// Slots 6 and 7: an image layer at the constant opacity, or at that opacity times its own alpha.
bool ImageOntoDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const BlitParams* p,
                        bool ownAlpha) {
  // Mode and size are checked before the opacity here, so an unsupported request fails even when
  // it would draw nothing.
  if (!src || src->Bpp() != 32 || ModeOf(p) != 0 || RectSizesDiffer(dr, sr)) return false;
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  const auto& mul = g_mulTable[a];
  // With ownAlpha the layer's opacity is its own alpha scaled by the constant one, otherwise the
  // constant alone. DestAlphaPixel gets the old destination pixel as well, since its alpha takes
  // part in the result.
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    const uint32_t* s = src->Pixel32(sx, sy);
    for (int i = 0; i < area.w; ++i)
      d[i] = pixel_ref::DestAlphaPixel(s[i], d[i], ownAlpha ? mul[s[i] >> 24] : a);
  });
  return true;
}

}  // namespace

bool PixelOps32::ImageToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                  const BlitParams* p) {
  return ImageOntoDestAlpha(dst, dr, src, sr, p, false);
}

bool PixelOps32::ImageAlphaToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                       const BlitParams* p) {
  return ImageOntoDestAlpha(dst, dr, src, sr, p, true);
}

bool PixelOps32::ColorToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface*, const Rect*,
                                  const BlitParams* p) {
  // Unlike in BlendColor, the mode is checked before the zero opacity, so a mode other than 0 is
  // refused for any colour.
  if (ModeOf(p) != 0) return false;
  const uint32_t color = p ? p->color : 0;
  const uint32_t o = color >> 24;
  if (o == 0) return true;
  Area area;
  if (!ClipFill(dst, dr, &area)) return true;
  for (int j = 0; j < area.h; ++j) {
    uint32_t* d = dst->Pixel32(area.d.left, area.d.top + j);
    // The colour is passed whole, with its top byte given again as the opacity; null parameters
    // have already left with opacity 0.
    for (int i = 0; i < area.w; ++i) d[i] = pixel_ref::DestAlphaPixel(color, d[i], o);
  }
  return true;
}

bool PixelOps32::ColorMaskToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                      const BlitParams* p) {
  if (!src || src->Bpp() != 8 || ModeOf(p) != 0 || RectSizesDiffer(dr, sr)) return false;
  const uint32_t color = p ? p->color : 0;
  if ((color >> 24) == 0) return true;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  const Form form = CurrentForm();
  const uint8_t* mulRow = g_mulTable[color >> 24].data();
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    const uint8_t* mask = src->Pixel8(sx, sy);
    // The vector row stands for the packed form only; in the plain form form.simd is null and the
    // reference row runs.
    if (form.simd)
      form.simd->colorMaskToDestAlphaRow(d, mask, area.w, color, mulRow);
    else
      pixel_ref::ColorMaskToDestAlphaRow(d, mask, area.w, color, mulRow);
  });
  return true;
}

// --- Slots 0 and 8: box blurs -----------------------------------------------------------------------

bool PixelOps32::Blur(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const BlitParams* p) {
  const uint32_t f = FlagsOf(p);
  const int32_t radius = p ? p->radius : 0;
  // Without a radius the blur is an ordinary blend, with stretching and the other modes available.
  // Null parameters arrive here as well.
  if (radius == 0) {
    return (f & kBlitPixelAlpha) ? dst->Driver()->BlendImageAlpha(dst, dr, src, sr, p)
                                 : dst->Driver()->BlendImage(dst, dr, src, sr, p);
  }
  if (radius < 0) return false;
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  if (RectSizesDiffer(dr, sr) || !src || src->Bpp() != 32 || ModeOf(p) != 0) return false;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  // Holds one blurred row, so a row is read completely before its destination pixels are written,
  // even when both are the same surface.
  std::vector<uint32_t> blurred(static_cast<size_t>(area.w));
  const auto& mul = g_mulTable[a];
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    // Starts at column 0, not at the clipped edge: pixels beside the area still belong to the blur
    // window, and only positions sx to sx + area.w - 1 are output.
    const auto* row = reinterpret_cast<const uint8_t*>(src->Pixel32(0, sy));
    auto* out = reinterpret_cast<uint8_t*>(blurred.data());
    // The four interleaved channels are blurred separately, each starting at its own byte and
    // stepping by 4. Alpha is blurred as well, which the weight below relies on. No row mixes with
    // its neighbours, so the blur is horizontal only.
    for (int c = 0; c < 4; ++c)
      pixel_common::BlurRow(row + c, src->Width(), 4, radius, sx, area.w, out + c, 4);
    for (int i = 0; i < area.w; ++i) {
      const uint32_t b = blurred[i];
      // The weight comes from the blurred alpha, so the edges fade with the picture. Without pixel
      // alpha, full opacity stores the blurred pixel directly unless kBlitNoShortcut asks for the
      // blend.
      if (f & kBlitPixelAlpha)
        d[i] = BlendPixel(0, b, d[i], static_cast<int>(Weight(mul[b >> 24])), false);
      else if (a == 255 && !(f & kBlitNoShortcut))
        d[i] = b;
      else
        d[i] = BlendPixel(0, b, d[i], static_cast<int>(Weight(a)), false);
    }
  });
  return true;
}

bool PixelOps32::ColorThroughBlurredMask(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                         const BlitParams* p) {
  const uint32_t f = FlagsOf(p);
  const int32_t radius = p ? p->radius : 0;
  // Without pixel alpha the forward goes to BlendColor, which ignores the mask and fills the
  // rectangle evenly.
  if (radius == 0) {
    return (f & kBlitPixelAlpha) ? dst->Driver()->BlendColorMask(dst, dr, src, sr, p)
                                 : dst->Driver()->BlendColor(dst, dr, src, sr, p);
  }
  // A real radius needs kBlitPixelAlpha, as the blurred mask is used as coverage. From here on p
  // is known to be non-null, since null parameters mean radius 0.
  if (radius < 0 || !src || src->Bpp() != 8 || RectSizesDiffer(dr, sr) || !(f & kBlitPixelAlpha) ||
      ModeOf(p) != 0)
    return false;
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  Area area;
  if (!ClipSame(dst, dr, src, sr, &area)) return true;
  std::vector<uint8_t> coverage(static_cast<size_t>(area.w));
  const auto& mul = g_mulTable[a];
  ForRows(dst, area, [&](uint32_t* d, int32_t sx, int32_t sy) {
    // The mask has one byte per pixel, hence a step of 1. The whole mask row feeds the window,
    // while only the clipped columns are stored.
    pixel_common::BlurRow(src->Pixel8(0, sy), src->Width(), 1, radius, sx, area.w, coverage.data(), 1);
    for (int i = 0; i < area.w; ++i)
      d[i] = BlendPixel(0, p->color, d[i], static_cast<int>(Weight(mul[coverage[i]])), false);
  });
  return true;
}

// --- Slots 15 to 18: colour filters -----------------------------------------------------------------

namespace {

// Empty rectangles pass, mirrored ones do not.
bool Inside(const Rect& r, const DibSurface* s) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= s->Width() &&
         r.bottom <= s->Height();
}

// Runs a filter over two rectangles that must lie inside their surfaces and be of one size: the
// filters neither offset nor clip, so anything else is refused rather than read or written outside.
template <class Filter>
bool RunFilter(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const AdjustParams* p,
               Filter&& filter) {
  if (!p || !dr || !sr || !src || src->Bpp() != 32 || dst->Bpp() != 32) return false;
  // Has to come before the sizes are compared: only with ordered, bounded edges are the
  // subtractions below free of overflow.
  if (!Inside(*dr, dst) || !Inside(*sr, src)) return false;
  if (dr->right - dr->left != sr->right - sr->left || dr->bottom - dr->top != sr->bottom - sr->top)
    return false;
  // Without kAlphaValid the filter applies at full strength, whatever the alpha field holds. An
  // explicit value above 255 is refused.
  const uint32_t alpha = (p->flags & AdjustParams::kAlphaValid) ? p->alpha : 255;
  if (alpha > 255) return false;
  const int m = static_cast<int>(Weight(alpha));
  const bool mmx = CurrentForm().mmx;
  const int w = dr->right - dr->left;
  for (int j = 0; j < dr->bottom - dr->top; ++j) {
    const uint32_t* s = src->Pixel32(sr->left, sr->top + j);
    uint32_t* d = dst->Pixel32(dr->left, dr->top + j);
    for (int i = 0; i < w; ++i) {
      const uint32_t fc = filter(s[i], mmx);
      // Mixes the filtered colour with the source pixel, not with the old destination, which is
      // overwritten. The source's alpha is kept, so whatever a filter leaves in the top byte is
      // dropped.
      d[i] = (BlendPixel(0, fc, s[i], m, false) & 0x00FFFFFFu) | (s[i] & 0xFF000000u);
    }
  }
  return true;
}

// g must not exceed 255, or the copies would run into each other: 0x80 gives 0x808080.
uint32_t Grey(uint32_t g) {
  return g * 0x010101u;
}

}  // namespace

bool PixelOps32::Greyscale(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                           const AdjustParams* p) {
  return RunFilter(dst, dr, src, sr, p, [](uint32_t s, bool mmx) {
    const uint8_t bgr[3] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                            static_cast<uint8_t>(s >> 16)};
    // The weights add up to 256, so white stays 255 after the shift. This integer sum serves the
    // packed form; the plain form uses Luminance on the same B, G, R bytes.
    if (mmx) return Grey((29u * bgr[0] + 150u * bgr[1] + 77u * bgr[2]) >> 8);
    return Grey(Luminance(bgr));
  });
}

bool PixelOps32::ScaleChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                               const AdjustParams* p) {
  return RunFilter(dst, dr, src, sr, p, [p](uint32_t s, bool mmx) {
    uint32_t out = 0;
    for (int lane = 0; lane < 3; ++lane) {
      const int64_t c = Channel(s, 8 * lane);
      int64_t v;
      // The forms part once the product exceeds 65535: 200 * 400 = 80000 wraps to 14464 and yields
      // 113, where the plain form gets 625 and is clamped to 255.
      if (mmx) {
        // 16-bit lanes: the product wraps, the offset is added with signed saturation.
        const int64_t q = ((c * p->multipliers[lane]) & 0xFFFF) >> 7;
        v = std::clamp<int64_t>(q + p->offsets[lane], -32768, 32767);
      } else {
        // A multiplier of 128 leaves the channel unchanged. With 192 and offset -20, a value of
        // 200 becomes 300, then 280, and ends at 255 through the clamp below.
        v = c * p->multipliers[lane] / 128 + p->offsets[lane];
      }
      out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << (8 * lane);
    }
    return out;
  });
}

bool PixelOps32::AdjustHls(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                           const AdjustParams* p) {
  // Turns a negative hue into its positive equivalent, -30 into 330. It runs before RunFilter has
  // rejected null parameters, so it has to test p itself.
  const int32_t hueField = p && p->hue < 0 ? p->hue + 360 : (p ? p->hue : 0);
  return RunFilter(dst, dr, src, sr, p, [p, hueField](uint32_t s, bool) {
    // The packed value holds hue from bit 16 up, lightness in bits 8 to 15 and saturation in the
    // low byte.
    const uint32_t hls = RgbToHls(s);
    int64_t hue = p->colorize ? hueField : int64_t{hueField} + (hls >> 16);
    // One subtraction is enough when both hues are below 360: 330 + 60 = 390 becomes 30.
    if (!p->colorize && hue >= 360) hue -= 360;
    const int64_t l = std::clamp<int64_t>(int64_t{(hls >> 8) & 0xFF} + p->lightnessOffset, 0, 255);
    const int64_t sat = std::clamp<int64_t>(int64_t{hls & 0xFF} + p->saturationOffset, 0, 255);
    // Keeps an out-of-range hue within its 16 bits, so that the packing below neither loses bits
    // nor shifts a negative value.
    hue = std::clamp<int64_t>(hue, 0, 0xFFFF);
    return HlsToRgb(static_cast<uint32_t>(hue << 16 | l << 8 | sat));
  });
}

bool PixelOps32::Invert(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                        const AdjustParams* p) {
  // Flips the three colour bytes: 0xFF102030 yields 0x00EFDFCF, and RunFilter puts the alpha back.
  return RunFilter(dst, dr, src, sr, p, [](uint32_t s, bool) { return ~s & 0x00FFFFFFu; });
}
