#pragma once
// printf-style text to the debug output (CP932 bytes in, as every script-facing text is).

#include "script/errors.h"

void DebugPrintf(const char* format, ...) VELDRAN_PRINTF(1, 2);
