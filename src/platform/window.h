#pragma once
// Windows and messages. A window is a handle with a procedure, pointer-sized extra words, named
// properties, a caption, a client area the size of the picture and one frame buffer behind it. The
// backend (SDL for play, headless for tests) turns what happens on screen into messages posted to
// the queue; PeekMessage hands them out and DispatchMessage runs the window's procedure.
//
// One UI thread: windows are made, changed and dispatched on the thread that installed the backend.
// SendMessage and RunOnUiThread from any other thread queue the call for that thread and wait for
// its result; the UI thread serves them whenever it pumps (PeekMessage, WaitMessage, modal loops).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace platform {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;


class Window;  // opaque: a handle, never defined
using WindowHandle = Window*;
struct InstanceTag;
using InstanceHandle = InstanceTag*;
struct CursorTag;
using CursorHandle = CursorTag*;
class Menu;
using MenuHandle = Menu*;

using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Message numbers (our own list of the ones the runtime handles).
enum : uint32_t {
  kWmNull = 0x0000,
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmSize = 0x0005,
  kWmActivate = 0x0006,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmActivateApp = 0x001C,
  kWmSetCursor = 0x0020,
  kWmNcCreate = 0x0081,
  kWmNcDestroy = 0x0082,
  kWmKeyDown = 0x0100,
  kWmKeyUp = 0x0101,
  kWmChar = 0x0102,
  kWmSysKeyDown = 0x0104,
  kWmSysKeyUp = 0x0105,
  kWmInitDialog = 0x0110,
  kWmCommand = 0x0111,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmUser = 0x0400,
};

// WM_ACTIVATE low words.
enum : uint16_t { kWaInactive = 0, kWaActive = 1, kWaClickActive = 2 };

// Modifier bits carried by key messages, taken when the key went down.
enum : uint32_t { kModShift = 0x04, kModControl = 0x08, kModAlt = 0x10 };

// Key-message lParam: bit 30 is set when the key was already down (a repeat from holding it).
constexpr LParam kKeyRepeatBit = LParam{1} << 30;

// Virtual key codes used by the accelerators and key messages.
enum : uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkF1 = 0x70,  // F1..F12 follow in order
  kVkF10 = 0x79,
  kVkF12 = 0x7B,
};

constexpr uint16_t LoWord(uintptr_t value) {
  return static_cast<uint16_t>(value & 0xFFFF);
}
constexpr uint16_t HiWord(uintptr_t value) {
  return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
constexpr WParam MakeWParam(uint16_t low, uint16_t high) {
  return WParam{low} | (WParam{high} << 16);
}
constexpr LParam MakeLParam(int16_t low, int16_t high) {
  return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = kWmNull;
  WParam wParam = 0;
  LParam lParam = 0;
  uint32_t modifiers = 0;  // kMod* for key messages
};

// What WM_CREATE and WM_NCCREATE carry in lParam.
struct CreateStruct {
  void* createParam = nullptr;
  InstanceHandle instance = nullptr;
  MenuHandle menu = nullptr;
  WindowHandle parent = nullptr;
  int32_t height = 0;
  int32_t width = 0;
  int32_t y = 0;
  int32_t x = 0;
  uint32_t style = 0;
  std::string_view title;
  std::string_view className;
  uint32_t exStyle = 0;
};

// Window and class styles the layer looks at.
enum : uint32_t {
  kWsVisible = 0x10000000,
  kWsPopup = 0x80000000,
  kWsCaption = 0x00C00000,
  kWsSysMenu = 0x00080000,
  kWsMinimizeBox = 0x00020000,
  kWsExTopmost = 0x00000008,
  kCsVRedraw = 0x0001,
  kCsHRedraw = 0x0002,
  kCsOwnDc = 0x0020,
};

struct WindowClassDesc {
  uint32_t style = 0;
  WindowProc procedure = nullptr;
  int32_t classExtraBytes = 0;
  int32_t windowExtraBytes = 0;  // rounded up to whole pointer-sized words
  InstanceHandle instance = nullptr;
  int32_t icon = 0;  // resource number; the desktop shows its own
  CursorHandle cursor = nullptr;
  uint32_t background = 0xFFFFFFFF;  // 0xAARRGGBB
  std::string menuName;
  std::string className;
};

// The process's module instance (there is one, and it is never null).
InstanceHandle GetModuleInstance();

bool RegisterWindowClass(const WindowClassDesc& desc);
bool UnregisterWindowClass(std::string_view className);
CursorHandle GetClassCursor(WindowHandle window);
CursorHandle SetClassCursor(WindowHandle window, CursorHandle cursor);

// `x`, `y`, `width`, `height` give the outer rectangle (see AdjustWindowRect). Sends WM_NCCREATE,
// WM_CREATE and, when it succeeds, WM_SIZE; returns null when the class is unknown or WM_CREATE
// answers -1.
WindowHandle CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view title,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            WindowHandle parent, MenuHandle menu, InstanceHandle instance, void* createParam);
// Sends WM_DESTROY, then WM_NCDESTROY as the very last message; the handle is dead afterwards.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// The outer rectangle for a client rectangle: the menu bar sits above the picture, nothing else.
Rect AdjustWindowRect(const Rect& client, uint32_t style, bool hasMenu);

