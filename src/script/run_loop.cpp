// The run operations of a script file: the statement loop, INIT blocks, the start label, script errors
// turned into fatal errors, and the restart, load, step-back and kill requests turned into restart
// codes.
#include "script/debug_printf.h"
#include "script/run_state.h"
#include "script/script_services.h"
#include "script/script_state.h"
#include "script/search_path.h"

int32_t g_exitRequested = 0;
int32_t g_exitCode = 0;
std::unique_ptr<ForkScriptMap> g_forkScripts;
int32_t g_randomOrder[kRandomOrderSize];
int32_t g_randomOrderCount = 0;
ScriptStateGroup* g_currentScript = nullptr;

void SetRollbackResume(ScriptStateGroup& group, ScriptState* resume) {
  group.rollbackResume = resume;
  group.rollbackSnapshot = CurrentRollbackSnapshot();
}

ScriptState* RollbackResume(const ScriptStateGroup& group) {
  // Restoring a snapshot that is gone would empty every variable and flag.
  if (!group.rollbackResume || group.rollbackSnapshot == 0 ||
      group.rollbackSnapshot != CurrentRollbackSnapshot())
    return nullptr;
  return group.rollbackResume;
}

void ClearRollbackResume(ScriptStateGroup& group) {
  group.rollbackResume = nullptr;
  group.rollbackSnapshot = 0;
}

void TakeRollbackPoint(ScriptStateGroup& group, ScriptState* after) {
  TakeRollbackSnapshot(&group);
  SetRollbackResume(group, after);
  group.locals.SetNumber("SUBSNAPMODE", 0);
}

ScriptState* ReturnToRollbackPoint(ScriptStateGroup& group) {
  ScriptState* resume = RollbackResume(group);
  if (!resume) return nullptr;
  group.Request(kRequestBeforeRollback, 0, 0);
  RestoreRollbackSnapshot(&group);
  group.locals.SetNumber("SUBSNAPMODE", 1);
  return resume;
}

