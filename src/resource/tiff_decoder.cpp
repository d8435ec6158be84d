// TIFF through libtiff, read from memory strip by strip. Palette, RGB and RGBA pictures of 8 bits a
// sample keep the byte layout they have always had; other contiguous layouts are converted (grey
// and bilevel through a grey table, 2-bit pictures widened to 8 bits, 16-bit samples cut to 8,
// CMYK to RGB) so that every row fits the block it is written into.
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "resource/image_decode.h"

namespace {

// A cursor over the caller's bytes, which it borrows and does not free. The cursor may stand past
// `size` after a seek; ReadProc then finds nothing left.
struct MemoryReader {
  const uint8_t* data;
  uint64_t size;
  uint64_t cursor;
};

// Delivers the full count or reports failure. A cursor at or past the end gives `left` = 0, where
// a plain unsigned subtraction would wrap to a huge number and let the copy run out of the data.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  auto* reader = static_cast<MemoryReader*>(handle);
  uint64_t left = reader->cursor < reader->size ? reader->size - reader->cursor : 0;
  uint64_t wanted = count < 0 ? 0 : static_cast<uint64_t>(count);
  if (left < wanted) {
    // A short read is a failed read: what is left is handed over, but the library is told 0.
    if (left) std::memcpy(buffer, reader->data + reader->cursor, static_cast<size_t>(left));
    // With the cursor parked at the end, a further read also fails until libtiff seeks back.
    reader->cursor = reader->size;
    return 0;
  }
  std::memcpy(buffer, reader->data + reader->cursor, static_cast<size_t>(wanted));
  reader->cursor += wanted;
  return count;
}

// The picture is opened for reading, so a write reports that no bytes were taken.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
  return 0;
}

// Offsets are unsigned, so a negative distance arrives as its 64-bit wraparound and the addition
// still lands right: cursor 100 plus the wrapped form of -20 gives 80. The result is not clamped
// to the data; ReadProc deals with a position beyond it.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(handle);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader->cursor : reader->size;
  reader->cursor = base + offset;
  return reader->cursor;
}

// Nothing to release here: the reader is a local of TiffToDib and the bytes belong to its caller.
int CloseProc(thandle_t) {
  return 0;
}
toff_t SizeProc(thandle_t handle) {
  return static_cast<MemoryReader*>(handle)->size;
}
// Returning 0 says that mapping is not available, which sends libtiff through ReadProc and leaves
// UnmapProc with nothing to undo.
int MapProc(thandle_t, void**, toff_t*) {
  return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// Selects the loop in ConvertRow that turns a decoded row into a row of the block. MakePlan pairs
// each value with a block depth, and the two must agree, because the loop writes as many bytes per
// pixel as that depth implies.
enum class Layout { kCopy, kWidenTo8, kGrey16, kRgb, kRgba, kGreyAlpha, kCmyk, kPalette16 };

// MakePlan fills this once per picture; FillTable and ConvertRow then follow it. `tableEntries`
// can be smaller than the table the block has room for: a 2-bit picture fills 4 entries in an
// 8-bit block that has 256.
struct Plan {
  Layout layout = Layout::kCopy;
  uint16_t depth = 0;         // of the block
  uint32_t tableEntries = 0;  // filled from the colour map or a grey ramp
  bool greyTable = false;
  bool minIsWhite = false;
};

// How a picture of this layout is laid out in a block; false for one that cannot be.
bool MakePlan(uint16_t photometric, uint16_t samples, uint16_t bits, Plan& plan) {
  // Both grey kinds share one layout. Which end is white matters later, in FillTable for
  // single-sample pictures and in ConvertRow for grey with a second sample.
  bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  plan.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  if ((photometric == PHOTOMETRIC_PALETTE || grey) && samples == 1) {
    plan.greyTable = grey;
    // A 16-bit index can address 65536 colours, more than the 256 of a DIB table, so the colours
    // are looked up per pixel and written out as 24-bit.
    if (bits == 16 && !grey) {
      plan.layout = Layout::kPalette16;
      plan.depth = 24;
      return true;
    }
    // 1, 4 and 8 bits give 2, 16 and 256 entries. 16-bit grey is cut to its high byte and so needs
    // 256.
    plan.tableEntries = bits == 16 ? 256 : 1u << bits;
    // A DIB has no common 2-bit format, hence the widening to one byte per pixel. 1, 4 and 8 bits
    // pack pixels the same way in TIFF and DIB rows and can be copied.
    plan.layout = bits == 2 ? Layout::kWidenTo8 : bits == 16 ? Layout::kGrey16 : Layout::kCopy;
    plan.depth = bits == 2 || bits == 16 ? 8 : bits;
    return true;
  }
  // From here on a pixel has several samples, and Sample8 can read those at 8 or 16 bits only.
  if (bits != 8 && bits != 16) return false;
  if (grey && samples == 2) {
    plan.layout = Layout::kGreyAlpha;
    plan.depth = 32;
    return true;
  }
  if (photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4)) {
    plan.layout = samples == 3 ? Layout::kRgb : Layout::kRgba;
    plan.depth = samples == 3 ? 24 : 32;
    return true;
  }
  if (photometric == PHOTOMETRIC_SEPARATED && samples == 4) {
    plan.layout = Layout::kCmyk;
    plan.depth = 24;
    return true;
  }
  return false;
}

