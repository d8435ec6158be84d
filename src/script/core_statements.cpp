// The statements of the language itself. Every script error raised while a statement runs leaves
// it carrying that statement's line.
#include <algorithm>

#include "script/eval_internal.h"
#include "script/flags.h"
#include "script/run_state.h"
#include "script/script_services.h"

using namespace eval;

namespace {

ScriptState* Next(ScriptState* s) {
  return static_cast<ScriptState*>(s->next);
}

// The n-th argument without a name.
ScriptExp* Positional(const ScriptState& s, int n) {
  // The && tests the name first, so n counts down on unnamed arguments only and named ones in
  // between do not shift the position. With the arguments 5, NUM=7, 9, n = 1 gives the 9. Too few
  // arguments give nullptr, which EvalNumber reports as error 8.
  for (ScriptArg* arg = s.args; arg; arg = arg->next)
    if (!arg->name && n-- == 0) return arg->value;
  return nullptr;
}

}  // namespace

// An argument that is absent or has no value gives nullopt, which callers can tell apart from an
// expression that evaluates to an empty text.
std::optional<std::string> ScriptState::ArgText(const char* name) {
  ScriptArg* arg = FindArg(name);
  if (!arg || !arg->value) return std::nullopt;
  return EvalText(arg->value);
}

// LABEL is evaluated even when no jump follows, so a statement without it fails on either branch.
// Whether the label exists is checked only when the jump is taken.
ScriptState* ScriptState::LabelArgTarget(bool jump) {
  std::optional<std::string> label = ArgText("LABEL");
  if (!label) RaiseNumberedError(kErrLabelUndefined, "");
  if (!jump) return Next(this);
  ScriptState* target = group->FindLabel(label->c_str());
  if (!target) RaiseNumberedError(kErrLabelUndefined, label->c_str());
  return target;
}

ScriptState* ScriptState::Execute() {
  try {
    return ExecuteCore();
  } catch (TextScript::ScriptError2& error) {
    // The error is caught by reference, so the bare throw passes on the same object with the line
    // filled in.
    error.line = line;
    throw;
  }
}

ScriptState* ScriptState::ExecuteCore() {
  switch (code) {
    case kCmdWhile:
    case kCmdIf: {
      // A nonzero JUDGE runs on into the next statement; zero, or no JUDGE at all, jumps to LABEL.
      int32_t judge = GetArgIntDefault("JUDGE", 0);
      return LabelArgTarget(judge == 0);
    }
    case kCmdUndef:
      // ResolveVariable does not evaluate an element's index, so an element reference selects its
      // whole array. References that resolve to nothing are skipped without an error.
      for (ScriptArg* arg = args; arg; arg = arg->next)
        if (!arg->name)
          if (Variable* variable = ResolveVariable(arg->value)) variable->Delete();
      return Next(this);
    case kCmdAssign:
      Assign(Positional(*this, 0), Positional(*this, 1));
      return Next(this);
    case kCmdAddAssign:
    case kCmdSubAssign:
    case kCmdMulAssign:
    case kCmdDivAssign:
    case kCmdModAssign:
      ArithmeticAssign();
      return Next(this);
    case kCmdExit:
      g_exitCode = GetArgIntDefault("CODE", 0);
      g_exitRequested = 1;
      return nullptr;
    case kCmdJump:
      return LabelArgTarget(true);
    case kCmdWait: {
      // The value is taken as milliseconds: 250 waits 250, while 0 or a missing SECOND becomes
      // 1000.
      int32_t milliseconds = GetArgIntDefault("SECOND", 0);
      int32_t cancel = GetArgIntDefault("CANCEL", 1);
      // A negative time waits none; the closing frame still runs.
      if (milliseconds >= 0)
        Services().WaitInput(milliseconds == 0 ? 1000u : static_cast<uint32_t>(milliseconds),
                             cancel ? 3u : 0u);
      Services().Yield();
      return Next(this);
    }
    case kCmdFlag:
      for (ScriptArg* arg = args; arg; arg = arg->next) {
        if (!arg->name) continue;
        const bool on = EqualNoCase(arg->name->name, "ON");
        if (!on && !EqualNoCase(arg->name->name, "OFF")) continue;
        if (arg->list) {
          for (ScriptExp* value = arg->list; value; value = value->next) SetFlag(EvalNumber(value), on);
        } else if (arg->value) {
          int32_t n = EvalNumber(arg->value);
          // The value -1 clears all flags only as a single OFF value; inside a list it goes to
          // SetFlag like any other number.
          if (!on && n == -1)
            ClearFlags();
          else
            SetFlag(n, on);
        }
      }
      return Next(this);
    case kCmdCall: {
      // The label is resolved and the depth checked before anything is pushed, so a failing call
      // leaves the call stack as it was.
      ScriptState* target = LabelArgTarget(true);
      if (group->callDepth >= ScriptStateGroup::kCallStackSize)
        RaiseScriptError("%s", Message(RuntimeMessage::kCallTooDeep));
      group->callStack[group->callDepth] = {Next(this), callArgs};
      ++group->callDepth;
      return target;
    }
    case kCmdReturn:
      // With no call open there is nowhere to return to, and nullptr ends the run; the RETURN that
      // Compile appends ends a script this way.
      if (group->callDepth == 0) return nullptr;
      // callDepth is the index of the next free slot, so it is lowered before the slot is read.
      --group->callDepth;
      return group->callStack[group->callDepth].returnState;
    case kCmdSwitch: {
      // Control resumes two statements on, passing over the one directly behind; the null check
      // covers a SWITCH that ends the list.
      ScriptState* following = Next(this);
      return following ? Next(following) : nullptr;
    }
    case kCmdCase: {
      int32_t own = GetArgIntDefault("JUDGE", 0);
      // The JUDGE of the related statement is evaluated afresh for each CASE reached, after the
      // CASE's own. Equal values run on into the body; 2 against 3 jumps to LABEL.
      int32_t switched = related ? related->GetArgIntDefault("JUDGE", 0) : 0;
      return LabelArgTarget(own != switched);
    }
    case kCmdSetNum:
    case kCmdSetStr:
      SetNamedVariable();
      return Next(this);
    case kCmdCursor: {
      int32_t number = GetArgIntDefault("NUMBER", 0);
      // Numbers outside 0 to 3 leave the cursor unchanged and raise no error.
      if (number >= 0 && number <= 3) Services().SetCursorIndex(number);
      return Next(this);
    }
    case kCmdHyperJump: {
      std::optional<std::string> url = ArgText("URL");
      if (!url) RaiseScriptError("%s", Message(RuntimeMessage::kNoUrl));
      Services().OpenUrl(*url);
      return Next(this);
    }
    case kCmdArray:
      if (subCommand == 0)
        MakeArray();
      else
        ClearArray();
      return Next(this);
    default:
      // LABEL, INIT, INITEND and the scene commands, which the scenario's statement performs.
      return Next(this);
  }
}

