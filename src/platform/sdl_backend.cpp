/*
 * Shows the program's main window through SDL and draws its menu bar, dialogs and message boxes
 * over the picture with ImGui. SDL events go into HandleEvent, which feeds the input state and
 * posts window messages; pixels come in through Present, are copied to a texture and drawn by
 * Render. Dialogs and boxes run in the nested loop of RunModal, where what the user does to a
 * dialog is collected during the frame and applied after it. Start must succeed before frames can
 * be captured, and Stop takes the backend out again.
 */
#include "platform/sdl_backend.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/backend.h"
#include "platform/debug_output.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace platform::sdl {
namespace {

// The base size of the UI font; the menu bar's height and the scale of list box fonts are worked
// out from it.
constexpr float kFontSize = 16.0f;

// Asks fontconfig for the file of the closest match to the named face. The file name belongs to
// the match pattern, so it is copied into `path` before that pattern is destroyed. Returns "" when
// fontconfig cannot start or gives no file.
std::string FindJapaneseFont() {
  std::string path;
  if (!FcInit()) return path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

// Maps a physical key, not the character it types, to the input layer's key code. The table is
// built on the first call; a key outside it gives 0, which HandleKey ignores.
uint8_t ScancodeToDik(SDL_Scancode code) {
  static const std::map<SDL_Scancode, uint8_t> kTable = [] {
    std::map<SDL_Scancode, uint8_t> t = {
        {SDL_SCANCODE_ESCAPE, dik::kEscape},  {SDL_SCANCODE_MINUS, dik::kMinus},
        {SDL_SCANCODE_EQUALS, dik::kEquals},  {SDL_SCANCODE_BACKSPACE, dik::kBack},
        {SDL_SCANCODE_TAB, dik::kTab},        {SDL_SCANCODE_RETURN, dik::kReturn},
        {SDL_SCANCODE_LCTRL, dik::kLControl}, {SDL_SCANCODE_RCTRL, dik::kRControl},
        {SDL_SCANCODE_LSHIFT, dik::kLShift},  {SDL_SCANCODE_RSHIFT, dik::kRShift},
        {SDL_SCANCODE_LALT, dik::kLMenu},     {SDL_SCANCODE_RALT, dik::kRMenu},
        {SDL_SCANCODE_SPACE, dik::kSpace},    {SDL_SCANCODE_F11, dik::kF11},
        {SDL_SCANCODE_F12, dik::kF12},        {SDL_SCANCODE_KP_7, dik::kNumpad7},
        {SDL_SCANCODE_KP_8, dik::kNumpad8},   {SDL_SCANCODE_KP_9, dik::kNumpad9},
        {SDL_SCANCODE_KP_4, dik::kNumpad4},   {SDL_SCANCODE_KP_5, dik::kNumpad5},
        {SDL_SCANCODE_KP_6, dik::kNumpad6},   {SDL_SCANCODE_KP_1, dik::kNumpad1},
        {SDL_SCANCODE_KP_2, dik::kNumpad2},   {SDL_SCANCODE_KP_3, dik::kNumpad3},
        {SDL_SCANCODE_KP_0, dik::kNumpad0},   {SDL_SCANCODE_KP_ENTER, dik::kNumpadEnter},
        {SDL_SCANCODE_HOME, dik::kHome},      {SDL_SCANCODE_UP, dik::kUp},
        {SDL_SCANCODE_PAGEUP, dik::kPrior},   {SDL_SCANCODE_LEFT, dik::kLeft},
        {SDL_SCANCODE_RIGHT, dik::kRight},    {SDL_SCANCODE_END, dik::kEnd},
        {SDL_SCANCODE_DOWN, dik::kDown},      {SDL_SCANCODE_PAGEDOWN, dik::kNext},
        {SDL_SCANCODE_INSERT, dik::kInsert},  {SDL_SCANCODE_DELETE, dik::kDelete},
    };
    // F1 to F10 are filled by counting up from kF1, which relies on their codes being consecutive;
    // F11 and F12 have entries of their own above.
    for (int i = 0; i < 10; ++i) t[static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i)] = dik::kF1 + i;
    // Covers 1 to 9; the 0 key gets its own line because SDL places it after 9.
    for (int i = 0; i < 9; ++i) t[static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i)] = dik::k1 + i;
    t[SDL_SCANCODE_0] = dik::k0;
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint8_t starts[] = {dik::kQ, dik::kA, dik::kZ};
    // The target codes run along the keyboard rows while SDL's run along the alphabet. 'W' is at
    // index 1 of the first row, so SDL_SCANCODE_A + 22 gets kQ + 1.
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i)
        t[static_cast<SDL_Scancode>(SDL_SCANCODE_A + (rows[r][i] - 'A'))] =
            static_cast<uint8_t>(starts[r] + i);
    return t;
  }();
  auto it = kTable.find(code);
  return it == kTable.end() ? 0 : it->second;
}

// Each SDL mask covers both the left and the right key, so either one sets the flag.
uint32_t Modifiers(uint16_t mod) {
  uint32_t m = 0;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModControl;
  if (mod & KMOD_ALT) m |= kModAlt;
  return m;
}

