// Throughput of the 16-bit pixel operations on a 640x480 image: every operation in its integer and its
// SIMD form, with memcpy and pixman's source copy of the same 15-bit pixels as references. After the
// usual report a table gives Mpixel/s per operation for both forms and the SIMD/integer ratio.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "blit16/operations.h"
#include "blit16/tables.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Bytes from one row to the next: 640 pixels of 2 bytes give 1280, with no padding, so the whole
// image is one block of 614400 bytes that memcpy can take in one call.
constexpr int kPitch = kWidth * 2;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

struct Images {
  std::vector<uint16_t> source, destination, rule;
  Images() : source(kPixels), destination(kPixels), rule(kPixels) {
    // One generator with a fixed seed fills the three images in turn, so they differ from each
    // other yet start with the same pixels in each process.
    std::mt19937 rng(640480);
    for (auto* image : {&source, &destination, &rule})
      for (uint16_t& p : *image) p = static_cast<uint16_t>(rng());
  }
};

// Built on the first call and shared by the benchmarks of this program. The destination is not
// refilled between them, so an operation that reads it starts from what the one before left there.
Images& SharedImages() {
  static Images images;
  return images;
}

struct Row {
  const char* name;
  int slot;
  uint8_t level;
  uint32_t flags;
};

// Names must be unique, because they become the keys of the result map. The plain copy has to stay
// first: main takes kRows[0] as the copy it compares with memcpy and pixman.
const Row kRows[] = {
    {"copy", 0, 0, 0},
    {"copy keyed 0x50000", 0, 0, 0x50000},
    {"bright 20", 1, 20, 0},
    {"bright 48", 1, 48, 0},
    {"blend", 2, 20, 0},
    {"blend keyed 0x50000", 2, 20, 0x50000},
    {"add", 3, 20, 0},
    {"sub", 4, 20, 0},
    {"rule", 5, 40, 0},
    {"rulecut", 6, 20, 0},
    {"bright_addmark", 7, 20, 0},
    {"bright_submark", 8, 20, 0},
    {"copy_blendmark", 9, 20, 0},
    {"xor", 10, 0, 0},
    {"blend_dstmark", 11, 20, 0},
    {"blend_dstkey", 12, 20, 0},
    {"and", 13, 0, 0},
};
// The position matters: RunOperation multiplies it by 4 to pick the table, 0 for integer and 4 for
// simd.
constexpr const char* kForms[] = {"integer", "simd"};

void RunOperation(benchmark::State& state, const Row& row, int form) {
  Images& images = SharedImages();
  blit16::BltParam p;
  p.flags = row.flags;
  p.level = row.level;
  // Both keys are copied from pixels of the images, so at least one pixel equals the key when the
  // loop starts. Arbitrary constants might match nothing.
  p.sourceKey = images.source[7];
  p.destKey = images.destination[9];
  p.andMask = 0xF3CF;
  for (uint16_t& lane : p.ruleXor) lane = 0x0005;
  const blit16::BltFunc f = blit16::g_opTables[form * 4][row.slot];  // msrc
  for (auto _ : state) {
    f(images.destination.data(), images.source.data(), images.rule.data(), kWidth, &p, kPitch, kPitch, kPitch,
      kHeight);
    benchmark::ClobberMemory();
  }
  // Counting pixels as items makes the library derive items_per_second, the counter RateReporter
  // looks for.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void RunMemcpy(benchmark::State& state) {
  Images& images = SharedImages();
  for (auto _ : state) {
    std::memcpy(images.destination.data(), images.source.data(), kPixels * 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void RunPixmanCopy(benchmark::State& state) {
  Images& images = SharedImages();
  // pixman wants the row stride in bytes and divisible by four, which 1280 is, and takes the bits
  // as uint32_t whatever the format. It doesn't take ownership of them, so the unref calls below
  // free the image objects and leave the shared vectors alone.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x1r5g5b5, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(images.source.data()), kPitch);
  pixman_image_t* dst = pixman_image_create_bits(
      PIXMAN_x1r5g5b5, kWidth, kHeight, reinterpret_cast<uint32_t*>(images.destination.data()), kPitch);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// Keeps the pixel rate of every run by name while the console report goes on as usual.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("items_per_second");
      // Pixels per second become Mpixel/s: 307200 pixels in 100 us are 3.072e9 per second, stored
      // as 3072. A later run of the same name replaces the earlier value.
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value / 1e6;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives 0 for a name that didn't run, for instance because of a benchmark filter. It uses find
  // because operator[] would insert and can't be called on a const map.
  double Rate(const std::string& name) const {
    auto it = rates_.find(name);
    return it == rates_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> rates_;
};

std::string Name(const Row& row, int form) {
  return std::string(row.name) + "/" + kForms[form];
}

}  // namespace

int main(int argc, char** argv) {
  blit16::BuildBlendTables();
  for (const Row& row : kRows)
    for (int form = 0; form < 2; ++form)
      benchmark::RegisterBenchmark(Name(row, form).c_str(), RunOperation, row, form);
  benchmark::RegisterBenchmark("reference/memcpy", RunMemcpy);
  benchmark::RegisterBenchmark("reference/pixman copy x1r5g5b5", RunPixmanCopy);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n16-bit operations at %dx%d, msrc, Mpixel/s\n", kWidth, kHeight);
  std::printf("%-22s %10s %10s %12s\n", "operation", "integer", "simd", "simd/integer");
  for (const Row& row : kRows) {
    const double integer = reporter.Rate(Name(row, 0)), simd = reporter.Rate(Name(row, 1));
    std::printf("%-22s %10.1f %10.1f %12.2f\n", row.name, integer, simd, integer > 0 ? simd / integer : 0.0);
  }
  const double memcpyRate = reporter.Rate("reference/memcpy");
  const double pixmanRate = reporter.Rate("reference/pixman copy x1r5g5b5");
  const double copyRate = reporter.Rate(Name(kRows[0], 1));
  std::printf("%-22s %10.1f   (simd copy / memcpy %.2f)\n", "memcpy", memcpyRate,
              memcpyRate > 0 ? copyRate / memcpyRate : 0.0);
  std::printf("%-22s %10.1f   (simd copy / pixman %.2f)\n", "pixman copy", pixmanRate,
              pixmanRate > 0 ? copyRate / pixmanRate : 0.0);
  return 0;
}
