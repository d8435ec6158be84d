#include "script/debug_printf.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/debug_output.h"

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(needed));
    platform::DebugWrite(text);
  }
  va_end(args);
}
