/*
 * Gives the pixel operations one common call shape, so that code holding a surface can draw
 * through the PixelOps base without knowing the depth behind it. In the 32 bpp driver true means
 * the request was accepted, even when clipping or zero opacity leaves nothing to draw, and false
 * means it was refused. A macro repeats the override list for both drivers, and each driver is one
 * global object reached through a constant base pointer. The driver objects have no data members,
 * so they carry nothing from one call to the next.
 */
#pragma once
// The pixel-operation drivers: 19 operations in a fixed slot order, one driver for 32 bpp and one for
// 8 bpp destinations. DibSurface::Blt picks the slot; operations forward to one another through the
// destination's driver, so a driver placed in front of the real one sees every call.

#include "gfx/dib_surface.h"

class PixelOps {
 public:
  // Being constexpr, it lets a driver object be initialised at compile time, which the constinit
  // definition of the 32 bpp driver requires.
  constexpr PixelOps() = default;
  virtual ~PixelOps() = default;

  // Slot order matters: DibSurface::Blt and the forwarding rules name operations by slot.
  virtual bool Blur(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                    const BlitParams* p) = 0;  // 0
  // Replaces only the bits set in channelMask; the other destination bits survive.
  virtual bool CopyChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                            const BlitParams* p) = 0;  // 1
  virtual bool Copy(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                    const BlitParams* p) = 0;  // 2
  // Reads the transition level from the color field, 0 to 512, and the width of the soft edge from
  // softness.
  virtual bool RuleTransition(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                              const BlitParams* p) = 0;  // 3
  // Uses one opacity for the whole image; a source of another size is accepted by the 32 bpp
  // driver in mode 0 only.
  virtual bool BlendImage(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                          const BlitParams* p) = 0;  // 4
  // Multiplies the constant opacity by each pixel's alpha; the 32 bpp driver hands sources of
  // other depths to BlendImage.
  virtual bool BlendImageAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                               const BlitParams* p) = 0;  // 5
  virtual bool ImageToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                const BlitParams* p) = 0;  // 6
  virtual bool ImageAlphaToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                     const BlitParams* p) = 0;  // 7
  // Here src is the 8 bpp mask and the colour comes from the parameters. Without a radius it
  // becomes BlendColorMask or BlendColor.
  virtual bool ColorThroughBlurredMask(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                       const BlitParams* p) = 0;  // 8
  virtual bool FillChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                            const BlitParams* p) = 0;  // 9
  virtual bool Fill(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                    const BlitParams* p) = 0;  // 10
  // Takes its opacity from the top byte of the colour, so a colour with a zero top byte draws
  // nothing.
  virtual bool BlendColor(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                          const BlitParams* p) = 0;  // 11
  virtual bool BlendColorMask(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                              const BlitParams* p) = 0;  // 12
  virtual bool ColorToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                const BlitParams* p) = 0;  // 13
  // The mask value scales the opacity in the colour's top byte before the destination alpha is
  // composited.
  virtual bool ColorMaskToDestAlpha(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                                    const BlitParams* p) = 0;  // 14
  // Slots 15 to 18 take the filter parameters in place of BlitParams; no flag reaches them.
  virtual bool Greyscale(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                         const AdjustParams* p) = 0;  // 15
  virtual bool ScaleChannels(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                             const AdjustParams* p) = 0;  // 16
  // With colorize set the given hue replaces the pixel's own; otherwise it is added to it.
  virtual bool AdjustHls(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                         const AdjustParams* p) = 0;  // 17
  virtual bool Invert(DibSurface* dst, const Rect* dr, DibSurface* src, const Rect* sr,
                      const AdjustParams* p) = 0;  // 18
};

// Must match the pure virtual list above in every signature. An operation added there but not here
// leaves both drivers abstract, and their global objects no longer compile.
#define VELDRAN_PIXEL_OPS_OVERRIDES                                                                          \
  bool Blur(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;                 \
  bool CopyChannels(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;         \
  bool Copy(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;                 \
  bool RuleTransition(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;       \
  bool BlendImage(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;           \
  bool BlendImageAlpha(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;      \
  bool ImageToDestAlpha(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;     \
  bool ImageAlphaToDestAlpha(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*)          \
      override;                                                                                              \
  bool ColorThroughBlurredMask(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*)        \
      override;                                                                                              \
  bool FillChannels(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;         \
  bool Fill(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;                 \
  bool BlendColor(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;           \
  bool BlendColorMask(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;       \
  bool ColorToDestAlpha(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override;     \
  bool ColorMaskToDestAlpha(DibSurface*, const Rect*, DibSurface*, const Rect*, const BlitParams*) override; \
  bool Greyscale(DibSurface*, const Rect*, DibSurface*, const Rect*, const AdjustParams*) override;          \
  bool ScaleChannels(DibSurface*, const Rect*, DibSurface*, const Rect*, const AdjustParams*) override;      \
  bool AdjustHls(DibSurface*, const Rect*, DibSurface*, const Rect*, const AdjustParams*) override;          \
  bool Invert(DibSurface*, const Rect*, DibSurface*, const Rect*, const AdjustParams*) override;

// The driver of 32 bpp destinations.
class PixelOps32 : public PixelOps {
 public:
  constexpr PixelOps32() = default;
  VELDRAN_PIXEL_OPS_OVERRIDES
};

// The driver of 8 bpp destinations: four real operations, two narrow forwards, the rest refuse.
class PixelOps8 : public PixelOps {
 public:
  constexpr PixelOps8() = default;
  VELDRAN_PIXEL_OPS_OVERRIDES
};

// Concrete objects, declared here so that the pointers below can take their addresses.
extern PixelOps32 g_pixelOps32Driver;
extern PixelOps8 g_pixelOps8Driver;
// The pointers are inline, so all translation units share one of each, and const, so they cannot
// be redirected to another driver.
inline PixelOps* const g_pixelOps32 = &g_pixelOps32Driver;
inline PixelOps* const g_pixelOps8 = &g_pixelOps8Driver;
