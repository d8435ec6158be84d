// The statement model: labels, parameter accessors, interned names and statement lifetime.
#include <gtest/gtest.h>

#include "compile_helpers.h"
#include "platform/text_encoding.h"

namespace {

// The first statement of a compiled one-line script.
struct OneStatement {
  // The statement belongs to the group, so state is valid only as long as this object lives.
  explicit OneStatement(const char* source) {
    group.Compile(source, "one.txt");
    state = static_cast<ScriptState*>(group.head);
  }
  ScriptStateGroup group;
  ScriptState* state;
};

TEST(ScriptStateGroup, FindLabelIgnoresCase) {
  ScriptStateGroup group;
  group.Compile(":START\n:Other\n", "l.txt");
  ScriptState* label = group.FindLabel("start");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(group.IndexOf(label), 0);
  // The second label is at index 2, not 1, because compiling puts another statement between the
  // two labels.
  EXPECT_EQ(group.FindLabel("OTHER"), group.At(2));
  EXPECT_EQ(group.FindLabel("missing"), nullptr);
}

TEST(ScriptState, ListAccessors) {
  OneStatement s("PRINT NAME=[1, 2, 3] ONE=5 WORD=Abc TEXT=\"x\"");
  int32_t values[3] = {9, 9, 9};
  // At most the given number of values is written, so with a limit of 2 the third slot keeps its
  // 9.
  EXPECT_EQ(s.state->GetArgInts("name", values, 2), 2);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 9);
  EXPECT_EQ(s.state->GetArgInts("NAME", values, 0), 0);
  int32_t at = -1;
  EXPECT_EQ(s.state->GetArgIntAt("NAME", 2, &at), 1);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(s.state->GetArgIntAt("NAME", 3, &at), 0);
  EXPECT_EQ(s.state->GetArgIntAt("NAME", -1, &at), 0);
  EXPECT_EQ(s.state->GetArgInts("ONE", values, 3), 0);  // a single value has no list
  EXPECT_EQ(s.state->GetArgStringAt("NAME", 5), nullptr);
  // The list has no single value: the single-value accessors read it as absent.
  EXPECT_EQ(s.state->GetArgIntDefault("NAME", 7), 7);
}

TEST(ScriptState, SingleValueAccessors) {
  OneStatement s("PRINT ONE=5 WORD=Abc TEXT=\"x\"");
  int32_t out = -1;
  EXPECT_EQ(s.state->GetArgInt("one", &out), 1);
  EXPECT_EQ(out, 5);
  out = -1;
  EXPECT_EQ(s.state->GetArgInt("TWO", &out), 0);
  // A missing parameter leaves the output untouched, so a caller can preset its own default.
  EXPECT_EQ(out, -1);
  EXPECT_EQ(s.state->GetArgIntDefault("TWO", 42), 42);

  EXPECT_EQ(s.state->GetArgString("TWO", nullptr), nullptr);
  OwnedText fallback = s.state->GetArgString("TWO", "dflt");
  EXPECT_STREQ(fallback.get(), "dflt");
  // An unquoted word is stored in upper case, so Abc comes back as ABC.
  EXPECT_STREQ(s.state->GetArgString("WORD", nullptr).get(), "ABC");

  const char* dflt = "d";
  // Compares pointers: the default is handed back itself, so it has to outlive the use of the
  // result.
  EXPECT_EQ(s.state->GetArgStringStatic("TWO", dflt), dflt);
  // A stored text comes back where it is stored, not copied.
  EXPECT_EQ(s.state->GetArgStringStatic("TEXT", nullptr), s.state->FindArg("TEXT")->value->value.text);
}

TEST(ScriptState, StaticTextOfATemporaryIsBoundedOnACharacterBoundary) {
  // "12" and 600 double-byte characters: the shared buffer keeps 1023 bytes, and the character that
  // would straddle its end is left out whole.
  std::string wide;
  for (int i = 0; i < 600; ++i) wide += "\x82\xa0";
  const std::string source = "PRINT TEXT=ITOA(12) . \"" + wide + "\" SHORT=ITOA(7)";
  OneStatement s(source.c_str());
  const char* text = s.state->GetArgStringStatic("TEXT", nullptr);
  // After the two bytes of "12", 510 characters fill 1020 more, which makes 1022. The next
  // character would need bytes 1023 and 1024, so only 1020 bytes of wide remain.
  EXPECT_EQ(std::string(text), "12" + wide.substr(0, 1020));
  // The buffer is shared: the next temporary overwrites it.
  EXPECT_STREQ(s.state->GetArgStringStatic("SHORT", nullptr), "7");
  // The pointer from the first call now reads "7", so a caller has to copy such a text before
  // asking for the next one.
  EXPECT_EQ(s.state->GetArgStringStatic("SHORT", nullptr), text);
}

