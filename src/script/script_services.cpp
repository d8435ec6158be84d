#include "script/script_services.h"

#include <cstdio>
#include <ctime>

#include "platform/path_resolver.h"
#include "platform/process.h"

uint32_t ScriptServices::WaitInput(uint32_t timeoutMs, uint32_t flags) {
  (void)timeoutMs;
  (void)flags;
  // Runs one frame step whatever the timeout, so an overridden Yield still gets its turn and may
  // throw through here.
  Yield();
  return 0;
}

bool ScriptServices::FileExists(const std::string& path) {
  // Titles name files in CP932 with '\' and any case; the resolver finds them on disk.
  std::FILE* file = std::fopen(platform::ResolvePath(path).c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int ScriptServices::RunNumberInputDialog(const std::string& title, int32_t defaultValue, int32_t& out) {
  (void)title;
  out = defaultValue;
  return kInputDialogUnavailable;
}

int ScriptServices::RunStringInputDialog(const std::string& title, const std::string& defaultText,
                                         std::string& out) {
  (void)title;
  out = defaultText;
  return kInputDialogUnavailable;
}

void ScriptServices::OpenUrl(const std::string& url) { platform::OpenUrl(url); }

ScriptLocalTime ScriptServices::LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  ScriptLocalTime t;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.dayOfWeek = parts.tm_wday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return t;
}

namespace {

ScriptServices& DefaultServices() {
  static ScriptServices services;
  return services;
}

ScriptServices* g_services = nullptr;

}  // namespace

ScriptServices& Services() {
  return g_services ? *g_services : DefaultServices();
}

ScriptServices* SetScriptServices(ScriptServices* services) {
  ScriptServices* previous = g_services;
  // Only the pointer is kept, so the object must outlive its installation; passing the returned
  // value back later restores the earlier state.
  g_services = services;
  return previous;
}
