/*
 * Builds small PNG, JPEG, TIFF and BMP files in memory from raw pixel rows and returns each as a
 * string of bytes. PNG, JPEG and TIFF go through libpng, libjpeg and libtiff; BMP is assembled by
 * hand with the little-endian helpers. Those three size their pixel rows to what the dimensions
 * require, filling with zeros or cutting, so short input still gives a full image. BMP rows are
 * appended exactly as passed.
 */
#include "support/image_writer.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/archive_writer.h"

namespace testsupport {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// Needed because libpng, given a null flush callback, uses its default one, which treats the I/O
// pointer as a FILE*; here it points to a std::string.
void NoFlush(png_structp) {}

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so 0x12345678 is stored as the bytes 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::string EncodePng(const PngSpec& spec) {
  // Everything with a destructor is made before setjmp, so the throw after a jump frees it.
  std::string out;
  std::vector<png_color> palette;
  // Testing i + 2 instead of subtracting from size() avoids unsigned wraparound on an empty
  // palette; an incomplete last triple is dropped.
  for (size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
    palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
  }
  std::vector<png_bytep> rows(spec.height);
  std::string pixels = spec.rows;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error callbacks set, libpng reports an error by jumping back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write failed");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!spec.trns.empty()) {
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    } else {
      // Samples are big-endian: bytes 01 02 give 258. Grey and red share the first sample, since
      // libpng reads the field that fits the colour type. At least two bytes are required.
      png_color_16 key{};
      key.gray = key.red = static_cast<png_uint_16>(spec.trns[0] << 8 | spec.trns[1]);
      if (spec.trns.size() >= 6) {
        key.green = static_cast<png_uint_16>(spec.trns[2] << 8 | spec.trns[3]);
        key.blue = static_cast<png_uint_16>(spec.trns[4] << 8 | spec.trns[5]);
      }
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  // Writes the header chunks, so palette and transparency must already be set.
  png_write_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * spec.height, '\0');
  // Row pointers are taken after the resize, which may move the buffer. png_write_image makes all
  // the Adam7 passes itself when interlacing is on.
  for (uint32_t y = 0; y < spec.height; ++y) rows[y] = reinterpret_cast<png_bytep>(&pixels[y * rowBytes]);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodeJpeg(uint32_t width, uint32_t height, int components, const std::string& samples,
                       int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The standard handler ends the process on a fatal error, so no failure returns to the caller.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  // Must be set before jpeg_set_defaults, which derives the file's colour space from it.
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  if (components == 4) jpeg_set_colorspace(&info, JCS_CMYK);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::string copy = samples;
  copy.resize(static_cast<size_t>(width) * height * components, '\0');
  while (info.next_scanline < height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&copy[info.next_scanline * width * components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Buffer and size are final only after jpeg_finish_compress. The buffer was allocated by the
  // library with malloc and belongs to the caller, hence the free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string EncodeTiff(const TiffSpec& spec) {
  TempDir dir;
  std::string path = dir / "image.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
  if (spec.samples == 4 && spec.photometric == PHOTOMETRIC_RGB) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Bits per sample is set earlier because libtiff uses it to know how many entries to read from
  // each of the three arrays.
  if (!spec.colormap.empty()) {
    size_t n = spec.colormap.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, spec.colormap.data(), spec.colormap.data() + n,
                 spec.colormap.data() + 2 * n);
  }
  // Rounds up to whole bytes: 5 pixels of one 4-bit sample are 20 bits, so 3 bytes.
  size_t rowBytes = (static_cast<size_t>(spec.width) * spec.samples * spec.bits + 7) / 8;
  std::string pixels = spec.rows;
  pixels.resize(rowBytes * spec.height, '\0');
  // The tiled form writes a single zero-filled 16 by 16 tile at the origin; spec.rows is not used.
  if (spec.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    std::string tile(TIFFTileSize(tiff), '\0');
    TIFFWriteTile(tiff, tile.data(), 0, 0, 0, 0);
  } else {
    if (spec.rowsPerStrip) TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    for (uint32_t y = 0; y < spec.height; ++y) TIFFWriteScanline(tiff, &pixels[y * rowBytes], y, 0);
  }
  // Closing writes out the pending data and the directory, so it has to precede ReadBytes.
  TIFFClose(tiff);
  return ReadBytes(path);
}

std::string EncodeBmp(int32_t width, int32_t height, uint16_t bpp, const std::vector<uint32_t>& table,
                      const std::string& rows) {
  // Pixel data starts after both headers and the table: two entries give 14 + 40 + 8 = 62.
  uint32_t offBits = 14 + 40 + 4 * static_cast<uint32_t>(table.size());
  std::string out = "BM";
  Put32(out, offBits + static_cast<uint32_t>(rows.size()));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  // The cast keeps the bits of a negative height, which marks a top-down BMP.
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bpp);
  for (int i = 0; i < 4; ++i) Put32(out, 0);  // compression, image size, resolution
  Put32(out, bpp <= 8 ? static_cast<uint32_t>(table.size()) : 0);
  Put32(out, 0);
  for (uint32_t entry : table) Put32(out, entry);
  return out + rows;
}

}  // namespace testsupport
