/*
 * Lets parser actions hold expression trees, argument chains, statements and token text while
 * building, so an exception frees whatever has not been handed on.
 */
#pragma once
// Owning pointers for the builders of the parser actions.

#include <memory>

#include "script/script_state.h"

struct ExpDeleter {
  void operator()(ScriptExp* e) const { ScriptExp::DestroyTree(e); }
};
struct ArgChainDeleter {
  void operator()(ScriptArg* a) const { ScriptArg::FreeChain(a); }
};

using ExpPtr = std::unique_ptr<ScriptExp, ExpDeleter>;
using ArgPtr = std::unique_ptr<ScriptArg, ArgChainDeleter>;
using StatePtr = std::unique_ptr<ScriptState>;
using TokenText = std::unique_ptr<char[]>;
