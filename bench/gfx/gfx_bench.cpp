// The hot pixel operations against pixman's nearest operator and against memcpy of the same bytes,
// all measured in this run. Prints Google Benchmark's table, then Mpixel/s and the ratios.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1024, 768}};
constexpr int kGlyph = 24;

void Randomise(DibSurface& s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < s.Height(); ++y) {
    // A surface is either 8 bpp or treated as 32 bpp. Going through the pixel accessors keeps the
    // fill independent of row order and padding in memory.
    if (s.Bpp() == 8) {
      for (int x = 0; x < s.Width(); ++x) *s.Pixel8(x, y) = static_cast<uint8_t>(rng());
    } else {
      for (int x = 0; x < s.Width(); ++x) *s.Pixel32(x, y) = rng();
    }
  }
}

std::unique_ptr<DibSurface> Make(uint32_t bpp, int w, int h, uint32_t seed) {
  auto s = std::make_unique<DibSurface>(bpp);
  s->Create(w, h);
  Randomise(*s, seed);
  return s;
}

// A glyph-like coverage mask: a ring with anti-aliased edges, empty outside, full inside the stroke.
uint8_t GlyphCoverage(int x, int y) {
  // 11.5 is the middle of the pixel indices 0 to 23, so the ring is symmetric in the 24-pixel
  // square.
  const double dx = x - 11.5, dy = y - 11.5, r = std::sqrt(dx * dx + dy * dy);
  // Distance to the nearer rim, positive between radii 5 and 10 and negative elsewhere. Adding 0.5
  // and clamping gives a ramp one pixel wide: at (15, 15), r is 4.95, inside is -0.05 and the
  // coverage is 0.45 * 255, cut to 114.
  const double inside = std::min(r - 5.0, 10.0 - r);
  return static_cast<uint8_t>(std::clamp(inside + 0.5, 0.0, 1.0) * 255.0);
}

// --- Our operations --------------------------------------------------------------------------------

enum class Op { kCopy, kAlpha255, kAlpha128, kAdd, kMultiply, kRule, kGlyph };

const char* Name(Op op) {
  switch (op) {
    case Op::kCopy:
      return "copy";
    case Op::kAlpha255:
      return "alpha blend 255";
    case Op::kAlpha128:
      return "alpha blend 128";
    case Op::kAdd:
      return "add";
    case Op::kMultiply:
      return "multiply";
    case Op::kRule:
      return "rule transition";
    default:
      return "glyph (slot 14)";
  }
}

