// Built-in functions that wait or reach outside the script: INKEY, the input dialogs, FILECHECK, and
// what another script may do to the variables while one of them yields.
#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "script/harness/script_harness.h"
#include "script/search_path.h"
#include "script/variable_table.h"

namespace {

using testing_support::RunOutcome;
using testing_support::ScriptHarness;
using testing_support::Sjis;

constexpr uint8_t kEnter = 0x1C, kEscape = 0x01, kRight = 0xCD, kSpace = 0x39, kPad8 = 0x48;

// HoldKey takes the frame at which a key goes down and the one at which it is up again. INKEY(0)
// returns at frame 3, as soon as a key is held. Both keys are down then, so the result shows the
// order of testing.
TEST(Inkey, FirstHeldKeyInOrderAndTheReleaseWait) {
  ScriptHarness h;
  h.services.HoldKey(kEnter, 3, 6);
  h.services.HoldKey(kRight, 3, 4);
  h.Run("%K := INKEY(0)\n");
  EXPECT_EQ(h.Number("K"), 28);  // the right arrow is tested before Enter
  EXPECT_EQ(h.services.frames, 3u);
  EXPECT_EQ(h.services.inputResets, 1);

  // With the argument 1, Enter is noticed at frame 2 but the call returns only at frame 6.
  ScriptHarness w;
  w.services.HoldKey(kEnter, 2, 6);
  w.Run("%K := INKEY(1)\n");
  EXPECT_EQ(w.Number("K"), 13);
  EXPECT_EQ(w.services.frames, 6u);  // returned only once Enter was up

  struct Case {
    uint8_t key;
    int32_t code;
  } cases[] = {{kEscape, 27}, {kSpace, 32}, {kPad8, 30}, {0x9C, 13}, {0xD0, 31}};
  for (const Case& c : cases) {
    // A fresh harness for each key, so the frame count starts again at 0.
    ScriptHarness k;
    k.services.HoldKey(c.key, 1, 2);
    k.Run("%K := INKEY(0)\n");
    EXPECT_EQ(k.Number("K"), c.code);
  }
}

// A cancelled dialog gives the default from the script, 8 and "dflt", not the value that came with
// the answer. A typed text is cut to 127 characters. Titles are recorded in call order, so index 2
// is the first text dialog.
TEST(InputDialogs, AnswersAndTitles) {
  ScriptHarness h;
  h.services.numberAnswers = {{kInputDialogOk, 42}, {kInputDialogCancel, 0}};
  h.services.textAnswers = {{kInputDialogOk, std::string(200, 'x')}, {kInputDialogCancel, ""}};
  RunOutcome out =
      h.Run("%A := INPUTNUM(7)\n%B := INPUTNUM(8)\n$S := INPUTSTR(\"d\")\n$T := INPUTSTR(\"dflt\")\n");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("A"), 42);
  EXPECT_EQ(h.Number("B"), 8);
  EXPECT_EQ(h.Text("S"), std::string(127, 'x'));
  EXPECT_EQ(h.Text("T"), "dflt");
  EXPECT_EQ(h.services.dialogTitles[0], Sjis("数値の入力"));
  EXPECT_EQ(h.services.dialogTitles[2], Sjis("文字列の入力"));
  // A dialog that gets its answer at once uses no frame.
  EXPECT_EQ(h.services.frames, 0u);
}

TEST(InputDialogs, ADialogThatCannotRunIsRetriedAFrameApartThenGivesTheDefault) {
  ScriptHarness h;
  h.services.numberAnswers = {{kInputDialogUnavailable, 0}, {kInputDialogOk, 3}};
  h.Run("%A := INPUTNUM(1)\n");
  EXPECT_EQ(h.Number("A"), 3);
  EXPECT_EQ(h.services.numberDialogRuns, 2);
  EXPECT_EQ(h.services.frames, 1u);

  // With no answers queued, every attempt fails. Each function tries five times with a frame
  // between attempts, so the two calls take 4 + 4 = 8 frames.
  ScriptHarness never;
  never.Run("%A := INPUTNUM(5)\n$S := INPUTSTR(\"z\")\n");
  EXPECT_EQ(never.Number("A"), 5);
  EXPECT_EQ(never.Text("S"), "z");
  EXPECT_EQ(never.services.numberDialogRuns, 5);
  EXPECT_EQ(never.services.frames, 8u);
  EXPECT_NE(never.Debug().find("INPUTNUM: the input dialog could not be shown"), std::string::npos);

  // A restart requested while the dialog keeps failing ends the wait.
  ScriptHarness restart;
  ASSERT_TRUE(restart.Compile("%A := INPUTNUM(5)\n"));
  // Frame 2 falls between two attempts, so the restart ends the run with code 1 before %A is
  // assigned.
  restart.services.ThrowAtFrame(2, ScriptException::kRestart);
  EXPECT_EQ(restart.Start().code, 1);
  EXPECT_EQ(restart.Number("A"), std::nullopt);
}

