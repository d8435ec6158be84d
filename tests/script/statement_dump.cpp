/*
 * Turns compiled statements into text by walking their linked lists and trees without changing
 * them. DumpStatements runs through a group's list, DumpStatement writes one statement's header
 * and arguments, and argument values go to DumpExp, which calls itself for the operands below.
 * DumpExp accepts null, so a caller may hand it a missing value unchecked.
 */
#include "statement_dump.h"

#include <map>

namespace {

// Appends in order (GCC 12 warns falsely about "literal" + std::string).
template <class... Parts>
std::string Cat(const Parts&... parts) {
  // The comma fold appends from left to right. Numbers need std::to_string first, since += with an
  // int would append it as a single character.
  std::string out;
  ((out += parts), ...);
  return out;
}

const char* OperatorName(int32_t op) {
  static const std::map<int32_t, const char*> names = {
      {kOpAdd, "+"},
      {kOpSub, "-"},
      {kOpMul, "*"},
      {kOpDiv, "/"},
      {kOpMod, "MOD"},
      {kOpNegate, "neg"},
      {kOpEqual, "=="},
      {kOpNotEqual, "!="},
      {kOpTextEqual, "EQ"},
      {kOpTextNotEqual, "NE"},
      {kOpGreater, ">"},
      {kOpGreaterEqual, ">="},
      {kOpLess, "<"},
      {kOpLessEqual, "<="},
      {kOpAnd, "AND"},
      {kOpOr, "OR"},
      {kOpNot, "!"},
      {kOpConcat, "."},
      {kOpFlag, "FLAG"},
      {kOpRandom, "RANDOM"},
      {kOpItoa, "ITOA"},
      {kOpItoaz, "ITOAZ"},
      {kOpAtoi, "ATOI"},
      {kOpSplit, "SPLIT"},
      {kOpGetOrder, "GETORDER"},
      {kOpGetArgNum, "GETARGNUM"},
      {kOpGetArgStr, "GETARGSTR"},
      {kOpDefined, "DEFINED"},
      {kOpInputNum, "INPUTNUM"},
      {kOpInputStr, "INPUTSTR"},
      {kOpGetNum, "GETNUM"},
      {kOpGetStr, "GETSTR"},
      {kOpInkey, "INKEY"},
      {kOpHanToZen, "HANTOZEN"},
      {kOpFileCheck, "FILECHECK"},
      {kOpSubstr, "SUBSTR"},
      {kOpGetTime, "GETTIME"},
      {kOpScreenWidth, "SCREENWIDTH"},
      {kOpScreenHeight, "SCREENHEIGHT"},
  };
  auto it = names.find(op);
  return it == names.end() ? "?" : it->second;
}

// For a variable whose name is computed: left holds the name expression and right an optional
// index, as in %("R", 0).
std::string ByName(const char* sign, const ScriptExp* e) {
  std::string out = Cat(sign, "(", DumpExp(e->left));
  if (e->right) out += Cat(", ", DumpExp(e->right));
  return out + ")";
}

std::string Index(const ScriptExp* e) {
  return e->left ? Cat("[", DumpExp(e->left), "]") : "";
}

}  // namespace

std::string DumpExp(const ScriptExp* e) {
  if (!e) return "null";
  switch (e->type) {
    case kExpNumber:
      return std::to_string(e->value.number);
    case kExpText:
      return Cat("\"", e->value.text, "\"");
    // The t prefix keeps a temporary text apart from a literal with the same content.
    case kExpTemporary:
      return Cat("t\"", e->value.text, "\"");
    case kExpNumberVariable:
    case kExpNumberElement:
      return Cat("%", e->value.name->name, Index(e));
    case kExpTextVariable:
    case kExpTextElement:
      return Cat("$", e->value.name->name, Index(e));
    case kExpNumberByName:
      return ByName("%", e);
    case kExpTextByName:
      return ByName("$", e);
    case kExpOperator: {
      std::string out = Cat("(", OperatorName(e->value.number));
      if (e->left) out += Cat(" ", DumpExp(e->left));
      if (e->right) out += Cat(" ", DumpExp(e->right));
      // A third operand hangs off the right one's next link, so an operator over 1, 2 and 3 prints
      // as (op 1 2 3).
      if (e->right && e->right->next) out += Cat(" ", DumpExp(e->right->next));
      return out + ")";
    }
    default:
      return Cat("type", std::to_string(e->type));
  }
}

std::string DumpStatement(const ScriptState& state) {
  std::string out = Cat(std::to_string(state.line), ": ", std::to_string(state.code));
  if (state.subCommand) out += Cat(".", std::to_string(state.subCommand));
  bool first = true;
  for (const ScriptArg* arg = state.args; arg; arg = arg->next) {
    out += first ? " " : ", ";
    first = false;
    // Compared by address, so the bar lands before exactly one argument, and nowhere when callArgs
    // is null.
    if (arg == state.callArgs) out += "| ";
    if (arg->name) out += Cat(arg->name->name, "=");
    if (arg->list) {
      out += "[";
      for (const ScriptExp* v = arg->list; v; v = v->next) out += Cat(v == arg->list ? "" : ", ", DumpExp(v));
      out += "]";
    } else {
      out += DumpExp(arg->value);
    }
  }
  // Printed as a position in the group, because a pointer would differ from run to run.
  if (state.related && state.group)
    out += Cat(" related=", std::to_string(state.group->IndexOf(state.related)));
  return out;
}

std::string DumpStatements(const ScriptStateGroup& group) {
  std::string out;
  for (const ListNode* node = group.head; node; node = node->next)
    out += DumpStatement(*static_cast<const ScriptState*>(node)) + "\n";
  return out;
}
