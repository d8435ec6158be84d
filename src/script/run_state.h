#pragma once
// Process-wide state of script runs: the exit request, the forked scripts registered by name, the
// random order of GETORDER and the script that the debug dialogs look at. A top-level start resets
// it and tears it down again.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ScriptState;
class ScriptStateGroup;

extern int32_t g_exitRequested;  // 1 after EXIT; other values come from the scenario's commands
extern int32_t g_exitCode;       // the code given to EXIT

// FORK name -> the forked script; present only during a top-level run.
using ForkScriptMap = std::map<std::string, ScriptStateGroup*>;
extern std::unique_ptr<ForkScriptMap> g_forkScripts;

inline constexpr int kRandomOrderSize = 256;
extern int32_t g_randomOrder[kRandomOrderSize];
extern int32_t g_randomOrderCount;

// The group of the innermost Start that is still running (the debug dialogs read it); none outside
// every run. A nested Start puts the previous one back when it returns, so this never names a group
// that its creator has destroyed.
extern ScriptStateGroup* g_currentScript;

// The statement a step back resumes at, valid only while the rollback snapshot it was taken with
// exists: a snapshot discarded anywhere (a fork's run, a nested script, SUBSNAP CLEAR, a load) takes
// the resume point with it.
void SetRollbackResume(ScriptStateGroup& group, ScriptState* resume);
// The resume statement, or none when there is none or its snapshot is gone.
ScriptState* RollbackResume(const ScriptStateGroup& group);
void ClearRollbackResume(ScriptStateGroup& group);

// SYSTEM SUBSNAP: the snapshot of the globals, this script's locals and the flags, with the statement
// `after` as the point to return to; SUBSNAPMODE becomes 0.
void TakeRollbackPoint(ScriptStateGroup& group, ScriptState* after);
// A step back and SYSTEM SUBRECOVER: when the group has a valid rollback point, asks the host to
// prepare (request 0x5000), restores the snapshot, sets SUBSNAPMODE to 1 and returns the statement to
// go on from; otherwise changes nothing and returns none.
ScriptState* ReturnToRollbackPoint(ScriptStateGroup& group);
