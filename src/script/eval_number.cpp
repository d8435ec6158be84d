// Variable references, assignment and evaluation to a number.
//
// Any operand can yield (INKEY, the input dialogs, a call argument that contains one), and while the
// main thread yields a forked script may delete or re-size a global. So a variable is looked up
// again, and its index checked again, after every sub-evaluation; the order of the errors stays the
// one authors know: the variable first, then the index.
#include "script/eval_internal.h"

VariableTable& ScriptState::TableFor(const char* name) {
  return (name && name[0] == '@') ? g_globalVariables : group->locals;
}

Variable* ScriptState::FindVariable(uint16_t varType, const char* name) {
  return TableFor(name).Find(varType, name);
}

Variable* ScriptState::SetNumberVariable(const char* name, int32_t number) {
  return TableFor(name).SetNumber(name, number);
}

Variable* ScriptState::SetStringVariable(const char* name, std::string value) {
  return TableFor(name).SetString(name, std::move(value));
}

Variable* ScriptState::ResolveVariable(ScriptExp* reference) {
  if (!reference) return nullptr;
  switch (reference->type) {
    case kExpNumberVariable:
      return FindVariable(kVarNumber, reference->value.name->name);
    case kExpNumberElement:
      return FindVariable(kVarNumberArray, reference->value.name->name);
    case kExpTextVariable:
      return FindVariable(kVarText, reference->value.name->name);
    case kExpTextElement:
      return FindVariable(kVarTextArray, reference->value.name->name);
    case kExpNumberByName: {
      std::string name = EvalText(reference->left);
      return FindVariable(reference->right ? kVarNumberArray : kVarNumber, name.c_str());
    }
    case kExpTextByName: {
      std::string name = EvalText(reference->left);
      return FindVariable(reference->right ? kVarTextArray : kVarText, name.c_str());
    }
    default:
      return nullptr;
  }
}

namespace eval {

thread_local int DepthGuard::depth_ = 0;

Variable& RequireVariable(ScriptState& state, uint16_t varType, std::string_view name,
                          RuntimeMessage missing) {
  VariableTable& table = (!name.empty() && name[0] == '@') ? g_globalVariables : state.group->locals;
  Variable* variable = table.Find(varType, name);
  if (!variable) RaiseScriptError(Message(missing), std::string(name).c_str());
  return *variable;
}

void CheckIndex(const Variable& array, int32_t index) {
  if (index < 0 || index >= array.count) RaiseScriptError(Message(RuntimeMessage::kIndexOutOfRange), index);
}

Variable& RequireElement(ScriptState& state, uint16_t varType, std::string_view name, int32_t index,
                         RuntimeMessage missing) {
  Variable& array = RequireVariable(state, varType, name, missing);
  CheckIndex(array, index);
  return array;
}

}  // namespace eval

using namespace eval;

namespace {

int32_t Wrap(uint32_t value) {
  return static_cast<int32_t>(value);
}

int32_t Divide(int32_t a, int32_t b, bool remainder) {
  if (b == 0) RaiseNumberedError(kErrDivideByZero);
  if (b == -1) return remainder ? 0 : Wrap(0u - static_cast<uint32_t>(a));  // no trap for INT_MIN / -1
  return remainder ? a % b : a / b;
}

// %name[i] and %(e, i): the array is looked up before the index is evaluated (its error comes
// first) and again after, since evaluating the index may have yielded.
int32_t ReadNumberElement(ScriptState& state, std::string_view name, ScriptExp* indexExpression) {
  RequireVariable(state, kVarNumberArray, name, RuntimeMessage::kNoNumberArray);
  int32_t index = state.EvalNumber(indexExpression);
  Variable& array = RequireElement(state, kVarNumberArray, name, index, RuntimeMessage::kNoNumberArray);
  return array.numbers[static_cast<std::size_t>(index)];
}

}  // namespace

