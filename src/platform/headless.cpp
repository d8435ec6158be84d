/*
 * Stands in for the screen, the input devices and the user, so the code above the Backend
 * interface can run without a display. Session installs a HeadlessBackend, and the two share one
 * Session::State: the backend records presents, boxes and cursor changes there and takes box
 * answers and dialog scripts from its queues. The input methods play the user by updating the
 * input feed and posting messages to the main window. A dialog script works through a
 * DialogDriver. Answers and scripts must be queued before the box or dialog opens, because nothing
 * waits for them.
 */
#include "platform/headless.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/backend.h"
#include "platform/debug_output.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/message_box.h"

namespace platform::headless {

struct Session::State {
  explicit State(Options o) : options(std::move(o)), clock(options.clockStartMs) {}

  // Must stay declared before clock, whose initialiser reads options.clockStartMs; members are
  // initialised in declaration order.
  Options options;
  FakeClock clock;
  LaunchRecorder launches;
  ExitRecorder exits;
  DebugCapture debug;
  std::deque<int> answers;
  std::vector<BoxRecord> boxes;
  std::deque<DialogScript> dialogs;
  int unscriptedDialogs = 0;
  std::vector<CursorHandle> cursorChanges;
  int presents = 0;
  std::map<uintptr_t, std::vector<uint32_t>> presented;
  std::map<uintptr_t, Rect> presentedRect;
  // Above 0 while RunDialog is running a dialog; the input methods check it to keep presses and
  // typed text from the main window.
  int modalDepth = 0;
  // Indexed by key code, and updated even for presses the input feed is not told about.
  uint8_t held[256] = {};
  std::mutex wakeMutex;
  std::condition_variable wake;
  // Remembers a Wake that arrives while nobody is waiting, so the next WaitEvents returns at once
  // instead of sleeping through it.
  bool woken = false;
};

namespace {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(Session::State& state) : s_(state) {}

  void PumpEvents() override {}
  void WaitEvents(int timeoutMs) override {
    std::unique_lock lock(s_.wakeMutex);
    s_.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s_.woken; });
    // Reset under the same lock, so several wakes before one wait count as a single one.
    s_.woken = false;
  }
  void Wake() override {
    {
      std::lock_guard lock(s_.wakeMutex);
      s_.woken = true;
    }
    s_.wake.notify_all();
  }
  int32_t MenuBarHeight() override { return s_.options.menuBarHeight; }
  Rect DesktopRect() override { return s_.options.desktop; }
  void WindowCreated(NativeWindow&) override {}
  // The records go with the window, so PresentedFrame and LastPresentedRect give empty results for
  // it afterwards.
  void WindowDestroyed(NativeWindow& window) override {
    s_.presented.erase(window.id);
    s_.presentedRect.erase(window.id);
  }
  void WindowChanged(NativeWindow&) override {}
  void Present(NativeWindow& window) override {
    ++s_.presents;
    // The map keeps its own copy of the pixels, so later drawing into the window does not alter
    // the recorded frame.
    s_.presented[window.id] = window.pixels;
    s_.presentedRect[window.id] = window.frame.Marked();
  }
  void RunDialog(NativeWindow& dialog) override {
    // Taken before the script runs, because the script may destroy the window; afterwards the
    // window is looked up again by this handle and the reference is not used.
    WindowHandle handle = dialog.Handle();
    ++s_.modalDepth;
    if (!s_.dialogs.empty()) {
      DialogScript script = std::move(s_.dialogs.front());
      // Removed from the queue before it runs, so a dialog opened from within the script takes the
      // next one.
      s_.dialogs.pop_front();
      DialogDriver driver(handle);
      script(driver);
    }
    --s_.modalDepth;
    // Bounded: a dialog its script did not end returns, and the layer counts it as cancelled.
    NativeWindow* live = FindWindow(handle);
    // Counts a dialog that had no script as well as one whose script left it open; a window that
    // is already gone counts as ended.
    if (live && live->dialog && !live->dialog->ended) ++s_.unscriptedDialogs;
  }
  int RunMessageBox(NativeWindow* owner, std::string_view text, std::string_view title,
                    uint32_t flags) override {
    BoxRecord record{std::string(text), std::string(title), flags, owner != nullptr, 0, !s_.answers.empty()};
    if (record.scripted) {
      record.answer = s_.answers.front();
      s_.answers.pop_front();
    } else {
      // Without a queued answer the box is declined where it can be: No for yes/no, Cancel for
      // OK/Cancel, and OK for other button sets.
      uint32_t buttons = flags & kMbButtonMask;
      record.answer = buttons == kMbYesNo ? kIdNo : buttons == kMbOkCancel ? kIdCancel : kIdOk;
    }
    s_.boxes.push_back(record);
    return record.answer;
  }
  std::vector<DisplayMode> DisplayModes() override { return s_.options.modes; }
  bool SetFullScreen(NativeWindow&, bool fullScreen) override {
    // Leaving full screen succeeds whatever the option says; only entering it can fail.
    return !fullScreen || s_.options.fullScreenWorks;
  }
  void ShowCursor(CursorHandle cursor) override { s_.cursorChanges.push_back(cursor); }
  bool WarpPointer(NativeWindow& window, Point client) override {
    // Unlike Session::PointerTo, this feeds no motion and posts no mouse move.
    window.pointer = client;
    return true;
  }

 private:
  Session::State& s_;
};

