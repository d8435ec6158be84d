/*
 * Derives both fonts on demand from one logical description and lends them out as raw pointers.
 * DeleteFonts drops both, so pointers handed out earlier dangle and the next request builds from
 * the description as it then stands.
 */
#include "gfx/text_font.h"

#include <algorithm>
#include <climits>

#include "platform/text_encoding.h"

namespace {
constexpr uint8_t kDefaultCharSet = 1;

// Four times a size, held in range: a size that large makes no font anyway.
int32_t TimesFour(int32_t size) {
  int64_t big = int64_t{size} * 4;
  return static_cast<int32_t>(std::clamp<int64_t>(big, INT32_MIN, INT32_MAX));
}
}  // namespace

TextFont::TextFont(const char* face, int32_t height) {
  logical_.height = height;
  logical_.charSet = kDefaultCharSet;
  platform::CopyCp932Bounded(logical_.faceName, sizeof logical_.faceName, face ? face : "");
}

TextFont::~TextFont() {
  DeleteFonts();
}

void TextFont::DeleteFonts() {
  normal_.reset();
  large_.reset();
}

platform::Font* TextFont::GetHFont(bool large) {
  if (large) {
    if (!large_) {
      platform::LogFont big = logical_;
      // A negative height keeps its sign: -12 becomes -48.
      big.height = TimesFour(big.height);
      big.width = TimesFour(big.width);
      large_ = platform::Font::Create(big);
    }
    return large_.get();
  }
  // A failed creation leaves the pointer null, so the next call tries again.
  if (!normal_) normal_ = platform::Font::Create(logical_);
  return normal_.get();
}
