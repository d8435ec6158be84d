// The window screen and text. A full repaint of a typical scene through the window screen into the
// headless frame buffer, against the same pixels drawn by one full DisplayNode::Render and copied
// into the frame once; the repaint of one glyph's cells; and text drawn as the message renderer draws
// it (25 passes per character for shadow, outline and bold), against the blits of those passes alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/display/display_scene.h"
#include "gfx/gfx.h"
#include "platform/headless.h"
#include "platform/text_encoding.h"
#include "platform/window.h"

namespace {

struct Size {
  int32_t w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1024, 768}};

platform::LResult Plain(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
  return platform::DefWindowProcedure(w, m, wp, lp);
}

// A headless window with the window screen and the scene on it.
class Stage {
 public:
  // The order counts: the class must be registered before a window of it is created, and the
  // screen is attached to that window before the scene is built on the screen.
  explicit Stage(Size size) {
    platform::WindowClassDesc desc;
    desc.className = "BENCH";
    desc.procedure = Plain;
    platform::RegisterWindowClass(desc);
    window_ = platform::CreateWindowEx(0, "BENCH", "bench", platform::kWsVisible, 0, 0, size.w, size.h,
                                       nullptr, nullptr, nullptr, nullptr);
    screen_.Attach(window_);
    screen_.SetBackgroundColor(0xFF000000);
    scene_ = std::make_unique<display_test::Scene>(&screen_, size.w, size.h);
    scene_->WriteLine(&font_, false, 4, 4, "「ようこそ、ヴェルドランの世界へ。」");
    scene_->WriteLine(&font_, false, 4, 30, "漢字とかなの文字を、一つずつ描きます。");
    screen_.Update(nullptr, true);
  }
  // Undoes the constructor from the inside out: the screen lets go of the window before it is
  // destroyed, and the class is unregistered once its window is gone.
  ~Stage() {
    screen_.Detach();
    platform::DestroyWindow(window_);
    platform::UnregisterWindowClass("BENCH");
  }
  WindowScreen& Screen() { return screen_; }
  display_test::Scene& GetScene() { return *scene_; }
  platform::WindowHandle Window() const { return window_; }

 private:
  // Members are built from top to bottom and destroyed in reverse. The session therefore exists
  // before the screen and the font and outlives them, and the scene, which was handed pointers to
  // both, goes first.
  platform::headless::Session session_;
  platform::WindowHandle window_ = nullptr;
  WindowScreen screen_;
  TextFont font_{platform::Utf8ToCp932("ＭＳ ゴシック").c_str(), 16};
  std::unique_ptr<display_test::Scene> scene_;
};

void FullRepaint(benchmark::State& state, Size size) {
  Stage stage(size);
  for (auto _ : state) stage.Screen().Update(nullptr, true);
}

void RenderAndCopyOnce(benchmark::State& state, Size size) {
  Stage stage(size);
  DibSurface whole(32);
  whole.Create(size.w, -size.h);  // top-down, row for row the frame buffer's layout
  for (auto _ : state) {
    stage.Screen().Render(&whole, 0, 0, nullptr);
    // GetDC and ReleaseDC stay inside the loop, so their cost counts as part of the copy. The
    // render has filled the whole off-screen surface by now, and one Blit moves it to the frame.
    platform::FrameBuffer* frame = platform::GetDC(stage.Window());
    frame->Blit(0, 0, size.w, size.h, whole.Pixel32(0, 0), size.w);
    platform::ReleaseDC(stage.Window(), frame);
  }
}

void GlyphRepaint(benchmark::State& state, Size size) {
  Stage stage(size);
  Rect glyph{40, 4, 56, 20};
  for (auto _ : state) {
    // Marked again in every iteration, before the Update that is to repaint it. Passing false,
    // where FullRepaint passes true, leaves the work to the cells touched by this 16 by 16
    // rectangle.
    stage.GetScene().TextNode()->Invalidate(&glyph);
    stage.Screen().Update(nullptr, false);
  }
}

// The 25 placements of one character: shadow, outline and bold passes around it.
void Passes(DibSurface& canvas, int32_t x, int32_t y, const char* character) {
  // Offsets run from (-2,-2) to (2,2), row by row, which makes 5 x 5 = 25 calls. The centre, the
  // thirteenth, is white and the other 24 are black. BlitsAlone repeats the same order and
  // colours, which keeps the two times comparable.
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx)
      canvas.DrawTextColor(x + dx, y + dy, nullptr, character, dx == 0 && dy == 0 ? 0xFFFFFFFF : 0xFF000000);
}

