/*
 * Drives a WindowScreen through attaching, painting and detaching on a headless platform session.
 * The fixture owns a 200 by 64 window whose procedure logs each message in g_seen, so a test can
 * tell whether a message still gets through once the screen has put its own procedure in front.
 * Painted results are read back either from the session's presented frame or from a surface whose
 * memory context was handed to Update. The last two tests use no window at all and set the cell
 * size directly.
 */
#include "gfx/window_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_support.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace {

using display_test::MakeSurface;
using display_test::PixelAt;
using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

// A plain window procedure has no access to the fixture, hence a global; SetUp clears it so that
// one test's messages do not leak into the next.
std::vector<uint32_t> g_seen;  // messages that reached the window's own procedure

// Logs before forwarding, so g_seen keeps the order of arrival even when the default handling
// sends further messages.
LResult OwnProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  g_seen.push_back(message);
  return platform::DefWindowProcedure(window, message, wParam, lParam);
}

class WindowScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    platform::WindowClassDesc desc;
    desc.procedure = OwnProc;
    desc.instance = platform::GetModuleInstance();
    desc.className = "SCREENTEST";
    platform::RegisterWindowClass(desc);
    window = platform::CreateWindowEx(0, "SCREENTEST", "screen", platform::kWsVisible, 0, 0, 200, 64, nullptr,
                                      nullptr, platform::GetModuleInstance(), nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // A test may already have destroyed the window itself. The window has to go before its class
    // is unregistered.
    if (platform::IsWindow(window)) platform::DestroyWindow(window);
    platform::UnregisterWindowClass("SCREENTEST");
  }
  // Reads one pixel of the last presented frame. The row length of 200 matches the window made in
  // SetUp: (199, 63) is index 63 * 200 + 199 = 12799, the last of 12800. at() throws if the frame
  // is missing or too small.
  uint32_t Shown(int32_t x, int32_t y) {
    std::vector<uint32_t> frame = session.PresentedFrame(window);
    return frame.at(static_cast<size_t>(y) * 200 + x);
  }

  // As a member it exists before SetUp registers the class and outlives TearDown's calls into the
  // platform.
  platform::headless::Session session;
  WindowHandle window = nullptr;
};

TEST_F(WindowScreenTest, AttachSubclassesTheWindowAndDetachGivesItBack) {
  WindowScreen screen;
  ASSERT_TRUE(screen.Attach(window));
  // A screen that is already attached refuses a second Attach, and the checks below show the first
  // attachment intact.
  EXPECT_FALSE(screen.Attach(window));
  EXPECT_EQ(platform::GetProp(window, "CQVWINDOW_THIS"), &screen);
  EXPECT_EQ(platform::GetWindowProcedure(window), &WindowScreen::WindowProc);
  EXPECT_EQ(screen.GetRect(), (Rect{0, 0, 200, 64}));
  ASSERT_NE(screen.BackStrip(), nullptr);
  EXPECT_EQ(screen.BackStrip()->Width(), 640);
  EXPECT_EQ(screen.BackStrip()->Height(), 8);
  EXPECT_EQ(screen.SetParent(nullptr), nullptr);

  // WM_SIZE through the chain: the screen resizes and the window's own procedure still sees it.
  platform::SendMessage(window, platform::kWmSize, 0, platform::MakeLParam(120, 40));
  EXPECT_EQ(screen.GetRect(), (Rect{0, 0, 120, 40}));
  EXPECT_EQ(screen.TileMap()->Columns(), 4);
  EXPECT_EQ(g_seen.back(), platform::kWmSize);

  EXPECT_EQ(screen.Detach(), window);
  // A second Detach has nothing to give back and returns null.
  EXPECT_EQ(screen.Detach(), nullptr);
  EXPECT_EQ(platform::GetProp(window, "CQVWINDOW_THIS"), nullptr);
  EXPECT_EQ(platform::GetWindowProcedure(window), &OwnProc);
  EXPECT_EQ(screen.BackStrip(), nullptr);
  // Without a window these calls report failure.
  EXPECT_FALSE(screen.Update(nullptr, false));
  EXPECT_FALSE(screen.SetCursorPos(1, 1));
}

TEST_F(WindowScreenTest, TheWindowsEndDetachesTheScreen) {
  WindowScreen screen;
  ASSERT_TRUE(screen.Attach(window));
  platform::DestroyWindow(window);
  EXPECT_EQ(screen.Window(), nullptr);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back(), platform::kWmNcDestroy);  // passed on to the window after detaching
}

