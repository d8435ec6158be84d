// The SDL backend on a real (offscreen or Xvfb) display: the Japanese menu bar above the picture and a
// modal dialog with Japanese text and a list box, checked in the presented frame. The frame is also
// written as a BMP (to $VELDRAN_SCREENSHOT when set) so a person can look at it.

#include "platform/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/text_encoding.h"

namespace {

using namespace platform;

constexpr uint32_t kPicture = 0xFF2050A0;
constexpr uint32_t kStripe = 0xFFE0C040;

LResult Plain(WindowHandle w, uint32_t m, WParam wp, LParam lp) { return DefWindowProcedure(w, m, wp, lp); }

MenuHandle JapaneseMenu() {
  auto text = [](const char* utf8) { return Utf8ToCp932(utf8); };
  MenuHandle bar = CreateMenu();
  MenuHandle system = CreatePopupMenu();
  MenuHandle speed = CreatePopupMenu();
  AppendMenu(speed, kMfChecked | kMfRadioCheck, 40004, text("通常"));
  AppendMenu(speed, 0, 40005, text("２倍速"));
  AppendMenu(system, kMfPopup, reinterpret_cast<uintptr_t>(speed), text("描画速度"));
  AppendMenu(system, 0, 40001, text("画面モード切り替え(&S)"));
  AppendMenu(system, kMfSeparator, 0, "");
  AppendMenu(system, 0, 40000, text("終了(&X)"));
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(system), text("システム"));
  MenuHandle scenario = CreatePopupMenu();
  AppendMenu(scenario, kMfGrayed, 40012, text("少し戻る(Ctrl+Z)"));
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(scenario), text("シナリオ"));
  MenuHandle help = CreatePopupMenu();
  AppendMenu(help, 0, 40029, text("バージョン情報"));
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(help), text("ヘルプ"));
  return bar;
}

void RegisterSaveDialog() {
  DialogTemplate t;
  t.title = Utf8ToCp932("セーブ");
  t.width = 520;
  t.height = 300;
  t.controls = {
      {1022, ControlKind::kStatic, Utf8ToCp932("01 プロローグ：旅立ちの朝"), {12, 10, 508, 30}, 0, 0},
      {1021, ControlKind::kListBox, "", {12, 36, 508, 230}, 0, 0},
      {1, ControlKind::kButton, Utf8ToCp932("セーブ"), {300, 250, 400, 280}, kBsDefault, 0},
      {2, ControlKind::kButton, Utf8ToCp932("ｷｬﾝｾﾙ"), {408, 250, 508, 280}, 0, 0},
  };
  RegisterDialogTemplate(110, t);
}

intptr_t SaveProc(WindowHandle dialog, uint32_t message, WParam, LParam) {
  if (message != kWmInitDialog) return 0;
  ListBoxAddString(dialog, 1021, Utf8ToCp932(">01 プロローグ  はじめから  2026/12/19 04:41:00"));
  ListBoxAddString(dialog, 1021, Utf8ToCp932(" 02 -------------------- ----/--/-- --:--:--"));
  ListBoxSetSelection(dialog, 1021, 0);
  SetDlgItemFont(dialog, 1021, Utf8ToCp932("ＭＳ ゴシック"), 16);
  return 1;
}

struct Region {
  int pictureColour = 0;
  int dark = 0;
  int total = 0;
  std::set<uint32_t> colours;
};

