/*
 * Holds the pixels of an 8 or 32 bpp DIB, picks the pixel routine that serves a blit, and does the
 * rectangle arithmetic for clipping and stretching. Creation builds the header and the pixel
 * memory in local owners and hands them to the surface only after all steps have succeeded. A blit
 * resolves its rectangles, expresses mirroring as swapped source edges and passes the surface to
 * the driver. The clipping functions further down add xOrigin and yOrigin to the destination and
 * cut it to `clip`, so the values of those public fields at the time of a call decide where it
 * lands.
 */
#include "gfx/dib_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "gfx/pixel_ops.h"
#include "platform/device_context.h"

// Until SetCodeBuffer installs an overriding holder, a blit with kBlitCompiled ends here and
// reports failure without drawing.
bool CodeBuffer::Blt(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) {
  return false;
}

// Any depth other than 8 selects the 32 bpp driver, the same rule Create applies to the pixels, so
// the two agree.
DibSurface::DibSurface(uint32_t bpp)
    : requestedBpp_(bpp),
      driver_(bpp == 8 ? g_pixelOps8 : g_pixelOps32),
      codeBuffer_(std::make_unique<CodeBuffer>()) {}

DibSurface::~DibSurface() {
  // The context was given the address of the bitmap_ memory, so it goes first, while that memory
  // still exists.
  memDC_.reset();
  codeBuffer_.reset();
}

bool DibSurface::Create(int32_t width, int32_t height) {
  // header_ is set only by a successful run and so marks the surface as created: a second call
  // fails and leaves the pixels alone, while a failed call can be repeated.
  if (header_) return false;
  const uint32_t bpp = requestedBpp_ == 8 ? 8 : 32;
  const uint32_t colors = bpp == 8 ? 256 : 0;
  const size_t headerSize = sizeof(BitmapInfoHeader) + 4 * colors;
  // Sizes are computed in 64 bits and must fit the 32-bit sizes of the DIB header.
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
  const uint64_t stride = PackedDib::RowStride(width, bpp);
  // A negative height marks a top-down DIB, so -480 means 480 rows; biHeight below keeps the sign.
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : int64_t{height});
  // For example, 30000 x 20000 at 32 bpp needs 120000 * 20000 = 2400000000 bytes, above
  // 2147483647, and is refused.
  if (stride == 0 || stride * rows > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;

  std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[headerSize]());
  if (!header) return false;
  auto* info = reinterpret_cast<BitmapInfo*>(header.get());
  BitmapInfoHeader& h = info->bmiHeader;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bpp);
  h.biCompression = kBiRgb;
  auto* table = reinterpret_cast<RgbQuad*>(header.get() + sizeof(BitmapInfoHeader));
  // A grey ramp: entry i shows as brightness i until CreateFromPackedDib copies another table over
  // it.
  for (uint32_t i = 0; i < colors; ++i) {
    const auto v = static_cast<uint8_t>(i);
    table[i] = {v, v, v, 0};
  }
  std::unique_ptr<uint8_t[]> bitmap(new (std::nothrow) uint8_t[static_cast<size_t>(stride * rows)]());
  if (!bitmap) return false;
  if (!pixels_.Attach(info, bitmap.get())) return false;
  // Moving the owners does not change the addresses passed to Attach, so pixels_ stays valid.
  header_ = std::move(header);
  bitmap_ = std::move(bitmap);
  // The default `clip` is empty and would cut everything away.
  clip = Bounds();
  return true;
}

// The caller's memory is only borrowed through temp during the call. If a step after Create fails,
// the surface stays created, so the same object cannot be created again.
bool DibSurface::CreateFromDib(const BitmapInfo* info, const uint8_t* bits) {
  if (!info || !Create(info->bmiHeader.biWidth, info->bmiHeader.biHeight)) return false;
  PackedDib temp;
  if (!temp.Attach(const_cast<BitmapInfo*>(info), const_cast<uint8_t*>(bits))) return false;
  return CopyFrom(0, 0, &temp, nullptr);
}