// Sample `index` of a row of `bits`-bit samples, as 8 bits (16-bit samples keep their high byte).
inline uint32_t Sample8(const uint8_t* row, uint32_t index, uint16_t bits) {
  // libtiff hands out 16-bit samples in the machine's own byte order, so the shift yields the high
  // byte whatever order the file used: 0xABCD becomes 0xAB. The memcpy avoids assuming that the
  // row is aligned for 16-bit reads.
  if (bits == 8) return row[index];
  uint16_t wide;
  std::memcpy(&wide, row + 2 * index, 2);
  return wide >> 8;
}

// Writes one row of `width` pixels. `in` must hold the `needed` bytes TiffToDib checks for, and
// `map` is read for kPalette16 alone, so it may hold nulls for the other layouts.
void ConvertRow(const Plan& plan, const uint8_t* in, uint8_t* out, uint32_t width, uint16_t bits,
                const uint16_t* const map[3]) {
  switch (plan.layout) {
    case Layout::kCopy:
      // Rounds up to whole bytes, so a last, partly used byte is copied too: 10 pixels of 1 bit
      // take 2 bytes.
      std::memcpy(out, in, (static_cast<size_t>(width) * bits + 7) / 8);
      break;
    case Layout::kWidenTo8:
      // The leftmost pixel sits in the top two bits, so the shifts run 6, 4, 2, 0: the byte 0x1B
      // becomes 0, 1, 2, 3.
      for (uint32_t x = 0; x < width; ++x) out[x] = in[x / 4] >> (6 - 2 * (x % 4)) & 3;
      break;
    case Layout::kGrey16:
      // White-is-zero pictures need no inversion here, since FillTable has already reversed the
      // grey ramp.
      for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(Sample8(in, x, 16));
      break;
    case Layout::kPalette16:
      for (uint32_t x = 0; x < width; ++x, out += 3) {
        uint16_t index;
        std::memcpy(&index, in + 2 * x, 2);
        // The block wants blue, green, red, while the maps come as red, green, blue; `2 - c`
        // reverses them.
        for (int c = 0; c < 3; ++c) out[2 - c] = static_cast<uint8_t>(map[c][index] >> 8);
      }
      break;
    case Layout::kRgb:
    case Layout::kRgba: {
      uint32_t samples = plan.layout == Layout::kRgb ? 3 : 4;
      for (uint32_t x = 0; x < width; ++x, out += samples) {
        uint32_t base = x * samples;
        // TIFF stores red first and the block blue first, so samples 0 and 2 change places. A
        // fourth sample keeps its place.
        out[0] = static_cast<uint8_t>(Sample8(in, base + 2, bits));
        out[1] = static_cast<uint8_t>(Sample8(in, base + 1, bits));
        out[2] = static_cast<uint8_t>(Sample8(in, base, bits));
        if (samples == 4) out[3] = static_cast<uint8_t>(Sample8(in, base + 3, bits));
      }
      break;
    }
    case Layout::kGreyAlpha:
      for (uint32_t x = 0; x < width; ++x, out += 4) {
        uint32_t v = Sample8(in, 2 * x, bits);
        // This layout has no colour table to carry the reversal, so the grey value itself is
        // inverted. The second sample is left as it is.
        if (plan.minIsWhite) v = 255 - v;
        out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
        out[3] = static_cast<uint8_t>(Sample8(in, 2 * x + 1, bits));
      }
      break;
    case Layout::kCmyk:
      for (uint32_t x = 0; x < width; ++x, out += 3) {
        // Ink amounts become light: each colour is (255 - ink) * (255 - black) / 255. With no cyan
        // and black at 128, red is 255 * 127 / 255 = 127. Yellow gives blue, magenta green and
        // cyan red, which is why the samples are read in reverse.
        uint32_t k = 255 - Sample8(in, 4 * x + 3, bits);
        out[0] = static_cast<uint8_t>((255 - Sample8(in, 4 * x + 2, bits)) * k / 255);
        out[1] = static_cast<uint8_t>((255 - Sample8(in, 4 * x + 1, bits)) * k / 255);
        out[2] = static_cast<uint8_t>((255 - Sample8(in, 4 * x, bits)) * k / 255);
      }
      break;
  }
}

