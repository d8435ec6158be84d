// The core statements, run through the harness.
#include <gtest/gtest.h>

#include "script/flags.h"
#include "script/harness/script_harness.h"
#include "script/run_state.h"

namespace {

using testing_support::RunOutcome;
using testing_support::ScriptHarness;

TEST(Statements, IfWhileSwitchAndBreak) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "%I := 0\n%SUM := 0\n"
      "WHILE %I < 10 {\n"
      "  %I += 1\n"
      "  IF %I == 3 {\n    %SUM += 100\n  } ELIF %I == 4 {\n    %SUM += 1000\n  } ELSE {\n    %SUM += %I\n  "
      "}\n"
      "  IF %I >= 6 {\n    BREAK\n  }\n"
      "}\n"
      "SWITCH %I {\nCASE 5:\n  %S := 5\nCASE 6:\n  %S := 6\nDEFAULT:\n  %S := -1\n}\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(h.Number("I"), 6);
  EXPECT_EQ(h.Number("SUM"), 1 + 2 + 100 + 1000 + 5 + 6);
  EXPECT_EQ(h.Number("S"), 6);
}

// %N is 0, so the first SWITCH matches neither case. %C[0] is 0 in a new array, so the second
// passes CASE 7 and DEFAULT stores the 9 checked at the end.
TEST(Statements, CaseEvaluatesTheSwitchOncePerCaseReached) {
  ScriptHarness h;
  h.Run(
      "%N := 0\n%HIT := 0\n"
      "SWITCH GETNUM(\"N\") + 0 * GETNUM(\"N\") {\nCASE 1:\n  %HIT := 1\nCASE 2:\n  %HIT := 2\n}\n"
      "ARRAY %C[1]\n"
      "SWITCH %C[0] {\nCASE 7:\n  %HIT := 7\nDEFAULT:\n  %HIT := 9\n}\n");
  EXPECT_EQ(h.Number("HIT"), 9);
}

// The number that ends each row is the source line of the failing JUMP or CALL. The last row shows
// that a label computed at run time gets the same message as one written out.
TEST(Statements, LabelArgumentErrors) {
  testing_support::ExpectErrors({
      {"%A := 1\nJUMP NOWHERE", "0003: ラベル (NOWHERE) が定義されていません", 2},
      {"CALL NOWHERE", "0003: ラベル (NOWHERE) が定義されていません", 1},
      {"$L := \"gone\"\nJUMP LABEL=$L", "0003: ラベル (gone) が定義されていません", 2},
  });
}

// The label is defined in lower case and jumped to in upper case, so the lookup must ignore case.
// %A must have no value at all, which nullopt tells apart from a stored 0.
TEST(Statements, JumpToAComputedLabelAndTheLastLabel) {
  ScriptHarness h;
  h.Run("$L := \"THERE\"\nJUMP LABEL=$L\n%A := 1\n:there\n%B := 2\n");
  EXPECT_EQ(h.Number("A"), std::nullopt);
  EXPECT_EQ(h.Number("B"), 2);
  EXPECT_EQ(h.Text("@_LastLabel_"), "THERE");
}

// The top-level CALL enters DEEP with %D at 1, and each level calls again while %D is below 16, so
// the nesting reaches exactly the 16 levels allowed. Every level must then return for %AFTER to be
// set and callDepth to be 0 again.
TEST(Statements, CallAndReturn) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "%D := 0\nCALL DEEP\n%AFTER := 1\nRETURN\n%NOT := 1\n"
      ":DEEP\n%D += 1\nIF %D < 16 {\n  CALL DEEP\n}\nRETURN\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("D"), 16);
  EXPECT_EQ(h.Number("AFTER"), 1);
  EXPECT_EQ(h.Number("NOT"), std::nullopt);  // RETURN at depth 0 ends the run
  EXPECT_EQ(h.group->callDepth, 0);
}

// DEEP calls itself without a condition. Sixteen entries raise %D to 16, then the next CALL fails
// before it changes the depth, which therefore still reads 16.
TEST(Statements, SeventeenthNestedCallIsAClearErrorAndPushesNothing) {
  ScriptHarness h;
  RunOutcome out = h.Run("%D := 0\nCALL DEEP\n:DEEP\n%D += 1\nCALL DEEP\n");
  ASSERT_TRUE(out.fatal);
  EXPECT_EQ(out.fatalMessage, "CALL の入れ子が 16 段を超えました。");
  EXPECT_EQ(out.fatalLine, 6);  // the last statement, read up to the end of the text
  EXPECT_EQ(h.Number("D"), 16);
  EXPECT_EQ(h.group->callDepth, 16);
}

// The script's exit code travels through the globals, apart from the outcome: out.code stays 0
// while g_exitCode holds 3.
TEST(Statements, ExitSetsTheRequestAndEndsTheRun) {
  ScriptHarness h;
  RunOutcome out = h.Run("EXIT 3\n%A := 1\n");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(g_exitRequested, 1);
  EXPECT_EQ(g_exitCode, 3);
  EXPECT_EQ(h.Number("A"), std::nullopt);
}

