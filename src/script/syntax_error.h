#pragma once
// The parser's syntax errors: a debug line with -1 as the line, and an ExceptionHandle carrying the
// real line, kept until the parser has unwound.

#include "script/script_state.h"

void ReportSyntaxError(ScriptStateGroup* group, const char* message);
