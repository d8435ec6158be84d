// The run operations: INIT blocks, start labels, requests through the fake Yield, the rollback point
// and the end of a top-level run.
#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "script/flags.h"
#include "script/harness/script_harness.h"
#include "script/run_state.h"
#include "script/search_path.h"

namespace {

using testing_support::RunOutcome;
using testing_support::ScriptHarness;

// A host that counts its rollback requests.
class CountingGroup : public ScriptStateGroup {
 public:
  // Counts the request and then forwards it, so the base class still handles every code as usual.
  uintptr_t Request(uint32_t code, uintptr_t a, uintptr_t b) override {
    if (code == kRequestBeforeRollback) ++rollbackRequests;
    return ScriptStateGroup::Request(code, a, b);
  }
  int rollbackRequests = 0;
};

TEST(RunLoop, OnlyTheFirstInitBlockRunsBeforeTheStart) {
  ScriptHarness h;
  h.Run("INIT {\n%A := 1\n}\n%B := 1\nINIT {\n%C := 1\n}\n%D := 1\n");
  EXPECT_EQ(h.Number("A"), 1);
  EXPECT_EQ(h.Number("B"), 1);
  // The second block comes after an ordinary statement and is passed over when the run reaches it,
  // while the statement behind it still runs.
  EXPECT_EQ(h.Number("C"), std::nullopt);
  EXPECT_EQ(h.Number("D"), 1);
}

TEST(RunLoop, AnInitBlockRightAfterAnotherRunsAsOrdinaryStatements) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("INIT {\n%A += 1\n}\nINIT {\n%C += 1\n}\n%D := 1\n"));
  // The counters start at 0, so each += leaves the number of times its block ran.
  h.group->locals.SetNumber("A", 0);
  h.group->locals.SetNumber("C", 0);
  RunOutcome out = h.Start();
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("A"), 1);  // the INIT phase only
  EXPECT_EQ(h.Number("C"), 1);  // run by the statement loop, once
  EXPECT_EQ(h.Number("D"), 1);
}

TEST(RunLoop, StartLabelInsideAnInitBlock) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("INIT {\n%A += 1\n:IN\n%B += 1\n}\n%C := 1\n"));
  h.group->locals.SetNumber("A", 0);
  h.group->locals.SetNumber("B", 0);
  // The INIT phase runs the whole block once, giving A = 1 and B = 1. The run proper then starts
  // at the label inside the same block and adds to B again, giving B = 2. The label is found
  // although its case differs.
  RunOutcome out = h.Start("in");
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(h.Number("A"), 1);
  EXPECT_EQ(h.Number("B"), 2);
  EXPECT_EQ(h.Number("C"), 1);
}

TEST(RunLoop, MissingStartLabelIsAFatalErrorAtTheReadersLine) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("%A := 1\n%B := 2\n%C := 3\n"));
  // Taken before the start because no statement has run when the label lookup fails, so the error
  // carries the line where the reader stood after compiling.
  const int32_t line = h.group->line;
  RunOutcome out = h.Start("NOPE");
  ASSERT_TRUE(out.fatal);
  EXPECT_EQ(out.fatalMessage, "0003: ラベル (NOPE) が定義されていません");
  EXPECT_EQ(out.fatalLine, line);
  EXPECT_EQ(h.Debug(), "test.txt(" + std::to_string(line) +
                           "): Runtime Error: 0003: ラベル (NOPE) が定義されていません\n");
  EXPECT_EQ(h.Number("A"), std::nullopt);
}

// One thrown request and the codes expected from the three ways to run a script: startCode for a
// top-level start, runCode for a forked run and callCode for a call. backedUp tells whether the
// top-level start leaves the globals in g_globalBackup; kKill shares code 1 with kRestart but
// saves nothing.
struct RequestCase {
  ScriptException::Kind kind;
  int32_t startCode;
  bool backedUp;
  int32_t runCode;
  int32_t callCode;
};

