// Statements and arguments of the parser actions, in the argument order the commands rely on.
#include <initializer_list>

#include "script/builder_ptr.h"
#include "script/parser_actions.h"

namespace {

// Wraps a word list so that rows of different lengths fit in one array.
struct WordTable {
  std::initializer_list<const char*> words;
};

// In the order of the SubCommandTable values; a word's index is its sub-command.
const WordTable kSubCommandWords[] = {
    {{"MAKE", "OPEN", "PAUSE", "CLOSE", "CLEAR", "DELETE", "DEFAULT", "MODE"}},
    {{"LOAD", "DELETE", "CAPTURE"}},
    {{"LOAD", "DELETE"}},
    {{"LOAD", "CREATE", "FILL", "COPY", "DELETE", "SAVE"}},
    {{"MAKE", "DRAW", "ON", "OFF", "DELETE", "ADDANIM", "STARTANIM", "STOPANIM"}},
    {{"PLAY", "STOP", "STATUS", "CHANGE"}},
    {{"PLAY", "STOP", "STATUS", "CHANGE"}},
    {{"PLAY", "STOP", "STATUS", "LOAD"}},
    {{"RESET", "LOAD", "SNAP", "RECOVER", "STATUS", "RANDOMINIT", "SUBSNAP", "SUBRECOVER", "RANDOMORDER",
      "LAYER", "SAVE", "REPORT", "HELP", "SCREEN", "WALLPAPER"}},
    {{"BLACKOUT", "BLACKIN", "WHITEOUT", "WHITEIN"}},
    {{"PICT", "BGM", "SCRIPT", "TEXT"}},
    {{"COPY", "UPDATE"}},
};

// Gives the word's position in its row, ignoring case, or -1 when it is not there: "fill" in the
// row LOAD, CREATE, FILL gives 2. Reordering a row therefore changes the sub-command numbers.
int FindWord(SubCommandTable table, const char* word) {
  int index = 0;
  for (const char* candidate : kSubCommandWords[static_cast<int>(table)].words) {
    if (EqualNoCase(candidate, word)) return index;
    ++index;
  }
  return -1;
}

ArgPtr NamedText(const char* name, const char* text) {
  ExpPtr value(new ScriptExp(kExpText, text));
  ArgPtr arg(new ScriptArg(name, value.get()));
  // Ownership passes only once the argument exists; releasing earlier would leak the value if
  // making the argument threw.
  value.release();
  return arg;
}

ArgPtr Named(const char* name, ExpPtr value) {
  ArgPtr arg(new ScriptArg(name, value.get()));
  value.release();
  return arg;
}

// Gives up both chains and returns the raw head of the joined one, which the caller must wrap or
// pass on at once.
ScriptArg* Join(ArgPtr first, ArgPtr second) {
  return SList_Append(first.release(), second.release());
}

StatePtr NewStatement(ScriptStateGroup* g, int code) {
  StatePtr state(g->NewState());
  // NewState has already stamped the reader's current line, so a statement carries the line
  // reached when it is built, not necessarily the one it began on.
  state->code = static_cast<uint8_t>(code);
  return state;
}

ScriptState* Finish(StatePtr state, ArgPtr args) {
  // From here the statement owns the chain and frees it through FreeArgs.
  state->args = args.release();
  return state.release();
}

}  // namespace

