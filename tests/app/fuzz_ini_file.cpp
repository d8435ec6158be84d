// Parses arbitrary bytes as a settings file, writes a key into it and checks that the key reads
// back, that nothing else a reader sees changed, and that the written text parses to the same.
#include <cstdint>
#include <string>

#include "app/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  IniFile ini = IniFile::Parse(text);
  const char* keys[] = {"FullScreen", "SkipFrame", "Options", "a"};
  std::string before[4];
  for (int i = 0; i < 4; ++i) before[i] = ini.GetString("VELDRAN", keys[i], "<none>");
  if (!ini.SetString("veldran", "SKIPFRAME", "12")) __builtin_trap();
  IniFile reread = IniFile::Parse(ini.Text());
  for (int i = 0; i < 4; ++i) {
    std::string expected = i == 1 ? "12" : before[i];
    if (ini.GetString("VELDRAN", keys[i], "<none>") != expected) __builtin_trap();
    if (reread.GetString("VELDRAN", keys[i], "<none>") != expected) __builtin_trap();
  }
  return 0;
}