// %A goes 10, 15, 12, 24, then -4 because division drops the fraction, and 96 after the by-name +=
// 100. The remainder takes the sign of the dividend, so -7 %= 2 gives -1. %R[0] starts at 0, and
// %W wraps round to the lowest 32-bit value.
TEST(Statements, ArithmeticAssignment) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "%A := 10\n%A += 5\n%A -= 3\n%A *= 2\n%A /= -5\n"
      "%M := -7\n%M %= 2\n"
      "ARRAY %R[2]\n%R[1] := 3\n%R[1] *= 7\n%(\"R\", 0) += 4\n%(\"A\") += 100\n"
      "%W := 2147483647\n%W += 1\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("A"), 96);
  EXPECT_EQ(h.Number("M"), -1);
  EXPECT_EQ(h.Numbers("R"), (std::vector<int32_t>{4, 21}));
  // Spelled as a subtraction because 2147483648 does not fit an int, so the lowest value has no
  // direct int literal.
  EXPECT_EQ(h.Number("W"), -2147483647 - 1);
}

// Arithmetic assignment needs a numeric variable or element that already exists; unlike :=, it
// creates nothing. Division and remainder by zero share one message.
TEST(Statements, ArithmeticAssignmentErrors) {
  testing_support::ExpectErrors({
      {"%A += 1", "変数が存在しません。(%A)"},
      {"%A[0] += 1", "配列変数が存在しません。(%A)"},
      {"ARRAY %A[2]\n%A[2] += 1", "配列変数の大きさを超えています。(2)"},
      {"$S := \"x\"\n$S += 1", "文字列変数には使用できません。($S)"},
      {"ARRAY $S[1]\n$S[0] *= 2", "文字列配列変数には使用できません。($S)"},
      {"$(\"T\") -= 1", "文字列変数には使用できません。($T)"},
      {"%A := 5\n%A /= 0", "0015: ゼロで割り算をしました"},
      {"%A := 5\n%A %= 0", "0015: ゼロで割り算をしました"},
  });
  ScriptHarness h;
  h.Run("%A := 5\n%A /= 0");
  EXPECT_EQ(h.Number("A"), 5);  // nothing stored
}

// Growing %A from 3 to 5 keeps the 7 and adds zeros, so %L5 is 0 + 7. ARRAY CLEAR takes the
// by-name form with index 99 on a two-element array without a range error, and UNDEF passes over
// the unknown %MISSING.
TEST(Statements, UndefAndArrays) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "%A := 1\nARRAY %A[3]\n%A[2] := 7\nARRAY %A[5]\n%L5 := %A[4] + %A[2]\n"
      "ARRAY %A[1]\n%N := 1\n"
      "ARRAY $S[2]\n$S[1] := \"b\"\nARRAY CLEAR $S\n$E := $S[1]\n"
      "ARRAY %Z[2]\n%Z[0] := 4\nARRAY CLEAR %(\"Z\", 99)\n"
      "%X := 1\nUNDEF %MISSING %X %A[0]\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("L5"), 7);
  EXPECT_EQ(h.Numbers("A"), std::nullopt);  // UNDEF %A[0] deleted the whole array
  EXPECT_EQ(h.Number("A"), 1);              // beside it, the plain number
  EXPECT_EQ(h.Number("X"), std::nullopt);
  EXPECT_EQ(h.Text("E"), "");
  EXPECT_EQ(h.Numbers("Z"), (std::vector<int32_t>{0, 0}));
  // Cleared text elements are null in the report although reading one, as $E does, yields an empty
  // text.
  EXPECT_NE(h.Report().find("$S[2]=null,null"), std::string::npos) << h.Report();
}

// Shrinking from 5 to 2 cuts off the end only: element 0 keeps its 1, and element 1 was never
// written, so it is 0.
TEST(Statements, ArrayResizeKeepsElements) {
  ScriptHarness h;
  h.Run("ARRAY %A[3]\n%A[0] := 1\n%A[2] := 3\nARRAY %A[5]\n%A[4] := 5\nARRAY %A[2]\n");
  EXPECT_EQ(h.Numbers("A"), (std::vector<int32_t>{1, 0}));
}

TEST(Statements, ArrayErrors) {
  testing_support::ExpectErrors({
      {"ARRAY CLEAR $S", "配列変数が存在しません。($S)"},
      {"ARRAY CLEAR %S", "配列変数が存在しません。(%S)"},
      {"ARRAY CLEAR %S[0]", "変数の指定が間違っています。"},
      {"ARRAY %A[65536]", "配列の大きさは 0 から 65535 までです。(65536)"},
      {"ARRAY %A[-1]", "配列の大きさは 0 から 65535 までです。(-1)"},
  });
  // The largest size allowed, written at its last index, 65534.
  ScriptHarness h;
  h.Run("ARRAY %A[65535]\n%A[65534] := 1\n");
  EXPECT_EQ(h.Numbers("A")->size(), 65535u);
}

