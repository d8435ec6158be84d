// The parameter accessors: the one way every command reads its named parameters.
#include <cstring>

#include "platform/text_encoding.h"
#include "script/script_state.h"

namespace {

// An argument with a single value; a bracketed list has none and reads as absent.
ScriptArg* FindSingle(const ScriptState& state, const char* name) {
  ScriptArg* arg = state.FindArg(name);
  return (arg && arg->value) ? arg : nullptr;
}

// Copies the terminator along with the characters, hence length + 1.
OwnedText Copy(const char* text) {
  const std::size_t length = std::strlen(text);
  OwnedText copy(new char[length + 1]);
  std::memcpy(copy.get(), text, length + 1);
  return copy;
}

// Evaluates as text and hands the characters to `use`, destroying a temporary result after.
template <class Use>
auto WithText(ScriptState& state, ScriptExp* expression, Use use) {
  ScriptExp* value = state.EvalString(expression);
  // The destructor runs after `use` has produced its result, and also when `use` throws. A node
  // that is not temporary belongs to someone else and is left alone. `use` must therefore not
  // return a pointer into temporary text; its second argument tells it when the text is about to
  // go.
  struct Temporary {
    ScriptExp* node;
    ~Temporary() {
      if (node && node->type == kExpTemporary) ScriptExp::DestroyTree(node);
    }
  } guard{value};
  return use(state.GetString(value), value && value->type == kExpTemporary);
}

ScriptExp* NthListValue(ScriptArg* arg, int index) {
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (!arg || !arg->list || index < 0) return nullptr;
  return SList_Nth(arg->list, static_cast<uint32_t>(index));
}

}  // namespace

// Returns 1 and sets `*out` when the parameter has a single value. Otherwise it returns 0 and
// leaves `*out` as it was, so a caller can put a default there first.
int ScriptState::GetArgInt(const char* name, int32_t* out) {
  ScriptArg* arg = FindSingle(*this, name);
  if (!arg) return 0;
  *out = EvalNumber(arg->value);
  return 1;
}

int32_t ScriptState::GetArgIntDefault(const char* name, int32_t defaultValue) {
  ScriptArg* arg = FindSingle(*this, name);
  return arg ? EvalNumber(arg->value) : defaultValue;
}

// The caller owns the result, which outlives a temporary value. It is null when the parameter is
// absent and no default is given.
OwnedText ScriptState::GetArgString(const char* name, const char* defaultText) {
  ScriptArg* arg = FindSingle(*this, name);
  if (!arg) return defaultText ? Copy(defaultText) : nullptr;
  return WithText(*this, arg->value, [](const char* text, bool) { return Copy(text); });
}

// Text of a lasting value is returned in place. Temporary text is copied into one shared 1024-byte
// buffer, so such a result holds until the next call that has to copy; use GetArgString to keep
// text longer. An absent parameter returns the `defaultText` pointer itself.
const char* ScriptState::GetArgStringStatic(const char* name, const char* defaultText) {
  static char g_argStringBuffer[1024];
  ScriptArg* arg = FindSingle(*this, name);
  if (!arg) return defaultText;
  return WithText(*this, arg->value, [](const char* text, bool temporary) -> const char* {
    if (!temporary) return text;
    platform::CopyCp932Bounded(g_argStringBuffer, sizeof g_argStringBuffer, text);
    return g_argStringBuffer;
  });
}

// Reads a bracketed list alone; a parameter with a single value gives 0. Returns how many numbers
// were written: five values with a `maximum` of 3 give 3, and the last two are not evaluated.
int ScriptState::GetArgInts(const char* name, int32_t* out, int maximum) {
  ScriptArg* arg = FindArg(name);
  if (!arg || !arg->list || maximum <= 0) return 0;
  int written = 0;
  for (ScriptExp* value = arg->list; value && written < maximum; value = value->next)
    out[written++] = EvalNumber(value);
  return written;
}

int ScriptState::GetArgIntAt(const char* name, int index, int32_t* out) {
  ScriptExp* value = NthListValue(FindArg(name), index);
  if (!value) return 0;
  *out = EvalNumber(value);
  return 1;
}

// Returns null for an absent parameter, one without a list or a negative index; unlike
// GetArgString it takes no default.
OwnedText ScriptState::GetArgStringAt(const char* name, int index) {
  ScriptExp* value = NthListValue(FindArg(name), index);
  if (!value) return nullptr;
  return WithText(*this, value, [](const char* text, bool) { return Copy(text); });
}

// Searches the chain it is given, not the statement's own parameters. The first matching name ends
// the search, even if it has no value. Nothing here destroys a temporary result; that is left to
// the caller.
ScriptExp* ScriptState::EvalCallArg(ScriptArg* chain, const char* name) {
  for (ScriptArg* arg = chain; arg; arg = arg->next)
    if (arg->name && EqualNoCase(arg->name->name, name)) return arg->value ? EvalString(arg->value) : nullptr;
  return nullptr;
}

// `state` does the evaluating while `chain` may come from elsewhere. A match without a value
// yields the default, and later arguments of the same name are not looked at.
int32_t ArgListGetInt(ScriptState* state, ScriptArg* chain, const char* name, int32_t defaultValue) {
  for (ScriptArg* arg = chain; arg; arg = arg->next)
    if (arg->name && EqualNoCase(arg->name->name, name))
      return arg->value ? state->EvalNumber(arg->value) : defaultValue;
  return defaultValue;
}
