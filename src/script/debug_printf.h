#pragma once
// printf-style text to the debug output (CP932 bytes in, as every script-facing text is).

#include "script/errors.h"

#include <cstdarg>
#include <string>

void DebugPrintf(const char* format, ...) VELDRAN_PRINTF(1, 2);

// printf formatting into a string of whatever length the text needs.
std::string FormatTextV(const char* format, va_list args);