void ScriptState::ArithmeticAssign() {
  ScriptExp* target = Positional(*this, 0);
  // The operand is evaluated before the variable is looked up, because evaluation can yield and
  // another script may then delete or resize a global. A pointer fetched earlier could dangle.
  int32_t operand = EvalNumber(Positional(*this, 1));
  if (!target) RaiseNumberedError(kErrBadExpression);

  Variable* variable = nullptr;
  int32_t index = -1;
  switch (target->type) {
    case kExpNumberVariable:
      variable =
          &RequireVariable(*this, kVarNumber, target->value.name->name, RuntimeMessage::kNoNumberVariable);
      break;
    case kExpNumberElement:
    case kExpNumberByName: {
      const bool computed = target->type == kExpNumberByName;
      std::string name = computed ? EvalText(target->left) : target->value.name->name;
      ScriptExp* indexExpression = computed ? target->right : target->left;
      // A computed name without an index means a plain variable, so index stays -1.
      if (!indexExpression) {
        variable = &RequireVariable(*this, kVarNumber, name, RuntimeMessage::kNoNumberVariable);
        break;
      }
      // This first lookup makes a missing array fail before any error in the index. The one after
      // EvalNumber is still needed, since evaluating the index may have yielded.
      RequireVariable(*this, kVarNumberArray, name, RuntimeMessage::kNoNumberArray);
      index = EvalNumber(indexExpression);
      variable = &RequireElement(*this, kVarNumberArray, name, index, RuntimeMessage::kNoNumberArray);
      break;
    }
    case kExpTextVariable:
      RaiseScriptError(Message(RuntimeMessage::kOpOnTextVariable), target->value.name->name);
    case kExpTextElement:
      RaiseScriptError(Message(RuntimeMessage::kOpOnTextElement), target->value.name->name);
    case kExpTextByName: {
      std::string name = EvalText(target->left);
      RaiseScriptError(
          Message(target->right ? RuntimeMessage::kOpOnTextElement : RuntimeMessage::kOpOnTextVariable),
          name.c_str());
    }
    default:
      RaiseNumberedError(kErrBadExpression);
  }

  // RequireElement rejects negative indexes, so a negative value here can only mean a plain
  // variable.
  int32_t& stored = index < 0 ? variable->number : variable->numbers[static_cast<std::size_t>(index)];
  // Sums, differences and products are formed unsigned so that they wrap instead of overflowing a
  // signed type: 2147483647 + 1 stores -2147483648.
  const uint32_t a = static_cast<uint32_t>(stored);
  const uint32_t b = static_cast<uint32_t>(operand);
  switch (code) {
    case kCmdAddAssign:
      stored = static_cast<int32_t>(a + b);
      break;
    case kCmdSubAssign:
      stored = static_cast<int32_t>(a - b);
      break;
    case kCmdMulAssign:
      stored = static_cast<int32_t>(a * b);
      break;
    default:
      if (operand == 0) RaiseNumberedError(kErrDivideByZero);
      // INT_MIN / -1 does not fit in int32_t and can trap, so -1 is handled without dividing: the
      // quotient is the wrapped negation and the remainder is 0. Other divisors truncate toward
      // zero, so -7 and 2 give -3 and remainder -1.
      if (operand == -1)
        stored = code == kCmdModAssign ? 0 : static_cast<int32_t>(0u - a);
      else
        stored = code == kCmdModAssign ? stored % operand : stored / operand;
      break;
  }
}

