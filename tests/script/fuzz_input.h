#pragma once
// The input side shared by the script fuzz targets: the debug output silenced once per process, and
// the fuzzer's bytes as a NUL-terminated script text (the sized Compile sees a leading header too).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/debug_output.h"

inline std::string FuzzScriptText(const uint8_t* data, std::size_t size) {
  static const bool silenced = [] {
    platform::SetDebugSink([](std::string_view) {});
    return true;
  }();
  (void)silenced;
  std::string text(reinterpret_cast<const char*>(data), size);
  text.push_back('\0');
  return text;
}
