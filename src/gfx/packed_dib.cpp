/*
 * Manages bitmaps made of a header, a colour table and rows padded to four bytes, and converts
 * rectangles between their pixel formats. Attach points at a caller's block after checking it, and
 * CreateCopy builds an owned one; both finish in AttachUnchecked, which sets the first row and the
 * signed pitch that Row() depends on. ConvertFrom clips both rectangles together, looks up a
 * converter by the two depths and runs it row by row, copying either palette indices or colours.
 * Sizes are worked out in 64 bits so that a large header cannot wrap them.
 */
#include "gfx/packed_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr uint64_t kMaxBlock = std::numeric_limits<int32_t>::max();

bool IsPaletteDepth(uint32_t bpp) {
  return bpp <= 8;
}

// A header's height as a count of rows; |INT32_MIN| does not fit and counts as too large.
bool RowCount(int32_t height, uint32_t* rows) {
  if (height == std::numeric_limits<int32_t>::min()) return false;
  *rows = static_cast<uint32_t>(height < 0 ? -height : height);
  return true;
}

// A run of set bits as shift and length; a zero or broken run has no meaning, and such a channel
// falls back to the 5:5:5 default.
bool MaskFromBits(uint32_t bits, ChannelMask* out) {
  if (bits == 0) return false;
  uint8_t shift = 0;
  // The zeros below the run become the shift and the next loop counts its length: 0x07E0 gives
  // shift 5, length 6. Without the zero test above, this loop would not end.
  while (!(bits & 1u)) {
    bits >>= 1;
    ++shift;
  }
  uint8_t length = 0;
  while (bits & 1u) {
    bits >>= 1;
    ++length;
  }
  // Bits left over mean a second run. 0x0505 stops after one bit with 0x0282 remaining and is
  // refused.
  if (bits != 0) return false;
  *out = {shift, length};
  return true;
}

constexpr ChannelMasks kMasks555 = {{10, 5}, {5, 5}, {0, 5}};

// --- Reading and writing single pixels -------------------------------------------------------------

uint32_t ReadIndex(const uint8_t* row, int32_t x, uint32_t bpp) {
  switch (bpp) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads bit 5 of byte 1.
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      // Even pixels are in the high half of the byte, odd ones in the low half.
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

// Sub-byte depths read, mask and rewrite the byte so that neighbouring pixels survive. Value bits
// beyond the depth are dropped.
void WriteIndex(uint8_t* row, int32_t x, uint32_t bpp, uint32_t value) {
  switch (bpp) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~bit) | ((value & 1u) ? bit : 0));
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
      else
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      break;
    default:
      row[x] = static_cast<uint8_t>(value);
      break;
  }
}

// B, G, R, A of any source pixel; every source but a 32-bit one is opaque.
void ReadBgra(const PackedDib& dib, const ChannelMasks& masks, const uint8_t* row, int32_t x, uint8_t* out) {
  const uint32_t bpp = dib.Bpp();
  out[3] = 255;
  switch (bpp) {
    case 32:
      std::memcpy(out, row + 4 * static_cast<ptrdiff_t>(x), 4);
      break;
    case 24:
      std::memcpy(out, row + 3 * static_cast<ptrdiff_t>(x), 3);
      break;
    case 16: {
      const uint8_t* p = row + 2 * static_cast<ptrdiff_t>(x);
      // The low byte comes first in memory; joining the bytes by hand needs no aligned address.
      masks.ExpandToBgr(static_cast<uint32_t>(p[0] | (p[1] << 8)), out);
      break;
    }
    default: {
      // The lookup is bounded by the table's size, so an index past a short colour table gives
      // black instead of reading pixel data as a colour.
      const RgbQuad q = dib.PaletteEntry(ReadIndex(row, x, bpp));
      out[0] = q.rgbBlue;
      out[1] = q.rgbGreen;
      out[2] = q.rgbRed;
      break;
    }
  }
}

void WriteBgra(uint32_t bpp, const ChannelMasks& masks, uint8_t* row, int32_t x, const uint8_t* bgra) {
  switch (bpp) {
    case 32:
      std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), bgra, 4);
      break;
    case 24:
      std::memcpy(row + 3 * static_cast<ptrdiff_t>(x), bgra, 3);
      break;
    case 16: {
      const uint32_t v = masks.PackBgr(bgra);
      uint8_t* p = row + 2 * static_cast<ptrdiff_t>(x);
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    default:
      // The converter table lets no palette depth but 8 bpp reach this point. The grey value is
      // stored directly as the index, without consulting the destination's colour table, so it
      // shows as grey where that table is a grey ramp.
      row[x] = Luminance(bgra);
      break;
  }
}

