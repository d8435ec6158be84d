#pragma once
// The program's settings: one .ini file beside the executable, section "VELDRAN", read at start-up
// and written back at the end of every run except in boot mode, and the start-up flags that the
// settings and the command-line switches set.

#include <cstdint>
#include <string>
#include <string_view>

// Start-up flags, read by start-up and the devices.
extern int g_windowed;       // 1: start in a window; "FullScreen" and -W
extern int g_soundEnabled;   // 0 after -S
extern int g_screenMode;     // -1 until -C gives a mode
extern int g_debugMenu;      // 1 or 2 after -D, -D2
extern int g_archivesOnly;   // 1 after -A
extern int g_relativeMouse;  // 1 after -I
extern int g_selectDriver;   // 1 after --SELDRIVER

// Puts every start-up flag back to its initial value.
void ResetStartupFlags();

// The player's run-time options that the settings carry: message and skip speed (as indexes) and
// the music and voice switches. The options' owner implements this.
class RunTimeOptions {
 public:
  virtual ~RunTimeOptions() = default;
  virtual void SetMessageSpeed(int index) = 0;  // 0..3
  virtual int GetMessageSpeedIndex() const = 0;
  virtual void SetSkipSpeed(int index) = 0;  // 0..4
  virtual int GetSkipSpeedIndex() const = 0;
  virtual void SetBgmEnabled(int on) = 0;
  virtual int IsBgmEnabled() const = 0;
  virtual void SetVoiceEnabled(int on) = 0;
  virtual int IsVoiceEnabled() const = 0;
};

// The values as read, after the defaults and the rules for negative and out-of-range values.
struct Settings {
  std::string fullScreen;  // the text as read; only "1" means full screen
  int skipFrame = 1;       // 0 automatic, else frames per repaint
  int refreshRate = 0;
  int enableBgm = 1;
  int enableVoice = 1;
  int soundFreq = 0;
  int soundPriority = 0;
  int streamSize = 4;
  int messageWait = 2;  // message speed index 0..3
  int messageSkip = 3;  // skip speed index 0..4
  std::string options;  // switches appended to the command line
};

inline constexpr char kSettingsSection[] = "VELDRAN";

// The settings file of an executable: its extension replaced by ".ini", or ".ini" appended when it
// has none.
std::string SettingsPathFor(const std::string& modulePath);

// The C library's decimal conversion as titles rely on it: leading blanks, a sign, digits up to the
// first other character; no digits give 0. Out-of-range numbers stop at the int limits.
int DecimalToInt(std::string_view text);

// Reads the settings file (a missing file reads every default), sets g_windowed from "FullScreen"
// and appends " " and a non-empty "Options" to g_cmdLine.
Settings ReadSettings(const std::string& iniPath);

// Hands the run-time options their values from the settings.
void ApplySettingsToOptions(const Settings& settings, RunTimeOptions& options);

// Writes every setting back in table order, keeping the rest of the file. The screen mode and the
// drawing speed come from the end of the run, the four options from `options`, the others as read.
// False, and the file untouched, when it exists but cannot be read or cannot be replaced.
bool WriteSettings(const std::string& iniPath, const Settings& asRead, const RunTimeOptions& options,
                   bool fullScreenAtExit, int skipFrameAtExit);
