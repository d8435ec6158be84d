/*
 * Turns a logical description into a sized FreeType face and draws CP932 text with it as one-bit
 * glyphs. Font::Create finds a face file, opens it and lets Size fix the pixel size and metrics;
 * Measure and Draw then walk the text and fetch glyphs through GlyphFor, which renders a code on
 * first use and keeps it. Both hold the font's own mutex, because the glyph map, the bit store and
 * the face's glyph slot are shared between them. A separate process-wide lock covers opening and
 * closing faces.
 */
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/font_lookup.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

constexpr int32_t kDefaultCellHeight = 16;
// Larger requests would make single glyphs of many megabytes; no title asks for them.
constexpr int32_t kMaxPixelHeight = 4096;
constexpr int32_t kBoldWeight = 600;

// The design split of the two Japanese system faces: ascent 220, descent 36 of a 256-unit cell.
constexpr int32_t kSystemAscent = 220;
constexpr int32_t kSystemCell = 256;

// One FreeType library for the process. Opening and closing faces must not run concurrently on it;
// each face is then used by one font, under that font's own lock.
struct Library {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool tried = false;
};

Library& TheLibrary() {
  static Library* library = new Library;  // never freed: fonts may be released after static teardown
  return *library;
}

FT_Face OpenFace(const FaceChoice& choice) {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!lib.tried) {
    // Set before the outcome is known, so a failed initialisation is not attempted again and later
    // calls return null.
    lib.tried = true;
    if (FT_Init_FreeType(&lib.library) != 0) lib.library = nullptr;
  }
  if (!lib.library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib.library, choice.path.c_str(), choice.index, &face) != 0) return nullptr;
  return face;
}

void CloseFace(FT_Face face) {
  Library& lib = TheLibrary();
  std::lock_guard<std::mutex> lock(lib.mutex);
  FT_Done_Face(face);
}

// Rounds to the nearest integer, halves upwards, by adding half the denominator first: 7 / 2
// becomes (14 + 2) / 4 = 4. Expects a positive denominator and a numerator of zero or more,
// because integer division truncates toward zero.
int32_t RoundDiv(int64_t numerator, int64_t denominator) {
  return static_cast<int32_t>((numerator * 2 + denominator) / (denominator * 2));
}

// A character code of CP932 text: the byte, or lead << 8 | trail for a double-byte character.
// Calls `visit` per character; a lead byte without its trail byte ends the text.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (IsCp932LeadByte(byte)) {
      if (i + 1 >= text.size()) return;
      visit(static_cast<uint32_t>(byte) << 8 | static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      visit(byte);
      ++i;
    }
  }
}

// The one Unicode character a CP932 character stands for, or 0 when it has none.
uint32_t ToCodePoint(uint32_t code) {
  // The code is split back into its one or two bytes, converted to UTF-8 and decoded by hand. The
  // bytes E3 81 82, for example, take the three-byte branch and give 3 << 12 | 1 << 6 | 2 =
  // 0x3042.
  char bytes[2];
  std::size_t length = 0;
  if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
  bytes[length++] = static_cast<char>(code & 0xFF);
  std::string utf8 = Cp932ToUtf8(std::string_view(bytes, length));
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t size = utf8.size();
  uint32_t cp = 0;
  std::size_t used = 0;
  if (size >= 1 && p[0] < 0x80) {
    cp = p[0], used = 1;
  } else if (size >= 2 && (p[0] & 0xE0) == 0xC0) {
    cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu), used = 2;
  } else if (size >= 3 && (p[0] & 0xF0) == 0xE0) {
    cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu), used = 3;
  } else if (size >= 4 && (p[0] & 0xF8) == 0xF0) {
    cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu), used = 4;
  }
  // Two characters out of one (a lead byte with a trail that is no trail) or the replacement mark
  // both mean there is no character here.
  if (used == 0 || used != size || cp == 0xFFFD) return 0;
  return cp;
}

// The defaults stand for a character with nothing to draw: rows stays 0 unless a bitmap was
// stored, and Draw tests that before it uses the offset.
struct Glyph {
  int32_t left = 0;  // from the pen to the bitmap's first column
  int32_t top = 0;   // from the baseline up to the bitmap's first row
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;  // bytes per row of the packed bits, most significant bit first
  int32_t advance = 0;
  // An offset and not a pointer, because bits grows as glyphs are added and may move its storage.
  std::size_t offset = 0;  // into the font's bit store
};