void ScriptState::SetNamedVariable() {
  const bool number = code == kCmdSetNum;
  std::optional<std::string> name = ArgText("NAME");
  if (!name) RaiseScriptError("%s", Message(RuntimeMessage::kNoVariableName));
  int32_t numberValue = 0;
  std::string textValue;
  if (number)
    numberValue = GetArgIntDefault("NUM", 0);
  else
    textValue = ArgText("STR").value_or(std::string());
  // An INDEX of -1, given or by default, selects the plain variable. Other negative values go on
  // to RequireElement and raise the bounds message.
  int32_t index = GetArgIntDefault("INDEX", -1);
  if (index == -1) {
    if (number)
      SetNumberVariable(name->c_str(), numberValue);
    else
      SetStringVariable(name->c_str(), std::move(textValue));
    return;
  }
  // The array is fetched only after name, value and index are evaluated, so no evaluation can
  // invalidate the reference before the store.
  Variable& array = RequireElement(*this, number ? kVarNumberArray : kVarTextArray, *name, index,
                                   number ? RuntimeMessage::kNoNumberArray : RuntimeMessage::kNoTextArray);
  if (number)
    array.SetNumberElement(index, numberValue);
  else
    array.SetStringElement(index, std::move(textValue));
}

void ScriptState::MakeArray() {
  int32_t size = EvalNumber(Positional(*this, 1));
  ScriptExp* target = Positional(*this, 0);
  if (!target || (target->type != kExpNumberVariable && target->type != kExpTextVariable))
    RaiseScriptError("%s", Message(RuntimeMessage::kBadArrayName));
  // The range is checked on the full int32_t, before the casts to uint16_t, which would turn 65536
  // into 0.
  if (size < 0 || size > kMaxArrayElements) RaiseScriptError(Message(RuntimeMessage::kBadArraySize), size);
  const uint16_t arrayType = target->type == kExpNumberVariable ? kVarNumberArray : kVarTextArray;
  const char* name = target->value.name->name;
  // The lookup includes the array type, so a plain variable of the same name is not taken for the
  // array. An array that already exists is resized rather than created a second time.
  if (Variable* existing = FindVariable(arrayType, name))
    existing->ResizeArray(static_cast<uint16_t>(size));
  else
    TableFor(name).CreateArray(arrayType, name, static_cast<uint16_t>(size));
}

void ScriptState::ClearArray() {
  ScriptExp* target = Positional(*this, 0);
  bool number;
  std::string name;
  if (target && target->type == kExpNumberVariable) {
    number = true;
    name = target->value.name->name;
  } else if (target && target->type == kExpTextVariable) {
    number = false;
    name = target->value.name->name;
  } else if (target && (target->type == kExpNumberByName || target->type == kExpTextByName)) {
    number = target->type == kExpNumberByName;
    // Only the name part of a computed reference is used; an index in target->right is not
    // evaluated, and the whole array is cleared.
    name = EvalText(target->left);
  } else {
    RaiseScriptError("%s", Message(RuntimeMessage::kBadArrayClearVariable));
  }
  Variable& array = RequireVariable(*this, number ? kVarNumberArray : kVarTextArray, name,
                                    number ? RuntimeMessage::kNoNumberArray : RuntimeMessage::kNoTextArray);
  // Elements are reset in place, so the array keeps its size: numbers become 0 and texts become
  // unset.
  if (number)
    std::fill(array.numbers.begin(), array.numbers.end(), 0);
  else
    for (auto& element : array.texts) element.reset();
}