// Mode 0 takes an image name without extension and also tries the search paths, which is how z is
// found in pics. Mode 1 wants the entry's own path, so y.txt without sub/ fails. Mode 2 looks on
// disk only, where the archive entry X.png does not count.
TEST(FileCheck, ImagesScriptEntriesAndDiskFiles) {
  ScriptHarness h;
  h.services.sourceEntries = {"X.png", "X.qrm", "sub/y.txt", "pics\\z.bmp"};
  h.services.diskFiles = {"save/disk.bin"};
  g_searchPaths.DeleteAll();
  g_searchPaths.AddList("pics");
  RunOutcome out = h.Run(
      "%A := FILECHECK(\"X\", 0)\n%B := FILECHECK(\"Y\", 0)\n%C := FILECHECK(\"sub/y.txt\", 1)\n"
      "%D := FILECHECK(\"z\", 0)\n%E := FILECHECK(\"save/disk.bin\", 2)\n%F := FILECHECK(\"X.png\", 2)\n"
      "%G := FILECHECK(\"y.txt\", 1)\n");
  // Emptied before the ASSERT, which could return early and leave the paths to later tests.
  g_searchPaths.DeleteAll();
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("A"), 1);
  EXPECT_EQ(h.Number("B"), 0);
  EXPECT_EQ(h.Number("C"), 1);
  EXPECT_EQ(h.Number("D"), 1);
  EXPECT_EQ(h.Number("E"), 1);
  EXPECT_EQ(h.Number("F"), 0);
  EXPECT_EQ(h.Number("G"), 0);
}

// While INKEY yields, another script deletes, re-sizes or reassigns the global the statement is
// working on. Each run must end cleanly (the sanitizer build checks the memory side).
TEST(YieldingOperands, AnotherScriptChangesTheVariablesMidStatement) {
  struct Case {
    const char* script;
    std::function<void()> meanwhile;
    const char* error;  // empty: no error
    const char* resultName;
    const char* result;
  };
  // Escape yields 27, so INKEY(0) - 27 is index 0 and INKEY(0) - 25 is index 2. An index or target
  // is checked after the yield, against the array as it is by then. A text operand read before the
  // yield keeps its old value and one read after it sees the new: $R joins the long text, 27 and
  // "new".
  const Case cases[] = {
      {"ARRAY %@A[3]\n%X := %@A[INKEY(0) - 27]\n",
       [] { g_globalVariables.Find(kVarNumberArray, "@A")->Delete(); }, "配列変数が存在しません。(%@A)", "",
       ""},
      {"ARRAY %@A[3]\n%X := %@A[INKEY(0) - 25]\n",
       [] { g_globalVariables.Find(kVarNumberArray, "@A")->ResizeArray(1); },
       "配列変数の大きさを超えています。(2)", "", ""},
      {"ARRAY %@A[3]\n%@A[2] := INKEY(0)\n",
       [] { g_globalVariables.Find(kVarNumberArray, "@A")->ResizeArray(1); },
       "配列変数の大きさを超えています。(2)", "", ""},
      {"ARRAY $@T[3]\n$@T[2] := ITOA(INKEY(0))\n",
       [] { g_globalVariables.Find(kVarTextArray, "@T")->Delete(); }, "指定した配列変数がありません。($@T)",
       "", ""},
      {"$@S := \"a text long enough to live on the heap, not inline\"\n$R := $@S . ITOA(INKEY(0)) . $@S\n",
       [] { g_globalVariables.SetString("@S", "new"); }, "", "R",
       "a text long enough to live on the heap, not inline27new"},
      {"$@S := \"a text long enough to live on the heap, not inline\"\n%R := $@S EQ ITOA(INKEY(0))\n",
       [] { g_globalVariables.Find(kVarText, "@S")->Delete(); }, "", "", ""},
      {"ARRAY $@T[2]\n$@T[0] := \"a text long enough to live on the heap, not inline\"\n"
       "$R := SUBSTR($@T[0], INKEY(0) - 27, 6)\n",
       [] { g_globalVariables.Find(kVarTextArray, "@T")->SetStringElement(0, "gone"); }, "", "R", "a text"},
      {"%@N := 1\nCALL SUB (V=INKEY(0))\n:SUB\n%R := GETARGNUM(\"V\", 0) + %@N\n",
       [] { g_globalVariables.Clear(); }, "変数が存在しません。(%@N)", "", ""},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    h.services.HoldKey(kEscape, 1, 2);
    // The change runs at frame 1, the same frame at which Escape goes down, so it happens while
    // INKEY is still waiting.
    h.services.AtFrame(1, c.meanwhile);
    RunOutcome out = h.Run(c.script);
    if (*c.error) {
      ASSERT_TRUE(out.fatal) << c.script;
      EXPECT_EQ(out.fatalMessage, c.error) << c.script;
    } else {
      ASSERT_FALSE(out.fatal) << c.script << ": " << out.fatalMessage;
      // Without a result name, it is enough that the run ends without an error.
      if (*c.resultName) {
        EXPECT_EQ(h.Text(c.resultName), c.result) << c.script;
      }
    }
  }
}

}  // namespace
