/*
 * Moves the settings between the .ini file, the start-up flags and the run-time options.
 * ReadSettings fills a Settings from the file and also changes two globals, g_windowed and
 * g_cmdLine, so it has to run before the command line is parsed for the "Options" switches to
 * count. At the end of a run WriteSettings merges the options' current values into the Settings
 * read earlier. One table of numeric keys drives both directions.
 */
#include "app/settings.h"

#include <climits>
#include <cstdio>

#include "app/command_line.h"
#include "app/ini_file.h"
#include "app/text_compare.h"

int g_windowed = 1;
int g_soundEnabled = 1;
int g_screenMode = -1;
int g_debugMenu = 0;
int g_archivesOnly = 0;
int g_relativeMouse = 0;
int g_selectDriver = 0;

// These values have to stay equal to the initializers above.
void ResetStartupFlags() {
  g_windowed = 1;
  g_soundEnabled = 1;
  g_screenMode = -1;
  g_debugMenu = 0;
  g_archivesOnly = 0;
  g_relativeMouse = 0;
  g_selectDriver = 0;
}

namespace {

// The numeric keys in file order ("FullScreen" comes before them, "Options" after).
struct NumericKey {
  const char* name;
  int Settings::*field;
  int defaultValue;   // when missing or empty
  int negativeValue;  // what a negative number reads
  int maxValue;       // above it the default is used; INT_MAX for no limit
};

constexpr NumericKey kNumericKeys[] = {
    {"SkipFrame", &Settings::skipFrame, 1, 1, INT_MAX},
    {"RefreshRate", &Settings::refreshRate, 0, 0, INT_MAX},
    {"EnableBgm", &Settings::enableBgm, 1, 0, INT_MAX},
    {"EnableVoice", &Settings::enableVoice, 1, 0, INT_MAX},
    {"SoundFreq", &Settings::soundFreq, 0, 0, INT_MAX},
    {"SoundPriority", &Settings::soundPriority, 0, 0, INT_MAX},
    {"StreamSize", &Settings::streamSize, 4, 4, INT_MAX},
    // The speed indexes pick entries of the speed and menu tables, which end at 3 and 4.
    {"MessageWait", &Settings::messageWait, 2, 2, 3},
    {"MessageSkip", &Settings::messageSkip, 3, 3, 4},
};

}  // namespace

std::string SettingsPathFor(const std::string& modulePath) {
  size_t slash = modulePath.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = modulePath.find_last_of('.');
  // A dot in a directory name is no extension: "/opt/v1.2/game" gives "/opt/v1.2/game.ini", while
  // "/opt/game.exe" gives "/opt/game.ini".
  if (dot == std::string::npos || dot < nameStart) return modulePath + ".ini";
  return modulePath.substr(0, dot) + ".ini";
}

int DecimalToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at INT_MAX + 1 keeps a long run of digits from overflowing, yet leaves
    // room for INT_MIN, whose magnitude is one greater than INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

Settings ReadSettings(const std::string& iniPath) {
  const IniFile ini = IniFile::Load(iniPath);
  Settings settings;
  settings.fullScreen = ini.GetString(kSettingsSection, "FullScreen", "2");
  g_windowed = settings.fullScreen == "1" ? 0 : 1;
  for (const NumericKey& key : kNumericKeys) {
    std::string text = ini.GetString(kSettingsSection, key.name, "");
    int value = key.defaultValue;
    if (!text.empty()) {
      value = DecimalToInt(text);
      // With MessageWait, "-1" reads as 2 and "9" also falls back to 2; with EnableBgm, "-1" reads
      // as 0 although the default is 1. Text without digits reads as 0, not as the default.
      if (value < 0) value = key.negativeValue;
      if (value > key.maxValue) value = key.defaultValue;
    }
    settings.*key.field = value;
  }
  settings.options = ini.GetString(kSettingsSection, "Options", "");
  // The blank keeps the first switch apart from the last token already there. Each call appends
  // again.
  if (!settings.options.empty()) g_cmdLine += " " + settings.options;
  return settings;
}

void ApplySettingsToOptions(const Settings& settings, RunTimeOptions& options) {
  options.SetBgmEnabled(settings.enableBgm);
  options.SetVoiceEnabled(settings.enableVoice);
  options.SetMessageSpeed(settings.messageWait);
  options.SetSkipSpeed(settings.messageSkip);
}

bool WriteSettings(const std::string& iniPath, const Settings& asRead, const RunTimeOptions& options,
                   bool fullScreenAtExit, int skipFrameAtExit) {
  // Starts from the values as read, so refresh rate, sound frequency, sound priority and stream
  // size carry over.
  Settings now = asRead;
  now.skipFrame = skipFrameAtExit;
  now.enableBgm = options.IsBgmEnabled() ? 1 : 0;
  now.enableVoice = options.IsVoiceEnabled() ? 1 : 0;
  now.messageWait = options.GetMessageSpeedIndex();
  now.messageSkip = options.GetSkipSpeedIndex();

  bool unreadable = false;
  // The file is loaded afresh, so lines edited during the run are kept unless they belong to a key
  // written below. A missing file gives an empty profile, and the first write then adds the
  // section.
  IniFile ini = IniFile::Load(iniPath, &unreadable);
  if (unreadable) return false;  // writing now would drop whatever the file holds
  auto write = [&](const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ini.SetString(kSettingsSection, key, text);
  };
  write("FullScreen", fullScreenAtExit ? 1 : 0);
  // "Options" is not in the table, so its line stays as the file has it.
  for (const NumericKey& key : kNumericKeys) write(key.name, now.*key.field);
  return ini.Save(iniPath);
}
