// BMP file images of any bytes through the helpers the picture loader and the surface restore use.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/dib_surface.h"
#include "gfx/packed_dib.h"
#include "resource/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly `size` bytes two past an aligned block, as the loader places a BMP entry.
  auto* block = static_cast<uint8_t*>(std::malloc(size + 2));
  uint8_t* file = block + 2;
  std::memcpy(file, data, size);
  uint32_t length = static_cast<uint32_t>(size);
  if (BitmapInfo* info = DibGetInfo(file, length, nullptr, nullptr)) {
    PackedDib pixels;
    if (pixels.Attach(info, length - 14, nullptr)) {
      DibSurface surface(32);
      surface.CreateFromPackedDib(&pixels);
    }
  }
  BmpToHBitmap(file, length, 0);
  BmpToHBitmap(file, length, 1);
  std::free(block);
  return 0;
}