TEST(RunLoop, RequestsBecomeRestartCodes) {
  const RequestCase cases[] = {
      {ScriptException::kRestart, 1, true, 1, 1},   {ScriptException::kLoad, 2, true, 2, 2},
      {ScriptException::kStepBack, 0, false, 0, 0},  // no rollback point
      {ScriptException::kKill, 1, false, 1, 1},     {static_cast<ScriptException::Kind>(9), 0, false, 0, 0},
  };
  // The global gives the backup exactly one variable to hold, the WAIT supplies the frames to
  // throw from, and AFTER shows that nothing behind the WAIT ran.
  const char* script = "%@G := 5\nWAIT 100\n%AFTER := 1\n";
  for (const RequestCase& c : cases) {
    ScriptHarness h;
    ASSERT_TRUE(h.Compile(script));
    h.services.ThrowAtFrame(2, c.kind);
    RunOutcome out = h.Start(nullptr, true);
    EXPECT_EQ(out.code, c.startCode) << c.kind;
    EXPECT_EQ(g_globalBackup.count, c.backedUp ? 1u : 0u) << c.kind;
    EXPECT_EQ(g_globalVariables.count, 0u);  // a top-level run ends with no globals
    EXPECT_EQ(g_forkScripts, nullptr);
    EXPECT_EQ(h.Number("AFTER"), std::nullopt);

    ScriptHarness r;
    ASSERT_TRUE(r.Compile(script));
    r.services.ThrowAtFrame(2, c.kind);
    EXPECT_EQ(r.RunForked().code, c.runCode) << c.kind;
    // Forked runs leave no backup even for kRestart and kLoad, unlike the top-level start above.
    EXPECT_EQ(g_globalBackup.count, 0u);

    ScriptHarness k;
    ASSERT_TRUE(k.Compile(script));
    k.services.ThrowAtFrame(2, c.kind);
    EXPECT_EQ(k.RunCall().code, c.callCode) << c.kind;
  }
}

TEST(RunLoop, TopLevelStartResetsTheRunState) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("%@SEEN := FLAG(1) + GETORDER(0) + %@KEPT\nWAIT 10\n"));
  // Stale state from an earlier run. The script adds the flag, the order entry and @KEPT, so SEEN
  // is 0 + 0 + 1 = 1 only if the first two were reset and the global was kept.
  SetFlag(1, 1);
  g_randomOrder[0] = 9;
  g_randomOrderCount = 1;
  g_exitRequested = 5;
  g_searchPaths.AddList("a;b");
  g_globalVariables.SetNumber("@KEPT", 1);  // the host's start variables stay
  g_globalVariables.group = h.group.get();
  std::optional<int32_t> seen;
  // SEEN has to be read while the script is waiting, because the end of a top-level run empties
  // the globals.
  h.services.AtFrame(1, [&] {
    seen = g_globalVariables.Find(kVarNumber, "@SEEN")
               ? std::optional<int32_t>(g_globalVariables.Find(kVarNumber, "@SEEN")->number)
               : std::nullopt;
    EXPECT_EQ(g_currentScript, h.group.get());
  });
  RunOutcome out = h.Start(nullptr, true);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(g_exitRequested, 0);
  EXPECT_EQ(g_searchPaths.count, 0u);
  EXPECT_EQ(g_globalVariables.group, nullptr);
  EXPECT_EQ(g_globalVariables.count, 0u);
  EXPECT_EQ(h.services.histories, (std::vector<std::string>{"test.txt"}));
  EXPECT_EQ(g_currentScript, nullptr);
}

TEST(RunLoop, NestedStartKeepsTheRunStateAndTheGlobals) {
  ScriptHarness h;
  g_globalVariables.SetNumber("@KEPT", 1);
  // This run is not a top-level one, so the globals set before it are readable in the script and
  // still there afterwards.
  h.Run("%@SEEN := %@KEPT + 1\n");
  EXPECT_EQ(h.Number("@SEEN"), 2);
  EXPECT_EQ(h.Number("@KEPT"), 1);
}

