/*
 * Checks which rectangles a tile screen paints for a given set of dirty cells, how its map follows
 * size and tiling, and how repaints are counted. PaintingScreen records the rectangles it is asked
 * to paint, and the tests compare them in order, so the top-down, left-to-right sequence is part
 * of what is checked. A newly made map starts with all cells dirty; CleanScreen paints that away
 * first, so that only the marks of a test count. The counter tests pass times in directly or go
 * through a fake clock.
 */
#include "gfx/tile_screen.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display_support.h"
#include "platform/clock.h"

namespace {

using display_test::PaintingScreen;

Rect R(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Rect{l, t, r, b};
}

// A screen of width x height in 32 x 8 cells whose map starts clean.
struct CleanScreen {
  CleanScreen(int32_t width, int32_t height) {
    screen.SetTiling(true);
    // With tiling on, giving the screen a size makes the map, so there is none to paint before
    // this line.
    screen.SetSize(width, height);
    PaintContext context;
    // The limits are far above the sizes used here, so one call paints and cleans the whole map;
    // the recorded rectangles are then thrown away.
    screen.TileMap()->PaintDirty(1 << 20, 1 << 20, &context);
    screen.painted.clear();
  }
  void Mark(int32_t column, int32_t row) {
    Rect cell = R(column * 32, row * 8, column * 32 + 32, row * 8 + 8);
    screen.TileMap()->MarkRect(&cell);
  }
  std::vector<Rect> Paint(int32_t maxW, int32_t maxH) {
    PaintContext context;
    screen.TileMap()->PaintDirty(maxW, maxH, &context);
    EXPECT_FALSE(screen.TileMap()->AnyDirty());
    // Hands over the recorded rectangles and leaves the list empty, so a second call reports only
    // its own.
    return std::exchange(screen.painted, {});
  }
  PaintingScreen screen;
};

// A single clean cell between two dirty ones is painted along when its column is odd: columns 0
// and 2 give one rectangle 96 wide. Clean column 2 between 1 and 3 splits the run instead. A run
// grows into the next row only if that row has exactly the same run, so an extra dirty cell on the
// left, or a longer run, starts a new rectangle.
TEST(PaintDirty, RunsGapsGrowthAndEdges) {
  struct Case {
    const char* what;
    // Limits are in pixels: a maxW of 64 is two cells, so a run of five cells is painted as two,
    // two and one.
    int32_t width, height, maxW, maxH;
    std::vector<std::pair<int32_t, int32_t>> cells;  // (column, row)
    std::vector<Rect> painted;
  } cases[] = {
      {"odd gap filled", 320, 16, 640, 8, {{0, 0}, {2, 0}}, {R(0, 0, 96, 8)}},
      {"even gap kept", 320, 16, 640, 8, {{1, 0}, {3, 0}}, {R(32, 0, 64, 8), R(96, 0, 128, 8)}},
      {"grows downward",
       320,
       16,
       640,
       16,
       {{3, 0}, {4, 0}, {5, 0}, {3, 1}, {4, 1}, {5, 1}},
       {R(96, 0, 192, 16)}},
      {"dirty left of the run stops the growth",
       320,
       16,
       640,
       16,
       {{3, 0}, {4, 0}, {5, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
       {R(96, 0, 192, 8), R(64, 8, 192, 16)}},
      {"one row high at one cell of maxH",
       320,
       16,
       640,
       8,
       {{3, 0}, {3, 1}},
       {R(96, 0, 128, 8), R(96, 8, 128, 16)}},
      {"split at the longest run",
       320,
       8,
       64,
       8,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
       {R(0, 0, 64, 8), R(64, 0, 128, 8), R(128, 0, 160, 8)}},
      {"cut at the screen's edge", 100, 20, 640, 8, {{3, 2}}, {R(96, 16, 100, 20)}},
      {"a different run length does not join",
       320,
       16,
       640,
       16,
       {{0, 0}, {0, 1}, {1, 1}},
       {R(0, 0, 32, 8), R(0, 8, 64, 16)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new screen for each case keeps marks and cell layout from leaking into the next.
    CleanScreen clean(c.width, c.height);
    for (auto [column, row] : c.cells) clean.Mark(column, row);
    EXPECT_EQ(clean.Paint(c.maxW, c.maxH), c.painted);
  }
}

TEST(DirtyTileMap, MarkRectTouchesEveryCellAndIgnoresTheOutside) {
  // Partly covered cells count: 100 / 32 rounds up to 4 columns and 20 / 8 to 3 rows.
  CleanScreen clean(100, 20);  // 4 x 3 cells
  DirtyTileMap* map = clean.screen.TileMap();
  ASSERT_EQ(map->Columns(), 4);
  ASSERT_EQ(map->Rows(), 3);
  // Right and bottom are exclusive, so this is 2 x 2 pixels, one in each of the four cells.
  Rect r = R(31, 7, 33, 9);  // the corner of four cells
  map->MarkRect(&r);
  EXPECT_TRUE(map->IsDirty(0, 0) && map->IsDirty(1, 0) && map->IsDirty(0, 1) && map->IsDirty(1, 1));
  EXPECT_FALSE(map->IsDirty(2, 0));
  clean.Paint(640, 8);
  // Its rows overlap the screen but its right edge lies left of column 0, so no cell may be
  // marked.
  Rect outside = R(-500, -500, -1, 30);
  map->MarkRect(&outside);
  // Full width but no height: top equals bottom, so it covers no pixel.
  Rect noRow = R(0, 5, 100, 5);
  map->MarkRect(&noRow);
  // The width of 4,000,000,000 does not fit in a signed 32-bit integer, so the edges have to be
  // clipped before any size is worked out from them.
  Rect huge = R(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_FALSE(map->AnyDirty());
  map->MarkRect(&huge);
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t column = 0; column < 4; ++column) EXPECT_TRUE(map->IsDirty(column, row));
}

// One bad side rejects the pair: for 8 x -1 the width stays 32 as well. 0x7FFFFFFF is refused
// because the next power of two, 2^31, does not fit in a signed 32-bit integer; 2^30 is the
// largest that does.
TEST(TileScreen, CellSizesRoundUpToPowersOfTwo) {
  struct Case {
    int32_t w, h;
    bool accepted;
    int32_t cellW, cellH;
  } cases[] = {{30, 5, true, 32, 8},         {1, 1, true, 1, 1},   {64, 16, true, 64, 16},
               {33, 9, true, 64, 16},        {0, 8, false, 32, 8}, {8, -1, false, 32, 8},
               {0x7FFFFFFF, 8, false, 32, 8}};
  for (const Case& c : cases) {
    PaintingScreen screen;
    EXPECT_EQ(screen.SetCellSize(c.w, c.h), c.accepted) << c.w << "x" << c.h;
    EXPECT_EQ(screen.CellWidth(), c.cellW);
    EXPECT_EQ(screen.CellHeight(), c.cellH);
  }
  EXPECT_EQ(CellSizeToShift(1), 0);
  EXPECT_EQ(CellSizeToShift(1 << 30), 30);
}

TEST(TileScreen, MapFollowsTilingRectAndCellSize) {
  PaintingScreen screen;
  EXPECT_EQ(screen.TileMap(), nullptr);
  screen.SetSize(100, 20);
  EXPECT_EQ(screen.TileMap(), nullptr);  // tiling is off until asked for
  screen.SetTiling(true);
  ASSERT_NE(screen.TileMap(), nullptr);
  EXPECT_EQ(screen.TileMap()->Columns(), 4);
  screen.SetCellSize(16, 4);
  // The new cell size rebuilds the map at once: 100 / 16 rounds up to 7 columns and 20 / 4 is 5
  // rows.
  EXPECT_EQ(screen.TileMap()->Columns(), 7);
  EXPECT_EQ(screen.TileMap()->Rows(), 5);
  // The same size keeps the map and makes every cell dirty.
  PaintContext context;
  // Cleans the map first; otherwise the dirty cell checked below could be left from when the map
  // was made.
  screen.TileMap()->PaintDirty(640, 4, &context);
  DirtyTileMap* kept = screen.TileMap();
  screen.BuildTileMap(false);
  EXPECT_EQ(screen.TileMap(), kept);
  EXPECT_TRUE(kept->IsDirty(6, 4));
  screen.SetSize(0, 20);
  EXPECT_EQ(screen.TileMap(), nullptr);
  // The size is no longer empty, so the missing map below is due to tiling being switched off.
  screen.SetSize(10, 10);
  screen.SetTiling(false);
  EXPECT_EQ(screen.TileMap(), nullptr);
}

TEST(TileScreen, RenderPaintsOnlyWhatIsDirtyAndAllWhenFull) {
  PaintingScreen screen;
  screen.SetTiling(true);
  screen.SetSize(96, 16);  // 3 x 2 cells
  PaintContext context;
  EXPECT_TRUE(screen.Render(640, 8, &context, false));  // all dirty after the map is made
  EXPECT_EQ(screen.painted, (std::vector<Rect>{R(0, 0, 96, 8), R(0, 8, 96, 16)}));
  EXPECT_EQ(screen.begins, 1);
  EXPECT_EQ(screen.ends, 1);
  screen.painted.clear();
  // Nothing changed: no paint at all.
  EXPECT_TRUE(screen.Render(640, 8, &context, false));
  // With no dirty cell the batch is not even begun, so the count stays at one.
  EXPECT_EQ(screen.begins, 1);
  EXPECT_TRUE(screen.painted.empty());
  // Full: every cell though nothing changed.
  EXPECT_TRUE(screen.Render(640, 8, &context, true));
  EXPECT_EQ(screen.painted.size(), 2u);
  screen.painted.clear();
  DisplayNode* node = new DisplayNode(&screen);
  node->SetSize(4, 4);
  node->SetPosition(40, 9);
  // Paints away the marks left by creating, sizing and moving the node, so that the next ones come
  // from Invalidate alone.
  EXPECT_TRUE(screen.Render(640, 8, &context, false));
  screen.painted.clear();
  // A batch that cannot begin keeps its cells for the next one, even when nothing changes meanwhile.
  node->Invalidate(nullptr);
  screen.beginSucceeds = false;
  EXPECT_FALSE(screen.Render(640, 8, &context, false));
  EXPECT_TRUE(screen.painted.empty());
  screen.beginSucceeds = true;
  EXPECT_TRUE(screen.Render(640, 8, &context, false));  // the cells stayed dirty
  // The node at (40, 9) is 4 x 4 and lies within column 1, row 1, so exactly that cell is painted.
  EXPECT_EQ(screen.painted, std::vector<Rect>{R(32, 8, 64, 16)});
}

// Tiling was never switched on, so there is no map to consult and the whole screen is painted
// although full is false. The width limit of 50 becomes 64, and the last column and row are cut to
// the screen, leaving 36 and 4 pixels.
TEST(TileScreen, WithoutAMapTheWholeRectIsPaintedInChunks) {
  PaintingScreen screen;
  screen.SetSize(100, 20);
  PaintContext context;
  EXPECT_TRUE(screen.Render(50, 8, &context, false));  // chunks of 64 x 8
  EXPECT_EQ(screen.painted, (std::vector<Rect>{R(0, 0, 64, 8), R(64, 0, 100, 8), R(0, 8, 64, 16),
                                               R(64, 8, 100, 16), R(0, 16, 64, 20), R(64, 16, 100, 20)}));
}

TEST(FrameCounter, MeasuresRepaintsPerSecondInWholeWindows) {
  FrameCounter counter;
  counter.Reset(5000);
  EXPECT_EQ(counter.rate, FrameCounter::kUnmeasured);
  // The loop ticks 27 times and ends at 5962, still short of a full second, so no rate is set yet.
  for (uint32_t t = 5000; t < 5999; t += 37) counter.Tick(t);
  EXPECT_EQ(counter.rate, FrameCounter::kUnmeasured);
  uint32_t frames = counter.frames;
  counter.Tick(6250);  // frames + 1 over 1250 ms
  // The rate is in thousandths of a frame per second: 28 frames over 1250 ms give 22400, or 22.4
  // per second.
  EXPECT_EQ(counter.rate, (frames + 1) * 1000000u / 1250u);
  // The window moves on by whole seconds, so the 250 ms beyond 6000 count towards the next one.
  EXPECT_EQ(counter.windowStart, 6000u);
  EXPECT_EQ(counter.frames, 0u);
  // The tick count wraps like a 32-bit counter.
  counter.Reset(0xFFFFFF00u);
  // Unsigned subtraction carries across the wrap: 0x300 - 0xFFFFFF00 is 0x400, so one frame in
  // 1024 ms gives 976.
  counter.Tick(0x00000300u);
  EXPECT_EQ(counter.rate, 1000000u / 0x400u);
}

TEST(FrameCounter, TheScreenCountsRepaintsOnThePlatformClock) {
  // The fake clock has to exist before the screen, whose first window starts at the time it shows.
  platform::FakeClock clock(70000);
  PaintingScreen screen;
  screen.SetSize(64, 16);
  EXPECT_EQ(screen.Counter().windowStart, 70000u);
  PaintContext context;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(screen.Render(64, 16, &context, true));
  EXPECT_EQ(screen.Counter().rate, FrameCounter::kUnmeasured);
  clock.Advance(1500);
  // Nothing has changed, but without a map the screen is still painted, so this is the fourth
  // repaint and it closes the window: 4000000 / 1500 gives 2666.
  EXPECT_TRUE(screen.Render(64, 16, &context, false));
  EXPECT_EQ(screen.Counter().rate, 4u * 1000000u / 1500u);
  EXPECT_EQ(screen.Counter().windowStart, 71000u);
}

}  // namespace
