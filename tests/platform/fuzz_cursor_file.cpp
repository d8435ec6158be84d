#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ParseCursorFile(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
