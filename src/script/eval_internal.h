#pragma once
// Shared between the evaluation files: variable checks with their messages and the built-in
// function dispatch. Not for use outside the evaluation.

#include <string>
#include <string_view>

#include "script/errors.h"
#include "script/runtime_messages.h"
#include "script/script_state.h"
#include "script/variable_table.h"

namespace eval {

// The variable of that type and name in the table the name routes to, else the message with the name.
Variable& RequireVariable(ScriptState& state, uint16_t varType, std::string_view name,
                          RuntimeMessage missing);
// The bounds message when index is outside 0..count-1.
void CheckIndex(const Variable& array, int32_t index);
// RequireVariable, then CheckIndex.
Variable& RequireElement(ScriptState& state, uint16_t varType, std::string_view name, int32_t index,
                         RuntimeMessage missing);

// Counts the evaluations under way on this thread. A long chain such as %A + %A + ... + %A is a tree
// as deep as it is long, and walking it recursively could run out of stack (script threads have
// less of it than the main thread): past kMaxDepth the expression is reported as malformed.
class DepthGuard {
 public:
  static constexpr int kMaxDepth = 1000;
  DepthGuard() {
    if (++depth_ > kMaxDepth) {
      --depth_;
      RaiseNumberedError(kErrBadExpression);
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  static thread_local int depth_;
};

}  // namespace eval

// The number-valued and text-valued built-in functions of an operator node; error text 8 for an
// operator of the other kind.
int32_t EvalNumberBuiltin(ScriptState& state, ScriptExp* expression);
std::string EvalTextBuiltin(ScriptState& state, ScriptExp* expression);
