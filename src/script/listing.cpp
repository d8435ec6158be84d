// The assembler-style listing of a compiled script's INIT blocks. Nothing in the program calls it;
// it is there for looking at what the compiler made of a file's INIT code.
#include <cstdio>
#include <memory>

#include "script/script_state.h"
#include "script/string_pool.h"

namespace {

// Marks the end of a value and of a value list.
constexpr int32_t kEndMark = -2147483647;

enum PoolIndex { kStringPool = 0, kLabelPool = 1, kParamPool = 2 };

void NumberLine(std::FILE* file, int32_t value) {
  std::fprintf(file, " dw %d\n", value);
}

}  // namespace

int32_t ScriptStateGroup::WriteListing(const char* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "w"), &std::fclose);
  if (!file) return 0;
  StringPool strings, labels, params;
  StringPool* pools[3] = {&strings, &labels, &params};

  std::fputs(
      " section header\n"
      " db 'VLDN'\n"
      " dw INIT_START\n"
      " dw CODE_START\n"
      " dw LABEL_POOL\n"
      " dw STRING_POOL\n"
      " dw 0\n"
      " dw 0\n"
      " dw 0\n"
      " section code\n",
      file.get());
  for (ListNode* node = head; node; node = node->next) {
    if (static_cast<ScriptState*>(node)->code != kCmdInit) continue;
    for (node = node->next; node && static_cast<ScriptState*>(node)->code != kCmdInitEnd; node = node->next)
      WriteArgs(file.get(), static_cast<ScriptState*>(node), pools);
    if (!node) break;
  }
  std::fputs(" end\n", file.get());
  return 0;
}

void ScriptStateGroup::WriteArgs(std::FILE* file, ScriptState* state, StringPool** pools) {
  // The call arguments close the chain; they are not part of the listing.
  for (ScriptArg* arg = state->args; arg && arg != state->callArgs; arg = arg->next) {
    if (arg->list) {
      int32_t values = 0;
      for (ScriptExp* value = arg->list; value; value = value->next, ++values) WriteExp(file, value, pools);
      NumberLine(file, kEndMark);
      NumberLine(file, values);
    } else {
      WriteExp(file, arg->value, pools);
    }
    NumberLine(file, kEndMark);
    if (arg->name)
      std::fprintf(file, " dw _PARAM_POOL_%05d\n", pools[kParamPool]->Intern(arg->name->name, 0));
    else
      NumberLine(file, 0);
  }
}

void ScriptStateGroup::WriteExp(std::FILE* file, ScriptExp* expression, StringPool** pools) {
  if (!expression || expression->type != kExpOperator) return;
  switch (expression->value.number) {
    case kOpGetOrder:
    case kOpInputNum:
    case kOpGetNum:
      WriteExp(file, expression->left, pools);
      NumberLine(file, expression->value.number);
      return;
    case kOpDefined: {
      ScriptExp* v = expression->left;
      const char* name = (v && v->IsName()) ? v->value.name->name : "";
      NumberLine(file, kEndMark);
      std::fprintf(file, " dw _STRING_POOL_%05d\n", pools[kStringPool]->Intern(name, 0));
      const bool global = name[0] == '@';
      if (v && v->type == kExpNumberVariable)
        NumberLine(file, global ? 0x2001C : 0x1001C);
      else if (v && v->type == kExpTextVariable)
        NumberLine(file, global ? 0x6001C : 0x5001C);
      return;
    }
    default:
      return;
  }
}
