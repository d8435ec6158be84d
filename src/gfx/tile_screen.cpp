/*
 * Splits a screen into power-of-two cells, keeps one dirty byte per cell and repaints in
 * rectangles of whole cells, cut at the screen's edge. TileScreen::Render hands the map to
 * UpdateDirty, then brackets the painting with BeginPaint and EndPaint, while the map calls back
 * into the derived class's PaintRect. The map depends on both the pixel size and the cell shifts,
 * so while tiling is on it is rebuilt when either changes.
 */
#include "gfx/tile_screen.h"

#include <algorithm>

#include "platform/clock.h"

void FrameCounter::Reset(uint32_t now) {
  frames = 0;
  windowStart = now;
  rate = kUnmeasured;
}

void FrameCounter::Tick() {
  Tick(platform::TimeGetTime());
}

void FrameCounter::Tick(uint32_t now) {
  ++frames;
  // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFF00 to 0x100 is 512
  // ms.
  uint32_t elapsed = now - windowStart;
  if (elapsed >= 1000) {
    // 60 frames in 1005 ms give 59701, that is 59.701 per second; the product needs 64 bits.
    rate = static_cast<uint32_t>(uint64_t{frames} * 1000000u / elapsed);
    // Moving by a fixed 1000 carries the remainder over: after 1005 ms, 5 ms already count toward
    // the next window.
    windowStart += 1000;
    frames = 0;
  }
}

int32_t CellSizeToShift(int32_t size) {
  if (size < 1) return -1;
  // Size 33 stops at 64 and gives 6. The test shifts in 64 bits because sizes above 2^30 need 1 <<
  // 31.
  int32_t shift = 0;
  while ((int64_t{1} << shift) < size) ++shift;
  return shift <= 30 ? shift : -1;
}

DirtyTileMap::DirtyTileMap(TileScreen* owner, int32_t width, int32_t height, uint32_t xShift, uint32_t yShift)
    : width_(width),
      height_(height),
      xShift_(xShift),
      xMask_((1u << xShift) - 1),
      yShift_(yShift),
      yMask_((1u << yShift) - 1),
      owner_(owner) {
  // Rounded up so that a partial last cell counts: width 100 with shift 5 gives 4 columns.
  columns_ = static_cast<int32_t>((int64_t{width} + xMask_) >> xShift);
  rows_ = static_cast<int32_t>((int64_t{height} + yMask_) >> yShift);
  map_.assign(static_cast<std::size_t>(columns_) * rows_, 1);
}

void DirtyTileMap::MarkRect(const Rect* r) {
  if (!r || r->top >= r->bottom) return;
  // The near edges round down and the far edges up, then both are clamped: with shift 5, x from -5
  // to 33 covers columns 0 and 1.
  int64_t left = std::max<int64_t>(r->left >> xShift_, 0);
  int64_t right = std::min<int64_t>((int64_t{r->right} + xMask_) >> xShift_, columns_);
  int64_t top = std::max<int64_t>(r->top >> yShift_, 0);
  int64_t bottom = std::min<int64_t>((int64_t{r->bottom} + yMask_) >> yShift_, rows_);
  for (int64_t row = top; row < bottom; ++row) {
    for (int64_t column = left; column < right; ++column) map_[Index(int32_t(column), int32_t(row))] = 1;
  }
}

void DirtyTileMap::MarkAll() {
  std::fill(map_.begin(), map_.end(), 1);
}

bool DirtyTileMap::AnyDirty() const {
  return std::find(map_.begin(), map_.end(), 1) != map_.end();
}