// Converts text for display and drops the carriage returns, so a "\r\n" line end becomes the
// single "\n" that ImGui breaks lines on.
std::string Utf8Lines(std::string_view cp932) {
  std::string text = Cp932ToUtf8(cp932);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A user action seen while drawing a dialog; applied after the frame, since it may open another
// modal loop.
struct Action {
  // `value` is the row for kSelect and kDoubleClick and +1 or -1 for kStep; `text` is CP932 and
  // used by kType alone.
  enum Kind { kNone, kType, kClick, kSelect, kDoubleClick, kFocus, kStep, kEnter, kEscape } kind = kNone;
  WindowHandle dialog = nullptr;
  int id = 0;
  int value = 0;
  std::string text;
};

// The state of one open dialog or box. `serial` gives its ImGui popup a lasting identity. For a
// box, `answer` is preset to what counts when no button is chosen, and `done` ends its loop; a
// dialog ends through its own `ended` flag instead.
struct Modal {
  int serial = 0;
  WindowHandle dialog = nullptr;  // null for a message box
  std::string title, text;
  uint32_t flags = 0;
  int answer = 0;
  bool done = false;
  bool firstFrame = true;
};

// Hosts a single program window, the first one created that is not a dialog. When host_ is set,
// window_ and renderer_ are set too, since WindowCreated assigns it only after both exist;
// texture_ may still be null for an empty client area. Dialogs get no SDL window of their own but
// are drawn as ImGui popups inside the host's.
class SdlBackend : public Backend {
 public:
  explicit SdlBackend(Options options) : options_(std::move(options)) {}

  bool Init() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      DebugWrite(std::string("SDL video could not start: ") + SDL_GetError() + "\n");
      return false;
    }
    // A private event type whose only job is to end a wait; HandleEvent drops it.
    wakeEvent_ = SDL_RegisterEvents(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file next to the player's data
    // The pointer shape is set by ShowCursor; without this flag ImGui's SDL layer would set its
    // own each frame.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    std::string font = FindJapaneseFont();
    // An empty path is caught first, so the font loader is not handed one.
    if (font.empty() ||
        !io.Fonts->AddFontFromFileTTF(font.c_str(), kFontSize, nullptr, io.Fonts->GetGlyphRangesJapanese())) {
      DebugWrite("The Japanese UI font (IPAGothic) was not found; menus fall back to ImGui's own font\n");
      io.Fonts->AddFontDefault();
    }
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    // A modal keeps the last picture visible as it was.
    style.Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_PopupBg].w = 1.0f;  // dialogs are opaque over the picture
    style.WindowRounding = 0;
    // With ImGui's default vertical padding of 3 this is 16 + 2 * 3 = 22, the value barHeight_
    // starts with.
    barHeight_ = static_cast<int32_t>(kFontSize + style.FramePadding.y * 2);
    return true;
  }

  // The host goes first because its renderer and ImGui's SDL layers need both the ImGui context
  // and SDL video still running. The context is tested since Init can fail before creating one.
  ~SdlBackend() override {
    DestroyHost();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    for (auto& [handle, cursor] : cursors_) SDL_FreeCursor(cursor);
    if (arrow_) SDL_FreeCursor(arrow_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  Capture LastFrame() const { return lastFrame_; }

  // ---- Backend ------------------------------------------------------------------------------------

  void PumpEvents() override {
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
      HandleEvent(e);
      any = true;
    }
    // ImGui needs frames to open and follow its menus even while the picture does not change.
    uint32_t now = SDL_GetTicks();
    // Draws at most once every 8 ms from here. The unsigned difference survives the wrap of the
    // tick counter: from 0xFFFFFFFC to 6 it is 10, so a frame is drawn.
    if (host_ && (any || menuActive_) && now - lastRender_ >= 8) Render();
  }

  // With a null event SDL leaves what arrived in the queue, so the next PumpEvents still sees it.
  void WaitEvents(int timeoutMs) override { SDL_WaitEventTimeout(nullptr, timeoutMs); }

  // Ends a wait in WaitEvents or RunModal by queueing the private event; SDL lets other threads
  // push events.
  void Wake() override {
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  int32_t MenuBarHeight() override { return barHeight_; }

  Rect DesktopRect() override {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0, 1024, 768};
    // SDL gives a corner and a size, Rect holds two corners: a display at x 1920 that is 1280 wide
    // becomes left 1920, right 3200.
    return {r.x, r.y, r.x + r.w, r.y + r.h};
  }

  void WindowCreated(NativeWindow& w) override {
    // Dialogs are drawn by ImGui, and while a host exists further windows get nothing on screen.
    if (w.className == "#dialog" || host_) return;
    // The window starts hidden; WindowChanged shows it once the program's window is visible. Sizes
    // are raised to at least 1 for windows that still have no client area.
    window_ =
        SDL_CreateWindow(Cp932ToUtf8(w.title).c_str(), w.position.x, w.position.y, std::max(1, w.clientWidth),
                         std::max(1, w.OuterHeight(barHeight_)), SDL_WINDOW_HIDDEN);
    if (!window_) {
      DebugWrite(std::string("SDL window: ") + SDL_GetError() + "\n");
      return;
    }
    // No vertical sync: the program has no frame cap and must never wait on the display.
    // The offscreen driver has no GPU behind it; asking for one only loads GL libraries for nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    if (!offscreen) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // On failure host_ stays null, so later dialogs end at once with -1 and message boxes take the
    // SimpleBox way.
    if (!renderer_) {
      DebugWrite(std::string("SDL renderer: ") + SDL_GetError() + "\n");
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return;
    }
    // Set before MakeTexture, which reads the client size from host_ and makes nothing without it.
    host_ = &w;
    hostHandle_ = w.Handle();
    MakeTexture();
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    ImGui_ImplSDLRenderer_Init(renderer_);
  }

  void WindowDestroyed(NativeWindow& w) override {
    if (&w == host_) DestroyHost();
  }

  // Brings the SDL window in line with the program's window. Size and position are set only when
  // they differ, so a new title alone does not disturb them, and in full screen both are left
  // alone.
  void WindowChanged(NativeWindow& w) override {
    if (&w != host_ || !window_) return;
    SDL_SetWindowTitle(window_, Cp932ToUtf8(w.title).c_str());
    if (!w.fullScreen) {
      int width = std::max(1, w.clientWidth), height = std::max(1, w.OuterHeight(barHeight_));
      int cw, ch;
      SDL_GetWindowSize(window_, &cw, &ch);
      if (cw != width || ch != height) SDL_SetWindowSize(window_, width, height);
      int x, y;
      SDL_GetWindowPosition(window_, &x, &y);
      if (x != w.position.x || y != w.position.y) SDL_SetWindowPosition(window_, w.position.x, w.position.y);
    }
    // The texture must have the client area's exact size, because Present uploads rectangles in
    // client coordinates.
    if (textureWidth_ != w.clientWidth || textureHeight_ != w.clientHeight) MakeTexture();
    if (w.visible)
      SDL_ShowWindow(window_);
    else
      SDL_HideWindow(window_);
    if (w.visible) Render();
  }

  // Uploads only the marked part of the frame, or all of it when uploadAll_ says the texture's
  // contents cannot be relied on, and then draws.
  void Present(NativeWindow& w) override {
    if (&w != host_ || !texture_) return;
    Rect r = w.frame.Marked();
    if (uploadAll_) r = {0, 0, w.clientWidth, w.clientHeight};
    if (r.Width() > 0 && r.Height() > 0) {
      // The source pointer starts at the rectangle's first pixel while the pitch stays that of a
      // whole row. A mark from (10, 20) to (110, 70) copies 100 pixels from each of 50 rows,
      // starting at row 20, column 10.
      SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
      SDL_UpdateTexture(texture_, &area, w.frame.Row(r.top) + r.left, w.clientWidth * 4);
    }
    uploadAll_ = false;
    Render();
  }

  void RunDialog(NativeWindow& dialog) override {
    if (!host_) {
      // No window to show it in: say so where someone can see it and cancel.
      DebugWrite("A dialog was asked for with no window to show it in: " + dialog.title + "\n");
      EndDialog(dialog.Handle(), -1);
      return;
    }
    Modal modal;
    // A fresh number per modal keeps ImGui from taking a new popup for an earlier one with the
    // same title.
    modal.serial = ++serial_;
    modal.dialog = dialog.Handle();
    RunModal(modal, [&] {
      // Looked up by handle each time, since the dialog may have been destroyed while its actions
      // were applied; a missing dialog counts as ended.
      NativeWindow* live = FindWindow(modal.dialog);
      return !live || !live->dialog || live->dialog->ended;
    });
  }

  int RunMessageBox(NativeWindow* owner, std::string_view text, std::string_view title,
                    uint32_t flags) override {
    (void)owner;
    uint32_t buttons = flags & kMbButtonMask;
    if (!host_) return SimpleBox(text, title, flags);
    Modal modal;
    modal.serial = ++serial_;
    modal.title = Cp932ToUtf8(title);
    modal.text = Utf8Lines(text);
    modal.flags = flags;
    // Preset to the answer for a box left without choosing a button: No, Cancel, or OK when that
    // is the only button. Escape and the loss of the host window both leave it as it is.
    modal.answer = buttons == kMbYesNo ? kIdNo : buttons == kMbOkCancel ? kIdCancel : kIdOk;
    RunModal(modal, [&] { return modal.done; });
    return modal.answer;
  }

  // Modes of the first display, in SDL's order; one that cannot be read is left out.
  std::vector<DisplayMode> DisplayModes() override {
    std::vector<DisplayMode> modes;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) == 0)
        modes.push_back({m.w, m.h, static_cast<int32_t>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
    }
    return modes;
  }

  bool SetFullScreen(NativeWindow& w, bool fullScreen) override {
    if (&w != host_ || !window_) return false;
    // This kind of full screen keeps the desktop's display mode; Layout then fits the picture into
    // the larger window.
    if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      DebugWrite(std::string("Full screen: ") + SDL_GetError() + "\n");
      return false;
    }
    uploadAll_ = true;
    return true;
  }

  // A null cursor hides the pointer. Otherwise the cursor's image is turned into an SDL cursor on
  // first use and kept in cursors_; a handle without a usable image gets the system arrow.
  void ShowCursor(CursorHandle cursor) override {
    if (!cursor) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Cursor* shown = nullptr;
    if (const CursorImage* image = GetCursorImage(cursor)) {
      auto it = cursors_.find(cursor);
      if (it == cursors_.end()) {
        // The surface borrows the image's pixels, so freeing it below leaves the image intact.
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image->pixels.data()), image->width,
                                               image->height, 32, image->width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Cursor* made = surface ? SDL_CreateColorCursor(surface, image->hotX, image->hotY) : nullptr;
        if (surface) SDL_FreeSurface(surface);
        // A failed conversion is stored as null too, so it is not tried again on every call.
        it = cursors_.emplace(cursor, made).first;
      }
      shown = it->second;
    }
    if (!shown) {
      if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
      shown = arrow_;
    }
    if (shown) SDL_SetCursor(shown);
  }

  // Turns a client position into window coordinates, the reverse of ToClient. If a picture 640
  // wide is shown 1280 wide from x 0, client x 100 goes to window x 200. The stored pointer is
  // updated at once, without waiting for the motion event.
  bool WarpPointer(NativeWindow& w, Point client) override {
    if (&w != host_ || !window_) return false;
    PictureLayout layout = Layout();
    int x = layout.x + client.x * layout.width / std::max(1, w.clientWidth);
    int y = layout.y + client.y * layout.height / std::max(1, w.clientHeight);
    SDL_WarpMouseInWindow(window_, x, y);
    w.pointer = client;
    return true;
  }

 private:
  // Taken apart in reverse order: ImGui's layers, the texture, the renderer, then the window. A
  // non-null renderer_ means ImGui's layers were started, because a failed WindowCreated leaves it
  // null. Calling this again does nothing.
  void DestroyHost() {
    if (!host_ && !window_) return;
    if (renderer_) {
      ImGui_ImplSDLRenderer_Shutdown();
      ImGui_ImplSDL2_Shutdown();
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    host_ = nullptr;
    hostHandle_ = nullptr;
  }

  // Replaces the texture with one of the current client size. An empty client area leaves it null,
  // which Present and Render check for. The new texture has no defined contents, hence uploadAll_.
  void MakeTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (!host_ || !renderer_ || host_->clientWidth <= 0 || host_->clientHeight <= 0) return;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 host_->clientWidth, host_->clientHeight);
    textureWidth_ = host_->clientWidth;
    textureHeight_ = host_->clientHeight;
    uploadAll_ = true;
  }

  bool BarShown() const { return host_ && host_->menu && host_->menuAttached; }

  // Where the picture sits in window coordinates.
  PictureLayout Layout() const {
    if (!host_ || !window_) return {};
    int ww, wh;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (host_->fullScreen) return FitPicture(host_->clientWidth, host_->clientHeight, ww, wh);
    // In a window the picture is not scaled, only moved below the menu bar: 640 x 480 under a
    // 22-pixel bar sits at (0, 22).
    return {0, BarShown() ? barHeight_ : 0, host_->clientWidth, host_->clientHeight};
  }

  // Needs a host: host_ is dereferenced without a test, so callers check it first.
  Point ToClient(int x, int y) const {
    return MapToPicture(Layout(), host_->clientWidth, host_->clientHeight, x, y);
  }

  // The right and bottom edges are exclusive: with a width of 640, x 639 is on the picture and 640
  // is not.
  bool OnPicture(Point p) const {
    return host_ && p.x >= 0 && p.y >= 0 && p.x < host_->clientWidth && p.y < host_->clientHeight;
  }

  // The pointer belongs to the UI (bar, popup, modal) rather than the picture.
  bool UiHasPointer() const { return !modals_.empty() || ImGui::GetIO().WantCaptureMouse || menuActive_; }

  // Queues the message rather than sending it, so the window procedure does not run in the middle
  // of event handling or drawing. Without a host the message is dropped.
  void Post(uint32_t message, WParam wParam, LParam lParam, uint32_t modifiers = 0) {
    if (hostHandle_) PostMessageRecord({hostHandle_, message, wParam, lParam, modifiers});
  }

  void HandleEvent(const SDL_Event& e) {
    if (e.type == wakeEvent_) return;
    // ImGui needs the event for its own state, but the WantCapture flags read below change only at
    // the next NewFrame, so they describe the last frame drawn.
    if (host_) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT:
        RequestClose();
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // A reset can lose what the texture held. Making it anew also asks for a full upload, and
        // the repaint request brings the picture back.
        MakeTexture();
        if (hostHandle_) InvalidateRect(hostHandle_, nullptr);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(e.key);
        break;
      case SDL_TEXTINPUT:
        // Each CP932 byte is its own kWmChar, so a double-byte character arrives as two messages,
        // lead byte first. The uint8_t cast keeps bytes from 0x80 up from turning negative.
        if (modals_.empty() && !ImGui::GetIO().WantTextInput)
          for (char c : Utf8ToCp932(e.text.text)) Post(kWmChar, static_cast<uint8_t>(c), 1);
        break;
      case SDL_MOUSEMOTION: {
        if (!host_) break;
        // Relative motion is recorded wherever the pointer is; only the window messages below
        // depend on its being over the picture.
        input_feed::AddMotion(e.motion.xrel, e.motion.yrel);
        Point p = ToClient(e.motion.x, e.motion.y);
        host_->pointer = p;
        if (OnPicture(p) && !UiHasPointer()) {
          Post(kWmSetCursor, reinterpret_cast<WParam>(hostHandle_), 1);
          Post(kWmMouseMove, 0, MakeLParam(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)));
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!host_) break;
        // Middle and extra buttons reach the button state as 2 and 3 but cause no window message.
        int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                     : e.button.button == SDL_BUTTON_RIGHT  ? 1
                     : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : 3;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Point p = ToClient(e.button.x, e.button.y);
        // A press that starts on the bar, a popup or a modal is the UI's, never the picture's.
        if (down && (!OnPicture(p) || UiHasPointer())) break;
        // Releases get here even over the bar or a popup, so a button pressed on the picture and
        // let go elsewhere does not stay down.
        input_feed::SetButton(button, down);
        if (button <= 1 && OnPicture(p)) {
          uint32_t message =
              button == 0 ? (down ? kWmLButtonDown : kWmLButtonUp) : (down ? kWmRButtonDown : kWmRButtonUp);
          Post(message, 0, MakeLParam(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)));
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        // One notch up adds 120, two notches down add -240.
        if (modals_.empty()) input_feed::AddWheel(e.wheel.y * 120);
        break;
      default:
        break;
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& e) {
    // Only events of the host's own SDL window count.
    if (!window_ || e.windowID != SDL_GetWindowID(window_)) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The input state changes at once, while the activation messages wait in the queue.
        input_feed::SetFocus(true);
        Post(kWmActivateApp, 1, 0);
        Post(kWmActivate, kWaActive, 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        input_feed::SetFocus(false);
        Post(kWmActivateApp, 0, 0);
        Post(kWmActivate, kWaInactive, 0);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The window's contents may be damaged or of a new size, so the next Present uploads the
        // whole picture.
        uploadAll_ = true;
        if (hostHandle_) InvalidateRect(hostHandle_, nullptr);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        RequestClose();
        break;
      default:
        break;
    }
  }

  void RequestClose() {
    // A close while a modal runs waits until the modal has returned.
    if (!modals_.empty())
      closeHeld_ = true;
    else
      Post(kWmClose, 0, 0);
  }

  // Updates the key state and posts the key message. Keys without a code here are ignored, and
  // auto-repeat comes in as further presses.
  void HandleKey(const SDL_KeyboardEvent& e) {
    uint8_t code = ScancodeToDik(e.keysym.scancode);
    if (!code) return;
    bool down = e.type == SDL_KEYDOWN;
    if (!down) {
      // A release is recorded even while a modal is open, so a key held when it opened does not
      // stay down; only the message is withheld.
      input_feed::SetKey(code, false);
      if (modals_.empty()) Post(kWmKeyUp, VirtualKeyOf(code), 0);
      return;
    }
    // Keys pressed in a modal or in a menu belong to it: they reach neither the picture nor the
    // accelerators.
    if (!modals_.empty() || ImGui::GetIO().WantCaptureKeyboard) return;
    input_feed::SetKey(code, true);
    uint16_t vk = VirtualKeyOf(code);
    // A key without a virtual key code changes the key state but sends no message.
    if (!vk) return;
    uint32_t modifiers = Modifiers(e.keysym.mod);
    // As on Windows, F10 and keys pressed with Alt arrive as system keys.
    bool system = (modifiers & kModAlt) || vk == kVkF10;
    // The low part of lParam is a repeat count of 1; the repeat bit marks presses made by holding
    // the key.
    Post(system ? kWmSysKeyDown : kWmKeyDown, vk, 1 | (e.repeat ? kKeyRepeatBit : 0), modifiers);
  }

  // ---- drawing ------------------------------------------------------------------------------------

  void DrawMenuItems(Menu& menu) {
    for (Menu::Item& item : menu.Items()) {
      if (item.separator) {
        ImGui::Separator();
        continue;
      }
      // ImGui hides what follows "##" but makes it part of the identity, so the item's address
      // keeps two entries with the same label apart.
      std::string label =
          MenuLabelUtf8(item.text) + "##" + std::to_string(reinterpret_cast<uintptr_t>(&item));
      bool enabled = !(item.state & (kMfGrayed | kMfDisabled));
      if (item.popup) {
        if (ImGui::BeginMenu(label.c_str(), enabled)) {
          // Submenus are drawn by the same function, to whatever depth the menu has.
          DrawMenuItems(*item.popup);
          ImGui::EndMenu();
        }
      } else if (ImGui::MenuItem(label.c_str(), nullptr, (item.state & kMfChecked) != 0, enabled)) {
        // Posted, so the command runs after the frame; it could open a modal, whose loop draws
        // frames of its own.
        Post(kWmCommand, MakeWParam(static_cast<uint16_t>(item.id), 0), 0);
      }
    }
  }

  void DrawMenuBar() {
    // Cleared first, so a bar that is no longer shown cannot keep the pointer from the picture.
    menuActive_ = false;
    if (!BarShown()) return;
    ImGui::BeginDisabled(!modals_.empty());
    if (ImGui::BeginMainMenuBar()) {
      DrawMenuItems(*host_->menu);
      // True while the pointer is over the bar or a popup is open. PumpEvents then keeps drawing
      // frames, and UiHasPointer keeps mouse presses from the picture.
      menuActive_ = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) ||
                    ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
      ImGui::EndMainMenuBar();
    }
    ImGui::EndDisabled();
  }

  // Keeps what the user types within the edit's rules as it is typed: digits only for a number
  // edit, and no more CP932 bytes than its limit (cut on a character boundary).
  static int EditCallback(ImGuiInputTextCallbackData* data) {
    // DrawControl passes the control itself as user data.
    const auto* c = static_cast<const ControlState*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
      return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
    // A limit of 0 means none.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && c->limit) {
      std::string cp932 = Utf8ToCp932(std::string_view(data->Buf, data->BufTextLen));
      if (cp932.size() > c->limit) {
        // With a limit of 5, three double-byte characters take 6 bytes; the cut falls at 4 and
        // keeps two of them.
        std::string kept = Cp932ToUtf8(std::string_view(cp932).substr(0, Cp932PrefixLength(cp932, c->limit)));
        // Edited through ImGui's own calls so that its text length and cursor stay in step with
        // the buffer.
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, kept.c_str());
      }
    }
    return 0;
  }

  // Draws one control at its place in the dialog and records what the user did to it in actions_.
  // The control itself is not changed here. `top` is the title bar's height, added because ImGui
  // counts positions from the top of the whole popup.
  void DrawControl(NativeWindow& dialog, const ControlState& c, float top) {
    WindowHandle handle = dialog.Handle();
    ImGui::SetCursorPos(ImVec2(static_cast<float>(c.rect.left), top + c.rect.top));
    // At least 1 each way, since ImGui reads a size of zero as a request to choose its own.
    ImVec2 size(static_cast<float>(std::max(1, c.rect.Width())),
                static_cast<float>(std::max(1, c.rect.Height())));
    // Built from the control id, so buttons with equal captions stay distinct.
    std::string id = "##c" + std::to_string(c.id);
    ImGui::BeginDisabled(!c.enabled);
    switch (c.kind) {
      case ControlKind::kStatic:
        ImGui::PushTextWrapPos(static_cast<float>(c.rect.right));
        ImGui::TextUnformatted(Utf8Lines(c.text).c_str());
        ImGui::PopTextWrapPos();
        break;
      case ControlKind::kEdit: {
        // Kept between frames, keyed by dialog and control, because the text being typed must
        // survive until the edit is left.
        auto& buffer = editBuffers_[{handle, c.id}];
        // While the user edits, ImGui owns the text; otherwise show the control's.
        bool active = activeEdit_ == std::make_pair(handle, c.id);
        if (!active) {
          std::string utf8 = Cp932ToUtf8(c.text);
          buffer.assign(utf8.begin(), utf8.end());
          // Leaves at least 256 bytes to type into: 10 bytes of text get a buffer of 1024, 1000
          // bytes get 1256. The zero fill also ends the string.
          buffer.resize(std::max<size_t>(buffer.size() + 256, 1024), '\0');
        }
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackEdit;
        if (c.style & kEsNumber) flags |= ImGuiInputTextFlags_CallbackCharFilter;
        if (c.style & kEsReadOnly) flags |= ImGuiInputTextFlags_ReadOnly;
        // Done on the first frame only; repeating it would pull the focus back whenever the user
        // moved to another control.
        if (modals_.back().firstFrame && modals_.back().dialog == handle && dialog.dialog->focus == c.id)
          ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(size.x);
        if (ImGui::InputText(id.c_str(), buffer.data(), buffer.size(), flags, EditCallback,
                             const_cast<ControlState*>(&c)))
          actions_.push_back({Action::kType, handle, c.id, 0, Utf8ToCp932(buffer.data())});
        // Reported once, when the edit becomes active, so that the dialog's own idea of the focus
        // follows.
        if (ImGui::IsItemActivated()) actions_.push_back({Action::kFocus, handle, c.id, 0, {}});
        if (ImGui::IsItemActive())
          activeEdit_ = {handle, c.id};
        else if (active)
          activeEdit_ = {};
        break;
      }
      case ControlKind::kButton:
        if (ImGui::Button((MenuLabelUtf8(c.text) + id).c_str(), size))
          actions_.push_back({Action::kClick, handle, c.id, 0, {}});
        break;
      case ControlKind::kRadioButton:
        if (ImGui::RadioButton((MenuLabelUtf8(c.text) + id).c_str(), c.checked))
          actions_.push_back({Action::kClick, handle, c.id, 0, {}});
        break;
      case ControlKind::kListBox:
        if (ImGui::BeginListBox(id.c_str(), size)) {
          // The list's own font: the UI face at the nearest size to the cell height it was given.
          if (c.fontHeight > 0) ImGui::SetWindowFontScale(static_cast<float>(c.fontHeight) / kFontSize);
          for (size_t i = 0; i < c.items.size(); ++i) {
            // The row number keeps rows with the same text apart.
            std::string row = Cp932ToUtf8(c.items[i]) + "##r" + std::to_string(i);
            if (ImGui::Selectable(row.c_str(), static_cast<int>(i) == c.selection,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
              // Selectable reports both presses of a double click, so a kSelect for the row comes
              // before its kDoubleClick.
              bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
              actions_.push_back(
                  {twice ? Action::kDoubleClick : Action::kSelect, handle, c.id, static_cast<int>(i), {}});
            }
          }
          ImGui::EndListBox();
        }
        break;
      case ControlKind::kUpDown: {
        float half = std::max(1.0f, size.y / 2);
        if (ImGui::ArrowButton((id + "u").c_str(), ImGuiDir_Up))
          actions_.push_back({Action::kStep, handle, c.id, 1, {}});
        // The lower arrow starts halfway down: 10 pixels below the top for a control 20 high.
        ImGui::SetCursorPos(ImVec2(static_cast<float>(c.rect.left), top + c.rect.top + half));
        if (ImGui::ArrowButton((id + "d").c_str(), ImGuiDir_Down))
          actions_.push_back({Action::kStep, handle, c.id, -1, {}});
        break;
      }
    }
    ImGui::EndDisabled();
  }

  // Draws the modal at `level` and, from inside its popup, the one above it. ImGui stacks popups
  // by this nesting, so a modal opened over another must be drawn before the lower one's EndPopup.
  void DrawModal(size_t level) {
    Modal& m = modals_[level];
    NativeWindow* dialog = m.dialog ? FindWindow(m.dialog) : nullptr;
    // ImGui identifies a popup by what follows "###" alone, so a dialog can change its title
    // without becoming a new popup.
    std::string title =
        (dialog ? Cp932ToUtf8(dialog->title) : m.title) + "###modal" + std::to_string(m.serial);
    if (!ImGui::IsPopupOpen(title.c_str())) ImGui::OpenPopup(title.c_str());
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    float titleBar = ImGui::GetFrameHeight();
    if (dialog) {
      // The dialog's own place: desktop coordinates relative to the SDL window.
      Point origin = host_->fullScreen ? Point{DesktopRect().left, DesktopRect().top} : host_->position;
      ImVec2 area = ImGui::GetMainViewport()->Size;
      // Kept inside the window, whatever it was placed over.
      float x = std::clamp(static_cast<float>(dialog->position.x - origin.x), 0.0f,
                           std::max(0.0f, area.x - dialog->clientWidth));
      // In an area 502 high, a dialog of 200 with a title bar of 22 can start no lower than 280.
      // The inner max keeps the upper bound from falling below 0 for a dialog taller than the
      // window, since std::clamp needs ordered bounds.
      float y = std::clamp(static_cast<float>(dialog->position.y - origin.y), 0.0f,
                           std::max(0.0f, area.y - dialog->clientHeight - titleBar));
      ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(static_cast<float>(dialog->clientWidth),
                                      static_cast<float>(dialog->clientHeight) + titleBar));
      flags |= ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar;
    } else {
      ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      flags |= ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove;
    }
    // EndPopup belongs only to a BeginPopupModal that returned true, hence the return here.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, flags)) return;
    if (dialog) {
      // Copy: controls may change while we draw (nothing is applied before the frame ends, though).
      std::vector<ControlState> controls = dialog->dialog->controls;
      for (const ControlState& c : controls) DrawControl(*dialog, c, titleBar);
    } else {
      DrawBox(m);
    }
    // Enter and Escape act on the topmost modal only, so one key press does not also close those
    // beneath it.
    bool top = level + 1 == modals_.size();
    if (top && dialog) {
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
          ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
        actions_.push_back({Action::kEnter, m.dialog, 0, 0, {}});
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
        actions_.push_back({Action::kEscape, m.dialog, 0, 0, {}});
    }
    if (!top) DrawModal(level + 1);
    ImGui::EndPopup();
  }

  void DrawBox(Modal& m) {
    // Draws the contents of a message box and takes its keys. A choice writes the answer and sets
    // `done`, which RunModal reads after the frame.
    uint32_t icon = m.flags & kMbIconMask;
    if (icon) {
      static const char* kMarks[] = {"", "(X)", "(?)", "(!)", "(i)"};
      ImVec4 colours[] = {{0, 0, 0, 1},
                          {0.8f, 0.1f, 0.1f, 1},
                          {0.1f, 0.3f, 0.8f, 1},
                          {0.8f, 0.6f, 0, 1},
                          {0.1f, 0.3f, 0.8f, 1}};
      // The icon's bits give the index: 0x30 >> 4 is 3, the "(!)" mark. Values above 4 use the
      // last entry.
      uint32_t index = std::min<uint32_t>(icon >> 4, 4);
      ImGui::TextColored(colours[index], "%s", kMarks[index]);
      ImGui::SameLine();
    }
    ImGui::TextUnformatted(m.text.c_str());
    ImGui::Spacing();
    uint32_t buttons = m.flags & kMbButtonMask;
    auto button = [&](const char* label, int answer, bool first) {
      if (!first) ImGui::SameLine();
      if (ImGui::Button(label, ImVec2(96, 0))) {
        m.answer = answer;
        m.done = true;
      }
    };
    bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                 ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
    if (buttons == kMbYesNo) {
      button("\xe3\x81\xaf\xe3\x81\x84 (Y)", kIdYes, true);              // "はい"
      button("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88 (N)", kIdNo, false);  // "いいえ"
      // The comma joins both assignments under the one `if`, here and in the lines below.
      if (enter) m.answer = (m.flags & kMbDefButton2) ? kIdNo : kIdYes, m.done = true;
      // Escape sets no answer, so the one preset by RunMessageBox, No, stands.
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) m.done = true;
      if (ImGui::IsKeyPressed(SDL_SCANCODE_Y, false)) m.answer = kIdYes, m.done = true;
      if (ImGui::IsKeyPressed(SDL_SCANCODE_N, false)) m.answer = kIdNo, m.done = true;
    } else {
      button("OK", kIdOk, true);
      if (buttons == kMbOkCancel)
        button("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab", kIdCancel, false);
      if (enter)
        m.answer = (buttons == kMbOkCancel && (m.flags & kMbDefButton2)) ? kIdCancel : kIdOk, m.done = true;
      // The preset answer stands here too: Cancel if there is such a button, otherwise OK.
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) m.done = true;
    }
  }

  // Draws one whole frame. The UI is built first and painted last, so the bar and the modals lie
  // over the picture. It does not ask the program for new pixels but shows what the texture holds.
  void Render() {
    if (!host_ || !renderer_) return;
    lastRender_ = SDL_GetTicks();
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawMenuBar();
    if (!modals_.empty()) DrawModal(0);
    ImGui::Render();

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    PictureLayout layout = Layout();
    int ww, wh, ow, oh;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Window coordinates and output pixels differ on scaled displays. With a window 640 wide and
    // an output of 1280, sx is 2, and with sy also 2 a picture at y 22 is drawn from pixel 44. A
    // zero window size gives a factor of 1 instead of a division by zero.
    float sx = ww > 0 ? static_cast<float>(ow) / ww : 1, sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
    SDL_Rect target{static_cast<int>(layout.x * sx), static_cast<int>(layout.y * sy),
                    static_cast<int>(layout.width * sx), static_cast<int>(layout.height * sy)};
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    if (options_.keepPresentedFrames) {
      lastFrame_.width = ow;
      lastFrame_.height = oh;
      lastFrame_.pixels.resize(static_cast<size_t>(ow) * oh);
      // Read after the UI is painted, so the capture includes it, and before presenting, after
      // which the back buffer's contents are no longer defined.
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, lastFrame_.pixels.data(), ow * 4);
    }
    SDL_RenderPresent(renderer_);
    // Every open modal was drawn in this frame, so none is on its first one any more.
    for (Modal* m : openModals_) m->firstFrame = false;
  }

  // Hands the recorded actions to the dialogs in the order they were made.
  void ApplyActions() {
    // Taken into a local list first: applying an action can open another modal, whose frames fill
    // and apply actions_ while this loop is still running.
    std::vector<Action> pending = std::move(actions_);
    actions_.clear();
    for (const Action& a : pending) {
      // An earlier action in the list may have closed the dialog.
      if (!FindWindow(a.dialog)) continue;
      switch (a.kind) {
        case Action::kType:
          dialog_user::TypeText(a.dialog, a.id, a.text);
          break;
        case Action::kClick:
          dialog_user::Click(a.dialog, a.id);
          break;
        case Action::kSelect:
          dialog_user::Select(a.dialog, a.id, a.value);
          break;
        case Action::kDoubleClick:
          dialog_user::DoubleClick(a.dialog, a.id, a.value);
          break;
        case Action::kFocus:
          dialog_user::Focus(a.dialog, a.id);
          break;
        case Action::kStep:
          dialog_user::Step(a.dialog, a.id, a.value);
          break;
        case Action::kEnter:
          dialog_user::PressEnter(a.dialog);
          break;
        case Action::kEscape:
          dialog_user::PressEscape(a.dialog);
          break;
        case Action::kNone:
          break;
      }
    }
  }

  // The nested loop of a dialog or box: keeps the picture, repaints on expose, serves other threads'
  // calls, and runs nothing else of the program until `ended` says so.
  template <typename Ended>
  void RunModal(Modal& modal, Ended ended) {
    // The loop works on this copy in modals_, which drawing changes; the caller's `modal` is
    // refreshed from it because `ended` may read that one.
    modals_.push_back(modal);
    openModals_.push_back(&modals_.back());
    size_t level = modals_.size() - 1;
    int frame = 0;
    for (;;) {
      ServeCrossThreadCalls();
      SDL_Event e;
      while (SDL_PollEvent(&e)) HandleEvent(e);
      // Sent directly, not posted, because the program's own message loop does not run while the
      // modal does.
      if (host_ && host_->needsPaint && hostHandle_) SendMessage(hostHandle_, kWmPaint, 0, 0);
      // Handling an event or the paint may have destroyed the host; with nothing left to draw on,
      // the modal ends with the answer it has.
      if (!host_) break;
      Render();
      // Copied before the actions are applied, so the caller sees what this frame's drawing
      // decided.
      modal = modals_[level];
      ApplyActions();
      ++frame;
      if (options_.onModalFrame) options_.onModalFrame(modal.dialog, frame);
      if (modals_[level].done) modal = modals_[level];
      // A dialog ends through `ended`, a message box through `done`.
      if (ended() || modals_[level].done) break;
      // Sleeps until an event or for 15 ms, so an idle modal still draws and serves other threads.
      // The event stays in the queue for the poll above.
      SDL_WaitEventTimeout(nullptr, 15);
    }
    modal = modals_[level];
    openModals_.pop_back();
    modals_.pop_back();
    editBuffers_.clear();
    // Only the outermost modal releases a held close request, once nothing is open over the
    // picture.
    if (modals_.empty() && closeHeld_) {
      closeHeld_ = false;
      Post(kWmClose, 0, 0);
    }
    // Draws once more so that the closed modal disappears from the screen.
    if (host_) Render();
  }

  // The box for when there is no host window to draw in: the text goes to stderr and SDL shows a
  // box of its own.
  int SimpleBox(std::string_view text, std::string_view title, uint32_t flags) {
    std::string t = Cp932ToUtf8(title), m = Cp932ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    uint32_t buttons = flags & kMbButtonMask;
    SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
                                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
    SDL_MessageBoxButtonData okCancel[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"},
                                           {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"}};
    SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
    SDL_MessageBoxData data{};
    uint32_t icon = flags & kMbIconMask;
    // SDL has no question icon, so a question or no icon at all is shown as information.
    data.flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                 : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    // SDL is given only pointers, so `t` and `m` must live until the box has returned.
    data.title = t.c_str();
    data.message = m.c_str();
    data.buttons = buttons == kMbYesNo ? yesNo : buttons == kMbOkCancel ? okCancel : ok;
    data.numbuttons = buttons == kMbYesNo || buttons == kMbOkCancel ? 2 : 1;
    int answer = 0;
    // A failed call, or a box closed without a button (SDL then gives -1), counts as No, Cancel or
    // OK, as in RunMessageBox.
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer <= 0)
      answer = buttons == kMbYesNo ? kIdNo : buttons == kMbOkCancel ? kIdCancel : kIdOk;
    return answer;
  }

  Options options_;
  uint32_t wakeEvent_ = 0;
  int32_t barHeight_ = 22;
  // Borrowed, not owned; WindowDestroyed must clear it before the window goes away.
  NativeWindow* host_ = nullptr;
  WindowHandle hostHandle_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;
  // Set whenever the texture may not match the frame: a new texture, a resize, an expose or a full
  // screen switch. Present clears it.
  bool uploadAll_ = true;
  bool menuActive_ = false;
  // A close request that came while a modal was open; RunModal posts it when the last one has
  // returned.
  bool closeHeld_ = false;
  uint32_t lastRender_ = 0;
  int serial_ = 0;
  // A deque because openModals_ points into it: adding or removing at the end leaves pointers to
  // the other entries valid, which a vector would not promise.
  std::deque<Modal> modals_;
  std::vector<Modal*> openModals_;
  std::vector<Action> actions_;
  std::map<std::pair<WindowHandle, int>, std::vector<char>> editBuffers_;
  // The edit being typed in; while it is active its buffer is not refilled from the control.
  std::pair<WindowHandle, int> activeEdit_{};
  std::map<CursorHandle, SDL_Cursor*> cursors_;
  SDL_Cursor* arrow_ = nullptr;
  Capture lastFrame_;
};