TEST_F(WindowScreenTest, RepaintsTheBackgroundHiddenBlackAndTheBrightness) {
  WindowScreen screen;
  ASSERT_TRUE(screen.Attach(window));
  screen.SetBackgroundColor(0xFF808080);
  ASSERT_TRUE(screen.Update(nullptr, false));
  EXPECT_EQ(Shown(0, 0), 0xFF808080u);
  EXPECT_EQ(Shown(199, 63), 0xFF808080u);
  // Counted after the first paint, so only a present made by the next Update could change it.
  const int presents = session.PresentCount();
  ASSERT_TRUE(screen.Update(nullptr, false));  // nothing dirty: no paint, nothing presented
  EXPECT_EQ(session.PresentCount(), presents);

  // A background without alpha is not painted: the window keeps what it showed.
  screen.SetBackgroundColor(0x00FF0000);
  ASSERT_TRUE(screen.Update(nullptr, false));
  EXPECT_EQ(Shown(5, 5), 0xFF808080u);

  screen.SetBackgroundColor(0xFF808080);
  // The grey background is opaque again at this point, so the black can only come from hiding the
  // screen.
  screen.SetVisible(false);
  ASSERT_TRUE(screen.Update(nullptr, true));
  EXPECT_EQ(Shown(5, 5), 0xFF000000u);
  screen.SetVisible(true);

  // Mid grey leaves room to move both ways: the tested levels below 256 must darken every colour
  // channel and those above must brighten it.
  struct Case {
    uint32_t level;
    bool darker;
  } cases[] = {{128, true}, {0, true}, {384, false}, {511, false}};
  for (const Case& c : cases) {
    screen.SetLevel(c.level);
    ASSERT_TRUE(screen.Update(nullptr, false));
    uint32_t shown = Shown(10, 10);
    for (int shift : {0, 8, 16}) {
      uint32_t channel = shown >> shift & 0xFF;
      if (c.darker) {
        EXPECT_LT(channel, 0x80u) << c.level;
      } else {
        EXPECT_GT(channel, 0x80u) << c.level;
      }
    }
  }
  // The two ends of the range saturate: 0 gives full black and 511 full white, whatever the
  // background.
  screen.SetLevel(0);
  screen.Update(nullptr, false);
  EXPECT_EQ(Shown(10, 10) & 0xFFFFFF, 0u);
  screen.SetLevel(511);
  screen.Update(nullptr, false);
  EXPECT_EQ(Shown(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(WindowScreenTest, PaintsTheTreeIntoACallersContextWithAllFourBytes) {
  WindowScreen screen;
  ASSERT_TRUE(screen.Attach(window));
  screen.SetBackgroundColor(0xFF000000);
  auto picture = MakeSurface(10, 10, 0x7F123456);  // alpha that a plain copy keeps
  ImageNode* image = new ImageNode(&screen, picture.get(), nullptr);
  // The 10 by 10 picture now covers x 30 to 39 and y 20 to 29, so (39, 29) is its last pixel and
  // (40, 29) is background again.
  image->SetPosition(30, 20);
  auto capture = MakeSurface(200, 64, 0);
  platform::DeviceContext* dc = capture->GetMemDC();
  ASSERT_NE(dc, nullptr);
  screen.Invalidate(nullptr);
  ASSERT_TRUE(screen.Update(dc, true));
  capture->ReleaseMemDC();
  EXPECT_EQ(PixelAt(*capture, 30, 20), 0x7F123456u);
  EXPECT_EQ(PixelAt(*capture, 39, 29), 0x7F123456u);
  EXPECT_EQ(PixelAt(*capture, 40, 29), 0xFF000000u);
}

TEST(WindowScreen, BackStripIsWholeCellsAndAtLeastOne) {
  // The strip is as tall as one cell. A 256 wide cell gives 512, since a third cell would pass
  // 640, while 1024 and 2048 exceed 640 alone and get a strip of exactly one cell.
  struct Case {
    int32_t cellW, cellH, stripW, stripH;
  } cases[] = {{32, 8, 640, 8}, {48, 8, 640, 8}, {256, 8, 512, 8}, {1024, 4, 1024, 4}, {2048, 16, 2048, 16}};
  for (const Case& c : cases) {
    WindowScreen screen;
    ASSERT_TRUE(screen.SetCellSize(c.cellW, c.cellH));
    ASSERT_NE(screen.BackStrip(), nullptr) << c.cellW;
    EXPECT_EQ(screen.BackStrip()->Width(), c.stripW) << c.cellW;
    EXPECT_EQ(screen.BackStrip()->Height(), c.stripH) << c.cellW;
  }
}

TEST(WindowScreen, CellsWiderThanTheStripStillPaint) {
  WindowScreen screen;
  ASSERT_TRUE(screen.SetCellSize(1024, 8));
  // Without a window the size is set by hand. At 800 by 16 the area is narrower than one cell but
  // two cells high, so the far corner (799, 15) lies in the second row.
  screen.SetSize(800, 16);
  screen.SetBackgroundColor(0xFF00FF00);
  auto capture = MakeSurface(800, 16, 0);
  platform::DeviceContext* dc = capture->GetMemDC();
  ASSERT_TRUE(screen.Update(dc, false));
  capture->ReleaseMemDC();
  EXPECT_EQ(PixelAt(*capture, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(*capture, 799, 15), 0xFF00FF00u);
}

}  // namespace
