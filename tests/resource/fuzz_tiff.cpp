// TIFF data of any bytes through TiffToDib and into a surface.
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_image_limits.h"
#include "gfx/dib_surface.h"
#include "resource/image_decode.h"
#include "support/image_writer.h"

namespace {

// Gives TiffToDib either the raw input or, when its first byte is odd, a picture encoded from the
// input's bytes and then damaged. SmallEnough opens the data once beforehand to read the declared
// dimensions, with Memory as the cursor that the libtiff callbacks share. Input declaring more
// than kFuzzMaxPixels is dropped before the decoder runs, and a decoded block goes on into a
// 32-bit surface.
struct Memory {
  const uint8_t* data;
  uint64_t size, cursor;
};

tmsize_t Read(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<Memory*>(h);
  // Seek does not clamp, so the cursor may lie past the end. With size 10 and cursor 12 the count
  // left is 0, where a plain unsigned subtraction would wrap to a huge one.
  uint64_t left = m->cursor < m->size ? m->size - m->cursor : 0;
  uint64_t count = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
  std::memcpy(buffer, m->data + m->cursor, count);
  m->cursor += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t Write(thandle_t, void*, tmsize_t) {
  return 0;
}
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  // The offset is unsigned, so a backward move arrives as a huge value and the sum wraps round to
  // the right position.
  m->cursor = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->cursor : m->size) + offset;
  return m->cursor;
}
int Close(thandle_t) {
  return 0;
}
toff_t Size(thandle_t h) {
  return static_cast<Memory*>(h)->size;
}
// Returning 0 tells libtiff that the data cannot be mapped, so it goes through Read and Seek
// instead.
int Map(thandle_t, void**, toff_t*) {
  return 0;
}
void Unmap(thandle_t, void*, toff_t) {}

bool SmallEnough(const uint8_t* data, size_t size) {
  Memory memory{data, size, 0};
  TIFF* tiff = TIFFClientOpen("", "r", &memory, Read, Write, Seek, Close, Size, Map, Unmap);
  // Data that libtiff cannot open counts as small, so TiffToDib still receives it and its refusal
  // is exercised too.
  if (!tiff) return true;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFClose(tiff);
  return uint64_t{width} * height <= kFuzzMaxPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)quiet;
  std::string generated;
  if (size > 0 && (data[0] & 1)) {
    // Odd first byte: a picture written by libtiff, then damaged.
    static const uint16_t kLayouts[][3] = {{1, 1, 1}, {1, 2, 1}, {1, 4, 3},  {1, 8, 3}, {1, 16, 1}, {2, 8, 1},
                                           {3, 8, 2}, {4, 8, 2}, {3, 16, 2}, {4, 8, 5}, {1, 16, 3}};
    static const uint16_t kCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS,
                                             COMPRESSION_ADOBE_DEFLATE};
    if (size < 5) return 0;
    const uint16_t* layout = kLayouts[data[1] % 11];
    testsupport::TiffSpec spec;
    spec.width = 1 + data[2] % 24;
    spec.height = 1 + data[3] % 24;
    spec.samples = layout[0];
    spec.bits = layout[1];
    spec.photometric = layout[2];
    spec.compression = kCompressions[data[4] % 4];
    // One byte serves two choices: its low two bits pick the compression, the next three the rows
    // per strip. For 13 that is entry 1, LZW, and 3 rows.
    spec.rowsPerStrip = data[4] >> 2 & 7;
    if (spec.photometric == PHOTOMETRIC_PALETTE) spec.colormap.assign(3u << spec.bits, 300);
    for (size_t i = 5; i < size; ++i) spec.rows += static_cast<char>(data[i] * 29);
    generated = testsupport::EncodeTiff(spec);
    ApplyEdits(generated, data + 5, size - 5 < 30 ? size - 5 : 30);
    data = reinterpret_cast<const uint8_t*>(generated.data());
    size = generated.size();
  }
  if (!SmallEnough(data, size)) return 0;
  // Into a surface as the picture loader does, so the block must hold what its header describes.
  if (DibBlock dib = TiffToDib(data, static_cast<uint32_t>(size))) {
    DibSurface surface(32);
    surface.CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
  }
  return 0;
}
