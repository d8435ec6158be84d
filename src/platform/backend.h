#pragma once
// Inside the platform layer only: the window records and the interface a backend implements. The
// window, menu and dialog logic is shared; a backend only turns its events into messages and shows
// what the records hold.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace platform {

struct ControlState {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::string text;
  Rect rect;
  uint32_t style = 0;
  int buddy = 0;
  bool enabled = true;
  bool checked = false;
  size_t limit = 0;  // edit: 0 = no limit
  std::vector<std::string> items;
  int selection = -1;
  std::string fontFace;
  int fontHeight = 0;
  int lower = 0;
  int upper = 100;
};

struct DialogState {
  DialogProc proc = nullptr;
  std::vector<ControlState> controls;
  int focus = 0;
  bool ended = false;
  intptr_t result = 0;
  ControlState* Find(int id);
};

struct WindowFrame {
  static void Bind(FrameBuffer& buffer, uint32_t* pixels, int32_t width, int32_t height) {
    buffer.pixels_ = pixels;
    buffer.width_ = width;
    buffer.height_ = height;
    buffer.marked_ = {};
  }
};

struct NativeWindow {
  uintptr_t id = 0;
  std::string className;
  std::string title;
  WindowProc proc = nullptr;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::vector<intptr_t> words;
  intptr_t userWord = 0;
  std::map<std::string, void*, std::less<>> props;
  CursorHandle* classCursor = nullptr;  // points into the class record
  WindowHandle parent = nullptr;
  Point position;  // outer top-left on the desktop
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  Menu* menu = nullptr;
  bool menuAttached = false;
  bool visible = false;
  bool topmost = false;
  bool fullScreen = false;
  bool needsPaint = false;
  bool alive = true;
  bool destroying = false;
  std::vector<uint32_t> pixels;
  FrameBuffer frame;
  std::unique_ptr<DialogState> dialog;
  Point pointer;  // last pointer position in client coordinates
  void* backendData = nullptr;

  WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(id); }
  // Height of the outer window: the picture plus the bar while a menu is attached in a window.
  int32_t OuterHeight(int32_t barHeight) const {
    return clientHeight + (menuAttached && menu && !fullScreen ? barHeight : 0);
  }
  void ResizeFrame(int32_t width, int32_t height);
};

// The live record of a handle, or null.
NativeWindow* FindWindow(WindowHandle handle);
// Every live window, in creation order.
std::vector<NativeWindow*> AllWindows();
// The first top-level window that is not a dialog (the main window), or null.
NativeWindow* MainWindowRecord();
// Serves the calls other threads queued for the UI thread.
void ServeCrossThreadCalls();
void ForgetMenu(Menu* menu);

class Backend {
 public:
  virtual ~Backend() = default;
  // Turns pending events into posted messages and input state, without waiting.
  virtual void PumpEvents() = 0;
  // Waits up to `timeoutMs` for an event or a Wake.
  virtual void WaitEvents(int timeoutMs) = 0;
  // Any thread: ends a WaitEvents early.
  virtual void Wake() = 0;
  virtual int32_t MenuBarHeight() = 0;
  virtual Rect DesktopRect() = 0;
  virtual void WindowCreated(NativeWindow& window) = 0;
  virtual void WindowDestroyed(NativeWindow& window) = 0;
  // Position, size, caption, menu attachment or visibility changed.
  virtual void WindowChanged(NativeWindow& window) = 0;
  // Uploads what the frame buffer marked and shows it.
  virtual void Present(NativeWindow& window) = 0;
  // The modal loop of a dialog; returns once `dialog.dialog->ended` (or when it cannot go on; a
  // dialog that returns without having ended is cancelled).
  virtual void RunDialog(NativeWindow& dialog) = 0;
  virtual int RunMessageBox(NativeWindow* owner, std::string_view text, std::string_view title,
                            uint32_t flags) = 0;
  virtual std::vector<DisplayMode> DisplayModes() = 0;
  virtual bool SetFullScreen(NativeWindow& window, bool fullScreen) = 0;
  virtual void ShowCursor(CursorHandle cursor) = 0;
  virtual bool WarpPointer(NativeWindow& window, Point client) = 0;
};

// Installs the backend for the calling thread, which becomes the UI thread; null uninstalls.
void InstallBackend(std::unique_ptr<Backend> backend);
// The installed backend, or null.
Backend* CurrentBackend();

// Dialog behaviour shared by the backends: what a user's action does to the controls and which
// notifications it sends.
namespace dialog_user {
void TypeText(WindowHandle dialog, int id, std::string_view cp932Text);
void Click(WindowHandle dialog, int id);
void Select(WindowHandle dialog, int id, int index);
void DoubleClick(WindowHandle dialog, int id, int index);
void Focus(WindowHandle dialog, int id);
void Step(WindowHandle dialog, int upDownId, int delta);
void PressEnter(WindowHandle dialog);
void PressEscape(WindowHandle dialog);
}  // namespace dialog_user

}  // namespace platform

namespace platform {
// The virtual key of a key code, for key messages and accelerators (0 when it has none).
uint16_t VirtualKeyOf(uint8_t dik);
// Runs `call` on the UI thread (directly when already there) and gives back its result, so data that
// the UI thread draws from (menus, captions, window state) is only ever touched there.
template <typename Call>
auto OnUiThread(Call call) -> decltype(call()) {
  using Result = decltype(call());
  if (IsUiThread()) return call();
  if constexpr (std::is_void_v<Result>) {
    RunOnUiThread([&]() -> intptr_t {
      call();
      return 0;
    });
  } else {
    Result result{};
    RunOnUiThread([&]() -> intptr_t {
      result = call();
      return 0;
    });
    return result;
  }
}

// Posts a whole message record (key messages carry the modifiers held when the key went down).
bool PostMessageRecord(const Message& message);
}  // namespace platform
