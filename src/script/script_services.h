#pragma once
// What the script language needs from the rest of the program: the frame step and its input waits,
// the key states, the input dialogs, the cursor and menu, the script history, the forked-script
// threads, the screen size, the script source, URL opening and the local time. The script language
// is built before any of those subsystems, so it reaches them only through this interface; the
// application installs the real one, and tests install fakes with a virtual clock and scripted keys.

#include <cstdint>
#include <string>

class ScriptStateGroup;

// Local date and time, the fields GETTIME reports.
struct ScriptLocalTime {
  int32_t year = 0;
  int32_t month = 0;      // 1-12
  int32_t day = 0;        // 1-31
  int32_t dayOfWeek = 0;  // 0 = Sunday
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

// The result codes of the input dialogs.
enum InputDialogResult : int {
  kInputDialogOk = 0,
  kInputDialogCancel = 1,
  kInputDialogUnavailable = 2,  // the dialog could not be shown
};

// What a forked script's thread looks like from the end of a top-level run.
enum class ForkThreadState : int {
  kNeverStarted,  // no thread was ever made for it (all slots were taken)
  kEnded,
  kAlive,
};

class ScriptServices {
 public:
  virtual ~ScriptServices() = default;

  // The frame step: gives every script thread its turn and runs one frame. May throw a
  // ScriptException (a pending restart, load, step back, or a kill of this script thread).
  virtual void Yield() {}
  // Waits up to timeoutMs for accepted input (flags as the frame step defines them); returns the
  // accepted input word, 0 when the time ran out.
  virtual uint32_t WaitInput(uint32_t timeoutMs, uint32_t flags);

  virtual void InputReset() {}
  virtual bool InputIsKeyDown(uint8_t dikCode) { return (void)dikCode, false; }

  // True when the file on disk opens for reading.
  virtual bool FileExists(const std::string& path);

  // The input dialogs: return an InputDialogResult; OK fills `out`.
  virtual int RunNumberInputDialog(const std::string& title, int32_t defaultValue, int32_t& out);
  virtual int RunStringInputDialog(const std::string& title, const std::string& defaultText,
                                   std::string& out);

  virtual void SetCursorIndex(int32_t index) { (void)index; }
  // Enables or greys the main menu's step-back item.
  virtual void EnableStepBackItem(bool enabled) { (void)enabled; }
  virtual void AddScriptHistory(const std::string& fileName) { (void)fileName; }

  // The thread of a forked script registered by name.
  virtual ForkThreadState ForkThreadStatus(ScriptStateGroup* script) {
    return (void)script, ForkThreadState::kNeverStarted;
  }
  virtual void RequestForkKill(ScriptStateGroup* script) { (void)script; }

  virtual int32_t ScreenWidth() { return 640; }
  virtual int32_t ScreenHeight() { return 480; }

  // The script source: whether it holds an entry of exactly this name.
  virtual bool ScriptSourceHasEntry(const std::string& name) { return (void)name, false; }

  // Opens an address with the desktop's default handler (HYPERJUMP); the result is not reported.
  // The platform's URL opener takes http, https and mailto addresses only and passes them as one
  // argument, never through a shell.
  virtual void OpenUrl(const std::string& url);

  virtual ScriptLocalTime LocalTime();
};

// The installed services; a default set (no frames, no keys, no dialogs) until one is installed.
ScriptServices& Services();
// Installs `services` (null restores the default) and returns the previous one. Not owned.
ScriptServices* SetScriptServices(ScriptServices* services);