// Not an owner: InstallBackend takes the unique_ptr, and this pointer only gives access to the
// captured frame.
SdlBackend* g_backend = nullptr;

}  // namespace

// A failed Init destroys the new backend on return and leaves the installed one in place. The raw
// pointer is taken before the move, which empties `backend`.
bool Start(Options options) {
  auto backend = std::make_unique<SdlBackend>(std::move(options));
  if (!backend->Init()) return false;
  input_feed::Reset();
  g_backend = backend.get();
  InstallBackend(std::move(backend));
  return true;
}

void Stop() {
  if (!g_backend) return;
  // Cleared before the backend is taken out, so LastPresentedFrame returns an empty capture from
  // here on.
  g_backend = nullptr;
  InstallBackend(nullptr);
}

Capture LastPresentedFrame() {
  return g_backend ? g_backend->LastFrame() : Capture{};
}

// `pixels` must hold width * height ARGB values with no padding between rows. The surface only
// borrows them, so `capture` stays unchanged.
bool SaveBmp(const Capture& capture, const std::string& utf8Path) {
  if (capture.width <= 0 || capture.height <= 0) return false;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(capture.pixels.data()), capture.width,
                                         capture.height, 32, capture.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  bool ok = SDL_SaveBMP(surface, utf8Path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace platform::sdl