// --- The converter matrix ---------------------------------------------------------------------------

enum class Converter : uint8_t { kNone, kIndex, kColor };

// Maps a depth to its row or column in kConverters; -1 must be caught before indexing.
int FormatIndex(uint32_t bpp) {
  switch (bpp) {
    case 1:
      return 0;
    case 4:
      return 1;
    case 8:
      return 2;
    case 16:
      return 3;
    case 24:
      return 4;
    case 32:
      return 5;
    default:
      return -1;
  }
}

// Rows are source formats, columns destination formats (1, 4, 8, 16, 24, 32). Index copies never
// consult a colour table; colour converters go through B, G, R (and A for 32-bit sources).
constexpr Converter N = Converter::kNone, I = Converter::kIndex, C = Converter::kColor;
// Indices can be widened or kept but not narrowed, and colours have no path to 1 or 4 bpp.
// ConvertFrom reports failure for those pairs.
constexpr Converter kConverters[6][6] = {
    {I, I, I, C, C, C},  // 1
    {N, I, I, C, C, C},  // 4
    {N, N, I, C, C, C},  // 8
    {N, N, C, C, C, C},  // 16
    {N, N, C, C, C, C},  // 24
    {N, N, C, C, C, C},  // 32
};

// A rectangle pair already clipped to both bitmaps. The converters do no bounds checks of their
// own and rely on that.
struct ConvertJob {
  PackedDib* dst;
  int32_t dstX, dstY;
  const PackedDib* src;
  int32_t srcX, srcY;
  int32_t width, height;
};

bool ConvertIndices(const ConvertJob& job) {
  const uint32_t sbpp = job.src->Bpp(), dbpp = job.dst->Bpp();
  // The sub-byte copies work on whole destination bytes and need the first pixel at a byte start.
  if (dbpp == 1 && (job.dstX & 7) != 0) return false;
  if (dbpp == 4 && (job.dstX & 1) != 0) return false;
  // Row() applies the pitch's sign, so j counts from the top in both bitmaps even if one is stored
  // bottom-up and the other top-down.
  for (int32_t j = 0; j < job.height; ++j) {
    const uint8_t* s = job.src->Row(job.srcY + j);
    uint8_t* d = job.dst->Row(job.dstY + j);
    if (sbpp == 8 && dbpp == 8) {
      // memmove, since source and destination may be the same bitmap with overlapping spans in a
      // row.
      std::memmove(d + job.dstX, s + job.srcX, static_cast<size_t>(job.width));
      continue;
    }
    for (int32_t i = 0; i < job.width; ++i)
      WriteIndex(d, job.dstX + i, dbpp, ReadIndex(s, job.srcX + i, sbpp));
  }
  return true;
}

bool ConvertColors(const ConvertJob& job) {
  const uint32_t sbpp = job.src->Bpp(), dbpp = job.dst->Bpp();
  ChannelMasks smasks = kMasks555, dmasks = kMasks555;
  if (sbpp == 16) job.src->GetChannelMasks(&smasks);
  if (dbpp == 16) job.dst->GetChannelMasks(&dmasks);
  // Two 16-bit bitmaps may place their channels differently, such as 5:5:5 and 5:6:5; then equal
  // depth is not enough and each pixel must be unpacked and packed again.
  const bool sameBytes = sbpp == dbpp && (sbpp != 16 || smasks == dmasks);
  const size_t bytesPerPixel = dbpp / 8;
  for (int32_t j = 0; j < job.height; ++j) {
    const uint8_t* s = job.src->Row(job.srcY + j);
    uint8_t* d = job.dst->Row(job.dstY + j);
    if (sameBytes) {
      std::memmove(d + bytesPerPixel * job.dstX, s + bytesPerPixel * job.srcX, bytesPerPixel * job.width);
      continue;
    }
    uint8_t bgra[4];
    for (int32_t i = 0; i < job.width; ++i) {
      ReadBgra(*job.src, smasks, s, job.srcX + i, bgra);
      WriteBgra(dbpp, dmasks, d, job.dstX + i, bgra);
    }
  }
  return true;
}

}  // namespace

// --- ChannelMasks -------------------------------------------------------------------------------------

uint32_t ChannelMasks::Pack(uint8_t value, ChannelMask mask) {
  // For a 5-bit mask at shift 10, the value 200 is cut to 25 and placed as 25600. The split at 8
  // bits keeps both shift counts from going negative.
  if (mask.bits >= 8) return (static_cast<uint32_t>(value) << (mask.bits - 8)) << mask.shift;
  return (static_cast<uint32_t>(value) >> (8 - mask.bits)) << mask.shift;
}

