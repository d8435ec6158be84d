// Expression nodes of the parser actions, with constant folding as the parser reduces.
#include <cstdlib>
#include <cstring>

#include "script/builder_ptr.h"
#include "script/parser_actions.h"

namespace {

// 32-bit arithmetic of the script language wraps; done on unsigned values so it is defined.
int32_t Wrap(uint32_t v) {
  return static_cast<int32_t>(v);
}

// Returns false and leaves *result unwritten for an operator it does not compute; MakeExpOp then
// builds an ordinary operator node. Comparisons and logic give 1 or 0.
bool FoldNumbers(ScriptStateGroup* g, int32_t op, int32_t a, int32_t b, int32_t* result) {
  const uint32_t ua = static_cast<uint32_t>(a);
  const uint32_t ub = static_cast<uint32_t>(b);
  switch (op) {
    case kOpAdd:
      *result = Wrap(ua + ub);
      return true;
    case kOpSub:
      *result = Wrap(ua - ub);
      return true;
    case kOpMul:
      *result = Wrap(ua * ub);
      return true;
    // Division truncates toward zero and the remainder takes the sign of a: for -7 and 2 the
    // quotient is -3 and the remainder -1.
    case kOpDiv:
    case kOpMod:
      if (b == 0) throw TextScript::ScriptError2(g->line, "%s", g_scriptErrors[kErrDivideByZero]);
      // In C++ both / and % are undefined for this pair, so both operators have to leave here
      // before the division below; the remainder is 0.
      if (a == INT32_MIN && b == -1) {  // the one quotient that does not fit wraps back to INT_MIN
        *result = op == kOpDiv ? INT32_MIN : 0;
        return true;
      }
      *result = op == kOpDiv ? a / b : a % b;
      return true;
    case kOpEqual:
      *result = a == b;
      return true;
    case kOpNotEqual:
      *result = a != b;
      return true;
    case kOpGreater:
      *result = a > b;
      return true;
    case kOpGreaterEqual:
      *result = a >= b;
      return true;
    case kOpLess:
      *result = a < b;
      return true;
    case kOpLessEqual:
      *result = a <= b;
      return true;
    case kOpAnd:
      *result = (a != 0 && b != 0);
      return true;
    case kOpOr:
      *result = (a != 0 || b != 0);
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace parse {

// Takes ownership of both operands at once, so an exception from the folding does not leak them.
// The parser reduces inner expressions first, so folding works upwards: in 2 + 3 * 4 the product
// arrives here first and becomes 12, then the sum becomes 14. A folded result reuses the new node
// as a literal, and the operands are dropped with their holders.
ScriptExp* MakeExpOp(ScriptStateGroup* g, int32_t type, int32_t value, ScriptExp* leftRaw,
                     ScriptExp* rightRaw) {
  ExpPtr left(leftRaw), right(rightRaw);
  ExpPtr node(new ScriptExp(type, value));
  if (type == kExpOperator && left && right) {
    if (left->type == kExpNumber && right->type == kExpNumber) {
      int32_t result;
      // An operator that does not fold falls through to the end, where the operands are attached.
      if (FoldNumbers(g, value, left->value.number, right->value.number, &result)) {
        node->type = kExpNumber;
        node->value.number = result;
        return node.release();
      }
    } else if (left->type == kExpText && right->type == kExpText) {
      const char* a = left->value.text;
      const char* b = right->value.text;
      if (value == kOpTextEqual || value == kOpTextNotEqual) {
        const bool equal = EqualNoCase(a, b);
        node->type = kExpNumber;
        // The comparison of the two truth values serves both operators: for "a" and "B" equal is
        // false, so text-equal gives 0 and text-not-equal gives 1.
        node->value.number = (value == kOpTextEqual) == equal;
        return node.release();
      }
      if (value == kOpConcat) {
        const std::size_t la = std::strlen(a), lb = std::strlen(b);
        char* joined = static_cast<char*>(ScriptExp::Alloc(la + lb + 1));
        std::memcpy(joined, a, la);
        // Copying lb + 1 bytes brings the terminator along: "ab" and "cde" need 6 bytes, 2 from
        // the first copy and 4 from the second.
        std::memcpy(joined + la, b, lb + 1);
        node->type = kExpText;
        node->value.text = joined;
        return node.release();
      }
    }
  } else if (type == kExpOperator && left && !right && left->type == kExpNumber &&
             (value == kOpNegate || value == kOpNot)) {
    const int32_t v = left->value.number;
    node->type = kExpNumber;
    // Negating through unsigned arithmetic keeps INT32_MIN defined: it yields itself.
    node->value.number = value == kOpNegate ? Wrap(0u - static_cast<uint32_t>(v)) : (v == 0);
    return node.release();
  }
  node->SetLeft(left.release());
  node->SetRight(right.release());
  return node.release();
}

ScriptExp* MakeExpNode(ScriptStateGroup*, int32_t type, const char* text, ScriptExp* leftRaw,
                       ScriptExp* rightRaw) {
  ExpPtr left(leftRaw), right(rightRaw);
  ExpPtr node(new ScriptExp(type, text));
  node->SetLeft(left.release());
  node->SetRight(right.release());
  return node.release();
}

ScriptExp* TextNode(ScriptStateGroup* g, int32_t type, char* textRaw, ScriptExp* left) {
  TokenText text(textRaw);
  return MakeExpNode(g, type, text.get(), left, nullptr);
}

ScriptExp* Function(ScriptStateGroup* g, int32_t op, ScriptExp* left, ScriptExp* right) {
  // Built-in functions never fold, whatever their operands.
  ExpPtr l(left), r(right);
  // Both operands are already held here, so a failing allocation does not leak them.
  ExpPtr node(new ScriptExp(kExpOperator, op));
  node->SetLeft(l.release());
  node->SetRight(r.release());
  (void)g;
  return node.release();
}

ScriptExp* ItoaWithoutWidth(ScriptStateGroup* g, ScriptExp* number) {
  ExpPtr n(number);
  ExpPtr zero(new ScriptExp(kExpNumber, 0));
  return Function(g, kOpItoa, n.release(), zero.release());
}

// An operator node has two child links for three arguments, so the length is chained behind the
// start and the start becomes the right operand. The start must not be null.
ScriptExp* Substr(ScriptStateGroup* g, ScriptExp* text, ScriptExp* start, ScriptExp* length) {
  ExpPtr t(text), s(start), l(length);
  s->Append(l.release());
  return Function(g, kOpSubstr, t.release(), s.release());
}

// The list must not be null. Its head is handed back so that it can go on standing for the whole
// list.
ScriptExp* AppendValue(ScriptExp* list, ScriptExp* value) {
  list->Append(value);
  return list;
}

}  // namespace parse