// Fills the table that follows the block's header, four bytes an entry in the order blue, green,
// red; the fourth byte is not touched. The grey path does not read `map`, which holds nulls for
// such pictures.
void FillTable(uint8_t* table, const Plan& plan, uint16_t bits, const uint16_t* const map[3]) {
  if (plan.greyTable) {
    for (uint32_t i = 0; i < plan.tableEntries; ++i) {
      // Spreads the entries evenly from 0 to 255: four entries give 0, 85, 170, 255. The divisor
      // cannot be zero, because the smallest grey table has two entries.
      uint32_t grey = i * 255 / (plan.tableEntries - 1);
      if (plan.minIsWhite) grey = 255 - grey;
      table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(grey);
    }
    return;
  }
  // Old writers stored 8-bit colour maps; any value of 256 or more marks a 16-bit one.
  uint32_t mapEntries = 1u << bits;
  bool wide = false;
  for (int c = 0; c < 3 && !wide; ++c) {
    for (uint32_t i = 0; i < mapEntries && !wide; ++i) wide = map[c][i] >= 256;
  }
  uint32_t entries = std::min(mapEntries, plan.tableEntries);
  for (uint32_t i = 0; i < entries; ++i) {
    for (int c = 0; c < 3; ++c) {
      // 65535 scales to 255 and 32768 to 127. The largest product, 65535 * 255, fits in 32 bits.
      uint32_t v = wide ? map[c][i] * 255u / 65535u : map[c][i];
      table[4 * i + 2 - c] = static_cast<uint8_t>(v);
    }
  }
}

}  // namespace

