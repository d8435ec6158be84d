#pragma once
// A compiled script file: a `ScriptStateGroup` holding a flat list of `ScriptState` statements, each
// with a command code, a sub-command index and a chain of `ScriptArg` arguments whose values are
// `ScriptExp` trees. The group also carries the reader state of the compiler and the run state of the
// interpreter.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "script/errors.h"
#include "script/list.h"
#include "script/script_exp.h"
#include "script/variable_table.h"

class StringPool;
class ScriptStateGroup;

enum ScriptCommandCode : uint8_t {
  kCmdWhile = 0,
  kCmdIf = 1,
  kCmdUndef = 2,
  kCmdAssign = 3,
  kCmdAddAssign = 4,
  kCmdSubAssign = 5,
  kCmdMulAssign = 6,
  kCmdDivAssign = 7,
  kCmdModAssign = 8,
  kCmdExit = 9,
  kCmdLabel = 10,
  kCmdJump = 11,
  kCmdWait = 12,
  kCmdWaitKey = 13,
  kCmdFlag = 14,
  kCmdInit = 15,
  kCmdInitEnd = 16,
  kCmdCall = 17,
  kCmdReturn = 18,
  kCmdSystem = 19,
  kCmdSwitch = 20,
  kCmdCase = 21,
  kCmdMessWait = 23,
  kCmdFunction = 24,
  kCmdMessage = 25,
  kCmdMessage2 = 26,
  kCmdBg = 27,
  kCmdChara = 28,
  kCmdPic = 29,
  kCmdSprite = 30,
  kCmdRefresh = 31,
  kCmdWindow = 32,
  kCmdPrint = 33,
  kCmdMenuEnd = 34,
  kCmdMakeMenu = 35,
  kCmdTextMenu = 36,
  kCmdPicMenu = 37,
  kCmdSetNum = 40,
  kCmdSetStr = 41,
  kCmdSound = 42,
  kCmdVoice = 43,
  kCmdSe = 44,
  kCmdFade = 45,
  kCmdHistory = 46,
  kCmdFileCopy = 47,
  kCmdFork = 48,
  kCmdKill = 49,
  kCmdCursor = 50,
  kCmdHyperJump = 51,
  kCmdArray = 52,
};

// Codes of ScriptStateGroup::Request; they share one number space with the scene-object messages.
enum ScriptRequest : uint32_t {
  kRequestPageWait = 0x412D,
  kRequestPlayVoice = 0x412E,
  kRequestStopVoice = 0x412F,
  kRequestPause = 0x4130,
  kRequestBeforeRollback = 0x5000,
  // a: the file name; answer: a malloc'd NUL-terminated text the reader frees, or 0. A text whose
  // first byte is 0 must hold its whole 128-byte header.
  kRequestIncludeText = 0x5001,
};

// A text made by GetArgString and friends; NULL where the accessor gives none.
using OwnedText = std::unique_ptr<char[]>;

class ScriptState : public ListNode {
 public:
  explicit ScriptState(ScriptStateGroup* group);
  ~ScriptState() override;

  // Statements live in memory from their group's allocator.
  static void* operator new(std::size_t size, ScriptStateGroup& group);
  static void operator delete(void* p);
  static void operator delete(void* p, ScriptStateGroup& group);

  // Performs the statement and returns the one to run next, or NULL to end the run.
  virtual ScriptState* Execute();

  void FreeArgs();
  // First argument with that name (no case); positional arguments never match.
  ScriptArg* FindArg(const char* name) const;

  // Parameter accessors: every command reads its named parameters through them. An argument written
  // as a bracketed list has no single value and reads as absent through the single-value accessors.
  int GetArgInt(const char* name, int32_t* out);
  int32_t GetArgIntDefault(const char* name, int32_t defaultValue);
  OwnedText GetArgString(const char* name, const char* defaultText);
  // The text where it is stored, or a temporary result copied into a shared buffer that the next
  // call overwrites (cut on a character boundary at 1023 bytes).
  const char* GetArgStringStatic(const char* name, const char* defaultText);
  int GetArgInts(const char* name, int32_t* out, int maximum);
  int GetArgIntAt(const char* name, int index, int32_t* out);
  OwnedText GetArgStringAt(const char* name, int index);
  // GETARGSTR: the EvalString result of the named argument of a chain, or NULL when absent.
  ScriptExp* EvalCallArg(ScriptArg* chain, const char* name);

  // Evaluation. A text value is an expression: an existing constant or variable reference, or a
  // kExpTemporary node that the caller destroys.
  int32_t EvalNumber(ScriptExp* expression);
  ScriptExp* EvalString(ScriptExp* expression);
  const char* GetString(ScriptExp* textValue);

  // Variables as the running statement sees them: a name beginning with "@" routes to the globals,
  // any other to this statement's script file.
  VariableTable& TableFor(const char* name);
  Variable* FindVariable(uint16_t varType, const char* name);
  Variable* SetNumberVariable(const char* name, int32_t number);
  Variable* SetStringVariable(const char* name, std::string text);
  // The variable a reference node names (an element form names its array; the index is not
  // evaluated); none when it does not exist.
  Variable* ResolveVariable(ScriptExp* reference);
  // v := e.
  void Assign(ScriptExp* target, ScriptExp* value);
  // A text operand as an owned value: nothing a later sub-evaluation does (a yield that lets another
  // script change or delete the variable) can reach it.
  std::string EvalText(ScriptExp* expression);
  // A named argument's text, or nothing when it is absent or written as a bracketed list.
  std::optional<std::string> ArgText(const char* name);