void DirtyTileMap::PaintDirty(int32_t maxW, int32_t maxH, PaintContext* context) {
  // At least one cell, so that a maximum of 0 still lets each run advance.
  const int32_t mw = std::max<int32_t>(1, static_cast<int32_t>((int64_t{maxW} + xMask_) >> xShift_));
  const int32_t mh = std::max<int32_t>(1, static_cast<int32_t>((int64_t{maxH} + yMask_) >> yShift_));
  for (int32_t row = 0; row < rows_; ++row) {
    uint8_t* cells = &map_[Index(0, row)];
    // A clean odd column between two dirty ones is cheaper painted than split around.
    for (int32_t j = 1; j <= columns_ - 2; j += 2) {
      if (cells[j - 1] && cells[j + 1]) cells[j] = 1;
    }
    for (int32_t j = 0; j < columns_; ++j) {
      if (!cells[j]) continue;
      int32_t length = 0;
      while (length < mw && j + length < columns_ && cells[j + length]) cells[j + length++] = 0;
      int32_t rowsTaken = 1;
      while (rowsTaken < mh && row + rowsTaken < rows_) {
        uint8_t* below = &map_[Index(0, row + rowsTaken)];
        // A dirty cell to the left means that row's run starts earlier; taking it from j would cut
        // the run in two.
        if (j > 0 && below[j - 1]) break;
        const int32_t limit = std::min(mw, columns_ - j);
        int32_t count = 0;
        while (count < limit && below[j + count]) ++count;
        // The row below must have a run of the same length, counted up to the same limit; a longer
        // or shorter one is left for its own row.
        if (count != length) break;
        std::fill(below + j, below + j + length, 0);
        ++rowsTaken;
      }
      Rect r{j << xShift_, row << yShift_,
             static_cast<int32_t>(std::min<int64_t>(int64_t{j + length} << xShift_, width_)),
             static_cast<int32_t>(std::min<int64_t>(int64_t{row + rowsTaken} << yShift_, height_))};
      owner_->PaintRect(&r, context);
      // The loop's own ++j adds the last step past the run.
      j += length - 1;
    }
  }
}

TileScreen::TileScreen() {
  counter_.Reset(platform::TimeGetTime());
}

TileScreen::~TileScreen() = default;

bool TileScreen::SetRect(const Rect* rect) {
  DisplayNode::SetRect(rect);
  if (tiling_) BuildTileMap(false);
  return true;
}

bool TileScreen::SetCellSize(int32_t width, int32_t height) {
  const int32_t xShift = CellSizeToShift(width);
  const int32_t yShift = CellSizeToShift(height);
  if (xShift < 0 || yShift < 0) return false;
  cellWidth_ = 1 << xShift;
  cellHeight_ = 1 << yShift;
  // Forced, because the reuse test in BuildTileMap compares pixel sizes only and would keep a map
  // with the old cell shifts.
  if (tiling_) BuildTileMap(true);
  return true;
}

void TileScreen::SetTiling(bool tiling) {
  if (tiling == tiling_) return;
  tiling_ = tiling;
  if (tiling_) {
    BuildTileMap(false);
  } else {
    map_.reset();
  }
}

void TileScreen::BuildTileMap(bool force) {
  const Rect& r = GetRect();
  const int32_t width = r.right - r.left;
  const int32_t height = r.bottom - r.top;
  if (!force && map_ && map_->Width() == width && map_->Height() == height) {
    map_->MarkAll();
    return;
  }
  // An empty screen ends up without a map; Render then takes PaintInChunks, whose loops do not
  // run.
  map_.reset();
  if (width > 0 && height > 0) {
    map_ = std::make_unique<DirtyTileMap>(this, width, height, CellSizeToShift(cellWidth_),
                                          CellSizeToShift(cellHeight_));
  }
}

void TileScreen::PaintInChunks(int32_t maxW, int32_t maxH, PaintContext* context) {
  const Rect& bounds = GetRect();
  const int64_t width = bounds.right - bounds.left;
  const int64_t height = bounds.bottom - bounds.top;
  auto roundUp = [](int64_t size, int64_t cell) {
    // The minimum of one cell keeps the loops below advancing when the maximum is 0.
    return std::max<int64_t>(cell, (size + cell - 1) / cell * cell);
  };
  const int64_t chunkW = roundUp(maxW, cellWidth_);
  const int64_t chunkH = roundUp(maxH, cellHeight_);
  for (int64_t top = 0; top < height; top += chunkH) {
    for (int64_t left = 0; left < width; left += chunkW) {
      Rect r{int32_t(left), int32_t(top), int32_t(std::min(left + chunkW, width)),
             int32_t(std::min(top + chunkH, height))};
      PaintRect(&r, context);
    }
  }
}

bool TileScreen::Render(int32_t maxW, int32_t maxH, PaintContext* context, bool full) {
  if (full && map_) map_->MarkAll();
  const bool changed = UpdateDirty(map_.get(), !full);
  // A batch that could not begin left its cells dirty; they are painted at the next chance even when
  // nothing new has changed by then.
  if (changed || full || paintPending_) {
    if (!BeginPaint(context)) {
      paintPending_ = true;
      return false;
    }
    paintPending_ = false;
    if (map_) {
      map_->PaintDirty(maxW, maxH, context);
    } else {
      // Without a map nothing records which cells changed, so the whole area is painted.
      PaintInChunks(maxW, maxH, context);
    }
    EndPaint(context);
  }
  // Calls that found nothing to paint count too; a failed BeginPaint returned earlier and does
  // not.
  counter_.Tick();
  return true;
}