uint32_t HeldModifiers(const uint8_t* held) {
  uint32_t m = 0;
  if (held[dik::kLShift] || held[dik::kRShift]) m |= kModShift;
  if (held[dik::kLControl] || held[dik::kRControl]) m |= kModControl;
  if (held[dik::kLMenu] || held[dik::kRMenu]) m |= kModAlt;
  return m;
}

NativeWindow* Main() {
  return MainWindowRecord();
}

}  // namespace

Session::Session(Options options) : state_(new State(std::move(options))) {
  input_feed::Reset();
  InstallBackend(std::make_unique<HeadlessBackend>(*state_));
}

Session::~Session() {
  // The backend holds a reference to the state, so it is uninstalled before the state is deleted.
  InstallBackend(nullptr);
  input_feed::Reset();
  delete state_;
}

// Records the key as held first, then feeds it and posts a key message if the main window may hear
// it. As held already includes this key, pressing Alt by itself counts as a system key. A second
// press without a KeyUp between them carries the repeat bit, even if the first fell while a modal
// was up.
void Session::KeyDown(uint8_t code) {
  bool repeat = state_->held[code] != 0;
  state_->held[code] = 1;
  // A modal has the keyboard; without the focus another window has it.
  if (state_->modalDepth > 0 || !input_feed::HasFocus()) return;
  input_feed::SetKey(code, true);
  NativeWindow* main = Main();
  uint16_t vk = VirtualKeyOf(code);
  if (!main || !vk) return;
  uint32_t modifiers = HeldModifiers(state_->held);
  bool system = (modifiers & kModAlt) || vk == kVkF10;
  LParam lParam = 1 | (repeat ? kKeyRepeatBit : 0);
  PostMessageRecord({main->Handle(), system ? kWmSysKeyDown : kWmKeyDown, vk, lParam, modifiers});
}

// Has no modal or focus check, unlike KeyDown, so a key that was down when a dialog opened can
// still be released in the feed. No message is posted.
void Session::KeyUp(uint8_t code) {
  state_->held[code] = 0;
  input_feed::SetKey(code, false);
}

void Session::TypeChar(uint8_t byte) {
  if (state_->modalDepth > 0) return;
  if (NativeWindow* main = Main()) PostMessage(main->Handle(), kWmChar, byte, 1);
}

void Session::PointerTo(int32_t x, int32_t y) {
  NativeWindow* main = Main();
  if (!main) return;
  // The feed gets the difference from the last position: going from (10, 20) to (15, 18) adds (5,
  // -2). This happens even when no mouse move is posted below.
  int32_t dx = x - main->pointer.x, dy = y - main->pointer.y;
  main->pointer = {x, y};
  input_feed::AddMotion(dx, dy);
  // Over the menu bar (or off the picture) the picture hears nothing.
  if (x >= 0 && y >= 0 && x < main->clientWidth && y < main->clientHeight && state_->modalDepth == 0)
    PostMessage(main->Handle(), kWmMouseMove, 0,
                MakeLParam(static_cast<int16_t>(x), static_cast<int16_t>(y)));
}

void Session::MoveRelative(int32_t dx, int32_t dy) {
  input_feed::AddMotion(dx, dy);
}

void Session::Button(int button, bool down) {
  NativeWindow* main = Main();
  // Only presses are filtered. A release goes through wherever the pointer is, so a button pressed
  // on the picture and let go outside it does not stay down.
  if (down && main) {
    // A press that starts on the menu bar, outside the picture or on a modal is not the picture's.
    Point p = main->pointer;
    bool onPicture = p.x >= 0 && p.y >= 0 && p.x < main->clientWidth && p.y < main->clientHeight;
    if (!onPicture || state_->modalDepth > 0) return;
  }
  input_feed::SetButton(button, down);
}

void Session::Focus(bool focused) {
  input_feed::SetFocus(focused);
  // Without this, the first press of such a key after the focus returns would be marked as a
  // repeat.
  if (!focused) std::fill(std::begin(state_->held), std::end(state_->held), 0);
  if (NativeWindow* main = Main()) {
    PostMessage(main->Handle(), kWmActivateApp, focused ? 1 : 0, 0);
    PostMessage(main->Handle(), kWmActivate, focused ? kWaActive : kWaInactive, 0);
  }
}

void Session::RequestClose() {
  if (NativeWindow* main = Main()) PostMessage(main->Handle(), kWmClose, 0, 0);
}

