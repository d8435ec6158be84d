// The SDL backend on a real (offscreen or Xvfb) display: the Japanese menu bar above the picture and a
// modal dialog with Japanese text and a list box, checked in the presented frame. The frame is also
// written as a BMP (to $VELDRAN_SCREENSHOT when set) so a person can look at it.

#include "platform/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// SDL's video drivers and fontconfig keep a few allocations for the life of the process (and are
// built without frame pointers, so they cannot be named in a suppression): what the display set-up
// allocates is not counted as a leak.
struct LibrarySetUp {
  LibrarySetUp() { __lsan_disable(); }
  ~LibrarySetUp() { __lsan_enable(); }
};
#else
struct LibrarySetUp {};
#endif

namespace {

using namespace platform;

constexpr uint32_t kPicture = 0xFF2050A0;
constexpr uint32_t kStripe = 0xFFE0C040;

LResult Plain(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  return DefWindowProcedure(w, m, wp, lp);
}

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
  sdl::Capture withBox;
  options.onModalFrame = [&](WindowHandle modal, int frame) {
    if (!modal) {
      // A message box: look at it, then answer with the Y key as a player would.
      if (frame != 3) return;
      withBox = sdl::LastPresentedFrame();
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = 1;
      e.key.state = SDL_PRESSED;
      e.key.keysym.scancode = SDL_SCANCODE_Y;
      SDL_PushEvent(&e);
      return;
    }
    if (frame < 3) return;
    withDialog = sdl::LastPresentedFrame();
    GetWindowRect(modal, &dialogRect);
    EndDialog(modal, 7);
  };
  {
    [[maybe_unused]] LibrarySetUp quiet;
    ASSERT_TRUE(sdl::Start(options));
  }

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
  std::optional<LibrarySetUp> quiet(std::in_place);
  WindowHandle window =
      CreateWindowEx(0, "VELDRAN", "VELDRAN", kWsVisible | kWsCaption, outer.left, outer.top, outer.Width(),
                     outer.Height(), nullptr, menu, nullptr, nullptr);
  quiet.reset();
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

  // The quit question as an ImGui modal over the picture, answered Yes.
  EXPECT_EQ(ShowMessageBox(window, Utf8ToCp932("終了してもよろしいですか？"), Utf8ToCp932("終了"),
                           kMbYesNo | kMbIconQuestion),
            kIdYes);
  Region boxArea = Survey(withBox, 300, bar + 250, 500, bar + 350);
  EXPECT_LT(boxArea.pictureColour, boxArea.total);
  EXPECT_TRUE(sdl::SaveBmp(withBox, file + ".box.bmp"));

  // Full screen: the picture scaled into the desktop with its aspect kept; the bar only as an
  // overlay while attached.
  ASSERT_TRUE(SetFullScreen(window, true));
  SetMenu(window, nullptr);
  fb = GetDC(window);
  fb->MarkRect({0, 0, 800, 600});
  ReleaseDC(window, fb);
  sdl::Capture full = sdl::LastPresentedFrame();
  ASSERT_GT(full.width, 0);
  PictureLayout layout = FitPicture(800, 600, full.width, full.height);
  Region fitted =
      Survey(full, layout.x + 20, layout.y + 2, layout.x + layout.width - 20, layout.y + layout.height);
  EXPECT_EQ(fitted.pictureColour, fitted.total);
  if (layout.x > 0) {
    EXPECT_EQ(Survey(full, 0, 0, layout.x, full.height).pictureColour, 0);
  }
  SetMenu(window, menu);
  DrawMenuBar(window);
  sdl::Capture overlay = sdl::LastPresentedFrame();
  EXPECT_EQ(Survey(overlay, layout.x + 20, 0, layout.x + 200, bar - 2).pictureColour, 0);
  EXPECT_TRUE(sdl::SaveBmp(overlay, file + ".fullscreen.bmp"));
  ASSERT_TRUE(SetFullScreen(window, false));

  DestroyWindow(window);
  DestroyMenu(menu);
  UnregisterWindowClass("VELDRAN");
  sdl::Stop();
}

intptr_t NumberProc(WindowHandle dialog, uint32_t message, WParam wParam, LParam) {
  if (message == kWmInitDialog) {
    SetEditLimit(dialog, 1026, 3);
    return 1;
  }
  if (message == kWmCommand && LoWord(wParam) == kIdButtonOk) EndDialog(dialog, 1);
  return 0;
}

