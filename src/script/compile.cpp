// The compile entry point: sets up the reader over a script text, runs the parser, ends the list with
// a RETURN, and turns the first error into the fatal error the host reports.
#include <cstring>

#include "script/debug_printf.h"
#include "script/grammar.h"
#include "script/syntax_error.h"

void ReportSyntaxError(ScriptStateGroup* group, const char* message) {
  if (group->pendingError) return;  // the first error is the one reported
  DebugPrintf("%s(%d): %s\n", group->FileName(), -1, message);
  ExceptionHandle record(group->FileName(), group->line);
  ExceptionHandle out;
  record.Set(out, ExceptionHandle::kError, nullptr, "%s", message);
  group->pendingError = std::make_exception_ptr(out);
}

int32_t ScriptStateGroup::Compile(const char* source, const char* name) {
  // Without a size a header cannot be told from an empty text, and skipping 128 bytes of an empty
  // text would read past it: such a text is empty.
  return Compile(source, source[0] == '\0' ? 1 : SIZE_MAX, name);
}

int32_t ScriptStateGroup::Compile(const char* source, std::size_t size, const char* name) {
  fileName = name ? name : "";
  // A text that opens with a 128-byte header starts behind it; one too short to hold it reads as
  // empty rather than past its end.
  static char empty[1] = {0};
  const bool tooShortForHeader = source[0] == '\0' && size <= 128;
  blockDepth = 0;
  labelCounter = 0;
  ReleaseIncludeTexts();
  generatedLabels.clear();
  labelNames.clear();
  for (ListNode* node = head; node; node = node->next) {
    auto* state = static_cast<ScriptState*>(node);
    if (state->code == kCmdLabel && state->args && state->args->value &&
        state->args->value->type == kExpText) {
      labelNames.insert(UpperAscii(state->args->value->value.text));
    }
  }
  pendingError = nullptr;
  try {
    StartText(tooShortForHeader ? empty : const_cast<char*>(source));
    if (tooShortForHeader) readPtr = empty;
    yyparse(this);
    if (pendingError) {
      std::exception_ptr error = pendingError;
      pendingError = nullptr;
      std::rethrow_exception(error);
    }
    ScriptState* end = NewState();
    end->code = kCmdReturn;
    Insert(nullptr, end);
  } catch (const TextScript::ScriptError2& error) {
    pendingError = nullptr;
    lastError = error;
    DebugPrintf("%s(%d): Compile Error: %s\n", FileName(), error.line, error.message);
    ExceptionHandle record(FileName(), error.line);
    ExceptionHandle out;
    record.Set(out, ExceptionHandle::kError, nullptr, "%s", error.message);
    throw out;
  }
  return 0;
}
