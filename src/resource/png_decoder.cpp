// PNG through libpng's 1.2-style reading API. An error shows the "libpng error" box and jumps back
// here; locals that change after setjmp and are used after the jump are volatile, and nothing with a
// destructor lives across it.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "resource/archive.h"
#include "resource/image_decode.h"
#include "script/debug_printf.h"

namespace {

struct ReaderState {
  const uint8_t* cursor;
  size_t left;
};

void ReadData(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReaderState*>(png_get_io_ptr(png));
  // Fewer bytes than asked is a cut-off picture, not a buffer to fill from what was there before.
  if (count > state->left) png_error(png, "Read Error: the picture data ends early");
  std::memcpy(out, state->cursor, count);
  state->cursor += count;
  state->left -= count;
}

std::string BoxText(png_const_charp message) {
  // The box text is held to 1024 bytes, as it always was; a longer message is cut.
  std::string text = std::string(message ? message : "") + "\n\nOnMemory:\n";
  if (text.size() > 1023) text.resize(1023);
  return text;
}

void OnError(png_structp png, png_const_charp message) {
  platform::ShowMessageBox(nullptr, BoxText(message), "libpng error", platform::kMbIconError);
  // Back to PngToDib; returning would have libpng print the message again before it jumps.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp message) {
  // libpng 1.6 warns about much that is harmless (known sRGB profiles, for one); the title's author
  // may still want to see it.
  DebugPrintf("libpng warning: %s\n", message ? message : "");
}

}  // namespace

DibBlock PngToDib(const uint8_t* data, uint32_t size) {
  if (!data) return nullptr;
  ReaderState state{data, size};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  uint8_t* volatile block = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(block);
    return nullptr;
  }
  png_set_read_fn(png, &state, ReadData);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0, compression = 0, filter = 0;
  if (!png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, &compression, &filter)) {
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  int depth = bitDepth;
  if (bitDepth == 16) {
    png_set_strip_16(png);
    depth = 8;
  } else if (bitDepth == 2) {
    png_set_packing(png);
    depth = 8;
  }
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  bool rgba = false;
  uint32_t entries = 0;
  uint8_t table[256 * 4] = {};
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
      if (transparency) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        rgba = true;
      } else {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        entries = count < 0 ? 0 : count > 256 ? 256 : static_cast<uint32_t>(count);
        for (uint32_t i = 0; i < entries; ++i) {
          table[4 * i] = palette[i].blue;
          table[4 * i + 1] = palette[i].green;
          table[4 * i + 2] = palette[i].red;
        }
      }
      break;
    case PNG_COLOR_TYPE_GRAY:
      if (transparency) {
        png_set_gray_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        rgba = true;
      } else {
        entries = bitDepth == 1 ? 2 : bitDepth == 2 ? 4 : bitDepth == 4 ? 16 : 256;
        for (uint32_t i = 0; i < entries; ++i) {
          uint8_t grey = static_cast<uint8_t>(i * 255 / (entries - 1));
          table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
        }
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      rgba = true;
      break;
    case PNG_COLOR_TYPE_RGB:
      if (transparency) {
        png_set_tRNS_to_alpha(png);
        rgba = true;
      }
      break;
    default:  // RGBA
      rgba = true;
      break;
  }
  if (rgba) {
    depth = 32;
    png_set_bgr(png);
  } else if (colorType == PNG_COLOR_TYPE_RGB) {
    depth = 24;
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  uint64_t stride = DibStride(width, static_cast<uint32_t>(depth));
  uint64_t total = 40 + 4ull * entries + stride * height;
  // The rows libpng writes must be the rows laid out here.
  if (width > INT32_MAX || height > INT32_MAX || stride == 0 || total > UINT32_MAX ||
      png_get_rowbytes(png, info) > stride) {
    png_error(png, "the picture is too large");
  }
  block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(total)));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height ? height : 1)));
  if (!block || !rows) png_error(png, "out of memory");
  DibWriteHeader(block, static_cast<int32_t>(width), static_cast<int32_t>(height),
                 static_cast<uint16_t>(depth), 0, 0, entries);
  std::memcpy(block + 40, table, 4ull * entries);
  uint8_t* bits = block + 40 + 4ull * entries;
  for (png_uint_32 k = 0; k < height; ++k) rows[k] = bits + (height - 1 - k) * stride;
  png_read_image(png, rows);
  std::free(rows);
  rows = nullptr;
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return DibBlock(block);
}

DibBlock PngLoadFromArchive(Archive* source, const char* name) {
  uint32_t size = 0;
  MallocPtr<uint8_t> data(static_cast<uint8_t*>(ArchiveLoadEntry(source, name, nullptr, &size)));
  return PngToDib(data.get(), size);
}