uint8_t ChannelMasks::Expand(uint32_t pixel, ChannelMask mask) {
  if (mask.bits >= 8) return static_cast<uint8_t>(pixel >> (mask.shift + mask.bits - 8));
  // The cast to 8 bits drops the channels above this one. The top bits are then repeated below, so
  // that full intensity stays full: with 5 bits, 31 becomes 248 | 7 = 255, and 25 becomes 200 | 6
  // = 206.
  const uint8_t c = static_cast<uint8_t>((pixel >> mask.shift) << (8 - mask.bits));
  return static_cast<uint8_t>(c | (c >> mask.bits));
}

uint32_t ChannelMasks::PackBgr(const uint8_t* bgr) const {
  return Pack(bgr[2], red) | Pack(bgr[1], green) | Pack(bgr[0], blue);
}

void ChannelMasks::ExpandToBgr(uint32_t pixel, uint8_t* bgr) const {
  bgr[0] = Expand(pixel, blue);
  bgr[1] = Expand(pixel, green);
  bgr[2] = Expand(pixel, red);
}

// --- PackedDib ----------------------------------------------------------------------------------------

PackedDib::~PackedDib() {
  Free();
}

void PackedDib::Free() {
  // An attached block is merely forgotten. Resetting the fields lets Free run again without harm
  // and makes the object report zero width and height.
  if (owns_) std::free(info_);
  info_ = nullptr;
  scan0_ = bits_ = nullptr;
  colors_ = 0;
  pitch_ = 0;
  owns_ = 0;
}

uint64_t PackedDib::RowStride(int32_t width, uint32_t bpp) {
  if (width <= 0) return 0;
  // Bits are rounded up to bytes, then bytes to a multiple of four: 5 pixels at 24 bpp need 15
  // bytes and take 16, 33 pixels at 1 bpp need 5 and take 8.
  const uint64_t stride =
      ((static_cast<uint64_t>(bpp) * static_cast<uint64_t>(width) + 7) / 8 + 3) & ~uint64_t{3};
  // Zero doubles as the failure value, which Attach and CreateCopy test for before they use the
  // stride.
  return stride > kMaxBlock ? 0 : stride;
}

bool PackedDib::CheckHeader(const BitmapInfoHeader* header) {
  if (!header || header->biSize < 40) return false;
  if (header->biCompression != kBiRgb && header->biCompression != kBiBitfields) return false;
  switch (header->biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  // A damaged image must not be able to send the row walk or the palette lookups past its block.
  if (header->biWidth <= 0 || header->biHeight == 0) return false;
  if (IsPaletteDepth(header->biBitCount) && header->biClrUsed > (1u << header->biBitCount)) return false;
  // The three masks count as table entries; a count that wraps would hide them from every size check.
  if (header->biCompression == kBiBitfields && header->biClrUsed > UINT32_MAX - 3) return false;
  return true;
}

uint32_t PackedDib::GetColorCount(const BitmapInfoHeader* header) {
  switch (header->biBitCount) {
    case 1:
    case 4:
    case 8:
      // A zero count stands for the full table, 256 entries at 8 bpp.
      return header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount);
    case 16:
    case 32:
      // The mask words are as wide as table entries. A 16-bit bitfields image with no colours
      // counts 3, which puts its pixels 12 bytes after the header.
      return header->biClrUsed + (header->biCompression == kBiBitfields ? 3 : 0);
    default:
      return 0;
  }
}

int32_t PackedDib::Height() const {
  if (!info_) return 0;
  uint32_t rows = 0;
  // If the height has no positive counterpart, rows keeps its zero.
  RowCount(info_->bmiHeader.biHeight, &rows);
  return static_cast<int32_t>(rows);
}

void PackedDib::AttachUnchecked(BitmapInfo* info, uint8_t* bits) {
  // A block this object owned is released first: otherwise the attached block, which belongs to
  // someone else, would be freed in its place.
  if (owns_ && info != info_) Free();
  const BitmapInfoHeader& h = info->bmiHeader;
  colors_ = GetColorCount(&h);
  // Without a separate pixel pointer, the rows start right behind the colour table.
  bits_ = bits ? bits : reinterpret_cast<uint8_t*>(info) + h.biSize + 4ull * colors_;
  info_ = info;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(RowStride(h.biWidth, h.biBitCount));
  uint32_t rows = 0;
  RowCount(h.biHeight, &rows);
  // A positive height stores the bottom row first, so the top row is the last in memory and the
  // pitch runs backwards. With 3 rows of 8 bytes, scan0_ is bits_ + 16, pitch_ is -8 and Row(2) is
  // bits_ itself.
  if (h.biHeight > 0) {
    scan0_ = bits_ + static_cast<ptrdiff_t>(rows - 1) * stride;
    pitch_ = -stride;
  } else {
    scan0_ = bits_;
    pitch_ = stride;
  }
}