 protected:
  // The statements of the language itself, without the line bookkeeping of Execute.
  ScriptState* ExecuteCore();
  // Reads LABEL (error text 3 when absent); when `jump`, returns its label (error text 3 when there
  // is none), else the next statement.
  ScriptState* LabelArgTarget(bool jump);
  void ArithmeticAssign();
  void SetNamedVariable();
  void MakeArray();
  void ClearArray();

 public:
  // The script file this statement belongs to. Kept apart from the list owner, which is set only
  // while the statement is in the group's list, so a statement can be destroyed before it is
  // inserted without touching the list.
  ScriptStateGroup* Group() const { return group; }

  ScriptStateGroup* group;
  uint16_t line = 0;
  uint8_t code = 0;
  uint8_t subCommand = 0;
  ScriptState* related = nullptr;  // CASE: its SWITCH
  ScriptArg* args = nullptr;
  ScriptArg* callArgs = nullptr;  // the parenthesised arguments of CALL and FUNCTION, at the chain's end
};

// GETARGNUM: like GetArgIntDefault on a given chain, evaluated by `state`.
int32_t ArgListGetInt(ScriptState* state, ScriptArg* chain, const char* name, int32_t defaultValue);

// A new copy of a text, released with delete[].
char* StrDup(const char* text);

class ScriptStateGroup : public TypedList {
 public:
  static constexpr int kCallStackSize = 16;
  static constexpr int kIncludeStackSize = 32;
  static constexpr int kBlockStackSize = 32;
  static constexpr int kNoPushback = -1;

  ScriptStateGroup();
  ~ScriptStateGroup() override;

  virtual ScriptState* NewState();
  virtual int32_t Start(const char* label);
  virtual int32_t Run(const char* label);
  virtual int32_t Call(const char* label);
  virtual int32_t WriteListing(const char* path);
  virtual void WriteArgs(std::FILE* file, ScriptState* state, StringPool** pools);
  virtual void WriteExp(std::FILE* file, ScriptExp* expression, StringPool** pools);
  // Requests to the host; the base group answers every one with 0.
  virtual uintptr_t Request(uint32_t code, uintptr_t a, uintptr_t b);

  // Compiles a NUL-terminated script text into the statement list; throws ExceptionHandle on the
  // first error. A text whose first byte is 0 carries a 128-byte header, which only the sized form
  // can see: the unsized one reads such a text as empty, the sized one reads one of at most 128
  // bytes as empty.
  int32_t Compile(const char* text, const char* name);
  int32_t Compile(const char* text, std::size_t size, const char* name);

  void* Alloc(std::size_t size);
  void Free(void* p);
  ScriptState* FindLabel(const char* name) const;
  // Formats (cut at 255 bytes) and throws a TextScript::ScriptError2 with the reader's line.
  [[noreturn]] void Error(const char* format, ...) VELDRAN_PRINTF(2, 3);

  const char* FileName() const { return fileName.c_str(); }

  // Reader (bytes as 0..255; 0 is the end of the text).
  int GetChar();
  int ReadChar();
  void UngetChar(int c);
  void SkipBlanks();
  void ReadIdent(std::string& out);
  void ReadDigits(std::string& out);
  void ReadString(std::string* out);
  void PushInclude(const char* name);
  int PopInclude();
  // Sets the reader to the start of a text, past its 128-byte header when its first byte is 0.
  void StartText(char* text);
  // Frees the included texts a compilation left open and empties the include stack.
  void ReleaseIncludeTexts();

  struct CallFrame {
    ScriptState* returnState;
    ScriptArg* callArgs;
  };
  struct IncludeEntry {
    std::string fileName;
    const char* readPtr;
    char* text;
    int32_t line;
    int pushback;
  };
  struct BlockEntry {
    uint16_t kind;
    uint16_t label;
    ScriptState* state;
  };

  std::string fileName;  // the file being read (an included file's while it is read)
  int32_t line = 1;
  const char* readPtr = nullptr;
  char* text = nullptr;
  int pushback = kNoPushback;  // a byte 0..255, or none
  CallFrame callStack[kCallStackSize] = {};
  int32_t callDepth = 0;
  IncludeEntry includeStack[kIncludeStackSize] = {};
  int32_t includeDepth = 0;
  TextScript::ScriptError2 lastError{0, "%s", ""};
  VariableTable locals{this};
  int32_t runNesting = 0;
  BlockEntry blockStack[kBlockStackSize] = {};
  int32_t blockDepth = 0;
  int32_t labelCounter = 0;
  ScriptState* rollbackResume = nullptr;
  uint64_t rollbackSnapshot = 0;  // the rollback snapshot rollbackResume belongs to
  std::string ownedTexts[3];      // labels that FORK keeps for a forked script thread

  // Compilation only: the first error met while parsing, thrown once the parser has unwound.
  std::exception_ptr pendingError;
  std::string tokenBuffer;
  std::unordered_set<int32_t> generatedLabels;  // numbers whose LABEL has been emitted
  std::unordered_set<std::string> labelNames;   // upper-cased names of every LABEL in the list

 private:
  mutable std::unordered_map<std::string, ScriptState*> labelIndex_;  // FindLabel's index
  mutable uint32_t labelIndexCount_ = UINT32_MAX;                     // the list size it was built for
};
