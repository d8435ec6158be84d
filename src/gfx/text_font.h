#pragma once
// A text font at two sizes: the normal one, and four times as high and wide for anti-aliased text,
// which is drawn large and summed back down in 4 x 4 blocks. Both are made on first use.

#include <cstdint>
#include <memory>

#include "platform/font.h"

class TextFont {
 public:
  // `face` is a CP932 face name (at most 31 bytes are kept, cut on a character boundary).
  TextFont(const char* face, int32_t height);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  void DeleteFonts();
  // The large or the normal font, made once; null when it cannot be made.
  platform::Font* GetHFont(bool large);

  const platform::LogFont& LogicalFont() const { return logical_; }
  // The description may be adjusted before the fonts are first made (tests use an italic face).
  platform::LogFont& LogicalFont() { return logical_; }

 private:
  platform::LogFont logical_;
  std::unique_ptr<platform::Font> normal_;
  std::unique_ptr<platform::Font> large_;
};