Region Survey(const sdl::Capture& c, int x0, int y0, int x1, int y1) {
  Region r;
  for (int y = std::max(0, y0); y < std::min(c.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(c.width, x1); ++x) {
      uint32_t p = c.pixels[static_cast<size_t>(y) * c.width + x] | 0xFF000000;
      ++r.total;
      if (p == kPicture || p == kStripe) ++r.pictureColour;
      int luma = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      if (luma < 200) ++r.dark;
      r.colours.insert(p);
    }
  return r;
}

TEST(SdlBackend, MenuBarDialogAndPictureInThePresentedFrame) {
  sdl::Capture withDialog;
  Rect dialogRect;
  sdl::Options options;
  options.keepPresentedFrames = true;
  options.onModalFrame = [&](WindowHandle modal, int frame) {
    if (frame < 3 || !modal) return;
    withDialog = sdl::LastPresentedFrame();
    GetWindowRect(modal, &dialogRect);
    EndDialog(modal, 7);
  };
  ASSERT_TRUE(sdl::Start(options));

  WindowClassDesc desc;
  desc.className = "VELDRAN";
  desc.procedure = Plain;
  RegisterWindowClass(desc);
  Rect desktop = GetDesktopRect();
  Rect picture{desktop.left + (desktop.Width() - 800) / 2, desktop.top + (desktop.Height() - 600) / 2, 0, 0};
  picture.right = picture.left + 800;
  picture.bottom = picture.top + 600;
  Rect outer = AdjustWindowRect(picture, kWsCaption, true);
  MenuHandle menu = JapaneseMenu();
  WindowHandle window = CreateWindowEx(0, "VELDRAN", "VELDRAN", kWsVisible | kWsCaption, outer.left, outer.top,
                                       outer.Width(), outer.Height(), nullptr, menu, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Rect client;
  GetClientRect(window, &client);
  EXPECT_EQ(client, (Rect{0, 0, 800, 600}));

  FrameBuffer* fb = GetDC(window);
  fb->Fill({0, 0, 800, 600}, kPicture);
  for (int x = 0; x < 800; x += 100) fb->Fill({x, 0, x + 10, 600}, kStripe);
  ReleaseDC(window, fb);

  const int bar = outer.Height() - 600;
  sdl::Capture plain = sdl::LastPresentedFrame();
  ASSERT_EQ(plain.width, 800);
  ASSERT_EQ(plain.height, 600 + bar);
  // The picture sits whole below the bar, pixel for pixel.
  Region pictureArea = Survey(plain, 0, bar, 800, 600 + bar);
  EXPECT_EQ(pictureArea.pictureColour, pictureArea.total);
  EXPECT_EQ(plain.pixels[static_cast<size_t>(bar) * 800 + 0] | 0xFF000000, kStripe);
  EXPECT_EQ(plain.pixels[static_cast<size_t>(bar + 599) * 800 + 799] | 0xFF000000, kPicture);
  // The bar above it is drawn: no picture colour, and the glyphs of the Japanese titles.
  Region menuBar = Survey(plain, 0, 0, 400, bar);
  EXPECT_EQ(menuBar.pictureColour, 0);
  EXPECT_GT(menuBar.dark, 40);

  RegisterSaveDialog();
  EXPECT_EQ(DialogBoxParam(nullptr, 110, window, SaveProc, 0), 7);
  ASSERT_EQ(withDialog.height, 600 + bar);

  // The dialog, centred over the window: its own pixels with text in it.
  Rect winRect;
  GetWindowRect(window, &winRect);
  int dx = dialogRect.left - winRect.left, dy = dialogRect.top - winRect.top;
  Region dialogArea = Survey(withDialog, dx + 20, dy + 40, dx + 500, dy + 280);
  EXPECT_LT(dialogArea.pictureColour, dialogArea.total / 50);
  EXPECT_GT(dialogArea.dark, 200);
  EXPECT_GT(dialogArea.colours.size(), 4u);
  // Around it the picture is as it was (no dimming), and the bar is still there.
  Region corner = Survey(withDialog, 0, bar, 100, bar + 100);
  EXPECT_EQ(corner.pictureColour, corner.total);
  Region lowerRight = Survey(withDialog, 700, 500 + bar, 800, 600 + bar);
  EXPECT_EQ(lowerRight.pictureColour, lowerRight.total);
  EXPECT_EQ(Survey(withDialog, 0, 0, 400, bar).pictureColour, 0);

  const char* path = std::getenv("VELDRAN_SCREENSHOT");
  std::string file = path ? path : ::testing::TempDir() + "veldran-dialog.bmp";
  EXPECT_TRUE(sdl::SaveBmp(withDialog, file));

  DestroyWindow(window);
  DestroyMenu(menu);
  UnregisterWindowClass("VELDRAN");
  sdl::Stop();
}

}  // namespace
