#pragma once
// Expression trees and statement arguments of a compiled script.

#include <cstddef>
#include <cstdint>

#include "script/names.h"

// Node types; bit 0x10000 means the value is an interned name.
enum ScriptExpType : int32_t {
  kExpNumber = 0,
  kExpNumberByName = 3,  // %(e), %(e, i)
  kExpText = 4,          // text constant or identifier; owned text from ScriptExp::Alloc
  kExpTextByName = 7,    // $(e), $(e, i)
  kExpTemporary = 8,     // text made by evaluation; owned text from new[]
  kExpOperator = 9,
  kExpNameFlag = 0x10000,
  kExpNumberVariable = 0x10001,
  kExpNumberElement = 0x10002,
  kExpTextVariable = 0x10005,
  kExpTextElement = 0x10006,
};

// Operator codes of kExpOperator nodes. Codes 6 and 37 are not used.
enum ScriptExpOp : int32_t {
  kOpAdd = 0,
  kOpSub = 1,
  kOpMul = 2,
  kOpDiv = 3,
  kOpMod = 4,
  kOpNegate = 5,
  kOpEqual = 7,
  kOpNotEqual = 8,
  kOpTextEqual = 9,
  kOpTextNotEqual = 10,
  kOpGreater = 11,
  kOpGreaterEqual = 12,
  kOpLess = 13,
  kOpLessEqual = 14,
  kOpAnd = 15,
  kOpOr = 16,
  kOpNot = 17,
  kOpConcat = 18,
  kOpFlag = 19,
  kOpRandom = 20,
  kOpItoa = 21,
  kOpItoaz = 22,
  kOpAtoi = 23,
  kOpSplit = 24,
  kOpGetOrder = 25,
  kOpGetArgNum = 26,
  kOpGetArgStr = 27,
  kOpDefined = 28,
  kOpInputNum = 29,
  kOpInputStr = 30,
  kOpGetNum = 31,
  kOpGetStr = 32,
  kOpInkey = 33,
  kOpHanToZen = 34,
  kOpFileCheck = 35,
  kOpSubstr = 36,
  kOpGetTime = 38,
  kOpScreenWidth = 39,
  kOpScreenHeight = 40,
};

class ScriptExp {
 public:
  ScriptExp(int32_t type, int32_t number);
  // Names (type bit 0x10000) are interned in the expression-name table, other texts copied.
  ScriptExp(int32_t type, const char* text);
  ScriptExp(const ScriptExp&) = delete;
  ScriptExp& operator=(const ScriptExp&) = delete;
  ~ScriptExp() = default;

  // Allocation failures throw TextScript::ScriptError2 with line 0.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* Alloc(std::size_t size);
  static void Free(void* p);

  void SetLeft(ScriptExp* child);
  void SetRight(ScriptExp* child);
  // Appends at the end of this node's next chain; this node becomes the member's parent.
  void Append(ScriptExp* node);
  int RemoveChild(ScriptExp* child);
  // Unlinks from the parent and releases the contents; the caller then deletes the node.
  void Destroy();
  void ReleaseContents();
  // Destroy and delete in one step (nullptr is allowed).
  static void DestroyTree(ScriptExp* node);

  // The text of a text node, or the name of a named variable node; else "式のタイプが違います".
  const char* GetString() const;

  bool IsName() const { return (type & kExpNameFlag) != 0; }

  ScriptExp* parent = nullptr;
  ScriptExp* left = nullptr;
  ScriptExp* right = nullptr;
  ScriptExp* next = nullptr;
  int32_t type;
  union Value {
    int32_t number;   // kExpNumber, and the operator code of kExpOperator
    char* text;       // kExpText, kExpTemporary
    NameEntry* name;  // the named variable types
  } value{};
};

class ScriptArg {
 public:
  // `name` NULL makes a positional argument; a name is interned in the argument-name table.
  ScriptArg(const char* name, ScriptExp* value);
  ScriptArg(const ScriptArg&) = delete;
  ScriptArg& operator=(const ScriptArg&) = delete;
  ~ScriptArg() = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* Alloc(std::size_t size);

  // Releases the name and destroys the value and the list.
  void Release();
  // Releases and deletes every argument of a chain.
  static void FreeChain(ScriptArg* head);

  ScriptArg* next = nullptr;
  NameEntry* name = nullptr;
  ScriptExp* value;
  ScriptExp* list = nullptr;  // NAME=[a, b, ...]: the first value, the rest through next
};
