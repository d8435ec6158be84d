#include "script/variable_table.h"

#include <cstring>

#include "script/names.h"

namespace {

char* CopyText(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

Variable::Variable(const char* variableName) : name(CopyText(variableName)) {}

Variable::~Variable() {
  ReleaseValue();
  delete[] name;
}

void Variable::ReleaseValue() {
  switch (varType) {
    case kText:
      delete[] value.text;
      break;
    case kNumberArray:
      delete[] value.numbers;
      break;
    case kTextArray:
      for (uint16_t i = 0; i < count; ++i) delete[] value.texts[i];
      delete[] value.texts;
      break;
    default:
      break;
  }
  value.number = 0;
}

void Variable::Delete() {
  delete this;
}

Variable* VariableTable::Find(uint16_t varType, const char* name) const {
  for (ListNode* node = head; node; node = node->next) {
    auto* variable = static_cast<Variable*>(node);
    if (variable->varType == varType && EqualNoCase(variable->name, name)) return variable;
  }
  return nullptr;
}

Variable* VariableTable::SetNumber(const char* name, int32_t number) {
  Variable* variable = Find(Variable::kNumber, name);
  if (!variable) {
    variable = new Variable(name);
    Insert(nullptr, variable);
  }
  variable->value.number = number;
  return variable;
}

Variable* VariableTable::SetString(const char* name, const char* text) {
  Variable* variable = Find(Variable::kText, name);
  if (!variable) {
    variable = new Variable(name);
    variable->varType = Variable::kText;
    variable->value.text = nullptr;
    Insert(nullptr, variable);
  }
  char* copy = CopyText(text);
  delete[] variable->value.text;
  variable->value.text = copy;
  return variable;
}

void VariableTable::Clear() {
  DeleteAll();
}
