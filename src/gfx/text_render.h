#pragma once
// Anti-aliased text: the glyphs are drawn at four times the size into the shared 8 bpp work surface,
// with covered pixels holding 15, and each 4 x 4 block is summed into one coverage value of 0 to 246.
// The text operations themselves are DibSurface::MeasureText, DrawText and DrawTextColor.

#include <cstdint>

// In place: output pixel (i, j), at the start of row j, becomes the sum t of the 4 x 4 block at
// (4i, 4j), stored as t | ((t >> 3) & 7). `pitch` is the signed step from one row to the next.
void Downsample4x4(uint8_t* bits, int32_t pitch, int32_t width, int32_t height);
