#pragma once
// Encoded pictures for the decoder tests, written by the libraries' own writers.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PngSpec {
  uint32_t width = 1, height = 1;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> palette;  // R, G, B triples
  std::vector<uint8_t> trns;     // palette alphas, or the grey / RGB key as 16-bit samples
  std::string rows;              // height rows in PNG's packed layout
};
std::string EncodePng(const PngSpec& spec);

// `components` 1 (grey), 3 (RGB) or 4 (CMYK, written with the Adobe marker); samples row by row.
std::string EncodeJpeg(uint32_t width, uint32_t height, int components, const std::string& samples,
                       int quality = 100);

struct TiffSpec {
  uint32_t width = 1, height = 1;
  uint16_t samples = 3, bits = 8, photometric = 2;
  uint16_t compression = 1;   // COMPRESSION_*
  uint32_t rowsPerStrip = 0;  // 0 = leave the tag out
  bool tiled = false;
  std::vector<uint16_t> colormap;  // red, then green, then blue, 2^bits entries each
  std::string rows;                // height rows of packed samples
};
std::string EncodeTiff(const TiffSpec& spec);

// A BMP file: 14-byte file header, 40-byte header, table (B, G, R, 0 entries) and bottom-up rows.
std::string EncodeBmp(int32_t width, int32_t height, uint16_t bpp, const std::vector<uint32_t>& table,
                      const std::string& rows);

}  // namespace testsupport
