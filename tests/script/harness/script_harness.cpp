/*
 * Compiles and runs scripts in a test process, turning the way a run ends into a RunOutcome.
 * Compile makes a new group, and Start, RunForked and RunCall enter it through Guard, which
 * converts exceptions into fields. Globals, flags and the random order belong to the process, so
 * the constructor resets them and the destructor clears up after the run. Results are then read
 * from the group's locals, the global table and the captured debug output.
 */
#include "script/harness/script_harness.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "script/flags.h"
#include "script/run_state.h"
#include "script/variable_table.h"

namespace testing_support {

std::string Sjis(const std::string& utf8) {
  return platform::Utf8ToCp932(utf8);
}
std::string Utf8(const std::string& cp932) {
  return platform::Cp932ToUtf8(cp932);
}

ScriptHarness::ScriptHarness() {
  g_globalVariables.Clear();
  ClearGlobalBackup();
  DiscardRollbackSnapshot();
  ClearFlags();
  g_exitRequested = 0;
  g_exitCode = 0;
  g_randomOrderCount = 0;
  // Whatever the resets above reported to the fake menu item is dropped, so the list starts with
  // the calls of the run itself.
  services.stepBackItem.clear();
}

ScriptHarness::~ScriptHarness() {
  // The group is released before the shared tables are cleared, while the fake services, a member
  // destroyed after this body, are still installed.
  group.reset();
  g_globalVariables.Clear();
  ClearGlobalBackup();
  DiscardRollbackSnapshot();
  ClearFlags();
  g_forkScripts.reset();
}

bool ScriptHarness::Compile(const std::string& utf8Source, const std::string& fileName) {
  // The previous group and its locals are replaced even when the compile then fails, so earlier
  // results cannot be read afterwards.
  group = makeGroup();
  compileError.clear();
  try {
    std::string source = Sjis(utf8Source);
    group->Compile(source.c_str(), fileName.c_str());
    return true;
  } catch (const ExceptionHandle& e) {
    compileError = Utf8(e.Message);
    return false;
  }
}

// The code stays -1 when the run throws. ScriptException is not caught here and passes on to the
// test.
RunOutcome ScriptHarness::Guard(const std::function<int32_t()>& run) {
  RunOutcome outcome;
  try {
    outcome.code = run();
  } catch (const ExceptionHandle& e) {
    outcome.fatal = true;
    outcome.fatalMessage = Utf8(e.Message);
    outcome.fatalLine = e.Line;
    outcome.fatalSource = e.Source;
  } catch (const FrameBudgetExceeded&) {
    outcome.budgetExceeded = true;
  }
  return outcome;
}

RunOutcome ScriptHarness::Run(const std::string& utf8Source, const char* label, bool topLevel) {
  if (!Compile(utf8Source)) {
    // This marks the test as failed but does not stop it. The outcome returned has fatal unset, so
    // callers find the reason in this failure and not in the outcome.
    ADD_FAILURE() << "compile error: " << compileError;
    return {};
  }
  return Start(label, topLevel);
}

RunOutcome ScriptHarness::Start(const char* label, bool topLevel) {
  // The group must exist by now, so Compile comes first. A nested start drops flags left by an
  // earlier start, and also those a test has set by hand.
  group->runNesting = topLevel ? 0 : 1;
  if (!topLevel) ClearFlags();
  return Guard([&] { return group->Start(label); });
}

// Nesting and flags are left as they are, unlike in Start.
RunOutcome ScriptHarness::RunForked(const char* label) {
  return Guard([&] { return group->Run(label); });
}

RunOutcome ScriptHarness::RunCall(const char* label) {
  return Guard([&] { return group->Call(label); });
}

namespace {

// A leading @ selects the global table and stays part of the name that is looked up. Callers
// dereference the group even for a global, so these reads also need a compiled script.
const VariableTable& TableOf(const ScriptStateGroup& group, const std::string& name) {
  return (!name.empty() && name[0] == '@') ? g_globalVariables : group.locals;
}

void ReportTable(std::string& out, const VariableTable& table) {
  for (ListNode* node = table.head; node; node = node->next) {
    auto* v = static_cast<const Variable*>(node);
    switch (v->varType) {
      case kVarNumber:
        out.append("%").append(v->name).append("=").append(std::to_string(v->number)).append("\n");
        break;
      case kVarText:
        out.append("$").append(v->name).append("=\"").append(Utf8(v->text)).append("\"\n");
        break;
      case kVarNumberArray:
        out.append("%").append(v->name).append("[").append(std::to_string(v->count)).append("]=");
        // An array of three numbers is reported as %A[3]=1,2,3.
        for (int32_t i = 0; i < v->count; ++i) {
          if (i) out += ',';
          out += std::to_string(v->numbers[i]);
        }
        out += "\n";
        break;
      default:
        out.append("$").append(v->name).append("[").append(std::to_string(v->count)).append("]=");
        for (int32_t i = 0; i < v->count; ++i) {
          if (i) out += ',';
          // An element without a text prints null, which keeps it apart from an empty text,
          // printed as two quotes.
          if (v->texts[i])
            out.append("\"").append(Utf8(*v->texts[i])).append("\"");
          else
            out.append("null");
        }
        out += "\n";
        break;
    }
  }
}

}  // namespace

// A missing variable gives nullopt, so comparing it with 0 fails instead of passing by accident.
std::optional<int32_t> ScriptHarness::Number(const std::string& name) const {
  const Variable* v = TableOf(*group, name).Find(kVarNumber, name);
  return v ? std::optional<int32_t>(v->number) : std::nullopt;
}

std::optional<std::string> ScriptHarness::Text(const std::string& name) const {
  const Variable* v = TableOf(*group, name).Find(kVarText, name);
  return v ? std::optional<std::string>(Utf8(v->text)) : std::nullopt;
}

std::optional<std::vector<int32_t>> ScriptHarness::Numbers(const std::string& name) const {
  const Variable* v = TableOf(*group, name).Find(kVarNumberArray, name);
  return v ? std::optional<std::vector<int32_t>>(v->numbers) : std::nullopt;
}

std::string ScriptHarness::Report() const {
  std::string out;
  ReportTable(out, g_globalVariables);
  // Without a compiled group the globals and flags are still reported.
  if (group) ReportTable(out, group->locals);
  std::string flags;
  for (int n = 0; n < kFlagCount; ++n)
    if (TestFlag(n)) {
      if (!flags.empty()) flags += ',';
      flags += std::to_string(n);
    }
  if (!flags.empty()) out += "FLAGS=" + flags + "\n";
  return out;
}

ScriptState* ScriptHarness::Statement(uint8_t code, int n) const {
  for (ListNode* node = group->head; node; node = node->next) {
    auto* s = static_cast<ScriptState*>(node);
    // The count drops on matching codes alone, because && skips n-- for the others. With n = 1 the
    // first match lowers it to 0 and the second is returned.
    if (s->code == code && n-- == 0) return s;
  }
  return nullptr;
}

void ExpectErrors(std::initializer_list<ExpectedError> cases) {
  for (const ExpectedError& c : cases) {
    ScriptHarness h;
    RunOutcome out = h.Run(c.script);
    if (!out.fatal) {
      ADD_FAILURE() << "no error from: " << c.script;
      // The remaining cases still run, so one pass shows the failures of the whole table.
      continue;
    }
    EXPECT_EQ(out.fatalMessage, c.message) << c.script;
    EXPECT_EQ(out.fatalSource, "test.txt");
    std::string debugLine = "): Runtime Error: " + std::string(c.message) + "\n";
    if (c.line) {
      EXPECT_EQ(out.fatalLine, c.line) << c.script;
      debugLine = "test.txt(" + std::to_string(c.line) + debugLine;
    }
    EXPECT_NE(h.Debug().find(debugLine), std::string::npos) << h.Debug();
  }
}

std::string ScriptHarness::Debug() const {
  return Utf8(capture_.Text());
}

}  // namespace testing_support