TEST(RunLoop, StepBackResumesAtTheRollbackPointTwice) {
  ScriptHarness h;
  h.makeGroup = [] { return std::make_unique<CountingGroup>(); };
  ASSERT_TRUE(
      h.Compile("%@G := 1\n%L := 1\nFLAG ON=4\nWAIT 100\n"
                "%@G := 2\n%L := 2\n%COUNT += 1\nFLAG OFF=4\nWAIT 100\nWAIT 100\n%END := 1\n"));
  h.group->locals.SetNumber("COUNT", 0);
  ScriptState* firstWait = h.Statement(kCmdWait, 0);
  // The point resumes at the statement after the first WAIT, so each step back replays from the
  // second assignment to @G without waiting again. COUNT is 0 in the snapshot.
  h.services.AtFrame(1, [&] { TakeRollbackPoint(*h.group, static_cast<ScriptState*>(firstWait->next)); });
  // Frame numbers keep counting across a step back, so the second throw at 22 hits the replayed
  // part, and the hook at frame 11 fires just once.
  h.services.ThrowAtFrame(12, ScriptException::kStepBack);
  h.services.ThrowAtFrame(22, ScriptException::kStepBack);
  std::vector<int32_t> seen;
  h.services.AtFrame(11, [&] { seen.push_back(h.Number("COUNT").value_or(-1)); });
  RunOutcome out = h.Start();
  ASSERT_FALSE(out.fatal) << out.fatalMessage;
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(static_cast<CountingGroup*>(h.group.get())->rollbackRequests, 2);
  // Without the restore, the first pass and the two replays would leave 3 here.
  EXPECT_EQ(h.Number("COUNT"), 1);  // each step back returned to the value at the snapshot
  EXPECT_EQ(h.Number("SUBSNAPMODE"), 1);
  EXPECT_EQ(h.Number("END"), 1);
  EXPECT_EQ(h.Number("@G"), 2);
  EXPECT_EQ(TestFlag(4), 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{1}));
  // The run discarded the snapshot at its end, greying the menu item again.
  ASSERT_FALSE(h.services.stepBackItem.empty());
  EXPECT_FALSE(h.services.stepBackItem.back());
  EXPECT_EQ(g_rollbackVariables.count, 0u);
}

TEST(RunLoop, StepBackAfterAnotherRunDiscardedTheSnapshotKeepsEverything) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("%@G := 1\n%L := 1\nWAIT 100\n%@G := 2\n%L := 2\nFLAG ON=9\nWAIT 100\n%END := 1\n"));
  ScriptStateGroup fork;
  fork.Compile("%F := 1\n", "fork.txt");
  ScriptState* firstWait = h.Statement(kCmdWait, 0);
  h.services.AtFrame(1, [&] { TakeRollbackPoint(*h.group, static_cast<ScriptState*>(firstWait->next)); });
  // A forked script starts: its run discards the snapshot.
  h.services.AtFrame(10, [&] { fork.Run(nullptr); });
  // By now the snapshot taken in frame 1 is gone, so the request ends the run with code 0 instead
  // of resuming, and the later values of the variables and the flag stay.
  h.services.ThrowAtFrame(12, ScriptException::kStepBack);
  RunOutcome out = h.Start();
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(h.Number("@G"), 2);
  EXPECT_EQ(h.Number("L"), 2);
  EXPECT_EQ(TestFlag(9), 1);
  EXPECT_EQ(h.Number("END"), std::nullopt);
  EXPECT_EQ(RollbackResume(*h.group), nullptr);
}

TEST(RunLoop, StepBackInsideCallEndsTheCallAndKeepsThePoint) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("WAIT 100\n%A := 1\n"));
  TakeRollbackPoint(*h.group, h.Statement(kCmdWait));
  h.services.ThrowAtFrame(2, ScriptException::kStepBack);
  // A call does not resume at the point itself: it ends with code 0, and the point remains
  // available to its group.
  EXPECT_EQ(h.RunCall().code, 0);
  EXPECT_NE(RollbackResume(*h.group), nullptr);
}

