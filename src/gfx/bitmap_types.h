#pragma once
// The in-memory and on-disk layouts of device-independent bitmaps, pinned to their Windows sizes so
// that images and BMP files keep their bytes, plus the rectangle and colour types of the drawing code.

#include <cstdint>

// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// 0xAARRGGBB, stored in memory as the bytes B, G, R, A.
using Color32 = uint32_t;

inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiBitfields = 3;

struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
static_assert(sizeof(RgbQuad) == 4);

// The header followed by its colour table (or bit masks); the table's real length is given by the
// header, so the block is always reached through a pointer to its start.
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  RgbQuad bmiColors[1];
};
static_assert(sizeof(BitmapInfo) == 44);

// The 14-byte file header of a BMP file. It has no natural alignment, so it is never written as a
// struct: BmpWriter puts its fields into the file one by one.
struct BitmapFileHeader {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;

  static constexpr uint32_t kSize = 14;
};
static_assert(sizeof(BitmapFileHeader::bfType) + sizeof(BitmapFileHeader::bfSize) +
                  sizeof(BitmapFileHeader::bfReserved1) + sizeof(BitmapFileHeader::bfReserved2) +
                  sizeof(BitmapFileHeader::bfOffBits) ==
              BitmapFileHeader::kSize);