bool DibSurface::CreateFromPackedDib(const PackedDib* src) {
  if (!src || !src->Info() || !Create(src->Header().biWidth, src->Header().biHeight)) return false;
  if (!CopyFrom(0, 0, src, nullptr)) return false;
  // A colour table means something only when both sides store indices. A source with 16 colours
  // overwrites 16 * 4 = 64 bytes and leaves entries 16 to 255 grey.
  if (Bpp() <= 8 && src->Bpp() <= 8) {
    // The surface's table has 256 entries, whatever the source claims to have.
    const uint32_t count = std::min(src->ColorCount(), pixels_.ColorCount());
    std::memcpy(pixels_.Colors(), src->Colors(), 4 * static_cast<size_t>(count));
  }
  return true;
}

bool DibSurface::CopyFrom(int32_t x, int32_t y, const PackedDib* src, const Rect* srcRect) {
  if (!src || !src->Info() || !pixels_.Info()) return false;
  const Rect srcBounds{0, 0, src->Width(), src->Height()};
  Rect s = srcRect ? *srcRect : srcBounds;
  Rect d{x, y, static_cast<int32_t>(int64_t{x} + src->Width()),
         static_cast<int32_t>(int64_t{y} + src->Height())};
  // Clipping here only decides whether anything is left; the conversion clips to the two DIBs itself.
  Rect cd = d, cs = s;
  // Nothing left to copy counts as success, not as an error.
  if (!ClipBlitRects(&cd, &cs, &srcBounds)) return true;
  return pixels_.ConvertFrom(x, y, src, srcRect);
}

platform::DeviceContext* DibSurface::GetMemDC() {
  if (dcRefs_ > 0) {
    ++dcRefs_;
    return memDC_.get();
  }
  if (!pixels_.Info()) return nullptr;
  if (memDC_) {
    // The context of an earlier pairing is kept, so text drawn over and over allocates nothing; it
    // starts out as a new one would.
    memDC_->ResetState();
    dcRefs_ = 1;
    return memDC_.get();
  }
  auto dc = platform::DeviceContext::CreateCompatible();
  platform::DcPixelBuffer buffer;
  buffer.width = pixels_.Width();
  // The height goes over with its sign, which in a DIB tells bottom-up from top-down rows.
  buffer.height = pixels_.Header().biHeight;
  buffer.bpp = pixels_.Bpp();
  buffer.stride = static_cast<size_t>(PackedDib::RowStride(buffer.width, buffer.bpp));
  buffer.bits = pixels_.Bits();
  // memDC_ and the count are set only after the buffer is selected, so a failure changes nothing
  // and the next call tries again.
  if (!dc || !dc->SelectBuffer(buffer)) return nullptr;
  memDC_ = std::move(dc);
  dcRefs_ = 1;
  return memDC_.get();
}

int32_t DibSurface::ReleaseMemDC() {
  // A surplus release must not count down: the unsigned counter would wrap to 4294967295 and
  // GetMemDC would take the context for one in use.
  if (dcRefs_ == 0) return 0;
  --dcRefs_;
  return static_cast<int32_t>(dcRefs_);
}

void DibSurface::SetClipRect(const Rect* r) {
  if (!r) {
    clip = Bounds();
    return;
  }
  // A rectangle wholly outside leaves an inverted clip: left 200, right 300 on a surface 100 wide
  // gives 200 and 100. The clipping functions treat that as empty.
  clip = *r;
  clip.left = std::max(clip.left, 0);
  clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, Width());
  clip.bottom = std::min(clip.bottom, Height());
}

void DibSurface::NormalizeRect(Rect* out, const Rect* in) const {
  *out = in ? *in : Bounds();
}

// Only the pointer is stored and the font is never deleted here. The previous one is returned so
// that a caller can put it back.
TextFont* DibSurface::SetFont(TextFont* font) {
  return std::exchange(font_, font);
}

uint32_t DibSurface::SetAntialias(uint32_t flag) {
  return std::exchange(antialias_, flag);
}

