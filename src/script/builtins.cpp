// The built-in functions of the script language. Arguments are evaluated left to right unless a
// function says otherwise.
#include "platform/text_encoding.h"
#include "script/debug_printf.h"
#include "script/eval_internal.h"
#include "script/flags.h"
#include "script/run_state.h"
#include "script/script_services.h"
#include "script/search_path.h"
#include "script/text_functions.h"
#include "script/utilities.h"

using namespace eval;

namespace {

// An input dialog that cannot be shown is tried again this many times, a frame apart, so that a quit
// or restart can end the wait; then the answer is the default, as for Cancel.
constexpr int kDialogAttempts = 5;

// Pairs a DirectInput key code with the number INKEY returns for it.
struct KeyCode {
  uint8_t dik;
  int32_t result;
};
// In the order they are tested; the first held key wins.
constexpr KeyCode kInkeyKeys[] = {
    {0xCD, 28}, {0xCB, 29}, {0xC8, 30}, {0xD0, 31},  // arrows: right, left, up, down
    {0x4D, 28}, {0x4B, 29}, {0x48, 30}, {0x50, 31},  // keypad 6, 4, 8, 2
    {0x9C, 13}, {0x1C, 13}, {0x01, 27}, {0x39, 32},  // keypad Enter, Enter, Escape, Space
};

// Needs at least one open CALL, so callers test `callDepth` first; a depth of 0 would index before
// the array.
ScriptArg* InnermostCallArgs(ScriptState& state) {
  ScriptStateGroup& group = *state.group;
  return group.callStack[group.callDepth - 1].callArgs;
}

// Returns the first argument of that name, or null. Unnamed arguments are skipped.
ScriptArg* FindCallArg(ScriptArg* chain, const std::string& name) {
  for (ScriptArg* arg = chain; arg; arg = arg->next)
    if (arg->name && NamesEqual(arg->name->name, name)) return arg;
  return nullptr;
}

// Blocks until one of the listed keys is down, yielding before each scan so that the rest of the
// program keeps running. If Right and Enter are held together the result is 28, because the arrows
// come first in the table.
int32_t Inkey(ScriptState& state, ScriptExp* waitExpression) {
  int32_t wait = state.EvalNumber(waitExpression);
  ScriptServices& services = Services();
  services.InputReset();
  const KeyCode* found = nullptr;
  while (!found) {
    services.Yield();
    for (const KeyCode& key : kInkeyKeys)
      if (Services().InputIsKeyDown(key.dik)) {
        found = &key;
        break;
      }
  }
  // A nonzero argument also waits for the release of the key that was found, so one press does not
  // answer two INKEY calls in a row. Other keys are not waited for.
  if (wait != 0)
    while (Services().InputIsKeyDown(found->dik)) Services().Yield();
  return found->result;
}

int32_t InputNumber(ScriptState& state, ScriptExp* defaultExpression) {
  int32_t defaultValue = state.EvalNumber(defaultExpression);
  // A result other than OK or Cancel counts as a dialog that was not shown and leads to another
  // try. The yield comes between tries, so five tries have four yields.
  for (int attempt = 0; attempt < kDialogAttempts; ++attempt) {
    if (attempt > 0) Services().Yield();
    // Reset for each try, so a failed one leaves nothing behind in the answer.
    int32_t typed = defaultValue;
    int result =
        Services().RunNumberInputDialog(Message(RuntimeMessage::kNumberDialogTitle), defaultValue, typed);
    if (result == kInputDialogOk) return typed;
    if (result == kInputDialogCancel) return defaultValue;
  }
  DebugPrintf("INPUTNUM: the input dialog could not be shown; the default %d is used\n", defaultValue);
  return defaultValue;
}

std::string InputText(ScriptState& state, ScriptExp* defaultExpression) {
  std::string defaultText = state.EvalText(defaultExpression);
  for (int attempt = 0; attempt < kDialogAttempts; ++attempt) {
    if (attempt > 0) Services().Yield();
    std::string typed;
    int result =
        Services().RunStringInputDialog(Message(RuntimeMessage::kTextDialogTitle), defaultText, typed);
    // Keeps at most 127 bytes and cuts between characters: if byte 127 would be the first half of
    // a two-byte character, 126 bytes remain.
    if (result == kInputDialogOk) return typed.substr(0, platform::Cp932PrefixLength(typed, 127));
    if (result == kInputDialogCancel) return defaultText;
  }
  DebugPrintf("INPUTSTR: the input dialog could not be shown; the default text is used\n");
  return defaultText;
}

// Kind 0 takes a name without extension and tries picture extensions through the search path, kind
// 1 searches for the full name, and other kinds ask the services directly without the search path.
// Both arguments are evaluated first, whichever kind applies.
int32_t FileCheck(ScriptState& state, ScriptExp* nameExpression, ScriptExp* kindExpression) {
  std::string name = state.EvalText(nameExpression);
  int32_t kind = state.EvalNumber(kindExpression);
  if (kind == 0) {
    for (const char* extension : {".jpg", ".tif", ".png", ".bmp", ".qrm"})
      if (ResolveScriptPath(name + extension, nullptr)) return 1;
    return 0;
  }
  if (kind == 1) return ResolveScriptPath(name, nullptr) ? 1 : 0;
  return Services().FileExists(name) ? 1 : 0;
}

// Inspects the reference node instead of evaluating it, so asking about an undefined variable is
// no error. A literal or a computed expression gives 0.
int32_t Defined(ScriptState& state, ScriptExp* reference) {
  if (!reference) return 0;
  switch (reference->type) {
    case kExpNumberVariable:
    case kExpNumberElement:
    case kExpTextVariable:
    case kExpTextElement:
    case kExpNumberByName:
    case kExpTextByName:
      return state.ResolveVariable(reference) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

// The node's number selects the function; its operands hang on `left` and `right`. Where a second
// argument is optional, a null `right` means it was left out.
int32_t EvalNumberBuiltin(ScriptState& state, ScriptExp* expression) {
  ScriptExp* l = expression->left;
  ScriptExp* r = expression->right;
  switch (expression->value.number) {
    case kOpFlag:
      return TestFlag(state.EvalNumber(l));
    case kOpRandom: {
      // Zero must be caught before the remainder, which would be undefined. A draw of 7 gives 2
      // for n = 5 and also for n = -5.
      int32_t n = state.EvalNumber(l);
      if (n == 0) RaiseNumberedError(kErrDivideByZero);
      return Rand_Next() % n;  // the remainder takes the sign of the (never negative) draw
    }
    case kOpAtoi: {
      std::string text = state.EvalText(l);
      // With a second argument the text is treated as fields, and the number comes from the field
      // it selects.
      if (!r) return ScriptAtoi(text);
      return GetFieldNumber(text, state.EvalNumber(r));
    }
    case kOpGetOrder: {
      int32_t i = state.EvalNumber(l);
      // An index outside the drawn order gives 0 instead of an error. The test against
      // kRandomOrderSize keeps the read inside the array whatever the count says.
      return (i >= 0 && i < g_randomOrderCount && i < kRandomOrderSize) ? g_randomOrder[i] : 0;
    }
    case kOpGetArgNum: {
      // Outside a CALL there is nothing to look up, so the name is not evaluated.
      if (state.group->callDepth == 0) return state.EvalNumber(r);
      std::string name = state.EvalText(l);
      // Evaluated even when the argument turns out to exist, so its side effects happen either
      // way; kOpGetArgStr evaluates its default only when it is needed.
      int32_t defaultValue = state.EvalNumber(r);
      if (state.group->callDepth == 0) return defaultValue;  // a yield above may have unwound the CALL
      ScriptArg* arg = FindCallArg(InnermostCallArgs(state), name);
      return (arg && arg->value) ? state.EvalNumber(arg->value) : defaultValue;
    }
    case kOpDefined:
      return Defined(state, l);
    case kOpInputNum:
      return InputNumber(state, l);
    case kOpGetNum: {
      std::string name = state.EvalText(l);
      // Without an index the name means a plain variable, with one an element of an array. The
      // cast below relies on RequireElement returning only for an index it has accepted.
      if (!r) return RequireVariable(state, kVarNumber, name, RuntimeMessage::kNoNumberVariable).number;
      int32_t index = state.EvalNumber(r);
      return RequireElement(state, kVarNumberArray, name, index, RuntimeMessage::kNoNumberArray)
          .numbers[static_cast<std::size_t>(index)];
    }
    case kOpInkey:
      return Inkey(state, l);
    case kOpFileCheck:
      return FileCheck(state, l, r);
    case kOpScreenWidth:
      return Services().ScreenWidth();
    case kOpScreenHeight:
      return Services().ScreenHeight();
    default:
      // ".", the text functions and unknown codes have no number value.
      RaiseNumberedError(kErrBadExpression);
  }
}

// The counterpart of EvalNumberBuiltin for functions that yield text, with the same operand
// layout. A code that belongs to neither group of text functions below raises the bad-expression
// error.
std::string EvalTextBuiltin(ScriptState& state, ScriptExp* expression) {
  ScriptExp* l = expression->left;
  ScriptExp* r = expression->right;
  switch (expression->value.number) {
    case kOpItoa:
    case kOpItoaz: {
      int32_t value = state.EvalNumber(l);
      // Width 0 stands for an omitted second argument. The two functions share this path and
      // differ in the flag passed last.
      int32_t width = r ? state.EvalNumber(r) : 0;
      return FormatItoa(value, width, expression->value.number == kOpItoaz);
    }
    case kOpHanToZen:
      return HanToZen(state.EvalText(l));
    case kOpSplit: {
      std::string text = state.EvalText(l);
      int32_t k = state.EvalNumber(r);
      // A field that does not exist reads as empty text, not as an error.
      return GetFieldString(text, k).value_or(std::string());
    }
    case kOpGetArgStr: {
      if (state.group->callDepth == 0) return state.EvalText(r);
      std::string name = state.EvalText(l);
      // The depth is tested again because evaluating the name may yield and unwind the CALL, which
      // would leave no entry to read.
      ScriptArg* arg = state.group->callDepth > 0 ? FindCallArg(InnermostCallArgs(state), name) : nullptr;
      if (arg && arg->value) return state.EvalText(arg->value);
      return state.EvalText(r);
    }
    case kOpInputStr:
      return InputText(state, l);
    case kOpGetStr: {
      std::string name = state.EvalText(l);
      if (!r) return RequireVariable(state, kVarText, name, RuntimeMessage::kNoTextVariable).text;
      int32_t index = state.EvalNumber(r);
      return RequireElement(state, kVarTextArray, name, index, RuntimeMessage::kNoTextArray)
          .ElementText(index);
    }
    case kOpSubstr: {
      std::string text = state.EvalText(l);
      int32_t start = state.EvalNumber(r);
      // The third argument is chained behind the second through `next`.
      int32_t length = state.EvalNumber(r ? r->next : nullptr);
      // Positions and lengths count bytes, so a two-byte character takes up two.
      SubstrRange range = ComputeSubstrRange(static_cast<int64_t>(text.size()), start, length);
      // Raised here as a script error that shows the range; std::string::substr would throw its
      // own exception for a start past the end.
      if (!range.inside)
        RaiseScriptError(Message(RuntimeMessage::kSubstrOutOfRange), static_cast<int32_t>(range.start),
                         static_cast<int32_t>(range.length));
      return text.substr(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.length));
    }
    case kOpGetTime: {
      // One reading supplies all seven fields, so they belong to the same moment. The day of the
      // week is the fourth field, between the day and the hour.
      ScriptLocalTime t = Services().LocalTime();
      // Seven numbers of up to 11 characters, six commas and the terminator need 84 bytes, so
      // nothing is cut.
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d,%d,%d", t.year, t.month, t.day, t.dayOfWeek,
                    t.hour, t.minute, t.second);
      return buffer;
    }
    default:
      RaiseNumberedError(kErrBadExpression);
  }
}