void Session::Expose() {
  if (NativeWindow* main = Main()) InvalidateRect(main->Handle(), nullptr);
}

bool Session::ChooseMenu(uint32_t id) {
  NativeWindow* main = Main();
  if (!main || state_->modalDepth > 0) return false;
  MenuHandle menu = GetMenu(main->Handle());
  if (!menu) return false;
  // Refuses what a user could not pick: an unknown id, a grayed or disabled item, a popup or a
  // separator. Otherwise the result tells whether the command was posted, not whether it was
  // handled.
  uint32_t state = GetMenuState(menu, id, kMfByCommand);
  if (state == kMenuStateMissing || (state & (kMfGrayed | kMfDisabled | kMfPopup | kMfSeparator)))
    return false;
  return PostMessage(main->Handle(), kWmCommand, MakeWParam(static_cast<uint16_t>(id), 0), 0);
}

void Session::QueueAnswer(int answer) {
  state_->answers.push_back(answer);
}
const std::vector<BoxRecord>& Session::Boxes() const {
  return state_->boxes;
}
void Session::QueueDialog(DialogScript script) {
  state_->dialogs.push_back(std::move(script));
}
int Session::UnscriptedDialogs() const {
  return state_->unscriptedDialogs;
}
void Session::SetFullScreenWorks(bool works) {
  state_->options.fullScreenWorks = works;
}
void Session::SetDisplayModes(std::vector<DisplayMode> modes) {
  state_->options.modes = std::move(modes);
}
const std::vector<CursorHandle>& Session::CursorChanges() const {
  return state_->cursorChanges;
}
int Session::PresentCount() const {
  return state_->presents;
}

std::vector<uint32_t> Session::PresentedFrame(WindowHandle window) const {
  // The handle's value serves as the key under which Present stored the frame, so the window
  // itself is not touched.
  auto it = state_->presented.find(reinterpret_cast<uintptr_t>(window));
  return it == state_->presented.end() ? std::vector<uint32_t>{} : it->second;
}

Rect Session::LastPresentedRect(WindowHandle window) const {
  auto it = state_->presentedRect.find(reinterpret_cast<uintptr_t>(window));
  return it == state_->presentedRect.end() ? Rect{} : it->second;
}

FakeClock& Session::Clock() {
  return state_->clock;
}
LaunchRecorder& Session::Launches() {
  return state_->launches;
}
const std::vector<int>& Session::ExitCodes() const {
  return state_->exits.codes;
}
std::string Session::DebugText() const {
  return state_->debug.Text();
}

// ---- dialog driver --------------------------------------------------------------------------------

namespace {
// Looks the window up on each call, because an earlier step of the script may have closed the
// dialog; null if it is gone or is not a dialog.
ControlState* DriverControl(WindowHandle dialog, int id) {
  NativeWindow* w = FindWindow(dialog);
  return w && w->dialog ? w->dialog->Find(id) : nullptr;
}
}  // namespace

std::string DialogDriver::Title() const {
  return GetWindowText(dialog_);
}
std::string DialogDriver::Text(int id) const {
  return GetDlgItemText(dialog_, id, SIZE_MAX);
}
bool DialogDriver::Exists(int id) const {
  return HasDlgItem(dialog_, id);
}
bool DialogDriver::Enabled(int id) const {
  return IsDlgItemEnabled(dialog_, id);
}
bool DialogDriver::Checked(int id) const {
  return IsDlgButtonChecked(dialog_, id);
}
std::vector<std::string> DialogDriver::Items(int id) const {
  ControlState* c = DriverControl(dialog_, id);
  return c ? c->items : std::vector<std::string>{};
}
int DialogDriver::Selection(int id) const {
  return ListBoxGetSelection(dialog_, id);
}
int DialogDriver::Focus() const {
  return GetDlgFocus(dialog_);
}
// A destroyed window counts as ended, so a script can ask this after any step.
bool DialogDriver::Ended() const {
  NativeWindow* w = FindWindow(dialog_);
  return !w || !w->dialog || w->dialog->ended;
}
// Like the actions below, this returns nothing; a script checks the effect with the getters above.
void DialogDriver::Type(int id, std::string_view text) {
  dialog_user::TypeText(dialog_, id, text);
}
void DialogDriver::Click(int id) {
  dialog_user::Click(dialog_, id);
}
void DialogDriver::Select(int id, int index) {
  dialog_user::Select(dialog_, id, index);
}
void DialogDriver::DoubleClick(int id, int index) {
  dialog_user::DoubleClick(dialog_, id, index);
}
void DialogDriver::SetFocus(int id) {
  dialog_user::Focus(dialog_, id);
}
void DialogDriver::Step(int upDownId, int delta) {
  dialog_user::Step(dialog_, upDownId, delta);
}
void DialogDriver::Enter() {
  dialog_user::PressEnter(dialog_);
}
void DialogDriver::Escape() {
  dialog_user::PressEscape(dialog_);
}

}  // namespace platform::headless
