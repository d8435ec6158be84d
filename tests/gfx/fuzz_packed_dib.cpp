// Outside bytes as a packed DIB: attaching with the block's length must either refuse or give a DIB
// whose every row and palette entry lies inside the block, whatever the header claims.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/dib_surface.h"
#include "gfx/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  PackedDib dib;
  if (!dib.Attach(reinterpret_cast<BitmapInfo*>(block.data()), block.size(), nullptr)) return 0;
  if (static_cast<int64_t>(dib.Width()) * dib.Height() > (1 << 22)) return 0;
  DibSurface surface(32);
  surface.CreateFromPackedDib(&dib);
  DibSurface grey(8);
  grey.CreateFromPackedDib(&dib);
  return 0;
}
