// The 8 bpp pixel-operation driver. Its surfaces hold grey values and masks: index bytes are plain
// numbers here, and no colour table is consulted.

#include <algorithm>
#include <cstring>

#include "gfx/pixel_common.h"
#include "gfx/pixel_ops.h"

// Handles copies, fills, channel-masked copies and blurs on 8 bpp destinations, and refuses what
// it can't do by returning false. True means the request is settled, even when clipping leaves
// nothing to draw. Blends do no arithmetic here: they are settled as no-ops, or passed through the
// destination's driver to Copy or Fill, or refused. Operations that touch pixels first work on
// clipped local rectangles, then walk rows. The driver object is constant-initialised, so it is
// usable before dynamic initialisers run.
constinit PixelOps8 g_pixelOps8Driver;

using pixel_common::FlagsOf;
using pixel_common::ModeOf;

namespace {

// The weight w counts in 256ths and the result rounds down: from 100 to 200 at w = 128 gives 150,
// and at w = 256 exactly b.
int LerpByte(int a, int b, int w) {
  return pixel_ref::Lerp(a, b, w);
}

// Trims both rectangles together against the destination's clipping and the source's bounds. src
// is dereferenced at once, so callers must reject null first.
bool ClipSame8(const DibSurface* dst, Rect* d, Rect* s, const DibSurface* src) {
  const Rect bounds = src->Bounds();
  return dst->ClipBlitRects(d, s, &bounds);
}

}  // namespace

bool PixelOps8::Copy(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const BlitParams* p) {
  if (!src || src->Bpp() != 8) return false;
  if (RectSizesDiffer(dr, sr)) {
    pixel_common::StretchPlan plan;
    // A plan that can't be made counts as done, not refused, so the result is still true.
    if (!pixel_common::MakeStretchPlan(dst, *dr, src, *sr, (FlagsOf(p) & kBlitSmooth) != 0, &plan))
      return true;
    for (int j = 0; j < plan.Height(); ++j) {
      uint8_t* d = dst->Pixel8(plan.d.left, plan.d.top + j);
      const int32_t y = plan.row[j];
      for (int i = 0; i < plan.Width(); ++i) {
        const int32_t x = plan.col[i];
        if (!plan.smooth) {
          d[i] = *src->Pixel8(x, y);
          continue;
        }
        // Smooth sampling reads a 2 x 2 block, so the plan must keep x + 1 and y + 1 inside the
        // source. The two rows are blended across first, then down.
        const uint8_t* r0 = src->Pixel8(x, y);
        const uint8_t* r1 = src->Pixel8(x, y + 1);
        const int top = LerpByte(r0[0], r0[1], plan.wx[i]), bottom = LerpByte(r1[0], r1[1], plan.wx[i]);
        d[i] = static_cast<uint8_t>(LerpByte(top, bottom, plan.wy[j]));
      }
    }
    return true;
  }
  // Mirroring is read from the caller's rectangle before clipping, because the loops below index s
  // as an ordered one.
  const bool mirrorX = sr->left > sr->right, mirrorY = sr->top > sr->bottom;
  Rect d = *dr, s = *sr;
  if (!ClipSame8(dst, &d, &s, src)) return true;
  const int w = d.right - d.left;
  for (int j = 0; j < d.bottom - d.top; ++j) {
    const int32_t sy = mirrorY ? s.bottom - 1 - j : s.top + j;
    uint8_t* out = dst->Pixel8(d.left, d.top + j);
    if (!mirrorX) {
      std::memmove(out, src->Pixel8(s.left, sy), static_cast<size_t>(w));
      continue;
    }
    // The row is fetched from column 0 because s.right - 1 - i is an absolute column: with s.right
    // = 8, the first output pixel reads column 7.
    const uint8_t* in = src->Pixel8(0, sy);
    for (int i = 0; i < w; ++i) out[i] = in[s.right - 1 - i];
  }
  return true;
}

bool PixelOps8::BlendImage(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                           const BlitParams* p) {
  uint32_t a;
  if (!GetConstantAlpha(p, &a)) return false;
  if (a == 0) return true;
  // Only a full-opacity, mode 0 blend equals a copy. Opacity 128, another mode or kBlitNoShortcut
  // is refused.
  if (a != 255 || ModeOf(p) != 0 || (FlagsOf(p) & kBlitNoShortcut)) return false;
  return dst->Driver()->Copy(dst, dr, src, sr, p);
}

bool PixelOps8::Fill(DibSurface* dst, const Rect* dr, DibSurface*, const Rect*, const BlitParams* p) {
  Rect d = *dr;
  if (!dst->ClipDestRect(&d)) return true;
  // The grey value is the colour's low byte: 0xFF000080 fills with 0x80. Null parameters fill with
  // 0.
  const auto value = static_cast<uint8_t>(p ? p->color : 0);
  for (int j = d.top; j < d.bottom; ++j)
    std::memset(dst->Pixel8(d.left, j), value, static_cast<size_t>(d.right - d.left));
  return true;
}

