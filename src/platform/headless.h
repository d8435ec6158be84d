#pragma once
// The headless backend for tests: no screen, everything scripted. Input is given by key code,
// pointer position, buttons, characters, focus and close requests, and the menu bar is "clicked" by
// command id; message boxes take answers from a queue and dialogs are driven by control id; the
// presented frames, cursor changes and boxes are recorded. Nothing waits: a dialog or box with no
// script queued ends at once (recorded), so every run is bounded.
//
// While a session lives, the layer's own injectable services are in their test form: the clock is a
// FakeClock the test advances, programs started (relaunch, links opened) are recorded instead of
// started, ExitProcess throws ProcessExit (and records the code) instead of ending the process, and
// the debug output is captured.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/process_recorder.h"
#include "platform/window.h"

namespace platform::headless {

struct Options {
  std::vector<DisplayMode> modes = {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
  bool fullScreenWorks = true;
  Rect desktop = {0, 0, 1280, 1024};
  int32_t menuBarHeight = 20;
  uint32_t clockStartMs = 0;  // where the fake clock starts (near 2^32 to test the wrap)
};

struct BoxRecord {
  std::string text;   // CP932
  std::string title;  // CP932
  uint32_t flags = 0;
  bool hadWindow = false;
  int answer = 0;
  bool scripted = false;  // false: no answer was queued and the safe default (OK / Cancel / No) was given
};

// What a dialog script sees and does; every action sends the notifications a user's would.
class DialogDriver {
 public:
  explicit DialogDriver(WindowHandle dialog) : dialog_(dialog) {}
  WindowHandle Dialog() const { return dialog_; }
  std::string Title() const;
  std::string Text(int id) const;
  bool Exists(int id) const;
  bool Enabled(int id) const;
  bool Checked(int id) const;
  std::vector<std::string> Items(int id) const;
  int Selection(int id) const;
  int Focus() const;
  bool Ended() const;

  void Type(int id, std::string_view cp932Text);
  void Click(int id);
  void Select(int id, int index);
  void DoubleClick(int id, int index);
  void SetFocus(int id);
  void Step(int upDownId, int delta);
  void Enter();
  void Escape();

 private:
  WindowHandle dialog_;
};

using DialogScript = std::function<void(DialogDriver&)>;

// Installs the headless backend on the calling thread for its lifetime.
class Session {
 public:
  explicit Session(Options options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Input to the main window. A key pressed while already down arrives as a repeat.
  void KeyDown(uint8_t dik);
  void KeyUp(uint8_t dik);
  void TypeChar(uint8_t cp932Byte);
  // Pointer in client coordinates of the main window (y < 0 lies on the menu bar).
  void PointerTo(int32_t x, int32_t y);
  void MoveRelative(int32_t dx, int32_t dy);
  void Button(int button, bool down);
  void Focus(bool focused);
  void RequestClose();
  void Expose();
  // Chooses a menu item as a click on the bar would; false when the bar is not shown or the item is
  // missing or greyed.
  bool ChooseMenu(uint32_t id);

  void QueueAnswer(int answer);
  const std::vector<BoxRecord>& Boxes() const;
  void QueueDialog(DialogScript script);
  int UnscriptedDialogs() const;

  void SetFullScreenWorks(bool works);
  void SetDisplayModes(std::vector<DisplayMode> modes);

  const std::vector<CursorHandle>& CursorChanges() const;
  int PresentCount() const;
  // The frame buffer as it was at the last present of that window.
  std::vector<uint32_t> PresentedFrame(WindowHandle window) const;
  Rect LastPresentedRect(WindowHandle window) const;

  FakeClock& Clock();
  // Relaunches arrive as `replaced`, links opened as `spawned` ("xdg-open" and the link).
  LaunchRecorder& Launches();
  // Every code given to ExitProcess, in order.
  const std::vector<int>& ExitCodes() const;
  // The CP932 debug output written while the session lives.
  std::string DebugText() const;

  struct State;

 private:
  State* state_;
};

}  // namespace platform::headless
