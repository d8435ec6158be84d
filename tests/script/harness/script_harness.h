#pragma once
// The headless script harness: compiles a script against the fake services, runs it, and reports the
// globals, the script's locals, the flags, the debug output and how the run ended. Texts go in and
// come out as UTF-8; the script itself runs on CP932 bytes as in the program.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/debug_output.h"
#include "script/errors.h"
#include "script/harness/fake_services.h"
#include "script/script_state.h"

namespace testing_support {

struct RunOutcome {
  int32_t code = -1;         // the restart code, when the run ended by returning one
  bool fatal = false;        // an ExceptionHandle left the run
  std::string fatalMessage;  // UTF-8
  int32_t fatalLine = 0;
  std::string fatalSource;
  bool budgetExceeded = false;  // the script waited past the frame budget
};

class ScriptHarness {
 public:
  ScriptHarness();
  ~ScriptHarness();

  // Compiles a UTF-8 script; false with the message in compileError on a compile error.
  bool Compile(const std::string& utf8Source, const std::string& fileName = "test.txt");
  // Compiles (failing the test on a compile error) and starts at `label`. A nested start (run
  // nesting 1) keeps the globals for the test to read; a top-level one tears them down as the
  // program does.
  RunOutcome Run(const std::string& utf8Source, const char* label = nullptr, bool topLevel = false);
  // Starts the compiled script again.
  RunOutcome Start(const char* label = nullptr, bool topLevel = false);
  RunOutcome RunForked(const char* label = nullptr);  // ScriptStateGroup::Run
  RunOutcome RunCall(const char* label = nullptr);    // ScriptStateGroup::Call

  // Reads after a run; names as in the script without the sign ("A", "@G").
  std::optional<int32_t> Number(const std::string& name) const;
  std::optional<std::string> Text(const std::string& name) const;  // UTF-8
  std::optional<std::vector<int32_t>> Numbers(const std::string& name) const;
  // Every global, local and set flag, one per line, in table order.
  std::string Report() const;
  std::string Debug() const;  // the debug output so far, UTF-8

  // The n-th statement (from 0) whose code is `code`, or none.
  ScriptState* Statement(uint8_t code, int n = 0) const;

  FakeServices services;
  // Makes the group Compile fills; a plain ScriptStateGroup unless a test needs a host of its own.
  std::function<std::unique_ptr<ScriptStateGroup>()> makeGroup = [] {
    return std::make_unique<ScriptStateGroup>();
  };
  std::unique_ptr<ScriptStateGroup> group;
  std::string compileError;  // UTF-8

 private:
  RunOutcome Guard(const std::function<int32_t()>& run);
  platform::DebugCapture capture_;
};

// A script that must end in a run-time error with this message (UTF-8) and, when line is not 0,
// this line, both in the thrown record and in the "Runtime Error" debug line.
struct ExpectedError {
  const char* script;
  const char* message;
  int32_t line = 0;
};
void ExpectErrors(std::initializer_list<ExpectedError> cases);

// CP932 <-> UTF-8 shorthands for tests.
std::string Sjis(const std::string& utf8);
std::string Utf8(const std::string& cp932);

}  // namespace testing_support
