// Evaluation of constant expressions, which is all the compiler and the parameter accessors need.
// The interpreter's evaluation of variables, operators and built-in functions replaces this file.
#include "script/script_state.h"

int32_t ScriptState::EvalNumber(ScriptExp* expression) {
  if (expression && expression->type == kExpNumber) return expression->value.number;
  throw TextScript::ScriptError2(0, "%s", g_scriptErrors[kErrBadExpression]);
}

ScriptExp* ScriptState::EvalString(ScriptExp* expression) {
  if (expression && (expression->type == kExpText || expression->type == kExpTemporary)) return expression;
  throw TextScript::ScriptError2(0, "%s", g_scriptErrors[kErrBadExpression]);
}

const char* ScriptState::GetString(ScriptExp* textValue) { return textValue->GetString(); }