bool DibSurface::Blt(const Rect* dstRect, DibSurface* src, const Rect* srcRect, const BlitParams* params) {
  Rect d, s;
  NormalizeRect(&d, dstRect);
  // Without a source the surface is its own source over the destination rectangle, and srcRect is
  // ignored.
  if (!src) {
    src = this;
    s = d;
  } else {
    src->NormalizeRect(&s, srcRect);
  }
  if (!params || params->flags == 0) return driver_->Copy(this, &d, src, &s, params);
  const uint32_t f = params->flags;
  // Swapped edges are how mirroring reaches the clipping functions: 0..10 becomes 10..0. A source
  // rectangle that arrives already swapped is turned back by the flag.
  if (f & kBlitMirrorX) std::swap(s.left, s.right);
  if (f & kBlitMirrorY) std::swap(s.top, s.bottom);
  if (f & kBlitCompiled) return codeBuffer_->Blt(this, &d, src, &s, params);

  // kBlitColorSource consists of two bits, so a plain `f & bits` would accept either one alone.
  // With only one set, the blit is treated as an image blit.
  const auto all = [f](uint32_t bits) { return (f & bits) == bits; };
  PixelOps& ops = *driver_;
  // Combinations are tested before their single flags. Flags 0x8E0 hold the colour source, pixel
  // alpha and destination alpha; if kBlitPixelAlpha were tested first, they would end in
  // BlendColorMask.
  if (all(kBlitColorSource)) {
    if (all(kBlitPixelAlpha | kBlitDestAlpha)) return ops.ColorMaskToDestAlpha(this, &d, src, &s, params);
    if (f & kBlitBlur) return ops.ColorThroughBlurredMask(this, &d, src, &s, params);
    if (f & kBlitPixelAlpha) return ops.BlendColorMask(this, &d, src, &s, params);
    if (f & kBlitDestAlpha) return ops.ColorToDestAlpha(this, &d, src, &s, params);
    if (f & kBlitChannelMask) return ops.FillChannels(this, &d, src, &s, params);
    return ops.BlendColor(this, &d, src, &s, params);
  }
  // The order decides here too: 0x1800, rule plus pixel alpha, goes to RuleTransition.
  if (f & kBlitRule) return ops.RuleTransition(this, &d, src, &s, params);
  if (f & kBlitBlur) return ops.Blur(this, &d, src, &s, params);
  if (all(kBlitPixelAlpha | kBlitDestAlpha)) return ops.ImageAlphaToDestAlpha(this, &d, src, &s, params);
  if (f & kBlitPixelAlpha) return ops.BlendImageAlpha(this, &d, src, &s, params);
  if (f & kBlitDestAlpha) return ops.ImageToDestAlpha(this, &d, src, &s, params);
  if (f & kBlitChannelMask) return ops.CopyChannels(this, &d, src, &s, params);
  return ops.BlendImage(this, &d, src, &s, params);
}

void DibSurface::BltAt(int32_t x, int32_t y, DibSurface* src, const Rect* srcRect, const BlitParams* params) {
  // Without a source, srcRect only supplies the size, so one of the two is required.
  if (!src && !srcRect) return;
  Rect s;
  if (srcRect)
    s = *srcRect;
  else
    s = src->Bounds();
  // Absolute sizes keep the destination upright when the source is mirrored; s itself is passed on
  // with its edges swapped.
  const int64_t w = std::abs(int64_t{s.right} - s.left), h = std::abs(int64_t{s.bottom} - s.top);
  const Rect d{x, y, static_cast<int32_t>(x + w), static_cast<int32_t>(y + h)};
  Blt(&d, src, &s, params);
}

bool DibSurface::FillRect(const Rect* r, Color32 color) {
  Rect d;
  NormalizeRect(&d, r);
  BlitParams params;
  params.color = color;
  return driver_->Fill(this, &d, nullptr, nullptr, &params);
}

// --- Clipping -----------------------------------------------------------------------------------------

