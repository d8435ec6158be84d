// Compiles arbitrary bytes and runs what compiles against the fake services. Only ExceptionHandle
// (a compile or run-time error) may leave; a sanitizer report, a leak or a hang is a finding. Every
// run is bounded: a few thousand statements and a few hundred frames, after which the run is killed
// as a script thread would be. Keys are held on some frames so that INKEY returns.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "script/harness/fake_services.h"
#include "script/run_state.h"
#include "script/script_state.h"
#include "script/variable_table.h"

namespace {

constexpr int kStatementBudget = 5000;

class BoundedState : public ScriptState {
 public:
  BoundedState(ScriptStateGroup* group, int& budget) : ScriptState(group), budget_(budget) {}
  ScriptState* Execute() override {
    if (--budget_ < 0) throw ScriptException(ScriptException::kKill);
    return ScriptState::Execute();
  }

 private:
  int& budget_;
};

class BoundedGroup : public ScriptStateGroup {
 public:
  ScriptState* NewState() override {
    auto* state = new (*this) BoundedState(this, budget);
    state->line = static_cast<uint16_t>(line);
    return state;
  }
  int budget = kStatementBudget;
};

class FuzzServices : public testing_support::FakeServices {
 public:
  void Yield() override {
    if (frames >= frameBudget) throw ScriptException(ScriptException::kKill);
    FakeServices::Yield();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = FuzzScriptText(data, size);
  FuzzServices services;
  services.frameBudget = 300;
  services.HoldKey(0x1C, 5, 8);
  services.HoldKey(0x39, 40, 41);
  services.numberAnswers = {{kInputDialogOk, 7}};
  services.textAnswers = {{kInputDialogOk, "typed"}};
  {
    BoundedGroup group;
    try {
      group.Compile(text.data(), text.size(), "fuzz.txt");
      group.Start(nullptr);
    } catch (const ExceptionHandle&) {
    }
  }
  g_globalVariables.Clear();
  ClearGlobalBackup();
  DiscardRollbackSnapshot();
  return 0;
}
