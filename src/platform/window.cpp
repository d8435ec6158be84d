#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/backend.h"
#include "platform/message_box.h"

namespace platform {
namespace {

struct ClassRecord {
  WindowClassDesc desc;
  CursorHandle cursor = nullptr;
};

struct CrossThreadCall {
  std::function<intptr_t()> call;
  std::promise<intptr_t> result;
};

struct State {
  // Set and cleared under queueMutex, which other threads hold while they read it.
  std::unique_ptr<Backend> backend;
  // Read by every thread to decide whether a call must be handed over.
  std::atomic<std::thread::id> uiThread;
  std::atomic<bool> hasUiThread{false};
  uintptr_t nextId = 0x100;
  std::map<uintptr_t, std::unique_ptr<NativeWindow>> windows;
  std::map<std::string, ClassRecord> classes;
  CursorHandle cursor = nullptr;
  MessageBoxHandler previousBoxHandler;

  // The queue and the cross-thread calls are shared with other threads.
  std::mutex queueMutex;
  std::deque<Message> queue;
  std::deque<std::shared_ptr<CrossThreadCall>> calls;
};

State& S() {
  static State state;
  return state;
}

std::string ClassKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

int32_t BarHeight() {
  return S().backend ? S().backend->MenuBarHeight() : 0;
}

Point ClientOrigin(const NativeWindow& w) {
  if (w.fullScreen) return {0, 0};
  int32_t bar = w.menuAttached && w.menu ? BarHeight() : 0;
  return {w.position.x, w.position.y + bar};
}

void Present(NativeWindow& w) {
  if (S().backend && w.visible) S().backend->Present(w);
  w.frame.ClearMarks();
}

}  // namespace

// ---- records shared inside the layer --------------------------------------------------------------

void NativeWindow::ResizeFrame(int32_t width, int32_t height) {
  clientWidth = std::max(0, width);
  clientHeight = std::max(0, height);
  pixels.assign(static_cast<size_t>(clientWidth) * clientHeight, 0xFF000000u);
  WindowFrame::Bind(frame, pixels.data(), clientWidth, clientHeight);
}

NativeWindow* FindWindow(WindowHandle handle) {
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(handle));
  if (it == S().windows.end() || !it->second->alive) return nullptr;
  return it->second.get();
}

std::vector<NativeWindow*> AllWindows() {
  std::vector<NativeWindow*> list;
  for (auto& [id, w] : S().windows)
    if (w->alive) list.push_back(w.get());
  return list;
}

NativeWindow* MainWindowRecord() {
  for (auto& [id, w] : S().windows)
    if (w->alive && !w->dialog && !w->parent) return w.get();
  return nullptr;
}

void ForgetMenu(Menu* menu) {
  for (auto& [id, w] : S().windows)
    if (w->menu == menu) {
      w->menu = nullptr;
      w->menuAttached = false;
    }
}

void ServeCrossThreadCalls() {
  for (;;) {
    std::shared_ptr<CrossThreadCall> call;
    {
      std::lock_guard lock(S().queueMutex);
      if (S().calls.empty()) return;
      call = S().calls.front();
      S().calls.pop_front();
    }
    try {
      call->result.set_value(call->call());
    } catch (...) {
      call->result.set_exception(std::current_exception());
    }
  }
}

