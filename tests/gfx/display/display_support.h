#pragma once
// Small fixtures of the display tests: surfaces of one colour, a dirty map that records what it is
// told, and a tile screen that paints into a surface and records its calls.

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "gfx/dib_surface.h"
#include "gfx/tile_screen.h"

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace display_test {

inline std::unique_ptr<DibSurface> MakeSurface(int32_t width, int32_t height, Color32 fill,
                                               uint32_t bpp = 32) {
  auto surface = std::make_unique<DibSurface>(bpp);
  if (!surface->Create(width, height)) return nullptr;
  surface->FillRect(nullptr, fill);
  return surface;
}

inline uint32_t PixelAt(const DibSurface& surface, int32_t x, int32_t y) {
  return *surface.Pixel32(x, y);
}

// Every pixel, top row first.
inline std::vector<uint32_t> Pixels(const DibSurface& surface) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < surface.Height(); ++y)
    for (int32_t x = 0; x < surface.Width(); ++x) out.push_back(PixelAt(surface, x, y));
  return out;
}

class RecordingMap : public DirtyTileMap {
 public:
  RecordingMap() : DirtyTileMap(nullptr, 1, 1, 0, 0) {}
  void MarkRect(const Rect* r) override { marked.push_back(*r); }
  std::vector<Rect> marked;
};

// A tile screen painting each rectangle into `screen` at its own place, with a background fill so
// that uncovered places are painted too.
class PaintingScreen : public TileScreen {
 public:
  explicit PaintingScreen(Color32 background = 0xFF102030) : background_(background) {}
  bool Draw(DibSurface* target, const Rect* part) override {
    target->FillRect(part, background_);
    return true;
  }
  bool PaintRect(const Rect* r, PaintContext*) override {
    painted.push_back(*r);
    if (screen) Render(screen, r->left, r->top, r);
    return true;
  }
  bool BeginPaint(PaintContext*) override {
    ++begins;
    return beginSucceeds;
  }
  void EndPaint(PaintContext*) override { ++ends; }

  DibSurface* screen = nullptr;
  std::vector<Rect> painted;
  int begins = 0;
  int ends = 0;
  bool beginSucceeds = true;

 private:
  Color32 background_;
};

}  // namespace display_test