// The edges are 64-bit so that a pen position plus the width of a long text does not overflow
// before it is clipped.
struct Bounds {
  int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

}  // namespace

struct Font::Impl {
  LogFont description;
  TextMetrics metrics;
  std::string path;
  FT_Face face = nullptr;
  bool bold = false;
  bool italic = false;
  std::mutex mutex;
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::vector<uint8_t> bits;

  // Create drops an Impl whose face failed to open, so face can be null here.
  ~Impl() {
    if (face) CloseFace(face);
  }

  bool Size(bool emIsCell);
  const Glyph& GlyphFor(uint32_t code);
  Glyph Render(uint32_t code);
  int64_t Advance(std::string_view text);
  void DrawGlyph(const GlyphTarget& target, const Bounds& bounds, const Glyph& glyph, int64_t penX,
                 int64_t baseline, uint32_t foreground);
};

// Derives the pixels per em, ascent and descent from the requested height, applies the size to the
// face and fills metrics. For an em of 1000 units with ascender 900 and descender 300, a cell
// height of 24 gives ppem 24 * 1000 / 1200 = 20, ascent 18 and descent 6; an em height of -20
// arrives at the same numbers from the other side.
bool Font::Impl::Size(bool emIsCell) {
  const int64_t unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  int64_t ascender = face->ascender;
  int64_t descender = -static_cast<int64_t>(face->descender);
  int64_t averageWidth = unitsPerEm / 2;
  // The Windows ascent and descent of the OS/2 table win over the face's general ones when their
  // sum is positive. FreeType marks an absent table with version 0xFFFF. usWinDescent counts
  // downwards as a positive number, so unlike face->descender it is not negated.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      ascender = os2->usWinAscent;
      descender = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) averageWidth = os2->xAvgCharWidth;
  }
  // A face without usable extents is taken as one em tall, all above the baseline; this also keeps
  // the divisors below positive.
  if (ascender + descender <= 0) ascender = unitsPerEm, descender = 0;

  int32_t height = description.height == 0 ? kDefaultCellHeight : description.height;
  // Checked before height is negated further down, which would overflow for INT32_MIN.
  if (height < -kMaxPixelHeight || height > kMaxPixelHeight) return false;
  int32_t ppem = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  if (height > 0) {
    // A cell height: the ascent and descent fill it.
    ppem = emIsCell ? height : RoundDiv(int64_t{height} * unitsPerEm, ascender + descender);
    ascent = emIsCell ? RoundDiv(int64_t{height} * kSystemAscent, kSystemCell)
                      : RoundDiv(int64_t{height} * ascender, ascender + descender);
    // Taken as the remainder and not rounded on its own, so that ascent + descent is exactly the
    // requested cell: a system face at height 16 has ascent 13.75, rounded to 14, and descent 2.
    descent = height - ascent;
  } else {
    // An em height: the cell follows from the face's proportions.
    ppem = -height;
    if (emIsCell) {
      ascent = RoundDiv(int64_t{ppem} * kSystemAscent, kSystemCell);
      descent = ppem - ascent;
    } else {
      ascent = RoundDiv(int64_t{ppem} * ascender, unitsPerEm);
      descent = RoundDiv(int64_t{ppem} * descender, unitsPerEm);
    }
  }
  // A small cell can round to zero pixels per em, for example height 1 on a face whose extents add
  // up to three ems.
  ppem = std::max(ppem, 1);
  int32_t xppem = ppem;
  if (description.width > 0) {
    if (description.width > kMaxPixelHeight) return false;
    // The requested average width becomes a horizontal em size: width 10 with an average of 500
    // units in an em of 1000 gives 20. Without a width both axes share one size.
    xppem = std::max(1, RoundDiv(int64_t{description.width} * unitsPerEm, averageWidth));
  }
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem)) != 0) return false;

  bold = description.weight >= kBoldWeight;
  italic = description.italic != 0;
  metrics.height = ascent + descent;
  metrics.ascent = ascent;
  metrics.descent = descent;
  // Zero for the system faces, whose em and cell are equal; the lower limit covers faces whose
  // cell is shorter than the em.
  metrics.internalLeading = std::max(0, metrics.height - ppem);
  metrics.externalLeading = 0;
  metrics.aveCharWidth =
      description.width > 0 ? description.width : RoundDiv(averageWidth * xppem, unitsPerEm);
  metrics.maxCharWidth = RoundDiv(int64_t{face->max_advance_width} * xppem, unitsPerEm);
  metrics.weight = description.weight == 0 ? 400 : description.weight;
  metrics.italic = italic ? 1 : 0;
  metrics.charSet = description.charSet;
  return true;
}

