// PNG data of any bytes through PngToDib and into a surface; the error box is answered at once.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_image_limits.h"
#include "gfx/dib_surface.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "resource/image_decode.h"
#include "support/image_writer.h"

namespace {

// Inputs starting with an odd byte describe a picture for libpng to write, then damage it.
std::string Generated(const uint8_t* data, size_t size) {
  static const int kTypes[] = {0, 2, 3, 4, 6};
  static const int kDepths[] = {1, 2, 4, 8, 16};
  if (size < 6) return "";
  testsupport::PngSpec spec;
  spec.width = 1 + data[1] % 40;
  spec.height = 1 + data[2] % 40;
  spec.colorType = kTypes[data[3] % 5];
  spec.bitDepth = kDepths[data[4] % 5];
  spec.interlaced = data[5] & 1;
  if (spec.colorType == 3) spec.palette.assign(3 * (1 + data[5] % 16), 0x7f);
  if (data[5] & 2)
    spec.trns = spec.colorType == 3 ? std::vector<uint8_t>{0, 128} : std::vector<uint8_t>(6, 0);
  for (size_t i = 6; i < size && spec.rows.size() < 20000; ++i) spec.rows += static_cast<char>(data[i] * 37);
  try {
    std::string png = testsupport::EncodePng(spec);
    ApplyEdits(png, data + 6, size - 6 < 30 ? size - 6 : 30);
    return png;
  } catch (...) {
    return "";  // a combination libpng does not write
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::SetMessageBoxHandler(
        [](platform::Window*, std::string_view, std::string_view, uint32_t) { return 1; });
    platform::SetDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string generated;
  if (size > 0 && (data[0] & 1)) {
    generated = Generated(data, size);
    data = reinterpret_cast<const uint8_t*>(generated.data());
    size = generated.size();
  }
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    uint64_t width = uint64_t{data[16]} << 24 | data[17] << 16 | data[18] << 8 | data[19];
    uint64_t height = uint64_t{data[20]} << 24 | data[21] << 16 | data[22] << 8 | data[23];
    if (width * height > kFuzzMaxPixels) return 0;
  }
  // Into a surface as the picture loader does, so the block must hold what its header describes.
  if (DibBlock dib = PngToDib(data, static_cast<uint32_t>(size))) {
    DibSurface surface(32);
    surface.CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
  }
  return 0;
}