namespace {

int BoxThroughBackend(Window* owner, std::string_view text, std::string_view title, uint32_t flags) {
  (void)owner;  // the box is modal over the main window whoever asked
  if (!IsUiThread()) {
    std::string t(text), c(title);
    return static_cast<int>(
        RunOnUiThread([&]() -> intptr_t { return BoxThroughBackend(nullptr, t, c, flags); }));
  }
  // The handler is removed with the backend, so there is one here unless that race is on.
  if (!S().backend) return (flags & kMbButtonMask) == kMbYesNo ? kIdNo : kIdOk;
  return S().backend->RunMessageBox(MainWindowRecord(), text, title, flags);
}

}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) {
  State& s = S();
  if (s.backend) {
    for (auto& [id, w] : s.windows)
      if (w->alive) s.backend->WindowDestroyed(*w);
    s.windows.clear();
    SetMessageBoxHandler(std::move(s.previousBoxHandler));
    std::unique_ptr<Backend> old;
    std::deque<std::shared_ptr<CrossThreadCall>> unanswered;
    {
      // From here on no call is queued for a UI thread that will never serve it: other threads run
      // their calls themselves (see RunOnUiThread).
      std::lock_guard lock(s.queueMutex);
      old = std::move(s.backend);
      s.hasUiThread = false;
      s.queue.clear();
      unanswered.swap(s.calls);
    }
    for (auto& call : unanswered) call->result.set_value(0);
    old.reset();
  }
  s.cursor = nullptr;
  if (!backend) return;
  {
    std::lock_guard lock(s.queueMutex);
    s.backend = std::move(backend);
    s.uiThread = std::this_thread::get_id();
    s.hasUiThread = true;
  }
  s.previousBoxHandler = SetMessageBoxHandler(BoxThroughBackend);
}

Backend* CurrentBackend() {
  return S().backend.get();
}

// ---- classes and creation ------------------------------------------------------------------------

InstanceHandle GetModuleInstance() {
  static int anchor;
  return reinterpret_cast<InstanceHandle>(&anchor);
}

bool RegisterWindowClass(const WindowClassDesc& desc) {
  if (desc.className.empty() || !desc.procedure) return false;
  auto [it, added] = S().classes.try_emplace(ClassKey(desc.className));
  if (!added) return false;
  it->second.desc = desc;
  it->second.cursor = desc.cursor;
  return true;
}

bool UnregisterWindowClass(std::string_view className) {
  auto it = S().classes.find(ClassKey(className));
  if (it == S().classes.end()) return false;
  // Its windows point at the class record (their class cursor): the class stays while one lives.
  for (NativeWindow* w : AllWindows())
    if (w->classCursor == &it->second.cursor) return false;
  S().classes.erase(it);
  return true;
}

CursorHandle GetClassCursor(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetClassCursor(window); });
  NativeWindow* w = FindWindow(window);
  if (!w || !w->classCursor) return nullptr;
  return *w->classCursor;
}

CursorHandle SetClassCursor(WindowHandle window, CursorHandle cursor) {
  if (!IsUiThread()) return OnUiThread([&] { return SetClassCursor(window, cursor); });
  NativeWindow* w = FindWindow(window);
  if (!w || !w->classCursor) return nullptr;
  return std::exchange(*w->classCursor, cursor);
}

Rect AdjustWindowRect(const Rect& client, uint32_t style, bool hasMenu) {
  Rect outer = client;
  if (hasMenu && !(style & kWsPopup)) outer.top -= BarHeight();
  return outer;
}