// Decodes the first picture into a bottom-up DIB that the caller owns. Data that libtiff rejects,
// a layout MakePlan refuses or a failed strip gives null; the block and the TIFF handle are freed
// on the way out.
DibBlock TiffToDib(const uint8_t* data, uint32_t size) {
  if (!data) return nullptr;
  // Declared before `tiff` so that it is destroyed after it: TIFFClose still calls back with this
  // handle.
  MemoryReader reader{data, size, 0};
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("", "ru", &reader, ReadProc, WriteProc, SeekProc,
                                                        CloseProc, SizeProc, MapProc, UnmapProc));
  if (!tiff) return nullptr;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  // TIFFGetField leaves its output alone when a tag is absent, so these starting values stand in
  // for missing tags.
  uint16_t bits = 1, photometric = PHOTOMETRIC_MINISWHITE, samples = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  // A missing, zero or oversized value means one strip for the whole picture. With the value at
  // most `height`, `row` cannot wrap around in the strip loop.
  if (!TIFFGetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0 ||
      rowsPerStrip > height) {
    rowsPerStrip = height;
  }
  // Must come before the scanline and strip sizes are asked for, because the colour mode changes
  // them. YCbCr under another compression keeps its photometric value, which MakePlan refuses.
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    // Let the JPEG codec hand out RGB rows.
    TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  Plan plan;
  // The loop below reads strips of interleaved samples, so tiles and separate planes are turned
  // away here. Zero sizes go too; a height of 0 would also leave `rowsPerStrip` at 0.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || TIFFIsTiled(tiff.get()) ||
      planar != PLANARCONFIG_CONTIG || samples > 4 || !MakePlan(photometric, samples, bits, plan)) {
    return nullptr;
  }
  uint64_t scanline = static_cast<uint64_t>(TIFFScanlineSize64(tiff.get()));
  // The bytes ConvertRow reads from a row. A shorter scanline would let it run into the next row
  // or past the strip.
  uint64_t needed = (static_cast<uint64_t>(width) * samples * bits + 7) / 8;
  if (scanline == 0 || scanline < needed) return nullptr;

  // The maps belong to libtiff and stay valid while `tiff` is open; they must not be freed here.
  const uint16_t* map[3] = {nullptr, nullptr, nullptr};
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
      return nullptr;
    map[0] = red, map[1] = green, map[2] = blue;
  }
  DibBlock block = DibCreate(width, height, plan.depth);
  if (!block) return nullptr;
  // The colour table, or the pixels when there is none, follows the 40-byte header.
  uint8_t* table = block.get() + 40;
  if (plan.greyTable || (plan.tableEntries && map[0])) FillTable(table, plan, bits, map);
  // Counted from the depth, not from `plan.tableEntries`: a 2-bit picture fills 4 entries, yet its
  // pixels start after the full 256 of an 8-bit block, at 40 + 1024.
  uint32_t tableEntries = plan.depth <= 8 ? 1u << plan.depth : 0;
  uint8_t* pixels = table + 4 * tableEntries;
  uint64_t stride = DibStride(width, plan.depth);

  tmsize_t stripSize = TIFFStripSize(tiff.get());
  // The loop places row r at r * scanline, so the buffer has to hold `rowsPerStrip` full rows.
  if (stripSize <= 0 || static_cast<uint64_t>(stripSize) < scanline * rowsPerStrip) return nullptr;
  std::vector<uint8_t> strip;
  try {
    strip.resize(static_cast<size_t>(stripSize));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (uint32_t row = 0; row < height; row += rowsPerStrip) {
    // The last strip may be shorter: 100 rows in strips of 32 are read as 32, 32, 32 and 4.
    uint32_t rows = std::min(rowsPerStrip, height - row);
    tmsize_t wanted = static_cast<tmsize_t>(rows * scanline);
    tmsize_t got =
        TIFFReadEncodedStrip(tiff.get(), TIFFComputeStrip(tiff.get(), row, 0), strip.data(), wanted);
    if (got < 0) return nullptr;
    // A strip shorter than its rows leaves the rest zero, not the previous strip's bytes.
    std::memset(strip.data() + got, 0, static_cast<size_t>(wanted - got));
    for (uint32_t r = 0; r < rows; ++r) {
      // TIFF rows run from the top and DIB rows from the bottom: with 100 rows, row 0 is written
      // at 99 * stride.
      uint8_t* out = pixels + (height - 1 - (row + r)) * stride;
      ConvertRow(plan, strip.data() + r * scanline, out, width, bits, map);
    }
  }
  return block;
}
