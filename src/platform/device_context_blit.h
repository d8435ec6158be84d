#pragma once
// Copies between software device contexts, as GDI's BitBlt, StretchBlt and ScrollDC do them for the
// one raster operation the runtime uses (SRCCOPY). 32 bpp pixels are copied whole, all four bytes:
// a captured screen's alpha matters to the transitions drawn from it.

#include <cstdint>

#include "platform/device_context.h"
#include "platform/font.h"

namespace platform {

constexpr uint32_t kSrcCopy = 0x00CC0020;

// The drawing library's 8 bpp buffers carry the grey table (entry i is (i, i, i)): the entry nearest
// to a 0x00BBGGRR colour is the rounded mean of its channels.
uint8_t NearestGreyIndex(uint32_t colorRef);

// Copies w x h pixels from (sx, sy) of src to (x, y) of dst, cut to both buffers. The two may be the
// same context, overlapping. False for another raster operation, a missing buffer, or depths that do
// not convert (8 and 32 bits per pixel convert both ways).
bool BitBlt(DeviceContext* dst, int32_t x, int32_t y, int32_t w, int32_t h, DeviceContext* src, int32_t sx,
            int32_t sy, uint32_t rop);

// Scales the source rectangle onto the destination rectangle, nearest pixel; a negative width or
// height on one side mirrors.
bool StretchBlt(DeviceContext* dst, int32_t x, int32_t y, int32_t w, int32_t h, DeviceContext* src,
                int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);

// Moves the pixels of `scroll` (null: the whole buffer) by (dx, dy); only pixels inside `clip` (null:
// the whole buffer) change, and only those whose source lies in `scroll`.
bool ScrollDC(DeviceContext* dc, int32_t dx, int32_t dy, const Rect* scroll, const Rect* clip);

}  // namespace platform