WindowHandle CreateWindowEx(uint32_t exStyle, std::string_view className, std::string_view title,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            WindowHandle parent, MenuHandle menu, InstanceHandle instance,
                            void* createParam) {
  State& s = S();
  if (!s.backend || !IsUiThread()) return nullptr;
  auto cls = s.classes.find(ClassKey(className));
  if (cls == s.classes.end()) return nullptr;

  auto record = std::make_unique<NativeWindow>();
  NativeWindow& w = *record;
  w.id = s.nextId++;
  w.className = cls->second.desc.className;
  w.title = title;
  w.proc = cls->second.desc.procedure;
  w.style = style;
  w.exStyle = exStyle;
  w.words.assign((std::max(0, cls->second.desc.windowExtraBytes) + sizeof(intptr_t) - 1) / sizeof(intptr_t),
                 0);
  w.classCursor = &cls->second.cursor;
  w.parent = parent;
  w.position = {x, y};
  w.menu = menu;
  w.menuAttached = menu != nullptr;
  w.topmost = (exStyle & kWsExTopmost) != 0;
  int32_t bar = w.menuAttached && !(style & kWsPopup) ? BarHeight() : 0;
  w.ResizeFrame(width, height - bar);
  w.needsPaint = true;
  WindowHandle handle = w.Handle();
  s.windows.emplace(w.id, std::move(record));
  s.backend->WindowCreated(w);

  CreateStruct cs{createParam, instance, menu, parent, height, width, y, x, style, title, className, exStyle};
  LParam csParam = reinterpret_cast<LParam>(&cs);
  if (!SendMessage(handle, kWmNcCreate, 0, csParam) || SendMessage(handle, kWmCreate, 0, csParam) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  NativeWindow* live = FindWindow(handle);
  if (!live) return nullptr;
  SendMessage(handle, kWmSize, 0,
              MakeLParam(static_cast<int16_t>(live->clientWidth), static_cast<int16_t>(live->clientHeight)));
  if (style & kWsVisible) ShowWindow(handle, true);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return DestroyWindow(window); });
  NativeWindow* w = FindWindow(window);
  if (!w || w->destroying) return false;
  w->destroying = true;  // a handler that destroys its own window again changes nothing
  // Dialogs and other windows owned by this one go first, as their owner disappears. By handle:
  // destroying one of them also destroys the windows it owns in turn.
  std::vector<WindowHandle> owned;
  for (NativeWindow* other : AllWindows())
    if (other->parent == window) owned.push_back(other->Handle());
  for (WindowHandle other : owned) DestroyWindow(other);
  w = FindWindow(window);
  if (!w) return false;
  SendMessage(window, kWmDestroy, 0, 0);
  SendMessage(window, kWmNcDestroy, 0, 0);
  w = FindWindow(window);
  if (!w) return true;
  w->alive = false;
  if (S().backend) S().backend->WindowDestroyed(*w);
  {
    std::lock_guard lock(S().queueMutex);
    auto& q = S().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Message& m) { return m.window == window; }),
            q.end());
  }
  S().windows.erase(w->id);
  return true;
}

bool IsWindow(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return IsWindow(window); });
  return FindWindow(window) != nullptr;
}

// ---- procedures, words and properties -------------------------------------------------------------

WindowProc SetWindowProcedure(WindowHandle window, WindowProc procedure) {
  if (!IsUiThread()) return OnUiThread([&] { return SetWindowProcedure(window, procedure); });
  NativeWindow* w = FindWindow(window);
  if (!w || !procedure) return nullptr;
  return std::exchange(w->proc, procedure);
}

WindowProc GetWindowProcedure(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetWindowProcedure(window); });
  NativeWindow* w = FindWindow(window);
  return w ? w->proc : nullptr;
}

LResult CallWindowProcedure(WindowProc procedure, WindowHandle window, uint32_t message, WParam wParam,
                            LParam lParam) {
  if (!procedure) return DefWindowProcedure(window, message, wParam, lParam);
  return procedure(window, message, wParam, lParam);
}

LResult DefWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  (void)wParam;
  (void)lParam;
  NativeWindow* w = FindWindow(window);
  if (!w) return 0;
  switch (message) {
    case kWmNcCreate:
      return 1;
    case kWmClose:
      DestroyWindow(window);
      return 0;
    case kWmPaint:
      w->needsPaint = false;
      return 0;
    case kWmSetCursor:
      if (w->classCursor) SetCursor(*w->classCursor);
      return 1;
    default:
      return 0;
  }
}

intptr_t SetWindowWord(WindowHandle window, int index, intptr_t value) {
  if (!IsUiThread()) return OnUiThread([&] { return SetWindowWord(window, index, value); });
  NativeWindow* w = FindWindow(window);
  if (!w) return 0;
  if (index == kDialogUserWord) return std::exchange(w->userWord, value);
  if (index < 0 || static_cast<size_t>(index) >= w->words.size()) return 0;
  return std::exchange(w->words[index], value);
}

intptr_t GetWindowWord(WindowHandle window, int index) {
  if (!IsUiThread()) return OnUiThread([&] { return GetWindowWord(window, index); });
  NativeWindow* w = FindWindow(window);
  if (!w) return 0;
  if (index == kDialogUserWord) return w->userWord;
  if (index < 0 || static_cast<size_t>(index) >= w->words.size()) return 0;
  return w->words[index];
}