// Without NUM or STR the variable gets 0 or an empty text. INDEX switches to the array of that
// name, so INDEX on a missing array is an error and does not fall back to the plain variable.
TEST(Statements, SetNumAndSetStr) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "SETNUM NAME=\"@X\" NUM=5\nSETNUM NAME=\"Y\"\n"
      "ARRAY %ARR[2]\nSETNUM NAME=\"ARR\" NUM=9 INDEX=1\n"
      "SETSTR NAME=\"T\" STR=\"t\"\nSETSTR NAME=\"U\"\n"
      "ARRAY $SA[1]\nSETSTR NAME=\"SA\" STR=\"e\" INDEX=0\n"
      "SETSTR NAME=\"T\" STR=$T . $T\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("@X"), 5);
  EXPECT_EQ(h.Number("Y"), 0);
  EXPECT_EQ(h.Numbers("ARR"), (std::vector<int32_t>{0, 9}));
  EXPECT_EQ(h.Text("T"), "tt");
  EXPECT_EQ(h.Text("U"), "");

  testing_support::ExpectErrors({
      {"SETNUM NUM=1", "変数名を指定してください"},
      {"SETSTR STR=\"a\"", "変数名を指定してください"},
      {"SETNUM NAME=\"X\" NUM=5 INDEX=2", "配列変数が存在しません。(%X)"},
      {"ARRAY %X[2]\nSETNUM NAME=\"X\" NUM=5 INDEX=2", "配列変数の大きさを超えています。(2)"},
      {"SETSTR NAME=\"X\" STR=\"a\" INDEX=0", "配列変数が存在しません。($X)"},
  });
}

// Source and target are the same storage here, so releasing the old text before copying would lose
// it. The text is long enough to live on the heap, beyond a string's inline buffer.
TEST(Statements, TextSelfAssignmentCopiesBeforeReleasing) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "$A := \"a long text that does not fit in a small buffer at all\"\n$A := $A\n"
      "ARRAY $B[1]\n$B[0] := $A\n$B[0] := $B[0]\n"
      "SETSTR NAME=\"A\" STR=$A\n$C := $A . $B[0]\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Text("A"), "a long text that does not fit in a small buffer at all");
  // $A and $B[0] hold the same text, so the joined one is exactly twice as long.
  EXPECT_EQ(h.Text("C")->size(), 2 * h.Text("A")->size());
}

// ON and OFF take a number or a list. Flag 2 is set and then cleared in one statement, 2048 is
// past the last flag and changes nothing, and a -1 inside a list leaves flags 1 and 3 set.
TEST(Statements, FlagOnAndOff) {
  ScriptHarness h;
  h.Run("FLAG ON=[1,2,3] OFF=2\nFLAG ON=-1 OFF=[-1]\nFLAG ON=2047 ON=2048\n");
  EXPECT_EQ(TestFlag(1), 1);
  EXPECT_EQ(TestFlag(2), 0);
  EXPECT_EQ(TestFlag(3), 1);
  EXPECT_EQ(TestFlag(2047), 1);
  EXPECT_NE(h.Report().find("FLAGS=1,3,2047"), std::string::npos);
  // A plain OFF=-1, unlike the listed one above, clears flag 5 along with it.
  h.Run("FLAG ON=5\nFLAG OFF=-1\n%F := FLAG(5)\n");
  EXPECT_EQ(h.Number("F"), 0);
}

// WAIT 0 becomes a wait of 1000 ms. At 16 ms a frame, rounded up, the waits take 63 and 16 frames,
// and one closing frame for each of the three statements makes 82. Three CURSOR statements lead to
// only two cursor changes, 2 and 0.
TEST(Statements, WaitCursorAndHyperjump) {
  ScriptHarness h;
  RunOutcome out = h.Run(
      "WAIT 0\nWAIT 250 CANCEL=0\nWAIT -5\n"
      "CURSOR NUMBER=2\nCURSOR NUMBER=4\nCURSOR\n"
      "HYPERJUMP \"https://example.org/a b\"\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  ASSERT_EQ(h.services.waits.size(), 2u);  // the negative wait takes no time
  EXPECT_EQ(h.services.waits[0].timeoutMs, 1000u);
  EXPECT_EQ(h.services.waits[0].flags, 3u);
  EXPECT_EQ(h.services.waits[1].timeoutMs, 250u);
  EXPECT_EQ(h.services.waits[1].flags, 0u);
  // Each WAIT ends with one more frame, the negative one too.
  EXPECT_EQ(h.services.frames, (1000 + 15) / 16 + (250 + 15) / 16 + 3);
  EXPECT_EQ(h.services.cursors, (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(h.services.urls, (std::vector<std::string>{"https://example.org/a b"}));

  // The grammar always gives HYPERJUMP its URL; a statement built without one reports it.
  ScriptStateGroup group;
  ScriptState* bare = group.NewState();
  bare->code = kCmdHyperJump;
  bare->line = 12;
  try {
    // Run directly, without the harness, so the exception arrives here instead of in a RunOutcome.
    bare->Execute();
    // Not a fatal failure, so the delete below still runs.
    ADD_FAILURE() << "no error";
  } catch (const TextScript::ScriptError2& error) {
    EXPECT_EQ(testing_support::Utf8(error.message), "URLを指定して下さい。");
    EXPECT_EQ(error.line, 12);
  }
  delete bare;
}

}  // namespace
