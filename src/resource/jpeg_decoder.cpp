// JPEG through libjpeg (API 62). The error exit jumps back here; nothing with a destructor lives
// across the jump.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "gfx/dib_surface.h"
#include "resource/image_decode.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr library;
  jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// One output row of `width` pixels as B, G, R from C, M, Y, K samples.
void StoreCmykRow(const JSAMPLE* samples, uint8_t* row, uint32_t width, bool adobeInverted) {
  for (uint32_t x = 0; x < width; ++x, samples += 4, row += 3) {
    // Adobe writes CMYK inverted; the plain form counts ink, the inverted one light.
    uint32_t c = samples[0], m = samples[1], y = samples[2], k = samples[3];
    if (!adobeInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    row[0] = static_cast<uint8_t>(y * k / 255);
    row[1] = static_cast<uint8_t>(m * k / 255);
    row[2] = static_cast<uint8_t>(c * k / 255);
  }
}

}  // namespace

DibBlock JpegToDib(const uint8_t* data, uint32_t size) {
  if (!data || size == 0) return nullptr;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = ErrorExit;
  uint8_t* volatile block = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    std::free(block);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  // The library's memory source: a cut-off picture ends with an inserted end marker (and a warning)
  // instead of the same bytes being handed over again.
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  bool adobeInverted = info.saw_Adobe_marker;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      // The library writes B, G, R itself, straight into the block's rows.
      info.out_color_space = JCS_EXT_BGR;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      break;
    default:
      jpeg_destroy_decompress(&info);
      return nullptr;
  }
  jpeg_start_decompress(&info);
  J_COLOR_SPACE space = info.out_color_space;
  uint32_t width = info.output_width, height = info.output_height;
  int expected = space == JCS_CMYK ? 4 : 3;
  uint64_t stride = (3ull * width + 3) & ~3ull;
  uint64_t total = 40 + stride * height;
  if (info.output_components != expected || total > UINT32_MAX || width > INT32_MAX || height > INT32_MAX) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
  if (!block) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  JSAMPARRAY samples = nullptr;
  if (space == JCS_CMYK) {
    samples = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 4, 1);
  }
  while (info.output_scanline < info.output_height) {
    uint32_t y = info.output_scanline;
    // The first decoded row is the picture's top: the last row in memory.
    uint8_t* row = block + 40 + (height - 1 - y) * stride;
    if (samples) {
      jpeg_read_scanlines(&info, samples, 1);
      StoreCmykRow(samples[0], row, width, adobeInverted);
    } else {
      JSAMPROW target = row;
      jpeg_read_scanlines(&info, &target, 1);
    }
    std::memset(row + 3ull * width, 0, static_cast<size_t>(stride - 3ull * width));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  DibWriteHeader(block, static_cast<int32_t>(width), static_cast<int32_t>(height), 24,
                 static_cast<uint32_t>(stride * height), 0, 0);
  return DibBlock(block);
}

std::unique_ptr<DibSurface> JpegToBitmap32(const uint8_t* data, uint32_t size) {
  DibBlock block = JpegToDib(data, size);
  if (!block) return nullptr;
  auto surface = std::make_unique<DibSurface>(32);
  surface->CreateFromDib(reinterpret_cast<const BitmapInfo*>(block.get()), block.get() + 40);
  return surface;
}

std::unique_ptr<DibSurface> CloneDibSurface32(const DibSurface* source) {
  if (!source) return nullptr;
  auto surface = std::make_unique<DibSurface>(32);
  surface->CreateFromPackedDib(&source->Pixels());
  return surface;
}