bool PackedDib::Attach(BitmapInfo* info, uint8_t* bits) {
  if (!info || !CheckHeader(&info->bmiHeader)) return false;
  uint32_t rows = 0;
  // Even for a trusted block the row count and stride must be representable, because
  // AttachUnchecked uses both without testing them.
  if (!RowCount(info->bmiHeader.biHeight, &rows) ||
      RowStride(info->bmiHeader.biWidth, info->bmiHeader.biBitCount) == 0)
    return false;
  AttachUnchecked(info, bits);
  return true;
}

bool PackedDib::Attach(BitmapInfo* info, size_t length, uint8_t* bits) {
  // The length test comes before CheckHeader, which reads the header's fields.
  if (!info || length < sizeof(BitmapInfoHeader) || !CheckHeader(&info->bmiHeader)) return false;
  const BitmapInfoHeader& h = info->bmiHeader;
  uint32_t rows = 0;
  const uint64_t stride = RowStride(h.biWidth, h.biBitCount);
  if (!RowCount(h.biHeight, &rows) || stride == 0) return false;
  const uint64_t table = uint64_t{h.biSize} + 4ull * GetColorCount(&h);
  if (table > length) return false;
  // The table was checked first, and the 64-bit product cannot wrap, as both factors are below
  // 2^31.
  if (!bits && table + stride * rows > length) return false;
  AttachUnchecked(info, bits);
  return true;
}

bool PackedDib::CreateCopy(const BitmapInfo* header) {
  if (!header || !CheckHeader(&header->bmiHeader)) return false;
  const BitmapInfoHeader& h = header->bmiHeader;
  uint32_t rows = 0;
  const uint64_t stride = RowStride(h.biWidth, h.biBitCount);
  if (!RowCount(h.biHeight, &rows) || stride == 0) return false;
  const uint64_t table = uint64_t{h.biSize} + 4ull * GetColorCount(&h);
  const uint64_t image = stride * rows;
  // Testing the table first keeps the subtraction from wrapping below zero.
  if (table > kMaxBlock || image > kMaxBlock - table) return false;
  auto* block = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(table + image)));
  if (!block) return false;
  // The caller's header must be followed by its whole colour table, because that many bytes are
  // read here. The pixels are not copied and stay zero from calloc.
  std::memcpy(block, header, static_cast<size_t>(table));
  auto* info = reinterpret_cast<BitmapInfo*>(block);
  info->bmiHeader.biSizeImage = static_cast<uint32_t>(image);
  // The old block goes only once the new one is complete. A failure above leaves the object as it
  // was, and the header passed in may even be this object's own.
  Free();
  AttachUnchecked(info, nullptr);
  // Set after Free and AttachUnchecked, since Free clears it.
  owns_ = 1;
  return true;
}

bool PackedDib::Create(int32_t width, int32_t height, uint32_t bpp) {
  // The colours follow a 40-byte header directly, the layout that CreateCopy reads through biSize.
  struct {
    BitmapInfoHeader header;
    RgbQuad colors[256];
  } temp{};
  temp.header.biSize = 40;
  temp.header.biWidth = width;
  temp.header.biHeight = height;
  temp.header.biPlanes = 1;
  temp.header.biBitCount = static_cast<uint16_t>(bpp);
  temp.header.biCompression = kBiRgb;
  temp.header.biXPelsPerMeter = 1000;
  temp.header.biYPelsPerMeter = 1000;
  // A depth of 0 also passes the palette test; it gets no ramp here and is refused by CreateCopy's
  // header check. Up to 8 bpp the count is at most 256, the size of the array.
  if (IsPaletteDepth(bpp) && bpp >= 1) {
    const uint32_t count = 1u << bpp;
    for (uint32_t i = 0; i < count; ++i) {
      // An even grey ramp; at 4 bpp entry 8 becomes 255 * 8 / 16 = 127.
      const auto grey = static_cast<uint8_t>(255 * i / count);
      temp.colors[i] = {grey, grey, grey, 0};
    }
  }
  return CreateCopy(reinterpret_cast<const BitmapInfo*>(&temp));
}

