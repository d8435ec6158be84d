#pragma once
// A readable dump of compiled statements, which the compiler tests compare against: one line per
// statement with its source line, code, sub-command and arguments, "|" where the call arguments
// start, and expression trees in prefix form.

#include <string>

#include "script/script_state.h"

std::string DumpExp(const ScriptExp* exp);
std::string DumpStatement(const ScriptState& state);
std::string DumpStatements(const ScriptStateGroup& group);
