#pragma once
// DibSurface: the 8 or 32 bpp drawing target and image store, its clipping and stretch set-up, the
// blit parameter block and the choice of pixel operation for a blit.

#include <cstdint>
#include <memory>

#include "gfx/bitmap_types.h"
#include "gfx/packed_dib.h"

namespace platform {
class DeviceContext;
}

class DibSurface;
class PixelOps;
class TextFont;

// Flag bits of BlitParams::flags.
enum BlitFlags : uint32_t {
  kBlitModeMask = 0x00000007,
  kBlitAlphaValid = 0x00000010,
  kBlitDestAlpha = 0x00000020,
  kBlitColorA = 0x00000040,
  kBlitColorB = 0x00000080,
  kBlitColorSource = 0x000000C0,
  kBlitChannelMask = 0x00000200,
  kBlitPixelAlpha = 0x00000800,
  kBlitRule = 0x00001000,
  kBlitSmooth = 0x00002000,
  kBlitMirrorX = 0x00004000,
  kBlitMirrorY = 0x00008000,
  kBlitNoShortcut = 0x00010000,
  kBlitBlur = 0x00020000,
  kBlitSmoothCut = 0x00040000,
  kBlitGrey = 0x00080000,
  kBlitCompiled = 0x80000000,
};

// The parameters of one blit, copied by value. `color` doubles as the rule transition's level.
struct BlitParams {
  uint32_t flags = 0;
  uint32_t channelMask = 0;
  Color32 color = 0;
  int32_t softness = 0;
  int32_t maskX = 0;
  int32_t maskY = 0;
  DibSurface* mask = nullptr;
  int32_t radius = 0;
  uint32_t alpha = 0;
};

// The parameters of the colour filters (slots 15 to 18).
struct AdjustParams {
  static constexpr uint32_t kAlphaValid = 0x80000000u;

  uint32_t flags = 0;
  uint32_t alpha = 0;
  // Scale: lanes blue, green, red, alpha; multiplier 128 stands for 1.
  uint16_t multipliers[4] = {128, 128, 128, 128};
  int16_t offsets[4] = {0, 0, 0, 0};
  // Hue, lightness, saturation.
  int32_t hue = 0;
  int32_t saturationOffset = 0;
  int32_t lightnessOffset = 0;
  uint32_t colorize = 0;
};

// 32.32 fixed-point stepping of a stretched blit.
struct StretchState {
  uint32_t xFractionStart = 0;
  uint32_t yFractionStart = 0;
  uint64_t xStep = 0;
  uint64_t yStep = 0;
};

// The holder of a surface's compiled blit loop. The plain holder compiles nothing and refuses.
class CodeBuffer {
 public:
  CodeBuffer() = default;
  CodeBuffer(const CodeBuffer&) = delete;
  CodeBuffer& operator=(const CodeBuffer&) = delete;
  virtual ~CodeBuffer() = default;
  virtual bool Blt(DibSurface* dst, const Rect* dstRect, DibSurface* src, const Rect* srcRect,
                   const BlitParams* params);
};

class DibSurface {
 public:
  explicit DibSurface(uint32_t bpp);
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;
  virtual ~DibSurface();

  virtual bool Create(int32_t width, int32_t height);
  bool CreateFromDib(const BitmapInfo* info, const uint8_t* bits);
  bool CreateFromPackedDib(const PackedDib* src);
  bool CopyFrom(int32_t x, int32_t y, const PackedDib* src, const Rect* srcRect);

  // Counted pairs. After the last release the context counts as deleted; its object is kept and
  // handed out again, reset, by the next GetMemDC, so that repeated text drawing allocates nothing.
  platform::DeviceContext* GetMemDC();
  int32_t ReleaseMemDC();

  void SetClipRect(const Rect* r);
  void NormalizeRect(Rect* out, const Rect* in) const;
  TextFont* SetFont(TextFont* font);
  uint32_t SetAntialias(uint32_t flag);
  // Text (text_render.cpp): the box of a text in the surface's font, and the text drawn through the
  // shared 8 bpp work surface as a coverage mask, with its box's top-left at (x, y), cut to `clip`.
  bool MeasureText(const char* text, Rect* out);
  bool DrawText(int32_t x, int32_t y, const Rect* clip, const char* text, const BlitParams* params);
  bool DrawTextColor(int32_t x, int32_t y, const Rect* clip, const char* text, Color32 color);

  bool Blt(const Rect* dstRect, DibSurface* src, const Rect* srcRect, const BlitParams* params);
  void BltAt(int32_t x, int32_t y, DibSurface* src, const Rect* srcRect, const BlitParams* params);
  bool FillRect(const Rect* r, Color32 color);

  bool ClipBlitRects(Rect* dst, Rect* src, const Rect* srcBounds) const;
  bool ClipDestRect(Rect* r) const;
  bool SetupStretch(Rect* dst, Rect* src, const Rect* srcBounds, StretchState* out) const;

  bool SaveBmp(const char* path, const Rect* area) const;

  const PackedDib& Pixels() const { return pixels_; }
  PackedDib& Pixels() { return pixels_; }
  int32_t Width() const { return pixels_.Width(); }
  int32_t Height() const { return pixels_.Height(); }
  // The depth asked for at construction; after Create the pixels' own depth is the same.
  uint32_t RequestedBpp() const { return requestedBpp_; }
  // The pixels' depth; 0 before Create, so a surface without pixels is never read as a source.
  uint32_t Bpp() const { return pixels_.Bpp(); }
  Rect Bounds() const { return Rect{0, 0, Width(), Height()}; }

  PixelOps* Driver() const { return driver_; }
  // Replaces the pixel-operation driver (tests put a recording driver in front of the real one).
  void SetDriver(PixelOps* driver) { driver_ = driver; }
  CodeBuffer* GetCodeBuffer() const { return codeBuffer_.get(); }
  void SetCodeBuffer(std::unique_ptr<CodeBuffer> buffer) { codeBuffer_ = std::move(buffer); }

  uint32_t* Pixel32(int32_t x, int32_t y) const { return reinterpret_cast<uint32_t*>(pixels_.Row(y)) + x; }
  uint8_t* Pixel8(int32_t x, int32_t y) const { return pixels_.Row(y) + x; }

  // Set directly by the display tree while it renders a node, and restored afterwards.
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  Rect clip{};

 private:
  PackedDib pixels_;
  uint32_t requestedBpp_;
  std::unique_ptr<uint8_t[]> header_;
  PixelOps* driver_;
  std::unique_ptr<CodeBuffer> codeBuffer_;
  std::unique_ptr<uint8_t[]> bitmap_;
  std::unique_ptr<platform::DeviceContext> memDC_;
  uint32_t dcRefs_ = 0;
  TextFont* font_ = nullptr;
  uint32_t antialias_ = 0;
};

// The constant opacity of a blit: the alpha field under flag 0x10 (false above 255), else 255.
bool GetConstantAlpha(const BlitParams* params, uint32_t* out);
// True when dst's size differs from the absolute size of src.
bool RectSizesDiffer(const Rect* dst, const Rect* src);
// The stretch set-up with the smoothing decision; `smooth` is written back.
bool PrepareStretch(const DibSurface* dst, StretchState* out, Rect* d, const DibSurface* src, Rect* s,
                    bool* smooth);
