// Expressions, variable references and built-in functions, run through the harness.
#include <gtest/gtest.h>

#include "script/harness/script_harness.h"
#include "script/run_state.h"
#include "script/utilities.h"

namespace {

using testing_support::RunOutcome;
using testing_support::ScriptHarness;

// The setup and the expression become separate script lines, and the result is read back from %R.
struct NumberCase {
  const char* setup;  // statements before the expression
  const char* expression;
  int32_t expected;
};

// Division truncates toward zero and MOD takes the sign of the dividend: 7 / -2 is -3, -7 MOD 2 is
// -1, 7 MOD -2 is 1. Results wrap at 32 bits, so 65536 * 65536 gives 0 and ATOI of 4294967297,
// which is 2^32 + 1, gives 1. The lowest number divided by -1 stays itself, a case that is
// undefined for a plain C++ division. DEFINED ignores the index of an existing array, hence 1 for
// %A[99] on a one-element array.
TEST(Evaluation, NumberExpressions) {
  const NumberCase cases[] = {
      {"%B := 7", "%B / -2", -3},
      {"%B := -7", "%B MOD 2", -1},
      {"%B := 7", "%B MOD -2", 1},
      {"%B := 2147483647", "%B + 1", -2147483647 - 1},
      {"%B := 65536", "%B * %B", 0},
      {"%B := -2147483647 - 1", "%B / -1", -2147483647 - 1},
      {"%B := -2147483647 - 1", "%B MOD -1", 0},
      {"%A := 5", "-%A", -5},
      {"%A := 0", "!%A", 1},
      {"%A := 3", "%A > 2 AND %A < 4", 1},
      {"%A := 3", "%A == 2 OR %A != 3", 0},
      {"%A := 3", "%A >= 3 AND %A <= 3", 1},
      {"$S := \"abc\"", "$S EQ \"ABC\"", 1},
      {"$S := \"abc\"", "$S NE \"abd\"", 1},
      {"%N := 4", "%(\"n\")", 4},
      {"ARRAY %ARR[3] : %ARR[2] := 9", "%ARR[2] + %(\"AR\" . \"R\", 2)", 18},
      {"", "FLAG(3)", 0},
      {"FLAG ON=3", "FLAG(3)", 1},
      {"", "ATOI(\"  -12abc\")", -12},
      {"", "ATOI(\"4294967297\")", 1},
      {"", "ATOI(\"12,34\", 1)", 34},
      {"", "ATOI(\"12,34\", 2)", 0},
      {"", "ATOI(\"12,34\")", 12},
      {"", "RANDOM(1)", 0},
      {"", "GETORDER(0)", 0},
      {"", "GETARGNUM(%UNDEFINED, 7)", 7},
      {"%A := 1", "DEFINED(%A)", 1},
      {"%S := 1", "DEFINED($S)", 0},
      {"ARRAY %A[1]", "DEFINED(%A[99])", 1},
      {"ARRAY $T[1]", "DEFINED($(\"T\", 0))", 1},
      {"", "DEFINED(%(\"NOPE\"))", 0},
      {"%X := 8", "GETNUM(\"X\")", 8},
      {"ARRAY %X[2] : %X[1] := 6", "GETNUM(\"X\", 1)", 6},
      {"", "SCREENWIDTH() + SCREENHEIGHT()", 1400},
  };
  for (const NumberCase& c : cases) {
    // A new harness for each case keeps variables and flags of one case out of the next.
    ScriptHarness h;
    std::string script = std::string(c.setup) + "\n%R := " + c.expression + "\n";
    RunOutcome out = h.Run(script);
    // A fatal run leaves no usable %R, so the test stops here and shows the script's own message
    // instead of a missing value.
    ASSERT_FALSE(out.fatal) << c.expression << ": " << out.fatalMessage;
    EXPECT_EQ(h.Number("R"), c.expected) << c.expression;
  }
}

struct TextCase {
  const char* setup;
  const char* expression;
  const char* expected;  // UTF-8
};

// A negative ITOA width pads on the right, and ITOAZ puts the sign before the zeros, so -5 in
// width 4 is -005. SPLIT counts fields from 0 and gives an empty text for a missing one. A
// negative SUBSTR start counts from the end: -2 in a six-letter text is position 4. A negative
// length takes the characters before the start, so start 4 with length -2 covers positions 2 and
// 3, "cd". GETTIME joins the fields of the fake local time.
TEST(Evaluation, TextExpressionsAndFunctions) {
  const TextCase cases[] = {
      {"$A := \"ab\"", "$A . \"cd\" . ITOA(5)", "abcd5"},
      {"", "ITOA(5, 3)", "  5"},
      {"", "ITOA(5, -3)", "5  "},
      {"", "ITOAZ(5, 3)", "005"},
      {"", "ITOAZ(-5, 4)", "-005"},
      {"", "ITOAZ(5, 0)", "5"},
      {"", "SPLIT(\"12,34\", 2)", ""},
      {"", "SPLIT(\"a,,b\", 1)", ""},
      {"", "SPLIT(\"a,,b\", 2)", "b"},
      {"", "SPLIT(\"a,,b\", -1)", ""},
      {"", "SUBSTR(\"abcdef\", -2, 2)", "ef"},
      {"", "SUBSTR(\"abcdef\", 4, -2)", "cd"},
      {"", "SUBSTR(\"abc\", 3, 0)", ""},
      {"", "HANTOZEN(\"A1ｱ\")", "Ａ１ア"},
      {"", "HANTOZEN(\"Ａ１ア\")", "Ａ１ア"},
      {"", "HANTOZEN(\" \\\"'\\`~ｰﾞﾟﾜ｡\")", "　”’￥‘￣ー゛゜ワ。"},
      {"ARRAY $T[2]", "$T[1] . \"x\"", "x"},
      {"$V := \"v\"", "GETSTR(\"V\")", "v"},
      {"ARRAY $T[2] : $T[0] := \"e\"", "GETSTR(\"T\", 0) . GETSTR(\"T\", 1)", "e"},
      {"", "GETARGSTR(\"X\", \"dflt\")", "dflt"},
      {"", "GETTIME()", "2024,2,29,4,13,5,9"},
  };
  for (const TextCase& c : cases) {
    ScriptHarness h;
    std::string script = std::string(c.setup) + "\n$R := " + c.expression + "\n";
    RunOutcome out = h.Run(script);
    ASSERT_FALSE(out.fatal) << c.expression << ": " << out.fatalMessage;
    EXPECT_EQ(h.Text("R"), c.expected) << c.expression;
  }
}

// Blank lines count toward the reported line, which is why the comparison after an empty line
// reports 3. Reading and assigning through a missing array give different messages. SUBSTR reports
// the start after a negative one is resolved: -5 in a three-letter text becomes -2. The length
// 2147483647 would overflow a 32-bit sum with the start, yet must still end in the range error.
TEST(Evaluation, ErrorsCarryTheMessageAndTheStatementLine) {
  testing_support::ExpectErrors({
      {"%A := 1 OR %MISSING", "変数が存在しません。(%MISSING)", 1},
      {"\n$A := $NOPE . \"x\"", "変数が存在しません。($NOPE)", 2},
      {"ARRAY %A[3]\n%B := %A[3]", "配列変数の大きさを超えています。(3)", 2},
      {"ARRAY %A[3]\n%B := %A[-1]", "配列変数の大きさを超えています。(-1)", 2},
      {"%B := %Q[0]", "配列変数が存在しません。(%Q)", 1},
      {"$B := $Q[0]", "配列変数が存在しません。($Q)", 1},
      {"%Q[0] := 1", "指定した配列変数がありません。(%Q)", 1},
      {"$Q[0] := \"a\"", "指定した配列変数がありません。($Q)", 1},
      {"$A := \"x\"\n\n%B := $A == $A", "0008: 計算式に間違いがあります", 3},
      {"%B := \"a\" . 1", "0008: 計算式に間違いがあります", 1},
      {"%B := ITOA(1)", "0008: 計算式に間違いがあります", 1},
      {"$B := 1 + 2", "0008: 計算式に間違いがあります", 1},
      {"%Z := 0\n%B := 10 / %Z", "0015: ゼロで割り算をしました", 2},
      {"%Z := 0\n%B := 10 MOD %Z", "0015: ゼロで割り算をしました", 2},
      {"%Z := 0\n%B := RANDOM(%Z)", "0015: ゼロで割り算をしました", 2},
      {"$B := SUBSTR(\"abc\", 1, 5)", "文字位置の指定が文字の大きさを超えています (開始位置=1 長さ=5)", 1},
      {"$B := SUBSTR(\"abc\", 1, 2147483647)",
       "文字位置の指定が文字の大きさを超えています (開始位置=1 長さ=2147483647)", 1},
      {"$B := SUBSTR(\"abc\", -5, 1)", "文字位置の指定が文字の大きさを超えています (開始位置=-2 長さ=1)", 1},
      {"$B := GETSTR(\"NONE\")", "変数が存在しません。($NONE)", 1},
      {"%B := GETNUM(\"NONE\", 0)", "配列変数が存在しません。(%NONE)", 1},
  });
}

TEST(Evaluation, LongValuesAreNotCutAndDeepExpressionsFailCleanly) {
  ScriptHarness h;
  std::string longName(300, 'N');
  std::string field(200, 'f');
  // The 300-letter name is built at run time for the assignment and looked up again by GETNUM, so
  // a cut on either path alone would make the lookup miss.
  RunOutcome out = h.Run("$W := ITOA(5, 300)\n$F := SPLIT(\"a," + field + ",b\", 1)\n%(\"" + longName +
                         "\") := 3\n%G := GETNUM(\"" + longName + "\")\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Text("W"), std::string(299, ' ') + "5");
  EXPECT_EQ(h.Text("F"), field);
  EXPECT_EQ(h.Number("G"), 3);

  // A chain far deeper than any title writes is an expression error, not a crash.
  std::string chain = "%A := 1\n%B := %A";
  for (int i = 0; i < 20000; ++i) chain += " + %A";
  ScriptHarness deep;
  RunOutcome bad = deep.Run(chain + "\n");
  ASSERT_TRUE(bad.fatal);
  EXPECT_EQ(bad.fatalMessage, "0008: 計算式に間違いがあります");
  ScriptHarness fine;
  std::string shallow = "%A := 1\n%B := %A";
  // The shorter chain shows that the depth limit leaves room for 500 additions: 1 + 500 * 1 is
  // 501.
  for (int i = 0; i < 500; ++i) shallow += " + %A";
  fine.Run(shallow + "\n");
  EXPECT_EQ(fine.Number("B"), 501);
}

TEST(Evaluation, ItoaWidthsAtTheEndsOfTheRangeAreCutNotAllocated) {
  // A width is padding: the largest ones would ask for gigabytes or make the formatter fail.
  ScriptHarness h;
  RunOutcome out = h.Run(
      "$R := ITOA(5, 2147483647)\n$L := ITOA(5, -2147483647 - 1)\n$Z := ITOAZ(-5, 2147483647)\n"
      "$N := ITOAZ(5, -2147483647 - 1)\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  // Widths stop at 1024 characters, counting the digits and the sign: 1023 spaces and "5", or for
  // -5 the sign, 1022 zeros and "5".
  EXPECT_EQ(h.Text("R"), std::string(1023, ' ') + "5");
  EXPECT_EQ(h.Text("L"), "5" + std::string(1023, ' '));
  EXPECT_EQ(h.Text("Z"), "-" + std::string(1022, '0') + "5");
  EXPECT_EQ(h.Text("N"), "5" + std::string(1023, ' '));
}

TEST(Evaluation, LocalsAndGlobalsAreSeparateAndTypesCoexist) {
  ScriptHarness h;
  // Computed names ignore case, so %("x" . "y") creates the variable that both %XY and %("xy")
  // read, and 5 + 5 gives 10. The numeric and text variables named A do not overwrite each other.
  h.Run("%A := 1\n%@A := 2\n$A := \"t\"\n%(\"x\" . \"y\") := 5\n%C := %XY + %(\"xy\")");
  EXPECT_EQ(h.Number("A"), 1);
  EXPECT_EQ(h.Number("@A"), 2);
  EXPECT_EQ(h.Text("A"), "t");
  EXPECT_EQ(h.Number("XY"), 5);
  EXPECT_EQ(h.Number("C"), 10);
}

TEST(Evaluation, RandomUsesTheSharedGenerator) {
  ScriptHarness h;
  // Seed 1 yields 41, 18467 and 6334, drawn in statement order. An extra draw anywhere before or
  // between these statements would shift the later results. The negative bound works as a plain
  // C++ remainder, so 18467 % -3 is 2.
  Rand_Seed(1);
  h.Run("%A := RANDOM(100)\n%B := RANDOM(-3)\n%C := RANDOM(32768)");
  EXPECT_EQ(h.Number("A"), 41);
  EXPECT_EQ(h.Number("B"), 18467 % -3);
  EXPECT_EQ(h.Number("C"), 6334);
}

TEST(Evaluation, GetOrderReadsTheRandomOrder) {
  ScriptHarness h;
  // The order is set after the harness is built, because its constructor sets the count to 0. With
  // two entries, index 2 is just past the end and reads 0, as does -1.
  g_randomOrder[0] = 5;
  g_randomOrder[1] = 3;
  g_randomOrderCount = 2;
  h.Run("%A := GETORDER(1)\n%B := GETORDER(2)\n%C := GETORDER(-1)");
  EXPECT_EQ(h.Number("A"), 3);
  EXPECT_EQ(h.Number("B"), 0);
  EXPECT_EQ(h.Number("C"), 0);
  // Every top-level start begins without a random order.
  h.Run("%@A := GETORDER(0)\n%@B := FLAG(1)", nullptr, true);
  EXPECT_EQ(g_randomOrderCount, 0);
}

TEST(Evaluation, CallArgumentsAreEvaluatedWhenRead) {
  ScriptHarness h;
  // X is read after SUB sets %N to 2, so it gives 20 and not the 10 it would have had at the CALL,
  // and S gives s2 for the same reason. Argument names ignore case. Once SUB returns, its
  // arguments are gone and GETARGNUM falls back to -1. EXIT keeps the main part from running on
  // into the label.
  h.Run(
      "%N := 1\n"
      "CALL SUB (X=%N * 10 S=\"s\" . ITOA(%N))\n"
      "%AFTER := GETARGNUM(\"X\", -1)\n"
      "EXIT 0\n"
      ":SUB\n"
      "%N := 2\n"
      "%X := GETARGNUM(\"x\", -1)\n"
      "%Y := GETARGNUM(\"Y\", 7)\n"
      "$S := GETARGSTR(\"S\", \"none\")\n"
      "$T := GETARGSTR(\"T\", \"none\")\n"
      "RETURN\n");
  EXPECT_EQ(h.Number("X"), 20);
  EXPECT_EQ(h.Number("Y"), 7);
  EXPECT_EQ(h.Text("S"), "s2");
  EXPECT_EQ(h.Text("T"), "none");
  EXPECT_EQ(h.Number("AFTER"), -1);
}

}  // namespace