bool PixelOps8::BlendColor(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                           const BlitParams* p) {
  // The colour's top byte is its opacity. Zero succeeds without drawing, 255 in mode 0 becomes a
  // fill, and anything else is refused.
  const uint32_t a = (p ? p->color : 0) >> 24;
  if (a == 255 && ModeOf(p) == 0) return dst->Driver()->Fill(dst, dr, src, sr, p);
  return a == 0;
}

// The masked copy clips like every other operation,
// so a caller's rectangle can never reach outside either surface.
bool PixelOps8::CopyChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                             const BlitParams* p) {
  if (!src || RectSizesDiffer(dr, sr) || (src->Bpp() != 8 && src->Bpp() != 32)) return false;
  const uint32_t mask = p ? p->channelMask : 0;
  Rect d = *dr, s = *sr;
  if (!ClipSame8(dst, &d, &s, src)) return true;
  const int w = d.right - d.left;
  if (src->Bpp() == 8) {
    // An 8 bpp source is masked by the top mask byte, bit by bit: with 0xF0, 0xAB over 0x12 gives
    // 0xA2.
    const auto maskByte = static_cast<uint8_t>(mask >> 24);
    for (int j = 0; j < d.bottom - d.top; ++j) {
      uint8_t* out = dst->Pixel8(d.left, d.top + j);
      const uint8_t* in = src->Pixel8(s.left, s.top + j);
      for (int i = 0; i < w; ++i) out[i] = static_cast<uint8_t>((out[i] & ~maskByte) | (in[i] & maskByte));
    }
    return true;
  }
  // The channel is the highest byte of the mask that has bits set.
  int shift = 0;
  // Mask 0x00FF0000 gives shift 16, so source pixel 0x12345678 yields 0x34. A zero mask leaves
  // shift and maskByte at 0, and the destination unchanged.
  for (int candidate = 24; candidate >= 0; candidate -= 8)
    if ((mask >> candidate) & 0xFF) {
      shift = candidate;
      break;
    }
  const auto maskByte = static_cast<uint8_t>(mask >> shift);
  for (int j = 0; j < d.bottom - d.top; ++j) {
    uint8_t* out = dst->Pixel8(d.left, d.top + j);
    const uint32_t* in = src->Pixel32(s.left, s.top + j);
    for (int i = 0; i < w; ++i)
      out[i] = static_cast<uint8_t>((out[i] & ~maskByte) | (((in[i] & mask) >> shift) & 0xFF));
  }
  return true;
}

// A blur of radius 0 is the plain image blit, as on 32 bpp surfaces: with per-pixel alpha (which
// this driver refuses), else the opaque copy.
bool PixelOps8::Blur(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr, const BlitParams* p) {
  const int32_t radius = p ? p->radius : 0;
  if (radius == 0) {
    return (FlagsOf(p) & kBlitPixelAlpha) ? dst->Driver()->BlendImageAlpha(dst, dr, src, sr, p)
                                          : dst->Driver()->BlendImage(dst, dr, src, sr, p);
  }
  if (radius < 0 || !src || src->Bpp() != 8 || RectSizesDiffer(dr, sr)) return false;
  Rect d = *dr, s = *sr;
  if (!ClipSame8(dst, &d, &s, src)) return true;
  // Each row is blurred on its own, so nothing spreads vertically. BlurRow gets the whole source
  // row and its width, with the clipped start passed separately.
  for (int j = 0; j < d.bottom - d.top; ++j)
    pixel_common::BlurRow(src->Pixel8(0, s.top + j), src->Width(), 1, radius, s.left, d.right - d.left,
                          dst->Pixel8(d.left, d.top + j), 1);
  return true;
}

// Defines an operation that touches nothing and returns false; Params selects which parameter type
// the signature takes.
#define VELDRAN_REFUSE(name, Params)                                                        \
  bool PixelOps8::name(DibSurface*, const Rect*, DibSurface*, const Rect*, const Params*) { \
    return false;                                                                           \
  }
VELDRAN_REFUSE(RuleTransition, BlitParams)
VELDRAN_REFUSE(BlendImageAlpha, BlitParams)
VELDRAN_REFUSE(ImageToDestAlpha, BlitParams)
VELDRAN_REFUSE(ImageAlphaToDestAlpha, BlitParams)
VELDRAN_REFUSE(ColorThroughBlurredMask, BlitParams)
VELDRAN_REFUSE(FillChannels, BlitParams)
VELDRAN_REFUSE(BlendColorMask, BlitParams)
VELDRAN_REFUSE(ColorToDestAlpha, BlitParams)
VELDRAN_REFUSE(ColorMaskToDestAlpha, BlitParams)
VELDRAN_REFUSE(Greyscale, AdjustParams)
VELDRAN_REFUSE(ScaleChannels, AdjustParams)
VELDRAN_REFUSE(AdjustHls, AdjustParams)
VELDRAN_REFUSE(Invert, AdjustParams)
#undef VELDRAN_REFUSE
