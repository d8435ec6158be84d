#pragma once
// Named variables of the script language and the tables that hold them. A variable is identified by
// its type and its name together; names compare without regard to case.

#include <cstdint>

#include "script/list.h"

class ScriptStateGroup;

class Variable : public ListNode {
 public:
  enum Type : uint16_t { kNumber = 0, kText = 1, kNumberArray = 2, kTextArray = 3 };

  explicit Variable(const char* name);
  ~Variable() override;

  // Unlinks the variable from its table and releases it with its name and value.
  void Delete();

  uint16_t varType = kNumber;
  uint16_t count = 0;
  char* name;
  union Value {
    int32_t number;
    char* text;
    int32_t* numbers;
    char** texts;
  } value{};

 private:
  void ReleaseValue();
  friend class VariableTable;
};

class VariableTable : public List {
 public:
  explicit VariableTable(ScriptStateGroup* owner = nullptr) : group(owner) {}

  Variable* Find(uint16_t varType, const char* name) const;
  Variable* SetNumber(const char* name, int32_t number);
  Variable* SetString(const char* name, const char* text);
  void Clear();

  ScriptStateGroup* group;  // the script file whose variables these are, or none
};
