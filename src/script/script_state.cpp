#include "script/script_state.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text_encoding.h"

char* StrDup(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

ScriptState::ScriptState(ScriptStateGroup* owningGroup) : group(owningGroup) {}

ScriptState::~ScriptState() {
  FreeArgs();
}

void* ScriptState::operator new(std::size_t size, ScriptStateGroup& owningGroup) {
  return owningGroup.Alloc(size);
}
void ScriptState::operator delete(void* p) {
  std::free(p);
}
void ScriptState::operator delete(void* p, ScriptStateGroup&) {
  std::free(p);
}

void ScriptState::FreeArgs() {
  ScriptArg::FreeChain(args);
  args = nullptr;
  callArgs = nullptr;
}

ScriptArg* ScriptState::FindArg(const char* name) const {
  for (ScriptArg* arg = args; arg; arg = arg->next)
    if (arg->name && EqualNoCase(arg->name->name, name)) return arg;
  return nullptr;
}

ScriptStateGroup::ScriptStateGroup() = default;

ScriptStateGroup::~ScriptStateGroup() {
  for (std::string& owned : ownedTexts) owned.clear();
  DeleteAll();
  head = tail = nullptr;
  count = 0;
  ReleaseIncludeTexts();
}

void ScriptStateGroup::ReleaseIncludeTexts() {
  // A compilation that failed inside an INCLUDE, or whose input ended in a comment left open in an
  // included file, leaves the included texts open; they are ours. Entry 0 holds the caller's text.
  if (includeDepth > 0) {
    std::free(text);
    for (int i = 1; i < includeDepth; ++i) std::free(includeStack[i].text);
  }
  includeDepth = 0;
  text = nullptr;
}

ScriptState* ScriptStateGroup::NewState() {
  auto* state = new (*this) ScriptState(this);
  state->line = static_cast<uint16_t>(line);
  return state;
}

void* ScriptStateGroup::Alloc(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw TextScript::ScriptError2(
        line, "%s", platform::Utf8ToCp932("ScriptStateGroup::Alloc : メモリが足りません。").c_str());
  return p;
}

void ScriptStateGroup::Free(void* p) {
  std::free(p);
}

namespace {

std::string UpperLabel(const char* name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

ScriptState* ScriptStateGroup::FindLabel(const char* name) const {
  // Every JUMP, CALL and loop turn looks a label up, and the list does not change once compiled: an
  // index by upper-cased name keeps the first LABEL of each name in list order. It is rebuilt when the
  // list's size differs from the one it was built for, or when an entry no longer fits.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0 || labelIndexCount_ != count) {
      labelIndex_.clear();
      for (ListNode* node = head; node; node = node->next) {
        auto* state = static_cast<ScriptState*>(node);
        if (state->code == kCmdLabel && state->args && state->args->value &&
            state->args->value->type == kExpText)
          labelIndex_.emplace(UpperLabel(state->args->value->value.text), state);
      }
      labelIndexCount_ = count;
    }
    auto found = labelIndex_.find(UpperLabel(name));
    if (found == labelIndex_.end()) return nullptr;
    ScriptState* state = found->second;
    if (state->owner == this && state->code == kCmdLabel) return state;
  }
  return nullptr;
}

void ScriptStateGroup::Error(const char* format, ...) {
  // The shared 256-byte error text of the system, now bounded and cut on a character boundary.
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string formatted(needed > 0 ? static_cast<std::size_t>(needed) + 1 : 1, '\0');
  if (needed > 0) std::vsnprintf(formatted.data(), formatted.size(), format, args);
  va_end(args);
  formatted.resize(needed > 0 ? static_cast<std::size_t>(needed) : 0);
  char buffer[256];
  platform::CopyCp932Bounded(buffer, sizeof buffer, formatted);
  throw TextScript::ScriptError2(line, "%s", buffer);
}

uintptr_t ScriptStateGroup::Request(uint32_t, uintptr_t, uintptr_t) {
  return 0;
}