int32_t ScriptState::EvalNumber(ScriptExp* expression) {
  if (!expression) RaiseNumberedError(kErrBadExpression);
  DepthGuard depth;
  switch (expression->type) {
    case kExpNumber:
      return expression->value.number;
    case kExpNumberVariable:
      return RequireVariable(*this, kVarNumber, expression->value.name->name,
                             RuntimeMessage::kNoNumberVariable)
          .number;
    case kExpNumberElement:
      return ReadNumberElement(*this, expression->value.name->name, expression->left);
    case kExpNumberByName: {
      std::string name = EvalText(expression->left);
      if (!expression->right)
        return RequireVariable(*this, kVarNumber, name, RuntimeMessage::kNoNumberVariable).number;
      int32_t index = EvalNumber(expression->right);
      return RequireElement(*this, kVarNumberArray, name, index, RuntimeMessage::kNoNumberArray)
          .numbers[static_cast<std::size_t>(index)];
    }
    case kExpOperator:
      break;
    default:
      RaiseNumberedError(kErrBadExpression);
  }

  ScriptExp* l = expression->left;
  ScriptExp* r = expression->right;
  switch (expression->value.number) {
    case kOpAdd: {
      uint32_t a = static_cast<uint32_t>(EvalNumber(l));
      return Wrap(a + static_cast<uint32_t>(EvalNumber(r)));
    }
    case kOpSub: {
      uint32_t a = static_cast<uint32_t>(EvalNumber(l));
      return Wrap(a - static_cast<uint32_t>(EvalNumber(r)));
    }
    case kOpMul: {
      uint32_t a = static_cast<uint32_t>(EvalNumber(l));
      return Wrap(a * static_cast<uint32_t>(EvalNumber(r)));
    }
    case kOpDiv:
    case kOpMod: {
      int32_t a = EvalNumber(l);
      int32_t b = EvalNumber(r);
      return Divide(a, b, expression->value.number == kOpMod);
    }
    case kOpNegate:
      return Wrap(0u - static_cast<uint32_t>(EvalNumber(l)));
    case kOpNot:
      return EvalNumber(l) == 0 ? 1 : 0;
    case kOpEqual:
    case kOpNotEqual:
    case kOpGreater:
    case kOpGreaterEqual:
    case kOpLess:
    case kOpLessEqual:
    case kOpAnd:
    case kOpOr: {
      // Both operands, always, left first: AND and OR do not short-circuit.
      int32_t a = EvalNumber(l);
      int32_t b = EvalNumber(r);
      switch (expression->value.number) {
        case kOpEqual:
          return a == b;
        case kOpNotEqual:
          return a != b;
        case kOpGreater:
          return a > b;
        case kOpGreaterEqual:
          return a >= b;
        case kOpLess:
          return a < b;
        case kOpLessEqual:
          return a <= b;
        case kOpAnd:
          return (a != 0 && b != 0) ? 1 : 0;
        default:
          return (a != 0 || b != 0) ? 1 : 0;
      }
    }
    case kOpTextEqual:
    case kOpTextNotEqual: {
      std::string a = EvalText(l);
      std::string b = EvalText(r);
      bool equal = NamesEqual(a, b);
      return (expression->value.number == kOpTextEqual) == equal ? 1 : 0;
    }
    default:
      return EvalNumberBuiltin(*this, expression);
  }
}

void ScriptState::Assign(ScriptExp* target, ScriptExp* value) {
  if (!target) RaiseNumberedError(kErrBadExpression);
  const bool computed = target->type == kExpNumberByName || target->type == kExpTextByName;
  std::string computedName = computed ? EvalText(target->left) : std::string();
  // Both kinds of name end in a NUL, so the view's data can go where a C text is wanted.
  std::string_view name = computed ? std::string_view(computedName)
                                   : std::string_view(target->IsName() ? target->value.name->name : "");
  switch (target->type) {
    case kExpNumberVariable:
      SetNumberVariable(name.data(), EvalNumber(value));
      return;
    case kExpTextVariable:
      SetStringVariable(name.data(), EvalText(value));
      return;
    case kExpNumberByName:
    case kExpTextByName:
      if (!target->right) {
        if (target->type == kExpNumberByName)
          SetNumberVariable(name.data(), EvalNumber(value));
        else
          SetStringVariable(name.data(), EvalText(value));
        return;
      }
      break;
    case kExpNumberElement:
    case kExpTextElement:
      break;
    default:
      RaiseNumberedError(kErrBadExpression);
  }

  // Element forms: the array must exist and the index fit before the value is evaluated, and both
  // still hold after it, so nothing is stored half-way or out of bounds.
  const bool number = target->type == kExpNumberElement || target->type == kExpNumberByName;
  const uint16_t arrayType = number ? kVarNumberArray : kVarTextArray;
  const RuntimeMessage missing =
      number ? RuntimeMessage::kAssignNoNumberArray : RuntimeMessage::kAssignNoTextArray;
  ScriptExp* indexExpression = computed ? target->right : target->left;
  if (!computed) RequireVariable(*this, arrayType, name, missing);
  int32_t index = EvalNumber(indexExpression);
  RequireElement(*this, arrayType, name, index, missing);
  if (number) {
    int32_t result = EvalNumber(value);
    RequireElement(*this, arrayType, name, index, missing).SetNumberElement(index, result);
  } else {
    std::string result = EvalText(value);
    RequireElement(*this, arrayType, name, index, missing).SetStringElement(index, std::move(result));
  }
}