TEST(SdlBackend, AModalFiltersTypingHoldsTheCloseAndDropsItsKeys) {
  std::string typed;
  sdl::Options options;
  options.onModalFrame = [&](WindowHandle modal, int frame) {
    if (frame == 3) {
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      e.text.windowID = 1;
      std::strcpy(e.text.text, "12a34");
      SDL_PushEvent(&e);
      // A close request and an accelerator's keys while the modal runs.
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.windowID = 1;
      key.key.keysym.scancode = SDL_SCANCODE_F10;
      SDL_PushEvent(&key);
    }
    if (frame == 8) {
      typed = GetDlgItemText(modal, 1026, 100);
      EndDialog(modal, 2);
    }
  };
  {
    [[maybe_unused]] LibrarySetUp quiet;
    ASSERT_TRUE(sdl::Start(options));
  }
  WindowClassDesc desc;
  desc.className = "TYPING";
  desc.procedure = Plain;
  RegisterWindowClass(desc);
  std::optional<LibrarySetUp> quiet(std::in_place);
  WindowHandle window =
      CreateWindowEx(0, "TYPING", "", kWsVisible, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  quiet.reset();
  DialogTemplate t;
  t.title = Utf8ToCp932("数値入力");
  t.width = 240;
  t.height = 90;
  t.controls = {{1026, ControlKind::kEdit, "", {10, 10, 230, 32}, kEsNumber, 0},
                {1, ControlKind::kButton, "OK", {10, 50, 110, 80}, kBsDefault, 0}};
  RegisterDialogTemplate(111, t);
  EXPECT_EQ(DialogBoxParam(nullptr, 111, window, NumberProc, 0), 2);
  EXPECT_EQ(typed, "123");
  // The close waited for the modal to return; the keys pressed in it are gone.
  std::vector<uint32_t> after;
  Message m;
  while (PeekMessage(&m, true))
    if (m.message != kWmPaint)
      after.push_back(m.message);
    else
      BeginPaint(m.window, nullptr);
  EXPECT_EQ(std::count(after.begin(), after.end(), kWmClose), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), kWmSysKeyDown), 0);
  DestroyWindow(window);
  UnregisterWindowClass("TYPING");
  sdl::Stop();
}

// SDL events as the layer sees them: key codes, key messages with their modifiers, and mouse
// presses that count for the picture only when they start on it.
std::vector<Message> g_messages;
LResult Keep(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  if (m == kWmKeyDown || m == kWmSysKeyDown || m == kWmChar || m == kWmCommand)
    g_messages.push_back({w, m, wp, lp, 0});
  return DefWindowProcedure(w, m, wp, lp);
}

TEST(SdlBackend, EventsBecomeKeyStateMessagesAndPictureClicks) {
  {
    [[maybe_unused]] LibrarySetUp quiet;
    ASSERT_TRUE(sdl::Start());
  }
  WindowClassDesc desc;
  desc.className = "EVENTS";
  desc.procedure = Keep;
  RegisterWindowClass(desc);
  MenuHandle menu = JapaneseMenu();
  std::optional<LibrarySetUp> quiet(std::in_place);
  Rect outer = AdjustWindowRect({0, 0, 640, 480}, kWsCaption, true);
  WindowHandle window = CreateWindowEx(0, "EVENTS", "", kWsVisible, 0, 0, outer.Width(), outer.Height(),
                                       nullptr, menu, nullptr, nullptr);
  quiet.reset();
  ASSERT_NE(window, nullptr);
  const int bar = outer.Height() - 480;
  AcceleratorTable table = {{kModControl, 'Z', 40012}, {kModAlt, kVkReturn, 40001}};
  auto pump = [&] {
    Message m;
    for (int i = 0; i < 20; ++i)
      while (PeekMessage(&m, true)) {
        if (m.message == kWmPaint) BeginPaint(m.window, nullptr);
        if (!TranslateAccelerator(window, table, m)) DispatchMessage(m);
      }
  };
  pump();
  g_messages.clear();

  SDL_Window* sdlWindow = SDL_GetWindowFromID(1);
  ASSERT_NE(sdlWindow, nullptr);
  auto key = [&](SDL_Scancode code, uint16_t mod, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(sdlWindow);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  key(SDL_SCANCODE_SPACE, 0, true, false);
  key(SDL_SCANCODE_KP_ENTER, 0, true, false);
  pump();
  uint8_t state[256];
  ASSERT_EQ(ReadKeyboardState(state), InputStatus::kOk);
  EXPECT_EQ(state[dik::kSpace], 0x80);
  EXPECT_EQ(state[dik::kNumpadEnter], 0x80);
  key(SDL_SCANCODE_SPACE, 0, false, false);
  pump();
  ReadKeyboardState(state);
  EXPECT_EQ(state[dik::kSpace], 0);

  // Alt+Enter held: the accelerator fires once, the repeats send nothing; Ctrl+Z's item is greyed.
  g_messages.clear();
  key(SDL_SCANCODE_RETURN, KMOD_LALT, true, false);
  key(SDL_SCANCODE_RETURN, KMOD_LALT, true, true);
  key(SDL_SCANCODE_RETURN, KMOD_LALT, true, true);
  key(SDL_SCANCODE_RETURN, KMOD_LALT, false, false);
  key(SDL_SCANCODE_Z, KMOD_LCTRL, true, false);
  pump();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].message, kWmCommand);
  EXPECT_EQ(LoWord(g_messages[0].wParam), 40001);

  auto click = [&](int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(sdlWindow);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    pump();
    MouseState mouse;
    ReadMouseState(&mouse);
    return mouse.buttons[0];
  };
  EXPECT_EQ(click(100, bar / 2, true), 0);  // on the menu bar
  EXPECT_EQ(click(100, bar / 2, false), 0);
  EXPECT_EQ(click(100, bar + 100, true), 0x80);  // on the picture
  EXPECT_EQ(click(100, bar + 100, false), 0);

  // Full screen and back: the client area stays the picture; the window comes back where it was.
  Rect before, after, client;
  GetWindowRect(window, &before);
  ASSERT_TRUE(SetFullScreen(window, true));
  GetClientRect(window, &client);
  EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
  ASSERT_TRUE(SetFullScreen(window, false));
  GetWindowRect(window, &after);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(GetDisplayModes().empty());

  DestroyWindow(window);
  DestroyMenu(menu);
  UnregisterWindowClass("EVENTS");
  sdl::Stop();
}

}  // namespace
