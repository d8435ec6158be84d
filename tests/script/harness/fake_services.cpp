/*
 * Stands in for the outside world while an instance lives: the constructor installs it as the
 * script services and the destructor puts the previous ones back, so overlapping instances must
 * end in reverse order. Yield moves the virtual clock and fires what is scheduled for that frame,
 * and WaitInput passes time by calling it.
 */
#include "script/harness/fake_services.h"

namespace testing_support {

FakeServices::FakeServices() {
  previous_ = SetScriptServices(this);
}

FakeServices::~FakeServices() {
  SetScriptServices(previous_);
}

void FakeServices::Yield() {
  ++frames;
  clockMs += kFrameMs;
  // The frame is counted before this check, so a budget of 3 lets three Yields pass and the fourth
  // throws, ahead of that frame's action.
  if (frames > frameBudget) throw FrameBudgetExceeded();
  auto action = actions.find(frames);
  if (action != actions.end()) {
    // The action is moved out and erased before it runs, so it can schedule others or throw
    // without being run twice.
    auto run = std::move(action->second);
    actions.erase(action);
    run();
  }
  auto thrown = exceptions.find(frames);
  if (thrown != exceptions.end()) {
    ScriptException::Kind kind = thrown->second;
    exceptions.erase(thrown);
    throw ScriptException(kind);
  }
}

uint32_t FakeServices::WaitInput(uint32_t timeoutMs, uint32_t flags) {
  waits.push_back({timeoutMs, flags});
  // No input arrives in these runs: the wait yields until its time is up.
  uint64_t start = clockMs;
  // At least one Yield happens even for a timeout of 0. A timeout of 50 takes four frames, since
  // three reach only 48 ms.
  do {
    Yield();
  } while (clockMs - start < timeoutMs);
  return 0;
}

bool FakeServices::InputIsKeyDown(uint8_t dikCode) {
  for (const KeySpan& span : keys_)
    if (span.code == dikCode && frames >= span.from && frames < span.to) return true;
  return false;
}

void FakeServices::HoldKey(uint8_t dikCode, uint64_t fromFrame, uint64_t toFrame) {
  keys_.push_back({dikCode, fromFrame, toFrame});
}

int FakeServices::RunNumberInputDialog(const std::string& title, int32_t defaultValue, int32_t& out) {
  ++numberDialogRuns;
  dialogTitles.push_back(title);
  if (numberAnswers.empty()) return kInputDialogUnavailable;
  NumberAnswer answer = numberAnswers.front();
  numberAnswers.pop_front();
  // A dialog that was not confirmed hands back the default value.
  out = answer.result == kInputDialogOk ? answer.value : defaultValue;
  return answer.result;
}

int FakeServices::RunStringInputDialog(const std::string& title, const std::string& defaultText,
                                       std::string& out) {
  ++textDialogRuns;
  dialogTitles.push_back(title);
  if (textAnswers.empty()) return kInputDialogUnavailable;
  TextAnswer answer = textAnswers.front();
  textAnswers.pop_front();
  out = answer.result == kInputDialogOk ? answer.value : defaultText;
  return answer.result;
}

ForkThreadState FakeServices::ForkThreadStatus(ScriptStateGroup* script) {
  auto it = forkStates.find(script);
  if (it == forkStates.end() || it->second.empty()) return ForkThreadState::kNeverStarted;
  ForkThreadState state = it->second.front();
  if (it->second.size() > 1) it->second.erase(it->second.begin());
  return state;
}

}  // namespace testing_support