namespace parse {

// Like the other actions taking raw pointers, this one owns what it is given: wrapping the
// pointers first means a later throw still frees them.
ScriptArg* Param(char* nameRaw, ScriptExp* valueRaw) {
  TokenText name(nameRaw);
  return Named(name.get(), ExpPtr(valueRaw)).release();
}

ScriptArg* ParamWord(char* nameRaw, char* wordRaw) {
  TokenText name(nameRaw), word(wordRaw);
  return NamedText(name.get(), word.get()).release();
}

ScriptArg* ParamList(char* nameRaw, ScriptExp* valuesRaw) {
  TokenText name(nameRaw);
  ExpPtr values(valuesRaw);
  // The value stays null and only the list is set, which is how a bracketed argument differs from
  // a single one.
  ArgPtr arg(new ScriptArg(name.get(), nullptr));
  arg->list = values.release();
  return arg.release();
}

// Adds an unnamed argument behind the chain; a null chain starts a new one. FindArg skips such
// arguments, so their order is their only identity.
ScriptArg* Positional(ScriptArg* chainRaw, ScriptExp* valueRaw) {
  ArgPtr chain(chainRaw);
  ArgPtr arg = Named(nullptr, ExpPtr(valueRaw));
  return Join(std::move(chain), std::move(arg));
}

ScriptArg* AppendArgs(ScriptArg* chain, ScriptArg* more) {
  return SList_Append(chain, more);
}

ScriptState* Command(ScriptStateGroup* g, int code, ScriptArg* paramsRaw) {
  ArgPtr params(paramsRaw);
  return Finish(NewStatement(g, code), std::move(params));
}

ScriptState* CommandWithSub(ScriptStateGroup* g, int code, int sub, ScriptArg* paramsRaw) {
  ArgPtr params(paramsRaw);
  StatePtr state = NewStatement(g, code);
  state->subCommand = static_cast<uint8_t>(sub);
  return Finish(std::move(state), std::move(params));
}

ScriptState* SubCommand(ScriptStateGroup* g, int code, SubCommandTable table, char* wordRaw,
                        ScriptArg* paramsRaw) {
  TokenText word(wordRaw);
  ArgPtr params(paramsRaw);
  const int sub = FindWord(table, word.get());
  // Error throws, so -1 never reaches the byte cast, where it would become 255; the word and the
  // parameters are freed on the way out.
  if (sub < 0) g->Error(g_scriptErrors[kErrBadParameterWord], word.get());
  return CommandWithSub(g, code, sub, params.release());
}

ScriptState* NamedFirst(ScriptStateGroup* g, int code, const char* name, ScriptExp* valueRaw,
                        ScriptArg* paramsRaw) {
  ExpPtr value(valueRaw);
  ArgPtr params(paramsRaw);
  StatePtr state = NewStatement(g, code);
  // The named value goes ahead of the written parameters, so it is also the one FindArg meets
  // first if the name occurs twice.
  ArgPtr first = Named(name, std::move(value));
  return Finish(std::move(state), ArgPtr(Join(std::move(first), std::move(params))));
}

ScriptState* Assignment(ScriptStateGroup* g, int code, ScriptExp* targetRaw, ScriptExp* valueRaw) {
  ExpPtr target(targetRaw), value(valueRaw);
  StatePtr state = NewStatement(g, code);
  // The target must be added before the value: both are unnamed, so x = 5 is stored as the chain
  // x, 5 and only position tells them apart.
  ArgPtr args(Positional(nullptr, target.release()));
  args.reset(Positional(args.release(), value.release()));
  return Finish(std::move(state), std::move(args));
}

ScriptState* ArrayCreate(ScriptStateGroup* g, int32_t variableType, char* nameRaw, ScriptExp* sizeRaw) {
  TokenText name(nameRaw);
  ExpPtr size(sizeRaw);
  ExpPtr variable(new ScriptExp(variableType, name.get()));
  StatePtr state(Assignment(g, kCmdArray, variable.release(), size.release()));
  // 0 marks creation, with the variable and its size as arguments; ArrayWord uses 1 for CLEAR,
  // with the variable alone.
  state->subCommand = 0;
  return state.release();
}

ScriptState* ArrayWord(ScriptStateGroup* g, char* wordRaw, ScriptExp* variableRaw) {
  TokenText word(wordRaw);
  ExpPtr variable(variableRaw);
  // CLEAR is the one word accepted, in any case; another one throws before a statement is made.
  if (!EqualNoCase(word.get(), "CLEAR")) g->Error(g_scriptErrors[kErrBadParameterWord], word.get());
  StatePtr state = NewStatement(g, kCmdArray);
  state->subCommand = 1;
  return Finish(std::move(state), ArgPtr(Positional(nullptr, variable.release())));
}

ScriptState* Undef(ScriptStateGroup* g, ScriptArg* variables) {
  return Command(g, kCmdUndef, variables);
}

ScriptState* WithLabel(ScriptStateGroup* g, int code, char* labelRaw, ScriptArg* paramsRaw,
                       ScriptArg* callRaw) {
  TokenText label(labelRaw);
  ArgPtr params(paramsRaw), call(callRaw);
  StatePtr state = NewStatement(g, code);
  // LABEL follows the written parameters, and a missing label is stored as the text "*", so the
  // argument is present either way.
  ArgPtr args(Join(std::move(params), NamedText("LABEL", label ? label.get() : "*")));
  // Must be read before the move below empties `call`. It points into the tail of the chain that
  // args owns and is not freed separately: parameter A with call arguments B and C gives A, LABEL,
  // B, C, and callArgs points at B. Without call arguments it is null.
  state->callArgs = call.get();
  return Finish(std::move(state), ArgPtr(Join(std::move(args), std::move(call))));
}

ScriptState* Function(ScriptStateGroup* g, char* nameRaw, ScriptArg* callRaw) {
  TokenText name(nameRaw);
  ArgPtr call(callRaw);
  StatePtr state = NewStatement(g, kCmdFunction);
  // Borrowed from the chain's tail as in WithLabel; here NAME comes first and the call arguments
  // follow it directly.
  state->callArgs = call.get();
  return Finish(std::move(state), ArgPtr(Join(NamedText("NAME", name.get()), std::move(call))));
}

ScriptState* JumpTo(ScriptStateGroup* g, char* labelRaw) {
  TokenText label(labelRaw);
  StatePtr state = NewStatement(g, kCmdJump);
  // The text is stored under LABEL, the same name WithLabel uses, so both kinds of statement are
  // read alike.
  return Finish(std::move(state), NamedText("LABEL", label.get()));
}

ScriptState* Message(ScriptStateGroup* g, int code, char* textRaw) {
  TokenText text(textRaw);
  StatePtr state = NewStatement(g, code);
  // The node takes its own copy of the text, because the token is freed when this function
  // returns.
  ExpPtr value(new ScriptExp(kExpText, text.get()));
  return Finish(std::move(state), ArgPtr(Positional(nullptr, value.release())));
}

void AppendStatement(ScriptStateGroup* g, ScriptState* state) {
  // A null statement adds nothing. Others go to the end of the list, so the order of these calls
  // is the order of the compiled script, and the group then deletes them.
  if (state) g->Insert(nullptr, state);
}

}  // namespace parse