ChannelMasks* PackedDib::GetChannelMasks(ChannelMasks* out) const {
  *out = kMasks555;
  if (info_ && info_->bmiHeader.biCompression == kBiBitfields) {
    uint32_t words[3];
    // The masks are read at byte 40, directly after the basic header fields, whatever biSize says.
    std::memcpy(words, reinterpret_cast<const uint8_t*>(info_) + 40, sizeof words);
    // Collected aside and stored only if all three are usable: one bad mask puts the whole set
    // back to 5:5:5, so masks from two layouts are never mixed.
    ChannelMasks m;
    if (MaskFromBits(words[0], &m.red) && MaskFromBits(words[1], &m.green) && MaskFromBits(words[2], &m.blue))
      *out = m;
  }
  return out;
}

RgbQuad PackedDib::PaletteEntry(uint32_t index) const {
  if (index >= colors_) return RgbQuad{0, 0, 0, 0};
  return Colors()[index];
}

bool PackedDib::ConvertFrom(int32_t x, int32_t y, const PackedDib* src, const Rect* srcRect) {
  if (!info_ || !src || !src->info_) return false;
  Rect s = srcRect ? *srcRect : Rect{0, 0, src->Width(), src->Height()};
  // Taken in 64 bits, because the difference of two 32-bit edges can overflow.
  const int64_t w = int64_t{s.right} - s.left, h = int64_t{s.bottom} - s.top;
  // An empty rectangle counts as success, as does one clipped away entirely below; false is kept
  // for missing bitmaps and conversions that cannot be done.
  if (w <= 0 || h <= 0) return true;
  Rect d{x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)),
         static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, INT32_MAX))};
  const Rect dstBounds{0, 0, Width(), Height()}, srcBounds{0, 0, src->Width(), src->Height()};
  if (!ClipRectPair(&d, &s, &dstBounds, &srcBounds)) return true;
  // Looked up after clipping, so the byte-start rule of ConvertIndices applies to the clipped
  // position: x = -3 on a 1 bpp destination becomes 0 and passes.
  const int si = FormatIndex(src->Bpp()), di = FormatIndex(Bpp());
  if (si < 0 || di < 0) return false;
  const ConvertJob job{this, d.left, d.top, src, s.left, s.top, d.right - d.left, d.bottom - d.top};
  switch (kConverters[si][di]) {
    case Converter::kIndex:
      return ConvertIndices(job);
    case Converter::kColor:
      return ConvertColors(job);
    default:
      return false;
  }
}

// --- ClipRectPair -------------------------------------------------------------------------------------

namespace {

// One axis of ClipRectPair: a0/a1 the destination's start and end, b0/b1 the source's.
bool ClipAxis(int32_t& a0, int32_t& a1, int32_t& b0, int32_t& b1, int32_t boundA0, int32_t boundA1,
              const int32_t* boundB0, const int32_t* boundB1) {
  const int64_t size = std::min(int64_t{a1} - a0, int64_t{b1} - b0);
  // Each cut on one side moves the same edge of the other by the same amount. Destination -5..15
  // within 0..100 and source 10..30 within 0..25 first become 0..15 and 15..30, then 0..10 and
  // 15..25.
  int64_t na0 = a0, na1 = a0 + size, nb0 = b0, nb1 = b0 + size;
  if (na0 < boundA0) {
    nb0 += boundA0 - na0;
    na0 = boundA0;
  }
  if (na1 > boundA1) {
    nb1 -= na1 - boundA1;
    na1 = boundA1;
  }
  // Without source bounds, the source is trimmed only along with the destination.
  if (boundB0) {
    if (nb0 < *boundB0) {
      na0 += *boundB0 - nb0;
      nb0 = *boundB0;
    }
    if (nb1 > *boundB1) {
      na1 -= nb1 - *boundB1;
      nb1 = *boundB1;
    }
  }
  // Cuts from both ends can cross, so this also catches a start past the end. The caller's values
  // are untouched in that case.
  if (na0 >= na1) return false;
  a0 = static_cast<int32_t>(na0);
  a1 = static_cast<int32_t>(na1);
  b0 = static_cast<int32_t>(nb0);
  b1 = static_cast<int32_t>(nb1);
  return true;
}

}  // namespace

bool ClipRectPair(Rect* a, Rect* b, const Rect* boundsA, const Rect* boundsB) {
  if (!ClipAxis(a->top, a->bottom, b->top, b->bottom, boundsA->top, boundsA->bottom,
                boundsB ? &boundsB->top : nullptr, boundsB ? &boundsB->bottom : nullptr))
    return false;
  // The vertical edges are already trimmed if this axis fails, so the rectangles are meaningful
  // only when the result is true.
  return ClipAxis(a->left, a->right, b->left, b->right, boundsA->left, boundsA->right,
                  boundsB ? &boundsB->left : nullptr, boundsB ? &boundsB->right : nullptr);
}