namespace {

enum class RunKind { kStart, kRun, kCall };

enum RestartCode : int32_t { kRunEnded = 0, kRestartRequested = 1, kLoadRequested = 2 };

// Runs statements from `s` until one returns none. INIT blocks met on the way are skipped; the
// statement after the INITEND runs without a look at what it is.
void RunStatements(ScriptState* s) {
  while (s) {
    if (s->code == kCmdInit) {
      ScriptState* end = static_cast<ScriptState*>(s->next);
      while (end && end->code != kCmdInitEnd) end = static_cast<ScriptState*>(end->next);
      if (!end || !end->next) return;
      s = static_cast<ScriptState*>(end->next);
    }
    s = s->Execute();
  }
}

// Runs the first INIT block of the file up to its INITEND.
void RunInitPhase(ScriptStateGroup& group) {
  ScriptState* s = static_cast<ScriptState*>(group.head);
  while (s && s->code != kCmdInit) s = static_cast<ScriptState*>(s->next);
  while (s && s->code != kCmdInitEnd) s = s->Execute();
}

ScriptState* FindStart(ScriptStateGroup& group, const char* label) {
  if (!label) return static_cast<ScriptState*>(group.head);
  ScriptState* start = group.FindLabel(label);
  if (!start) throw TextScript::ScriptError2(group.line, g_scriptErrors[kErrLabelUndefined], label);
  return start;
}

[[noreturn]] void ThrowRuntimeError(ScriptStateGroup& group, const TextScript::ScriptError2& error) {
  DebugPrintf("%s(%d): Runtime Error: %s\n", group.FileName(), error.line, error.message);
  ThrowFatal(group.FileName(), error.line, ExceptionHandle::kError, "%s", error.message);
}

// Step 5 of the run operations: the run under the error handling, with step backs resumed.
int32_t RunGuarded(ScriptStateGroup& group, RunKind kind, const char* label) {
  ScriptState* resume = nullptr;
  bool started = false;
  for (;;) {
    try {
      if (!started) {
        started = true;
        if (kind != RunKind::kCall) RunInitPhase(group);
        RunStatements(FindStart(group, label));
      } else {
        RunStatements(resume);
      }
      return kRunEnded;
    } catch (const TextScript::ScriptError2& error) {
      ThrowRuntimeError(group, error);
    } catch (const ScriptException& request) {
      switch (request.kind) {
        case ScriptException::kRestart:
          if (kind == RunKind::kStart) BackupGlobalVariables();
          return kRestartRequested;
        case ScriptException::kLoad:
          if (kind == RunKind::kStart) BackupGlobalVariables();
          return kLoadRequested;
        case ScriptException::kKill:
          return kRestartRequested;
        case ScriptException::kStepBack:
          if (kind == RunKind::kCall) return kRunEnded;
          break;
        default:
          return kRunEnded;
      }
    }
    // A step back: back to the rollback point, then on from the statement after SUBSNAP. The
    // host's request and the restore can raise script errors of their own, which are fatal as above.
    try {
      resume = ReturnToRollbackPoint(group);
    } catch (const TextScript::ScriptError2& error) {
      ThrowRuntimeError(group, error);
    }
    if (!resume) return kRunEnded;
  }
}

void EndRollback(ScriptStateGroup& group) {
  DiscardRollbackSnapshot();
  ClearRollbackResume(group);
}

// The end of a top-level run: every forked script still registered by name is asked to end, and
// waited for; one whose thread was never made is dropped at once, since nothing would remove it.
void EndForkedScripts() {
  while (g_forkScripts && !g_forkScripts->empty()) {
    auto first = g_forkScripts->begin();
    std::string name = first->first;
    ScriptStateGroup* script = first->second;
    if (Services().ForkThreadStatus(script) != ForkThreadState::kNeverStarted) {
      Services().RequestForkKill(script);
      while (Services().ForkThreadStatus(script) == ForkThreadState::kAlive) {
        try {
          Services().Yield();
        } catch (const ScriptException&) {
          // The run is over and has its code; a request that arrives while its forks end has
          // nothing left to restart.
        }
      }
    }
    // The ending fork removes its own entry; make sure it is gone so the loop ends either way.
    if (g_forkScripts) {
      auto again = g_forkScripts->find(name);
      if (again != g_forkScripts->end() && again->second == script) g_forkScripts->erase(again);
    }
  }
  g_forkScripts.reset();
  g_globalVariables.Clear();
}

// Puts the previous current script back when a Start ends, also by an exception.
class CurrentScriptScope {
 public:
  explicit CurrentScriptScope(ScriptStateGroup* group) : previous_(g_currentScript) {
    g_currentScript = group;
  }
  ~CurrentScriptScope() { g_currentScript = previous_; }
  CurrentScriptScope(const CurrentScriptScope&) = delete;
  CurrentScriptScope& operator=(const CurrentScriptScope&) = delete;

 private:
  ScriptStateGroup* previous_;
};

}  // namespace

int32_t ScriptStateGroup::Start(const char* label) {
  const bool topLevel = runNesting == 0;
  if (topLevel) {
    g_randomOrderCount = 0;
    g_forkScripts = std::make_unique<ForkScriptMap>();
    g_exitRequested = 0;
    g_exitCode = 0;
    g_globalVariables.group = nullptr;
    g_globalBackup.group = nullptr;
    g_rollbackVariables.group = nullptr;
    g_searchPaths.DeleteAll();
    ClearFlags();
    ClearRollbackFlags();
  }
  EndRollback(*this);
  CurrentScriptScope current(this);
  Services().AddScriptHistory(fileName);
  int32_t code = RunGuarded(*this, RunKind::kStart, label);
  EndRollback(*this);
  if (topLevel) EndForkedScripts();
  return code;
}

int32_t ScriptStateGroup::Run(const char* label) {
  EndRollback(*this);
  int32_t code = RunGuarded(*this, RunKind::kRun, label);
  EndRollback(*this);
  return code;
}

int32_t ScriptStateGroup::Call(const char* label) {
  return RunGuarded(*this, RunKind::kCall, label);
}