std::vector<std::string> Characters() {
  std::vector<std::string> out;
  const std::string text = platform::Utf8ToCp932("ようこそ漢字とかなの文字を描きますABCxyz");
  for (size_t i = 0; i < text.size();) {
    // A CP932 lead byte starts a two-byte character and any other byte stands alone. The text has
    // 17 Japanese characters and 6 Latin letters, so 40 bytes become 23 strings.
    size_t n = platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

void Text(benchmark::State& state, int32_t px, bool antialias) {
  DibSurface canvas(32);
  canvas.Create(600, 120);
  TextFont font(platform::Utf8ToCp932(antialias ? "ＭＳ 明朝" : "ＭＳ ゴシック").c_str(), px);
  canvas.SetFont(&font);
  canvas.SetAntialias(antialias);
  const std::vector<std::string> chars = Characters();
  for (const std::string& c : chars) Passes(canvas, 10, 10, c.c_str());  // warm the glyph cache
  size_t i = 0;
  for (auto _ : state) {
    // The place cycles through 20 columns and the character through the 23 strings. These counts
    // share no factor, so 460 iterations pass before a pair of place and character returns. At 16
    // px the columns start at 10, 26, 42 and so on up to 314.
    Passes(canvas, 10 + static_cast<int32_t>(i % 20) * px, 10, chars[i % chars.size()].c_str());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// The same 25 blits of a ready coverage mask through slot 14, without making the mask.
void BlitsAlone(benchmark::State& state, int32_t px, bool) {
  DibSurface canvas(32);
  canvas.Create(600, 120);
  DibSurface mask(8);
  mask.Create(px, px);
  // About half coverage everywhere: no mask pixel is empty or full, so none of them is a trivial
  // case for the blend.
  mask.FillRect(nullptr, 0x80);
  BlitParams params;
  params.flags = kBlitDestAlpha | kBlitColorSource | kBlitPixelAlpha;
  size_t i = 0;
  for (auto _ : state) {
    int32_t x = 10 + static_cast<int32_t>(i++ % 20) * px;
    for (int32_t dy = -2; dy <= 2; ++dy)
      for (int32_t dx = -2; dx <= 2; ++dx) {
        params.color = dx == 0 && dy == 0 ? 0xFFFFFFFF : 0xFF000000;
        Rect dst{x + dx, 10 + dy, x + dx + px, 10 + dy + px};
        canvas.Blt(&dst, &mask, nullptr, &params);
      }
  }
  state.SetItemsProcessed(state.iterations());
}

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> microseconds;  // name -> real time per iteration

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string name = r.benchmark_name();
      // MinTime makes the library append its setting to the name. Cutting it off turns
      // screen/full/800x600/min_time:0.300 back into the name main registered. Without the suffix,
      // find gives npos and substr keeps the whole name.
      name = name.substr(0, name.find("/min_time"));
      // The adjusted time is in the run's own unit, and the multiplier is that unit's count per
      // second. In nanoseconds, 1500 * 1e6 / 1e9 gives 1.5 us.
      microseconds[name] = r.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }
  double Get(const std::string& name) const {
    auto it = microseconds.find(name);
    return it == microseconds.end() ? 0.0 : it->second;
  }
};

std::string SizeName(Size s) {
  return std::to_string(s.w) + "x" + std::to_string(s.h);
}
std::string TextName(const char* who, int32_t px, bool antialias) {
  return std::string(who) + "/" + std::to_string(px) + "px/" + (antialias ? "antialiased" : "plain");
}

}  // namespace

int main(int argc, char** argv) {
  for (Size s : kSizes) {
    benchmark::RegisterBenchmark(("screen/full/" + SizeName(s)).c_str(), FullRepaint, s)->MinTime(0.3);
    benchmark::RegisterBenchmark(("render-once/full/" + SizeName(s)).c_str(), RenderAndCopyOnce, s)
        ->MinTime(0.3);
    benchmark::RegisterBenchmark(("screen/glyph/" + SizeName(s)).c_str(), GlyphRepaint, s)->MinTime(0.3);
  }
  for (int32_t px : {16, 32})
    for (bool antialias : {false, true}) {
      benchmark::RegisterBenchmark(TextName("text", px, antialias).c_str(), Text, px, antialias)
          ->MinTime(0.3);
      benchmark::RegisterBenchmark(TextName("blits", px, antialias).c_str(), BlitsAlone, px, antialias)
          ->MinTime(0.3);
    }
  benchmark::Initialize(&argc, argv);
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-12s %18s %22s %8s %22s\n", "size", "window screen ms", "render once + copy ms", "ratio",
              "one glyph's cells us");
  for (Size s : kSizes) {
    const double screen = reporter.Get("screen/full/" + SizeName(s));
    const double once = reporter.Get("render-once/full/" + SizeName(s));
    // A benchmark left out by a filter reads as 0. Skipping the size avoids a meaningless row and
    // a division by zero.
    if (screen == 0.0 || once == 0.0) continue;
    std::printf("%-12s %18.3f %22.3f %7.2fx %22.1f\n", SizeName(s).c_str(), screen / 1000, once / 1000,
                screen / once, reporter.Get("screen/glyph/" + SizeName(s)));
  }
  std::printf("\n%-8s %-12s %20s %22s %8s\n", "size", "text", "us per character", "us for its 25 blits",
              "ratio");
  for (int32_t px : {16, 32})
    for (bool antialias : {false, true}) {
      const double text = reporter.Get(TextName("text", px, antialias));
      const double blits = reporter.Get(TextName("blits", px, antialias));
      if (text == 0.0 || blits == 0.0) continue;
      // Times are compared here, not rates: 2.00x means that drawing the text took twice as long
      // as its blits alone.
      std::printf("%-8s %-12s %20.2f %22.2f %7.2fx\n", (std::to_string(px) + "px").c_str(),
                  antialias ? "antialiased" : "plain", text, blits, text / blits);
    }
  return 0;
}