TEST(ScriptState, PositionalArgumentsNeverMatch) {
  OneStatement s("%A := 1");
  // The assignment does have arguments, but they carry no name, so neither the variable's name nor
  // an empty one finds them.
  ASSERT_NE(s.state->args, nullptr);
  EXPECT_EQ(s.state->FindArg("A"), nullptr);
  EXPECT_EQ(s.state->FindArg(""), nullptr);
}

TEST(ScriptState, CallArgumentAccessors) {
  OneStatement s("CALL SUB A=1 (B=2 T=\"t\")");
  EXPECT_EQ(ArgListGetInt(s.state, s.state->callArgs, "b", 0), 2);
  // The search starts at the call arguments, and A=1 stands before the parenthesis, so the default
  // of -1 is returned.
  EXPECT_EQ(ArgListGetInt(s.state, s.state->callArgs, "A", -1), -1);  // before the call arguments
  ScriptExp* text = s.state->EvalCallArg(s.state->callArgs, "T");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(s.state->GetString(text), "t");
  EXPECT_EQ(s.state->EvalCallArg(s.state->callArgs, "Z"), nullptr);
}

TEST(ScriptExp, NamesAreInternedOnceAndFreedWithTheirLastUser) {
  auto* lower = new ScriptExp(kExpNumberVariable, "abc_interned");
  auto* upper = new ScriptExp(kExpNumberVariable, "ABC_INTERNED");
  // Both spellings share one name entry with two references. Destroying the first expression drops
  // one of them, and the entry goes away with the second.
  EXPECT_EQ(lower->value.name, upper->value.name);
  EXPECT_EQ(lower->value.name->refCount, 2u);
  ScriptExp::DestroyTree(lower);
  EXPECT_EQ(ExpressionNames().Find("abc_interned"), upper->value.name);
  ScriptExp::DestroyTree(upper);
  EXPECT_EQ(ExpressionNames().Find("abc_interned"), nullptr);
}

TEST(ScriptExp, GetStringOfANumberIsATypeError) {
  ScriptExp number(kExpNumber, 1);
  try {
    number.GetString();
    FAIL();
  } catch (const TextScript::ScriptError2& e) {
    EXPECT_EQ(e.line, 0);
    // Error texts are held in CP932 while this source is UTF-8, so the expected text is converted
    // first.
    EXPECT_EQ(std::string(e.message), platform::Utf8ToCp932("式のタイプが違います"));
  }
}

TEST(ScriptExp, ChildrenAndChains) {
  ScriptExp* op = new ScriptExp(kExpOperator, kOpSubstr);
  ScriptExp* start = new ScriptExp(kExpNumber, 1);
  ScriptExp* length = new ScriptExp(kExpNumber, 2);
  op->SetRight(start);
  start->Append(length);
  EXPECT_EQ(start->parent, op);
  // In a chain, the parent of a later element is the element before it, not the operator, which is
  // why length is removed through start.
  EXPECT_EQ(length->parent, start);
  EXPECT_EQ(start->RemoveChild(length), 1);
  EXPECT_EQ(start->next, nullptr);
  EXPECT_EQ(length->parent, nullptr);
  EXPECT_EQ(op->RemoveChild(nullptr), 0);
  // Once removed, length is no longer reached from op and has to be destroyed on its own.
  ScriptExp::DestroyTree(length);
  ScriptExp::DestroyTree(op);  // also frees start
}

TEST(ScriptExp, DestroyingAVeryLongChainDoesNotRecurse) {
  ScriptStateGroup group;
  std::string source = "%A := %B";
  // Builds an expression with 200000 operators. Freeing it by recursion would take a stack frame
  // per level and could exhaust the stack; the group's destructor at the end of the test is what
  // puts this to the proof.
  for (int i = 0; i < 200000; ++i) source += " + %B";
  group.Compile(source.c_str(), "long.txt");
  EXPECT_EQ(group.count, 2u);
}

TEST(ScriptState, AStatementDestroyedBeforeInsertionLeavesTheListAlone) {
  ScriptStateGroup group;
  group.Compile("RETURN\nRETURN\n", "s.txt");
  ASSERT_EQ(group.count, 3u);
  // NewState ties the statement to the group without linking it in: Group() already answers, while
  // owner is still null. Its destructor must therefore not unlink anything or change the count.
  ScriptState* loose = group.NewState();
  EXPECT_EQ(loose->Group(), &group);
  EXPECT_EQ(loose->owner, nullptr);
  delete loose;
  EXPECT_EQ(group.count, 3u);
  EXPECT_NE(group.head, nullptr);
  EXPECT_EQ(group.At(2), group.tail);
}

}  // namespace
