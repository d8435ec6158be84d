#pragma once
// The script language: error records and the debug output, lists and pools, the compiled-script model
// (script groups, statements, arguments, expressions, interned names, parameter accessors), and the
// compiler that turns a script text into that model (ScriptStateGroup::Compile).

#include "script/debug_printf.h"
#include "script/errors.h"
#include "script/list.h"
#include "script/script_state.h"