// The procedure chain: SetWindowProcedure installs a new procedure and returns the one it replaces,
// which the new one calls on with CallWindowProcedure.
WindowProc SetWindowProcedure(WindowHandle window, WindowProc procedure);
WindowProc GetWindowProcedure(WindowHandle window);
LResult CallWindowProcedure(WindowProc procedure, WindowHandle window, uint32_t message, WParam wParam,
                            LParam lParam);
LResult DefWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Pointer-sized words: indexes 0.. are the window's extra words; kDialogUserWord is a dialog's own.
constexpr int kDialogUserWord = -1;
intptr_t SetWindowWord(WindowHandle window, int index, intptr_t value);
intptr_t GetWindowWord(WindowHandle window, int index);

bool SetProp(WindowHandle window, std::string_view name, void* value);
void* GetProp(WindowHandle window, std::string_view name);
void* RemoveProp(WindowHandle window, std::string_view name);

bool SetWindowText(WindowHandle window, std::string_view cp932Text);
std::string GetWindowText(WindowHandle window);

// Client area: the picture alone, origin at its top-left.
bool GetClientRect(WindowHandle window, Rect* rect);
// Outer rectangle in desktop coordinates (menu bar included).
bool GetWindowRect(WindowHandle window, Rect* rect);
Rect GetDesktopRect();

enum : uint32_t { kSwpNoSize = 0x1, kSwpNoMove = 0x2, kSwpShowWindow = 0x40 };
inline const WindowHandle kHwndTopmost = reinterpret_cast<WindowHandle>(-1);
inline const WindowHandle kHwndNoTopmost = reinterpret_cast<WindowHandle>(-2);
// `insertAfter` may be kHwndTopmost, kHwndNoTopmost or null (order unchanged).
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags);
uint32_t GetWindowStyle(WindowHandle window);
void SetWindowStyle(WindowHandle window, uint32_t style, uint32_t exStyle);
bool ShowWindow(WindowHandle window, bool show);
bool SetFocus(WindowHandle window);

bool ClientToScreen(WindowHandle window, Point* point);
bool ScreenToClient(WindowHandle window, Point* point);
// The pointer in desktop coordinates (mapped from the picture in full screen).
bool GetCursorPos(Point* point);
bool SetCursorPos(int32_t x, int32_t y);

// Posting is safe from any thread.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// On the UI thread: runs the procedure now. From another thread: queued for the UI thread, and the
// caller waits for the result (0 when the window dies first).
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Runs `call` on the UI thread and returns its result (directly when already there).
intptr_t RunOnUiThread(const std::function<intptr_t()>& call);
bool IsUiThread();

// Takes the next message without waiting: posted messages first, then WM_PAINT for a window that
// needs painting. `remove` false leaves it queued.
bool PeekMessage(Message* message, bool remove);
// Sleeps until something arrives or `timeoutMs` passes.
void WaitMessage(int timeoutMs);
bool TranslateMessage(const Message& message);
LResult DispatchMessage(const Message& message);

// Painting. Every window has one frame buffer the size of its client area, 0xAARRGGBB pixels.
// Writes mark rectangles; releasing the buffer after a repaint batch uploads what was marked and
// presents it.
class FrameBuffer {
 public:
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint32_t* Row(int32_t y) { return pixels_ + static_cast<intptr_t>(y) * width_; }
  const uint32_t* Row(int32_t y) const { return pixels_ + static_cast<intptr_t>(y) * width_; }
  // Copies a block of pixels in, clipped to the buffer, and marks it. `source` is the block's top row;
  // a negative stride walks a bottom-up image.
  void Blit(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
            int32_t sourceStridePixels);
  void Fill(const Rect& rect, uint32_t color);
  void MarkRect(const Rect& rect);
  const Rect& Marked() const { return marked_; }  // union of what was marked since the last upload
  void ClearMarks() { marked_ = {}; }

 private:
  friend struct WindowFrame;
  uint32_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  Rect marked_;
};

struct PaintInfo {
  FrameBuffer* target = nullptr;
  Rect paint;
};
// BeginPaint validates the window (no further WM_PAINT until invalidated again).
FrameBuffer* BeginPaint(WindowHandle window, PaintInfo* info);
void EndPaint(WindowHandle window, const PaintInfo& info);
FrameBuffer* GetDC(WindowHandle window);
void ReleaseDC(WindowHandle window, FrameBuffer* target);
// Asks for WM_PAINT; `rect` null means the whole client area.
bool InvalidateRect(WindowHandle window, const Rect* rect);
// Sends WM_PAINT now when the window needs painting.
bool UpdateWindow(WindowHandle window);

// Cursors: SetCursor shows `cursor` (null hides it) and returns the one shown before.
CursorHandle LoadArrowCursor();
CursorHandle SetCursor(CursorHandle cursor);

}  // namespace platform