bool SetProp(WindowHandle window, std::string_view name, void* value) {
  if (!IsUiThread()) return OnUiThread([&] { return SetProp(window, name, value); });
  NativeWindow* w = FindWindow(window);
  if (!w || name.empty()) return false;
  w->props[std::string(name)] = value;
  return true;
}

void* GetProp(WindowHandle window, std::string_view name) {
  if (!IsUiThread()) return OnUiThread([&] { return GetProp(window, name); });
  NativeWindow* w = FindWindow(window);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

void* RemoveProp(WindowHandle window, std::string_view name) {
  if (!IsUiThread()) return OnUiThread([&] { return RemoveProp(window, name); });
  NativeWindow* w = FindWindow(window);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  void* value = it->second;
  w->props.erase(it);
  return value;
}

// ---- caption and geometry -------------------------------------------------------------------------

bool SetWindowText(WindowHandle window, std::string_view cp932Text) {
  if (!IsUiThread()) return OnUiThread([&] { return SetWindowText(window, cp932Text); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  w->title = cp932Text;
  if (S().backend) S().backend->WindowChanged(*w);
  return true;
}

std::string GetWindowText(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetWindowText(window); });
  NativeWindow* w = FindWindow(window);
  return w ? w->title : std::string();
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  if (!IsUiThread()) return OnUiThread([&] { return GetClientRect(window, rect); });
  NativeWindow* w = FindWindow(window);
  if (!w || !rect) return false;
  *rect = {0, 0, w->clientWidth, w->clientHeight};
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (!IsUiThread()) return OnUiThread([&] { return GetWindowRect(window, rect); });
  NativeWindow* w = FindWindow(window);
  if (!w || !rect) return false;
  if (w->fullScreen) {
    *rect = GetDesktopRect();
    return true;
  }
  *rect = {w->position.x, w->position.y, w->position.x + w->clientWidth,
           w->position.y + w->OuterHeight(BarHeight())};
  return true;
}

Rect GetDesktopRect() {
  return S().backend ? S().backend->DesktopRect() : Rect{0, 0, 1024, 768};
}

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags) {
  if (!IsUiThread())
    return OnUiThread([&] { return SetWindowPos(window, insertAfter, x, y, width, height, flags); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  if (insertAfter == kHwndTopmost) w->topmost = true;
  if (insertAfter == kHwndNoTopmost) w->topmost = false;
  if (!(flags & kSwpNoMove)) w->position = {x, y};
  bool resized = false;
  if (!(flags & kSwpNoSize)) {
    int32_t bar = w->OuterHeight(BarHeight()) - w->clientHeight;
    if (width != w->clientWidth || height - bar != w->clientHeight) {
      w->ResizeFrame(width, height - bar);
      w->needsPaint = true;
      resized = true;
    }
  }
  if (flags & kSwpShowWindow) w->visible = true;
  if (S().backend) S().backend->WindowChanged(*w);
  if (resized)
    SendMessage(window, kWmSize, 0,
                MakeLParam(static_cast<int16_t>(w->clientWidth), static_cast<int16_t>(w->clientHeight)));
  return true;
}

uint32_t GetWindowStyle(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetWindowStyle(window); });
  NativeWindow* w = FindWindow(window);
  return w ? w->style : 0;
}

void SetWindowStyle(WindowHandle window, uint32_t style, uint32_t exStyle) {
  if (!IsUiThread()) return OnUiThread([&] { SetWindowStyle(window, style, exStyle); });
  NativeWindow* w = FindWindow(window);
  if (!w) return;
  w->style = style;
  w->exStyle = exStyle;
}

bool ShowWindow(WindowHandle window, bool show) {
  if (!IsUiThread()) return OnUiThread([&] { return ShowWindow(window, show); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  bool was = w->visible;
  w->visible = show;
  if (show) w->needsPaint = true;
  if (S().backend) S().backend->WindowChanged(*w);
  return was;
}

bool SetFocus(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return SetFocus(window); });
  return FindWindow(window) != nullptr;
}