// Renders one character in the face's glyph slot and copies its packed rows to the end of bits.
// Returns taken after a successful load keep the advance, so a space moves the pen although it
// stores no bitmap.
Glyph Font::Impl::Render(uint32_t code) {
  Glyph glyph;
  uint32_t codePoint = ToCodePoint(code);
  // A character the face lacks, or one that stands for nothing, shows the face's default glyph (0).
  FT_UInt index = codePoint ? FT_Get_Char_Index(face, codePoint) : 0;
  FT_Int32 flags = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0)) {
    return glyph;  // nothing drawable at all: an empty character
  }
  FT_GlyphSlot slot = face->glyph;
  // Slanting and emboldening work on the loaded outline, so they belong between loading and
  // rendering. The advance is read after them because emboldening can widen it.
  if (italic) FT_GlyphSlot_Oblique(slot);
  if (bold) FT_GlyphSlot_Embolden(slot);
  // FreeType advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 672 (10.5
  // pixels) becomes 704 >> 6 = 11.
  glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.width == 0 || bitmap.rows == 0) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  // Rows are stored without padding: a width of 10 takes 2 bytes, whatever pitch FreeType used.
  glyph.pitch = (glyph.width + 7) / 8;
  glyph.offset = bits.size();
  bits.resize(bits.size() + static_cast<std::size_t>(glyph.pitch) * glyph.rows);
  // A negative pitch means the buffer begins with the bottom row. Row 0 is then read from the far
  // end, at byte 8 for 3 rows of pitch -4, so the store is top row first in both cases.
  int sourcePitch = bitmap.pitch;
  for (int32_t row = 0; row < glyph.rows; ++row) {
    const unsigned char* source =
        sourcePitch >= 0 ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * sourcePitch
                         : bitmap.buffer + static_cast<std::ptrdiff_t>(glyph.rows - 1 - row) * -sourcePitch;
    std::memcpy(bits.data() + glyph.offset + static_cast<std::size_t>(row) * glyph.pitch, source,
                static_cast<std::size_t>(glyph.pitch));
  }
  return glyph;
}

// An empty result is kept too, so a character that cannot be drawn is not rendered again. The
// reference stays valid while further glyphs are added, since unordered_map does not move its
// elements when it grows. Callers must hold the font's mutex.
const Glyph& Font::Impl::GlyphFor(uint32_t code) {
  auto found = glyphs.find(code);
  if (found != glyphs.end()) return found->second;
  return glyphs.emplace(code, Render(code)).first->second;
}

int64_t Font::Impl::Advance(std::string_view text) {
  int64_t width = 0;
  ForEachCharacter(text, [&](uint32_t code) { width += GlyphFor(code).advance; });
  return width;
}

