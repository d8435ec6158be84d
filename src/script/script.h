#pragma once
// The script language: error records and the debug output, lists and pools, the compiled-script model
// (script groups, statements, arguments, expressions, interned names, parameter accessors), and the
// compiler that turns a script text into that model (ScriptStateGroup::Compile); the interpreter
// that runs it (variables, tables and flags, evaluation, the core statements and the run loops), the
// services it calls in the rest of the program, the search paths and the small shared utilities.

#include "script/debug_printf.h"
#include "script/errors.h"
#include "script/flags.h"
#include "script/list.h"
#include "script/run_state.h"
#include "script/script_services.h"
#include "script/script_state.h"
#include "script/search_path.h"
#include "script/string_pool.h"
#include "script/text_functions.h"
#include "script/utilities.h"
#include "script/variable_table.h"
