/*
 * Lays out packed DIB blocks and turns BMP file images in memory into bitmap objects. DibStride is
 * the row measure shared by block creation, BMP checking and conversion, so rows agree on their
 * padding. BmpToHBitmap depends on DibGetInfo running first: that call validates the image and
 * rewrites biSizeImage inside the caller's buffer, and the later bounds check and pixel copy use
 * the rewritten value.
 */
#include "resource/dib.h"

#include <cstdlib>
#include <cstring>

#include "gfx/packed_dib.h"

namespace {

// Copies the header out instead of casting the pointer, because skipping a 14-byte file header can
// leave the address off a 4-byte boundary.
BitmapInfoHeader ReadHeader(const uint8_t* at) {
  BitmapInfoHeader header;
  std::memcpy(&header, at, sizeof header);
  return header;
}

// A biClrUsed of 0 means a full table at these depths, so 8 bits gives 256 entries and 4 bits
// gives 16.
uint32_t TableEntries(const BitmapInfoHeader& header) {
  switch (header.biBitCount) {
    case 16:
    case 24:
    case 32:
      return 0;  // biClrUsed is not consulted above 8 bits
    case 1:
    case 4:
    case 8:
      return header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount;
    default:
      return 0;
  }
}

}  // namespace

uint32_t DibStride(uint32_t width, uint32_t bpp) {
  // Rounds bits up to whole 32-bit words in 64-bit arithmetic, so the product cannot wrap. For 5
  // pixels at 24 bits: (120 + 31) / 32 = 4 words, or 16 bytes for 15 bytes of pixels.
  uint64_t stride = (static_cast<uint64_t>(bpp) * width + 31) / 32 * 4;
  return stride > UINT32_MAX ? 0 : static_cast<uint32_t>(stride);
}

void DibWriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bpp, uint32_t sizeImage,
                    int32_t pelsPerMeter, uint32_t colorsUsed) {
  BitmapInfoHeader header{40,        width,        height,       1,          bpp, kBiRgb,
                          sizeImage, pelsPerMeter, pelsPerMeter, colorsUsed, 0};
  std::memcpy(block, &header, sizeof header);
}

DibBlock DibCreate(uint32_t width, uint32_t height, uint16_t bpp) {
  uint16_t depth = bpp < 2 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : bpp <= 24 ? 24 : 32;
  uint32_t entries = depth <= 8 ? 1u << depth : 0;
  uint64_t stride = DibStride(width, depth);
  uint64_t total = 40 + 4ull * entries + stride * height;
  // DibStride gives 0 both for a zero width and for an oversized row; testing width as well
  // refuses only the second. A 32-bit stride times a 32-bit height stays within 64 bits, so total
  // is exact when compared here.
  if (width > INT32_MAX || height > INT32_MAX || (width && !stride) || total > UINT32_MAX) return nullptr;
  DibBlock block(static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(total))));
  if (!block) return nullptr;
  // Counts pixel bits without row padding: 5 x 2 at 24 bits stores 30, while the rows occupy 32
  // bytes.
  uint32_t sizeImage = static_cast<uint32_t>(static_cast<uint64_t>(depth) * width * height / 8);
  DibWriteHeader(block.get(), static_cast<int32_t>(width), static_cast<int32_t>(height), depth, sizeImage,
                 2834, 0);
  return block;
}

uint8_t* DibGetBits(const void* dib) {
  auto* at = static_cast<const uint8_t*>(dib);
  while (at[0] == 'B' && at[1] == 'M') at += BitmapFileHeader::kSize;
  BitmapInfoHeader header = ReadHeader(at);
  return const_cast<uint8_t*>(at) + 40 + 4 * TableEntries(header);
}

BitmapInfo* DibGetInfo(uint8_t* bmpFile, uint32_t size, uint32_t* bitsOffset, uint32_t* stride) {
  constexpr uint32_t kFileHeader = BitmapFileHeader::kSize;
  if (!bmpFile || size < kFileHeader + 40 || bmpFile[0] != 'B' || bmpFile[1] != 'M') return nullptr;
  auto* info = reinterpret_cast<BitmapInfo*>(bmpFile + kFileHeader);
  // The rows follow the colour table: the temporary PackedDib of the loaders takes them from there.
  PackedDib check;
  // This check comes before any write to the header, so a refused image is left as it was.
  if (!check.Attach(info, size - kFileHeader, nullptr)) return nullptr;
  BitmapInfoHeader& header = info->bmiHeader;
  uint32_t rowStride = DibStride(static_cast<uint32_t>(header.biWidth), header.biBitCount);
  header.biSizeImage =
      static_cast<uint32_t>(static_cast<uint64_t>(rowStride) * static_cast<uint32_t>(check.Height()));
  if (bitsOffset) {
    uint32_t offBits;
    std::memcpy(&offBits, bmpFile + 10, 4);
    *bitsOffset = offBits;
  }
  if (stride) *stride = rowStride;
  return info;
}

std::unique_ptr<platform::OwnedBitmap> BmpToHBitmap(uint8_t* bmpFile, uint32_t size, int32_t asDibSection) {
  uint32_t offBits = 0;
  BitmapInfo* info = DibGetInfo(bmpFile, size, &offBits, nullptr);
  if (!info) return nullptr;
  const BitmapInfoHeader& header = info->bmiHeader;
  // The order matters: once offBits is known not to exceed size, the subtraction cannot wrap round
  // to a huge remainder.
  if (offBits > size || header.biSizeImage > size - offBits) return nullptr;
  PackedDib source;
  // Attached a second time because the pixels are now taken from bfOffBits, which may differ from
  // the end of the colour table.
  if (!source.Attach(info, bmpFile + offBits)) return nullptr;
  auto bitmap = std::make_unique<platform::OwnedBitmap>();
  bitmap->width = source.Width();
  bitmap->height = source.Height();
  if (asDibSection == 0) {
    // The screen's format: 32 bits per pixel.
    PackedDib screen;
    if (!screen.Create(source.Width(), source.Height(), 32)) return nullptr;
    Rect all{0, 0, source.Width(), source.Height()};
    if (!screen.ConvertFrom(0, 0, &source, &all)) return nullptr;
    bitmap->bpp = 32;
    bitmap->stride = DibStride(static_cast<uint32_t>(bitmap->width), 32);
    bitmap->bits.resize(static_cast<size_t>(bitmap->stride) * bitmap->height);
    std::memcpy(bitmap->bits.data(), screen.Bits(), bitmap->bits.size());
    return bitmap;
  }
  bitmap->bpp = header.biBitCount;
  bitmap->stride = DibStride(static_cast<uint32_t>(bitmap->width), header.biBitCount);
  // Only depths up to 8 bits carry colours over. Each is packed with blue lowest, so red 1, green
  // 2, blue 3 becomes 0x010203.
  for (uint32_t i = 0; i < source.ColorCount() && header.biBitCount <= 8; ++i) {
    RgbQuad entry = source.PaletteEntry(i);
    bitmap->colors.push_back(entry.rgbBlue | entry.rgbGreen << 8 | entry.rgbRed << 16);
  }
  bitmap->bits.assign(bmpFile + offBits, bmpFile + offBits + header.biSizeImage);
  return bitmap;
}
