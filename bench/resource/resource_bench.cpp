// Resource benchmarks, each against a reference measured in the same run:
//   ArchiveLoadEntry of 8 MiB stored / packed   vs  pread / zlib uncompress of the same bytes
//   path lookup in a version-6 archive of 20,000 records  vs  a hash-map lookup of the same paths
//   800 x 600 JPEG, PNG and TIFF into a 32 bpp surface    vs  each library decoding into a buffer
//   (and the JPEG decoder alone, to tell its cost from the copy into the surface)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "gfx/dib_surface.h"
#include "platform/message_box.h"
#include "resource/archive.h"
#include "resource/image_decode.h"
#include "resource/script_image.h"
#include "support/archive_writer.h"
#include "support/image_writer.h"

namespace {

constexpr size_t kEntrySize = 8u << 20;
constexpr uint32_t kWidth = 800, kHeight = 600;

struct Fixture {
  testsupport::TempDir dir;
  std::string entry;  // the 8 MiB of data
  std::string packed;
  // Both archives are opened by the constructor and closed by main after the run; the struct has
  // no destructor that would do it.
  Archive* big = nullptr;
  Archive* many = nullptr;
  std::vector<std::string> paths;
  std::string jpeg, png, tiff;
  std::string rgb;  // the picture the encoders were given
  uint32_t storedOffset = 0;

  Fixture() {
    // Text-like data: compressible, as scripts and uncompressed sounds are.
    entry.resize(kEntrySize);
    uint32_t seed = 1;
    for (size_t i = 0; i < entry.size(); ++i) {
      // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The low bits of such
      // a sequence repeat quickly, so the index is taken from bit 16 up. The literal has 19
      // characters without its terminator, hence the modulus. The first new seed, 2745024, gives
      // 41, and 41 % 19 = 3 picks d.
      seed = seed * 214013 + 2531011;
      entry[i] = "abcdefghij  \n,.0123"[(seed >> 16) % 19];
    }
    // Compressed from the same bytes as packed.bin, so zlib alone and the archive both have to
    // produce equal data.
    packed = testsupport::Deflate(entry);
    testsupport::ArchiveImage image =
        testsupport::BuildArchive(6, {{"stored.bin", entry}, {"packed.bin", entry, true}});
    testsupport::WriteBytes(dir / "big.kva", image.bytes);
    // Reads the first field of the record straight from the image; memcpy copes with any
    // alignment. The field counts blocks of 2048 bytes, so a value of 3 would mean byte 6144.
    // BM_PreadStored starts to read at the resulting offset.
    std::memcpy(&storedOffset, &image.bytes[image.FieldOffset(image.recordOf["stored.bin"], 0)], 4);
    storedOffset *= 2048;
    big = ArchiveOpen((dir / "big.kva").c_str());

    std::vector<testsupport::ArchiveFile> files;
    for (int i = 0; i < 19900; ++i) {
      // The index spreads the files over 40 folders with 7 subfolders each and keeps each path
      // unique: 100 becomes folder20/sub2/file100.png.
      std::string path = "folder" + std::to_string(i % 40) + "/sub" + std::to_string(i % 7) + "/file" +
                         std::to_string(i) + ".png";
      files.push_back({path, "x"});
      paths.push_back(path);
    }
    testsupport::WriteBytes(dir / "many.kva", testsupport::BuildArchive(6, files).bytes);
    many = ArchiveOpen((dir / "many.kva").c_str());

    rgb.resize(kWidth * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        char* p = &rgb[(y * kWidth + x) * 3];
        // Two smooth ramps and an XOR pattern. The multiplication comes before the division, so
        // 400 * 255 / 800 gives 127 where 400 / 800 would already be 0.
        p[0] = static_cast<char>(x * 255 / kWidth);
        p[1] = static_cast<char>(y * 255 / kHeight);
        p[2] = static_cast<char>((x ^ y) & 0xFF);
      }
    }
    jpeg = testsupport::EncodeJpeg(kWidth, kHeight, 3, rgb, 90);
    png = testsupport::EncodePng({kWidth, kHeight, 2, 8, false, {}, {}, rgb});
    tiff = testsupport::EncodeTiff({kWidth, kHeight, 3, 8, 2, COMPRESSION_LZW, 16, false, {}, rgb});
  }
};