// Draws the part of one glyph that lies inside bounds. The caller must already have cut bounds to
// the target, since pixels are written here without another check.
void Font::Impl::DrawGlyph(const GlyphTarget& target, const Bounds& bounds, const Glyph& glyph, int64_t penX,
                           int64_t baseline, uint32_t foreground) {
  const int64_t left = penX + glyph.left;
  const int64_t top = baseline - glyph.top;
  const int64_t x0 = std::max(left, bounds.left);
  const int64_t x1 = std::min(left + glyph.width, bounds.right);
  const int64_t y0 = std::max(top, bounds.top);
  const int64_t y1 = std::min(top + glyph.rows, bounds.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Columns of the glyph that are drawn, and the bytes of its packed rows that hold them.
  const int64_t first = x0 - left, last = x1 - left;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* source = bits.data() + glyph.offset + static_cast<std::size_t>(y - top) * glyph.pitch;
    uint8_t* row = target.top + static_cast<std::ptrdiff_t>(y) * target.stride;
    for (int64_t byte = first >> 3; byte <= (last - 1) >> 3; ++byte) {
      unsigned covered = source[byte];
      // The first and last bytes are trimmed to the visible columns. With first = 3 and last = 10,
      // byte 0 is masked with 0x1F and byte 1 keeps only its top two bits; when both edges fall in
      // one byte, both masks apply to it.
      if (byte == first >> 3) covered &= 0xFFu >> (first & 7);
      if (byte == (last - 1) >> 3) covered &= 0xFFu << (7 - ((last - 1) & 7));
      while (covered) {
        // Visits the set bits from left to right, clearing each one so the loop ends: 0x50 gives
        // bit 1, then bit 3.
        const int bit = std::countl_zero(static_cast<uint8_t>(covered));
        covered &= ~(0x80u >> bit);
        const int64_t x = left + byte * 8 + bit;
        if (target.bitsPerPixel == 8) {
          row[x] = static_cast<uint8_t>(foreground);
        } else {
          std::memcpy(row + x * 4, &foreground, 4);
        }
      }
    }
  }
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Create(const LogFont& description) {
  // One byte longer than the field and zeroed, so a name that fills all 32 bytes is still
  // terminated.
  char name[sizeof description.faceName + 1] = {};
  std::memcpy(name, description.faceName, sizeof description.faceName);
  std::optional<FaceChoice> choice = FindFace(name);
  if (!choice) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->description = description;
  impl->path = choice->path;
  impl->face = OpenFace(*choice);
  // Size also refuses, for example, a height beyond kMaxPixelHeight, and the caller then gets null
  // as for a missing face.
  if (!impl->face || !impl->Size(choice->emIsCell)) return nullptr;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const LogFont& Font::Description() const {
  return impl_->description;
}
const TextMetrics& Font::Metrics() const {
  return impl_->metrics;
}
const std::string& Font::FacePath() const {
  return impl_->path;
}

TextExtent Font::Measure(std::string_view cp932) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  int64_t width = impl_->Advance(cp932);
  // The sum is kept in 64 bits and capped, so a very long text reports INT32_MAX instead of a
  // wrapped width.
  return TextExtent{static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), impl_->metrics.height};
}

void Font::Draw(const GlyphTarget& target, int32_t x, int32_t y, const Rect* clip,
                std::string_view cp932, uint32_t foreground, uint32_t background, bool opaque) {
  if (!target.top || target.width <= 0 || target.height <= 0) return;
  if (target.bitsPerPixel != 8 && target.bitsPerPixel != 32) return;
  Bounds bounds{0, 0, target.width, target.height};
  if (clip) {
    bounds.left = std::max<int64_t>(bounds.left, clip->left);
    bounds.top = std::max<int64_t>(bounds.top, clip->top);
    bounds.right = std::min<int64_t>(bounds.right, clip->right);
    bounds.bottom = std::min<int64_t>(bounds.bottom, clip->bottom);
  }
  if (bounds.Empty()) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // The whole cell is filled before the first glyph, so a glyph that reaches into its neighbour's
  // space is not painted over by background. Advance is called directly because Measure would lock
  // the same non-recursive mutex again.
  if (opaque) {
    Bounds cell{std::max<int64_t>(x, bounds.left), std::max<int64_t>(y, bounds.top),
                std::min<int64_t>(int64_t{x} + impl_->Advance(cp932), bounds.right),
                std::min<int64_t>(int64_t{y} + impl_->metrics.height, bounds.bottom)};
    // The Empty test matters for the memset below, whose size would wrap if the cell's right edge
    // lay left of its left edge.
    for (int64_t row = cell.top; row < cell.bottom && !cell.Empty(); ++row) {
      uint8_t* line = target.top + static_cast<std::ptrdiff_t>(row) * target.stride;
      if (target.bitsPerPixel == 8) {
        std::memset(line + cell.left, static_cast<uint8_t>(background),
                    static_cast<std::size_t>(cell.right - cell.left));
      } else {
        for (int64_t column = cell.left; column < cell.right; ++column)
          std::memcpy(line + column * 4, &background, 4);
      }
    }
  }
  // The pen moves by the advance even for characters without a bitmap, which keeps the drawn text
  // in step with Measure.
  int64_t penX = x;
  const int64_t baseline = int64_t{y} + impl_->metrics.ascent;
  ForEachCharacter(cp932, [&](uint32_t code) {
    const Glyph& glyph = impl_->GlyphFor(code);
    if (glyph.rows > 0) impl_->DrawGlyph(target, bounds, glyph, penX, baseline, foreground);
    penX += glyph.advance;
  });
}

}  // namespace platform
