// Compiled statement lists, block lowering, syntax and compile errors, and constant folding.
#include <gtest/gtest.h>

#include <string>

#include "compile_helpers.h"
#include "platform/debug_output.h"
#include "platform/text_encoding.h"

namespace {

// The compiler's messages are CP932 bytes, while the literals in this file are UTF-8, so expected
// texts are converted before they are compared.
std::string Cp932(const char* utf8) {
  return platform::Utf8ToCp932(utf8);
}

struct FormCase {
  const char* source;
  // One line for each statement: its source line, the code with an optional sub-command after a
  // dot, then the arguments. CompileDump has already cut off the closing RETURN.
  const char* dump;
};

// Codes, sub-commands, argument order, the call-argument start ("|") and lines.
TEST(Compiler, StatementForms) {
  const FormCase cases[] = {
      {"EXIT 3", "1: 9 CODE=3\n"},
      {"FLAG ON=1 OFF=2", "1: 14 ON=1, OFF=2\n"},
      {"UNDEF %A $B %C[1]\n", "2: 2 %A, $B, %C[1]\n"},
      {"ARRAY $A[10]\n", "1: 52 $A, 10\n"},
      {"ARRAY clear %B\n", "2: 52.1 %B\n"},
      {"ARRAY CLEAR $(\"X\", 1)\n", "1: 52.1 $(\"X\", 1)\n"},
      {"%A := 1\n%A += 2\n%A -= 3\n%A *= 4\n%A /= 5\n%A %= 6",
       "2: 3 %A, 1\n3: 4 %A, 2\n4: 5 %A, 3\n5: 6 %A, 4\n6: 7 %A, 5\n6: 8 %A, 6\n"},
      {"$S[%I] := \"x\" %(\"N\", 2) := 1", "1: 3 $S[%I], \"x\"\n1: 3 %(\"N\", 2), 1\n"},
      {"HYPERJUMP \"http://x\"\n", "1: 51 URL=\"http://x\"\n"},
      {"FORK SUB A=1\n", "2: 48 A=1, LABEL=\"SUB\"\n"},
      {"FORK X=1 LABEL=Y\n", "2: 48 X=1, LABEL=\"Y\", LABEL=\"*\"\n"},
      {"KILL\nKILL ID=2\n", "2: 49\n3: 49 ID=2\n"},
      {"RETURN\n", "1: 18\n"},
      {"JUMP L1\nJUMP LABEL=L2\n", "1: 11 LABEL=\"L1\"\n3: 11 LABEL=\"L2\"\n"},
      {"##Two\n#Text\n", "2: 26 \"Two\"\n3: 25 \"Text\"\n"},
      {"CALL SUB A=1 (B=2)\n", "1: 17 A=1, LABEL=\"SUB\", | B=2\n"},
      {"CALL SUB A=1\n", "2: 17 A=1, LABEL=\"SUB\"\n"},
      {"CALL A=1\n", "2: 17 A=1, LABEL=\"*\"\n"},
      {"CALL (B=2 C=[1, 2])\n", "1: 17 LABEL=\"*\", | B=2, C=[1, 2]\n"},
      {"WAIT 10 TIME=5\n", "2: 12 SECOND=10, TIME=5\n"},
      {"WAITKEY A=1\nCURSOR B=2\nPRINT C=3\nREFRESH\n", "2: 13 A=1\n3: 50 B=2\n4: 33 C=3\n4: 31\n"},
      {"WINDOW OPEN ID=1\n", "2: 32.1 ID=1\n"},
      {"WINDOW DEFAULT X=1\nWINDOW ~DEFAULT X=1\n", "2: 32.6 X=1\n3: 32.6 X=1\n"},
      {"BG CAPTURE\nCHARA DELETE\nPIC SAVE\nSPRITE STOPANIM\n", "2: 27.2\n3: 28.1\n4: 29.5\n5: 30.7\n"},
      {"SOUND CHANGE\nVOICE STATUS\nSE LOAD\nSYSTEM WALLPAPER\n", "2: 42.3\n3: 43.2\n4: 44.3\n5: 19.14\n"},
      {"FADE WHITEIN\nHISTORY TEXT\nFILECOPY UPDATE\nSYSTEM RESET\n", "2: 45.3\n3: 46.3\n4: 47.1\n5: 19\n"},
      {"MESSWAIT A=1\nSETNUM B=2\nSETSTR C=3\n", "2: 23 A=1\n3: 40 B=2\n4: 41 C=3\n"},
      {"FUNCTION F\nFUNCTION G(A=1 NAME=2)\n", "2: 24 NAME=\"F\"\n2: 24 NAME=\"G\", | A=1, NAME=2\n"},
      {"TEXTMENU A=1\nPICMENU B=2\n", "2: 36 A=1\n3: 37 B=2\n"},
      {"MAKEMENU ID=1 {\n}\n", "1: 35 ID=1\n3: 34\n"},
      {"INIT {\n}\n", "1: 15\n3: 16\n"},
      {"PRINT X=[1, 2 + 3, %A] Y=ABC Z=\"q\"\n", "2: 33 X=[1, 5, %A], Y=\"ABC\", Z=\"q\"\n"},
      {":Start\n", "1: 10 \"START\"\n1: 3 $@_LastLabel_, \"START\"\n"},
      {"RETURN : RETURN :: RETURN", "1: 18\n1: 18\n1: 18\n"},
  };
  // CompileDump makes a new group for each row, so labels and their numbers do not carry over from
  // one row to the next.
  for (const FormCase& c : cases) EXPECT_EQ(CompileDump(c.source), c.dump) << c.source;
}

// The dump writes the operator first, so the grouping is visible: %X - %Y - %Z must become (- (-
// %X %Y) %Z), grouped from the left. Arguments of a built-in are folded even though the call
// stays, so FLAG(1 + 1) gives (FLAG 2). ITOA with one argument gets a second one of 0, while ATOI
// with one argument stays as written.
TEST(Compiler, ExpressionsGroupByPrecedence) {
  const FormCase cases[] = {
      {"%A := %X + %Y * %Z", "1: 3 %A, (+ %X (* %Y %Z))\n"},
      {"%A := %X - %Y - %Z", "1: 3 %A, (- (- %X %Y) %Z)\n"},
      {"%A := -%X * %Y", "1: 3 %A, (* (neg %X) %Y)\n"},
      {"%A := %X == %Y AND %Z == %W", "1: 3 %A, (AND (== %X %Y) (== %Z %W))\n"},
      {"%A := %X < %Y < %Z", "1: 3 %A, (< (< %X %Y) %Z)\n"},
      {"%A := !%X OR %Y MOD 2 != 0", "1: 3 %A, (OR (! %X) (!= (MOD %Y 2) 0))\n"},
      {"$A := $B . \"c\" EQ $D", "1: 3 $A, (EQ (. $B \"c\") $D)\n"},
      {"$A := SUBSTR($B, 1, 2) . ITOA(5) . ITOAZ(%N, 3)",
       "1: 3 $A, (. (. (SUBSTR $B 1 2) (ITOA 5 0)) (ITOAZ %N 3))\n"},
      {"%A := FLAG(1) + RANDOM(2) + ATOI(\"3\") + ATOI($S, 1) + GETNUM(1) + GETNUM(1, 2)",
       "1: 3 %A, (+ (+ (+ (+ (+ (FLAG 1) (RANDOM 2)) (ATOI \"3\")) (ATOI $S 1)) (GETNUM 1)) (GETNUM 1 2))\n"},
      {"%A := DEFINED($X[1]) + INKEY(0) + GETORDER(1) + INPUTNUM(1) + FILECHECK(\"a\", 1)",
       "1: 3 %A, (+ (+ (+ (+ (DEFINED $X[1]) (INKEY 0)) (GETORDER 1)) (INPUTNUM 1)) (FILECHECK \"a\" 1))\n"},
      {"$A := HANTOZEN(\"a\") . SPLIT(\"a,b\", 1) . GETSTR(1) . INPUTSTR(\"d\") . GETARGSTR(\"X\", \"\")",
       "1: 3 $A, (. (. (. (. (HANTOZEN \"a\") (SPLIT \"a,b\" 1)) (GETSTR 1)) (INPUTSTR \"d\")) (GETARGSTR "
       "\"X\" \"\"))\n"},
      {"%A := GETARGNUM(\"X\", 0) + SCREENWIDTH() + SCREENHEIGHT() + GETTIME()",
       "1: 3 %A, (+ (+ (+ (GETARGNUM \"X\" 0) (SCREENWIDTH)) (SCREENHEIGHT)) (GETTIME))\n"},
      // Built-in functions never fold, even over constants.
      {"%A := FLAG(1 + 1) + ITOA(1, 2)", "1: 3 %A, (+ (FLAG 2) (ITOA 1 2))\n"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(CompileDump(c.source), c.dump) << c.source;
}

TEST(Compiler, FoldingTable) {
  // Numbers wrap at 32 bits: 65536 * 65536 becomes 0, and 0 + 0 - 1 is -1. Division cuts toward
  // zero, and MOD takes the sign of its left side, so -7 MOD 2 is -1. The lowest number divided by
  // -1 does not fit 32 bits and must wrap too, as a plain machine division may trap on it. AND and
  // OR give 0 or 1, not bits: 1 + 0 + 1 + 0 + 1 + 0 makes the 3 in that row.
  const FormCase cases[] = {
      {"%A := 2 * 3 + 1", "1: 3 %A, 7\n"},
      {"%A := -(4)", "1: 3 %A, -4\n"},
      {"%A := 7 MOD -2", "1: 3 %A, 1\n"},
      {"%A := -7 MOD 2", "1: 3 %A, -1\n"},
      {"%A := 7 / -2", "1: 3 %A, -3\n"},
      {"%A := 2147483647 + 1", "1: 3 %A, -2147483648\n"},
      {"%A := 65536 * 65536 + 0 - 1", "1: 3 %A, -1\n"},
      {"%A := -2147483648 / -1", "1: 3 %A, -2147483648\n"},
      {"%A := -2147483648 MOD -1", "1: 3 %A, 0\n"},
      {"%A := -(-2147483648)", "1: 3 %A, -2147483648\n"},
      {"%A := (1 < 2) + (2 <= 2) + (3 > 4) + (4 >= 5) + (1 == 1) + (1 != 1)", "1: 3 %A, 3\n"},
      {"%A := (2 AND 3) + (0 AND 3) + (0 OR 5) + (0 OR 0) + !0 + !7", "1: 3 %A, 3\n"},
      {"%A := \"abc\" EQ \"ABC\"", "1: 3 %A, 1\n"},
      {"%A := \"abc\" NE \"ABC\"", "1: 3 %A, 0\n"},
      {"$A := \"ab\" . \"cd\"", "1: 3 $A, \"abcd\"\n"},
      // Mixed operands, texts with number operators and variables stay for evaluation.
      {"%A := 1 . 2", "1: 3 %A, (. 1 2)\n"},
      {"%A := \"a\" + \"b\"", "1: 3 %A, (+ \"a\" \"b\")\n"},
      {"%A := 1 EQ 1", "1: 3 %A, (EQ 1 1)\n"},
      {"%A := 10 / %B", "1: 3 %A, (/ 10 %B)\n"},
  };
  // A folded row ends in a bare value, while an expression left for evaluation keeps its operator
  // in parentheses.
  for (const FormCase& c : cases) EXPECT_EQ(CompileDump(c.source), c.dump) << c.source;
}

// The three worked examples of block lowering, with the label counter they leave.
TEST(Compiler, BlockLoweringExamples) {
  struct Example {
    const char* source;
    const char* dump;
    // The group's label counter after compiling. SWITCH adds 65 however few cases it has, so its
    // example leaves 65 although the highest label emitted is 4.
    int labels;
  };
  // IF takes label 0 for its end and 1 for its first false branch. ELIF and ELSE emit the pending
  // false label and take the next number, so this chain uses 0 to 3, and label 3 is emitted
  // although no jump names it. WHILE takes 0 for its start and 1 for its exit, which is where
  // BREAK jumps. In a SWITCH each CASE first jumps to end label 0, so the case before it does not
  // fall through, then emits its own label and names the next one for a mismatch.
  const Example examples[] = {
      {"IF %C == 1 {\n#A\n} ELIF %C == 2 {\n#B\n} ELSE {\n#C\n}\n",
       "1: 1 JUDGE=(== %C 1), LABEL=\"_L_0001\"\n3: 25 \"A\"\n3: 11 LABEL=\"_L_0000\"\n3: 10 \"_L_0001\"\n"
       "3: 1 JUDGE=(== %C 2), LABEL=\"_L_0002\"\n5: 25 \"B\"\n5: 11 LABEL=\"_L_0000\"\n5: 10 \"_L_0002\"\n"
       "7: 25 \"C\"\n8: 10 \"_L_0003\"\n8: 10 \"_L_0000\"\n",
       4},
      {"WHILE %C {\n#A\nBREAK\n}\n",
       "1: 10 \"_L_0000\"\n1: 0 JUDGE=%C, LABEL=\"_L_0001\"\n3: 25 \"A\"\n3: 11 LABEL=\"_L_0001\"\n"
       "5: 11 LABEL=\"_L_0000\"\n5: 10 \"_L_0001\"\n",
       2},
      {"SWITCH %E {\nCASE 1:\n#A\nCASE 2:\n#B\nDEFAULT:\n#C\n}\n",
       "1: 20 JUDGE=%E\n2: 11 LABEL=\"_L_0000\"\n2: 10 \"_L_0001\"\n2: 21 JUDGE=1, LABEL=\"_L_0002\" "
       "related=0\n"
       "4: 25 \"A\"\n4: 11 LABEL=\"_L_0000\"\n4: 10 \"_L_0002\"\n4: 21 JUDGE=2, LABEL=\"_L_0003\" related=0\n"
       "6: 25 \"B\"\n6: 11 LABEL=\"_L_0000\"\n6: 10 \"_L_0003\"\n8: 25 \"C\"\n9: 10 \"_L_0004\"\n9: 10 "
       "\"_L_0000\"\n",
       65},
  };
  for (const Example& e : examples) {
    // The group is passed in so that its counters can be read after the compile; one made inside
    // CompileDump would be gone by then.
    ScriptStateGroup group;
    EXPECT_EQ(CompileDump(e.source, &group), e.dump) << e.source;
    EXPECT_EQ(group.labelCounter, e.labels);
    EXPECT_EQ(group.blockDepth, 0);
  }
}

// The outer WHILE takes labels 0 and 1, so the inner block starts at 2. BREAK inside the IF jumps
// to 1, the exit of the WHILE, but inside the SWITCH it jumps to 2, the end of the SWITCH.
TEST(Compiler, BlockEdgeCases) {
  const FormCase cases[] = {
      // An IF without ELSE emits its false and end labels back to back.
      {"IF 1 {\n}\n", "1: 1 JUDGE=1, LABEL=\"_L_0001\"\n3: 10 \"_L_0001\"\n3: 10 \"_L_0000\"\n"},
      // BREAK in an IF in a WHILE leaves the WHILE; in a SWITCH in a WHILE only the SWITCH.
      {"WHILE 1 { IF 1 { BREAK } }",
       "1: 10 \"_L_0000\"\n1: 0 JUDGE=1, LABEL=\"_L_0001\"\n1: 1 JUDGE=1, LABEL=\"_L_0003\"\n1: 11 "
       "LABEL=\"_L_0001\"\n"
       "1: 10 \"_L_0003\"\n1: 10 \"_L_0002\"\n1: 11 LABEL=\"_L_0000\"\n1: 10 \"_L_0001\"\n"},
      {"WHILE 1 { SWITCH 1 { BREAK } }",
       "1: 10 \"_L_0000\"\n1: 0 JUDGE=1, LABEL=\"_L_0001\"\n1: 20 JUDGE=1\n1: 11 LABEL=\"_L_0002\"\n"
       "1: 10 \"_L_0003\"\n1: 10 \"_L_0002\"\n1: 11 LABEL=\"_L_0000\"\n1: 10 \"_L_0001\"\n"},
      // Unclosed blocks are not reported.
      {"IF 1 {", "1: 1 JUDGE=1, LABEL=\"_L_0001\"\n"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(CompileDump(c.source), c.dump) << c.source;
}

TEST(Compiler, EmptyTextAndHeader) {
  ScriptStateGroup empty;
  empty.Compile("", 1, "e.txt");
  // Even an empty text compiles to one statement, the closing RETURN.
  ASSERT_EQ(empty.count, 1u);
  EXPECT_EQ(DumpStatements(empty), "1: 18\n");

  std::string headed(128, '\0');
  headed.replace(1, 6, "EXIT 1");  // ignored: inside the header
  headed += "EXIT 2";
  EXPECT_EQ(CompileDump(headed), "1: 9 CODE=2\n");
  // A header text too short to hold its header reads as empty, not past its end.
  ScriptStateGroup shortText;
  shortText.Compile("\0EXIT", 6, "s.txt");
  EXPECT_EQ(DumpStatements(shortText), "1: 18\n");
}

TEST(Compiler, IncludeCompilesTheHostsText) {
  FakeHost host;
  host.files["sub.txt"] = "EXIT 1\nEXIT 2\nEXIT 3";
  EXPECT_EQ(CompileDump("INCLUDE \"sub.txt\"\nEXIT 4\n", &host),
            "2: 9 CODE=1\n3: 9 CODE=2\n1: 9 CODE=3\n3: 9 CODE=4\n");
  EXPECT_EQ(host.fileName, "test.txt");
}

TEST(Compiler, ACommentLeftOpenInAnIncludeEndsTheInputAndItsTextIsReleased) {
  // The input ends inside the included file; compiling the group again must not lose that text (the
  // leak check of the sanitizer build sees it).
  FakeHost host;
  host.files["open.txt"] = "EXIT 1\n/* never closed";
  // "EXIT 2" is missing from the dump because the open comment ends all input, so reading does not
  // return to the outer file and the group still names open.txt.
  EXPECT_EQ(CompileDump("INCLUDE \"open.txt\"\nEXIT 2\n", &host), "2: 9 CODE=1\n");
  EXPECT_EQ(host.fileName, "open.txt");
  const std::string again = "EXIT 3\n";
  // A new compile on the same group must drop the include left open and start again at depth 0.
  host.Compile(again.c_str(), again.size() + 1, "again.txt");
  EXPECT_EQ(host.includeDepth, 0);
  EXPECT_EQ(host.fileName, "again.txt");
}

struct ErrorCase {
  const char* source;
  std::string message;
  // The line in the exception. In the rows for compile errors debugLine repeats it, while for
  // syntax errors debugLine has -1.
  int line;
  std::string debugLine;  // without the "test.txt(" prefix
};

// The capture has to exist before Compile runs, and its whole text is compared, so a second
// message would fail the test too. The group belongs to the caller, which can look at lastError
// afterwards.
void ExpectFailure(ScriptStateGroup& group, const ErrorCase& c) {
  platform::DebugCapture capture;
  try {
    group.Compile(c.source, std::strlen(c.source) + 1, "test.txt");
    ADD_FAILURE() << "compiled: " << c.source;
  } catch (const ExceptionHandle& e) {
    EXPECT_STREQ(e.Source, "test.txt") << c.source;
    EXPECT_EQ(e.Line, c.line) << c.source;
    EXPECT_EQ(e.Type, 0);
    EXPECT_EQ(e.Ptr, nullptr);
    EXPECT_EQ(e.Message, c.message) << c.source;
  }
  EXPECT_EQ(capture.Text(), "test.txt(" + c.debugLine + "\n") << c.source;
}

std::string CompileError(int line, const std::string& message) {
  return std::to_string(line) + "): Compile Error: " + message;
}

TEST(Compiler, CompileErrorTable) {
  const std::string e1 = g_scriptErrors[kErrBadString];
  const std::string e2 = Cp932("0002: ラベル (START) がすでに定義されています");
  const std::string e6 = g_scriptErrors[kErrNoIf];
  const std::string e7 = g_scriptErrors[kErrNoWhileSwitch];
  const std::string e13 = g_scriptErrors[kErrDoubleByteOutsideString];
  // "(MOVE)" is 6 bytes in CP932 too, so the ARRAY WIPE row gets its message by cutting 6 bytes
  // and adding "(WIPE)".
  const std::string e14 = Cp932("0014: パラメータの指定に間違いがあります (MOVE)");
  const std::string e15 = g_scriptErrors[kErrDivideByZero];
  const std::string noFile = Cp932("INCLUDE: 指定したファイル名が見つかりません。(none.txt)");
  const std::string badName = Cp932("INCLUDE: ファイル名の指定が正しくありません");
  // A string opened inside a comment is still read as a string, so its missing end is reported.
  // Labels ignore case, so :start repeats :START. CASE needs the SWITCH as its innermost block and
  // fails inside an IF, whereas BREAK looks past an IF and fails only when no loop or SWITCH is
  // around it. The divisor 2 - 2 is folded to 0 first and then refused like a written 0.
  const ErrorCase cases[] = {
      {"\n$A := \"abc\n\"", e1, 3, CompileError(3, e1)},  // the line break is read
      {"/* \"open */", e1, 1, CompileError(1, e1)},
      {":START\n\n:start", e2, 3, CompileError(3, e2)},
      {"}", e6, 1, CompileError(1, e6)},
      {"WHILE 1 {\n} ELSE {", e6, 2, CompileError(2, e6)},
      {"SWITCH 1 {\nIF 1 {\nCASE 1:", e7, 3, CompileError(3, e7)},
      {"DEFAULT:", e7, 1, CompileError(1, e7)},
      {"IF 1 {\nBREAK", e7, 2, CompileError(2, e7)},
      {"%A := 1 \x82\xa0", e13, 1, CompileError(1, e13)},
      {"\nSPRITE MOVE X=1\n", e14, 3, CompileError(3, e14)},
      {"ARRAY WIPE %A", e14.substr(0, e14.size() - 6) + "(WIPE)", 1,
       CompileError(1, e14.substr(0, e14.size() - 6) + "(WIPE)")},
      {"%A := 10 / 0", e15, 1, CompileError(1, e15)},
      {"%A := 10 MOD (2 - 2)", e15, 1, CompileError(1, e15)},
      {"INCLUDE \"none.txt\"", noFile, 1, CompileError(1, noFile)},
      {"INCLUDE none.txt", badName, 1, CompileError(1, badName)},
  };
  for (const ErrorCase& c : cases) {
    // A new group for each row keeps labels and open blocks of a failed compile out of the next
    // one.
    ScriptStateGroup group;
    ExpectFailure(group, c);
    EXPECT_EQ(std::string(group.lastError.message), c.message) << c.source;
  }
}

TEST(Compiler, LongErrorTextsAreCutOnACharacterBoundary) {
  // "0002: ラベル (" is 14 bytes, then the name, ") " and "が" reach byte 254: the next double-byte
  // character no longer fits the 255 bytes of the error text and is left out whole.
  const std::string name(236, 'L');
  // The second use of the name makes it a duplicate, which puts the long name into the message.
  const std::string source = ":" + name + "\n:" + name;
  ScriptStateGroup group;
  platform::DebugCapture capture;
  try {
    group.Compile(source.c_str(), "long.txt");
    FAIL();
  } catch (const ExceptionHandle& e) {
    const std::string message = e.Message;
    EXPECT_EQ(message, Cp932("0002: ラベル (") + name + Cp932(") が"));
  }
}

TEST(Compiler, ErrorsInsideAnIncludeNameTheIncludedFile) {
  FakeHost host;
  host.files["sub.txt"] = "\nBREAK";
  platform::DebugCapture capture;
  try {
    host.Compile("INCLUDE \"sub.txt\"", "main.txt");
    FAIL();
  } catch (const ExceptionHandle& e) {
    EXPECT_STREQ(e.Source, "sub.txt");
    EXPECT_EQ(e.Line, 2);
  }
}

TEST(Compiler, SyntaxMessageTable) {
  // These messages come without the "Compile Error:" prefix. A lone $ stands for the end of the
  // input: "%A := (1" runs out before its ')'. The '{' of INIT must be on the same line, and so
  // must ELSE and the '}' before it, since a line break in between is already an error.
  const ErrorCase cases[] = {
      {"INIT\nRETURN", "parse error, unexpected NL, expecting '{'", 2,
       "-1): parse error, unexpected NL, expecting '{'"},
      {"%A = 1", "parse error, unexpected '='", 1, "-1): parse error, unexpected '='"},
      {"CHCODE", "parse error, unexpected CHCODE, expecting $", 1,
       "-1): parse error, unexpected CHCODE, expecting $"},
      {"%A := 0x", "parse error, unexpected LEXERROR", 1, "-1): parse error, unexpected LEXERROR"},
      {"%A := \xb1", "parse error, unexpected $undefined.", 1, "-1): parse error, unexpected $undefined."},
      {"%A := (1", "parse error, unexpected $", 1, "-1): parse error, unexpected $"},
      {"CALL X (1", "parse error, unexpected NUMBER, expecting PARAMNAME or ')'", 1,
       "-1): parse error, unexpected NUMBER, expecting PARAMNAME or ')'"},
      {"IF 1 {\n}\nELSE {", "parse error, unexpected ELSE, expecting $", 3,
       "-1): parse error, unexpected ELSE, expecting $"},
      {"ARRAY $A", "parse error, unexpected $, expecting '['", 1,
       "-1): parse error, unexpected $, expecting '['"},
      {"SUBSTR", "parse error, unexpected SUBSTR, expecting $", 1,
       "-1): parse error, unexpected SUBSTR, expecting $"},
  };
  for (const ErrorCase& c : cases) {
    ScriptStateGroup group;
    ExpectFailure(group, c);
  }
}

TEST(Compiler, TheParserStackHolds200States) {
  // The start state, stmt.list, variable and EQU, one state per '(', the innermost value and its ')'.
  auto nested = [](int depth) { return "%A := " + std::string(depth, '(') + "1" + std::string(depth, ')'); };
  int deepest = 0;
  // Stops at the first depth that fails, so deepest keeps the last one that compiled. If none
  // failed it would end at 219 and the check below would catch it.
  for (int depth = 150; depth < 220; ++depth) {
    ScriptStateGroup group;
    platform::DebugCapture capture;
    try {
      const std::string source = nested(depth);
      group.Compile(source.c_str(), "deep.txt");
      deepest = depth;
    } catch (const ExceptionHandle& e) {
      EXPECT_STREQ(e.Message, "parser stack overflow");
      EXPECT_EQ(capture.Text(), "deep.txt(-1): parser stack overflow\n");
      break;
    }
  }
  EXPECT_EQ(deepest, 193);
}

TEST(Compiler, FaultyNestingIsACompileErrorNotAnOverflow) {
  std::string deepIfs;
  for (int i = 0; i < 16; ++i) deepIfs += "IF 1 {\n";
  EXPECT_NO_THROW(CompileDump(deepIfs));
  const std::string tooDeep = Cp932("ブロックの入れ子が深すぎます");
  {
    ScriptStateGroup group;
    ExpectFailure(group, {(deepIfs + "WHILE 1 {").c_str(), tooDeep, 17, CompileError(17, tooDeep)});
  }
  // A file that includes itself stops at the 33rd nesting.
  FakeHost host;
  host.files["self.txt"] = "INCLUDE \"self.txt\"";
  const std::string nestMessage = Cp932("INCLUDE: ファイルの入れ子が深すぎます。(self.txt)");
  platform::DebugCapture capture;
  try {
    host.Compile("INCLUDE \"self.txt\"", "main.txt");
    FAIL();
  } catch (const ExceptionHandle& e) {
    EXPECT_EQ(e.Message, nestMessage);
    EXPECT_STREQ(e.Source, "self.txt");
  }
}

TEST(Compiler, GeneratedLabelsMustFitTheirBlockEntry) {
  // 1009 SWITCH blocks take the counter to 65585; the next IF could no longer store its labels.
  std::string source;
  for (int i = 0; i < 1009; ++i) source += "SWITCH 1 {\n}\n";
  ScriptStateGroup fits;
  EXPECT_NO_THROW(CompileDump(source, &fits));
  EXPECT_EQ(fits.labelCounter, 65585);
  const std::string message = Cp932("自動ラベルの番号が 65535 を超えました");
  ScriptStateGroup group;
  const std::string withIf = source + "IF 1 {\n}\n";
  ExpectFailure(group, {withIf.c_str(), message, 2019, CompileError(2019, message)});
  // INIT blocks do not read their number back, so they may go on.
  EXPECT_NO_THROW(CompileDump(source + "INIT {\n}\n"));
}

TEST(Compiler, ASwitchWithManyCasesFailsOnlyWhenItsLabelsCollide) {
  std::string many = "SWITCH 1 {\n";
  // The SWITCH sets aside numbers 0 to 64, but 70 cases emit labels 1 to 70 and the closing brace
  // 71. The counter stays at 65 all the same, so numbers from 65 up can be given out again.
  for (int i = 0; i < 70; ++i) many += "CASE " + std::to_string(i) + ":\n";
  many += "}\n";
  ScriptStateGroup alone;
  EXPECT_NO_THROW(CompileDump(many, &alone));  // the numbering stays as it always was
  EXPECT_EQ(alone.FindLabel("_L_0071")->code, kCmdLabel);

  const std::string collide = many + "WHILE 1 {\n}\n";  // WHILE takes 65, which CASE 64 emitted
  ScriptStateGroup group;
  const std::string message = Cp932("SWITCH の CASE / DEFAULT が多すぎます (ラベル _L_0065 が重複します)");
  ExpectFailure(group, {collide.c_str(), message, 73, CompileError(73, message)});
}

}  // namespace
