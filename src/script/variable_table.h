#pragma once
// Named variables and their tables, the three process-wide tables (live globals, the save-point copy
// and the rollback snapshot) and the copy, restore and discard operations of both copies. A variable
// is identified by its type and its name together: the number A, the text A, the number array A and
// the text array A are four variables. Names compare without regard to ASCII case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/flags.h"
#include "script/list.h"

class ScriptStateGroup;
class VariableTable;

enum VariableType : uint16_t {
  kVarNumber = 0,
  kVarText = 1,
  kVarNumberArray = 2,
  kVarTextArray = 3,
};

// Arrays keep their element count in 16 bits.
inline constexpr int32_t kMaxArrayElements = 65535;

class Variable : public ListNode {
 public:
  enum Type : uint16_t {
    kNumber = kVarNumber,
    kText = kVarText,
    kNumberArray = kVarNumberArray,
    kTextArray = kVarTextArray
  };

  explicit Variable(std::string_view varName) : Variable(kVarNumber, varName) {}
  Variable(uint16_t type, std::string_view varName);
  ~Variable() override;

  // 1, or 0 when the variable is not a number array. The caller checks 0 <= index < count.
  int SetNumberElement(int32_t index, int32_t value);
  // 1, or 0 when the variable is not a text array; the element becomes a copy of `text`. The caller
  // checks the index. The text is taken by value, so storing an element's own text is safe.
  int SetStringElement(int32_t index, std::string text);
  // Unlinks the variable from its table and releases it.
  void Delete();
  // A deep copy, not linked into any table (null text elements stay null).
  Variable* Clone(ScriptStateGroup* group) const;

  // Element i of a text array as it reads: a null element reads as the empty text.
  const std::string& ElementText(int32_t index) const;
  // Resizes an array to n elements: old elements kept in place, new ones 0 or null.
  void ResizeArray(uint16_t n);

  uint16_t varType = kVarNumber;
  uint16_t count = 0;  // arrays only: the number of elements
  std::string name;    // as the parser delivered it (upper case, "@" for a global), no sign

  int32_t number = 0;                             // kVarNumber
  std::string text;                               // kVarText
  std::vector<int32_t> numbers;                   // kVarNumberArray, `count` elements
  std::vector<std::optional<std::string>> texts;  // kVarTextArray, `count` elements; nullopt = null

 private:
  friend class VariableTable;
  VariableTable* indexedIn_ = nullptr;  // the table whose lookup index holds this variable
};

class VariableTable : public List {
 public:
  explicit VariableTable(ScriptStateGroup* owningGroup = nullptr) : group(owningGroup) {}
  ~VariableTable() override;

  // The first variable in table order with this type and this name (without regard to case).
  Variable* Find(uint16_t varType, std::string_view varName) const;
  // The number (text) variable of that name, created and appended when missing, with the new value.
  Variable* SetNumber(std::string_view varName, int32_t value);
  Variable* SetString(std::string_view varName, std::string value);
  // A new array appended at the end with `n` elements, 0 or null; no lookup for an existing one.
  Variable* CreateArray(uint16_t varType, std::string_view varName, uint16_t n);
  // The text array of that name after storing a copy of text in element index; none (nothing
  // stored) when there is no such array. The caller checks the index.
  Variable* SetStringElement(std::string_view varName, int32_t index, std::string value);
  // Deletes every variable.
  void Clear();
  // Appends a variable that is in no list.
  void Append(Variable* variable);

  ScriptStateGroup* group = nullptr;  // the owning script file, or none

 private:
  friend class Variable;
  void Unindex(Variable* variable);
  void Index(Variable* variable) const;
  void RebuildIndex() const;

  // Lookups go through a hash index by type and upper-cased name, which keeps each key's variables
  // in table order. Anything that links or unlinks nodes behind the table's back changes `count`
  // against `indexedCount_`, and the index is rebuilt from the list on the next lookup.
  mutable std::unordered_map<std::string, std::vector<Variable*>> index_;
  mutable uint32_t indexedCount_ = 0;
};

// The live globals, the save-point copy and the rollback snapshot.
extern VariableTable g_globalVariables;
extern VariableTable g_globalBackup;
extern VariableTable g_rollbackVariables;

// Save-point copy: globals and flags.
void BackupGlobalVariables();
void ClearGlobalBackup();
void RestoreGlobalVariables();

// Rollback snapshot: globals, one script's locals and the flags. The snapshot has an identity that
// changes with every take and is 0 while there is none, so a resume point can tell whether the
// snapshot it was taken with still exists.
void TakeRollbackSnapshot(ScriptStateGroup* group);
void DiscardRollbackSnapshot();
void RestoreRollbackSnapshot(ScriptStateGroup* group);
uint64_t CurrentRollbackSnapshot();

// Copies every variable of `from` to the end of `to`, in order, after emptying `to`.
void CopyVariables(const VariableTable& from, VariableTable& to);

// ASCII-case-insensitive name comparison, byte by byte.
bool NamesEqual(std::string_view a, std::string_view b);
