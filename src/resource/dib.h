#pragma once
// Packed DIB blocks (a 40-byte BITMAPINFOHEADER, the colour table and the pixel rows, bottom-up and
// padded to 4 bytes) and the small helpers over BMP file images in memory.

#include <cstdint>
#include <memory>

#include "gfx/bitmap_types.h"
#include "platform/owned_bitmap.h"
#include "resource/malloc_ptr.h"

using DibBlock = MallocPtr<uint8_t>;

// Bytes per row of `width` pixels of `bpp` bits, padded to 4; 0 when it would not fit 32 bits.
uint32_t DibStride(uint32_t width, uint32_t bpp);

// Writes a header at the start of `block`.
void DibWriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bpp, uint32_t sizeImage,
                    int32_t pelsPerMeter, uint32_t colorsUsed);

// A zero-filled block with a header for `width` x `height` at `bpp` rounded up to 1, 4, 8, 24 or 32
// bits, room for its colour table and rows; null when it would not fit 32 bits or memory runs out.
DibBlock DibCreate(uint32_t width, uint32_t height, uint16_t bpp);

// The pixel rows of a packed DIB, after any number of leading 14-byte "BM" file headers, the
// header and the colour table.
uint8_t* DibGetBits(const void* dib);

// The BITMAPINFO of a BMP file image of `size` bytes, after setting its biSizeImage to the rows'
// size; reports the file header's bfOffBits and the row stride when asked. Null, with nothing
// written, unless the image starts with "BM", has a header of 40 bytes or more that describes an
// uncompressed picture, and holds the header, colour table and rows within `size`. The header must
// sit at a 4-byte boundary (the file image at 2 past one).
BitmapInfo* DibGetInfo(uint8_t* bmpFile, uint32_t size, uint32_t* bitsOffset, uint32_t* stride);

// A bitmap object from a BMP file image: with `asDibSection` 0 a screen-format (32 bits per pixel)
// bitmap converted from the picture, otherwise one of the picture's own format holding biSizeImage
// bytes copied from bfOffBits. Null for an image DibGetInfo refuses or whose pixels at bfOffBits run
// past `size`.
std::unique_ptr<platform::OwnedBitmap> BmpToHBitmap(uint8_t* bmpFile, uint32_t size, int32_t asDibSection);