namespace {

// One axis of ClipBlitRects, in 64 bits so that no rectangle can overflow the arithmetic.
bool ClipBlitAxis(int32_t& d0r, int32_t& d1r, int32_t& s0r, int32_t& s1r, int32_t origin, int64_t b0,
                  int64_t b1, int64_t c0, int64_t c1) {
  // Nothing is scaled here, so both rectangles must have the same size and each cut moves both by
  // the same amount. Source 0..10 drawn at -3..7 with a clip from 0 becomes source 3..10 at 0..7.
  int64_t d0 = int64_t{d0r} + origin, d1 = int64_t{d1r} + origin, s0 = s0r, s1 = s1r;
  if (s0 <= s1) {
    if (s0 < b0) {
      d0 += b0 - s0;
      s0 = b0;
    }
    if (d0 < c0) {
      s0 += c0 - d0;
      d0 = c0;
    }
    if (s1 > b1) {
      d1 -= s1 - b1;
      s1 = b1;
    }
    if (d1 > c1) {
      s1 -= d1 - c1;
      d1 = c1;
    }
  } else {
    // Mirrored: s0 is the exclusive end of the columns shown first.
    if (s0 > b1) {
      d0 += s0 - b1;
      s0 = b1;
    }
    if (d0 < c0) {
      // With source 10..0 at -3..7, the first three pixels show columns 9 to 7, so s0 drops from
      // 10 to 7.
      s0 -= c0 - d0;
      d0 = c0;
    }
    if (s1 < b0) {
      d1 -= b0 - s1;
      s1 = b0;
    }
    if (d1 > c1) {
      s1 += d1 - c1;
      d1 = c1;
    }
    // The source leaves in ascending order, so callers must note the mirroring before they clip.
    std::swap(s0, s1);
  }
  if (d0 >= d1) return false;
  d0r = static_cast<int32_t>(d0);
  d1r = static_cast<int32_t>(d1);
  s0r = static_cast<int32_t>(s0);
  s1r = static_cast<int32_t>(s1);
  return true;
}

using u128 = unsigned __int128;

// The whole part of a 32.32 product; the fraction is in the low 32 bits.
uint32_t High32(u128 v) {
  return static_cast<uint32_t>(v >> 32);
}

// One axis of SetupStretch. wd and ws are the destination and absolute source sizes, both nonzero.
bool StretchAxis(int32_t& d0r, int32_t& d1r, int32_t& s0r, int32_t& s1r, int32_t origin, int64_t b0,
                 int64_t b1, int64_t c0, int64_t c1, uint64_t step, uint32_t* fracStart) {
  const int64_t wd = int64_t{d1r} - d0r;
  int64_t d0 = int64_t{d0r} + origin, d1 = int64_t{d1r} + origin, s0 = s0r, s1 = s1r;
  const int64_t ws = s0 <= s1 ? s1 - s0 : s0 - s1;
  // Turns a source distance into destination pixels, rounded down; the other direction uses
  // `step`.
  const auto scaled = [&](int64_t n) { return n * wd / ws; };
  if (s0 <= s1) {
    if (b0 > s0) {
      d0 += scaled(b0 - s0);
      s0 = b0;
    }
    if (c0 > d0) {
      // The first sample may fall between two source pixels, and fracStart keeps the remainder.
      // Stretching 10 to 20 gives step 0x80000000; cutting 3 pixels gives 0x180000000, so s0 moves
      // by 1 and the fraction is one half.
      const u128 p = static_cast<u128>(c0 - d0) * step;
      *fracStart = static_cast<uint32_t>(p);
      s0 += High32(p);
      d0 = c0;
    }
    if (b1 < s1) {
      // Because scaled() rounds down, a pixel sampling past the bound could remain, so one more is
      // dropped. With 3 columns on 10 pixels, cutting one column removes 3 + 1 = 4 pixels.
      d1 -= scaled(s1 - b1) + 1;
      s1 = b1;
    }
    if (c1 < d1) {
      s1 -= High32(static_cast<u128>(d1 - c1) * step);
      d1 = c1;
    }
  } else {
    if (b1 < s0) {
      d0 += scaled(s0 - b1);
      s0 = b1;
    }
    if (c1 < d1) {
      s1 += High32(static_cast<u128>(d1 - c1) * step);
      d1 = c1;
    }
    if (b0 > s1) {
      d1 -= scaled(b0 - s1) + 1;
      s1 = b0;
    }
    if (c0 > d0) {
      const u128 p = static_cast<u128>(c0 - d0) * step;
      *fracStart = static_cast<uint32_t>(p);
      s0 -= High32(p);
      d0 = c0;
    }
    std::swap(s0, s1);
  }
  if (d0 >= d1) return false;
  const auto narrow = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  d0r = narrow(d0);
  d1r = narrow(d1);
  s0r = narrow(s0);
  s1r = narrow(s1);
  return true;
}

}  // namespace