bool ClientToScreen(WindowHandle window, Point* point) {
  if (!IsUiThread()) return OnUiThread([&] { return ClientToScreen(window, point); });
  NativeWindow* w = FindWindow(window);
  if (!w || !point) return false;
  Point origin = ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return true;
}

bool ScreenToClient(WindowHandle window, Point* point) {
  if (!IsUiThread()) return OnUiThread([&] { return ScreenToClient(window, point); });
  NativeWindow* w = FindWindow(window);
  if (!w || !point) return false;
  Point origin = ClientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return true;
}

bool GetCursorPos(Point* point) {
  if (!IsUiThread()) return OnUiThread([&] { return GetCursorPos(point); });
  if (!point) return false;
  NativeWindow* main = MainWindowRecord();
  *point = main ? main->pointer : Point{};
  if (main) ClientToScreen(main->Handle(), point);
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  if (!IsUiThread()) return OnUiThread([&] { return SetCursorPos(x, y); });
  NativeWindow* main = MainWindowRecord();
  if (!main || !S().backend) return false;
  Point client{x, y};
  ScreenToClient(main->Handle(), &client);
  return S().backend->WarpPointer(*main, client);
}

// ---- messages --------------------------------------------------------------------------------------

bool IsUiThread() {
  return !S().hasUiThread || std::this_thread::get_id() == S().uiThread;
}

intptr_t RunOnUiThread(const std::function<intptr_t()>& call) {
  if (IsUiThread()) return call();
  auto request = std::make_shared<CrossThreadCall>();
  request->call = call;
  std::future<intptr_t> result = request->result.get_future();
  {
    std::lock_guard lock(S().queueMutex);
    // The UI thread went away after the check above: nobody would ever serve the call.
    if (!S().backend) return call();
    S().calls.push_back(request);
    // Woken under the lock, so the backend cannot be taken away meanwhile.
    S().backend->Wake();
  }
  return result.get();
}

bool PostMessageRecord(const Message& message) {
  bool wake = !IsUiThread();
  std::lock_guard lock(S().queueMutex);
  S().queue.push_back(message);
  if (wake && S().backend) S().backend->Wake();
  return true;
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  return PostMessageRecord({window, message, wParam, lParam, 0});
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (!IsUiThread())
    return RunOnUiThread([=]() -> intptr_t { return SendMessage(window, message, wParam, lParam); });
  NativeWindow* w = FindWindow(window);
  if (!w) return 0;
  return CallWindowProcedure(w->proc, window, message, wParam, lParam);
}

bool PeekMessage(Message* message, bool remove) {
  ServeCrossThreadCalls();
  if (S().backend) S().backend->PumpEvents();
  ServeCrossThreadCalls();
  {
    std::lock_guard lock(S().queueMutex);
    if (!S().queue.empty()) {
      *message = S().queue.front();
      if (remove) S().queue.pop_front();
      return true;
    }
  }
  for (NativeWindow* w : AllWindows())
    if (w->needsPaint && w->visible) {
      *message = {w->Handle(), kWmPaint, 0, 0, 0};
      return true;
    }
  return false;
}

void WaitMessage(int timeoutMs) {
  {
    std::lock_guard lock(S().queueMutex);
    if (!S().queue.empty() || !S().calls.empty()) return;
  }
  if (S().backend) S().backend->WaitEvents(timeoutMs);
}

bool TranslateMessage(const Message& message) {
  // Printable characters arrive as WM_CHAR from the backends' text input; the keys that type a
  // control character (Return, Escape, Backspace, Tab, Ctrl+letter) give theirs here.
  if (message.message != kWmKeyDown) return false;
  uint32_t held = message.modifiers & (kModShift | kModControl | kModAlt);
  WParam character = 0;
  switch (message.wParam) {
    case kVkReturn:
      character = '\r';
      break;
    case kVkEscape:
      character = 0x1B;
      break;
    case kVkBack:
      character = 0x08;
      break;
    case kVkTab:
      character = '\t';
      break;
    default:
      if ((held & ~kModShift) == kModControl && message.wParam >= 'A' && message.wParam <= 'Z')
        character = message.wParam - 'A' + 1;
  }
  if (!character) return false;
  return PostMessageRecord({message.window, kWmChar, character, message.lParam & 0xFFFF, 0});
}