void Ours(benchmark::State& state, Op op, Size size) {
  auto dst = Make(32, size.w, size.h, 1), src = Make(32, size.w, size.h, 2),
       rule = Make(8, size.w, size.h, 3);
  auto glyph = Make(8, kGlyph, kGlyph, 4);
  // Overwrites the random bytes Make put there, so the mask has the same empty and full pixels as
  // the glyph in Pixman.
  for (int y = 0; y < kGlyph; ++y)
    for (int x = 0; x < kGlyph; ++x) *glyph->Pixel8(x, y) = GlyphCoverage(x, y);
  BlitParams p;
  switch (op) {
    case Op::kCopy:
      break;
    case Op::kAlpha255:
      p.flags = kBlitPixelAlpha;
      break;
    case Op::kAlpha128:
      p.flags = kBlitPixelAlpha | kBlitAlphaValid;
      p.alpha = 128;
      break;
    case Op::kAdd:
      p.flags = 1;
      break;
    case Op::kMultiply:
      p.flags = 3;
      break;
    case Op::kRule:
      p.flags = kBlitRule;
      p.color = 128;
      p.softness = 64;
      p.mask = rule.get();
      break;
    case Op::kGlyph:
      p.flags = 0x8E0;
      // The same colour as in Pixman, where each byte is doubled to 16 bits: 0x33 becomes 0x3333.
      p.color = 0xFF336699;
      break;
  }
  // Glyphs are laid only as whole tiles, so the uncovered margin must not count. At 800 x 600
  // there are 33 x 25 tiles of 576 pixels, 475200 in place of 480000.
  const int64_t pixels = op == Op::kGlyph ? int64_t{size.w / kGlyph} * (size.h / kGlyph) * kGlyph * kGlyph
                                          : int64_t{size.w} * size.h;
  for (auto _ : state) {
    if (op == Op::kGlyph) {
      for (int y = 0; y + kGlyph <= size.h; y += kGlyph)
        for (int x = 0; x + kGlyph <= size.w; x += kGlyph) dst->BltAt(x, y, glyph.get(), nullptr, &p);
    } else {
      // The copy gets a null parameter pointer instead of an untouched BlitParams. The destination
      // isn't restored between iterations, so a blend works on the result of the previous pass.
      dst->Blt(nullptr, src.get(), nullptr, op == Op::kCopy ? nullptr : &p);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// --- pixman --------------------------------------------------------------------------------------

struct PixmanImage {
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  PixmanImage(pixman_format_code_t format, int w, int h, int bpp, uint32_t seed) {
    // Rounds the row up to whole 32-bit words, as pixman requires: 25 bytes would become 28, while
    // 24 stay 24. The glyph's rows are therefore packed and can be addressed as y * kGlyph + x in
    // Pixman.
    const int stride = ((w * bpp / 8) + 3) & ~3;
    bits.resize(static_cast<size_t>(stride / 4) * h);
    std::mt19937 rng(seed);
    for (auto& v : bits) v = rng();
    image = pixman_image_create_bits(format, w, h, bits.data(), stride);
  }
  // pixman only borrows the memory. The destructor body runs before the members are destroyed, so
  // the image goes before its bits.
  ~PixmanImage() { pixman_image_unref(image); }
};

void Pixman(benchmark::State& state, Op op, Size size) {
  PixmanImage dst(PIXMAN_a8r8g8b8, size.w, size.h, 32, 1), src(PIXMAN_a8r8g8b8, size.w, size.h, 32, 2);
  PixmanImage rule(PIXMAN_a8, size.w, size.h, 8, 3), glyph(PIXMAN_a8, kGlyph, kGlyph, 8, 4);
  auto* glyphBytes = reinterpret_cast<uint8_t*>(glyph.bits.data());
  for (int y = 0; y < kGlyph; ++y)
    for (int x = 0; x < kGlyph; ++x) glyphBytes[y * kGlyph + x] = GlyphCoverage(x, y);
  // Channels are 16-bit: 0x8080 is 128 widened, matching p.alpha in Ours. The second colour is
  // opaque, so its premultiplied and plain values are the same.
  const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080}, colour{0x3333, 0x6666, 0x9999, 0xFFFF};
  pixman_image_t* halfMask = pixman_image_create_solid_fill(&half);
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  const int64_t pixels = op == Op::kGlyph ? int64_t{size.w / kGlyph} * (size.h / kGlyph) * kGlyph * kGlyph
                                          : int64_t{size.w} * size.h;
  for (auto _ : state) {
    const auto composite = [&](pixman_op_t o, pixman_image_t* s, pixman_image_t* m) {
      pixman_image_composite32(o, s, m, dst.image, 0, 0, 0, 0, 0, 0, size.w, size.h);
    };
    switch (op) {
      case Op::kCopy:
        composite(PIXMAN_OP_SRC, src.image, nullptr);
        break;
      case Op::kAlpha255:
        composite(PIXMAN_OP_OVER, src.image, nullptr);
        break;
      case Op::kAlpha128:
        // The half mask scales the source's colour and alpha by 128/255 before OVER blends them.
        // Without a mask, as in kAlpha255, the source's own alpha decides.
        composite(PIXMAN_OP_OVER, src.image, halfMask);
        break;
      case Op::kAdd:
        composite(PIXMAN_OP_ADD, src.image, nullptr);
        break;
      case Op::kMultiply:
        composite(PIXMAN_OP_MULTIPLY, src.image, nullptr);
        break;
      case Op::kRule:
        // The 8-bit image acts as a mask that weights the source pixel by pixel, with no
        // counterpart to the color and softness that Ours passes.
        composite(PIXMAN_OP_OVER, src.image, rule.image);
        break;
      case Op::kGlyph:
        for (int y = 0; y + kGlyph <= size.h; y += kGlyph)
          for (int x = 0; x + kGlyph <= size.w; x += kGlyph)
            pixman_image_composite32(PIXMAN_OP_OVER, solid, glyph.image, dst.image, 0, 0, 0, 0, x, y, kGlyph,
                                     kGlyph);
        break;
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(halfMask);
  pixman_image_unref(solid);
  state.SetItemsProcessed(state.iterations() * pixels);
}

void Memcpy(benchmark::State& state, Size size) {
  // Filling both vectors touches their memory before the loop, so first-use page faults aren't
  // timed.
  std::vector<uint32_t> a(static_cast<size_t>(size.w) * size.h, 1), b(a.size(), 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}

// --- The ratio table ----------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;  // name -> Mpixel/s

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.benchmark_name();
      // Removes the suffix MinTime adds, so that the name equals what Key built.
      name = name.substr(0, name.find("/min_time"));
      rates[name] = it->second.value / 1e6;
    }
  }
};

std::string Key(const char* who, const char* op, Size s) {
  return std::string(who) + "/" + op + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
}

// Drives both the registration and the rows of the final table, so an operation missing here is
// neither run nor printed.
constexpr Op kOps[] = {Op::kCopy,     Op::kAlpha255, Op::kAlpha128, Op::kAdd,
                       Op::kMultiply, Op::kRule,     Op::kGlyph};

}  // namespace

int main(int argc, char** argv) {
  for (Size s : kSizes) {
    benchmark::RegisterBenchmark(Key("memcpy", "bytes", s).c_str(), Memcpy, s)->MinTime(0.2);
    for (Op op : kOps) {
      benchmark::RegisterBenchmark(Key("ours", Name(op), s).c_str(), Ours, op, s)->MinTime(0.2);
      benchmark::RegisterBenchmark(Key("pixman", Name(op), s).c_str(), Pixman, op, s)->MinTime(0.2);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const GfxEnvironment* env = GetGfxEnvironment();
  std::printf("\nvector level %u (0 scalar, 1 SSE2, 2 AVX2), packed-integer form %s\n",
              static_cast<unsigned>(env->simd), env->hasMmx ? "on" : "off");
  std::printf("%-18s %-10s %12s %12s %10s %12s %10s\n", "operation", "size", "ours Mpx/s", "pixman Mpx/s",
              "vs pixman", "memcpy Mpx/s", "vs memcpy");
  for (Size s : kSizes)
    for (Op op : kOps) {
      // Reads 0 for a benchmark that a filter left out. The row is skipped when that is ours; a
      // missing reference prints a ratio of 0 instead of dividing by it.
      const auto get = [&](const std::string& k) {
        const auto it = reporter.rates.find(k);
        return it == reporter.rates.end() ? 0.0 : it->second;
      };
      const double ours = get(Key("ours", Name(op), s)), pix = get(Key("pixman", Name(op), s));
      // One memcpy rate per size serves as the reference for its seven operations. It counts
      // 4-byte pixels, so the rates compare directly.
      const double mem = get(Key("memcpy", "bytes", s));
      if (ours == 0.0) continue;
      const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
      std::printf("%-18s %-10s %12.1f %12.1f %9.2fx %12.1f %9.2fx\n", Name(op), size.c_str(), ours, pix,
                  pix > 0 ? ours / pix : 0.0, mem, mem > 0 ? ours / mem : 0.0);
    }
  benchmark::Shutdown();
  return 0;
}
