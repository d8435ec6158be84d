#pragma once
// The script language: error records, the debug output, and (as they land) lists and pools, the
// compiler, variables, evaluation and the run loops.

#include "script/debug_printf.h"
#include "script/errors.h"