TEST(RunLoop, ReturnToRollbackPointNeedsTheSnapshotItWasTakenWith) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("%A := 1\n%B := 2\n"));
  h.group->locals.SetNumber("L", 1);
  g_globalVariables.SetNumber("@G", 1);
  EXPECT_EQ(ReturnToRollbackPoint(*h.group), nullptr);  // none taken: nothing changes
  ScriptState* second = h.Statement(kCmdAssign, 1);
  TakeRollbackPoint(*h.group, second);
  // SUBSNAPMODE is 0 when a point has just been taken and 1 after a return to it, which lets a
  // script tell the two apart.
  EXPECT_EQ(h.Number("SUBSNAPMODE"), 0);
  EXPECT_TRUE(h.services.stepBackItem.back());
  h.group->locals.SetNumber("L", 2);
  EXPECT_EQ(ReturnToRollbackPoint(*h.group), second);
  EXPECT_EQ(h.Number("L"), 1);
  EXPECT_EQ(h.Number("SUBSNAPMODE"), 1);
  EXPECT_EQ(h.Number("@G"), 1);

  TakeRollbackPoint(*h.group, second);
  DiscardRollbackSnapshot();      // as a forked script's run does when it starts
  TakeRollbackSnapshot(nullptr);  // and a later snapshot of someone else
  h.group->locals.SetNumber("L", 3);
  // A snapshot exists again, but not the one this point was taken with. Checking only that some
  // snapshot is present would restore values that do not belong to the point, so the return is
  // refused and L stays 3.
  EXPECT_EQ(ReturnToRollbackPoint(*h.group), nullptr);
  EXPECT_EQ(h.Number("L"), 3);
  EXPECT_EQ(h.Number("@G"), 1);
}

TEST(RunLoop, TopLevelEndWaitsForNamedForksAndDropsOnesThatNeverStarted) {
  ScriptHarness h;
  ScriptStateGroup alive, ended, never;
  ASSERT_TRUE(h.Compile("WAIT 10\n"));
  // The scripted states let the end of the run find this fork alive several times before it has
  // ended, which forces it to wait.
  h.services.forkStates[&alive] = {ForkThreadState::kAlive, ForkThreadState::kAlive, ForkThreadState::kAlive,
                                   ForkThreadState::kEnded};
  h.services.forkStates[&ended] = {ForkThreadState::kEnded};
  h.services.forkStates[&never] = {ForkThreadState::kNeverStarted};
  h.services.AtFrame(1, [&] {
    (*g_forkScripts)["A"] = &alive;
    (*g_forkScripts)["B"] = &never;
    (*g_forkScripts)["C"] = &ended;
  });
  RunOutcome out = h.Start(nullptr, true);
  EXPECT_EQ(out.code, 0);
  // The fork that never started gets no kill request, as it has no running thread to end; the
  // other two follow in the order of their names.
  EXPECT_EQ(h.services.killRequests, (std::vector<ScriptStateGroup*>{&alive, &ended}));
  EXPECT_EQ(g_forkScripts, nullptr);
  EXPECT_EQ(h.services.frames, 2u + 2u);  // the wait, its closing frame, then two while A ends
}

TEST(RunLoop, ForkedRunKilledGivesRestartCode) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("INIT {\n%I := 1\n}\nWAIT 100\n%A := 1\n"));
  h.services.ThrowAtFrame(3, ScriptException::kKill);
  RunOutcome out = h.RunForked();
  EXPECT_EQ(out.code, 1);
  EXPECT_EQ(h.Number("I"), 1);
  EXPECT_EQ(h.Number("A"), std::nullopt);
}

TEST(RunLoop, ExitEndsWithCodeZeroForTheHost) {
  ScriptHarness h;
  ASSERT_TRUE(h.Compile("EXIT 4\n"));
  RunOutcome out = h.Start(nullptr, true);
  // The script's own exit code does not come back as the run's result: Start gives 0, and the 4 is
  // left in g_exitCode with g_exitRequested set.
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(g_exitRequested, 1);
  EXPECT_EQ(g_exitCode, 4);
}

}  // namespace