LResult DispatchMessage(const Message& message) {
  if (!message.window) return 0;
  return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

// ---- painting --------------------------------------------------------------------------------------

void FrameBuffer::MarkRect(const Rect& rect) {
  Rect r{std::max(0, rect.left), std::max(0, rect.top), std::min(width_, rect.right),
         std::min(height_, rect.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (marked_.Width() <= 0 || marked_.Height() <= 0) {
    marked_ = r;
    return;
  }
  marked_ = {std::min(marked_.left, r.left), std::min(marked_.top, r.top), std::max(marked_.right, r.right),
             std::max(marked_.bottom, r.bottom)};
}

void FrameBuffer::Blit(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source,
                       int32_t sourceStridePixels) {
  int32_t x0 = std::max(0, x), y0 = std::max(0, y);
  int32_t x1 = std::min(width_, x + width), y1 = std::min(height_, y + height);
  if (x0 >= x1 || y0 >= y1 || !source) return;
  for (int32_t row = y0; row < y1; ++row)
    std::copy_n(source + static_cast<intptr_t>(row - y) * sourceStridePixels + (x0 - x), x1 - x0,
                Row(row) + x0);
  MarkRect({x0, y0, x1, y1});
}

void FrameBuffer::Fill(const Rect& rect, uint32_t color) {
  int32_t x0 = std::max(0, rect.left), y0 = std::max(0, rect.top);
  int32_t x1 = std::min(width_, rect.right), y1 = std::min(height_, rect.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  for (int32_t row = y0; row < y1; ++row) std::fill(Row(row) + x0, Row(row) + x1, color);
  MarkRect({x0, y0, x1, y1});
}

FrameBuffer* BeginPaint(WindowHandle window, PaintInfo* info) {
  if (!IsUiThread()) return OnUiThread([&] { return BeginPaint(window, info); });
  NativeWindow* w = FindWindow(window);
  if (!w) return nullptr;
  w->needsPaint = false;
  if (info) *info = {&w->frame, {0, 0, w->clientWidth, w->clientHeight}};
  return &w->frame;
}

void EndPaint(WindowHandle window, const PaintInfo& info) {
  if (!IsUiThread()) return OnUiThread([&] { EndPaint(window, info); });
  (void)info;
  if (NativeWindow* w = FindWindow(window)) Present(*w);
}

FrameBuffer* GetDC(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetDC(window); });
  NativeWindow* w = FindWindow(window);
  return w ? &w->frame : nullptr;
}

void ReleaseDC(WindowHandle window, FrameBuffer* target) {
  if (!IsUiThread()) return OnUiThread([&] { ReleaseDC(window, target); });
  NativeWindow* w = FindWindow(window);
  if (w && target == &w->frame) Present(*w);
}

bool InvalidateRect(WindowHandle window, const Rect* rect) {
  if (!IsUiThread()) return OnUiThread([&] { return InvalidateRect(window, rect); });
  (void)rect;  // the window screen repaints in whole cells; a whole repaint is what it asks for
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  w->needsPaint = true;
  return true;
}

bool UpdateWindow(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return UpdateWindow(window); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  if (w->needsPaint && w->visible) SendMessage(window, kWmPaint, 0, 0);
  return true;
}

// ---- cursors ---------------------------------------------------------------------------------------

CursorHandle LoadArrowCursor() {
  static int anchor;
  return reinterpret_cast<CursorHandle>(&anchor);
}

CursorHandle SetCursor(CursorHandle cursor) {
  if (!IsUiThread()) return OnUiThread([&] { return SetCursor(cursor); });
  CursorHandle previous = S().cursor;
  if (cursor != previous) {
    S().cursor = cursor;
    if (S().backend) S().backend->ShowCursor(cursor);
  }
  return previous;
}

}  // namespace platform
