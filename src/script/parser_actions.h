#pragma once
// What the grammar's actions build: statements with their arguments, the lowering of blocks into
// labels and jumps, and expression nodes with constant folding.
//
// Every builder takes ownership of the pointers it is given at once, also when it throws, so a parse
// that ends in an error leaves nothing behind on the parser's stacks.

#include <cstdint>

#include "script/script_state.h"

// Sub-command word tables, in the order of their indexes.
enum class SubCommandTable {
  kWindow,
  kBg,
  kChara,
  kPic,
  kSprite,
  kSound,
  kVoice,
  kSe,
  kSystem,
  kFade,
  kHistory,
  kFileCopy
};

namespace parse {

// Expressions.
ScriptExp* MakeExpOp(ScriptStateGroup* g, int32_t type, int32_t value, ScriptExp* left, ScriptExp* right);
ScriptExp* MakeExpNode(ScriptStateGroup* g, int32_t type, const char* text, ScriptExp* left,
                       ScriptExp* right);
// Token texts (from StrDup) become nodes and are released.
ScriptExp* TextNode(ScriptStateGroup* g, int32_t type, char* text, ScriptExp* left);
ScriptExp* Function(ScriptStateGroup* g, int32_t op, ScriptExp* left, ScriptExp* right);
ScriptExp* ItoaWithoutWidth(ScriptStateGroup* g, ScriptExp* number);
ScriptExp* Substr(ScriptStateGroup* g, ScriptExp* text, ScriptExp* start, ScriptExp* length);
ScriptExp* AppendValue(ScriptExp* list, ScriptExp* value);

// Arguments.
ScriptArg* Param(char* name, ScriptExp* value);
ScriptArg* ParamWord(char* name, char* word);
ScriptArg* ParamList(char* name, ScriptExp* values);
ScriptArg* Positional(ScriptArg* chain, ScriptExp* value);
ScriptArg* AppendArgs(ScriptArg* chain, ScriptArg* more);

// Statements; NULL for those that insert their statements themselves.
ScriptState* Command(ScriptStateGroup* g, int code, ScriptArg* params);
ScriptState* SubCommand(ScriptStateGroup* g, int code, SubCommandTable table, char* word, ScriptArg* params);
ScriptState* CommandWithSub(ScriptStateGroup* g, int code, int sub, ScriptArg* params);
// CODE= of EXIT, URL= of HYPERJUMP, SECOND= of WAIT: the named value first, then the parameters.
ScriptState* NamedFirst(ScriptStateGroup* g, int code, const char* name, ScriptExp* value, ScriptArg* params);
ScriptState* Assignment(ScriptStateGroup* g, int code, ScriptExp* target, ScriptExp* value);
ScriptState* ArrayCreate(ScriptStateGroup* g, int32_t variableType, char* name, ScriptExp* size);
ScriptState* ArrayWord(ScriptStateGroup* g, char* word, ScriptExp* variable);
ScriptState* Undef(ScriptStateGroup* g, ScriptArg* variables);
// CALL and FORK: the parameters, LABEL= the label (NULL: "*"), then the call parameters.
ScriptState* WithLabel(ScriptStateGroup* g, int code, char* label, ScriptArg* params, ScriptArg* callParams);
// FUNCTION: NAME= the name, then the parenthesised parameters (the call arguments).
ScriptState* Function(ScriptStateGroup* g, char* name, ScriptArg* callParams);
ScriptState* JumpTo(ScriptStateGroup* g, char* label);
ScriptState* Message(ScriptStateGroup* g, int code, char* text);
void AppendStatement(ScriptStateGroup* g, ScriptState* state);

// Labels and blocks.
ScriptState* Label(ScriptStateGroup* g, char* name);
ScriptState* OpenIf(ScriptStateGroup* g, ScriptExp* judge);
ScriptState* Else(ScriptStateGroup* g);
ScriptState* Elif(ScriptStateGroup* g, ScriptExp* judge);
ScriptState* OpenWhile(ScriptStateGroup* g, ScriptExp* judge);
ScriptState* OpenSwitch(ScriptStateGroup* g, ScriptExp* judge);
ScriptState* Case(ScriptStateGroup* g, ScriptExp* judge);
ScriptState* Default(ScriptStateGroup* g);
ScriptState* Break(ScriptStateGroup* g);
ScriptState* OpenInit(ScriptStateGroup* g);
ScriptState* OpenMakeMenu(ScriptStateGroup* g, ScriptArg* params);
ScriptState* CloseBlock(ScriptStateGroup* g);

}  // namespace parse
