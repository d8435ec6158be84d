/*
 * Turns cursor files into 32-bit images and keeps track of the handles given out for them.
 * ParseCursorFile checks the directory, takes its first entry and hands the data to DecodePng or
 * DecodeDib, which both produce top-down 0xAARRGGBB pixels. LoadCursorFromFile wraps the result in
 * a heap object and records it in the Loaded set. The other handle functions look there before
 * they touch the object, so null or a handle not in the set is turned away.
 */
#include "platform/cursor.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "platform/text_encoding.h"

struct platform::CursorTag {
  CursorImage image;
};

namespace platform {
namespace {

uint32_t U16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}

uint32_t U32(std::string_view b, size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}

constexpr int32_t kMaxSide = 256;

std::optional<CursorImage> DecodePng(std::string_view data) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: our 0xAARRGGBB words
  CursorImage out;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // A row stride of 0 means tightly packed rows, top row first, which matches the size of
  // out.pixels.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

std::optional<CursorImage> DecodeDib(std::string_view data) {
  if (data.size() < 40 || U32(data, 0) < 40) return std::nullopt;
  int32_t width = static_cast<int32_t>(U32(data, 4));
  int32_t doubleHeight = static_cast<int32_t>(U32(data, 8));
  uint32_t bits = U16(data, 14);
  uint32_t compression = U32(data, 16);
  uint32_t colorsUsed = U32(data, 32);
  if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxSide || compression != 0)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // The stored height covers the colour rows and the mask rows together, so 64 means a 32-row
  // picture.
  int32_t height = doubleHeight / 2;
  if (height <= 0) return std::nullopt;
  // A colour count of 0 stands for the full palette of the depth, such as 16 entries at 4 bits.
  size_t paletteCount = bits <= 8 ? (colorsUsed ? colorsUsed : (1u << bits)) : 0;
  if (paletteCount > 256) return std::nullopt;
  size_t paletteAt = U32(data, 0);
  size_t xorAt = paletteAt + paletteCount * 4;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits need 240 bits, so 8 words or 32 bytes.
  size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t andAt = xorAt + xorStride * height;
  // A missing or cut-off mask is tolerated, but the colour rows must all lie inside the data,
  // because the loop below reads them without further checks.
  bool hasMask = andAt + andStride * height <= data.size();
  if (andAt > data.size()) return std::nullopt;

  CursorImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int32_t y = 0; y < height; ++y) {
    size_t row = xorAt + xorStride * (height - 1 - y);  // rows are stored bottom-up
    for (int32_t x = 0; x < width; ++x) {
      uint32_t color = 0;
      if (bits <= 8) {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so byte
        // 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
        uint32_t index =
            (static_cast<uint8_t>(data[row + bit / 8]) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index past a shortened palette stays black.
        if (index < paletteCount) color = U32(data, paletteAt + index * 4) & 0x00FFFFFF;
      } else if (bits == 24) {
        size_t at = row + static_cast<size_t>(x) * 3;
        color = U16(data, at) | (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 16);
      } else {
        color = U32(data, row + static_cast<size_t>(x) * 4);
        // One nonzero alpha byte anywhere makes the whole image use its alpha channel and ignore
        // the mask.
        anyAlpha |= (color >> 24) != 0;
      }
      out.pixels[static_cast<size_t>(y) * width + x] = color;
    }
  }
  // Without a real alpha channel the AND mask says which pixels show (an inverting pixel shows its
  // own colour: a colour cursor cannot invert the screen).
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& p = out.pixels[static_cast<size_t>(y) * width + x];
      if (anyAlpha) continue;
      bool transparent = false;
      if (hasMask) {
        size_t at = andAt + andStride * (height - 1 - y) + x / 8;
        transparent = (static_cast<uint8_t>(data[at]) >> (7 - x % 8)) & 1;
      }
      p = transparent && (p & 0x00FFFFFF) == 0 ? 0 : (p | 0xFF000000);
    }
  return out;
}

std::set<CursorTag*>& Loaded() {
  static std::set<CursorTag*> cursors;
  return cursors;
}

}  // namespace

std::optional<CursorImage> ParseCursorFile(std::string_view bytes) {
  if (bytes.size() < 6 + 16 || U16(bytes, 0) != 0 || U16(bytes, 2) != 2 || U16(bytes, 4) == 0)
    return std::nullopt;
  uint32_t hotX = U16(bytes, 6 + 4);
  uint32_t hotY = U16(bytes, 6 + 6);
  uint32_t size = U32(bytes, 6 + 8);
  uint32_t offset = U32(bytes, 6 + 12);
  // offset + size could wrap in 32 bits, so the size is compared with what remains after the
  // offset.
  if (offset > bytes.size() || size > bytes.size() - offset || size < 8) return std::nullopt;
  std::string_view image = bytes.substr(offset, size);
  static constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
  std::optional<CursorImage> out =
      image.substr(0, 8) == std::string_view(kPngSignature, 8) ? DecodePng(image) : DecodeDib(image);
  if (!out) return std::nullopt;
  // A hotspot outside the picture is pulled to its edge: 40 in a 32-pixel width becomes 31.
  out->hotX = std::min<int32_t>(static_cast<int32_t>(hotX), out->width - 1);
  out->hotY = std::min<int32_t>(static_cast<int32_t>(hotY), out->height - 1);
  return out;
}

CursorHandle LoadCursorFromFile(std::string_view cp932Path) {
  std::ifstream file(Cp932ToUtf8(cp932Path), std::ios::binary);
  if (!file) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::optional<CursorImage> image = ParseCursorFile(bytes);
  if (!image) return nullptr;
  auto* cursor = new CursorTag{std::move(*image)};
  Loaded().insert(cursor);
  return cursor;
}

bool DestroyCursor(CursorHandle cursor) {
  if (!Loaded().erase(cursor)) return false;
  delete cursor;
  return true;
}

const CursorImage* GetCursorImage(CursorHandle cursor) {
  return Loaded().count(cursor) ? &cursor->image : nullptr;
}

}  // namespace platform
