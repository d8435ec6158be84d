#pragma once
// A bitmap object the program owns outright, standing in for a GDI bitmap made from DIB data: its
// pixels in DIB layout (rows bottom-up, padded to 4 bytes) with the colour table of palette depths.

#include <cstdint>
#include <vector>

namespace platform {

struct OwnedBitmap {
  int32_t width = 0;
  int32_t height = 0;  // positive: rows bottom-up
  uint32_t bpp = 0;
  uint32_t stride = 0;
  std::vector<uint32_t> colors;  // B, G, R, 0 entries
  std::vector<uint8_t> bits;
};

}  // namespace platform
