// The run operations of statements and script files and the listing writer, as far as the compiler
// needs them to exist: the interpreter's run loops, core statements and listing writer replace this
// file.
#include "script/script_state.h"

ScriptState* ScriptState::Execute() { return static_cast<ScriptState*>(next); }

int32_t ScriptStateGroup::Start(const char*) { return 0; }
int32_t ScriptStateGroup::Run(const char*) { return 0; }
int32_t ScriptStateGroup::Call(const char*) { return 0; }
int32_t ScriptStateGroup::WriteListing(const char*) { return 0; }
void ScriptStateGroup::WriteArgs(std::FILE*, ScriptState*, Pool**) {}
void ScriptStateGroup::WriteExp(std::FILE*, ScriptExp*, Pool**) {}
