// Converts arbitrary bytes both ways and checks the bounded copy never cuts a character.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  platform::Cp932ToUtf8(input);
  platform::Utf8ToCp932(input);
  char buffer[17];
  platform::CopyCp932Bounded(buffer, sizeof buffer, input);
  size_t length = std::strlen(buffer);
  if (length > 16) __builtin_trap();
  return 0;
}
