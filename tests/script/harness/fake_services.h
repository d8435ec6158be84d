#pragma once
// Fakes for everything the script language calls outside itself: a virtual clock advanced by the
// fake Yield, key states scripted per frame, a schedule of ScriptExceptions thrown from Yield, queues
// of dialog answers, recorders for the cursor, the step-back menu item, histories and URLs, and a
// set of entries standing in for the script source. Every wait is bounded by a frame budget.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/errors.h"
#include "script/script_services.h"

namespace testing_support {

// Thrown when a script waits longer than the test allowed; tests treat it as a failure.
struct FrameBudgetExceeded : std::runtime_error {
  FrameBudgetExceeded() : std::runtime_error("frame budget exceeded") {}
};

class FakeServices : public ScriptServices {
 public:
  static constexpr uint32_t kFrameMs = 16;

  FakeServices();
  ~FakeServices() override;

  // --- what the script sees ---
  void Yield() override;
  uint32_t WaitInput(uint32_t timeoutMs, uint32_t flags) override;
  void InputReset() override { ++inputResets; }
  bool InputIsKeyDown(uint8_t dikCode) override;
  bool FileExists(const std::string& path) override { return diskFiles.count(path) > 0; }
  int RunNumberInputDialog(const std::string& title, int32_t defaultValue, int32_t& out) override;
  int RunStringInputDialog(const std::string& title, const std::string& defaultText,
                           std::string& out) override;
  void SetCursorIndex(int32_t index) override { cursors.push_back(index); }
  void EnableStepBackItem(bool enabled) override { stepBackItem.push_back(enabled); }
  void AddScriptHistory(const std::string& fileName) override { histories.push_back(fileName); }
  ForkThreadState ForkThreadStatus(ScriptStateGroup* script) override;
  void RequestForkKill(ScriptStateGroup* script) override { killRequests.push_back(script); }
  int32_t ScreenWidth() override { return screenWidth; }
  int32_t ScreenHeight() override { return screenHeight; }
  bool ScriptSourceHasEntry(const std::string& name) override { return sourceEntries.count(name) > 0; }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }
  ScriptLocalTime LocalTime() override { return localTime; }

  // --- what the test sets up ---
  // Keys held (DirectInput codes) during frames [from, to).
  void HoldKey(uint8_t dikCode, uint64_t fromFrame, uint64_t toFrame);
  // A ScriptException thrown from the Yield of that frame number (counted from 1).
  void ThrowAtFrame(uint64_t frame, ScriptException::Kind kind) { exceptions[frame] = kind; }
  // Runs at the Yield of that frame, before anything is thrown (a forked script's turn).
  void AtFrame(uint64_t frame, std::function<void()> action) { actions[frame] = std::move(action); }

  struct NumberAnswer {
    int result;
    int32_t value;
  };
  struct TextAnswer {
    int result;
    std::string value;
  };
  std::deque<NumberAnswer> numberAnswers;  // empty queue: the dialog cannot run
  std::deque<TextAnswer> textAnswers;
  std::map<ScriptStateGroup*, std::vector<ForkThreadState>> forkStates;  // one per status call; last repeats

  uint64_t frameBudget = 100000;
  int32_t screenWidth = 800;
  int32_t screenHeight = 600;
  std::set<std::string> sourceEntries;
  std::set<std::string> diskFiles;
  ScriptLocalTime localTime{2024, 2, 29, 4, 13, 5, 9};

  // --- what the test reads back ---
  uint64_t frames = 0;   // Yields so far
  uint64_t clockMs = 0;  // the virtual clock
  int inputResets = 0;
  int numberDialogRuns = 0;
  int textDialogRuns = 0;
  std::vector<std::string> dialogTitles;
  struct WaitCall {
    uint32_t timeoutMs;
    uint32_t flags;
  };
  std::vector<WaitCall> waits;
  std::vector<int32_t> cursors;
  std::vector<bool> stepBackItem;
  std::vector<std::string> histories;
  std::vector<ScriptStateGroup*> killRequests;
  std::vector<std::string> urls;

 private:
  struct KeySpan {
    uint8_t code;
    uint64_t from, to;
  };
  std::vector<KeySpan> keys_;
  std::map<uint64_t, ScriptException::Kind> exceptions;
  std::map<uint64_t, std::function<void()>> actions;
  ScriptServices* previous_ = nullptr;
};

}  // namespace testing_support
