#pragma once
// Fonts for the device contexts: made from a logical description (a CP932 face name and a cell
// height, as the runtime's callers give them), measured and drawn one CP932 character at a time.
//
// Sizing follows the rule the runtime's titles were laid out with: a positive height is the cell,
// and the face is scaled so that its ascent and descent fill it (the ascent rounded, whole-pixel
// advances, no kerning). The two Japanese system face names are the exception: the faces they stand
// for have an em exactly as tall as the cell, ascent 220/256 and descent 36/256 of it, so their
// stand-ins are sized with the em equal to the cell and report that split. Glyphs are drawn
// monochrome (covered or not) at one pixel value; the text cell is filled with the background first.
//
// Faces, sizes and rendered glyphs are kept per font, so measuring or drawing a character that was
// drawn before allocates nothing. A font may be used from any thread, one call at a time per font.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace platform {

// What a caller asks of a font. Only these fields change the result; the rest are kept for callers
// that fill a complete description.
struct LogFont {
  int32_t height = 0;  // > 0: cell height; < 0: em height; 0: the default cell of 16 pixels
  int32_t width = 0;   // average character width; 0 keeps the face's own proportions
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;  // 0 or below 600: regular; 600 and up: emboldened
  uint8_t italic = 0;  // nonzero: slanted
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};  // CP932, NUL-terminated
};

constexpr int32_t kFwBold = 700;

struct TextMetrics {
  int32_t height = 0;  // ascent + descent: the cell
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t charSet = 0;
};

struct TextExtent {
  int32_t cx = 0;
  int32_t cy = 0;
};

// Pixels a font draws into: 8 or 32 bits per pixel, `top` the first byte of the top row and `stride`
// the signed distance in bytes from one row to the one below (negative for bottom-up bitmaps).
struct GlyphTarget {
  uint8_t* top = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 8;
};

class Font {
 public:
  // Null when no face can be found or opened for the description.
  static std::unique_ptr<Font> Create(const LogFont& description);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LogFont& Description() const;
  const TextMetrics& Metrics() const;
  // The file of the face that stands in for the description (for diagnostics and tests).
  const std::string& FacePath() const;

  // The box of the text: the sum of the characters' advances by the cell height.
  TextExtent Measure(std::string_view cp932);

  // Draws the text with the cell's top-left at (x, y): with `opaque`, the cell {x, y, x + extent,
  // y + height} is filled with `background` first; covered glyph pixels get `foreground` (an index
  // at 8 bits per pixel, a 0xAARRGGBB word at 32). Nothing is drawn outside `clip` (when given) or the
  // target.
  void Draw(const GlyphTarget& target, int32_t x, int32_t y, const Rect* clip, std::string_view cp932,
            uint32_t foreground, uint32_t background, bool opaque);

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
