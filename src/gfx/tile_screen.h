#pragma once
// The cell logic of the window screen: the screen is divided into cells of a power-of-two size, the
// update walk marks the cells it touches, and a repaint merges the dirty cells of each row into runs
// (and, where the painter allows it, grows them downward) and paints each run as one rectangle.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/display_node.h"

namespace platform {
class DeviceContext;
class FrameBuffer;
}  // namespace platform

class TileScreen;

// What one repaint batch draws with: the target (the window's or a caller's device context), the back
// strip's memory context, and whether the target was taken from the window and must be given back.
struct PaintContext {
  platform::DeviceContext* target = nullptr;
  platform::DeviceContext* memory = nullptr;
  bool owns = false;
  platform::FrameBuffer* frame = nullptr;  // the window's buffer behind an owned target
};

// Repaints per second, measured over windows of one second.
struct FrameCounter {
  static constexpr uint32_t kUnmeasured = 0xFFFFFFFF;

  uint32_t frames = 0;
  uint32_t windowStart = 0;
  uint32_t rate = kUnmeasured;  // frames per second times 1000

  void Reset(uint32_t now);
  void Tick();
  void Tick(uint32_t now);
};

class DirtyTileMap {
 public:
  // Every cell starts dirty.
  DirtyTileMap(TileScreen* owner, int32_t width, int32_t height, uint32_t xShift, uint32_t yShift);
  virtual ~DirtyTileMap() = default;
  DirtyTileMap(const DirtyTileMap&) = delete;
  DirtyTileMap& operator=(const DirtyTileMap&) = delete;

  // Marks every cell the rectangle touches; cells outside the map are ignored.
  virtual void MarkRect(const Rect* r);
  void MarkAll();
  // Paints the dirty cells as rectangles of at most maxW x maxH pixels (rounded up to whole cells)
  // through the owner's PaintRect, and leaves every cell clean.
  void PaintDirty(int32_t maxW, int32_t maxH, PaintContext* context);

  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsDirty(int32_t column, int32_t row) const { return map_[Index(column, row)] != 0; }
  bool AnyDirty() const;

 private:
  std::size_t Index(int32_t column, int32_t row) const {
    return static_cast<std::size_t>(row) * columns_ + column;
  }

  int32_t columns_;
  int32_t rows_;
  int32_t width_;
  int32_t height_;
  uint32_t xShift_;
  uint32_t xMask_;
  uint32_t yShift_;
  uint32_t yMask_;
  std::vector<uint8_t> map_;
  TileScreen* owner_;
};

// The shift of the smallest power of two at or above the size; sizes below 1, or above 2^30, have none
// and give -1.
int32_t CellSizeToShift(int32_t size);

class TileScreen : public DisplayNode {
 public:
  TileScreen();
  ~TileScreen() override;

  bool SetRect(const Rect* rect) override;
  // Rounds each size up to a power of two; a size below 1 (or above 2^30) is refused and nothing
  // changes.
  virtual bool SetCellSize(int32_t width, int32_t height);
  virtual bool PaintRect(const Rect* r, PaintContext* context) = 0;
  virtual bool BeginPaint(PaintContext* context) = 0;
  virtual void EndPaint(PaintContext* context) = 0;

  void SetTiling(bool tiling);
  void BuildTileMap(bool force);
  using DisplayNode::Render;
  // One repaint batch: the dirty cells (every cell when `full`) painted in rectangles of at most
  // maxW x maxH. False when painting could not begin.
  bool Render(int32_t maxW, int32_t maxH, PaintContext* context, bool full);

  bool Tiling() const { return tiling_; }
  int32_t CellWidth() const { return cellWidth_; }
  int32_t CellHeight() const { return cellHeight_; }
  DirtyTileMap* TileMap() const { return map_.get(); }
  const FrameCounter& Counter() const { return counter_; }

 private:
  void PaintInChunks(int32_t maxW, int32_t maxH, PaintContext* context);

  bool tiling_ = false;
  int32_t cellWidth_ = 32;
  int32_t cellHeight_ = 8;
  std::unique_ptr<DirtyTileMap> map_;
  FrameCounter counter_;
  bool paintPending_ = false;
};
