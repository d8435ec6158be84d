// The window screen on the SDL backend (offscreen driver, or Xvfb): a small scene with a line of
// Japanese message text painted through the back strip into the window's frame buffer and presented.
// The presented frame is written as a BMP (to $VELDRAN_SCREENSHOT when set) for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display_scene.h"
#include "gfx/gfx_environment.h"
#include "gfx/window_screen.h"
#include "platform/sdl_backend.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The offscreen video driver loads the system's EGL, which keeps allocations that its own globals
// hold and then unloads, so the leak checker sees them as lost once SDL shuts down. Nothing of ours
// is involved; the checker looks away while SDL runs.
struct SdlLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  SdlLeaksIgnored() { __lsan_disable(); }
  ~SdlLeaksIgnored() { __lsan_enable(); }
#endif
};

using namespace platform;

LResult Plain(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  return DefWindowProcedure(w, m, wp, lp);
}

TEST(WindowScreenSdl, PaintsASceneWithJapaneseTextIntoTheWindow) {
  [[maybe_unused]] SdlLeaksIgnored ignored;
  sdl::Options options;
  options.keepPresentedFrames = true;
  ASSERT_TRUE(sdl::Start(options));
  WindowClassDesc desc;
  desc.className = "SCREENSDL";
  desc.procedure = Plain;
  RegisterWindowClass(desc);
  WindowHandle window = CreateWindowEx(0, "SCREENSDL", "VELDRAN", kWsVisible | kWsCaption, 100, 100, 640, 480,
                                       nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    WindowScreen screen;
    ASSERT_TRUE(screen.Attach(window));
    screen.SetBackgroundColor(0xFF000000);
    TextFont gothic(Utf8ToCp932("ＭＳ ゴシック").c_str(), 24);
    TextFont mincho(Utf8ToCp932("ＭＳ 明朝").c_str(), 24);
    display_test::Scene scene(&screen, 640, 480);
    scene.WriteLine(&gothic, false, 4, 4, "「ようこそ、ヴェルドランの世界へ。」");
    scene.WriteLine(&mincho, true, 4, 40, "漢字とかなの文字を、滑らかに描きます。");
    ASSERT_TRUE(screen.Update(nullptr, true));

    sdl::Capture frame = sdl::LastPresentedFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // The white text shows inside the message window, and the characters' soft edges blend.
    int white = 0;
    for (int32_t y = scene.TextTop(); y < scene.TextTop() + 70; ++y)
      for (int32_t x = scene.TextLeft(); x < scene.TextLeft() + 560; ++x)
        white += (frame.pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 500);
    // The same pixels as the tree rendered in one piece.
    auto whole = std::make_unique<DibSurface>(32);
    ASSERT_TRUE(whole->Create(640, 480));
    screen.Render(whole.get(), 0, 0, nullptr);
    int differ = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x)
        differ +=
            (frame.pixels[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF) != (*whole->Pixel32(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);

    const char* path = std::getenv("VELDRAN_SCREENSHOT");
    std::string file = path ? path : ::testing::TempDir() + "veldran-window-screen.bmp";
    EXPECT_TRUE(sdl::SaveBmp(frame, file));
    screen.Detach();
  }
  DestroyWindow(window);
  UnregisterWindowClass("SCREENSDL");
  sdl::Stop();
  ReleaseGfxEnvironment();
}

}  // namespace