Fixture& Data() {
  // Built on the first call, which main makes before the run, so no benchmark pays for the setup.
  static Fixture fixture;
  return fixture;
}

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

void BM_LoadEntryStored(benchmark::State& state) {
  std::vector<char> buffer(kEntrySize);
  for (auto _ : state) {
    ArchiveLoadEntry(Data().big, "stored.bin", buffer.data(), nullptr);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kEntrySize);
}

void BM_PreadStored(benchmark::State& state) {
  std::vector<char> buffer(kEntrySize);
  int fd = open((Data().dir / "big.kva").c_str(), O_RDONLY);
  for (auto _ : state) {
    size_t done = 0;
    // pread may return less than asked, so the loop goes on from done bytes into the entry; an
    // error or end of file leaves it. The offset is given in each call, so no file position needs
    // resetting between iterations.
    while (done < kEntrySize) {
      ssize_t got = pread(fd, buffer.data() + done, kEntrySize - done, Data().storedOffset + done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * kEntrySize);
}

void BM_LoadEntryPacked(benchmark::State& state) {
  std::vector<char> buffer(kEntrySize);
  for (auto _ : state) {
    ArchiveLoadEntry(Data().big, "packed.bin", buffer.data(), nullptr);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kEntrySize);
}

void BM_ZlibUncompress(benchmark::State& state) {
  std::vector<Bytef> buffer(kEntrySize);
  const std::string& packed = Data().packed;
  for (auto _ : state) {
    // In and out parameter: capacity on entry, produced size on return. It has to be set again for
    // each call.
    uLongf length = kEntrySize;
    uncompress(buffer.data(), &length, Bytes(packed), packed.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kEntrySize);
}

void BM_ArchiveLookup(benchmark::State& state) {
  const auto& paths = Data().paths;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArchiveFileExists(Data().many, paths[i].c_str()));
    // 7919 shares no factor with the 19900 paths, so the walk visits each path once before it
    // repeats, and jumps far at each step: 0, 7919, 15838, 3857. BM_HashLookup takes the same
    // walk.
    i = (i + 7919) % paths.size();
  }
}

void BM_HashLookup(benchmark::State& state) {
  const auto& paths = Data().paths;
  // Static, because the library may call the function several times while it looks for an
  // iteration count. The table is built once, ahead of the timed loop.
  static const std::unordered_map<std::string, int> table = [&] {
    std::unordered_map<std::string, int> t;
    for (size_t k = 0; k < paths.size(); ++k) t.emplace(paths[k], static_cast<int>(k));
    return t;
  }();
  size_t i = 0;
  for (auto _ : state) {
    // The C string is turned into a std::string for each lookup, so the hash map starts from the
    // same kind of argument as the archive.
    benchmark::DoNotOptimize(table.find(paths[i].c_str()) != table.end());
    i = (i + 7919) % paths.size();
  }
}

void BM_JpegToSurface(benchmark::State& state) {
  for (auto _ : state) {
    auto surface = JpegToBitmap32(Bytes(Data().jpeg), static_cast<uint32_t>(Data().jpeg.size()));
    benchmark::DoNotOptimize(surface.get());
  }
}

// The decoder alone, without the copy into a surface.
void BM_JpegToDib(benchmark::State& state) {
  for (auto _ : state) {
    DibBlock dib = JpegToDib(Bytes(Data().jpeg), static_cast<uint32_t>(Data().jpeg.size()));
    benchmark::DoNotOptimize(dib.get());
  }
}

void BM_LibjpegDirect(benchmark::State& state) {
  std::vector<uint8_t> out(kWidth * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, Bytes(Data().jpeg), Data().jpeg.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // jpeg_read_scanlines advances output_scanline, so the row address follows it and the loop
      // needs no counter of its own.
      JSAMPROW row = out.data() + info.output_scanline * kWidth * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_PngToSurface(benchmark::State& state) {
  for (auto _ : state) {
    // Two steps, where BM_JpegToSurface makes a single call: the decoder yields a packed DIB, and
    // CreateFromDib fills the 32 bpp surface from it. The block must live until that call is done.
    DibBlock dib = PngToDib(Bytes(Data().png), static_cast<uint32_t>(Data().png.size()));
    DibSurface surface(32);
    surface.CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
    benchmark::DoNotOptimize(surface.Pixel32(0, 0));
  }
}

struct PngInput {
  const uint8_t* at;
  size_t left;
};
// Called by libpng whenever it needs input. Moving the cursor makes the next call continue where
// this one stopped.
void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  std::memcpy(out, in->at, count);
  in->at += count;
  in->left -= count;
}

void BM_LibpngDirect(benchmark::State& state) {
  std::vector<uint8_t> out(kWidth * kHeight * 3);
  std::vector<png_bytep> rows(kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) rows[y] = out.data() + y * kWidth * 3;
  for (auto _ : state) {
    // A fresh cursor for every iteration, since decoding consumes it. The read function has to be
    // set before png_read_info asks for the first bytes.
    PngInput input{Bytes(Data().png), Data().png.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &input, PngRead);
    png_read_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_TiffToSurface(benchmark::State& state) {
  for (auto _ : state) {
    DibBlock dib = TiffToDib(Bytes(Data().tiff), static_cast<uint32_t>(Data().tiff.size()));
    DibSurface surface(32);
    surface.CreateFromDib(reinterpret_cast<const BitmapInfo*>(dib.get()), DibGetBits(dib.get()));
    benchmark::DoNotOptimize(surface.Pixel32(0, 0));
  }
}

void BM_LibtiffDirect(benchmark::State& state) {
  // libtiff reading the same picture strip by strip from a memory stream of its own.
  std::vector<uint8_t> out(kWidth * kHeight * 3);
  std::string path = Data().dir / "bench.tif";
  testsupport::WriteBytes(path, Data().tiff);
  for (auto _ : state) {
    // Opens the file written above. The m in the mode turns off memory mapping, so the strips come
    // through ordinary reads.
    TIFF* tiff = TIFFOpen(path.c_str(), "rm");
    tstrip_t strips = TIFFNumberOfStrips(tiff);
    tmsize_t offset = 0;
    for (tstrip_t s = 0; s < strips; ++s) {
      tmsize_t got =
          TIFFReadEncodedStrip(tiff, s, out.data() + offset, static_cast<tmsize_t>(out.size()) - offset);
      // Strips are placed back to back. The return value is the number of bytes decoded, which can
      // be smaller for the last strip, or -1 on failure, which leaves offset alone.
      if (got > 0) offset += got;
    }
    TIFFClose(tiff);
    benchmark::DoNotOptimize(out.data());
  }
}

// The function names are the keys main looks up. Both sides of a pair need the same unit, because
// the ratio divides their times without converting.
BENCHMARK(BM_LoadEntryStored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadStored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEntryPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLookup);
BENCHMARK(BM_HashLookup);
BENCHMARK(BM_JpegToSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegToDib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngToSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffToSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDirect)->Unit(benchmark::kMillisecond);

// Collects each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Data();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* pairs[][3] = {
      {"BM_LoadEntryStored", "BM_PreadStored", "ArchiveLoadEntry stored / pread"},
      {"BM_LoadEntryPacked", "BM_ZlibUncompress", "ArchiveLoadEntry packed / zlib uncompress"},
      {"BM_ArchiveLookup", "BM_HashLookup", "version-6 lookup (20,000 records) / hash map"},
      {"BM_JpegToSurface", "BM_LibjpegDirect", "JPEG to 32 bpp surface / libjpeg alone"},
      {"BM_JpegToDib", "BM_LibjpegDirect", "JPEG to packed DIB / libjpeg alone"},
      {"BM_PngToSurface", "BM_LibpngDirect", "PNG to 32 bpp surface / libpng alone"},
      {"BM_TiffToSurface", "BM_LibtiffDirect", "TIFF to 32 bpp surface / libtiff alone"},
  };
  std::printf("\nTime ratios (ours / reference; 1.00 = as fast as the reference):\n");
  for (auto& pair : pairs) {
    auto ours = reporter.times.find(pair[0]), reference = reporter.times.find(pair[1]);
    // A pair with a side that was filtered out is skipped. For the others times are divided, so
    // above 1 means slower: 6 ms against 4 ms prints 1.50.
    if (ours == reporter.times.end() || reference == reporter.times.end()) continue;
    std::printf("  %-48s %6.2f\n", pair[2], ours->second / reference->second);
  }
  ArchiveClose(Data().big);
  ArchiveClose(Data().many);
  return 0;
}
