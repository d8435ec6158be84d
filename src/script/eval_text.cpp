// Evaluation to a text. Inside the evaluation every text operand is an owned copy: an operand may
// yield, and a script that runs meanwhile may assign, delete or re-size the variable it came from.
#include <cstring>

#include "script/eval_internal.h"

using namespace eval;

namespace {

ScriptExp* MakeTemporary(const std::string& text) {
  auto* node = new ScriptExp(kExpNumber, 0);
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  node->type = kExpTemporary;
  node->value.text = copy;
  return node;
}

std::string ReadTextElement(ScriptState& state, std::string_view name, int32_t index) {
  return RequireElement(state, kVarTextArray, name, index, RuntimeMessage::kNoTextArray).ElementText(index);
}

}  // namespace

std::string ScriptState::EvalText(ScriptExp* expression) {
  if (!expression) RaiseNumberedError(kErrBadExpression);
  DepthGuard depth;
  switch (expression->type) {
    case kExpText:
    case kExpTemporary:
      return expression->value.text;
    case kExpTextVariable:
      return RequireVariable(*this, kVarText, expression->value.name->name, RuntimeMessage::kNoTextVariable)
          .text;
    case kExpTextElement: {
      std::string_view name = expression->value.name->name;
      RequireVariable(*this, kVarTextArray, name, RuntimeMessage::kNoTextArray);
      int32_t index = EvalNumber(expression->left);
      return ReadTextElement(*this, name, index);
    }
    case kExpTextByName: {
      std::string name = EvalText(expression->left);
      if (!expression->right)
        return RequireVariable(*this, kVarText, name, RuntimeMessage::kNoTextVariable).text;
      int32_t index = EvalNumber(expression->right);
      return ReadTextElement(*this, name, index);
    }
    case kExpOperator:
      if (expression->value.number == kOpConcat) {
        std::string result = EvalText(expression->left);
        result += EvalText(expression->right);
        return result;
      }
      return EvalTextBuiltin(*this, expression);
    default:
      RaiseNumberedError(kErrBadExpression);
  }
}

ScriptExp* ScriptState::EvalString(ScriptExp* expression) {
  if (!expression) RaiseNumberedError(kErrBadExpression);
  switch (expression->type) {
    case kExpText:
      return expression;
    case kExpTextVariable:
      // Nothing is evaluated on the way to a plain text variable, so the reference itself is the
      // value: GetString reads the variable's text where it is stored.
      RequireVariable(*this, kVarText, expression->value.name->name, RuntimeMessage::kNoTextVariable);
      return expression;
    default:
      return MakeTemporary(EvalText(expression));
  }
}

const char* ScriptState::GetString(ScriptExp* textValue) {
  if (textValue && textValue->type == kExpTextVariable)
    return RequireVariable(*this, kVarText, textValue->value.name->name, RuntimeMessage::kNoTextVariable)
        .text.c_str();
  if (!textValue) RaiseNumberedError(kErrBadExpression);
  return textValue->GetString();
}