// On success d is in target coordinates and s ascends. On failure the vertical edges may already
// have changed, so neither rectangle should be used.
bool DibSurface::ClipBlitRects(Rect* d, Rect* s, const Rect* b) const {
  if (!ClipBlitAxis(d->top, d->bottom, s->top, s->bottom, yOrigin, b->top, b->bottom, clip.top, clip.bottom))
    return false;
  return ClipBlitAxis(d->left, d->right, s->left, s->right, xOrigin, b->left, b->right, clip.left,
                      clip.right);
}

bool DibSurface::ClipDestRect(Rect* r) const {
  // std::clamp requires its low bound not to exceed the high one. With an inverted clip, max(lo,
  // hi) moves both edges to lo, which makes the result empty.
  const auto moved = [](int32_t v, int32_t o, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + o, lo, std::max(lo, hi)));
  };
  r->top = moved(r->top, yOrigin, clip.top, clip.bottom);
  r->bottom = moved(r->bottom, yOrigin, clip.top, clip.bottom);
  if (r->top >= r->bottom) return false;
  r->left = moved(r->left, xOrigin, clip.left, clip.right);
  r->right = moved(r->right, xOrigin, clip.left, clip.right);
  return r->left < r->right;
}

bool DibSurface::SetupStretch(Rect* d, Rect* s, const Rect* b, StretchState* out) const {
  const int64_t wd = int64_t{d->right} - d->left, hd = int64_t{d->bottom} - d->top;
  const int64_t ws = std::abs(int64_t{s->right} - s->left), hs = std::abs(int64_t{s->bottom} - s->top);
  // An inverted destination has nothing to draw, like an empty one.
  if (wd <= 0 || hd <= 0 || ws == 0 || hs == 0) return false;
  *out = StretchState{};
  // The steps come from the full sizes, before any cut, so the scale of the visible part does not
  // depend on the clip.
  out->yStep = static_cast<uint64_t>((static_cast<u128>(hs) << 32) / static_cast<u128>(hd));
  out->xStep = static_cast<uint64_t>((static_cast<u128>(ws) << 32) / static_cast<u128>(wd));
  if (!StretchAxis(d->top, d->bottom, s->top, s->bottom, yOrigin, b->top, b->bottom, clip.top, clip.bottom,
                   out->yStep, &out->yFractionStart))
    return false;
  return StretchAxis(d->left, d->right, s->left, s->right, xOrigin, b->left, b->right, clip.left, clip.right,
                     out->xStep, &out->xFractionStart);
}

bool PrepareStretch(const DibSurface* dst, StretchState* out, Rect* d, const DibSurface* src, Rect* s,
                    bool* smooth) {
  Rect bounds = src->Bounds();
  if (*smooth) {
    // Smoothing is dropped when either axis shrinks to half or less: a source 100 wide must be
    // drawn at least 51 wide.
    const int64_t sw = std::abs(int64_t{s->right} - s->left), sh = std::abs(int64_t{s->bottom} - s->top);
    const int64_t dw = int64_t{d->right} - d->left, dh = int64_t{d->bottom} - d->top;
    *smooth = sw >= 2 && sh >= 2 && dw > sw / 2 && dh > sh / 2;
    if (*smooth) {
      // Every sample then has a right and a lower neighbour inside the source.
      --s->right;
      --s->bottom;
      // Without this, a rectangle reaching past the surface would be cut only to the true edge,
      // whose last samples lack a neighbour.
      --bounds.right;
      --bounds.bottom;
    }
  }
  return dst->SetupStretch(d, s, &bounds, out);
}

bool GetConstantAlpha(const BlitParams* params, uint32_t* out) {
  if (params && (params->flags & kBlitAlphaValid)) {
    // The value is refused, not clamped, and *out stays unwritten, so check the result first.
    if (params->alpha > 255) return false;
    *out = params->alpha;
    return true;
  }
  *out = 255;
  return true;
}

// Only the source size is made absolute: a mirrored source of equal size counts as equal, while an
// inverted destination always differs.
bool RectSizesDiffer(const Rect* dst, const Rect* src) {
  return int64_t{dst->right} - dst->left != std::abs(int64_t{src->right} - src->left) ||
         int64_t{dst->bottom} - dst->top != std::abs(int64_t{src->bottom} - src->top);
}
