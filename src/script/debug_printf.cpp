/*
 * Formats printf-style text by measuring it first, then filling a string of that length, which
 * goes to the debug output.
 */
#include "script/debug_printf.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/debug_output.h"

std::string FormatTextV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative count means formatting failed; like zero it gives an empty text, and DebugPrintf
  // then writes nothing.
  if (needed <= 0) return std::string();
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(needed));
  return text;
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  if (!text.empty()) platform::DebugWrite(text);
}
